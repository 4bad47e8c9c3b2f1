// Qel_statis: the t, chi-square and F densities, and TRandGen, the random numbers of a
// tabulated distribution. Samples are drawn from a fixed seed of the platform's generator
// and judged by a chi-square goodness-of-fit test.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "platform/plat_random.h"
#include "qelnumerics/Qel_statis.h"

using namespace Qel_statis;

namespace {

constexpr double pi = std::numbers::pi;

// Simpson's rule with n (even) intervals.
double Integrate(const std::function<double(double)>& f, double a, double b, int n = 4000) {
  const double h = (b - a) / n;
  double s = f(a) + f(b);
  for (int i = 1; i < n; ++i) s += (i % 2 ? 4 : 2) * f(a + i * h);
  return s * h / 3;
}

// The p-value of a chi-square statistic with df degrees of freedom.
double Chi2PValue(double stat, int df) { return 1 - IncompleteGamma(stat / 2, df / 2.0); }

// Chi-square goodness of fit of Count draws of Gen, grouped into the bins of
// IndexOfLambda, against the expected probability of each bin (summing to 1).
double FitPValue(TRandGen& Gen, const std::vector<double>& Expected, int Count) {
  std::vector<int> observed(Expected.size(), 0);
  for (int i = 0; i < Count; ++i) {
    const double x = Gen.GetRandNum();
    const int bin = Gen.IndexOfLambda(x);
    EXPECT_GE(bin, 1);
    EXPECT_LE(bin, static_cast<int>(Expected.size()));
    if (bin >= 1 && bin <= static_cast<int>(Expected.size())) ++observed[bin - 1];
  }
  double stat = 0;
  int df = -1;
  for (size_t i = 0; i < Expected.size(); ++i) {
    const double e = Expected[i] * Count;
    if (e <= 0) {
      EXPECT_EQ(observed[i], 0) << "draw in a bin of no probability: " << i + 1;
      continue;
    }
    stat += (observed[i] - e) * (observed[i] - e) / e;
    ++df;
  }
  return Chi2PValue(stat, df);
}

}  // namespace

// ---- Densities ----

TEST(StatisDensities, ClosedForms) {
  for (double x : {-3.0, -0.5, 0.0, 0.7, 2.0, 10.0}) {
    EXPECT_NEAR(tDistriDensity(x, 1), 1 / (pi * (1 + x * x)), 1e-9) << x;
    EXPECT_NEAR(tDistriDensity(x, 2), std::pow(2 + x * x, -1.5), 1e-9) << x;
    // Many degrees of freedom: the normal density.
    EXPECT_NEAR(tDistriDensity(x, 1000000), nDistriDensity(x), 2e-6) << x;
  }
  for (double x : {0.1, 1.0, 3.5, 20.0}) {
    EXPECT_NEAR(Chi2DistriDensity(x, 2), 0.5 * std::exp(-x / 2), 1e-9) << x;
    EXPECT_NEAR(Chi2DistriDensity(x, 4), x * std::exp(-x / 2) / 4, 1e-9) << x;
    EXPECT_NEAR(FDistriDensity(x, 2, 2), 1 / ((1 + x) * (1 + x)), 1e-9) << x;
    // F(1, ν) is the square of t(ν).
    EXPECT_NEAR(FDistriDensity(x, 1, 7), tDistriDensity(std::sqrt(x), 7) / std::sqrt(x), 1e-9) << x;
  }
}

TEST(StatisDensities, EndsAndInvalidDegreesOfFreedom) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(Chi2DistriDensity(0, 1), inf);
  EXPECT_EQ(Chi2DistriDensity(0, 2), 0.5);
  EXPECT_EQ(Chi2DistriDensity(0, 3), 0);
  EXPECT_EQ(Chi2DistriDensity(-0.1, 2), 0);
  EXPECT_EQ(Chi2DistriDensity(inf, 2), 0);
  EXPECT_EQ(FDistriDensity(0, 1, 5), inf);
  EXPECT_EQ(FDistriDensity(0, 2, 5), 1);
  EXPECT_EQ(FDistriDensity(0, 3, 5), 0);
  EXPECT_EQ(FDistriDensity(-1, 3, 5), 0);
  EXPECT_EQ(FDistriDensity(inf, 3, 5), 0);
  EXPECT_EQ(tDistriDensity(inf, 3), 0);
  EXPECT_EQ(tDistriDensity(1, 0), 0);
  EXPECT_EQ(Chi2DistriDensity(1, 0), 0);
  EXPECT_EQ(FDistriDensity(1, 0, 3), 0);
  EXPECT_EQ(FDistriDensity(1, 3, -1), 0);
  EXPECT_TRUE(std::isnan(tDistriDensity(NAN, 3)));
  EXPECT_EQ(Chi2DistriDensity(NAN, 3), 0);
}

TEST(StatisDensities, IntegrateToTheDistributionFunctions) {
  // ∫ chi-square density = P(df/2, x/2); ∫ F density = I_{d1x/(d1x+d2)}(d1/2, d2/2);
  // ∫ t density from 0 = (1 - I_{ν/(ν+x²)}(ν/2, 1/2))/2. The first two are integrated
  // over s = √u, which smooths their root-like rise at 0.
  for (int df : {3, 5, 12}) {
    const double x = 1.7 * df;
    EXPECT_NEAR(Integrate([df](double s) { return Chi2DistriDensity(s * s, df) * 2 * s; }, 0, std::sqrt(x)),
                IncompleteGamma(x / 2, df / 2.0), 1e-8)
        << df;
  }
  for (auto [d1, d2] : {std::pair{3, 4}, {5, 20}, {12, 9}}) {
    const double x = 2.2;
    EXPECT_NEAR(
        Integrate([d1 = d1, d2 = d2](double s) { return FDistriDensity(s * s, d1, d2) * 2 * s; }, 0, std::sqrt(x)),
        IncompleteBeta(d1 * x / (d1 * x + d2), d1 / 2.0, d2 / 2.0), 1e-8)
        << d1 << " " << d2;
  }
  for (int df : {1, 4, 30}) {
    const double x = 2.5;
    EXPECT_NEAR(Integrate([df](double u) { return tDistriDensity(u, df); }, 0, x),
                (1 - IncompleteBeta(df / (df + x * x), df / 2.0, 0.5)) / 2, 1e-8)
        << df;
  }
}

// ---- TRandGen: table ----

TEST(RandGen, Defaults) {
  TRandGen g;
  EXPECT_EQ(g.Resolution(), 500);
  EXPECT_EQ(g.LowBorder(), 0);
  EXPECT_EQ(g.HighBorder(), 0);
  for (int i = 1; i <= 500; ++i) ASSERT_EQ(g.Probability(i), 1.0) << i;
  EXPECT_EQ(g.Random(), 0);
  EXPECT_EQ(g.Random(), 0);
}

TEST(RandGen, ResolutionIsClampedAndResetsTheHeights) {
  TRandGen g;
  g.SetProbability(3, 0.25);
  for (auto [asked, got] : {std::pair{5, 10}, {10000, 4000}, {-3, 10}, {777, 777}}) {
    g.SetProbability(3, 0.25);
    g.SetResolution(asked);
    EXPECT_EQ(g.Resolution(), got) << asked;
    EXPECT_EQ(g.Probability(3), 1.0) << asked;
    EXPECT_EQ(g.Probability(got), 1.0) << asked;
    EXPECT_EQ(g.Probability(got + 1), 0) << asked;
  }
}

TEST(RandGen, ProbabilityIsClampedAndIgnoredOutside) {
  TRandGen g;
  g.SetProbability(3, 1.7);
  EXPECT_EQ(g.Probability(3), 1.0);
  g.SetProbability(3, -0.2);
  EXPECT_EQ(g.Probability(3), 0.0);
  g.SetProbability(3, 0.4);
  EXPECT_EQ(g.Probability(3), 0.4);
  g.SetProbability(0, 0.5);
  g.SetProbability(501, 0.5);
  EXPECT_EQ(g.Probability(0), 0);
  EXPECT_EQ(g.Probability(4001), 0);
  EXPECT_EQ(g.Probability(1), 1.0);
  EXPECT_EQ(g.Probability(500), 1.0);
}

TEST(RandGen, LambdaAndItsIndex) {
  TRandGen g;
  g.SetResolution(10);
  g.SetHighBorder(10);
  EXPECT_EQ(g.Lambda(1), 0);
  EXPECT_EQ(g.Lambda(10), 9);
  EXPECT_EQ(g.Lambda(11), 10);
  EXPECT_EQ(g.Lambda(0), 0);
  EXPECT_EQ(g.Lambda(-4), 0);
  const struct {
    double lambda;
    int index;
  } table[] = {{9.99, 10}, {10, 11}, {-0.1, 0}, {0, 1}, {0.999, 1}, {1, 2}, {5.5, 6}, {10.01, 11}};
  for (const auto& t : table) EXPECT_EQ(g.IndexOfLambda(t.lambda), t.index) << t.lambda;
  // The middle of every bin lies in that bin.
  g.SetResolution(4000);
  g.SetLowBorder(-3.3);
  g.SetHighBorder(7.1);
  const double half = 10.4 / 4000 / 2;
  for (int i = 1; i <= 4000; ++i) ASSERT_EQ(g.IndexOfLambda(g.Lambda(i) + half), i) << i;
  // Degenerate borders and NaN do not reach a division by zero.
  g.SetLowBorder(2);
  g.SetHighBorder(2);
  EXPECT_EQ(g.IndexOfLambda(2), 1);
  EXPECT_EQ(g.IndexOfLambda(1.9), 0);
  EXPECT_EQ(g.IndexOfLambda(2.1), 4001);
  EXPECT_EQ(g.IndexOfLambda(NAN), 0);
  // Borders whose difference overflows a Double.
  g.SetLowBorder(-1e308);
  g.SetHighBorder(1e308);
  EXPECT_EQ(g.IndexOfLambda(0), 2001);
  EXPECT_EQ(g.IndexOfLambda(1e308), 4001);
}

TEST(RandGen, NormalizeAndStandardize) {
  TRandGen g;
  g.SetResolution(10);
  EXPECT_TRUE(g.Standardize());  // all 1: unchanged
  g.Normalize();                 // constant heights: unchanged
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(g.Probability(i), 1.0);
  for (int i = 1; i <= 10; ++i) g.SetProbability(i, 0);
  EXPECT_FALSE(g.Standardize());
  for (int i = 1; i <= 10; ++i) g.SetProbability(i, 0.1 * i - 0.05);
  EXPECT_TRUE(g.Standardize());
  EXPECT_DOUBLE_EQ(g.Probability(10), 1.0);
  EXPECT_DOUBLE_EQ(g.Probability(1), 0.05 / 0.95);
  g.Normalize();
  EXPECT_DOUBLE_EQ(g.Probability(1), 0.0);
  EXPECT_DOUBLE_EQ(g.Probability(10), 1.0);
  EXPECT_NEAR(g.Probability(4), 1.0 / 3, 1e-15);
}

TEST(RandGen, PresetsWriteTheDensityAtEachBinStart) {
  TRandGen g;
  g.SetResolution(40);
  g.SetLowBorder(-2);
  g.SetHighBorder(8);
  const struct {
    const char* name;
    std::function<void()> preset;
    std::function<double(double)> height;
  } table[] = {
      {"normal", [&] { g.NormalDistri(1.5, 2); }, [](double x) { return std::exp(-(x - 1.5) * (x - 1.5) / 8); }},
      {"t", [&] { g.tDistri(3); }, [](double x) { return tDistriDensity(x, 3); }},
      {"chi2", [&] { g.Chi2Distri(3); }, [](double x) { return x < 0 ? 0 : Chi2DistriDensity(x, 3); }},
      {"F", [&] { g.FDistri(2, 6); }, [](double x) { return x <= 0 ? 0 : FDistriDensity(x, 2, 6); }},
      {"Weibull", [&] { g.WeibullDistri(1.5, 2); }, [](double x) { return WeibullDensity(x, 1.5, 2); }},
      {"uniform", [&] { g.UniformDistri(); }, [](double) { return 1.0; }},
  };
  for (const auto& t : table) {
    t.preset();
    for (int i = 1; i <= 40; ++i) ASSERT_DOUBLE_EQ(g.Probability(i), t.height(g.Lambda(i))) << t.name << " " << i;
  }
  // Bins left of 0 stay 0; the F preset leaves the bin starting at exactly 0 at 0 too,
  // where the chi-square density of df 2 is 0.5.
  g.Chi2Distri(2);
  EXPECT_EQ(g.Probability(1), 0);
  EXPECT_EQ(g.Probability(8), 0);
  EXPECT_EQ(g.Lambda(9), 0);
  EXPECT_EQ(g.Probability(9), 0.5);
  g.FDistri(2, 6);
  EXPECT_EQ(g.Probability(9), 0);
  EXPECT_GT(g.Probability(10), 0);
}

// ---- TRandGen: drawing ----

TEST(RandGen, SamplesFollowTheInterpolatedTable) {
  // A table with a gap of zero heights, a step and a peak: within a bin the chance runs
  // linearly from its height to the next one's, and the last bin falls to 0.
  plat::RandSeed = 20261214;
  TRandGen g;
  g.SetResolution(20);
  g.SetLowBorder(-1);
  g.SetHighBorder(3);
  const double h[20] = {0.2, 0.4, 0.6, 0.8, 1.0, 0.5, 0.0, 0.0,  0.0, 0.3,
                        0.3, 0.3, 0.9, 0.1, 0.7, 0.7, 0.2, 0.05, 0.6, 0.8};
  for (int i = 0; i < 20; ++i) g.SetProbability(i + 1, h[i]);
  std::vector<double> expected(20);
  double total = 0;
  for (int i = 0; i < 20; ++i) total += expected[i] = (h[i] + (i < 19 ? h[i + 1] : 0)) / 2;
  for (double& e : expected) e /= total;
  EXPECT_GT(FitPValue(g, expected, 200000), 0.001);
}

TEST(RandGen, PresetSamplesFollowTheirDistribution) {
  // Bins of 0.04 over most of the mass; expected counts from the distribution functions,
  // grouped into 20 classes and conditioned on the interval.
  struct Case {
    const char* name;
    double lo, hi;
    std::function<void(TRandGen&)> preset;
    std::function<double(double)> cdf;
  };
  const Case cases[] = {
      {"chi2 df 4", 0, 20, [](TRandGen& g) { g.Chi2Distri(4); }, [](double x) { return IncompleteGamma(x / 2, 2); }},
      {"normal", -5, 5, [](TRandGen& g) { g.NormalDistri(0, 1); }, [](double x) { return nDistriIntegral(x); }},
      {"F 5, 10", 0, 20, [](TRandGen& g) { g.FDistri(5, 10); },
       [](double x) { return x <= 0 ? 0 : IncompleteBeta(5 * x / (5 * x + 10), 2.5, 5); }},
  };
  plat::RandSeed = 4711;
  for (const auto& c : cases) {
    TRandGen g;
    g.SetLowBorder(c.lo);
    g.SetHighBorder(c.hi);
    c.preset(g);
    ASSERT_TRUE(g.Standardize()) << c.name;
    const int groups = 20, n = 100000;
    std::vector<int> observed(groups, 0);
    const double width = (c.hi - c.lo) / groups;
    for (int i = 0; i < n; ++i) {
      const double x = g.Random();
      ASSERT_GE(x, c.lo) << c.name;
      ASSERT_LT(x, c.hi) << c.name;
      ++observed[std::min(groups - 1, static_cast<int>((x - c.lo) / width))];
    }
    const double mass = c.cdf(c.hi) - c.cdf(c.lo);
    double stat = 0;
    int df = -1;
    for (int k = 0; k < groups; ++k) {
      const double e = (c.cdf(c.lo + (k + 1) * width) - c.cdf(c.lo + k * width)) / mass * n;
      if (e < 5) continue;  // far tails: too few draws expected to judge
      stat += (observed[k] - e) * (observed[k] - e) / e;
      ++df;
    }
    EXPECT_GT(Chi2PValue(stat, df), 0.001) << c.name << " chi2 " << stat << " df " << df;
  }
}

TEST(RandGen, AllZeroHeightsRaiseInsteadOfReturningAnUnacceptedDraw) {
  TRandGen g;
  g.SetName("Gen1");
  g.SetResolution(10);
  g.SetHighBorder(1);
  for (int i = 1; i <= 10; ++i) g.SetProbability(i, 0);
  try {
    g.GetRandNum();
    FAIL() << "no exception";
  } catch (const EQELStatisError& e) {
    EXPECT_STREQ(e.what(), "Component \"Gen1\": all probabilities are 0");
  }
  // Heights so small that no point of 100001 is accepted fail the same way.
  for (int i = 1; i <= 10; ++i) g.SetProbability(i, 1e-12);
  try {
    g.Random();
    FAIL() << "no exception";
  } catch (const EQELStatisError& e) {
    EXPECT_STREQ(e.what(), "Component \"Gen1\": no number accepted in 100001 draws");
  }
  // One bin with a height is enough: every number comes from it (or the rise into it).
  g.SetProbability(5, 1);
  plat::RandSeed = 99;
  for (int i = 0; i < 1000; ++i) {
    const double x = g.Random();
    ASSERT_GE(x, 0.3) << i;
    ASSERT_LT(x, 0.5) << i;
  }
}
