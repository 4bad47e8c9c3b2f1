// Qel_math2: Fisher quotient, mean distance to the nearest neighbours, weighted centres
// and k-means.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/qelnumerics/cluster_helpers.h"
#include "tests/shared/isa_helpers.h"
#include "qelcore/Qel_qelbase.h"
#include "qelcore/Qel_univconst.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"

using namespace Qel_math2;
using namespace cluster_test;
using Qel_matrix::TMatrix;
using Qel_vector::TIntVector;
using Qel_vector::TVector;

TEST(ClusterBasics, FisherQuotientRaisesTinyDivisor) {
  EXPECT_DOUBLE_EQ(CalcFishQ(1, 3, 0, 0), 4000000.0);
  EXPECT_DOUBLE_EQ(CalcFishQ(1, 3, 1, 1), 2.0);
}

TEST(ClusterBasics, EstimatedSteps) {
  EXPECT_EQ(kMeansEstimatedSteps(100, 2, 3), 20);
  const double big =
      0.18232 * std::sqrt(1e6 * 16) - 108 - 0.00092427 * 1e6 - 0.00017557 * 1e6 * 10 + 0.38775 * std::sqrt(1e7);
  EXPECT_EQ(kMeansEstimatedSteps(1000000, 16, 10), std::max(20, static_cast<int>(std::lround(big))));
}

TEST(MeanDistanceKNN, SelfIsNearestAndWindowIsClamped) {
  TMatrix m;
  SetRows(m, {{0}, {1}, {3}, {7}});
  TVector res;
  res.Resize(4);
  MeanDistanceKNN(&m, 1, 0, 99, &res);
  EXPECT_EQ(Elems(res), (std::vector<double>{0, 0, 0, 0}));
  MeanDistanceKNN(&m, 2, 4, 1, &res);  // reversed bounds are ordered
  EXPECT_EQ(Elems(res), (std::vector<double>{0.5, 0.5, 1, 2}));
  // Window of rows 1..2 only, k = 3: the empty slot counts as the largest Double.
  MeanDistanceKNN(&m, 3, 1, 2, &res);
  EXPECT_DOUBLE_EQ(res.GetVal(1), (0 + 1 + static_cast<double>(Qel_univconst::uc_MaxDouble)) / 3);
}

// A distance above uc_MaxDouble (the mark of an empty slot) is a distance like any other.
TEST(MeanDistanceKNN, DistancesAboveTheEmptyMarkCount) {
  for (double far : {1.7000001e308, 1.75e308, 1.79e308}) {
    TMatrix m;
    SetRows(m, {{0}, {far}});
    TVector res;
    res.Resize(2);
    MeanDistanceKNN(&m, 2, 1, 2, &res);
    EXPECT_EQ(res.GetVal(1), far / 2) << far;
    EXPECT_EQ(res.GetVal(2), far / 2) << far;
  }
}

TEST(FindCenters, MergesClosestPairsWeightedAndRestoresData) {
  TMatrix m;
  SetRows(m, {{9, 9}, {0, 0}, {1, 0}, {10, 0}, {12, 0}, {5, 5}});
  TMatrix before;
  before.Assign(&m);
  int writes = 0;
  m.OnChange = [&](plat::TObject*) { ++writes; };
  TMatrix centres;
  centres.Resize(2, 2);
  double mmd = 0;
  // Window rows 2..5: (0,0),(1,0) merge to (0.5,0) w2; (10,0),(12,0) merge to (11,0) w2.
  FindCenters(&m, 2, 5, 2, &centres, mmd);
  EXPECT_DOUBLE_EQ(centres.GetVal(1, 1), 0.5);
  EXPECT_DOUBLE_EQ(centres.GetVal(1, 2), 11.0);
  EXPECT_DOUBLE_EQ(centres.GetVal(2, 2), 0.0);
  EXPECT_DOUBLE_EQ(mmd, 10.5);
  EXPECT_GT(writes, 0);  // cells went through SetVal while working
  for (int c = 1; c <= 2; ++c)
    for (int r = 1; r <= 6; ++r) EXPECT_EQ(m.GetVal(c, r), before.GetVal(c, r)) << c << "," << r;
}

TEST(FindCenters, WeightsFollowTheMergedObjects) {
  // 0,1 merge to 0.5 (w 2); then 0.5 and 3 (dist² 6.25) against 3 and 10 (49): centre
  // (0.5·2 + 3)/3 = 4/3.
  TMatrix m;
  SetRows(m, {{0}, {1}, {3}, {10}});
  TMatrix centres;
  centres.Resize(1, 2);
  double mmd = 0;
  FindCenters(&m, 1, 4, 2, &centres, mmd);
  EXPECT_DOUBLE_EQ(centres.GetVal(1, 1), 4.0 / 3.0);
  EXPECT_DOUBLE_EQ(centres.GetVal(1, 2), 10.0);
  FindCenters(&m, 1, 4, 1, &centres, mmd);
  EXPECT_DOUBLE_EQ(mmd, 1e5);  // a lone centre
}

TEST(FindCenters, HugeDistancesStillMerge) {
  TMatrix m;
  SetRows(m, {{0}, {1e150}, {3e150}});
  TMatrix centres;
  centres.Resize(1, 2);
  double mmd = 0;
  FindCenters(&m, 1, 3, 2, &centres, mmd);
  EXPECT_DOUBLE_EQ(centres.GetVal(1, 1), 0.5e150);
  EXPECT_DOUBLE_EQ(centres.GetVal(1, 2), 3e150);
  EXPECT_DOUBLE_EQ(mmd, 2.5e150);
}

TEST(FindCenters, RestoresDataWhenAHandlerRaises) {
  TMatrix m;
  SetRows(m, {{0}, {1}, {5}});
  TMatrix centres;
  centres.Resize(1, 1);
  double mmd = 0;
  int calls = 0;
  m.OnChange = [&](plat::TObject*) {
    if (++calls == 1) throw std::runtime_error("stop");
  };
  EXPECT_THROW(FindCenters(&m, 1, 3, 1, &centres, mmd), std::runtime_error);
  EXPECT_EQ(m.GetVal(1, 1), 0);
  EXPECT_EQ(m.GetVal(1, 2), 1);
  EXPECT_EQ(m.GetVal(1, 3), 5);
}

namespace {

// Plain Lloyd iteration from the first k rows; returns the assignment (0-based clusters)
// and the centres.
void Lloyd(const TMatrix& m, int k, std::vector<int>& assign, std::vector<std::vector<double>>& centres) {
  const int n = m.NrOfRows(), p = m.NrOfColumns();
  centres.assign(k, std::vector<double>(p));
  for (int j = 0; j < k; ++j)
    for (int c = 0; c < p; ++c) centres[j][c] = m.GetVal(c + 1, j + 1);
  assign.assign(n, -1);
  for (;;) {
    bool changed = false;
    for (int i = 0; i < n; ++i) {
      int best = 0;
      double bd = INFINITY;
      for (int j = 0; j < k; ++j) {
        double d = 0;
        for (int c = 0; c < p; ++c)
          d += (m.GetVal(c + 1, i + 1) - centres[j][c]) * (m.GetVal(c + 1, i + 1) - centres[j][c]);
        if (d < bd) bd = d, best = j;
      }
      if (best != assign[i]) assign[i] = best, changed = true;
    }
    if (!changed) return;
    for (int j = 0; j < k; ++j) {
      std::vector<double> s(p, 0);
      int cnt = 0;
      for (int i = 0; i < n; ++i)
        if (assign[i] == j) {
          ++cnt;
          for (int c = 0; c < p; ++c) s[c] += m.GetVal(c + 1, i + 1);
        }
      for (int c = 0; c < p; ++c) centres[j][c] = cnt ? s[c] / cnt : 0;
    }
  }
}

}  // namespace

TEST(KMeans, AgreesWithPlainLloydUpToRenumbering) {
  TMatrix m;
  GroupedData(m, 60, 3, 7);
  // Make the first rows poor starting centres (all of one group) so several passes run.
  for (int c = 1; c <= 3; ++c) {
    m.SetVal(c, 1, 0.1 * c);
    m.SetVal(c, 2, 0.2 * c);
    m.SetVal(c, 3, 0.3 * c);
  }
  std::vector<int> ref;
  std::vector<std::vector<double>> refCentres;
  Lloyd(m, 3, ref, refCentres);

  TMatrix centres;
  TIntVector ix, sizes;
  const double ps = Qel_qelbase::ProcStat;
  const double sum = kMeansClustering(&m, 0, 0, 3, 0, &centres, &ix, &sizes);
  EXPECT_GT(Qel_qelbase::ProcStat - ps, 1.0);
  ASSERT_EQ(ix.NrOfElem(), 60);
  ASSERT_EQ(centres.NrOfRows(), 3);
  // Sizes descending, and each object's centre matches the reference centre of its group.
  EXPECT_GE(sizes.GetVal(1), sizes.GetVal(2));
  EXPECT_GE(sizes.GetVal(2), sizes.GetVal(3));
  double refSum = 0;
  std::vector<int> refSize(3, 0);
  for (int i = 0; i < 60; ++i) {
    const int mine = ix.GetVal(i + 1);
    ++refSize[ref[i]];
    for (int c = 0; c < 3; ++c) {
      EXPECT_DOUBLE_EQ(centres.GetVal(c + 1, mine), refCentres[ref[i]][c]);
      const double d = m.GetVal(c + 1, i + 1) - refCentres[ref[i]][c];
      refSum += d * d;
    }
  }
  EXPECT_NEAR(sum, refSum, 1e-9 * refSum);
  for (int j = 1; j <= 3; ++j) {
    int count = 0;
    for (int i = 1; i <= 60; ++i) count += ix.GetVal(i) == j;
    EXPECT_EQ(count, sizes.GetVal(j));
  }
}

// The distances to the centres go through vectors of centres on every instruction set; the
// partition, the centres' bits and the order of ties must stay those of the plain loop. 13
// centres use every part of the vector kernel (whole vectors, shorter ones and single
// centres), and rows exactly midway between two neighbouring starting centres tie in the
// first pass, where the lower number must win.
class KMeansIsa : public isa_helpers::TIsaTest {};

TEST_P(KMeansIsa, SamePartitionAndCentresAsPlainLloyd) {
  constexpr int k = 13, p = 5, n = 400;
  TMatrix m;
  m.Resize(p, n);
  for (int j = 0; j < k; ++j) m.SetVal(1, j + 1, 8.0 * j);
  for (int j = 0; j + 1 < k; ++j) m.SetVal(1, k + 1 + j, 8.0 * j + 4.0);
  unsigned s = 2024;
  auto next = [&s] {
    s = s * 1103515245u + 12345u;
    return static_cast<double>((s >> 8) & 0xFFFF) / 65536.0;
  };
  for (int r = 2 * k; r <= n; ++r)
    for (int c = 1; c <= p; ++c) m.SetVal(c, r, c == 1 ? 100.0 * next() : 4.0 * next());
  std::vector<int> ref;
  std::vector<std::vector<double>> refCentres;
  Lloyd(m, k, ref, refCentres);

  TMatrix centres;
  TIntVector ix, sizes;
  kMeansClustering(&m, 0, 0, k, 0, &centres, &ix, &sizes);
  std::vector<int> label(k, 0), owner(k + 1, -1);
  for (int i = 0; i < n; ++i) {
    int& l = label[static_cast<size_t>(ref[i])];
    if (l == 0) {
      l = ix.GetVal(i + 1);
      ASSERT_EQ(owner[static_cast<size_t>(l)], -1) << "two clusters of the plain loop share number " << l;
      owner[static_cast<size_t>(l)] = ref[i];
    }
    ASSERT_EQ(ix.GetVal(i + 1), l) << "row " << i + 1;
    for (int c = 0; c < p; ++c) EXPECT_EQ(centres.GetVal(c + 1, l), refCentres[static_cast<size_t>(ref[i])][c]);
  }
}

INSTANTIATE_TEST_SUITE_P(InstructionSets, KMeansIsa, isa_helpers::EveryIsa(), isa_helpers::IsaName);

TEST(KMeans, OneClusterPerDistinctRowGivesZero) {
  TMatrix m;
  SetRows(m, {{1, 2}, {3, 4}, {5, 6}, {7, 9}});
  TMatrix centres;
  TIntVector ix;
  EXPECT_DOUBLE_EQ(kMeansClustering(&m, 0, 0, 4, &centres, &ix), 0.0);
  std::vector<int> seen;
  for (int i = 1; i <= 4; ++i) seen.push_back(ix.GetVal(i));
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(centres.GetVal(1, ix.GetVal(i)), m.GetVal(1, i));
}

TEST(KMeans, TooManyClustersRaisesBeforeTouchingOutputs) {
  TMatrix m;
  SetRows(m, {{1}, {2}, {3}});
  TMatrix centres;
  centres.Resize(5, 5);
  TIntVector ix, sizes;
  ix.Resize(7);
  try {
    kMeansClustering(&m, 0, 0, 4, 0, &centres, &ix, &sizes);
    FAIL();
  } catch (const EQELMath2Error& e) {
    EXPECT_STREQ(e.what(), "kMeansClustering: number of clusters is greater than number of objects");
  }
  EXPECT_EQ(centres.NrOfColumns(), 5);
  EXPECT_EQ(ix.NrOfElem(), 7);
}

TEST(KMeans, SeededStartIsReproducibleAndRenumbersBySize) {
  TMatrix m;
  SetRows(m, {{0}, {0.1}, {0.2}, {10}, {10.1}});
  TMatrix c1, c2;
  TIntVector ix1, ix2, s1, s2;
  const double a = kMeansClustering(&m, 0, 0, 2, 12345, &c1, &ix1, &s1);
  const double b = kMeansClustering(&m, 0, 0, 2, 12345, &c2, &ix2, &s2);
  EXPECT_EQ(a, b);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(ix1.GetVal(i), ix2.GetVal(i));
  // Whatever the start, the larger cluster ends as number 1.
  if (s1.GetVal(1) == 3) {
    EXPECT_EQ(ix1.GetVal(1), 1);
    EXPECT_NEAR(c1.GetVal(1, 1), 0.1, 1e-12);
  }
  EXPECT_GE(s1.GetVal(1), s1.GetVal(2));
}

TEST(KMeans, CancelledLeavesLastState) {
  TMatrix m;
  GroupedData(m, 30, 2, 3);
  TMatrix centres;
  TIntVector ix, sizes;
  Qel_qelbase::AbortMathProc = true;
  const double r = kMeansClustering(&m, 0, 0, 3, 0, &centres, &ix, &sizes);
  Qel_qelbase::AbortMathProc = false;
  EXPECT_EQ(r, -1.0);
  for (int i = 1; i <= 30; ++i) {
    EXPECT_GE(ix.GetVal(i), 1);
    EXPECT_LE(ix.GetVal(i), 3);
  }
}
