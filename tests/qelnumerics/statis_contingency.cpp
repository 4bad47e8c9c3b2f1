// Qel_statis: contingency measures of tables of counts, cross-checked against exact
// enumeration done here in long double and against published examples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "qelnumerics/Qel_statis.h"

using namespace Qel_statis;
using Qel_qelbase::TInt2DArray;

namespace {

long double LnFact(long double n) { return std::lgamma(n + 1); }

// Hypergeometric probability of the 2 x 2 table (a b / c d), a = T[0][0], b = T[0][1].
long double Hyper(long double a, long double b, long double c, long double d) {
  return std::exp(LnFact(a + b) + LnFact(c + d) + LnFact(a + c) + LnFact(b + d) - LnFact(a) - LnFact(b) - LnFact(c) -
                  LnFact(d) - LnFact(a + b + c + d));
}

struct TFisherRef {
  long double Low = 0, High = 0, Two = 0;
};

// Every table with the margins of (a b / c d), walked along cell a; the one-sided sums
// follow the given cell (0 = a, 1 = b, 2 = c), which moves with a (a, c) or against it (b).
TFisherRef FisherByEnumeration(int a, int b, int c, int d, int cell) {
  const int R0 = a + c, R1 = b + d, C0 = a + b;
  const long double pObs = Hyper(a, b, c, d);
  const int obs[3] = {a, b, c};
  TFisherRef ref;
  for (int x = std::max(0, C0 - R1); x <= std::min(R0, C0); ++x) {
    const int ta = x, tb = C0 - x, tc = R0 - x, td = R1 - tb;
    const long double p = Hyper(ta, tb, tc, td);
    const int cur[3] = {ta, tb, tc};
    if (cur[cell] <= obs[cell]) ref.Low += p;
    if (cur[cell] >= obs[cell]) ref.High += p;
    if (p <= pObs * (1 + 1e-9L)) ref.Two += p;
  }
  return ref;
}

// The adjusted Rand index from the pair counts of two label lists.
double RandFromLabels(const std::vector<int>& u, const std::vector<int>& v) {
  long double sameBoth = 0, sameU = 0, sameV = 0, pairs = 0;
  for (size_t i = 0; i < u.size(); ++i)
    for (size_t j = i + 1; j < u.size(); ++j) {
      pairs += 1;
      sameU += u[i] == u[j];
      sameV += v[i] == v[j];
      sameBoth += u[i] == u[j] && v[i] == v[j];
    }
  const long double e = sameU * sameV / pairs;
  return static_cast<double>((sameBoth - e) / ((sameU + sameV) / 2 - e));
}

// The table with margins of two label lists (labels 0-based), first index from u.
TInt2DArray CrossTable(const std::vector<int>& u, const std::vector<int>& v) {
  const int r = *std::max_element(u.begin(), u.end()) + 1, c = *std::max_element(v.begin(), v.end()) + 1;
  TInt2DArray t(static_cast<size_t>(r + 1), std::vector<int32_t>(static_cast<size_t>(c + 1), 0));
  for (size_t i = 0; i < u.size(); ++i) {
    ++t[u[i]][v[i]];
    ++t[u[i]][c];
    ++t[r][v[i]];
    ++t[r][c];
  }
  return t;
}

}  // namespace

TEST(StatisContingency, Prob2x2ContingencyCodes) {
  double p = 7;
  EXPECT_EQ(Prob2x2Contingency({{1, 0}, {0, 1}}, p), 0);
  EXPECT_DOUBLE_EQ(p, 0.5);
  EXPECT_EQ(Prob2x2Contingency({{501, 0}, {0, 500}}, p), -2);
  EXPECT_EQ(p, 0);
  EXPECT_EQ(Prob2x2Contingency({{1, 0}, {0, 1}, {1, 1}}, p), -1);
  EXPECT_EQ(Prob2x2Contingency({{1, 0, 2}, {0, 1}}, p), -1);
  EXPECT_EQ(Prob2x2Contingency({{1, -1}, {0, 1}}, p), -3);
  EXPECT_EQ(Prob2x2Contingency({{1, -1}, {0, 2000}}, p), -3);
  EXPECT_EQ(Prob2x2Contingency({{3, 1}, {1, 3}}, p), 0);
  EXPECT_NEAR(p, 16.0 / 70, 1e-13);
}

TEST(StatisContingency, FisherTeaTasting) {
  const TInt2DArray table{{3, 1}, {1, 3}};
  const TInt2DArray before = table;
  double lo = 0, hi = 0, two = 0;
  ASSERT_EQ(FisherExactTest(table, lo, hi, two), 0);
  EXPECT_NEAR(lo, 69.0 / 70, 1e-12);
  EXPECT_NEAR(hi, 17.0 / 70, 1e-12);
  // Both tables of probability 16/70 count, however they round.
  EXPECT_NEAR(two, 34.0 / 70, 1e-12);
  EXPECT_EQ(table, before);
}

TEST(StatisContingency, FisherPublishedExample) {
  // 1 of 10 against 11 of 14: the observed table has probability 0.001346076, the one
  // more extreme 0.000033652; two-sided p 0.002759.
  double lo = 0, hi = 0, two = 0;
  ASSERT_EQ(FisherExactTest({{1, 9}, {11, 3}}, lo, hi, two), 0);
  EXPECT_NEAR(lo, 0.001346076 + 0.000033652, 1e-9);
  EXPECT_NEAR(hi, 1 - 0.000033652, 1e-9);
  EXPECT_NEAR(two, 0.002759456, 1e-9);
}

TEST(StatisContingency, FisherAgainstEnumerationForEverySmallestMargin) {
  // {a, b, c, d, the enumerated cell}: the smallest margin R0 (a + c), R1 (b + d),
  // C0 (a + b) or C1 (c + d) picks the cell the one-sided sums follow.
  struct TCase {
    int a, b, c, d, cell;
  };
  const TCase cases[] = {
      {2, 7, 1, 9, 0},    // R0 = 3
      {5, 1, 8, 2, 1},    // R1 = 3
      {1, 2, 9, 6, 0},    // C0 = 3
      {7, 9, 2, 1, 2},    // C1 = 3
      {4, 4, 4, 4, 0},    // all equal: R0 first
      {12, 5, 3, 20, 1},  // R1 = 25 against C0 = 17: C0 wins
      {0, 0, 0, 0, 0},    // empty table: one table of probability 1
      {40, 10, 25, 35, 0},
  };
  for (const TCase& t : cases) {
    const int R0 = t.a + t.c, R1 = t.b + t.d, C0 = t.a + t.b, C1 = t.c + t.d;
    int cell = 0, m = R0;
    if (R1 < m) m = R1, cell = 1;
    if (C0 < m) m = C0, cell = 0;
    if (C1 < m) m = C1, cell = 2;
    double lo = 0, hi = 0, two = 0;
    ASSERT_EQ(FisherExactTest({{t.a, t.b}, {t.c, t.d}}, lo, hi, two), 0);
    const TFisherRef ref = FisherByEnumeration(t.a, t.b, t.c, t.d, cell);
    const std::string where =
        std::to_string(t.a) + " " + std::to_string(t.b) + " " + std::to_string(t.c) + " " + std::to_string(t.d);
    EXPECT_NEAR(lo, static_cast<double>(ref.Low), 1e-10) << where;
    EXPECT_NEAR(hi, static_cast<double>(ref.High), 1e-10) << where;
    EXPECT_NEAR(two, static_cast<double>(ref.Two), 1e-10) << where;
  }
}

TEST(StatisContingency, FisherTwoSidedKeepsEveryTableOfEqualProbability) {
  // Symmetric margins make pairs of tables of equal probability; the two-sided sum must
  // count both of every pair whatever the rounding of the factorials.
  for (int n = 2; n <= 40; n += 3)
    for (int a = 0; a <= n; ++a) {
      double lo = 0, hi = 0, two = 0;
      ASSERT_EQ(FisherExactTest({{a, n - a}, {n - a, a}}, lo, hi, two), 0);
      const TFisherRef ref = FisherByEnumeration(a, n - a, n - a, a, 0);
      EXPECT_NEAR(two, static_cast<double>(ref.Two), 1e-10) << n << " " << a;
      EXPECT_LE(two, 1 + 1e-12);
    }
}

TEST(StatisContingency, FisherCodes) {
  double lo = 1, hi = 1, two = 1;
  EXPECT_EQ(FisherExactTest({{1, 2, 3}, {4, 5, 6}}, lo, hi, two), -1);
  EXPECT_EQ(lo + hi + two, 0);
  EXPECT_EQ(FisherExactTest({{600, 200}, {200, 1}}, lo, hi, two), -2);
  EXPECT_EQ(FisherExactTest({{-1, 2}, {3, 4}}, lo, hi, two), -3);
  EXPECT_EQ(FisherExactTest({{-1, 900}, {300, 4}}, lo, hi, two), -3);
  EXPECT_EQ(lo + hi + two, 0);
}

TEST(StatisContingency, AdjustedRandIndexAgainstPairCounts) {
  const std::vector<int> u{0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 0, 1};
  const std::vector<int> v{0, 0, 1, 1, 1, 2, 2, 2, 0, 2, 0, 1};
  EXPECT_NEAR(AdjustedRandIx(CrossTable(u, v)), RandFromLabels(u, v), 1e-12);
  EXPECT_NEAR(AdjustedRandIx(CrossTable(u, u)), 1, 1e-15);
  // Identical partitions in a diagonal table.
  EXPECT_DOUBLE_EQ(AdjustedRandIx({{3, 0, 3}, {0, 4, 4}, {3, 4, 7}}), 1);
}

TEST(StatisContingency, AdjustedRandIndexCountsPairsBeyond32Bits) {
  // 100000 items in a cell make about 5e9 pairs.
  const TInt2DArray t{{100000, 20000, 120000}, {30000, 90000, 120000}, {130000, 110000, 240000}};
  auto pairs = [](long double x) { return x * (x - 1) / 2; };
  const long double S = pairs(100000) + pairs(20000) + pairs(30000) + pairs(90000);
  const long double A = pairs(130000) + pairs(110000), B = pairs(120000) + pairs(120000), P = pairs(240000);
  const long double E = A * B / P;
  EXPECT_NEAR(AdjustedRandIx(t), static_cast<double>((S - E) / ((A + B) / 2 - E)), 1e-12);
}

TEST(StatisContingency, AdjustedRandIndexOfDegenerateTablesIsOne) {
  // One class on both sides; every item alone on both sides; fewer than two items.
  EXPECT_EQ(AdjustedRandIx({{5, 5}, {5, 5}}), 1);
  EXPECT_EQ(AdjustedRandIx({{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 3}}), 1);
  EXPECT_EQ(AdjustedRandIx({{1, 1}, {1, 1}}), 1);
  EXPECT_EQ(AdjustedRandIx({{0, 0}, {0, 0}}), 1);
  EXPECT_EQ(AdjustedRandIx({}), 0);
}

TEST(StatisContingency, LambdaOfATextbookTable) {
  // Columns (first index) predict rows: 3 columns x 2 rows of counts.
  const TInt2DArray t{{10, 30, 40}, {20, 5, 25}, {15, 20, 35}, {45, 55, 100}};
  double l1 = 0, l2 = 0;
  ASSERT_EQ(Lambda(t, l1, l2), 0);
  // Rows: max row margin 55; column maxima 30 + 20 + 20 = 70.
  EXPECT_DOUBLE_EQ(l1, (70.0 - 55) / (100 - 55));
  // Columns: max column margin 40; row maxima 20 + 30 = 50.
  EXPECT_DOUBLE_EQ(l2, (50.0 - 40) / (100 - 40));
}

TEST(StatisContingency, LambdaCodesAndZeroDenominator) {
  double l1 = 9, l2 = 9;
  EXPECT_EQ(Lambda({{10, 30, 40}, {20, 5, 26}, {30, 35, 66}}, l1, l2), -1);
  EXPECT_EQ(l1, 0);
  EXPECT_EQ(l2, 0);
  EXPECT_EQ(Lambda({{10, 30, 40}, {20, 5, 25}, {30, 36, 65}}, l1, l2), -1);
  EXPECT_EQ(Lambda({{1, 2}, {3}}, l1, l2), -1);
  // Every item in row 0: nothing to predict for lambda 1.
  ASSERT_EQ(Lambda({{4, 0, 4}, {6, 0, 6}, {10, 0, 10}}, l1, l2), 0);
  EXPECT_EQ(l1, 0);
  EXPECT_EQ(l2, 0);
}

TEST(StatisContingency, ConfidenceIntervalAndHypergeometricDensity) {
  EXPECT_NEAR(ConfidenceInterval(0.05, 1, 4), 1.959964 / 2, 1e-6);
  EXPECT_NEAR(HyperGeoDistriDensity(0.5, 10, 4, 2), 100.0 / 210, 1e-9);
  EXPECT_EQ(HyperGeoDistriDensity(0.5, 10, 4, 5), 0);
  EXPECT_EQ(HyperGeoDistriDensity(0.5, 10, 4, -1), 0);
  // M = 8 of 10: at least 2 of 4 drawn are successes.
  EXPECT_EQ(HyperGeoDistriDensity(0.8, 10, 4, 1), 0);
  EXPECT_NEAR(HyperGeoDistriDensity(0.8, 10, 4, 2), 28.0 * 1 / 210, 1e-9);
  double total = 0;
  for (int k = 0; k <= 7; ++k) total += HyperGeoDistriDensity(0.3, 50, 7, k);
  EXPECT_NEAR(total, 1, 1e-8);
}

TEST(StatisContingency, HypergeometricDensityRaisesInOrder) {
  auto message = [](double p, int N, int n) {
    try {
      HyperGeoDistriDensity(p, N, n, 0);
    } catch (const EQELStatisError& e) {
      return std::string(e.what());
    }
    return std::string("no exception");
  };
  EXPECT_EQ(message(1.5, 0, 5), "HyperGeoDistriDensity: probability p must be between 0.0 and 1.0");
  EXPECT_EQ(message(-0.1, 10, 5), "HyperGeoDistriDensity: probability p must be between 0.0 and 1.0");
  EXPECT_EQ(message(std::nan(""), 10, 5), "HyperGeoDistriDensity: probability p must be between 0.0 and 1.0");
  EXPECT_EQ(message(0.5, 0, 5), "HyperGeoDistriDensity: npop must be greater than 0");
  EXPECT_EQ(message(0.5, 4, 5), "HyperGeoDistriDensity: nsample must not be greater than npop");
  EXPECT_EQ(message(0.5, 4, 0), "HyperGeoDistriDensity: nsample must not be less than 1");
}
