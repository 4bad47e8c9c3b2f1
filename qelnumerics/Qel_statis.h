// Module Qel_statis: the library's scalar special functions and distributions: the
// standard normal density, distribution function and quantile, the Weibull density, the
// regularised incomplete gamma and beta functions, the error function in an exact and a
// fast form, ln Γ, ln B, binomial coefficients, Fisher's z transform and a two-class
// separation ratio. Free routines without state; every intermediate value is formed in
// 80-bit extended precision and the result rounded to a Double. Arguments outside a
// routine's domain get the fixed answer its comment names; only FisherTransform raises.
#pragma once

#include <cstdint>

#include "qelcore/Qel_qelbase.h"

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
