// Module Qel_statis: the library's scalar special functions and distributions: the
// standard normal density, distribution function and quantile, the Weibull density, the
// regularised incomplete gamma and beta functions, the error function in an exact and a
// fast form, ln Γ, ln B, binomial coefficients, Fisher's z transform and a two-class
// separation ratio. Free routines without state; every intermediate value is formed in
// 80-bit extended precision and the result rounded to a Double. Arguments outside a
// routine's domain get the fixed answer its comment names; only FisherTransform raises.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "qelcore/Qel_qelbase.h"

namespace Qel_vector {
class TVector;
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
// The x with Φ(x) = p, to a relative error of Φ below 1e-8, by bisection around a rational
// start value; 0 for p <= 0 or p >= 1. Where Φ in Doubles cannot reach that tolerance (p
// within about 1e-16 of either end) the search stops after 100 halvings and returns the x
// whose Φ came nearest to p.
double nDistriQuantile(double p);
// exp(-(x/η)^β) · β · x^(β-1) / η^β; 0 for x <= 0 or η <= 0.
double WeibullDensity(double x, double Shape, double Scale);

// ---- Gamma, beta and error functions ----

// The regularised lower incomplete gamma function P(a, x) (x first): a series below
// x = a + 1, a continued fraction above, each to a relative change below 1e-8 and at most
// about 100 terms (what is reached is returned); 0 for x <= 0 or a <= 0.
double IncompleteGamma(double x, double a);
// The error function, sign(x) · IncompleteGamma(x², ½).
double Erf(double x);
// The error function by a Chebyshev-fitted rational form (fractional error below 1.2e-7).
double ErfApprox(double x);
// ln Γ(x) by Lanczos' six-term form (absolute error about 2e-10); 0 for x <= 0.
double LnGamma(double x);
// ln Γ(a) + ln Γ(b) - ln Γ(a + b); 0 for a < 0 or b < 0 (a zero argument adds 0).
double LnBeta(double a, double b);
// The regularised incomplete beta function I_x(a, b) by a continued fraction (at most 100
// rounds, relative change below 1e-8); 0 for x < 0, 1 for x > 1.
double IncompleteBeta(double x, double a, double b);

// ---- Counting ----

// n over k, the nearest integer to exp(ln Γ(n + 1) - ln Γ(k + 1) - ln Γ(n - k + 1)); exact
// while the coefficient fits 32 bits, clamped to 2147483647 beyond; 0 for n < 0, k < 0 or
// k > n.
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
inline constexpr std::array<double, 9> NumericSigLevel = {0.001, 0.002, 0.005, 0.01, 0.02,
                                                          0.05,  0.1,   0.2,   0.5};

// Dixon's critical value of the ratio for n values (r10 for n = 3..7, r11 for 8..10, r21
// for 11..13, r22 for 14..100), one-sided at level; -1 for n outside 3..100 or a level
// outside the enumeration.
double DeanDixonCriticalValues(int32_t n, TSignifLevelEx level);
// Dean and Dixon's test for one outlier at either end: ratio receives the larger of the
// low and high ratio of the sorted values (the low one on ties, 0 for a zero range); the
// result is the 1-based position in data of the first element equal to the candidate value
// when ratio exceeds the critical value, else 0. data is not changed. Raises
// "DeanDixonTest: number of data points is too low" below 3 elements (nullptr included)
// and "DeanDixonTest: number of data points is too high" above 100.
int32_t DeanDixonTest(const Qel_vector::TVector* data, TSignifLevelEx level, double& ratio);
// Grubbs' critical value (n - 1)/√n · √(t²/(n - 2 + t²)), t the Student t quantile of
// 1 - α/(c n) with n - 2 degrees of freedom, c = 2 when TwoSided; -1 when α is outside
// (0, 1) or n <= 2.
double GrubbsCriticalValues(int32_t n, double alpha, bool TwoSided);
// Grubbs' test: G receives the largest |x - mean|/s (0 when s = 0); the result is the
// position of the first element that reaches it when G exceeds the two-sided critical
// value, else 0. Raises "GrubbsTest: invalid level of significance" unless 0 < α < 1 and
// "GrubbsTest: number of data points is too low" for 3 elements or fewer (nullptr
// included).
int32_t GrubbsTest(const Qel_vector::TVector* data, double alpha, double& G);
// Σ (e_i - e_{i-1})² / Σ e_i²; 2 for fewer than 3 residuals, 0 for all-zero residuals.
double DurbinWatson(std::span<const double> Residuals);
// The 5 % bounds dL, dU of the Durbin-Watson statistic for n observations and k regressors
// besides the constant: exact for n <= 100, fitted corrections to 2 + √(4/n)·z(0.05)
// beyond. False, with dL and dU untouched, for k < 1, k > 20, n - k < 5 or n > 2000.
bool DurbinWatsonCrit5pct(int32_t n, int32_t k, double& dL, double& dU);
// The Kolmogorov-Smirnov statistic D of data against the standard normal distribution.
// Unless DataSorted, data is first sorted ascending in place. -1 for nullptr.
double PerformKSNormalityTest(Qel_vector::TVector* data, bool DataSorted);
// Lilliefors' form: as PerformKSNormalityTest after data is standardised in place (mean 0,
// standard deviation 1, TVector::Standardize). -1 for nullptr.
double PerformLillieforsTest(Qel_vector::TVector* data, bool DataSorted);
// The critical value of the one-sample statistic D: the published table for n = 1..20,
// c/√n beyond (c = 1.073, 1.138, 1.224, 1.358, 1.628); -1 for a level outside the
// enumeration or n < 1.
double KolmogSmir1SampleTestStat(int32_t n, TSignifLevel level);
// P(Dn >= D) under Kolmogorov's distribution, exact by the matrix power of Durbin's
// formula (an asymptotic form for n D² > 7.24, or > 3.76 with n >= 100); 1 for D <= 0,
// 0 for D >= 1, -1 for n < 1. The exact branch works on a matrix of about 2nD rows, so
// its cost grows as (nD)³ log n: seconds for n in the tens of thousands.
double KSPValue(int32_t n, double D);
// The D with KSPValue(n, D) = α of level, by a multiplicative search from the table value
// to |KSPValue - α| <= 1e-4 (at most 1000 rounds, then the best D found); -1 where
// KolmogSmir1SampleTestStat gives -1.
double KSQuantile(int32_t n, TSignifLevel level);
// Dallal and Wilkinson's approximate p-value of Lilliefors' D; -1 for n <= 5.
double LillieforsPValue(int32_t n, double D);
// Lilliefors' critical value 1/√(n P1(1 - α) + P2(1 - α)) with two fitted polynomials of
// degree 6; -1 where the radicand is not positive.
double LillieforsQuantile(int32_t n, double alpha);
// The critical value T of Wilcoxon's signed-rank statistic at level α (two-sided, or
// one-sided at α): a parabola in ln α through the table row for n = 8..100, the normal
// approximation beyond; -1 for n < 8, n > 1000000, α outside 0.0005..0.2, or a value
// beyond the Integer range (n above about 92000).
int32_t WilcoxonSRQuantile(int32_t n, double alpha, bool TwoSided);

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
