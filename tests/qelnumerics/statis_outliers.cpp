// Qel_statis: Dean-Dixon and Grubbs outlier tests, the Durbin-Watson statistic and
// bounds, and the Wilcoxon signed-rank critical values, against published values.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "qelnumerics/Qel_statis.h"
#include "qelnumerics/Qel_vector.h"

using namespace Qel_statis;
using Qel_vector::TVector;

namespace {

// Builds a TVector whose elements are 1-based: the size is set first, then values go to positions
// 1, 2, …, so that {1, 100, 2, 3} puts 100 at Elem(2), the position the tests expect back.
std::unique_ptr<TVector> MakeVector(std::initializer_list<double> values) {
  auto v = std::make_unique<TVector>();
  v->SetVecSize(static_cast<int32_t>(values.size()));
  int32_t i = 1;
  for (double x : values) v->SetElem(i++, x);
  return v;
}

// Copies positions 1 to NrOfElem into a std::vector so that whole contents can be compared at
// once, for example to show that a test left its input unsorted.
std::vector<double> Elements(const TVector& v) {
  std::vector<double> out;
  for (int32_t i = 1; i <= v.NrOfElem(); ++i) out.push_back(v.Elem(i));
  return out;
}

}  // namespace

// The nine columns are read by casting j to TSignifLevelEx, so enumerators 0 to 8 must run from
// the strictest level, whose critical value is largest, to the loosest.
TEST(StatisDeanDixon, PublishedRowsAndRange) {
  const struct {
    int n;
    double v[9];
  } rows[] = {{3, {0.999, 0.998, 0.994, 0.988, 0.976, 0.941, 0.886, 0.782, 0.501}},
              {7, {0.763, 0.731, 0.681, 0.636, 0.587, 0.507, 0.433, 0.344, 0.184}},
              {8, {0.799, 0.769, 0.724, 0.682, 0.633, 0.554, 0.480, 0.386, 0.211}},
              {11, {0.770, 0.746, 0.708, 0.674, 0.636, 0.575, 0.518, 0.445, 0.304}},
              {14, {0.732, 0.708, 0.672, 0.640, 0.603, 0.546, 0.491, 0.422, 0.287}},
              {25, {0.574, 0.550, 0.517, 0.489, 0.457, 0.406, 0.359, 0.302, 0.197}},
              {100, {0.387, 0.368, 0.341, 0.317, 0.292, 0.253, 0.219, 0.179, 0.111}}};
  for (const auto& r : rows)
    for (int j = 0; j < 9; ++j)
      EXPECT_EQ(DeanDixonCriticalValues(r.n, static_cast<TSignifLevelEx>(j)), r.v[j]) << r.n << " " << j;
  // Sizes outside 3 to 100 give -1 here, while DeanDixonTest raises on them.
  EXPECT_EQ(DeanDixonCriticalValues(2, Dot050), -1);
  EXPECT_EQ(DeanDixonCriticalValues(101, Dot050), -1);
  // Each column falls with n within a ratio's range, and each row falls with the level.
  for (int n = 3; n <= 100; ++n)
    for (int j = 1; j < 9; ++j)
      EXPECT_LT(DeanDixonCriticalValues(n, static_cast<TSignifLevelEx>(j)),
                DeanDixonCriticalValues(n, static_cast<TSignifLevelEx>(j - 1)))
          << n;
  // The check starts at 15 so that both n - 1 and n lie where one ratio is used; at a change of
  // ratio a column can rise, as from n = 7 (0.681) to n = 8 (0.724) in the third column.
  for (int n = 15; n <= 100; ++n) EXPECT_LE(DeanDixonCriticalValues(n, Dot050), DeanDixonCriticalValues(n - 1, Dot050));
  EXPECT_EQ(NumericSigLevel[Dot001], 0.001);
  EXPECT_EQ(NumericSigLevel[Dot500], 0.5);
}

TEST(StatisDeanDixon, FindsTheOutlierWithoutChangingTheData) {
  double ratio = -1;
  // Sorted, the data are 1, 2, 3, 100: the gap 100 - 3 = 97 over the range 100 - 1 = 99 gives
  // 97/99, and the result 2 is the candidate's position in the unsorted input.
  auto high = MakeVector({1, 100, 2, 3});
  EXPECT_EQ(DeanDixonTest(high.get(), Dot050, ratio), 2);
  EXPECT_NEAR(ratio, 97.0 / 99.0, 1e-15);
  EXPECT_EQ(Elements(*high), (std::vector<double>{1, 100, 2, 3}));

  // A low candidate; the ratio r22 (n >= 14) skips the nearest neighbour, so that a
  // repeated candidate is still found, at its first position.
  auto low = MakeVector({10, 11, 12, 10.5, -50, 12.5, 10.2, 11.2, 12.2, 10.7, 11.7, 12.7, 11.1, -50, 11.4});
  // Sorted, the two -50 come first; r22 = (x3 - x1)/(x13 - x1) = (10 + 50)/(12.2 + 50), and
  // position 5 is the first of the equal candidates.
  EXPECT_EQ(DeanDixonTest(low.get(), Dot010, ratio), 5);
  EXPECT_NEAR(ratio, (10 - -50.0) / (12.2 - -50.0), 1e-12);

  // Both ratios 0; equal ratios pick the low end; no outlier below the critical value.
  auto flat = MakeVector({5, 5, 5});
  // With all values equal the range is 0, yet the ratio comes back as 0 and no outlier is
  // reported.
  EXPECT_EQ(DeanDixonTest(flat.get(), Dot050, ratio), 0);
  EXPECT_EQ(ratio, 0);
  auto even = MakeVector({1, 2, 3, 4, 5, 6});
  // Both ends give (2 - 1)/(6 - 1) = (6 - 5)/(6 - 1) = 0.2, which stays below the critical value,
  // so the result is 0.
  EXPECT_EQ(DeanDixonTest(even.get(), Dot050, ratio), 0);
  EXPECT_DOUBLE_EQ(ratio, 0.2);
}

// The ratio starts at 5 so that the check after the throw shows it was reset to 0 before the error
// was raised.
TEST(StatisDeanDixon, RaisesOnTheSampleSize) {
  double ratio = 5;
  auto two = MakeVector({1, 2});
  try {
    DeanDixonTest(two.get(), Dot050, ratio);
    FAIL();
  } catch (const EQELStatisError& e) {
    EXPECT_STREQ(e.what(), "DeanDixonTest: number of data points is too low");
  }
  EXPECT_EQ(ratio, 0);
  // Only the size matters here: 101 elements exceed the table's upper end of 100, so the contents
  // are never set.
  TVector many;
  many.SetVecSize(101);
  try {
    DeanDixonTest(&many, Dot050, ratio);
    FAIL();
  } catch (const EQELStatisError& e) {
    EXPECT_STREQ(e.what(), "DeanDixonTest: number of data points is too high");
  }
  EXPECT_THROW(DeanDixonTest(nullptr, Dot050, ratio), EQELStatisError);
}

// The computed critical values must come within 6e-4 of tables published to three decimals; the
// flag chooses the two-sided form.
TEST(StatisGrubbs, CriticalValuesMatchPublishedTables) {
  // Two-sided α = 0.05 and one-sided α = 0.05, published to three decimals.
  const struct {
    int n;
    double alpha;
    bool two;
    double g;
  } cases[] = {{3, 0.05, true, 1.1543},  {5, 0.05, true, 1.715},   {10, 0.05, true, 2.290}, {20, 0.05, true, 2.708},
               {100, 0.05, true, 3.384}, {10, 0.05, false, 2.176}, {30, 0.01, true, 3.236}, {7, 0.01, false, 2.097}};
  for (const auto& c : cases) EXPECT_NEAR(GrubbsCriticalValues(c.n, c.alpha, c.two), c.g, 6e-4) << c.n;
  // Sample sizes below 3 and levels outside the open interval (0, 1) return -1 instead of raising.
  EXPECT_EQ(GrubbsCriticalValues(2, 0.05, true), -1);
  EXPECT_EQ(GrubbsCriticalValues(10, 0, true), -1);
  EXPECT_EQ(GrubbsCriticalValues(10, 1, true), -1);
  EXPECT_EQ(GrubbsCriticalValues(-5, 0.05, false), -1);
}

TEST(StatisGrubbs, Test) {
  double G = -1;
  auto data = MakeVector({2.1, 1.9, 2.0, 2.2, 1.8, 2.05, 1.95, 5.0, 2.0, 2.1});
  // The result 8 is the position of 5.0; G is the distance of that value from the mean in units of
  // the square root of the variance from MeanVar.
  EXPECT_EQ(GrubbsTest(data.get(), 0.05, G), 8);
  double mean = 0, var = 0;
  data->MeanVar(1, 10, mean, var);
  EXPECT_NEAR(G, (5.0 - mean) / std::sqrt(var), 1e-12);

  auto mild = MakeVector({1, 2, 3, 4, 5, 6});
  // Even when no outlier is found, G is still set to the statistic, here a positive value below
  // the critical one.
  EXPECT_EQ(GrubbsTest(mild.get(), 0.05, G), 0);
  EXPECT_GT(G, 0);

  auto flat = MakeVector({3, 3, 3, 3, 3});
  // Zero variance yields G = 0 rather than a division by zero.
  EXPECT_EQ(GrubbsTest(flat.get(), 0.05, G), 0);
  EXPECT_EQ(G, 0);

  // Symmetric extremes: the first of the equal maxima is remembered.
  auto sym = MakeVector({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -10, 10});
  // -10 and 10 lie equally far from the mean 0, and position 13 is kept because it comes first;
  // the lax level 0.9 lets it count as an outlier.
  EXPECT_EQ(GrubbsTest(sym.get(), 0.9, G), 13);

  auto four = MakeVector({1, 2, 3});
  // Each bad level raises the level error even though three points are also too few, so the level
  // is checked before the size.
  for (double a : {0.0, 1.0, -0.1}) {
    try {
      GrubbsTest(four.get(), a, G);
      FAIL();
    } catch (const EQELStatisError& e) {
      EXPECT_STREQ(e.what(), "GrubbsTest: invalid level of significance");
    }
  }
  try {
    GrubbsTest(four.get(), 0.05, G);
    FAIL();
  } catch (const EQELStatisError& e) {
    EXPECT_STREQ(e.what(), "GrubbsTest: number of data points is too low");
  }
  EXPECT_THROW(GrubbsTest(nullptr, 0.05, G), EQELStatisError);
}

TEST(StatisDurbinWatson, Statistic) {
  // Fewer than three residuals give 2.0, the value for no autocorrelation; a plain ratio for {1,
  // 5} would be 16/26.
  EXPECT_EQ(DurbinWatson(std::vector<double>{1, 5}), 2.0);
  EXPECT_EQ(DurbinWatson(std::vector<double>{}), 2.0);
  // The squared differences 4 + 4 + 4 = 12 over the sum of squares 4 give 3.
  EXPECT_DOUBLE_EQ(DurbinWatson(std::vector<double>{1, -1, 1, -1}), 3.0);
  // A zero denominator yields 0, not NaN.
  EXPECT_EQ(DurbinWatson(std::vector<double>{0, 0, 0}), 0);
  EXPECT_DOUBLE_EQ(DurbinWatson(std::vector<double>{1, 2, 3}), 2.0 / 14.0);
}

TEST(StatisDurbinWatson, Bounds) {
  const struct {
    int n, k;
    double dL, dU;
  } published[] = {{6, 1, 0.610, 1.400},
                   {15, 1, 1.077, 1.361},
                   {30, 5, 1.071, 1.833},
                   {100, 1, 1.654, 1.694},
                   {100, 20, 1.229, 2.164}};
  for (const auto& p : published) {
    double dL = 0, dU = 0;
    ASSERT_TRUE(DurbinWatsonCrit5pct(p.n, p.k, dL, dU));
    // Entries of the exact table must come back bit for bit.
    EXPECT_EQ(dL, p.dL);
    EXPECT_EQ(dU, p.dU);
  }
  // Published 5 % bounds beyond the exact table, to three decimals.
  const struct {
    int n, k;
    double dL, dU;
  } far[] = {{150, 1, 1.720, 1.746},
             {200, 1, 1.758, 1.778},
             {150, 5, 1.665, 1.802},
             {200, 5, 1.718, 1.820},
             {200, 20, 1.554, 1.991}};
  for (const auto& p : far) {
    double dL = 0, dU = 0;
    ASSERT_TRUE(DurbinWatsonCrit5pct(p.n, p.k, dL, dU));
    EXPECT_NEAR(dL, p.dL, 1.5e-3) << p.n << " " << p.k;
    EXPECT_NEAR(dU, p.dU, 1.5e-3) << p.n << " " << p.k;
  }
  // The asymptotic pair for k = 1 at n = 1000.
  double dL = 0, dU = 0;
  ASSERT_TRUE(DurbinWatsonCrit5pct(1000, 1, dL, dU));
  // Beyond n = 2000 the bounds take 2 + √(4/n)·z(0.05) plus a correction 1/(a + b n), negative for
  // dL and positive for dU.
  const double base = 2 + std::sqrt(4.0 / 1000) * nDistriQuantile(0.05);
  EXPECT_DOUBLE_EQ(dL, base + 1 / (-12.4106 - 0.512356 * 1000));
  EXPECT_DOUBLE_EQ(dU, base + 1 / (-13.3122 + 0.490158 * 1000));

  // Each refused pair returns false and leaves the outputs holding their sentinels 7 and 8.
  for (auto [n, k] : {std::pair{10, 6}, {2001, 1}, {50, 0}, {50, 21}, {4, 1}, {5, 1}}) {
    dL = 7;
    dU = 8;
    EXPECT_FALSE(DurbinWatsonCrit5pct(n, k, dL, dU)) << n << " " << k;
    EXPECT_EQ(dL, 7);
    EXPECT_EQ(dU, 8);
  }
  // n = 2000 and k = 20 are the largest accepted values, and k = 20 is accepted even with only 25
  // observations.
  EXPECT_TRUE(DurbinWatsonCrit5pct(2000, 20, dL, dU));
  EXPECT_TRUE(DurbinWatsonCrit5pct(25, 20, dL, dU));
}

TEST(StatisWilcoxon, Quantiles) {
  EXPECT_EQ(WilcoxonSRQuantile(7, 0.05, true), -1);
  EXPECT_EQ(WilcoxonSRQuantile(1000001, 0.05, true), -1);
  EXPECT_EQ(WilcoxonSRQuantile(20, 0.0004, true), -1);
  EXPECT_EQ(WilcoxonSRQuantile(20, 0.21, true), -1);
  // A one-sided level of 0.025 gives the same value as a two-sided 0.05, so only the tail
  // probability matters.
  EXPECT_EQ(WilcoxonSRQuantile(20, 0.05, true), 52);
  EXPECT_EQ(WilcoxonSRQuantile(20, 0.025, false), 52);
  EXPECT_EQ(WilcoxonSRQuantile(200, 0.05, true), 8444);
  // Beyond about n = 92000 the value no longer fits an Integer.
  const double big = 50000.0 * 50001 / 4 - 1.959963984540054 * std::sqrt(50000.0 * 50001 * 100001 / 24);
  EXPECT_NEAR(WilcoxonSRQuantile(50000, 0.05, true), big, 1.0);
  // At this size the value no longer fits the integer result, so -1 is returned.
  EXPECT_EQ(WilcoxonSRQuantile(1000000, 0.05, true), -1);
  // The parabola runs close to the published rows at their own levels.
  const struct {
    int n;
    int v[5];
  } rows[] = {{12, {17, 13, 9, 7, 1}}, {50, {466, 434, 397, 373, 304}}, {100, {2045, 1955, 1850, 1779, 1578}}};
  const double levels[5] = {0.1, 0.05, 0.02, 0.01, 0.001};
  for (const auto& r : rows)
    for (int j = 0; j < 5; ++j) EXPECT_NEAR(WilcoxonSRQuantile(r.n, levels[j], true), r.v[j], 4) << r.n;
  // n = 8 reaches only the first three levels; far below them the value stops at 0.
  EXPECT_EQ(WilcoxonSRQuantile(8, 0.1, true), 5);
  // Levels far beyond the reach of n = 8 are clamped to 0 rather than refused.
  EXPECT_EQ(WilcoxonSRQuantile(8, 0.0005, true), 0);
}
