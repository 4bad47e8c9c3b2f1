// TCurveFit: a component that collects (x, y) pairs with running sums of powers,
// reciprocals and logarithms of x and y, and gives regression fits (straight line,
// parabola, polynomials, circle, analysis of variance), descriptive and rank statistics
// and ASC text files of the pairs. Included by qelnumerics/Qel_math2.h.
//
// The pairs are stored in a 2-column TMatrix (x in column 1, y in column 2, row i the i-th
// pair); the sums are extended precision. Entering a pair costs a fixed amount of work
// (amortised: the store grows by at least 1000 rows at a time, by half its size when
// larger). The circle fit, the analysis of variance and the moment statistics read the
// running sums without a pass over the pairs; the line, parabola and polynomial fits, the
// order and rank statistics pass over the stored pairs.
//
// Large means. Besides the plain sums, the spreads (standard deviations, correlation,
// analysis of variance, circle fit) come from sums taken about a shift (the first pair
// entered after the store was empty), so that data whose mean is large against their
// spread keep their accuracy; results for ordinary data are the plain formulas' to
// rounding.
//
// Degenerate cases, defined rather than NaN:
// - Polynomial fits with no residual degrees of freedom (nOrder = NumData - 1) are exact:
//   the residual spread s is 0 and every significance Alpha is 0.
// - CalcAnovaReg: a mean square whose degrees of freedom are 0 or fewer is 0, and F is then
//   0 (no test can be made).
// - MeanAngleX and MeanAngleY of no values are 0; the order statistics of no values are 0.
//
// A TCurveFit is used by one thread at a time; the polynomial fits clear and test the
// process-wide AbortMathProc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/plat_classes.h"
#include "platform/plat_types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_matrix {
class TMatrix;
}
namespace Qel_vector {
class TVector;
}

namespace Qel_math2 {

// Marks of entered values for which reciprocal or logarithmic sums are not valid.
enum TCurveFitError { cfeXLE0, cfeYLE0, cfeXEQ0, cfeYEQ0 };

class TCurveFit : public plat::TComponent {
 public:
  explicit TCurveFit(plat::TComponent* AOwner = nullptr);
  ~TCurveFit() override;
  TCurveFit(const TCurveFit&) = delete;
  TCurveFit& operator=(const TCurveFit&) = delete;

  plat::String ClassName() const override { return "TCurveFit"; }

  // ---- Store ----

  // Empties the store: every sum and NumData 0, all stored cells 0 (the store keeps its
  // size), extremes at +-1.7976931348623157e308, no error marks, caches not valid.
  void Init();
  // Adds a pair to every sum and to the store; returns the new NumData.
  int32_t EnterStatValue(double x, double y);
  // Takes pair ix (1..NumData) out of the sums and moves the later pairs down; the extremes
  // are recomputed from the pairs left (+-1.7976931348623157e308 when none is left). An ix
  // outside 1..NumData changes nothing. The caches are marked not valid in every case.
  void RemoveStatValue(int32_t ix);
  // Exchanges x and y everywhere: sums, extremes, error marks and every stored row.
  void FlipXY();
  // x_ix or y_ix; 0 outside 1..NumData.
  double GetDataX(int32_t ix) const;
  double GetDataY(int32_t ix) const;
  double DataX(int32_t ix) const { return GetDataX(ix); }
  double DataY(int32_t ix) const { return GetDataY(ix); }

  int32_t NumData() const { return FNumData; }
  double MinX() const { return FMinX; }
  double MaxX() const { return FMaxX; }
  double MinY() const { return FMinY; }
  double MaxY() const { return FMaxY; }

  // Spline settings: stored for the applications that build splines on the pairs; a change
  // marks the cached spline (for the smoothing factor the smoothed spline) not valid.
  bool SplineNatural1() const { return FNatural1; }
  void SetSplineNatural1(bool Value);
  bool SplineNaturalN() const { return FNaturalN; }
  void SetSplineNaturalN(bool Value);
  double SplineDerivY1() const { return FY1Dash; }
  void SetSplineDerivY1(double Value);
  double SplineDerivYN() const { return FYNDash; }
  void SetSplineDerivYN(double Value);
  double SplineSmoothingFactor() const { return FPSplineSmooth; }
  void SetSplineSmoothingFactor(double Value);

  // ---- Fits ----
  // The fits set their outputs to 0 and raise EQELMath2Error with the messages given when
  // they cannot be computed.
  // Data of any magnitude: pairs whose powers in a fit's sums could leave the range of
  // Double are fitted moved by powers of two and the results moved back, so that data moved
  // by 2^e give the results of the unmoved data moved by the same powers (r² and the
  // significances unchanged). A result that would overflow on the way back is refused as
  // each fit says; one below the normal range is rounded there.

  // y = k·x + d over centred values. FitQual is r², also from the centred sums (1 when y
  // shows no spread). Raises "CalcLinFit: not enough data points" below 2 pairs,
  // "CalcLinFit: slope is infinite" when all x are equal or when k or d is beyond the
  // range of Double.
  void CalcLinFit(double& k, double& d, double& FitQual) const;
  // y = k0 + k1·x + k2·x² over centred values. Raises "CalcParabolFit: not enough data
  // points" below 3 pairs, "CalcParabolFit: a coefficient is infinite" when one is beyond
  // the range of Double.
  void CalcParabolFit(double& k0, double& k1, double& k2, double& FitQual) const;
  // y = kArray[0] + Σ kArray[k]·x^k (k = 1..nOrder) by least squares with singular values
  // (a kArray shorter than nOrder + 1 is lengthened). Alpha (length nOrder + 1, Alpha[k]
  // for kArray[k]) receives the two-sided significance of each coefficient, FitQual r² of
  // observed and fitted y, NearSingular whether singular values were cut. False, with
  // nothing changed, when NumData <= nOrder or nOrder < 0, or when a coefficient is beyond
  // the range of Double; otherwise the solve's result (false only when cancelled through
  // AbortMathProc). The pairs are fitted moved to x and y in [1, 2) whatever their
  // magnitude: the raw powers of x near 2^E lie near 2^(k E), and far from 1 the
  // decomposition would cut them as near singular.
  bool CalcPolyFit(int32_t nOrder, std::vector<double>& kArray, std::vector<double>& Alpha, double& FitQual,
                   bool& NearSingular) const;
  bool CalcPolyFit(int32_t nOrder, std::vector<double>& kArray, double& FitQual, bool& NearSingular) const;
  // y = kArray[0] + Σ kArray[k]·(x - XShift)^k, solved on (x - XShift)/σ and y - mean y
  // (σ the standard deviation of x): better conditioned than CalcPolyFit. An XShift of 0
  // on entry receives the mean of x. Results as CalcPolyFit.
  bool CalcCenteredPolyFit(int32_t nOrder, std::vector<double>& kArray, std::vector<double>& alpha, double& XShift,
                           double& FitQual, bool& NearSingular) const;
  bool CalcCenteredPolyFit(int32_t nOrder, std::vector<double>& kArray, double& XShift, double& FitQual,
                           bool& NearSingular) const;
  // The circle through the pairs by the algebraic least-squares fit: the centre (dx, dy)
  // and radius r minimise Σ (d_i² - r²)², d_i the distance of pair i from the centre
  // (the algebraic distance of x² + y² + D·x + E·y + F = 0, linear in D, E, F), not the
  // geometric Σ (d_i - r)²; r is then the root mean square of the d_i. Both agree for
  // pairs on a circle and nearly so for pairs spread round it; on a short, noisy arc the
  // algebraic fit tends to a smaller circle. Raises "CalcCircleFit: not enough data
  // points" below 3 pairs, "CalcCircleFit: radius is infinite" when the pairs lie on a
  // line.
  void CalcCircleFit(double& r, double& dx, double& dy) const;
  // Analysis of variance of a regression, the pairs taken as (observed, estimated by a
  // model of NumVars variables): degrees of freedom, sums of squares (SSE = Σ(x - y)²,
  // SSR about the mean of x, SST of x about that mean; the mean is 0 without
  // IncludeConst), mean squares and F (1e10 for a perfect fit of a model that explains
  // something).
  void CalcAnovaReg(int32_t NumVars, bool IncludeConst, int32_t& dfreg, int32_t& dfres, int32_t& dftotal, double& SSE,
                    double& SSR, double& SST, double& MSE, double& MSR, double& F) const;

  // ---- Statistics ----

  // Every output starts at 0; n > 0 gives the means, n > 2 also the standard deviations
  // (of x, y and x - y) and Pearson's r; NumData := n.
  void CalcStatistics(int32_t& NumData, double& MeanX, double& MeanY, double& StdevX, double& StdevY, double& MeanDiff,
                      double& StdevDiff, double& rxy) const;
  // Σx/n, Σy/n, Σ(x - y)/n; 0 without pairs.
  double MeanX() const;
  double MeanY() const;
  double MeanDiff() const;
  // Sample standard deviations; 0 below 3 pairs.
  double StdDevX() const;
  double StdDevY() const;
  // Pearson's r; 0 below 3 pairs, when a column holds only zeros or shows no spread.
  double CorrCoeff() const;
  // TMatrix::Percentile (prob in percent) and TMatrix::Quartiles of the stored x (y).
  double PercentileX(double prob) const;
  double PercentileY(double prob) const;
  bool QuartilesX(double& q1, double& q2, double& q3) const;
  bool QuartilesY(double& q1, double& q2, double& q3) const;
  // TMatrix::SkewKurtSample of the stored x (y).
  double SkewnessX() const;
  double SkewnessY() const;
  double KurtosisX() const;
  double KurtosisY() const;
  // Circular mean, in degrees from 0 to below 360, of the stored values taken as angles
  // in degrees.
  double MeanAngleX() const;
  double MeanAngleY() const;
  // Kendall's tau-b; p its two-sided significance by the normal approximation, 2 Φ(-|z|)
  // taken directly, with z = tau / √((4n + 10) / (9n(n - 1))): the variance of tau for
  // untied data. That variance is not corrected for ties, so with tied x or y p is only
  // approximate, although tau itself accounts for the ties. 0 and p = 0 when there are
  // no untied pairs. The rank statistics compare values and never subtract them, so that
  // data moved by any power of two give the same numbers and equal infinities tie; with a
  // NaN among the pairs they are NaN (p too), as CorrCoeff is.
  double KendallsTau(double& p);
  // (C - D)/(C + D) of the concordant and discordant pairs; 0 when C + D = 0.
  double KruskalGamma();
  // Spearman's rank correlation with ties corrected; 0 below 3 pairs.
  double SpearmanRankCorr() const;

  // ---- ASC files ----

  // Writes the pairs as an ASC file (lines end with CR LF): the comment (line ends become
  // blanks; an empty one becomes "Exported by QEL TCurveFit component: " and the name), the
  // header, the names line "x   y", then x TAB y per pair with Precision decimals
  // (Qel_stringl::strff; a value whose exponent does not fit that form is written in the
  // platform's exponential form, so that every value reads back). Returns the message when
  // the file cannot be created, else empty; failures while writing raise
  // plat::EInOutError.
  std::string ExportAsASC(const std::string& FName, const std::string& Comment, int32_t Precision) const;
  // Reads an ASC file of two columns; the store then holds exactly its pairs. 0 success;
  // -1..-4 the header's status (Qel_filesys::ReadHeaderOfASC); -5 a row attribute could
  // not be read; -6 a value is missing or could not be read; -7 the header announces
  // nominal variables. On any failure the store is left as it was. Each value is the double
  // nearest to its text. The last value may end the file without a line end: the format
  // has no end mark, so a file cut inside its last value reads that value from the digits
  // left ("1.2" of "1.25"). Raises
  // EQELMath2Error "TCurveFit.ImportASC: number of columns must be 2 (is actually <n>)."
  // for another column count, plat::EInOutError when the file cannot be opened. Names may
  // stand in double quotes or be bare, ending at a blank, TAB or line end.
  int32_t ImportASC(const std::string& FName);

 protected:
  // The parse state of a name being read from an ASC file.
  enum TVNState { vnsBefore, vnsQuoted, vnsBare };

  // Plain running sums.
  long double sumx = 0, sumy = 0, sumxq = 0, sumyq = 0, sumDiff = 0, SumDiffq = 0;
  long double sumxy = 0, sumx2y = 0, sumxy2 = 0, sumx3 = 0, sumy3 = 0, sumx4 = 0, sumy4 = 0;
  long double sum1byy = 0, sum1byyq = 0, sumxbyy = 0, sum1byxy = 0;
  long double sum1byx = 0, sum1byxq = 0, sumybyx = 0;
  long double sumlnx = 0, sumlnxq = 0, sumylnx = 0, sumxlnx = 0, sumyqlnx = 0, sumlnxbyy = 0, sumlnxlny = 0;
  long double sumlny = 0, sumlnyq = 0, sumylny = 0, sumxlny = 0, sumxqlny = 0, sumlnybyx = 0;
  // Sums of u = x - FShiftX and v = y - FShiftY, for the spreads.
  double FShiftX = 0, FShiftY = 0;
  long double su = 0, sv = 0, suq = 0, svq = 0, suv = 0, su3 = 0, sv3 = 0, su2v = 0, suv2 = 0;

  int32_t FNumData = 0;
  double FMinX = 0, FMaxX = 0, FMinY = 0, FMaxY = 0;
  bool FNatural1 = true, FNaturalN = true;
  double FY1Dash = 0, FYNDash = 0;
  TVNState FVNState = vnsBefore;
  std::string FVNName;
  plat::Set<TCurveFitError> FErrIndic;
  Qel_vector::TVector* Spl2Deriv = nullptr;
  Qel_vector::TVector* SplSortedX = nullptr;
  Qel_vector::TVector* SplSortedY = nullptr;
  Qel_matrix::TMatrix* FData = nullptr;
  bool FSplineValid = false;
  double FPSplineSmooth = 0.5;
  double FPSplineFQ = 0;
  bool FPenSplineValid = false;
  bool FKendallValid = false;
  int64_t FKendallConcord = 0, FKendallDiscord = 0, FKendallTies1 = 0, FKendallTies2 = 0;

  // Adds (Sign +1) or takes away (Sign -1) the contributions of one pair to every sum.
  void AccumulatePair(double x, double y, int Sign);
  void InvalidateCaches();
  // Extremes from the stored pairs.
  void RecomputeExtremes();
  // Counts the concordant, discordant and tied pairs unless the counts are valid.
  void CountPairs();
  // Feeds one character to the name parser; true when it completes the name in FVNName.
  bool ParseNameChar(char c);
  // The mean and variance of column Col over the stored rows (TMatrix::MeanVar).
  void ColumnMeanVar(int32_t Col, double& Mean, double& Variance) const;
  double ColumnPercentile(int32_t Col, double prob) const;
  bool ColumnQuartiles(int32_t Col, double& q1, double& q2, double& q3) const;
  void ColumnSkewKurt(int32_t Col, double& Skewness, double& Kurtosis) const;
  double ColumnMeanAngle(int32_t Col) const;
  double StdDevDiff() const;
  // Solves the design of a (centred) polynomial fit and computes its statistics.
  bool SolvePoly(int32_t nOrder, double XShift, double Scale, double YShift, std::vector<double>& b,
                 std::vector<double>& Alpha, double& FitQual, bool& NearSingular) const;
};

}  // namespace Qel_math2

QEL_API_END
