// Qel_statis: TCFEvaluator. The confusion matrix, the rates and scores, the ROC curve and
// its area are cross-checked against direct computation on data without tied scores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_statis.h"

using namespace Qel_statis;

namespace {

void Load(TCFEvaluator& ev, const std::vector<double>& truth, const std::vector<double>& scores) {
  ev.SetNData(static_cast<int32_t>(truth.size()));
  for (size_t i = 0; i < truth.size(); ++i) {
    ev.SetTrueData(static_cast<int32_t>(i + 1), truth[i]);
    ev.SetEstimData(static_cast<int32_t>(i + 1), scores[i]);
  }
}

// Direct counts at threshold t: positive = true value above the split, predicted =
// score at or above t.
struct Counts {
  int64_t tp = 0, fp = 0, tn = 0, fn = 0;
};
Counts Direct(const std::vector<double>& truth, const std::vector<double>& scores, double split, double t) {
  Counts c;
  for (size_t i = 0; i < truth.size(); ++i) {
    const bool pos = truth[i] > split, pred = scores[i] >= t;
    (pos ? (pred ? c.tp : c.fn) : (pred ? c.fp : c.tn)) += 1;
  }
  return c;
}

// Random classes 2 and 5 and distinct scores that lean towards the class.
void RandomData(size_t n, unsigned seed, std::vector<double>& truth, std::vector<double>& scores) {
  std::mt19937_64 gen(seed);
  std::bernoulli_distribution cls(0.3);
  std::normal_distribution<double> noise(0, 1);
  truth.resize(n);
  scores.resize(n);
  for (size_t i = 0; i < n; ++i) {
    truth[i] = cls(gen) ? 5 : 2;
    scores[i] = (truth[i] == 5 ? 0.8 : 0) + noise(gen);
  }
  std::vector<double> sorted = scores;
  std::sort(sorted.begin(), sorted.end());
  ASSERT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "tied scores";
}

// The optimal thresholds, from the scores at the 110 thresholds computed directly: the
// first best value starts a plateau, a lower one ends it, equal ones extend it, and the
// optimum is the mean of the current plateau.
void ExpectOptimalThresholds(const std::vector<double>& truth, const std::vector<double>& scores, double split,
                             double tMcc, double tAcc, double tInf) {
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  for (double v : scores)
    if (!std::isnan(v)) lo = std::min(lo, v), hi = std::max(hi, v);
  const double step = (hi - lo) * 0.01;
  struct Optimum {
    double best = 0, t = 0, sum = 0;
    int count = 0;
    void Take(double v, double th) {
      if (v > best) {
        best = v, t = th, sum = th, count = 1;
      } else if (v < best) {
        sum = 0, count = 0;
      } else {
        sum += th, ++count, t = sum / count;
      }
    }
  } mcc, acc, inf;
  for (int s = 0; s < 110; ++s) {
    const double th = lo - 5 * step + s * step;
    const Counts c = Direct(truth, scores, split, th);
    const double TP = c.tp, FP = c.fp, TN = c.tn, FN = c.fn;
    const double root = std::sqrt((TP + FP) * (TP + FN) * (TN + FP) * (TN + FN));
    mcc.Take(root == 0 ? 0 : (TP * TN - FP * FN) / root, th);
    acc.Take((TP + TN) / (TP + TN + FP + FN), th);
    inf.Take((TP + FN > 0 ? TP / (TP + FN) : 0) + (TN + FP > 0 ? TN / (TN + FP) : 0) - 1, th);
  }
  EXPECT_GT(mcc.best, 0.3);
  EXPECT_NEAR(tMcc, mcc.t, 1e-12);
  EXPECT_NEAR(tAcc, acc.t, 1e-12);
  EXPECT_NEAR(tInf, inf.t, 1e-12);
}

}  // namespace

TEST(CFEvaluator, NewComponentAndResultCodes) {
  TCFEvaluator ev;
  EXPECT_EQ(ev.NData(), 1);
  EXPECT_EQ(ev.TrueData(1), 0);
  EXPECT_EQ(ev.EstimData(2), 0);
  // Not sorted and not dichotomous: the second test's code wins.
  EXPECT_EQ(ev.TpRate(), -2);
  EXPECT_EQ(ev.UncertCoeff(), -2);
  EXPECT_EQ(ev.Informedness(), -3);
  EXPECT_EQ(ev.MatthewsCorr(), -2);
  int32_t tp, fp, tn, fn;
  double th;
  EXPECT_EQ(ev.GetConfMatValues(tp, fp, tn, fn, th), -2);
  // Dichotomous but not sorted.
  Load(ev, {0, 1}, {0.3, 0.6});
  EXPECT_EQ(ev.TpRate(), -1);
  EXPECT_EQ(ev.Accuracy(), -1);
  EXPECT_EQ(ev.Informedness(), -2);
  EXPECT_EQ(ev.MatthewsCorr(), -3);
  EXPECT_EQ(ev.GetConfMatValues(tp, fp, tn, fn, th), -1);
  EXPECT_EQ(ev.SortEstimated(), 0);
  EXPECT_EQ(ev.TpRate(), 0);  // no confusion matrix yet: all counts 0
  EXPECT_EQ(ev.MatthewsCorr(), 0);
  EXPECT_EQ(ev.FpRate(), 0);
}

TEST(CFEvaluator, ConfusionMatrixAndRatesOfTheWorkedExample) {
  TCFEvaluator ev;
  Load(ev, {0, 0, 1, 1}, {0.1, 0.4, 0.35, 0.8});
  EXPECT_EQ(ev.DichoV1(), 0);
  EXPECT_EQ(ev.DichoV2(), 1);
  ASSERT_EQ(ev.CalcConfusionMatrix(0.5), 0);
  int32_t tp, fp, tn, fn;
  double th;
  ASSERT_EQ(ev.GetConfMatValues(tp, fp, tn, fn, th), 0);
  EXPECT_EQ(tp, 1);
  EXPECT_EQ(fn, 1);
  EXPECT_EQ(fp, 0);
  EXPECT_EQ(tn, 2);
  EXPECT_EQ(th, 0.5);
  EXPECT_EQ(ev.Threshold(), 0.5);
  EXPECT_DOUBLE_EQ(ev.TpRate(), 0.5);
  EXPECT_DOUBLE_EQ(ev.TnRate(), 1);
  EXPECT_DOUBLE_EQ(ev.FpRate(), 0);
  EXPECT_DOUBLE_EQ(ev.FnRate(), 0.5);
  EXPECT_DOUBLE_EQ(ev.Precision(), 1);
  EXPECT_DOUBLE_EQ(ev.NegPredVal(), 2.0 / 3);
  EXPECT_DOUBLE_EQ(ev.ThreatScore(), 0.5);
  EXPECT_DOUBLE_EQ(ev.Accuracy(), 0.75);
  EXPECT_DOUBLE_EQ(ev.Informedness(), 0.5);
  EXPECT_DOUBLE_EQ(ev.F1Score(), 2.0 / 3);
  EXPECT_DOUBLE_EQ(ev.MatthewsCorr(), 2 / std::sqrt(12.0));
  // The pairs are sorted by descending score, true values along.
  EXPECT_EQ(ev.EstimData(1), 0.8);
  EXPECT_EQ(ev.TrueData(1), 1);
  EXPECT_EQ(ev.EstimData(4), 0.1);
  EXPECT_EQ(ev.TrueData(4), 0);
  // A changed score unsorts the pairs until the next confusion matrix or sort.
  ev.SetEstimData(2, 0.9);
  EXPECT_EQ(ev.TpRate(), -1);
  EXPECT_EQ(ev.SortEstimated(), 0);
  EXPECT_DOUBLE_EQ(ev.TpRate(), 0.5);
  ev.SetEstimData(1, 0.2);
  EXPECT_EQ(ev.CalcConfusionMatrix(0.5), 0);
  EXPECT_GE(ev.TpRate(), 0);
}

TEST(CFEvaluator, RocCurveAndThresholdsOfTheWorkedExample) {
  TCFEvaluator ev;
  Load(ev, {0, 0, 1, 1}, {0.1, 0.4, 0.35, 0.8});
  Qel_qelbase::TDouble2DArray roc;
  int32_t best = -7;
  double auc = 0, tMcc = 0, tAcc = 0, tInf = 0;
  ASSERT_EQ(ev.OptimizeThresholds(roc, best, auc, tMcc, tAcc, tInf), 0);
  EXPECT_DOUBLE_EQ(auc, 0.75);
  ASSERT_EQ(roc.size(), 3u);
  const std::vector<double> fpr = {0, 0.5, 0.5, 1, 1}, tpr = {0.5, 0.5, 1, 1, 1}, score = {0.8, 0.4, 0.35, 0.1, 0.1};
  EXPECT_EQ(roc[0], fpr);
  EXPECT_EQ(roc[1], tpr);
  EXPECT_EQ(roc[2], score);
  EXPECT_EQ(best, 0);
  // Thresholds in (0.1, 0.35] and in (0.4, 0.8] both give the best MCC (1/√3), accuracy
  // (0.75) and informedness (0.5); those in (0.35, 0.4] less. The later plateau replaces
  // the earlier one, and each optimum is the mean of its thresholds.
  for (double t : {tMcc, tAcc, tInf}) {
    EXPECT_GT(t, 0.4);
    EXPECT_LE(t, 0.8);
  }
  // The confusion matrix now holds the last threshold of the scan, 0.8 + 4·0.007.
  EXPECT_NEAR(ev.Threshold(), 0.1 - 5 * 0.007 + 109 * 0.007, 1e-12);
  EXPECT_DOUBLE_EQ(ev.TpRate(), 0);
}

TEST(CFEvaluator, CrossCheckAgainstDirectComputation) {
  std::vector<double> truth, scores;
  RandomData(600, 7, truth, scores);
  TCFEvaluator ev;
  Load(ev, truth, scores);
  const double split = 3.5;
  for (double t : {-1.0, 0.0, 0.37, 0.8, 2.0}) {
    ASSERT_EQ(ev.CalcConfusionMatrix(t), 0);
    const Counts c = Direct(truth, scores, split, t);
    int32_t tp, fp, tn, fn;
    double th;
    ASSERT_EQ(ev.GetConfMatValues(tp, fp, tn, fn, th), 0);
    EXPECT_EQ(tp, c.tp);
    EXPECT_EQ(fp, c.fp);
    EXPECT_EQ(tn, c.tn);
    EXPECT_EQ(fn, c.fn);
    const double TP = c.tp, FP = c.fp, TN = c.tn, FN = c.fn, n = TP + FP + TN + FN;
    EXPECT_NEAR(ev.TpRate(), TP / (TP + FN), 1e-15);
    EXPECT_NEAR(ev.TnRate(), TN / (TN + FP), 1e-15);
    EXPECT_NEAR(ev.Precision(), TP / (TP + FP), 1e-15);
    EXPECT_NEAR(ev.NegPredVal(), TN / (TN + FN), 1e-15);
    EXPECT_NEAR(ev.Accuracy(), (TP + TN) / n, 1e-15);
    EXPECT_NEAR(ev.F1Score(), 2 * TP / (2 * TP + FP + FN), 1e-15);
    EXPECT_NEAR(ev.Informedness(), TP / (TP + FN) + TN / (TN + FP) - 1, 1e-14);
    EXPECT_NEAR(ev.MatthewsCorr(), (TP * TN - FP * FN) / std::sqrt((TP + FP) * (TP + FN) * (TN + FP) * (TN + FN)),
                1e-14);
    auto h = [n](std::initializer_list<double> cs) {
      double s = 0;
      for (double x : cs)
        if (x > 0) s -= x / n * std::log(x / n);
      return s;
    };
    const double hE = h({TP + FP, TN + FN}), hT = h({TP + FN, FP + TN}), hJ = h({TP, FP, TN, FN});
    EXPECT_NEAR(ev.UncertCoeff(), 2 * (hE + hT - hJ) / (hE + hT + 1e-15), 1e-13);
  }

  // ROC: one point per score in descending order with the counts at or above it, then the
  // final point; the area is the share of (positive, negative) pairs ranked correctly.
  Qel_qelbase::TDouble2DArray roc;
  int32_t best = 0;
  double auc = 0, tMcc = 0, tAcc = 0, tInf = 0;
  ASSERT_EQ(ev.OptimizeThresholds(roc, best, auc, tMcc, tAcc, tInf), 0);
  std::vector<double> sorted = scores;
  std::sort(sorted.rbegin(), sorted.rend());
  const auto P = std::count(truth.begin(), truth.end(), 5.0), N = std::count(truth.begin(), truth.end(), 2.0);
  ASSERT_EQ(roc[0].size(), sorted.size() + 1);
  double bestDist = -1;
  int32_t bestIx = -1;
  for (size_t k = 0; k < sorted.size(); ++k) {
    const Counts c = Direct(truth, scores, split, sorted[k]);
    ASSERT_EQ(roc[2][k], sorted[k]);
    ASSERT_DOUBLE_EQ(roc[0][k], static_cast<double>(c.fp) / N) << k;
    ASSERT_DOUBLE_EQ(roc[1][k], static_cast<double>(c.tp) / P) << k;
    const double d = std::fabs(roc[0][k] - roc[1][k]);
    if (d > bestDist) {
      bestDist = d;
      bestIx = static_cast<int32_t>(k);
    }
  }
  EXPECT_EQ(best, bestIx);
  EXPECT_EQ(roc[0].back(), 1);
  EXPECT_EQ(roc[1].back(), 1);
  EXPECT_EQ(roc[2].back(), sorted.back());
  int64_t ranked = 0;
  for (size_t i = 0; i < truth.size(); ++i)
    for (size_t j = 0; j < truth.size(); ++j)
      if (truth[i] == 5 && truth[j] == 2 && scores[i] > scores[j]) ++ranked;
  EXPECT_NEAR(auc, static_cast<double>(ranked) / (P * N), 1e-15);

  ExpectOptimalThresholds(truth, scores, split, tMcc, tAcc, tInf);

  // A NaN score has no place in the order of the scores: refused.
  scores[17] = NAN;
  for (size_t i = 0; i < scores.size(); ++i) ev.SetEstimData(static_cast<int32_t>(i + 1), scores[i]);
  EXPECT_EQ(ev.OptimizeThresholds(roc, best, auc, tMcc, tAcc, tInf), -4);
}

TEST(CFEvaluator, MatthewsCorrelationOfLargeCounts) {
  // The product of the four margins exceeds 64 bits here (about 1.5e21).
  const int n = 400000;
  TCFEvaluator ev;
  ev.SetNData(n);
  for (int i = 1; i <= n; ++i) {
    ev.SetTrueData(i, i % 2);
    ev.SetEstimData(i, (i % 2) * 0.5 + (i % 5) * 0.2);
  }
  ASSERT_EQ(ev.CalcConfusionMatrix(0.55), 0);
  int32_t tp, fp, tn, fn;
  double th;
  ASSERT_EQ(ev.GetConfMatValues(tp, fp, tn, fn, th), 0);
  const long double TP = tp, FP = fp, TN = tn, FN = fn;
  ASSERT_GT((TP + FP) * (TP + FN) * (TN + FP) * (TN + FN), 9.3e18L);
  const double expected =
      static_cast<double>((TP * TN - FP * FN) / std::sqrt((TP + FP) * (TP + FN) * (TN + FP) * (TN + FN)));
  EXPECT_NEAR(ev.MatthewsCorr(), expected, 1e-15);
  EXPECT_GT(ev.MatthewsCorr(), 0);
}

TEST(CFEvaluator, ThresholdScanEndsWhenItsStepCannotMoveADouble) {
  Qel_qelbase::TDouble2DArray roc;
  int32_t best = 0;
  double auc = 0, tMcc = 0, tAcc = 0, tInf = 0;
  TCFEvaluator ev;
  // Scores one unit in the last place apart: the step is far below the spacing of
  // Doubles near 1, so adding it would never move a threshold. Counted with an integer,
  // the scan ends, with the best thresholds on the upper score (their plateau mean may
  // be off by the rounding of the sum).
  const double up = std::nextafter(1.0, 2.0);
  Load(ev, {0, 1}, {1.0, up});
  ASSERT_EQ(ev.OptimizeThresholds(roc, best, auc, tMcc, tAcc, tInf), 0);
  EXPECT_EQ(auc, 1);
  for (double t : {tMcc, tAcc, tInf}) {
    EXPECT_GE(t, 1.0);
    EXPECT_LE(t, 1.0 + 1e-14);
  }
  // A range of one subnormal: the step underflows to 0.
  Load(ev, {0, 1}, {0.0, std::numeric_limits<double>::denorm_min()});
  ASSERT_EQ(ev.OptimizeThresholds(roc, best, auc, tMcc, tAcc, tInf), 0);
  EXPECT_EQ(tAcc, 0);
  // All scores equal: the step is 0 and every threshold the score itself.
  Load(ev, {0, 1}, {0.25, 0.25});
  ASSERT_EQ(ev.OptimizeThresholds(roc, best, auc, tMcc, tAcc, tInf), 0);
  EXPECT_EQ(tAcc, 0.25);
  EXPECT_EQ(tMcc, 0.25);
  EXPECT_EQ(tInf, 0.25);
}

TEST(CFEvaluator, RocStartsBelowEveryScoreFromTheLibraryConstant) {
  // The search for a new score starts at -uc_MaxDouble: a highest score of -DBL_MAX (below
  // it) still makes the first point.
  TCFEvaluator ev;
  Load(ev, {1, 0}, {-DBL_MAX, -HUGE_VAL});
  Qel_qelbase::TDouble2DArray roc;
  int32_t best = 0;
  double auc = 0, tMcc = 0, tAcc = 0, tInf = 0;
  ASSERT_EQ(ev.OptimizeThresholds(roc, best, auc, tMcc, tAcc, tInf), 0);
  ASSERT_EQ(roc[2].size(), 3u);
  EXPECT_EQ(roc[2][0], -DBL_MAX);
  EXPECT_EQ(roc[1][0], 1);
  EXPECT_EQ(roc[0][0], 0);
  EXPECT_EQ(roc[2][1], -HUGE_VAL);
  EXPECT_EQ(auc, 1);
}

TEST(CFEvaluator, FailuresOfDichotomyAndLength) {
  TCFEvaluator ev;
  Qel_matrix::TMatrix m;
  m.Resize(2, 4);
  for (int r = 1; r <= 4; ++r) {
    m.SetVal(1, r, 3);
    m.SetVal(2, r, 0.1 * r);
  }
  // All true values equal.
  EXPECT_EQ(ev.CopyTrueFromMatrix(1, &m), -2);
  EXPECT_EQ(ev.CopyEstFromMatrix(2, &m), 0);
  EXPECT_EQ(ev.NData(), 4);
  Qel_qelbase::TDouble2DArray roc;
  int32_t best = 0;
  double auc = 0, tMcc = 0, tAcc = 0, tInf = 0;
  EXPECT_EQ(ev.OptimizeThresholds(roc, best, auc, tMcc, tAcc, tInf), -1);
  EXPECT_EQ(ev.CalcConfusionMatrix(0.5), -2);
  double v1 = 9, v2 = 9;
  EXPECT_FALSE(ev.GetActualDichoValues(v1, v2));
  // Bad columns and a missing matrix.
  EXPECT_EQ(ev.CopyTrueFromMatrix(0, &m), -1);
  EXPECT_EQ(ev.CopyTrueFromMatrix(3, &m), -1);
  EXPECT_EQ(ev.CopyEstFromMatrix(3, &m), -1);
  EXPECT_EQ(ev.CopyEstFromMatrix(1, nullptr), -1);
  // Dichotomous true values, scores of another length.
  m.SetVal(1, 2, 7);
  EXPECT_EQ(ev.CopyTrueFromMatrix(1, &m), 0);
  EXPECT_TRUE(ev.GetActualDichoValues(v1, v2));
  EXPECT_EQ(v1, 3);
  EXPECT_EQ(v2, 7);
  Qel_matrix::TMatrix s;
  s.Resize(1, 3);
  EXPECT_EQ(ev.CopyEstFromMatrix(1, &s), 0);
  EXPECT_EQ(ev.NData(), -1);
  EXPECT_EQ(ev.CalcConfusionMatrix(0.5), -1);
  EXPECT_EQ(ev.SortEstimated(), -1);
  EXPECT_EQ(ev.OptimizeThresholds(roc, best, auc, tMcc, tAcc, tInf), -3);
  // SetNData brings both to one length; the true values change, and so does the dichotomy.
  ev.SetNData(5);
  EXPECT_EQ(ev.NData(), 5);
  EXPECT_EQ(ev.TrueData(5), 0);
  EXPECT_EQ(ev.CalcConfusionMatrix(0.5), -2);  // 3, 7, 3, 3, 0: three values
  ev.SetTrueData(5, 7);
  EXPECT_EQ(ev.CalcConfusionMatrix(0.5), 0);
  ev.SetNData(0);
  EXPECT_EQ(ev.NData(), 5);
}

TEST(CFEvaluator, ActualDichoValues) {
  TCFEvaluator ev;
  double v1 = 9, v2 = 9;
  EXPECT_FALSE(ev.GetActualDichoValues(v1, v2));  // one value
  EXPECT_EQ(v1, 0);
  EXPECT_EQ(v2, 0);
  const struct {
    std::vector<double> values;
    bool dicho;
    double v1, v2;
  } table[] = {
      {{4, 4, 1, 4, 1}, true, 1, 4},
      {{4, 4, 4}, false, 0, 0},
      {{1, 2, 3}, false, 0, 0},
      {{-1, 2}, true, -1, 2},
  };
  for (const auto& t : table) {
    ev.SetNData(static_cast<int32_t>(t.values.size()));
    for (size_t i = 0; i < t.values.size(); ++i) ev.SetTrueData(static_cast<int32_t>(i + 1), t.values[i]);
    EXPECT_EQ(ev.GetActualDichoValues(v1, v2), t.dicho);
    EXPECT_EQ(v1, t.v1);
    EXPECT_EQ(v2, t.v2);
  }
}

TEST(CFEvaluator, GrowingTheDataUnsortsThePairs) {
  // Appended pairs (0, 0) would break the descending order the ROC curve walks.
  TCFEvaluator ev;
  Load(ev, {0, 1, 0}, {-0.5, -0.1, -0.9});
  ASSERT_EQ(ev.SortEstimated(), 0);
  EXPECT_EQ(ev.TpRate(), 0);
  ev.SetNData(4);
  ev.SetTrueData(4, 1);
  EXPECT_EQ(ev.TpRate(), -1);
  Qel_qelbase::TDouble2DArray roc;
  int32_t best = 0;
  double auc = 0, tMcc = 0, tAcc = 0, tInf = 0;
  ASSERT_EQ(ev.OptimizeThresholds(roc, best, auc, tMcc, tAcc, tInf), 0);
  EXPECT_EQ(roc[2][0], 0);
  EXPECT_EQ(auc, 1);
}
