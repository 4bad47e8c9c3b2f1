// Qel_kohonen: the self-organising map.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/plat_random.h"
#include "qelnumerics/Qel_kohonen.h"

using Qel_kohonen::TKohonen;
using Qel_matrix::TMatrix;
using Qel_vector::TVector;

TEST(Kohonen, Defaults) {
  TKohonen k;
  EXPECT_EQ(k.SizeX(), 1);
  EXPECT_EQ(k.SizeY(), 1);
  EXPECT_EQ(k.NrOfInSens(), 1);
  EXPECT_EQ(k.NrOfTrnSteps(), 200);
  EXPECT_EQ(k.InitialNeighbors(), 2);
  EXPECT_EQ(k.InitialAlpha(), 1.0);
  EXPECT_FALSE(k.Cyclic());
  EXPECT_GE(k.Weights(1, 1, 1), -0.1);
  EXPECT_LT(k.Weights(1, 1, 1), 0.1);
  k.SetSizeX(0);
  k.SetSizeY(-3);
  k.SetNumInsens(0);
  EXPECT_EQ(k.SizeX(), 1);
  EXPECT_EQ(k.SizeY(), 1);
  EXPECT_EQ(k.NrOfInSens(), 1);
  k.SetSizeX(3);
  EXPECT_EQ(k.Weights(3, 1, 1), 0.0);  // a new cube is zeros
}

TEST(Kohonen, PassesAndFeedback) {
  TKohonen k;
  std::vector<int> fb;
  k.OnFeedback = [&](plat::TObject*, int p) { fb.push_back(p); };
  k.Trainit();
  ASSERT_EQ(fb.size(), 199u);  // passes 1..199
  EXPECT_EQ(fb.front(), 0);    // round(0.5)
  EXPECT_EQ(fb.back(), 100);   // round(99.5), ties to even
}

TEST(Kohonen, OneStepAndBelowOneRunExactlyOnePassWithZeroRate) {
  for (int steps : {1, 0, -4}) {
    TKohonen k;
    TMatrix d;
    d.Resize(2, 3);
    d.Fill(5.0);
    k.SetDataMat(&d);
    k.SetSizeX(2);
    k.SetNrOfTrnSteps(steps);
    std::vector<int> fb;
    k.OnFeedback = [&](plat::TObject*, int p) { fb.push_back(p); };
    k.Trainit();
    ASSERT_EQ(fb.size(), 1u) << steps;
    EXPECT_EQ(fb[0], 100);
    // α = 0: the random weights stay in [-0.1, 0.1).
    for (int x = 1; x <= 2; ++x)
      for (int c = 1; c <= 2; ++c) EXPECT_LT(std::abs(k.Weights(x, 1, c)), 0.1 + 1e-12);
  }
}

TEST(Kohonen, AbortAfterPassAndResume) {
  TKohonen k;
  k.SetNrOfTrnSteps(10);
  std::vector<int> fb;
  k.OnFeedback = [&](plat::TObject*, int p) {
    fb.push_back(p);
    if (p == 30) k.AbortTraining();
  };
  k.Trainit();
  EXPECT_EQ(fb, (std::vector<int>{10, 20, 30}));
  k.ContinueTraining();
  EXPECT_EQ(fb, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
}

TEST(Kohonen, LearnsTwoGroupsAndApplyFindsTheirCells) {
  TKohonen k;
  TMatrix d;
  d.Resize(2, 40);
  for (int r = 1; r <= 40; ++r) {
    const double base = r <= 20 ? 0.0 : 100.0;
    d.SetVal(1, r, base + (r % 5));
    d.SetVal(2, r, 2 * base + (r % 3));
  }
  k.SetDataMat(&d);
  k.SetSizeX(4);
  k.SetSizeY(1);
  k.SetNrOfTrnSteps(50);
  k.StandardizeData();
  EXPECT_NEAR(k.MeanVec()->GetVal(1), 52.0, 1e-9);
  k.Trainit();
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double dist = 0;
  TVector in;
  in.Resize(2);
  in.SetVal(1, 2), in.SetVal(2, 1);
  k.ApplyIt(&in, x1, y1, dist);
  in.SetVal(1, 102), in.SetVal(2, 201);
  k.ApplyIt(&in, x2, y2, dist);
  EXPECT_NE(x1, x2);
  // An input equal to a de-standardised weight finds its cell at distance 0.
  for (int x = 1; x <= 4; ++x) {
    in.SetVal(1, k.Weights(x, 1, 1));
    in.SetVal(2, k.Weights(x, 1, 2));
    int bx = 0, by = 0;
    k.ApplyIt(&in, bx, by, dist);
    EXPECT_EQ(bx, x);
    EXPECT_EQ(by, 1);
    EXPECT_NEAR(dist, 0.0, 1e-20);
  }
}

TEST(Kohonen, CyclicGridWrapsItsNeighbourhood) {
  // A 4 x 4 torus, radius limited to 1: a training row that matches cell (1, 1) best also
  // moves (4, 4), but not (3, 3).
  TKohonen k;
  TMatrix d;
  d.Resize(1, 1);
  d.SetVal(1, 1, 1.0);
  k.SetDataMat(&d);
  k.SetSizeX(4);
  k.SetSizeY(4);
  k.SetCyclic(true);
  k.SetInitialNeighbors(5);
  k.SetNrOfTrnSteps(2);
  k.ContinueTraining();  // from the zero cube: every cell ties, (1, 1) is the first
  EXPECT_GT(k.Weights(1, 1, 1), 0.0);
  EXPECT_GT(k.Weights(4, 4, 1), 0.0);
  EXPECT_GT(k.Weights(2, 4, 1), 0.0);
  EXPECT_EQ(k.Weights(3, 3, 1), 0.0);
  EXPECT_EQ(k.Weights(1, 3, 1), 0.0);

  TKohonen flat;  // the same without wrapping: radius 2, clamped to the grid
  flat.SetDataMat(&d);
  flat.SetSizeX(4);
  flat.SetSizeY(4);
  flat.SetInitialNeighbors(5);
  flat.SetNrOfTrnSteps(2);
  flat.ContinueTraining();
  EXPECT_GT(flat.Weights(3, 3, 1), 0.0);
  EXPECT_EQ(flat.Weights(4, 4, 1), 0.0);
  EXPECT_EQ(flat.Weights(1, 4, 1), 0.0);
}

TEST(Kohonen, ConstantColumnIsTreatedAlikeInTrainingAndApplying) {
  // The constant column stayed raw (5) in training but was centred (0) by ApplyIt: a
  // training row came back at a distance of 25 or more.
  TKohonen k;
  TMatrix d;
  d.Resize(2, 30);
  for (int r = 1; r <= 30; ++r) {
    d.SetVal(1, r, r <= 15 ? 1.0 + 0.01 * r : 9.0 + 0.01 * r);
    d.SetVal(2, r, 5);
  }
  k.SetDataMat(&d);
  k.SetSizeX(3);
  k.SetSizeY(1);
  k.SetNrOfTrnSteps(200);
  k.StandardizeData();
  k.Trainit();
  TVector in;
  in.Resize(2);
  in.SetVal(1, 1.08), in.SetVal(2, 5);
  int bx = 0, by = 0;
  double dist = -1;
  k.ApplyIt(&in, bx, by, dist);
  EXPECT_LT(dist, 0.05);
  EXPECT_NEAR(k.Weights(bx, by, 2), 5, 1e-9);
}

TEST(Kohonen, StandardisedTrainingIsTheSameAtEveryScale) {
  // At 1e160 the standardising's deviation was NaN (every weight NaN, ApplyIt found no
  // cell); at 1e-170 it was 0 (the data left raw, every weight the mean). Moved by any
  // factor, the map is the one at 1: the same cells, the weights moved by the factor.
  auto train = [](double scale, TKohonen& k) {
    TMatrix d;
    d.Resize(2, 24);
    for (int r = 1; r <= 24; ++r) {
      const double base = r <= 12 ? 1.0 : 9.0;
      d.SetVal(1, r, (base + (r % 4) * 0.25) * scale);
      d.SetVal(2, r, (2 * base + (r % 3) * 0.5) * scale);
    }
    k.SetDataMat(&d);
    k.SetSizeX(3);
    k.SetSizeY(2);
    k.SetNrOfTrnSteps(40);
    k.StandardizeData();
    plat::RandSeed = 7;
    k.Trainit();
  };
  TKohonen at1;
  train(1, at1);
  for (double scale : {1e160, 1e-170, 0x1p1000, 0x1p-1000}) {
    TKohonen k;
    train(scale, k);
    EXPECT_NEAR(k.StdDevVec()->GetVal(1) / scale, at1.StdDevVec()->GetVal(1), 1e-14) << scale;
    for (int x = 1; x <= 3; ++x)
      for (int y = 1; y <= 2; ++y)
        for (int w = 1; w <= 2; ++w) EXPECT_NEAR(k.Weights(x, y, w) / scale, at1.Weights(x, y, w), 1e-13) << scale;
    TVector in;
    in.Resize(2);
    in.SetVal(1, 9.25 * scale), in.SetVal(2, 18.5 * scale);
    int bx = 0, by = 0, ax = 0, ay = 0;
    double dist = -1, atDist = -1;
    k.ApplyIt(&in, bx, by, dist);
    in.SetVal(1, 9.25), in.SetVal(2, 18.5);
    at1.ApplyIt(&in, ax, ay, atDist);
    EXPECT_EQ(bx, ax) << scale;
    EXPECT_EQ(by, ay) << scale;
    EXPECT_NEAR(dist, atDist, 1e-13) << scale;
  }
}
