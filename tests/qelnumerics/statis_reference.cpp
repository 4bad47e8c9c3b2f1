// Qel_statis: the distribution functions over their whole domain, against an independent
// reference (Boost.Math in long double) on grids that reach large parameters and far tails,
// and the Kolmogorov distribution for large samples.
#include <gtest/gtest.h>

#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <limits>

#include "qelnumerics/Qel_statis.h"

using namespace Qel_statis;

namespace {

// The series and the continued fractions stop at a relative change below 1e-8; where their
// terms shrink slowly what is left of the tail can reach a few times that.
constexpr double tolerance = 5e-8;

// Boost's series give up after a million terms by default; at a = x = 1e10 in quadruple
// precision (the long double of ARM64) the incomplete gamma function needs more.
using TReference = boost::math::policies::policy<boost::math::policies::max_series_iterations<100000000>>;

double RelErr(double got, double want) {
  if (want == 0) return std::fabs(got);
  return std::fabs(got - want) / std::fabs(want);
}

}  // namespace

TEST(StatisReference, IncompleteGammaOverParametersAndTails) {
  for (double a : {0.1, 0.5, 1.0, 2.5, 10.0, 100.0, 299.0, 301.0, 500.0, 2500.0, 5e4, 1e6, 1e8, 1e10})
    for (double r : {1e-3, 0.1, 0.5, 0.8, 0.9, 0.95, 0.99, 0.999, 1.0, 1.001, 1.01, 1.05, 1.1, 1.5, 2.0, 5.0, 30.0}) {
      const double x = a * r;
      const double want = static_cast<double>(boost::math::gamma_p<long double>(a, x, TReference()));
      const double got = IncompleteGamma(x, a);
      if (want < 1e-300) {
        EXPECT_LT(got, 1e-290) << a << " " << x;
        continue;
      }
      EXPECT_LT(RelErr(got, want), tolerance) << "a " << a << " x " << x << " got " << got << " want " << want;
      EXPECT_GE(got, 0);
      EXPECT_LE(got, 1);
    }
}

TEST(StatisReference, ChiSquareAtItsMeanForManyDegreesOfFreedom) {
  for (int32_t df : {5000, 100000, 10000000, 2000000000}) {
    const double want = static_cast<double>(boost::math::gamma_p<long double>(df / 2.0L, df / 2.0L, TReference()));
    EXPECT_LT(RelErr(Chi2DistriIntegral(df, df), want), 1e-9) << df;
  }
  EXPECT_NEAR(Chi2DistriIntegral(5000, 5000), 0.50266, 1e-5);
  EXPECT_NEAR(Chi2DistriIntegral(100000, 100000), 0.50059, 1e-5);
  // P(a, a) = ½ + 1/(3√(2πa)) + O(1/a) where no reference reaches.
  EXPECT_NEAR(IncompleteGamma(1e14, 1e14), 0.5 + 1 / (3 * std::sqrt(2 * M_PI * 1e14)), 1e-14);
}

TEST(StatisReference, IncompleteBetaOverParametersAndTails) {
  const double params[] = {0.5, 1.0, 3.0, 10.0, 100.0, 1e3, 1e4, 1e6, 5e8};
  for (double a : params)
    for (double b : params)
      for (double t : {-5.0, -2.0, -1.0, -0.3, 0.0, 0.3, 1.0, 2.0, 5.0}) {
        // Steps of the standard deviation about the mean.
        const double mean = a / (a + b), sd = std::sqrt(a * b / ((a + b) * (a + b) * (a + b + 1)));
        const double x = mean + t * sd;
        if (x <= 0 || x >= 1) continue;
        const double want = static_cast<double>(boost::math::ibeta<long double>(a, b, x));
        const double wantC = static_cast<double>(boost::math::ibetac<long double>(a, b, x));
        const double got = IncompleteBeta(x, a, b);
        EXPECT_LT(RelErr(got, want), tolerance) << a << " " << b << " " << x;
        // The F distribution function is the complement, taken directly.
        EXPECT_LT(RelErr(1 - got, wantC), wantC > 1e-3 ? tolerance : 1.0) << a << " " << b << " " << x;
      }
  for (double a : {1e6, 1e7, 5e8, 1e12}) EXPECT_NEAR(IncompleteBeta(0.5, a, a), 0.5, 1e-12) << a;
  EXPECT_NEAR(FDistriIntegral(1, 10000000, 10000000), 0.5, 1e-12);
  EXPECT_NEAR(FDistriIntegral(1, 1000000000, 1000000000), 0.5, 1e-12);
}

TEST(StatisReference, FDistributionLowerTailKeepsItsDigits) {
  for (double f : {1e-6, 1e-3, 0.05, 0.5}) {
    const long double d1 = 7, d2 = 12, y = d1 * f / (d1 * f + d2);
    const double want = static_cast<double>(boost::math::ibeta<long double>(d1 / 2, d2 / 2, y));
    EXPECT_LT(RelErr(FDistriIntegral(f, 7, 12), want), tolerance) << f;
  }
}

TEST(StatisReference, InvalidAndInfiniteArguments) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(IncompleteGamma(inf, 2), 1);
  EXPECT_EQ(IncompleteGamma(5, inf), 0);
  EXPECT_TRUE(std::isnan(IncompleteGamma(nan, 2)));
  EXPECT_TRUE(std::isnan(IncompleteGamma(2, nan)));
  EXPECT_EQ(Chi2DistriIntegral(inf, 3), 1);
  EXPECT_EQ(FDistriIntegral(inf, 3, 4), 1);
  for (double bad : {0.0, -1.0, inf, nan}) {
    EXPECT_TRUE(std::isnan(IncompleteBeta(0.3, bad, 2))) << bad;
    EXPECT_TRUE(std::isnan(IncompleteBeta(0.3, 2, bad))) << bad;
  }
}

TEST(StatisReference, NormalTailsAndInfinities) {
  for (double x : {-38.0, -20.0, -10.0, -9.0, -5.0, -1.0, -0.1, 0.3, 2.0, 6.0}) {
    const double want = static_cast<double>(boost::math::erfc<long double>(-x / std::sqrt(2.0L)) / 2);
    EXPECT_LT(RelErr(nDistriIntegral(x), want), 1e-9) << x;
  }
  EXPECT_NEAR(nDistriIntegral(-9), 1.1286e-19, 1e-23);
  EXPECT_NEAR(nDistriIntegral(-10), 7.62e-24, 1e-26);
  EXPECT_EQ(nDistriIntegral(std::numeric_limits<double>::infinity()), 1);
  EXPECT_EQ(nDistriIntegral(-std::numeric_limits<double>::infinity()), 0);
}

TEST(StatisReference, KolmogorovForLargeSamples) {
  // These took seconds to minutes, or asked for a matrix of 158 GB.
  EXPECT_NEAR(KSPValue(1000000, 0.001), 0.270, 5e-4);
  EXPECT_NEAR(KSQuantile(1000000, Dot05), 1.358e-3, 2e-6);
  EXPECT_NEAR(KSPValue(40000, 0.0068), 0.0493, 5e-4);
  const double p = KSPValue(2147483647, 2e-5);
  EXPECT_GT(p, 0);
  EXPECT_LT(p, 1);
  const double q = KSQuantile(2147483647, Dot01);
  EXPECT_NEAR(q * std::sqrt(2147483647.0), 1.628, 2e-3);
}

TEST(StatisReference, KolmogorovExactAndLimitingFormsMeet) {
  // 500 is the exact method's last n, 501 the limiting form's first.
  for (double x : {0.4, 0.6, 0.8, 1.0, 1.2, 1.5, 1.8}) {
    const double exact = KSPValue(500, x / std::sqrt(500.0)), limit = KSPValue(501, x / std::sqrt(501.0));
    EXPECT_NEAR(exact, limit, 5e-5) << x;
  }
  for (TSignifLevel level : {Dot20, Dot05, Dot01}) EXPECT_NEAR(KSQuantile(500, level), KSQuantile(501, level), 1e-4);
}

TEST(StatisReference, WilcoxonRefusesANaNLevel) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(WilcoxonSRQuantile(20, nan, true), -1);
  EXPECT_EQ(WilcoxonSRQuantile(200, nan, false), -1);
}

TEST(StatisReference, HistogramTotalsBeyondTheIntegerRange) {
  double chi2 = 7, p = 7;
  int32_t df = 7, s1 = 7, s2 = 7;
  const Qel_qelbase::TIntArray big{2147483647, 2147483647}, small{10, 20};
  EXPECT_EQ(PerformChi2DistComp(big, small, chi2, p, df, s1, s2), -1);
  EXPECT_EQ(s1, 0);
  EXPECT_EQ(s2, 0);
  EXPECT_EQ(PerformChi2DistComp(small, big, chi2, p, df, s1, s2), -1);
}
