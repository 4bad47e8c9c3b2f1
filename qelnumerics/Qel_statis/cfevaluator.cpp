// Qel_statis: TCFEvaluator, the confusion matrix, rates and scores, ROC curve and optimal
// thresholds of a binary classifier.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

#include "qelcore/Qel_univconst.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_openarrays.h"
#include "qelnumerics/Qel_statis.h"

namespace Qel_statis {

namespace {

// Number of thresholds of the scan: from 5 steps below the smallest score to 5 steps
// beyond the largest, 100 steps spanning the scores.
constexpr int32_t ScanSteps = 110;

// Gives 0 when the denominator is not positive, so a rate over an empty row or column of the
// confusion matrix is 0 and not a division by zero; for example, Ratio(3, 0) = 0.
double Ratio(int64_t num, int64_t den) { return den > 0 ? static_cast<double>(num) / static_cast<double>(den) : 0.0; }

// -Σ p ln p over the counts, each p = count/n; a zero count adds nothing.
long double Entropy(std::initializer_list<int64_t> counts, int64_t n) {
  // Example: counts {2, 2} with n = 4 give p = 0.5 twice and h = ln 2 ≈ 0.693. Callers pass n as
  // the sum of the counts, so n is 0 only when every count is 0, and then no division happens.
  long double h = 0;
  for (int64_t c : counts)
    if (c > 0) {
      const long double p = static_cast<long double>(c) / n;
      h -= p * std::log(p);
    }
  return h;
}

// The best value of a score over the scan and the threshold that gives it: the mean of
// the thresholds of the current plateau of equal best values.
struct TBestThreshold {
  // Best starts at 0, so a score is first taken only when it is above 0; a scan whose values never
  // rise above 0 leaves Threshold at 0.
  double Best = 0;
  double Threshold = 0;
  double PlateauSum = 0;
  int32_t PlateauCount = 0;

  // Example: values 0.5, 0.5 at t = 1, 2 give Threshold 1.5; 0.4 at t = 3 ends that plateau; 0.5
  // again at t = 4 starts a new one, so Threshold becomes 4. A NaN value passes none of the three
  // tests and is ignored.
  void Take(double value, double t) {
    if (value > Best) {
      Best = value;
      Threshold = t;
      PlateauSum = t;
      PlateauCount = 1;
    } else if (value < Best) {
      // A lower value closes the plateau, but Threshold keeps the mean reached so far until an
      // equal or higher value arrives.
      PlateauSum = 0;
      PlateauCount = 0;
    } else if (value == Best) {
      PlateauSum += t;
      ++PlateauCount;
      Threshold = PlateauSum / PlateauCount;
    }
  }
};

// The counts are 64-bit, but GetConfMatValues hands out 32-bit integers; a count above INT32_MAX
// is clamped to INT32_MAX. The counts are never negative.
int32_t ToInteger(int64_t count) { return static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX)); }

}  // namespace

// FDichoKnown starts false, so the first query works out the dichotomy of the single pair (0, 0).
TCFEvaluator::TCFEvaluator(plat::TComponent* AOwner)
    : plat::TComponent(AOwner), FTrueVec(1, 0.0), FEstVec(1, 0.0), FDichoKnown(false) {}

TCFEvaluator::~TCFEvaluator() = default;

// ---- Data ----

double TCFEvaluator::GetTrueData(int32_t ix) const {
  // The test ix >= 1 comes before the cast, so a negative ix never wraps to a large size_t.
  return ix >= 1 && static_cast<size_t>(ix) <= FTrueVec.size() ? FTrueVec[static_cast<size_t>(ix - 1)] : 0.0;
}

double TCFEvaluator::GetEstimData(int32_t ix) const {
  return ix >= 1 && static_cast<size_t>(ix) <= FEstVec.size() ? FEstVec[static_cast<size_t>(ix - 1)] : 0.0;
}

void TCFEvaluator::SetTrueData(int32_t ix, double value) {
  if (ix < 1 || static_cast<size_t>(ix) > FTrueVec.size()) return;
  FTrueVec[static_cast<size_t>(ix - 1)] = value;
  // The sort flag stays as it is, because the order depends on the scores only. Marking the cache
  // stale costs O(1), so filling n values one at a time never re-scans the array.
  TrueValuesChanged();
}

void TCFEvaluator::SetEstimData(int32_t ix, double value) {
  if (ix < 1 || static_cast<size_t>(ix) > FEstVec.size()) return;
  FEstVec[static_cast<size_t>(ix - 1)] = value;
  // Any changed score can break the descending order, so the next confusion matrix or ROC pass
  // sorts again.
  FIsSorted = false;
}

int32_t TCFEvaluator::GetNData() const { return LengthsEqual() ? static_cast<int32_t>(FTrueVec.size()) : -1; }

// Each array is resized only when its length differs from n, so setting the current length keeps
// the sort flag and the cached dichotomy. Shrinking drops the last pairs.
void TCFEvaluator::SetNData(int32_t n) {
  if (n <= 0) return;
  const size_t count = static_cast<size_t>(n);
  if (FTrueVec.size() != count) {
    FTrueVec.resize(count, 0.0);
    TrueValuesChanged();
    FIsSorted = false;
  }
  if (FEstVec.size() != count) {
    FEstVec.resize(count, 0.0);
    FIsSorted = false;
  }
}

int32_t TCFEvaluator::CopyTrueFromMatrix(int32_t Col, const Qel_matrix::TMatrix* SrcMat) {
  if (SrcMat == nullptr || Col < 1 || Col > SrcMat->NrOfColumns()) return -1;
  const auto column = SrcMat->ColumnData(Col);
  // The length follows the matrix's rows and may then differ from FEstVec; LengthsEqual fails
  // until the other array matches.
  FTrueVec.assign(column.begin(), column.end());
  FIsSorted = false;
  TrueValuesChanged();
  // Checking the dichotomy right away fills the cache, which later queries then reuse.
  return IsDicho() ? 0 : -2;
}

int32_t TCFEvaluator::CopyEstFromMatrix(int32_t Col, const Qel_matrix::TMatrix* SrcMat) {
  if (SrcMat == nullptr || Col < 1 || Col > SrcMat->NrOfColumns()) return -1;
  const auto column = SrcMat->ColumnData(Col);
  FEstVec.assign(column.begin(), column.end());
  FIsSorted = false;
  return 0;
}

// Scans the true values directly, without the cache and without a finiteness test. Example: {3, 1,
// 3} gives true with v1 = 1 and v2 = 3; {3, 1, 2} stops at 2 and gives false.
bool TCFEvaluator::GetActualDichoValues(double& v1, double& v2) const {
  v1 = v2 = 0;
  if (FTrueVec.size() < 2) return false;
  const double first = FTrueVec[0];
  double second = 0;
  bool haveSecond = false;
  for (size_t i = 1; i < FTrueVec.size(); ++i) {
    const double v = FTrueVec[i];
    if (v == first) continue;
    if (!haveSecond) {
      second = v;
      haveSecond = true;
    } else if (v != second) {
      return false;
    }
  }
  // !haveSecond means every value equals the first one.
  if (!haveSecond || first == second) return false;
  v1 = std::min(first, second);
  v2 = std::max(first, second);
  return true;
}

bool TCFEvaluator::IsDicho() const {
  // The result is computed at most once per change of the true values; the mutable fields let
  // const readers fill the cache.
  if (!FDichoKnown) {
    // A class value that is not a finite number names no class.
    FIsDicho = Qel_openarrays::IsDichotomous(FTrueVec, FDichoV1, FDichoV2) && std::isfinite(FDichoV1) &&
               std::isfinite(FDichoV2) &&
               std::all_of(FTrueVec.begin(), FTrueVec.end(), [](double v) { return std::isfinite(v); });
    FDichoKnown = true;
  }
  return FIsDicho;
}

double TCFEvaluator::DichoV1() const {
  // Called only to refresh the cache, so the value reflects the latest true values.
  IsDicho();
  return FDichoV1;
}

double TCFEvaluator::DichoV2() const {
  IsDicho();
  return FDichoV2;
}

// Example: classes 0 and 1 give 0.5, so a true value of 1 is positive and 0 is negative.
double TCFEvaluator::ClassSplit() const {
  IsDicho();
  // std::midpoint does not overflow for class values near the ends of the Double range.
  return std::midpoint(FDichoV1, FDichoV2);
}

// ---- Confusion matrix ----

void TCFEvaluator::SortPairs() {
  // Comb sort by descending score; the pairs travel together in one array for locality.
  const size_t n = FEstVec.size();
  // Copying each score together with its true value means a swap moves both, which keeps every
  // pair intact.
  std::vector<std::pair<double, double>> pairs(n);
  for (size_t i = 0; i < n; ++i) pairs[i] = {FEstVec[i], FTrueVec[i]};
  // The gap shrinks by the factor 1.3 before each pass. For n = 10 the gaps are 6, 4, 3, 2, 1,
  // then 1 again until nothing moves. With n <= 1 the gap becomes 1 and the single pass does
  // nothing.
  int64_t gap = static_cast<int64_t>(n) - 1;
  bool exchanged;
  do {
    gap = std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(gap) / 1.3));
    exchanged = false;
    const size_t g = static_cast<size_t>(gap);
    for (size_t i = 0; i + g < n; ++i)
      if (pairs[i].first < pairs[i + g].first) {
        std::swap(pairs[i], pairs[i + g]);
        exchanged = true;
      }
  } while (gap > 1 || exchanged);
  for (size_t i = 0; i < n; ++i) {
    FEstVec[i] = pairs[i].first;
    FTrueVec[i] = pairs[i].second;
  }
  FIsSorted = true;
}

bool TCFEvaluator::ScoresOrdered() const {
  // NaN compares false with everything, so the comb sort could not place it.
  return std::none_of(FEstVec.begin(), FEstVec.end(), [](double v) { return std::isnan(v); });
}

// The length test comes first, so -1 wins over -4.
int32_t TCFEvaluator::SortEstimated() {
  if (!LengthsEqual()) return -1;
  if (!ScoresOrdered()) return -4;
  if (!FIsSorted) SortPairs();
  return 0;
}

// Reads every pair, so the result does not depend on the order. Example: true values {1, 0, 1}
// with scores {0.9, 0.6, 0.2} at t = 0.5 (m = 0.5) give tp 1, fp 1, fn 1 and tn 0.
void TCFEvaluator::CountConfusion(double t) {
  const double m = ClassSplit();
  const size_t n = FEstVec.size();
  int64_t tp = 0, fp = 0, fn = 0;
  for (size_t i = 0; i < n; ++i) {
    const bool positive = FTrueVec[i] > m;
    const bool predicted = FEstVec[i] >= t;
    // A bool adds 0 or 1, so each pair lands in exactly one count without branches.
    tp += positive & predicted;
    fp += !positive & predicted;
    fn += positive & !predicted;
  }
  Ftp = tp;
  Ffp = fp;
  Ffn = fn;
  // tn is derived as n minus the other three counts, so the four counts always sum to n.
  Ftn = static_cast<int64_t>(n) - tp - fp - fn;
  FCFThresh = t;
}

int32_t TCFEvaluator::CalcConfusionMatrix(double CFThresh) {
  int32_t result = 0;
  // The length test is assigned second, so -1 overrides -2; NaN scores are checked only when both
  // tests pass.
  if (!IsDicho()) result = -2;
  if (!LengthsEqual()) result = -1;
  if (result != 0) return result;
  if (!ScoresOrdered()) return -4;
  if (!FIsSorted) SortPairs();
  CountConfusion(CFThresh);
  return 0;
}

// The outputs are written whatever code is returned, so a caller must check the code before
// trusting them.
int32_t TCFEvaluator::GetConfMatValues(int32_t& tp, int32_t& fp, int32_t& tn, int32_t& fn, double& Thresh) const {
  tp = ToInteger(Ftp);
  fp = ToInteger(Ffp);
  tn = ToInteger(Ftn);
  fn = ToInteger(Ffn);
  Thresh = FCFThresh;
  return static_cast<int32_t>(RateCode(-1, -2));
}

// ---- Rates and scores ----

double TCFEvaluator::RateCode(double NotSortedCode, double NotDichoCode) const {
  double code = 0;
  // The dichotomy test is assigned last, so its code wins when both tests fail.
  if (!FIsSorted) code = NotSortedCode;
  if (!IsDicho()) code = NotDichoCode;
  return code;
}

double TCFEvaluator::TpRate() const {
  const double code = RateCode(-1, -2);
  return code != 0 ? code : Ratio(Ftp, Ftp + Ffn);
}

double TCFEvaluator::TnRate() const {
  const double code = RateCode(-1, -2);
  return code != 0 ? code : Ratio(Ftn, Ftn + Ffp);
}

double TCFEvaluator::FpRate() const {
  const double code = RateCode(-1, -2);
  return code != 0 ? code : Ratio(Ffp, Ftn + Ffp);
}

double TCFEvaluator::FnRate() const {
  const double code = RateCode(-1, -2);
  return code != 0 ? code : Ratio(Ffn, Ftp + Ffn);
}

double TCFEvaluator::Precision() const {
  const double code = RateCode(-1, -2);
  return code != 0 ? code : Ratio(Ftp, Ftp + Ffp);
}

double TCFEvaluator::NegPredVal() const {
  const double code = RateCode(-1, -2);
  return code != 0 ? code : Ratio(Ftn, Ftn + Ffn);
}

double TCFEvaluator::ThreatScore() const {
  const double code = RateCode(-1, -2);
  return code != 0 ? code : Ratio(Ftp, Ftp + Ffn + Ffp);
}

double TCFEvaluator::F1Score() const {
  const double code = RateCode(-1, -2);
  return code != 0 ? code : Ratio(2 * Ftp, 2 * Ftp + Ffn + Ffp);
}

double TCFEvaluator::Accuracy() const {
  const double code = RateCode(-1, -2);
  return code != 0 ? code : Ratio(Ftp + Ftn, Ftp + Ftn + Ffn + Ffp);
}

double TCFEvaluator::Informedness() const {
  // Informedness reports its own codes: -2 when not sorted, -3 when not dichotomous.
  const double code = RateCode(-2, -3);
  return code != 0 ? code : Ratio(Ftp, Ftp + Ffn) + Ratio(Ftn, Ftn + Ffp) - 1;
}

double TCFEvaluator::MatthewsCorr() const {
  // MatthewsCorr uses -3 for not sorted and -2 for not dichotomous, the reverse of the order in
  // Informedness.
  const double code = RateCode(-3, -2);
  if (code != 0) return code;
  // Each pair product fits 64 bits; the product of all four may not.
  const long double root = std::sqrt(static_cast<long double>((Ftp + Ffp) * (Ftp + Ffn)) *
                                     static_cast<long double>((Ftn + Ffp) * (Ftn + Ffn)));
  // The root is 0 when a row or column of the matrix is empty, for example when nothing is
  // predicted positive (tp + fp = 0).
  if (root == 0) return 0;
  // tp·tn - fp·fn is computed exactly in int64 before the single rounding of the division.
  return static_cast<double>(static_cast<long double>(Ftp * Ftn - Ffp * Ffn) / root);
}

double TCFEvaluator::UncertCoeff() const {
  const double code = RateCode(-1, -2);
  if (code != 0) return code;
  const int64_t n = Ftp + Ffp + Ftn + Ffn;
  // The predicted classes: predicted positive is tp + fp, predicted negative is tn + fn.
  const long double hE = Entropy({Ftp + Ffp, Ftn + Ffn}, n);
  // The true classes: positives are tp + fn, negatives are fp + tn.
  const long double hT = Entropy({Ftp + Ffn, Ffp + Ftn}, n);
  const long double hJ = Entropy({Ftp, Ffp, Ftn, Ffn}, n);
  // The 1e-15 keeps the denominator positive when both entropies are 0; then hJ is also 0 and the
  // score is 0.
  return static_cast<double>(2 * (hE + hT - hJ) / (hE + hT + 1e-15L));
}

// ---- ROC curve and optimal thresholds ----

int32_t TCFEvaluator::OptimizeThresholds(Qel_qelbase::TDouble2DArray& ROCCoords, int32_t& BestROC, double& AUC,
                                         double& ThreshMMC, double& ThreshAccuracy, double& ThreshInformedness) {
  // Sorting happens before the error checks, so even a not-dichotomous result (-1) leaves the
  // pairs sorted.
  if (LengthsEqual() && ScoresOrdered() && !FIsSorted) SortPairs();
  int32_t result = 0;
  if (!IsDicho()) result = -1;
  if (!LengthsEqual()) result = -3;
  if (result != 0) return result;
  if (!ScoresOrdered()) return -4;

  const size_t n = FEstVec.size();
  // There is room for one point per pair plus the final point; the arrays are trimmed to the real
  // count later. On the -2 return below they stay n + 1 zeros.
  ROCCoords.assign(3, Qel_qelbase::TDoubleArray(n + 1, 0.0));
  const double m = ClassSplit();
  const int64_t P = std::count_if(FTrueVec.begin(), FTrueVec.end(), [m](double v) { return v > m; });
  const int64_t N = static_cast<int64_t>(n) - P;
  if (P == 0 || N == 0) return -2;

  // The ROC points, one per distinct score, and the area: a negative pair adds the
  // trapezoid (fp - fp_before)(tp + tp_before)/2/N/P = tp/(N·P), summed exactly in integers.
  const double dN = static_cast<double>(N), dP = static_cast<double>(P);
  // Example: sorted truths P, N, P, N. The negatives add 1 and then 2, so areaCount is 3, N·P is 4
  // and AUC is 0.75.
  int64_t tp = 0, fp = 0, areaCount = 0;
  size_t k = 0;
  double bestDistance = 0;
  double lastScore = -static_cast<double>(Qel_univconst::uc_MaxDouble);
  BestROC = 0;
  for (size_t i = 0; i < n; ++i) {
    if (FTrueVec[i] > m) {
      ++tp;
    } else {
      ++fp;
      areaCount += tp;
    }
    const double fpr = static_cast<double>(fp) / dN, tpr = static_cast<double>(tp) / dP;
    // A point is recorded only at the first pair of each new score, so it reflects the counts
    // after that pair.
    if (FEstVec[i] != lastScore) {
      ROCCoords[0][k] = fpr;
      ROCCoords[1][k] = tpr;
      ROCCoords[2][k] = FEstVec[i];
      ++k;
      lastScore = FEstVec[i];
    }
    // |fpr - tpr| is checked after every pair and assigned to the latest point, k - 1. The strict
    // > keeps the first point on ties.
    const double distance = std::fabs(fpr - tpr);
    if (distance > bestDistance) {
      bestDistance = distance;
      BestROC = static_cast<int32_t>(k) - 1;
    }
  }
  AUC = static_cast<double>(static_cast<long double>(areaCount) / (static_cast<long double>(N) * P));
  // The final point holds the full counts, which is (1, 1) because both classes are present.
  ROCCoords[0][k] = static_cast<double>(fp) / dN;
  ROCCoords[1][k] = static_cast<double>(tp) / dP;
  ROCCoords[2][k] = lastScore;
  ++k;
  for (auto& coords : ROCCoords) coords.resize(k);

  // Threshold scan. The thresholds are counted with an integer, so a step too small to
  // move a Double still ends after ScanSteps thresholds. Without NaN scores the pairs at or
  // above a threshold are a prefix of the sorted pairs, and the counts come from the
  // positives ahead of it; otherwise each threshold counts all pairs.
  double lo = 0, hi = 0;
  Qel_openarrays::MinMaxArray(FEstVec, lo, hi);
  // Example: scores 0 to 1 give step 0.01 and thresholds -0.05 to 1.04. When all scores are equal,
  // step is 0 and every threshold equals that score.
  const double step = (hi - lo) * 0.01;
  const double start = lo - 5 * step;
  const bool ordered = std::none_of(FEstVec.begin(), FEstVec.end(), [](double v) { return std::isnan(v); });
  std::vector<int64_t> positivesAhead;
  if (ordered) {
    positivesAhead.assign(n + 1, 0);
    // positivesAhead[i] is the number of positives among the first i sorted pairs.
    for (size_t i = 0; i < n; ++i) positivesAhead[i + 1] = positivesAhead[i] + (FTrueVec[i] > m);
  }
  TBestThreshold mcc, accuracy, informedness;
  for (int32_t s = 0; s < ScanSteps; ++s) {
    const double t = start + s * step;
    if (ordered) {
      // Because the scores are descending, v >= t holds on a prefix, and k is the number of pairs
      // predicted positive. Example: scores {0.9, 0.6, 0.2} at t = 0.5 give k = 2.
      const auto k = static_cast<size_t>(
          std::partition_point(FEstVec.begin(), FEstVec.end(), [t](double v) { return v >= t; }) - FEstVec.begin());
      Ftp = positivesAhead[k];
      Ffp = static_cast<int64_t>(k) - Ftp;
      Ffn = P - Ftp;
      Ftn = N - Ffp;
      FCFThresh = t;
    } else {
      CountConfusion(t);
    }
    // The pairs are sorted and dichotomous here, so the rate functions return their values rather
    // than codes.
    mcc.Take(MatthewsCorr(), t);
    accuracy.Take(Accuracy(), t);
    informedness.Take(Informedness(), t);
  }
  ThreshMMC = mcc.Threshold;
  ThreshAccuracy = accuracy.Threshold;
  ThreshInformedness = informedness.Threshold;
  // The confusion matrix keeps the counts of the last threshold, where t lies above the largest
  // score whenever the scores differ.
  return 0;
}

}  // namespace Qel_statis
