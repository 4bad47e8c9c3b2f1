// TCFEvaluator: judges a binary classifier from pairs of a true class value and an
// estimated score. Included by qelnumerics/Qel_statis.h.
//
// Classes. The true values must hold exactly two distinct finite values V1 < V2 (DichoV1,
// DichoV2); a pair is positive when its true value lies above their midpoint, and a score
// at or above the threshold predicts positive. The dichotomy follows every change of the
// true values (it is worked out when next needed, so filling n values one at a time costs
// O(n), not O(n²)).
//
// Order. The confusion matrix, the rates and the ROC curve work on the pairs sorted by
// descending score (a comb sort whose gap starts at n - 1; equal scores keep their order
// only as far as the comb sort leaves it). Changing a score, or the number of pairs,
// marks the pairs unsorted; CalcConfusionMatrix, SortEstimated and OptimizeThresholds
// sort on demand.
//
// Results by code. The rates and scores of the last confusion matrix return 0 when their
// denominator is not positive, and a negative code when the pairs are not sorted or the
// classes not dichotomous (the codes of each are given below; the second test wins when
// both fail). They do not check whether the confusion matrix was recomputed after a change
// of the true values.
#pragma once

#include <cstdint>

#include "platform/plat_classes.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_matrix {
class TMatrix;
}

namespace Qel_statis {

class TCFEvaluator : public plat::TComponent {
 public:
  // One pair (0, 0), not sorted, not dichotomous.
  explicit TCFEvaluator(plat::TComponent* AOwner = nullptr);
  ~TCFEvaluator() override;

  plat::String ClassName() const override { return "TCFEvaluator"; }

  // ---- Data (1-based) ----

  // The value at ix; 0 outside 1..length of its array.
  double GetTrueData(int32_t ix) const;
  double TrueData(int32_t ix) const { return GetTrueData(ix); }
  double GetEstimData(int32_t ix) const;
  double EstimData(int32_t ix) const { return GetEstimData(ix); }
  // Stored when 1 <= ix <= length; the dichotomy follows.
  void SetTrueData(int32_t ix, double value);
  // Stored when 1 <= ix <= length; the pairs become unsorted.
  void SetEstimData(int32_t ix, double value);
  // Length of the two arrays; -1 when their lengths differ.
  int32_t GetNData() const;
  int32_t NData() const { return GetNData(); }
  // n > 0: both arrays get n elements (existing pairs remain, new ones are 0); the pairs
  // become unsorted and the dichotomy follows. Ignored for n <= 0.
  void SetNData(int32_t n);

  // The true values (the scores) become column Col of SrcMat, all rows; the pairs become
  // unsorted. -1 for Col outside 1..columns or a null SrcMat (nothing changes). The true
  // values' copy gives -2 when they are not dichotomous; otherwise both give 0.
  int32_t CopyTrueFromMatrix(int32_t Col, const Qel_matrix::TMatrix* SrcMat);
  int32_t CopyEstFromMatrix(int32_t Col, const Qel_matrix::TMatrix* SrcMat);

  // True when the true values hold exactly two distinct values (at least two values),
  // returned as v1 < v2; otherwise false with v1 = v2 = 0.
  bool GetActualDichoValues(double& v1, double& v2) const;
  double DichoV1() const;
  double DichoV2() const;
  // Threshold of the last confusion matrix.
  double Threshold() const { return FCFThresh; }

  // ---- Confusion matrix ----

  // -1 when the lengths differ; -4 when a score is NaN (it has no place in the order);
  // otherwise sorts the pairs (when not sorted) and gives 0.
  int32_t SortEstimated();
  // The counts at CFThresh (sorting first when needed): 0; -2 when not dichotomous, -1
  // (winning) when the lengths differ, else -4 when a score is NaN; nothing changes on
  // failure.
  int32_t CalcConfusionMatrix(double CFThresh);
  // The counts and threshold of the last confusion matrix (always written): 0; -1 when
  // not sorted, -2 (winning) when not dichotomous.
  int32_t GetConfMatValues(int32_t& tp, int32_t& fp, int32_t& tn, int32_t& fn, double& Thresh) const;

  // ---- Rates and scores of the last confusion matrix ----
  // Codes: not sorted / not dichotomous.

  double TpRate() const;       // tp/(tp + fn); -1 / -2
  double TnRate() const;       // tn/(tn + fp); -1 / -2
  double FpRate() const;       // fp/(tn + fp); -1 / -2
  double FnRate() const;       // fn/(tp + fn); -1 / -2
  double Precision() const;    // tp/(tp + fp); -1 / -2
  double NegPredVal() const;   // tn/(tn + fn); -1 / -2
  double ThreatScore() const;  // tp/(tp + fn + fp); -1 / -2
  double F1Score() const;      // 2tp/(2tp + fn + fp); -1 / -2
  double Accuracy() const;     // (tp + tn)/n; -1 / -2
  // tp/(tp + fn) + tn/(tn + fp) - 1, each ratio 0 when its denominator is 0; -2 / -3.
  double Informedness() const;
  // Matthews' correlation (tp·tn - fp·fn)/√((tp + fp)(tp + fn)(tn + fp)(tn + fn)); 0 when
  // the root is 0; -3 / -2. The numerator is exact in 64-bit integers and the root is
  // formed from two 64-bit pair products in extended precision, so that counts of any
  // size give the right value.
  double MatthewsCorr() const;
  // 2(H_E + H_T - H_J)/(H_E + H_T + 1e-15) with the entropies (natural logarithm) of the
  // estimated classes, the true classes and the four cells; -1 / -2.
  double UncertCoeff() const;

  // ---- ROC curve and optimal thresholds ----

  // Sorts the pairs when needed. ROCCoords becomes 3 arrays ([0] false-positive rate, [1]
  // true-positive rate, [2] score) of one point per distinct score in descending order,
  // taken after the first pair of that score (a score is new when it differs from the one
  // before, the first from -uc_MaxDouble), then a final point (fp/N, tp/P, last score).
  // BestROC is the point farthest from the diagonal (first on ties), AUC the area under
  // the curve (each negative counts the positives ranked ahead of it; ties of scores are
  // broken by the sorted order). The threshold scan takes 110 thresholds t_k = (min -
  // 5·step) + k·step, k = 0..109, step = (max - min)/100 over the scores' range; at each it
  // computes the confusion matrix and keeps, for MatthewsCorr, Accuracy and Informedness,
  // the threshold of the best value (the mean of the current plateau of equal best
  // values). Results: 0; -1 not dichotomous; -3 (winning) lengths differ; then -4 a score
  // NaN; -2 only one class present. Afterwards the confusion matrix holds the
  // counts of the last threshold.
  int32_t OptimizeThresholds(Qel_qelbase::TDouble2DArray& ROCCoords, int32_t& BestROC, double& AUC, double& ThreshMMC,
                             double& ThreshAccuracy, double& ThreshInformedness);

 private:
  // True when the true values are dichotomous; a value that is not a finite number makes
  // them not.
  QEL_HIDDEN bool IsDicho() const;
  // True when no score is NaN: a NaN has no place in the order of the scores.
  QEL_HIDDEN bool ScoresOrdered() const;
  // The midpoint between the two true values: a pair above it is positive.
  QEL_HIDDEN double ClassSplit() const;
  bool LengthsEqual() const { return FTrueVec.size() == FEstVec.size(); }
  // The rate's code: 0 when valid, else the code of the test that wins.
  QEL_HIDDEN double RateCode(double NotSortedCode, double NotDichoCode) const;
  QEL_HIDDEN void SortPairs();
  QEL_HIDDEN void CountConfusion(double t);
  void TrueValuesChanged() { FDichoKnown = false; }

  Qel_qelbase::TDoubleArray FTrueVec;
  Qel_qelbase::TDoubleArray FEstVec;
  bool FIsSorted = false;
  int64_t Ftp = 0, Ffp = 0, Ftn = 0, Ffn = 0;
  double FCFThresh = 0;
  // The dichotomy of FTrueVec, worked out when FDichoKnown is false.
  mutable bool FDichoKnown = true;
  mutable bool FIsDicho = false;
  mutable double FDichoV1 = 0, FDichoV2 = 0;
};

}  // namespace Qel_statis

QEL_API_END
