// Qel_statis: the distributions and special functions, cross-checked against the C++
// library (std::erf, std::lgamma), closed forms and published table values.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "qelnumerics/Qel_statis.h"

using namespace Qel_statis;

namespace {

// Reference standard normal distribution function, Φ(x) = ½·erfc(−x/√2); going through erfc keeps
// the small left-tail values such as Φ(−6) ≈ 1e-9 to full relative precision, which 1 + erf would
// lose.
double Phi(double x) { return 0.5 * std::erfc(-x / std::numbers::sqrt2); }

}  // namespace

TEST(StatisNormal, DensityAndDistributionFunction) {
  // 0.3989422804014327 is 1/√(2π), the density at its peak x = 0, and Φ(0) is exactly one half.
  EXPECT_DOUBLE_EQ(nDistriDensity(0), 0.3989422804014327);
  EXPECT_DOUBLE_EQ(nDistriIntegral(0), 0.5);
  for (double x : {-6.0, -3.1, -1.0, -0.25, 0.4, 1.0, 1.96, 2.5, 4.0}) {
    EXPECT_NEAR(nDistriDensity(x), std::exp(-x * x / 2) / std::sqrt(2 * std::numbers::pi), 1e-15 * nDistriDensity(x))
        << x;
    // The tolerance scales with the smaller tail, min(Φ, 1−Φ), so far out on either side the check
    // is relative to the tail probability; the 1e-15 term keeps the bound above zero.
    EXPECT_NEAR(nDistriIntegral(x), Phi(x), 1e-8 * std::min(Phi(x), 1 - Phi(x)) + 1e-15) << x;
  }
}

TEST(StatisNormal, QuantileMeetsTheDistributionFunction) {
  EXPECT_NEAR(nDistriQuantile(0.5), 0, 1e-7);
  // Probabilities at or outside the ends of (0, 1) give 0 instead of an infinite quantile.
  EXPECT_EQ(nDistriQuantile(0), 0);
  EXPECT_EQ(nDistriQuantile(1), 0);
  EXPECT_EQ(nDistriQuantile(-0.5), 0);
  // Published quantiles of the standard normal distribution.
  const struct {
    double p, x;
  } table[] = {{0.05, -1.6448536269514722},
               {0.975, 1.959963984540054},
               {0.001, -3.090232306167813},
               {0.9, 1.2815515655446004},
               {1e-9, -5.997807015007686}};
  for (const auto& t : table) {
    const double x = nDistriQuantile(t.p);
    // Each table quantile is checked both ways: Φ of the result must return p within a relative
    // 1e-8, and the result must lie within a relative 1e-6 of the table value.
    EXPECT_LT(std::fabs(nDistriIntegral(x) - t.p) / t.p, 1e-8) << t.p;
    EXPECT_NEAR(x, t.x, 1e-6 * std::fabs(t.x)) << t.p;
  }
}

TEST(StatisNormal, QuantileSearchEndsWhereTheToleranceCannotBeReached) {
  // Φ in Doubles is 0 all over the bracket of p = 1e-300 and cannot come within 1e-8 of
  // it: the search stops at its limit with its best estimate.
  const double x = nDistriQuantile(1e-300);
  EXPECT_TRUE(std::isfinite(x));
  EXPECT_LT(x, -33);
  EXPECT_GT(x, -41);
  // nextafter(1.0, 0.0) is the largest double below 1, leaving an upper tail of about 1e-16; only
  // a finite answer far in the upper tail is required.
  const double y = nDistriQuantile(std::nextafter(1.0, 0.0));
  EXPECT_TRUE(std::isfinite(y));
  EXPECT_GT(y, 5);
}

TEST(StatisWeibull, Density) {
  // With shape 1 and scale 1 the density reduces to e^−x, so at x = 1 it is e^−1.
  EXPECT_DOUBLE_EQ(WeibullDensity(1, 1, 1), std::exp(-1.0));
  // Zero or negative x, and a zero scale, all yield density 0.
  EXPECT_EQ(WeibullDensity(0, 2, 1), 0);
  EXPECT_EQ(WeibullDensity(-1, 2, 1), 0);
  EXPECT_EQ(WeibullDensity(1, 2, 0), 0);
  const double x = 2, k = 1.5, l = 3;
  EXPECT_NEAR(WeibullDensity(x, k, l), k / l * std::pow(x / l, k - 1) * std::exp(-std::pow(x / l, k)), 1e-15);
}

TEST(StatisGamma, IncompleteGammaOnBothBranches) {
  // The first argument is x and the second a; with a = 1, P(1, x) = 1 − e^−x, so both lines expect
  // 1 − e^−x, reached by the series at x = 1 and by the continued fraction at x = 5.
  EXPECT_NEAR(IncompleteGamma(1, 1), 1 - std::exp(-1.0), 1e-9);  // series
  EXPECT_NEAR(IncompleteGamma(5, 1), 1 - std::exp(-5.0), 1e-9);  // continued fraction
  // x = 0, a = 0 and a negative x each give 0.
  EXPECT_EQ(IncompleteGamma(0, 2), 0);
  EXPECT_EQ(IncompleteGamma(2, 0), 0);
  EXPECT_EQ(IncompleteGamma(-1, 2), 0);
  // Integer a: P(a, x) = 1 - e^-x Σ_{k<a} x^k / k!.
  for (double x : {0.5, 2.0, 3.5, 7.0, 15.0}) {
    double term = 1, sum = 1;
    // The running term builds 1 + x + x²/2 + x³/6; for x = 2 that is 6.333, so P(4, 2) = 1 −
    // e^−2·6.333 ≈ 0.1429.
    for (int k = 1; k < 4; ++k) sum += term *= x / k;
    EXPECT_NEAR(IncompleteGamma(x, 4), 1 - std::exp(-x) * sum, 1e-8) << x;
  }
}

TEST(StatisGamma, ErrorFunctions) {
  for (double x : {0.0, 0.05, 0.3, 0.7, 1.0, 1.5, 2.2, 3.0, 5.0}) {
    EXPECT_NEAR(Erf(x), std::erf(x), 1e-8) << x;
    // Erf must be exactly odd and within 1e-8 of std::erf; ErfApprox only within 1.2e-7.
    EXPECT_EQ(Erf(-x), -Erf(x)) << x;
    EXPECT_NEAR(ErfApprox(x), std::erf(x), 1.2e-7) << x;
    EXPECT_NEAR(ErfApprox(-x), std::erf(-x), 1.2e-7) << x;
  }
  EXPECT_NEAR(ErfApprox(0), 0, 1.2e-7);
  EXPECT_DOUBLE_EQ(ErfApprox(-1), -ErfApprox(1));
}

TEST(StatisGamma, LnGammaAndLnBeta) {
  EXPECT_NEAR(LnGamma(1), 0, 1e-9);
  // Γ(½) = √π, so LnGamma(0.5) = ln √π; zero and negative arguments return 0.
  EXPECT_NEAR(LnGamma(0.5), std::log(std::sqrt(std::numbers::pi)), 1e-9);
  EXPECT_EQ(LnGamma(-3), 0);
  EXPECT_EQ(LnGamma(0), 0);
  for (double x : {0.1, 0.5, 1.5, 2.0, 3.7, 10.0, 50.5, 170.0, 1e5})
    EXPECT_NEAR(LnGamma(x), std::lgamma(x), 2e-9 * std::max(1.0, std::fabs(std::lgamma(x)))) << x;
  EXPECT_NEAR(LnBeta(2.5, 4), std::lgamma(2.5) + std::lgamma(4) - std::lgamma(6.5), 1e-9);
  EXPECT_EQ(LnBeta(-1, 2), 0);
  EXPECT_EQ(LnBeta(2, -0.5), 0);
  // Because LnGamma(0) returns 0, LnBeta(0, 2) = 0 + lnΓ(2) − lnΓ(2) = 0.
  EXPECT_NEAR(LnBeta(0, 2), 0, 1e-12);  // a zero argument adds 0
}

TEST(StatisBeta, IncompleteBeta) {
  // x below 0 is clipped to 0 and above 1 to 1.
  EXPECT_EQ(IncompleteBeta(-0.1, 2, 3), 0);
  EXPECT_EQ(IncompleteBeta(1.2, 2, 3), 1);
  EXPECT_EQ(IncompleteBeta(0, 2, 3), 0);
  EXPECT_EQ(IncompleteBeta(1, 2, 3), 1);
  for (double x : {0.05, 0.3, 0.5, 0.62, 0.9}) {
    // Symmetry I_x(a, b) = 1 − I_{1−x}(b, a), then the closed forms for a = 1 and b = 1.
    EXPECT_NEAR(IncompleteBeta(x, 2.5, 0.7), 1 - IncompleteBeta(1 - x, 0.7, 2.5), 1e-9) << x;
    EXPECT_NEAR(IncompleteBeta(x, 1, 3), 1 - std::pow(1 - x, 3), 1e-9) << x;
    EXPECT_NEAR(IncompleteBeta(x, 2.5, 1), std::pow(x, 2.5), 1e-9) << x;
    // Integer parameters: a binomial tail, I_x(2, 3) = Σ_{j=2..4} C(4, j) x^j (1-x)^(4-j).
    const double y = 1 - x;
    // At x = 0.5 this is 6/16 + 4/16 + 1/16 = 0.6875.
    EXPECT_NEAR(IncompleteBeta(x, 2, 3), 6 * x * x * y * y + 4 * x * x * x * y + x * x * x * x, 1e-9) << x;
  }
  // Student's t table: two-sided 5% points, p = I_{df/(df+t²)}(df/2, 1/2).
  const struct { double df, t; } table[] = {{5, 2.571}, {10, 2.228}, {30, 2.042}};
  // The table t values carry three decimals, so the tail can only come within about 2e-4 of 0.05;
  // for df = 10, x = 10/(10 + 2.228²) ≈ 0.668.
  for (const auto& r : table) EXPECT_NEAR(IncompleteBeta(r.df / (r.df + r.t * r.t), r.df / 2, 0.5), 0.05, 2e-4) << r.df;
}

TEST(StatisCounting, BinomialCoefficients) {
  const struct {
    int n, k, c;
  } table[] = {
      {5, 2, 10},  {3, 4, 0},           {-1, 0, 0},           {4, -1, 0},          {0, 0, 1},
      {10, 10, 1}, {30, 15, 155117520}, {33, 16, 1166803110}, {34, 17, 2147483647}};  // 2333606220 does not fit
  // A coefficient above the int32 range comes back as 2147483647, as for C(34, 17); k > n or a
  // negative argument gives 0.
  for (const auto& r : table) EXPECT_EQ(BinomCoeff(r.n, r.k), r.c) << r.n << " " << r.k;
  // −1 marks invalid input; no valid coefficient has a logarithm below 0.
  EXPECT_EQ(LnBinomCoeff(3, 4), -1);
  EXPECT_EQ(LnBinomCoeff(-2, 1), -1);
  EXPECT_NEAR(LnBinomCoeff(10, 3), std::log(120.0), 1e-9);
  EXPECT_NEAR(LnBinomCoeff(1000, 500), std::lgamma(1001) - 2 * std::lgamma(501), 1e-6);
}

TEST(StatisFisher, SeparationAndZTransform) {
  // The expected values fit (m1 − m2)²/(s1² + s2²) with the denominator held at no less than 1e-6:
  // spreads 1 and 1 give 4/2 = 2, while spreads 0.0005 and 0 give 2.5e-7, raised to 1e-6, hence
  // 4e6.
  EXPECT_DOUBLE_EQ(CalcFishQ(1, 3, 0, 0), 4e6);
  EXPECT_DOUBLE_EQ(CalcFishQ(1, 3, 1, 1), 2);
  EXPECT_DOUBLE_EQ(CalcFishQ(3, 1, 0.0005, 0), 4e6);
  EXPECT_EQ(FisherTransform(0), 0);
  EXPECT_NEAR(FisherTransform(0.5), std::atanh(0.5), 1e-15);
  EXPECT_NEAR(FisherTransformInv(FisherTransform(0.5)), 0.5, 1e-15);
  EXPECT_NEAR(FisherTransformInv(-1.3), std::tanh(-1.3), 1e-15);
  // The inverse transform saturates to exactly ±1 for large arguments.
  EXPECT_EQ(FisherTransformInv(1e4), 1);
  EXPECT_EQ(FisherTransformInv(-1e4), -1);
  // |r| ≥ 1 has no Fisher transform and must raise EQELStatisError with the message below.
  for (double r : {1.0, -1.0, 1.5}) {
    try {
      FisherTransform(r);
      ADD_FAILURE() << r << " did not raise";
    } catch (const EQELStatisError& e) {
      EXPECT_STREQ(e.what(), "FisherTransform: argument out of range");
    }
  }
}
