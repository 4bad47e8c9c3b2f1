// Module Qel_statis: the library's scalar special functions and distributions (the
// standard normal density, distribution function and quantile, the Weibull density, the
// regularised incomplete gamma and beta functions, the error function in an exact and a
// fast form, ln Γ, ln B, binomial coefficients, Fisher's z transform, a two-class separation
// ratio, the t, chi-square and F densities and distribution functions); outlier, serial-
// correlation and normality tests; contingency measures, chi-square, variance, rank and runs
// tests, percentiles and a kernel density estimate; and the classes TRandGen (random numbers
// of a tabulated distribution), TCFEvaluator (binary classifier evaluation) and
// TCrossValidator. Intermediate values of the special functions are formed in 80-bit extended
// precision and the results rounded to a Double. Arguments outside a routine's domain get the
// fixed answer its comment names; the routines that raise say so.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_vector {
class TVector;
class TIntVector;
}  // namespace Qel_vector
namespace Qel_matrix {
class TMatrix;
}
namespace Qel_dstruct {
class TBitFld;
}

namespace Qel_statis {

class EQELStatisError : public Qel_qelbase::EQELError {
 public:
  using Qel_qelbase::EQELError::EQELError;
};

// ---- Normal and Weibull distributions ----

// The standard normal density φ(x).
double nDistriDensity(double x);
// The standard normal distribution function Φ(x), through IncompleteGamma(x²/2, ½).
double nDistriIntegral(double x);
// The x with Φ(x) = p, by bisection around a rational start value until the smaller tail
// min(p, 1 - p) matches to 1e-8 relative, and near ½ the distance |p - ½| too (so x keeps
// about 8 digits and its sign); the upper half as -quantile(1 - p), 1 - p being exact there.
// 0 for p <= 0, p = ½ or p >= 1. Where Φ in Doubles cannot reach that tolerance (a tail
// among the subnormal Doubles) the search stops after 100 halvings and returns the x whose
// Φ came nearest.
double nDistriQuantile(double p);
// exp(-(x/η)^β) · β · x^(β-1) / η^β; 0 for x <= 0 or η <= 0.
double WeibullDensity(double x, double Shape, double Scale);

// ---- Gamma, beta and error functions ----

// The regularised lower incomplete gamma function P(a, x) (x first): a series below
// x = a + 1, a continued fraction above, each to a relative change below 1e-8. Where they
// do not settle within about 100 terms (large a close to x), more rounds for a < 300 and
// the uniform asymptotic expansion in 1/a beyond (also for every a from 1e8 on, where the
// prefactor through ln Γ would lose digits). Always within [0, 1]: 0 for x <= 0 or a <= 0,
// 1 for x = +Inf and finite a, NaN for a NaN argument.
double IncompleteGamma(double x, double a);
// The error function, sign(x) · IncompleteGamma(x², ½).
double Erf(double x);
// The error function by a Chebyshev-fitted rational form (fractional error below 1.2e-7).
double ErfApprox(double x);
// ln Γ(x) by Lanczos' six-term form (absolute error about 2e-10); 0 for x <= 0.
double LnGamma(double x);
// ln Γ(a) + ln Γ(b) - ln Γ(a + b); 0 for a < 0 or b < 0 (a zero argument adds 0).
double LnBeta(double a, double b);
// The regularised incomplete beta function I_x(a, b) by a continued fraction to a relative
// change below 1e-8. Where it does not settle within 100 rounds (large a and b near the
// mean), for a + b from 1e8 on, or where the result is the small complement of the
// fraction's tail (a parameter far below 1), it runs on to a change below 1e-15 with the
// prefactor through Stirling's series; where that takes more than 5000 rounds (totals
// beyond about 1e8 near the mean, a huge parameter against a moderate one), the density
// of ln(u/(1 - u)), which is log-concave, is integrated by an adaptive Gauss-Kronrod rule.
// Always within [0, 1]: 0 for x < 0, 1 for x > 1; NaN only for a NaN x and for a or b not
// positive and finite.
double IncompleteBeta(double x, double a, double b);

// ---- Counting ----

// n over k, exact (formed in integers) while the coefficient fits 32 bits, clamped to
// 2147483647 beyond; 0 for n < 0, k < 0 or k > n.
int32_t BinomCoeff(int32_t n, int32_t k);
// The ln of n over k; -1 for n < 0, k < 0 or k > n.
double LnBinomCoeff(int32_t n, int32_t k);

// ---- Separation and correlation ----

// (m1 - m2)² / max(s1² + s2², 1e-6).
double CalcFishQ(double m1, double m2, double s1, double s2);
// ½ ln((1 + r)/(1 - r)). Raises EQELStatisError "FisherTransform: argument out of range"
// unless -1 < r < 1.
double FisherTransform(double r);
// (e^(2z) - 1)/(e^(2z) + 1); 1 where e^(2z) exceeds the extended range.
double FisherTransformInv(double z);

// ---- Outlier, serial-correlation and normality tests ----
// Tests on tabulated critical values or on published approximations of a null
// distribution. Invalid arguments give the result codes named; only DeanDixonTest and
// GrubbsTest raise (EQELStatisError). Every iterative search stops after a fixed number of
// rounds and returns its best estimate. The tables are written by
// tools/statis_tables/gen_statis_tables.cpp.

// The nine one-sided levels of the Dean-Dixon table, 0.001 .. 0.5.
enum TSignifLevelEx { Dot001, Dot002, Dot005, Dot010, Dot020, Dot050, Dot100, Dot200, Dot500 };
// The five levels of the Kolmogorov-Smirnov table, α = 0.20, 0.15, 0.10, 0.05, 0.01.
enum TSignifLevel { Dot20, Dot15, Dot10, Dot05, Dot01 };

// The levels of TSignifLevelEx as numbers, indexed by the enumeration.
inline constexpr std::array<double, 9> NumericSigLevel = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5};

// Dixon's critical value of the ratio for n values (r10 for n = 3..7, r11 for 8..10, r21
// for 11..13, r22 for 14..100), one-sided at level; -1 for n outside 3..100 or a level
// outside the enumeration.
double DeanDixonCriticalValues(int32_t n, TSignifLevelEx level);
// Dean and Dixon's test for one outlier at either end: ratio receives the larger of the
// low and high ratio of the sorted values (the low one on ties, 0 for a zero range); the
// result is the 1-based position in data of the first element equal to the candidate value
// when ratio exceeds the critical value, else 0. data is not changed. Raises
// "DeanDixonTest: number of data points is too low" below 3 elements (nullptr included)
// and "DeanDixonTest: number of data points is too high" above 100, then "DeanDixonTest:
// data contain a value that is not a finite number" for a NaN or an infinity.
int32_t DeanDixonTest(const Qel_vector::TVector* data, TSignifLevelEx level, double& ratio);
// Grubbs' critical value (n - 1)/√n · √(t²/(n - 2 + t²)), t the Student t quantile of
// 1 - α/(c n) with n - 2 degrees of freedom, c = 2 when TwoSided; -1 when α is outside
// (0, 1) or n <= 2.
double GrubbsCriticalValues(int32_t n, double alpha, bool TwoSided);
// Grubbs' test: G receives the largest |x - mean|/s (0 when s = 0); the result is the
// position of the first element that reaches it when G exceeds the two-sided critical
// value, else 0. Raises "GrubbsTest: invalid level of significance" unless 0 < α < 1 and
// "GrubbsTest: number of data points is too low" for 3 elements or fewer (nullptr
// included), then "GrubbsTest: data contain a value that is not a finite number".
int32_t GrubbsTest(const Qel_vector::TVector* data, double alpha, double& G);
// Σ (e_i - e_{i-1})² / Σ e_i²; 2 for fewer than 3 residuals, 0 for all-zero residuals, NaN
// when a residual is NaN or infinite.
double DurbinWatson(std::span<const double> Residuals);
// The 5 % bounds dL, dU of the Durbin-Watson statistic for n observations and k regressors
// besides the constant: exact for n <= 100, fitted corrections to 2 + √(4/n)·z(0.05)
// beyond. False, with dL and dU untouched, for k < 1, k > 20, n - k < 5 or n > 2000.
bool DurbinWatsonCrit5pct(int32_t n, int32_t k, double& dL, double& dU);
// The Kolmogorov-Smirnov statistic D of data against the standard normal distribution.
// Unless DataSorted, data is first sorted ascending in place. -1 for nullptr or a NaN
// element (data unchanged).
double PerformKSNormalityTest(Qel_vector::TVector* data, bool DataSorted);
// Lilliefors' form: as PerformKSNormalityTest after data is standardised in place (mean 0,
// standard deviation 1, TVector::Standardize). -1 for nullptr or an element that is NaN or
// infinite (data unchanged).
double PerformLillieforsTest(Qel_vector::TVector* data, bool DataSorted);
// The critical value of the one-sample statistic D: the published table for n = 1..20,
// c/√n beyond (c = 1.073, 1.138, 1.224, 1.358, 1.628); -1 for a level outside the
// enumeration or n < 1.
double KolmogSmir1SampleTestStat(int32_t n, TSignifLevel level);
// P(Dn >= D) under Kolmogorov's distribution, exact by the matrix power of Durbin's
// formula (an asymptotic form for n D² > 7.24, or > 3.76 with n >= 100); 1 for D <= 0,
// 0 for D >= 1, -1 for n < 1 or a NaN D. The exact branch works on a matrix of order
// 2 trunc(nD) + 1 and serves whatever n while nD < 50 (up to n = 664 every D that the
// asymptotic form leaves to it); from nD = 50 on, Kolmogorov's limiting distribution at √n D
// shifted by its finite-n correction 1/(6√n) + (√n D - 1)/(4n) (within about 4e-5 of the
// exact value).
double KSPValue(int32_t n, double D);
// The D with KSPValue(n, D) = α of level, by a search from the table value (a
// multiplicative step, then secant steps) to |KSPValue - α| <= 1e-4 (at most 1000 rounds,
// then the best D found); -1 where KolmogSmir1SampleTestStat gives -1.
double KSQuantile(int32_t n, TSignifLevel level);
// Dallal and Wilkinson's approximate p-value of Lilliefors' D; -1 for n <= 5.
double LillieforsPValue(int32_t n, double D);
// Lilliefors' critical value 1/√(n P1(1 - α) + P2(1 - α)) with two fitted polynomials of
// degree 6; -1 where the radicand is not positive.
double LillieforsQuantile(int32_t n, double alpha);
// The critical value T of Wilcoxon's signed-rank statistic at level α (two-sided, or
// one-sided at α): a parabola in ln α through the table row for n = 8..100, the normal
// approximation beyond; -1 for n < 8, n > 1000000, α outside 0.0005..0.2 (or NaN), or a value
// beyond the Integer range (n above 93027 at α 0.05 two-sided; 92829 to 93297 over the α
// accepted).
int32_t WilcoxonSRQuantile(int32_t n, double alpha, bool TwoSided);

// ---- Contingency measures, chi-square, variance, rank and runs tests ----
//
// Tables are Qel_qelbase::TInt2DArray values T[i][j], the first index i called the column,
// the second j the row. A table "with margins" of r + 1 columns and c + 1 rows holds the
// counts in T[i][j] (i < r, j < c), the sums over j in T[i][c], the sums over i in T[r][j]
// and the total in T[r][c] (the layout of TDataTable::CreateContingencyTable). A
// 2 x 2 table holds a = T[0][0], b = T[0][1], c = T[1][0], d = T[1][1] and no margins.
// Nothing here raises except HyperGeoDistriDensity; failures are result codes.

// The chi-square distribution function P(X <= x) for df degrees of freedom,
// IncompleteGamma(x/2, df/2); 0 for x <= 0 and for df <= 0 (no degree of freedom carries
// no evidence: the p-value 1 - F is 1).
double Chi2DistriIntegral(double x, int32_t df);
// The F distribution function P(F <= f) for df1 and df2 degrees of freedom,
// 1 - IncompleteBeta(df2/(df2 + df1 f), df2/2, df1/2), formed as IncompleteBeta(df1 f/(df1 f +
// df2), df1/2, df2/2) where that argument is the smaller one (a small F with a large df2);
// 0 for f <= 0 and when a degree of freedom is 0 or less.
//
// The tests below that give the p-value 1 - F of the chi-square or F distribution take that
// upper tail directly from the complement of the incomplete gamma or beta function, so that
// p-values far below 1e-16 keep their digits.
double FDistriIntegral(double f, int32_t df1, int32_t df2);

// The hypergeometric probability of a 2 x 2 table with its margins (ln n! from
// Qel_univconst::uc_LnFactorial). P := 0 first. Result 0; -1 not 2 x 2; -3 a negative
// count; -2 a total above 1000.
int32_t Prob2x2Contingency(const Qel_qelbase::TInt2DArray& Table, double& P);
// Fisher's exact test of a 2 x 2 table. The tables with the observed margins are
// enumerated along the cell of the smallest margin (R0 = a + c, R1 = b + d, C0 = a + b,
// C1 = c + d, the first of equal ones): cell a for R0 or C0, b for R1, c for C1. PLow
// sums the probabilities of the tables up to the observed one in that cell, PHigh those
// from it on (both include it), PTwo those no more probable than the observed table,
// within a relative 1e-7 so that tables of equal probability all count. Outputs := 0
// first. Result 0; -1 not 2 x 2; -2 a total above 1000; -3 a negative count (wins over
// -2). The caller's table is not changed.
int32_t FisherExactTest(const Qel_qelbase::TInt2DArray& Table, double& PLow, double& PHigh, double& PTwo);
// The adjusted Rand index of two partitions given as a table with margins (the margin
// cells are used as they stand). Pairs are counted in 64 bits. 1 where the index's
// denominator is 0 (both partitions put every item in one class, or every item in a class
// of its own, or fewer than 2 items: the partitions then agree); 0 for a table that is not
// rectangular or has no count cell.
double AdjustedRandIx(const Qel_qelbase::TInt2DArray& Table);
// Goodman and Kruskal's lambda of a table with margins: Lambda1 predicts the row from the
// column, Lambda2 the column from the row. Outputs := 0 first. Result 0; -1 when a column
// or row of counts does not add up to its margin cell, or the table is not rectangular
// with at least one count cell. A lambda whose denominator is 0 (every item in one
// class of the predicted variable) is 0: there is no error for the predictor to reduce.
int32_t Lambda(const Qel_qelbase::TInt2DArray& Table, double& Lambda1, double& Lambda2);
// Half-width of the normal confidence interval: nDistriQuantile(1 - Alpha/2) * StdDev / sqrt(n),
// formed as -nDistriQuantile(Alpha/2) so that a small Alpha keeps its digits.
double ConfidenceInterval(double Alpha, double StdDev, int32_t n);
// The probability of k successes in a sample of NSample drawn without replacement from
// NPop items, round(p NPop) of which are successes; 0 for an impossible k. Raises
// EQELStatisError, tested in this order: "HyperGeoDistriDensity: probability p must be
// between 0.0 and 1.0", "HyperGeoDistriDensity: npop must be greater than 0",
// "HyperGeoDistriDensity: nsample must not be greater than npop", "HyperGeoDistriDensity:
// nsample must not be less than 1".
double HyperGeoDistriDensity(double p, int32_t NPop, int32_t NSample, int32_t k);

// Pearson's chi-square of a table with margins over the cells with a positive expected
// count, p := 1 - Chi2DistriIntegral(Chi2, (nc - 2)(nr - 2)). Outputs := 0 first.
// Result 0; -1 for fewer than 2 x 2 count cells or a table that is not rectangular.
int32_t Chi2OfContTab(const Qel_qelbase::TInt2DArray& Table, double& Chi2, double& p);
// Chi-square with Yates' correction, (|ad - bc| - N/2)^2 N / (product of the margins), of
// a 2 x 2 table with margins (3 x 3), p with 1 degree of freedom. Outputs := 0 first.
// Result 0; -1 not 3 x 3; -2 a margin of 0 (Chi2 and p stay 0).
int32_t Chi2OfContTabYates(const Qel_qelbase::TInt2DArray& Table, double& Chi2, double& p);
// The two-sample median test: each value is put above or at/below the median of both
// samples together, and the 2 x 2 table of sample against side is tested by chi-square,
// Yates' chi-square and Fisher's exact test (PFisher the smaller one-sided p-value, -1
// when Fisher's test fails, as for more than 1000 values). Outputs := 0 and PFisher := -1
// first. Result 0; -1 an empty sample; -3 a value that is NaN or infinite; -2 Yates'
// chi-square not computable (no value above the median; Chi2Yates and PYates 0).
int32_t MedianTest(const Qel_qelbase::TDoubleArray& Sample1, const Qel_qelbase::TDoubleArray& Sample2, double& Chi2,
                   double& p, double& Chi2Yates, double& PYates, double& PFisher);
// Chi-square comparison of two histograms over the same bins. Bins are pooled from the
// left until the pool holds more than 5 counts of Hist2 and the next bin has a count in
// Hist2; each pool adds (c1 f1 - c2 f2)^2 / c2 with f1 = sqrt(Total2/Total1) and
// f2 = sqrt(Total1/Total2), and DegFree is the number of pools less 1. A last pool without
// counts of Hist2 (possible only with negative counts) is added to the pool before it.
// Total1, Total2 := the sums over the common length (formed in 64 bits). Result 0; -3 when
// a total is 0 (only the totals are set); else -1 when the lengths differ (the same); -1
// also, with both totals 0, when a total does not fit an Integer.
int32_t PerformChi2DistComp(const Qel_qelbase::TIntArray& Hist1, const Qel_qelbase::TIntArray& Hist2, double& Chi2,
                            double& p, int32_t& DegFree, int32_t& Total1, int32_t& Total2);
// Friedman's rank test of Data, rows the blocks and columns the treatments; each row is
// ranked (ties get their mean rank, corrected for). Returns the p-value from the
// chi-square distribution with k - 1 degrees of freedom; Q is the statistic (0 when every
// row is all ties, p then 1). -1 with Q := 0 for fewer than 3 columns, a null matrix or a
// NaN cell (infinities rank as the extremes).
double FriedmanTest(const Qel_matrix::TMatrix* Data, double& Q);
// Levene's test (absolute deviations from the group means) for equal variances over the
// groups of Groups (equal integers form a group). Returns the p-value; -4 lengths differ
// (or a null vector), -1 fewer than 2 groups, -2 as many groups as values or more, -5 a
// value that is NaN or infinite, -3 no spread at all (F := 0). No spread within the groups but some between gives F :=
// uc_MaxReal and 0. F := 0 first.
double LeveneTest(const Qel_vector::TVector* Data, const Qel_vector::TIntVector* Groups, double& F);
// One-way analysis of variance of Data over the groups of Groups: sums of squares
// between, within and total, their degrees of freedom and F = MSB/MSW. Returns the
// p-value 1 - FDistriIntegral(F, dfB, dfW); the codes of LeveneTest otherwise (-3 when
// MSW and MSB are both 0). The sums are formed about shifted values, exact for data with
// a large mean; the group means are centred on a grand mean formed as exactly. Outputs := 0
// first.
double Anova1F(const Qel_vector::TVector* Data, const Qel_vector::TIntVector* Groups, double& SSBetween,
               double& SSWithin, double& SSTotal, int32_t& DfBetween, int32_t& DfWithin, int32_t& DfTotal, double& F);
// The element of rank round(n Percentile/100) (halves to even, at most n - 1; rank 0 the
// smallest) among Data[LowIx..HighIx] (0-based), found by Qel_math1::QuickSelect, which
// reorders that window in place. Value := 0 first. Result 0; the last failing of these
// tests decides: -1 an index outside the array, -3 HighIx < LowIx, -2 Percentile outside
// 0..100 or not a number; then -4 a NaN in the window (infinities are ordered as usual).
int32_t PercentileOfArray(Qel_qelbase::TDoubleArray& Data, double Percentile, int32_t LowIx, int32_t HighIx,
                          double& Value);
// P(R <= Runs) for the number R of runs in a random sequence of n1 and n2 items of two
// kinds (the sum of the exact probabilities for 2 .. Runs; 0 for Runs < 2).
double ExactRunsTest(int32_t n1, int32_t n2, int32_t Runs);
// The runs test of flags 0 .. Size of Bits: p the lower-tail probability of so few runs,
// exact while both kinds number 25 or less, else by the normal approximation (the
// smaller tail there; p := 0 without spread). True when p < 0.05. A null field gives
// false and p := -1.
bool RunsTest(const Qel_dstruct::TBitFld* Bits, double& p);
// The runs test of the elements above and not above the median (the second quartile of
// TVector::Quartiles) of Data. p := -1 first; false with p = -1 for a null vector, one
// with a single element (no sequence to test) or one with a NaN or infinite element.
bool RunsTestSerial(const Qel_vector::TVector* Data, double& p);
// Adaptive Gaussian kernel density estimate of Data at the N + 1 points Low + j (High -
// Low)/N, j = 0 .. N, into Density(j + 1) (resized to N + 1). N is clamped into
// 10 .. 10000, Smooth <= 0 becomes 1. Data is sorted ascending in place. Every value gets
// the width Smooth * w, w the mean gap between neighbouring sorted values lying within
// Radius of it (Radius / count when they are all equal, Radius when there are none; a
// width of 0 becomes Smooth). IxMin and IxMax are the first grid points (1-based) of the
// smallest and the largest density (1 when none is found). FeedBack, when given, is
// called with Sender null after each value and each grid point with the steps done and
// their percentage of all steps, ending at 100. Null vectors, or a NaN or infinite value
// in Data, leave Data and Density untouched (IxMin = IxMax = 1, no FeedBack call).
void EstimateProbDensity(Qel_vector::TVector* Data, Qel_vector::TVector* Density, double Low, double High,
                         double Smooth, double Radius, int32_t N, int32_t& IxMin, int32_t& IxMax,
                         const Qel_qelbase::TFeedbackProc& FeedBack);

}  // namespace Qel_statis

// ---- Densities of t, chi-square and F; tabulated random numbers, classifier evaluation
// and cross-validation ----

namespace Qel_statis {

// Student's t density with df degrees of freedom; 0 for df < 1.
double tDistriDensity(double x, int32_t df);
// Chi-square density with df degrees of freedom: 0 for x < 0 and for df < 1; at x = 0
// +Inf for df 1, 0.5 for df 2, 0 beyond.
double Chi2DistriDensity(double x, int32_t df);
// F density with df1 and df2 degrees of freedom: 0 for x < 0 and for df1 or df2 < 1; at
// x = 0 +Inf for df1 1, 1 for df1 2, 0 beyond.
double FDistriDensity(double x, int32_t df1, int32_t df2);

}  // namespace Qel_statis

#include "qelnumerics/Qel_statis/TCFEvaluator.h"
#include "qelnumerics/Qel_statis/TCrossValidator.h"
#include "qelnumerics/Qel_statis/TRandGen.h"

QEL_API_END
