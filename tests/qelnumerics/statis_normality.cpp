// Qel_statis: the Kolmogorov-Smirnov and Lilliefors normality tests and Kolmogorov's
// distribution, against exact formulas, published values and data of known outcome.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <vector>

#include "qelnumerics/Qel_statis.h"
#include "qelnumerics/Qel_vector.h"

using namespace Qel_statis;
using Qel_vector::TVector;

namespace {

std::unique_ptr<TVector> MakeVector(const std::vector<double>& values) {
  auto v = std::make_unique<TVector>();
  v->SetVecSize(static_cast<int32_t>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) v->SetElem(static_cast<int32_t>(i + 1), values[i]);
  return v;
}

std::vector<double> Elements(const TVector& v) {
  std::vector<double> out;
  for (int32_t i = 1; i <= v.NrOfElem(); ++i) out.push_back(v.Elem(i));
  return out;
}

double Phi(double x) { return 0.5 * std::erfc(-x / std::numbers::sqrt2); }

// P(Dn >= d) for d >= ½, where the two one-sided excesses exclude each other: twice
// Smirnov's exact tail of the one-sided statistic.
double TwoSidedTailAboveHalf(int n, double d) {
  double sum = 0;
  for (int j = 0; j <= static_cast<int>(std::floor(n * (1 - d))); ++j) {
    const double lnC = std::lgamma(n + 1.0) - std::lgamma(j + 1.0) - std::lgamma(n - j + 1.0);
    sum += std::exp(lnC) * std::pow(1 - d - static_cast<double>(j) / n, n - j) *
           std::pow(d + static_cast<double>(j) / n, j - 1);
  }
  return 2 * d * sum;
}

// x_i = Φ^-1((i - ½)/n), sorted: a sample as normal as n values can be.
std::vector<double> NormalScores(int n) {
  std::vector<double> x;
  for (int i = 1; i <= n; ++i) x.push_back(nDistriQuantile((i - 0.5) / n));
  return x;
}

}  // namespace

TEST(StatisKolmogorov, TableAndAsymptoticCriticalValues) {
  EXPECT_EQ(KolmogSmir1SampleTestStat(1, Dot20), 0.900);
  EXPECT_EQ(KolmogSmir1SampleTestStat(10, Dot01), 0.49);
  EXPECT_EQ(KolmogSmir1SampleTestStat(20, Dot15), 0.246);
  EXPECT_DOUBLE_EQ(KolmogSmir1SampleTestStat(25, Dot05), 0.2716);
  EXPECT_DOUBLE_EQ(KolmogSmir1SampleTestStat(100, Dot20), 0.1073);
  EXPECT_EQ(KolmogSmir1SampleTestStat(10, static_cast<TSignifLevel>(5)), -1);
  EXPECT_EQ(KolmogSmir1SampleTestStat(0, Dot05), -1);
}

TEST(StatisKolmogorov, PValueMatchesExactFormulas) {
  // One observation: P(D1 >= d) = 2(1 - d) above ½.
  EXPECT_NEAR(KSPValue(1, 0.9), 0.2, 1e-12);
  EXPECT_NEAR(KSPValue(1, 0.6), 0.8, 1e-12);
  // (Where n d² > 7.24 the asymptotic form takes over.)
  for (int n : {2, 5, 10, 20})
    for (double d : {0.51, 0.6, 0.75, 0.85})
      if (n * d * d <= 7.24) {
        EXPECT_NEAR(KSPValue(n, d), TwoSidedTailAboveHalf(n, d), 1e-12) << n << " " << d;
      }
  // Between 1/(2n) and 1/n: P(Dn < d) = n! (2d - 1/n)^n.
  EXPECT_NEAR(KSPValue(3, 0.25), 1 - 6 * std::pow(0.5 - 1.0 / 3, 3), 1e-14);
  EXPECT_NEAR(KSPValue(10, 0.08), 1 - std::tgamma(11.0) * std::pow(0.16 - 0.1, 10), 1e-14);
  // Published exact values of the distribution: P(D10 >= 0.40925) = 0.05 and
  // P(D20 >= 0.29408) = 0.05; Kolmogorov's limit P(√n Dn >= 1.3581) = 0.05.
  EXPECT_NEAR(KSPValue(10, 0.40925), 0.05, 2e-5);
  EXPECT_NEAR(KSPValue(20, 0.29408), 0.05, 2e-5);
  EXPECT_NEAR(KSPValue(1000, 1.3581 / std::sqrt(1000.0)), 0.05, 2e-3);
  // The asymptotic branches.
  EXPECT_NEAR(KSPValue(50, 0.4), 2 * std::exp(-(2.000071 + 0.331 / std::sqrt(50.0) + 1.409 / 50) * 8), 1e-15);
  EXPECT_NEAR(KSPValue(400, 0.1), 2 * std::exp(-(2.000071 + 0.331 / 20 + 1.409 / 400) * 4), 1e-15);
  EXPECT_EQ(KSPValue(10, 0), 1);
  EXPECT_EQ(KSPValue(10, -0.5), 1);
  EXPECT_EQ(KSPValue(10, 1), 0);
  EXPECT_EQ(KSPValue(0, 0.5), -1);
  // Falls with D.
  double last = 1;
  for (double d = 0.02; d < 0.6; d += 0.02) {
    const double p = KSPValue(15, d);
    EXPECT_LE(p, last) << d;
    last = p;
  }
}

TEST(StatisKolmogorov, QuantileInvertsThePValue) {
  const double alpha[5] = {0.20, 0.15, 0.10, 0.05, 0.01};
  for (int n : {1, 3, 10, 20, 50, 200})
    for (int l = 0; l < 5; ++l) {
      const double D = KSQuantile(n, static_cast<TSignifLevel>(l));
      EXPECT_NEAR(KSPValue(n, D), alpha[l], 1e-4) << n << " " << l;
    }
  EXPECT_NEAR(KSQuantile(10, Dot05), 0.40925, 2e-4);
  EXPECT_EQ(KSQuantile(10, static_cast<TSignifLevel>(-1)), -1);
  EXPECT_EQ(KSQuantile(0, Dot05), -1);
}

TEST(StatisKolmogorov, NormalityTest) {
  auto one = MakeVector({0});
  EXPECT_DOUBLE_EQ(PerformKSNormalityTest(one.get(), true), 0.5);

  auto three = MakeVector({1, -1, 0});
  EXPECT_NEAR(PerformKSNormalityTest(three.get(), false), 1.0 / 3 - Phi(-1), 1e-8);
  EXPECT_EQ(Elements(*three), (std::vector<double>{-1, 0, 1}));

  // Sorted data are taken as they are, and left alone.
  auto asGiven = MakeVector({1, -1, 0});
  PerformKSNormalityTest(asGiven.get(), true);
  EXPECT_EQ(Elements(*asGiven), (std::vector<double>{1, -1, 0}));

  // Normal scores fit within half a step; shifted by one they are rejected.
  auto scores = MakeVector(NormalScores(50));
  const double D = PerformKSNormalityTest(scores.get(), true);
  EXPECT_NEAR(D, 0.01, 1e-7);
  EXPECT_GT(KSPValue(50, D), 0.99);
  std::vector<double> shifted = NormalScores(50);
  for (double& x : shifted) x += 1;
  auto moved = MakeVector(shifted);
  const double Dm = PerformKSNormalityTest(moved.get(), true);
  EXPECT_GT(Dm, KolmogSmir1SampleTestStat(50, Dot01));
  EXPECT_LT(KSPValue(50, Dm), 1e-6);

  EXPECT_EQ(PerformKSNormalityTest(nullptr, false), -1);
  EXPECT_EQ(PerformLillieforsTest(nullptr, false), -1);
}

TEST(StatisLilliefors, TestStandardisesAndJudges) {
  // Scale and location do not matter: the vector is standardised in place first.
  std::vector<double> x = NormalScores(40);
  std::vector<double> scaled;
  for (int i = 39; i >= 0; --i) scaled.push_back(100 + 7 * x[static_cast<size_t>(i)]);
  auto data = MakeVector(scaled);
  const double D = PerformLillieforsTest(data.get(), false);
  double mean = 0, var = 0;
  data->MeanVar(1, 40, mean, var);
  EXPECT_NEAR(mean, 0, 1e-12);
  EXPECT_NEAR(var, 1, 1e-12);
  for (int i = 2; i <= 40; ++i) EXPECT_LE(data->Elem(i - 1), data->Elem(i));
  EXPECT_LT(D, 0.03);
  EXPECT_GT(LillieforsPValue(40, D), 0.2);

  // Exponential scores are far from normal.
  std::vector<double> e;
  for (int i = 1; i <= 100; ++i) e.push_back(-std::log(1 - (i - 0.5) / 100));
  auto skewed = MakeVector(e);
  const double De = PerformLillieforsTest(skewed.get(), true);
  EXPECT_GT(De, LillieforsQuantile(100, 0.01));
  EXPECT_LT(LillieforsPValue(100, De), 0.01);
}

TEST(StatisLilliefors, PValueAndQuantile) {
  EXPECT_EQ(LillieforsPValue(5, 0.2), -1);
  EXPECT_EQ(LillieforsPValue(10, 0), 1);
  // Dallal and Wilkinson's formula as published.
  const double m = 20 + 2.78019;
  EXPECT_NEAR(LillieforsPValue(20, 0.2),
              std::exp(-7.01256 * 0.04 * m + 2.99587 * 0.2 * std::sqrt(m) - 0.122119 + 0.97498 / std::sqrt(20.0) +
                       1.67997 / 20),
              1e-15);
  // Beyond n = 100 the statistic is rescaled to n = 100.
  EXPECT_NEAR(LillieforsPValue(400, 0.05), LillieforsPValue(100, 0.05 * std::pow(4.0, 0.49)), 1e-15);
  // Published critical values of Lilliefors' statistic at 5 %: about 0.886/√n for large
  // n; 0.19 for n = 20.
  EXPECT_NEAR(LillieforsQuantile(20, 0.05), 0.19, 0.005);
  EXPECT_NEAR(LillieforsQuantile(400, 0.05) * 20, 0.886, 0.02);
  // The two approximations agree at the conventional levels (within 40 % at 1 %).
  for (int n : {10, 30, 80})
    for (double a : {0.1, 0.05, 0.01})
      EXPECT_NEAR(LillieforsPValue(n, LillieforsQuantile(n, a)), a, 0.4 * a) << n << " " << a;
  EXPECT_EQ(LillieforsQuantile(-5, 0.05), -1);
}
