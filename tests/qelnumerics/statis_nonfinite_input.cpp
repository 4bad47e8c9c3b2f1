// NaN and infinities handed to the statistical tests, percentiles, the density estimate, the
// classifier evaluation, the cross-validation, the memory-based learner and the clustering
// routines: each refuses them through its usual failure channel instead of answering with a
// made-up result.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_membl.h"
#include "qelnumerics/Qel_statis.h"
#include "qelnumerics/Qel_vector.h"

using Qel_matrix::TMatrix;
using Qel_qelbase::TDoubleArray;
using Qel_qelbase::TIntArray;
using Qel_vector::TIntVector;
using Qel_vector::TVector;

namespace {

// Quiet NaN and positive infinity, fed to each routine below; −kInf is written where the negative
// infinity is wanted.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

void SetVec(TVector& out, const std::vector<double>& v) {
  out.Resize(static_cast<int32_t>(v.size()));
  // The vector is 1-based, so element i + 1 receives v[i].
  for (size_t i = 0; i < v.size(); ++i) out.SetVal(static_cast<int32_t>(i + 1), v[i]);
}

// Rows of (x, y) points; the cell at (badRow, 1) becomes bad when badRow > 0.
void SetPoints(TMatrix& m, double bad, int badRow) {
  // Two columns (x, y) by six rows: three points near the origin and three near (10, 10), so two
  // clusters are clear when every value is finite.
  m.Resize(2, 6);
  const double xy[6][2] = {{0, 0}, {0, 1}, {1, 0}, {10, 10}, {10, 11}, {11, 10}};
  for (int r = 1; r <= 6; ++r) {
    m.SetVal(1, r, xy[r - 1][0]);
    m.SetVal(2, r, xy[r - 1][1]);
  }
  if (badRow > 0) m.SetVal(1, badRow, bad);
}

// Catches the common EQELError base, so errors from Qel_statis and Qel_math2 both match; any other
// exception escapes and fails the test.
template <class F>
void ExpectMessage(F f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no exception, expected " << message;
  } catch (const Qel_qelbase::EQELError& e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
}

}  // namespace

TEST(NonFiniteInput, OutlierTestsRaise) {
  for (double bad : {kNaN, kInf, -kInf}) {
    // With +kInf among them, Grubbs' test found no outlier.
    TVector v;
    SetVec(v, {1, 2, 3, bad, 2, 1});
    double G = 0, ratio = 0;
    ExpectMessage([&] { Qel_statis::GrubbsTest(&v, 0.05, G); },
                  "GrubbsTest: data contain a value that is not a finite number");
    ExpectMessage([&] { Qel_statis::DeanDixonTest(&v, Qel_statis::Dot050, ratio); },
                  "DeanDixonTest: data contain a value that is not a finite number");
  }
}

TEST(NonFiniteInput, NormalityTestsGiveMinusOne) {
  TVector v;
  SetVec(v, {0.3, kNaN, -1.2, 0.8});
  // The KS test gives −1 for a NaN and leaves the vector unsorted, so the NaN is still at position
  // 2.
  EXPECT_EQ(Qel_statis::PerformKSNormalityTest(&v, false), -1);
  EXPECT_TRUE(std::isnan(v.Elem(2)));  // not sorted
  EXPECT_EQ(Qel_statis::PerformLillieforsTest(&v, false), -1);
  // An infinity has its place in the order and Φ(∞) = 1; it cannot be standardised.
  TVector w;
  SetVec(w, {0.3, kInf, -1.2, 0.8});
  // An infinity still has a place in the sorted order with Φ(∞) = 1, so the KS statistic stays
  // within [0, 1].
  const double D = Qel_statis::PerformKSNormalityTest(&w, false);
  EXPECT_GE(D, 0);
  EXPECT_LE(D, 1);
  // w is refilled so the Lilliefors test sees the same order as the KS test did, whatever the KS
  // call did to it.
  SetVec(w, {0.3, kInf, -1.2, 0.8});
  EXPECT_EQ(Qel_statis::PerformLillieforsTest(&w, false), -1);
}

TEST(NonFiniteInput, ClassifierEvaluationRefusesScoresAndClasses) {
  Qel_statis::TCFEvaluator ev;
  const std::vector<double> truth{0, 1, 0, 1}, scores{0.1, kNaN, 0.3, 0.9};
  ev.SetNData(4);
  for (int i = 0; i < 4; ++i) {
    ev.SetTrueData(i + 1, truth[static_cast<size_t>(i)]);
    ev.SetEstimData(i + 1, scores[static_cast<size_t>(i)]);
  }
  // A non-finite score gives −4 from sorting, from the confusion matrix and from the threshold
  // search alike.
  EXPECT_EQ(ev.SortEstimated(), -4);
  EXPECT_EQ(ev.CalcConfusionMatrix(0.5), -4);
  Qel_qelbase::TDouble2DArray roc;
  int32_t best = 0;
  double auc = 0, t1 = 0, t2 = 0, t3 = 0;
  EXPECT_EQ(ev.OptimizeThresholds(roc, best, auc, t1, t2, t3), -4);
  ev.SetEstimData(2, 0.7);
  EXPECT_EQ(ev.CalcConfusionMatrix(0.5), 0);
  // A class value that is not a number names no class.
  ev.SetTrueData(3, kNaN);
  // A NaN class gives −2, and TpRate then also reports −2 instead of a rate.
  EXPECT_EQ(ev.CalcConfusionMatrix(0.5), -2);
  EXPECT_EQ(ev.TpRate(), -2);
}

TEST(NonFiniteInput, CrossValidationRefusesResponsesAndVoidsNonFinitePredictions) {
  Qel_statis::TCrossValidator cv;
  TMatrix x, y;
  x.Resize(1, 6);
  y.Resize(1, 6);
  // Responses alternate 1, 0, 1, 0, …, so the first run with prediction 0 succeeds.
  for (int r = 1; r <= 6; ++r) x.SetVal(1, r, r), y.SetVal(1, r, r % 2);
  cv.SetXMat(&x);
  cv.SetYMat(&y);
  double prediction = 0;
  cv.OnModelCreateRequest = [](plat::TObject*, int32_t, const TIntArray&, bool& ok) { ok = true; };
  cv.OnModelApplyRequest = [&](plat::TObject*, int32_t, const TDoubleArray&, TDoubleArray& resp) {
    resp[0] = prediction;
  };
  EXPECT_TRUE(cv.Execute());
  prediction = kNaN;
  // A NaN prediction ends the run void: Execute returns false and RMSEP reads −1.
  EXPECT_FALSE(cv.Execute());
  EXPECT_EQ(cv.GetRMSEP(1), -1);
  prediction = 0;
  y.SetVal(1, 4, kInf);
  // A non-finite response is refused by an exception before any model is requested.
  ExpectMessage([&] { cv.Execute(); }, "TCrossValidator.Execute: YMat contains a value that is not a finite number");
}

TEST(NonFiniteInput, LearnerRefusesDataAndQuery) {
  Qel_membl::TMemBasedLearner L;
  L.ModelData->Resize(2, 5);
  // Column 1 is the independent variable and column 2 the target, with target = 2·x.
  for (int r = 1; r <= 5; ++r) L.ModelData->SetElem(1, r, r), L.ModelData->SetElem(2, r, 2.0 * r);
  L.SetVarType(1, Qel_membl::mblVarIndep);
  L.SetVarType(2, Qel_membl::mblVarTarget);
  L.SetNumNearestNb(2);
  int events = 0;
  L.OnModelApplied = [&](plat::TObject*, int32_t, const TIntArray&, const TDoubleArray&, int32_t) { ++events; };
  TDoubleArray sensor{2.2, 0};
  ASSERT_EQ(L.ApplyModel(sensor, 0, 0), 0);
  for (double bad : {kNaN, kInf}) {
    sensor = {bad, 7};
    EXPECT_EQ(L.ApplyModel(sensor, 0, 0), -4);
    // A refused query comes back zeroed rather than partly filled.
    EXPECT_EQ(sensor, (TDoubleArray{0, 0}));
  }
  sensor = {2.2, 0};
  L.ModelData->SetElem(2, 3, kNaN);  // a target cell
  EXPECT_EQ(L.ApplyModel(sensor, 0, 0), -4);
  L.ModelData->SetElem(2, 3, 6);
  L.ModelData->SetElem(1, 4, -kInf);  // an independent cell
  EXPECT_EQ(L.ApplyModel(sensor, 0, 0), -4);
  // Only the first, clean application raises OnModelApplied; each refused one raises nothing.
  EXPECT_EQ(events, 1);
}

TEST(NonFiniteInput, ClusteringRoutinesRaise) {
  for (double bad : {kNaN, kInf}) {
    TMatrix data;
    // Row 5 of column 1 holds the bad value.
    SetPoints(data, bad, 5);
    TMatrix centres;
    TIntVector ix, sizes;
    ExpectMessage([&] { Qel_math2::kMeansClustering(&data, 0, 0, 2, 0, &centres, &ix, &sizes); },
                  "kMeansClustering: data contain a value that is not a finite number");
    centres.Resize(2, 2);
    double meanMin = 0;
    ExpectMessage([&] { Qel_math2::FindCenters(&data, 1, 6, 2, &centres, meanMin); },
                  "FindCenters: data contain a value that is not a finite number");
    // NaN never equals itself, so a NaN cell is checked with isnan and an infinity by equality.
    EXPECT_TRUE(std::isnan(bad) ? std::isnan(data.GetVal(1, 5)) : data.GetVal(1, 5) == bad);  // unchanged
    TVector result;
    result.Resize(6);
    ExpectMessage([&] { Qel_math2::MeanDistanceKNN(&data, 2, 1, 6, &result); },
                  "MeanDistanceKNN: data contain a value that is not a finite number");
    TVector query, target;
    SetVec(query, {0.5, 0.5});
    SetVec(target, {1, 1, 1, 2, 2, 2});
    TMatrix nearest;
    nearest.Resize(2, 2);
    ExpectMessage([&] { Qel_math2::FindNearestNeighbors(2, &data, 1, 6, &query, &nearest, nullptr); },
                  "FindNearestNeighbors: data contain a value that is not a finite number");
    // Rows outside the window are not compared.
    EXPECT_NO_THROW(Qel_math2::FindNearestNeighbors(2, &data, 1, 3, &query, &nearest, nullptr));
    double estimate = 0, meanDist = 0;
    ExpectMessage(
        [&] { Qel_math2::EstimateByKNN(&data, &target, 2, Qel_math2::kwmAverage, 1, &query, estimate, meanDist); },
        "EstimateByKNN: data contain a value that is not a finite number");
    TMatrix clean;
    SetPoints(clean, 0, 0);
    TVector badQuery;
    SetVec(badQuery, {bad, 0.5});
    ExpectMessage([&] { Qel_math2::FindNearestNeighbors(2, &clean, 1, 6, &badQuery, &nearest, nullptr); },
                  "FindNearestNeighbors: data contain a value that is not a finite number");
    // Only NaN is checked for agglomerative clustering, since infinite distances simply merge
    // last.
    if (!std::isnan(bad)) continue;  // infinite distances merge last
    Qel_matrix::TIntMatrix dendro;
    TVector mergeDist, nodePos;
    ExpectMessage(
        [&] {
          Qel_math2::AgglomClustering(nullptr, &data, Qel_qelbase::dmEuclid, Qel_math2::cmSingleLink, 1, &dendro,
                                      &mergeDist, &nodePos, nullptr, nullptr);
        },
        "AgglomClustering: data contain a value that is not a finite number");
  }
}

TEST(NonFiniteInput, VarianceAndRankTests) {
  // Anova1F and LeveneTest: -5 with their outputs 0 for a NaN or an infinity.
  TVector x;
  TIntVector g;
  g.Resize(6);
  // Groups 1, 1, 2, 2, 3, 3 for the six values.
  for (int i = 1; i <= 6; ++i) g.SetVal(i, (i + 1) / 2);
  for (double bad : {kNaN, kInf, -kInf}) {
    SetVec(x, {1, 2, 4, bad, 7, 9});
    double ssb = 1, ssw = 1, sst = 1, F = 1;
    int32_t dfb = 1, dfw = 1, dft = 1;
    // Every output is first set to 1 so the test can see that −5 resets them all to 0.
    EXPECT_EQ(Qel_statis::Anova1F(&x, &g, ssb, ssw, sst, dfb, dfw, dft, F), -5) << bad;
    EXPECT_EQ(ssb + ssw + sst + F, 0);
    EXPECT_EQ(dfb + dfw + dft, 0);
    F = 1;
    EXPECT_EQ(Qel_statis::LeveneTest(&x, &g, F), -5) << bad;
    EXPECT_EQ(F, 0);
  }

  // FriedmanTest: a NaN cell cannot be ranked (-1, Q := 0); an infinity ranks as the extreme
  // it is, as a large finite value would.
  const double rows[4][3] = {{1, 2, 3}, {2, 1, 3}, {1, 3, 2}, {1, 2, 3}};
  auto friedman = [&](double cell, double& Q) {
    TMatrix m;
    m.Resize(3, 4);
    for (int r = 1; r <= 4; ++r)
      for (int c = 1; c <= 3; ++c) m.SetVal(c, r, rows[r - 1][c - 1]);
    // Column 3, row 2 is the cell under test; 1e300 keeps it the largest in its row, just as +∞
    // would.
    m.SetVal(3, 2, cell);
    return Qel_statis::FriedmanTest(&m, Q);
  };
  double Q = 1, Qfinite = 0;
  EXPECT_EQ(friedman(kNaN, Q), -1);
  EXPECT_EQ(Q, 0);
  const double p = friedman(1e300, Qfinite);
  // Ranks depend only on order, so ±∞ must give the same p and Q as ±1e300.
  EXPECT_EQ(friedman(kInf, Q), p);
  EXPECT_EQ(Q, Qfinite);
  EXPECT_EQ(friedman(-kInf, Q), friedman(-1e300, Qfinite));
  EXPECT_EQ(Q, Qfinite);
}

TEST(NonFiniteInput, MedianSplitsAndSelectionRefuseNaN) {
  // The median tests interpolate the median, so infinities are refused with NaN.
  for (double bad : {kNaN, kInf, -kInf}) {
    double chi2 = 1, p = 1, chi2Y = 1, pY = 1, pF = 1;
    // −3 with chi², p and their Yates forms set to 0, and the Fisher p set to −1.
    EXPECT_EQ(Qel_statis::MedianTest({1, 2, 3}, {4, 5, bad}, chi2, p, chi2Y, pY, pF), -3) << bad;
    EXPECT_EQ(chi2 + p + chi2Y + pY, 0);
    EXPECT_EQ(pF, -1);
    TVector v;
    SetVec(v, {1, 5, 2, bad, 3, 6, 4});
    // The serial runs test answers false with p = −1.
    EXPECT_FALSE(Qel_statis::RunsTestSerial(&v, p)) << bad;
    EXPECT_EQ(p, -1);
  }

  // Selection orders the infinities; a NaN counts only inside the window.
  struct Case {
    TDoubleArray data;
    double percentile;
    int32_t low, high, code;
    double value;
  };
  const Case cases[] = {
      {{3, kNaN, 1, 2}, 50, 0, 3, -4, 0},    {{kNaN, 3, 1, 2}, 40, 1, 3, 0, 2},
      {{3, kInf, 1, 2}, 100, 0, 3, 0, kInf}, {{3, -kInf, 1, 2}, 0, 0, 3, 0, -kInf},
      {{3, -kInf, 1, kInf}, 50, 0, 3, 0, 3},
  };
  for (const Case& c : cases) {
    TDoubleArray data = c.data;
    double value = 1;
    EXPECT_EQ(Qel_statis::PercentileOfArray(data, c.percentile, c.low, c.high, value), c.code);
    EXPECT_EQ(value, c.value);
  }
}

TEST(NonFiniteInput, DurbinWatsonAndDensity) {
  // A plain statistic without a success flag: NaN stands for the missing answer.
  for (double bad : {kNaN, kInf, -kInf}) {
    const std::vector<double> e{1, -1, bad, 2}, shortRun{bad, 1};
    // With no success flag, NaN is the answer, even for a two-value series.
    EXPECT_TRUE(std::isnan(Qel_statis::DurbinWatson(e))) << bad;
    EXPECT_TRUE(std::isnan(Qel_statis::DurbinWatson(shortRun))) << bad;

    // The density estimate leaves its vectors as they are, as for a null vector.
    TVector data, density;
    SetVec(data, {1, 3, bad, 2});
    SetVec(density, {7, 7, 7});
    int32_t ixMin = 5, ixMax = 5, calls = 0;
    // A non-finite datum leaves density and data untouched, sets both indexes to 1 and never calls
    // the progress callback.
    Qel_statis::EstimateProbDensity(&data, &density, 0, 4, 1, 1, 10, ixMin, ixMax,
                                    [&](plat::TObject*, double, double) { ++calls; });
    EXPECT_EQ(density.NrOfElem(), 3);
    EXPECT_EQ(density.GetVal(1), 7);
    EXPECT_EQ(data.GetVal(2), 3);  // not sorted
    EXPECT_EQ(ixMin, 1);
    EXPECT_EQ(ixMax, 1);
    EXPECT_EQ(calls, 0);
  }
}
