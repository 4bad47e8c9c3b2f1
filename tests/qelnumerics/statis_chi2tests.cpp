// Qel_statis: the chi-square and F distribution functions and the chi-square tests,
// against closed forms, published table values and statistics worked out here.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qelnumerics/Qel_statis.h"

using namespace Qel_statis;
using Qel_qelbase::TInt2DArray;
using Qel_qelbase::TIntArray;

TEST(StatisDistributionFunctions, ChiSquare) {
  // df = 2 has the closed form 1 - exp(-x/2); the others are the 95 % points of tables.
  for (double x : {0.1, 1.0, 3.0, 7.5, 20.0}) EXPECT_NEAR(Chi2DistriIntegral(x, 2), 1 - std::exp(-x / 2), 1e-9);
  EXPECT_NEAR(Chi2DistriIntegral(3.841459, 1), 0.95, 1e-7);
  EXPECT_NEAR(Chi2DistriIntegral(18.307038, 10), 0.95, 1e-7);
  EXPECT_NEAR(Chi2DistriIntegral(124.342113, 100), 0.95, 1e-7);
  EXPECT_NEAR(Chi2DistriIntegral(1, 1), std::erf(std::sqrt(0.5)), 1e-9);
  EXPECT_EQ(Chi2DistriIntegral(0, 3), 0);
  EXPECT_EQ(Chi2DistriIntegral(-1, 3), 0);
  // No degree of freedom: no evidence, the p-value is 1.
  EXPECT_EQ(Chi2DistriIntegral(5, 0), 0);
  EXPECT_EQ(Chi2DistriIntegral(5, -1), 0);
}

TEST(StatisDistributionFunctions, F) {
  // df1 = 2: 1 - (1 + 2f/df2)^(-df2/2); equal degrees of freedom put the median at 1.
  for (double f : {0.2, 1.0, 3.5, 12.0})
    EXPECT_NEAR(FDistriIntegral(f, 2, 7), 1 - std::pow(1 + 2 * f / 7, -3.5), 1e-9) << f;
  EXPECT_NEAR(FDistriIntegral(1, 6, 6), 0.5, 1e-9);
  EXPECT_NEAR(FDistriIntegral(4.102821, 2, 10), 0.95, 1e-6);
  EXPECT_NEAR(FDistriIntegral(3.098391, 3, 20), 0.95, 1e-6);
  EXPECT_NEAR(FDistriIntegral(4.964603, 1, 10), 0.95, 1e-6);
  EXPECT_EQ(FDistriIntegral(0, 3, 4), 0);
  EXPECT_EQ(FDistriIntegral(2, 0, 4), 0);
  EXPECT_EQ(FDistriIntegral(2, 3, 0), 0);
  EXPECT_NEAR(FDistriIntegral(1.7e38, 2, 5), 1, 1e-12);
}

TEST(StatisChi2, ContingencyTable) {
  // 2 x 3 counts (first index 2 values, second 3) with margins.
  const TInt2DArray t{{10, 20, 30, 60}, {20, 15, 5, 40}, {30, 35, 35, 100}};
  double expected = 0;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) {
      const double e = t[i][3] * double(t[2][j]) / 100;
      expected += (t[i][j] - e) * (t[i][j] - e) / e;
    }
  double chi2 = 0, p = 0;
  ASSERT_EQ(Chi2OfContTab(t, chi2, p), 0);
  EXPECT_NEAR(chi2, expected, 1e-12);
  EXPECT_NEAR(p, std::exp(-expected / 2), 1e-9);  // 2 degrees of freedom
}

TEST(StatisChi2, ContingencyTableCodesAndEmptyCells) {
  double chi2 = 5, p = 5;
  EXPECT_EQ(Chi2OfContTab({{1, 2, 3}, {1, 2, 3}}, chi2, p), -1);
  EXPECT_EQ(chi2, 0);
  EXPECT_EQ(p, 0);
  EXPECT_EQ(Chi2OfContTab({{1, 2, 3}, {1, 2}, {2, 4, 6}}, chi2, p), -1);
  EXPECT_EQ(Chi2OfContTab({}, chi2, p), -1);
  // A row with no counts has expected counts 0 and is skipped.
  ASSERT_EQ(Chi2OfContTab({{5, 0, 5}, {5, 0, 5}, {10, 0, 10}}, chi2, p), 0);
  EXPECT_EQ(chi2, 0);
  EXPECT_EQ(p, 1);
}

TEST(StatisChi2, Yates) {
  double chi2 = 0, p = 0;
  ASSERT_EQ(Chi2OfContTabYates({{10, 20, 30}, {30, 40, 70}, {40, 60, 100}}, chi2, p), 0);
  EXPECT_NEAR(chi2, 150.0 * 150 * 100 / (30.0 * 70 * 40 * 60), 1e-14);
  EXPECT_NEAR(chi2, 0.4464, 1e-4);
  EXPECT_NEAR(p, 1 - std::erf(std::sqrt(chi2 / 2)), 1e-9);
  EXPECT_EQ(Chi2OfContTabYates({{10, 20}, {30, 40}}, chi2, p), -1);
  EXPECT_EQ(chi2, 0);
  // A zero margin: -2 with chi-square and p both 0.
  EXPECT_EQ(Chi2OfContTabYates({{0, 20, 20}, {0, 40, 40}, {0, 60, 60}}, chi2, p), -2);
  EXPECT_EQ(chi2, 0);
  EXPECT_EQ(p, 0);
}

TEST(StatisChi2, MedianTestOfSeparatedSamples) {
  // All of sample 1 at or below the median 5.5, all of sample 2 above.
  double chi2 = 0, p = 0, chi2Y = 0, pY = 0, pF = 0;
  ASSERT_EQ(MedianTest({1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, chi2, p, chi2Y, pY, pF), 0);
  EXPECT_NEAR(chi2, 10, 1e-12);
  EXPECT_NEAR(p, 1 - std::erf(std::sqrt(5.0)), 1e-9);
  EXPECT_NEAR(chi2Y, 20.0 * 20 * 10 / 625, 1e-12);
  EXPECT_NEAR(pY, 1 - std::erf(std::sqrt(chi2Y / 2)), 1e-9);
  EXPECT_NEAR(pF, 1.0 / 252, 1e-12);
}

TEST(StatisChi2, MedianTestOfUnevenSamples) {
  // Median of 1..7 is 4; sample 1 (1, 2, 6) has 1 above and 2 not, sample 2 (3, 4, 5, 7)
  // has 2 above and 2 not.
  double chi2 = 0, p = 0, chi2Y = 0, pY = 0, pF = 0;
  ASSERT_EQ(MedianTest({1, 6, 2}, {3, 7, 5, 4}, chi2, p, chi2Y, pY, pF), 0);
  const double e[2][2] = {{3 * 3 / 7.0, 3 * 4 / 7.0}, {4 * 3 / 7.0, 4 * 4 / 7.0}};
  const double o[2][2] = {{1, 2}, {2, 2}};
  double expected = 0;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) expected += (o[i][j] - e[i][j]) * (o[i][j] - e[i][j]) / e[i][j];
  EXPECT_NEAR(chi2, expected, 1e-12);
  EXPECT_NEAR(chi2Y, (std::fabs(1 * 2 - 2 * 2) - 3.5) * (std::fabs(1 * 2 - 2 * 2) - 3.5) * 7 / (3.0 * 4 * 3 * 4),
              1e-12);
  // Fisher along a (R0 = 3 the smallest margin): P(a <= 1) = (4 + 18)/35, P(a >= 1) = 31/35.
  EXPECT_NEAR(pF, std::min(22.0 / 35, 31.0 / 35), 1e-12);
}

TEST(StatisChi2, MedianTestCodes) {
  double chi2 = 1, p = 1, chi2Y = 1, pY = 1, pF = 0;
  EXPECT_EQ(MedianTest({1, 2, 3}, {}, chi2, p, chi2Y, pY, pF), -1);
  EXPECT_EQ(pF, -1);
  EXPECT_EQ(chi2, 0);
  EXPECT_EQ(MedianTest({}, {1}, chi2, p, chi2Y, pY, pF), -1);
  // No value above the median: Yates cannot be formed.
  ASSERT_EQ(MedianTest({4, 4, 4}, {4, 4}, chi2, p, chi2Y, pY, pF), -2);
  EXPECT_EQ(chi2Y, 0);
  EXPECT_EQ(pY, 0);
  EXPECT_NEAR(pF, 1, 1e-12);
  // More than 1000 values: Fisher's test fails, pF stays -1.
  std::vector<double> a(600), b(600);
  for (int i = 0; i < 600; ++i) a[i] = i, b[i] = i + 0.5;
  ASSERT_EQ(MedianTest(a, b, chi2, p, chi2Y, pY, pF), 0);
  EXPECT_EQ(pF, -1);
  EXPECT_GT(p, 0.5);
}

TEST(StatisChi2, DistributionComparisonPoolsBins) {
  const TIntArray h1{3, 4, 10, 2, 8}, h2{2, 4, 7, 3, 9};
  double chi2 = 0, p = 0;
  int32_t df = 0, s1 = 0, s2 = 0;
  ASSERT_EQ(PerformChi2DistComp(h1, h2, chi2, p, df, s1, s2), 0);
  EXPECT_EQ(s1, 27);
  EXPECT_EQ(s2, 25);
  // Pools (3 + 4, 2 + 4), (10, 7) and (2 + 8, 3 + 9).
  const double f1 = std::sqrt(25.0 / 27), f2 = std::sqrt(27.0 / 25);
  auto term = [&](double c1, double c2) { return (c1 * f1 - c2 * f2) * (c1 * f1 - c2 * f2) / c2; };
  EXPECT_NEAR(chi2, term(7, 6) + term(10, 7) + term(10, 12), 1e-12);
  EXPECT_EQ(df, 2);
  EXPECT_NEAR(p, std::exp(-chi2 / 2), 1e-9);
}

TEST(StatisChi2, DistributionComparisonEdgeCases) {
  double chi2 = 9, p = 9;
  int32_t df = 9, s1 = 0, s2 = 0;
  ASSERT_EQ(PerformChi2DistComp({4, 8, 9, 3}, {4, 8, 9, 3}, chi2, p, df, s1, s2), 0);
  EXPECT_NEAR(chi2, 0, 1e-24);
  EXPECT_EQ(df, 2);
  EXPECT_NEAR(p, 1, 1e-12);
  EXPECT_EQ(PerformChi2DistComp({4, 8, 9}, {4, 8, 9, 3}, chi2, p, df, s1, s2), -1);
  EXPECT_EQ(s1, 21);
  EXPECT_EQ(s2, 21);
  EXPECT_EQ(PerformChi2DistComp({0, 0}, {4, 8, 9}, chi2, p, df, s1, s2), -3);
  EXPECT_EQ(PerformChi2DistComp({}, {}, chi2, p, df, s1, s2), -3);
  EXPECT_EQ(s1, 0);
  // One pool only: no degree of freedom, p 1.
  ASSERT_EQ(PerformChi2DistComp({1, 2}, {3, 1}, chi2, p, df, s1, s2), 0);
  EXPECT_EQ(df, 0);
  EXPECT_EQ(p, 1);
  // A last pool without counts of histogram 2 (a negative count) joins the one before
  // instead of dividing by 0.
  ASSERT_EQ(PerformChi2DistComp({5, 2, 3}, {6, 1, -1}, chi2, p, df, s1, s2), 0);
  EXPECT_TRUE(std::isfinite(chi2));
  EXPECT_EQ(df, 0);
}
