// TIntMatrix: counting, search, sums, statistics, order statistics, arithmetic, products,
// sorting, mirroring and edge vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"

using namespace Qel_matrix;
using Qel_qelbase::TBool2DArray;
using Qel_vector::TIntVector;
using Qel_vector::TVector;

namespace {

// Each call makes a new, empty sparse matrix with no owner, passing AllocBy (8 by default) on to
// CreateSparse. The unique_ptr deletes it at the end of its scope, so a bare Sparse()->Trace()
// works on a temporary that is gone once the statement ends.
std::unique_ptr<TIntMatrix> Sparse(int32_t AllocBy = 8) {
  return std::unique_ptr<TIntMatrix>(TIntMatrix::CreateSparse(nullptr, AllocBy));
}

// Columns given as lists of cells.
void SetColumns(TIntMatrix& m, const std::vector<std::vector<int32_t>>& cols) {
  // The row count comes from the first list, so cols must not be empty and every list should be as
  // long as the first. For example, {{1, 3, 4}, {5, 2, 8}} gives 2 columns by 3 rows, with cell
  // (2, 1) = 5.
  m.Resize(static_cast<int32_t>(cols.size()), static_cast<int32_t>(cols[0].size()));
  for (size_t c = 0; c < cols.size(); ++c)
    for (size_t r = 0; r < cols[c].size(); ++r)
      m.SetVal(static_cast<int32_t>(c + 1), static_cast<int32_t>(r + 1), cols[c][r]);
}

// Gives a one-column matrix with as many rows as cells.
void SetColumn(TIntMatrix& m, const std::vector<int32_t>& cells) { SetColumns(m, {cells}); }

// A random nc x nr matrix of values drawn from [lo, hi], fixed by seed.
void Random(TIntMatrix& m, int nc, int nr, int32_t lo, int32_t hi, unsigned seed) {
  // A fixed seed makes each matrix the same on every run. The column-by-column fill order fixes
  // which drawn value lands in which cell, so changing the loop order changes every expected
  // result built on it.
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int32_t> val(lo, hi);
  m.Resize(nc, nr);
  for (int c = 1; c <= nc; ++c)
    for (int r = 1; r <= nr; ++r) m.SetVal(c, r, val(gen));
}

// Reduces an exact 64-bit result to the 32-bit value a wrapping sum or product gives. For example,
// 2147483647 * 2 + 6 = 4294967300, which is 2^32 + 4, so it wraps to 4.
int32_t Wrap(int64_t x) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x))); }

int* CountChanges(TIntMatrix& m) {
  // The counter sits in a shared_ptr that the handler captures, so it lives exactly as long as
  // this handler. The returned pointer is good only while m keeps the handler; a later
  // CountChanges on the same matrix replaces it.
  auto counter = std::make_shared<int>(0);
  m.OnChange = [counter](plat::TObject*) { ++*counter; };
  return counter.get();
}

}  // namespace

// ---- Counting and search ----

TEST(IntMatrixOps, CountingAndDichotomizing) {
  TIntMatrix m;
  SetColumns(m, {{1, 3, 4}, {5, 2, 8}});
  // With an all-zero window, the cells counted here are 1, 3, 4, 5, 2 and 8. Of these, 3, 4, 5 and
  // 2 lie in [2, 5], which gives 4.
  EXPECT_EQ(m.CountValues(0, 0, 0, 0, 2, 5), 4);
  EXPECT_EQ(m.CountValues(0, 0, 0, 0, 5, 2), 0);  // bounds not exchanged
  EXPECT_EQ(m.CountValues(2, 2, 1, 3, 2, 5), 2);
  EXPECT_EQ(m.CountMaskedZeros(0, 0, 0, 0, 1), 3);  // the even cells 4, 2, 8
  EXPECT_EQ(m.CountMaskedZeros(1, 1, 0, 0, 0xFFFFFFFFu), 0);

  TIntMatrix d;
  SetColumn(d, {1, 3, 4});
  TBool2DArray b;
  // The cell equal to the threshold 3 comes out false, so only cells strictly above it are marked.
  EXPECT_EQ(d.Dichotomize(3, b), 1);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0], (Qel_qelbase::TBoolArray{false, false, true}));

  TVector means;
  // dimX gives one mean per column: (1 + 3 + 4) / 3 = 8/3 and (5 + 2 + 8) / 3 = 5. dimY below
  // gives one mean per row, for example row 3: (4 + 8) / 2 = 6.
  m.MeanVec(Qel_qelbase::dimX, &means);
  ASSERT_EQ(means.NrOfElem(), 2);
  EXPECT_DOUBLE_EQ(means.GetVal(1), 8.0 / 3);
  EXPECT_DOUBLE_EQ(means.GetVal(2), 5);
  m.MeanVec(Qel_qelbase::dimY, &means);
  ASSERT_EQ(means.NrOfElem(), 3);
  EXPECT_DOUBLE_EQ(means.GetVal(3), 6);
  m.MeanVec(Qel_qelbase::dimL, &means);
  EXPECT_EQ(means.NrOfElem(), 3);
}

TEST(IntMatrixOps, FindNearest) {
  TIntMatrix m;
  int32_t c = -1, r = -1;
  SetColumn(m, {2, 9, 5});
  // Both candidates are 2 away from 7. The expected row 2 shows that a tie keeps the cell met
  // first.
  m.Find(0, 0, 0, 0, 7, c, r);  // 9 and 5 equally near: the first in scan order
  EXPECT_EQ(r, 2);
  SetColumn(m, {6, 8});
  m.Find(0, 0, 0, 0, 7, c, r);
  EXPECT_EQ(std::make_pair(c, r), std::make_pair(1, 1));
  SetColumns(m, {{0, 4}, {7, 1}});
  m.Find(0, 0, 0, 0, 7, c, r);  // an exact match wins over earlier cells
  EXPECT_EQ(std::make_pair(c, r), std::make_pair(2, 1));
  m.Find(1, 1, 0, 0, 7, c, r);  // only the window
  EXPECT_EQ(std::make_pair(c, r), std::make_pair(1, 2));
  // The gap from -2^31 up to 2147483646 is 4294967294, which no int32 can hold. The nearest cell
  // is therefore 2147483647, at distance 1.
  SetColumn(m, {-2147483647 - 1, 2147483647});  // differences need 33 bits
  m.Find(0, 0, 0, 0, 2147483646, c, r);
  EXPECT_EQ(r, 2);
}

TEST(IntMatrixOps, FindInSortedColumn) {
  TIntMatrix m;
  SetColumns(m, {{1, 3, 5, 7}, {7, 5, 3, 1}});
  // Each expected row is that of the first cell not below the value in an ascending column, or the
  // last row when no cell is. For example, 4 gives row 3 (the cell 5), and 99 gives row 4.
  for (auto [value, row] : std::vector<std::pair<int, int>>{{4, 3}, {5, 3}, {0, 1}, {3, 2}, {99, 4}})
    EXPECT_EQ(m.FindInSortedColumn(1, true, value), row) << value;
  // In a descending column the rule turns round: 5 finds its own row 2, and 0 finds no cell not
  // above it, so the answer is the last row, 4.
  EXPECT_EQ(m.FindInSortedColumn(2, false, 5), 2);
  EXPECT_EQ(m.FindInSortedColumn(2, false, 0), 4);
  // A column outside the matrix gives 0, not a row.
  EXPECT_EQ(m.FindInSortedColumn(3, true, 1), 0);
  SetColumn(m, {42});
  EXPECT_EQ(m.FindInSortedColumn(1, true, 0), 1);
}

// ---- Sums and statistics ----

TEST(IntMatrixOps, SumAndTraceWrapAtThirtyTwoBits) {
  TIntMatrix m;
  SetColumns(m, {{2147483647, 5}, {1, 2147483647}});
  // The whole sum is 2147483647 + 5 + 1 + 2147483647 = 4294967300, which wraps to 4.
  EXPECT_EQ(m.Sum(0, 0, 0, 0), Wrap(int64_t{2147483647} * 2 + 6));
  EXPECT_EQ(m.Sum(1, 2, 2, 2), Wrap(int64_t{2147483647} + 5));
  // The diagonal is 2147483647 twice, which wraps to -2. After the Resize to 2 x 3 the matrix is
  // not square, and Trace gives 0.
  EXPECT_EQ(m.Trace(), Wrap(int64_t{2147483647} * 2));
  m.Resize(2, 3);
  EXPECT_EQ(m.Trace(), 0);

  auto s = Sparse();
  s->SetVal(1, 1, 4);
  s->SetVal(3, 3, 5);
  s->SetVal(3, 1, 100);
  EXPECT_EQ(s->Trace(), 9);
  // The window takes (3, 1) and (3, 3) but not (1, 1): 100 + 5 = 105.
  EXPECT_EQ(s->Sum(2, 1, 3, 3), 105);
  EXPECT_EQ(s->Sum(1, 2, 3, 2), 0);
  // A high row of 4 against a high column of 3 makes the matrix non-square, so Trace drops to 0
  // even though the diagonal entries are still stored.
  s->SetVal(2, 4, 1);  // high row 4 against high column 3
  EXPECT_EQ(s->Trace(), 0);
  EXPECT_EQ(Sparse()->Trace(), 0);
}

TEST(IntMatrixOps, MinMaxStartFromTheFirstCell) {
  TIntMatrix m;
  int32_t lo = 0, hi = 0;
  SetColumns(m, {{-2147483647 - 1, -2147483647 - 1}});
  // The bounds start from the first cell, not from a sentinel. So a matrix of only -2^31 reports
  // that value as both minimum and maximum.
  m.MinMax(0, 0, 0, 0, lo, hi);
  EXPECT_EQ(lo, -2147483647 - 1);
  EXPECT_EQ(hi, -2147483647 - 1);
  SetColumns(m, {{3, -1}, {8, 2}});
  m.MinMax(2, 0, 2, 0, lo, hi);
  EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(2, 8));

  auto s = Sparse();
  s->SetVal(5, 5, 9);
  // With no entries in the window, the bounds keep their starting values. Note that the maximum is
  // -2147483647, not -2^31.
  s->MinMax(1, 1, 4, 4, lo, hi);  // no entries inside
  EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(2147483647, -2147483647));
  s->SetVal(2, 2, 4);
  s->SetVal(2, 4, 6);
  s->SetVal(3, 1, -3);
  // Counting the unstored zeros would have made the minimum 0. The entry -3 at (3, 1) would have
  // made it -3.
  s->MinMax(2, 2, 5, 5, lo, hi);  // unstored zeros do not count; (3, 1) lies outside
  EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(4, 9));
}

TEST(IntMatrixOps, MeanVarInBothModes) {
  TIntMatrix m;
  double mean = -1, var = -1;
  SetColumn(m, {2, 4});
  // The variance divides by n − 1. For {2, 4}, the deviations are ±1, so 2 / 1 = 1. For {1, 2, 3}
  // below, 2 / 2 = 1.
  m.MeanVar(0, 0, 0, 0, mean, var);
  EXPECT_EQ(mean, 3);
  EXPECT_EQ(var, 1);  // two cells
  SetColumn(m, {1, 2, 3});
  m.MeanVar(0, 0, 0, 0, mean, var);
  EXPECT_EQ(mean, 2);
  EXPECT_EQ(var, 1);
  // A matrix with no columns gives a mean and variance of 0 rather than a division by zero.
  m.Resize(0, 3);
  m.MeanVar(0, 0, 0, 0, mean, var);
  EXPECT_EQ(std::make_pair(mean, var), std::make_pair(0.0, 0.0));

  // Unstored cells count as 0, as in the dense form of the same matrix.
  auto s = Sparse();
  s->SetVal(1, 2, 6);
  s->SetVal(3, 1, -2);
  s->SetVal(3, 3, 9);
  s->MeanVar(0, 0, 0, 0, mean, var);
  TIntMatrix d;
  d.Resize(3, 3);
  d.CopyFrom(s.get(), 1, 1, 3, 3, 1, 1);
  double dmean, dvar;
  d.MeanVar(0, 0, 0, 0, dmean, dvar);
  // The three entries sum to 6 − 2 + 9 = 13, spread over all 9 cells of the 3 x 3 span.
  EXPECT_DOUBLE_EQ(mean, 13.0 / 9);
  EXPECT_DOUBLE_EQ(mean, dmean);
  EXPECT_DOUBLE_EQ(var, dvar);
}

// The certified univariate data sets NumAcc1 to NumAcc4, the last three scaled by 10 so that
// they are Integers (the standard deviations scale with them).
TEST(IntMatrixOps, MeanVarSurvivesALargeMean) {
  struct Set {
    int32_t first, low, high;
    int pairs;
    double mean, sd;
  };
  const std::vector<Set> sets = {{10000002, 10000001, 10000003, 1, 10000002, 1},
                                 {12, 11, 13, 500, 12, 1},
                                 {10000002, 10000001, 10000003, 500, 10000002, 1},
                                 {100000002, 100000001, 100000003, 500, 100000002, 1}};
  for (const Set& k : sets) {
    // Each set has one first cell and then pairs of low and high values, so the mean is exactly
    // the first value. Every deviation is 0 or ±1. For example, NumAcc1 has deviations 0, −1, 1,
    // giving 2 / 2 = 1. The 1001-cell sets have 1000 squares of 1 over 1000, also 1.
    const int n = 1 + 2 * k.pairs;
    TIntMatrix m;
    m.Resize(1, n);
    m.SetVal(1, 1, k.first);
    for (int i = 0; i < k.pairs; ++i) {
      m.SetVal(1, 2 + 2 * i, k.low);
      m.SetVal(1, 3 + 2 * i, k.high);
    }
    for (bool sparse : {false, true}) {
      // ArrayToSparse converts m in place. The dense pass therefore has to come first, and the
      // same cells are then checked in sparse form.
      if (sparse) m.ArrayToSparse(64);
      double mean, var;
      m.MeanVar(0, 0, 0, 0, mean, var);
      EXPECT_NEAR(mean, k.mean, k.mean * 1e-14) << k.first << (sparse ? " sparse" : " dense");
      // Near 1e8, the squares reach about 1e16 each. A formula working from raw sums of squares
      // would lose the unit deviations long before the 1e-9 the test demands.
      EXPECT_NEAR(std::sqrt(var), k.sd, 1e-9) << k.first << (sparse ? " sparse" : " dense");
    }
  }
}

TEST(IntMatrixOps, GeometricAndHarmonicMeans) {
  TIntMatrix m;
  m.SetName("G");
  SetColumns(m, {{1, 2}, {4, 8}});
  // The product of 1, 2, 4 and 8 is 64, and its fourth root is √8.
  EXPECT_DOUBLE_EQ(m.GeometricMean(0, 0, 0, 0), std::sqrt(8.0));
  EXPECT_DOUBLE_EQ(m.HarmonicMean(0, 0, 0, 0), 4 / (1 + 0.5 + 0.25 + 0.125));
  m.SetVal(1, 1, 0);
  EXPECT_EQ(m.GeometricMean(0, 0, 0, 0), 0);
  // The zero at (1, 1) would already make the result 0. The error shows that the sign check still
  // runs over the remaining cells.
  m.SetVal(2, 2, -1);  // a negative cell after a zero still raises
  try {
    m.GeometricMean(0, 0, 0, 0);
    FAIL();
  } catch (const EQELMatrixError& e) {
    EXPECT_STREQ(e.what(), "Component \"G\": negative argument passed to GeometricMean");
  }
  try {
    m.HarmonicMean(1, 1, 1, 2);
    FAIL();
  } catch (const EQELMatrixError& e) {
    EXPECT_STREQ(e.what(), "Component \"G\": negative or zero argument passed to HarmonicMean");
  }
  // An empty sparse matrix gives 0 for both means instead of raising an error.
  EXPECT_EQ(Sparse()->GeometricMean(0, 0, 0, 0), 0);
  EXPECT_EQ(Sparse()->HarmonicMean(0, 0, 0, 0), 0);
}

TEST(IntMatrixOps, SkewnessAndKurtosis) {
  TIntMatrix m;
  SetColumn(m, {1, 2, 3, 10});
  double g1, g2;
  m.SkewKurt(0, 0, 0, 0, g1, g2);
  // Mean 4: deviations -3, -2, -1, 6; s = sqrt(50 / 3).
  const double s = std::sqrt(50.0 / 3);
  // These are population moments over the sample deviation s, with n − 1 = 3 in s.
  EXPECT_DOUBLE_EQ(g1, (-27 - 8 - 1 + 216) / 4.0 / (s * s * s));
  EXPECT_DOUBLE_EQ(g2, (81 + 16 + 1 + 1296) / 4.0 / (s * s * s * s) - 3);
  double k1, k2;
  m.SkewKurtSample(0, 0, 0, 0, k1, k2);
  // These are the sample forms: k1 = n²/((n−1)(n−2))·g1, and k2 = n²(n+1)/((n−1)(n−2)(n−3))·m4/s⁴
  // − 3(n−1)²/((n−2)(n−3)), with n = 4.
  EXPECT_NEAR(k1, 16 * g1 / 3 / 2, 1e-12);
  EXPECT_NEAR(k2, 16 * (g2 + 3) * 5 / (3 * 2 * 1) - 3 * 9 / (2 * 1.0), 1e-12);

  SetColumn(m, {5, 5, 5});
  m.SkewKurt(0, 0, 0, 0, g1, g2);
  // A constant column has s = 0, and both results come out 0 instead of dividing by zero.
  EXPECT_EQ(std::make_pair(g1, g2), std::make_pair(0.0, 0.0));
  m.SkewKurtSample(0, 0, 0, 0, g1, g2);  // below 4 cells
  EXPECT_EQ(std::make_pair(g1, g2), std::make_pair(0.0, 0.0));

  // Sparse: the unstored zeros take part, as in the dense form.
  auto sp = Sparse();
  sp->SetVal(1, 1, 7);
  sp->SetVal(2, 3, -4);
  sp->SetVal(4, 2, 12);
  TIntMatrix d;
  d.Resize(4, 3);
  d.CopyFrom(sp.get(), 1, 1, 4, 3, 1, 1);
  double d1, d2;
  sp->SkewKurtSample(0, 0, 0, 0, k1, k2);
  d.SkewKurtSample(0, 0, 0, 0, d1, d2);
  EXPECT_NEAR(k1, d1, 1e-12);
  EXPECT_NEAR(k2, d2, 1e-12);
  // A nonzero value ensures that the sparse-against-dense comparison is not passing on two trivial
  // zeros.
  EXPECT_NE(k1, 0);
}

TEST(IntMatrixOps, Quartiles) {
  TIntMatrix m;
  double q1, q2, q3;
  struct Case {
    std::vector<int32_t> cells;
    double q1, q2, q3;
  };
  // The quartiles sit at position (n + 1)·p in the sorted cells, interpolated and clamped to the
  // first and last cell. For 1, 2, 3, 4: 5·0.25 = 1.25 gives 1.25, and 5·0.75 gives 3.75. For
  // {100, 1}: 0.75 clamps to 1, and 1.5 gives 50.5.
  for (const Case& k : std::vector<Case>{{{100, 1}, 1, 50.5, 100},
                                         {{3, 1, 2}, 1, 2, 3},
                                         {{4, 2, 1, 3}, 1.25, 2.5, 3.75},
                                         {{-7}, -7, -7, -7},
                                         {{2147483647, -2147483647 - 1}, -2147483648.0, -0.5, 2147483647}}) {
    SetColumn(m, k.cells);
    EXPECT_TRUE(m.Quartiles(0, 0, 0, 0, q1, q2, q3));
    EXPECT_EQ(q1, k.q1);
    EXPECT_EQ(q2, k.q2);
    EXPECT_EQ(q3, k.q3);
  }
  EXPECT_FALSE(Sparse()->Quartiles(0, 0, 0, 0, q1, q2, q3));
  // Failure also resets the outputs: q2 held −0.5 from the last case.
  EXPECT_EQ(q2, 0);
}

TEST(IntMatrixOps, Percentile) {
  TIntMatrix m;
  struct Case {
    std::vector<int32_t> cells;
    double prob, expected;
  };
  // The percentile takes the rank round(p/100·(n−1)) in the sorted cells, with p clamped to [0,
  // 100]. Halves go to even, as 1.5 and 2.5 both give 2.
  for (const Case& k : std::vector<Case>{{{3, 1, 2}, 0, 1},
                                         {{3, 1, 2}, 100, 3},
                                         {{3, 1, 2}, 150, 3},
                                         {{3, 1, 2}, -4, 1},
                                         {{3, 1, 2}, 50, 2},              // the median, rank round(1) = 1
                                         {{4, 1, 3, 2}, 50, 3},           // rank round(1.5) = 2
                                         {{6, 5, 4, 3, 2, 1}, 50, 3}}) {  // round(2.5) = 2
    SetColumn(m, k.cells);
    EXPECT_EQ(m.Percentile(k.prob, 0, 0, 0, 0), k.expected) << k.cells.size() << " cells, " << k.prob;
  }
  EXPECT_TRUE(std::isnan(m.Percentile(std::nan(""), 0, 0, 0, 0)));

  Random(m, 20, 20, -50, 50, 3);
  for (double p : {0.0, 37.0, 100.0}) {
    // A sample size of 0, a negative one, or one at least as large as the window's cells gives the
    // exact percentile.
    EXPECT_EQ(m.Percentile(p, 0, 0, 0, 0, 0), m.Percentile(p, 0, 0, 0, 0));
    EXPECT_EQ(m.Percentile(p, 3, 3, 5, 6, 12), m.Percentile(p, 3, 3, 5, 6));  // sample >= window
    EXPECT_EQ(m.Percentile(p, 0, 0, 0, 0, -5), m.Percentile(p, 0, 0, 0, 0));
  }
  int32_t lo, hi;
  m.MinMax(2, 2, 4, 4, lo, hi);
  // The draw is repeated because the 5-cell sample may differ between calls. Only its bounds are
  // fixed.
  for (int i = 0; i < 20; ++i) {
    const double x = m.Percentile(50, 2, 2, 4, 4, 5);  // drawn from the window only
    EXPECT_GE(x, lo);
    EXPECT_LE(x, hi);
  }
  EXPECT_EQ(Sparse()->Percentile(50, 0, 0, 0, 0), 0);
}

// ---- Arithmetic ----

TEST(IntMatrixOps, AddAndSubtract) {
  TIntMatrix a, b;
  SetColumns(a, {{1, 2}, {2147483647, 4}});
  SetColumns(b, {{10, 20}, {1, 40}});
  // Each successful Add, Subtract, SMult or SAdd fires OnChange once. Refused calls fire none, as
  // the unchanged counts after the failures show.
  int* changes = CountChanges(a);
  EXPECT_TRUE(a.Add(&b));
  EXPECT_EQ(a.GetVal(2, 1), -2147483647 - 1);  // wraps
  EXPECT_EQ(a.GetVal(2, 2), 44);
  EXPECT_TRUE(a.Subtract(&b));
  EXPECT_EQ(a.GetVal(2, 1), 2147483647);
  EXPECT_EQ(*changes, 2);
  b.Resize(2, 3);
  EXPECT_FALSE(a.Add(&b));
  EXPECT_FALSE(a.Subtract(&b));
  EXPECT_FALSE(a.Add(nullptr));
  EXPECT_EQ(*changes, 2);

  auto s = Sparse();
  s->SetVal(2, 2, 5);
  s->SetVal(1, 1, -1);
  // Only the stored entries are added. (1, 1) becomes 1 + (−1) = 0 and (2, 2) becomes 4 + 5 = 9,
  // while the unstored (1, 2) keeps 2.
  EXPECT_TRUE(a.Add(s.get()));  // only the entries
  EXPECT_EQ(a.GetVal(1, 1), 0);
  EXPECT_EQ(a.GetVal(2, 2), 9);
  EXPECT_EQ(a.GetVal(1, 2), 2);
  EXPECT_FALSE(a.Subtract(s.get()));
  s->SetVal(3, 1, 1);  // the box now reaches beyond a
  EXPECT_FALSE(a.Add(s.get()));
  EXPECT_FALSE(s->Add(&a));  // a sparse matrix refuses
  EXPECT_EQ(*changes, 3);

  a.SMult(3);
  // 3·2147483647 = 6442450941, which wraps to 2147483645. SAdd then takes (1, 2) from 2·3 = 6 down
  // to 0.
  EXPECT_EQ(a.GetVal(2, 1), Wrap(int64_t{2147483647} * 3));
  a.SAdd(-6);
  EXPECT_EQ(a.GetVal(1, 2), 0);
  EXPECT_EQ(*changes, 5);
}

TEST(IntMatrixOps, VectorProducts) {
  TIntMatrix m;
  SetColumns(m, {{1, 2}, {3, 4}});
  TIntVector b, res;
  b.Resize(2);
  b.Fill(1);
  int* changes = CountChanges(m);
  // The matrix holds columns (1, 2) and (3, 4), so row 1 gives 1 + 3 = 4 and row 2 gives 2 + 4 =
  // 6. Each successful product also fires the OnChange of m itself.
  EXPECT_TRUE(m.Multiply(&b, &res));
  EXPECT_EQ(res.NrOfElem(), 2);
  EXPECT_EQ(res.GetVal(1), 4);
  EXPECT_EQ(res.GetVal(2), 6);
  EXPECT_EQ(b.GetVal(1), 1);
  b.SetVal(2, 2);
  // With b = (1, 2), each column of m is dotted with b: 1 + 2·2 = 5 and 3 + 4·2 = 11. The operand
  // is read before it is overwritten.
  EXPECT_TRUE(m.TransposeAndMultiply(&b, &b));  // the result may be the operand
  EXPECT_EQ(b.GetVal(1), 1 + 2 * 2);
  EXPECT_EQ(b.GetVal(2), 3 + 4 * 2);
  EXPECT_EQ(*changes, 2);
  b.Resize(3);
  EXPECT_FALSE(m.Multiply(&b, &res));
  EXPECT_FALSE(m.TransposeAndMultiply(&b, &res));
  EXPECT_FALSE(m.Multiply(&b, nullptr));
  EXPECT_EQ(*changes, 2);
}

// Every product against the definition, with values large enough to wrap.
TEST(IntMatrixOps, MatrixProductsMatchTheirDefinitions) {
  TIntMatrix a, b, res;
  Random(a, 7, 5, -2000000000, 2000000000, 1);
  // Kind 0 sums A(j, r)·B(c, j) over A's columns. Kind 1 sums A(j, r)·B(j, c). Kind 2 sums A(r,
  // j)·B(c, j) over A's rows. The products are taken in uint32 so that they wrap with defined
  // behaviour, as the library's 32-bit arithmetic does.
  auto ref = [](const TIntMatrix& A, const TIntMatrix& B, int kind, int c, int r) {
    uint32_t s = 0;
    const int n = kind == 2 ? A.NrOfRows() : A.NrOfColumns();
    for (int j = 1; j <= n; ++j) {
      const int32_t x = kind == 2 ? A.GetVal(r, j) : A.GetVal(j, r);
      const int32_t y = kind == 0 ? B.GetVal(c, j) : kind == 1 ? B.GetVal(j, c) : B.GetVal(c, j);
      s += static_cast<uint32_t>(x) * static_cast<uint32_t>(y);
    }
    return static_cast<int32_t>(s);
  };
  struct Product {
    int kind, bCols, bRows, resCols, resRows;
  };
  // Multiply: B is 3 x 7 (rows = a's columns); MultiplyTransposed: B is 7 x 4; TransposeAndMultiply: B is 6 x 5.
  for (const Product& p : std::vector<Product>{{0, 3, 7, 3, 5}, {1, 7, 4, 4, 5}, {2, 6, 5, 6, 7}}) {
    Random(b, p.bCols, p.bRows, -2000000000, 2000000000, 2 + p.kind);
    int resChanges = 0;
    res.OnChange = [&](plat::TObject*) { ++resChanges; };
    int* changes = CountChanges(a);
    const bool ok = p.kind == 0   ? a.Multiply(&b, &res)
                    : p.kind == 1 ? a.MultiplyTransposed(&b, &res)
                                  : a.TransposeAndMultiply(&b, &res);
    ASSERT_TRUE(ok) << p.kind;
    ASSERT_EQ(res.NrOfColumns(), p.resCols);
    ASSERT_EQ(res.NrOfRows(), p.resRows);
    for (int c = 1; c <= p.resCols; ++c)
      for (int r = 1; r <= p.resRows; ++r) ASSERT_EQ(res.GetVal(c, r), ref(a, b, p.kind, c, r)) << p.kind;
    // For Multiply the result is 3 x 5, so the handler fires 1 + 15 = 16 times.
    EXPECT_EQ(resChanges, 1 + p.resCols * p.resRows);  // Resize, then each element
    EXPECT_EQ(*changes, 1);
    // Sizes that do not fit, null and sparse operands change nothing.
    b.Resize(p.bCols + 1, p.bRows + 1);
    EXPECT_FALSE(p.kind == 0   ? a.Multiply(&b, &res)
                 : p.kind == 1 ? a.MultiplyTransposed(&b, &res)
                               : a.TransposeAndMultiply(&b, &res));
    EXPECT_FALSE(a.Multiply(nullptr, &res));
    EXPECT_FALSE(a.Multiply(&b, nullptr));
    EXPECT_EQ(*changes, 1);
  }
  auto s = Sparse();
  s->SetVal(5, 7, 1);
  EXPECT_FALSE(a.Multiply(s.get(), &res));

  // The result may be an operand: the products come from the operands as they were before the
  // call, and the writes come in the order the header documents.
  TIntMatrix sq;
  SetColumns(sq, {{1, 2}, {3, 4}});
  EXPECT_TRUE(sq.Multiply(&sq, &sq));
  // (1, 1) comes from the original cells: 1·1 + 3·2 = 7. If it had been written back first, the
  // later cells would have read 7 in place of 1.
  EXPECT_EQ(sq.GetVal(1, 1), 1 * 1 + 3 * 2);
  EXPECT_EQ(sq.GetVal(2, 1), 1 * 3 + 3 * 4);
  EXPECT_EQ(sq.GetVal(1, 2), 2 * 1 + 4 * 2);
  EXPECT_EQ(sq.GetVal(2, 2), 2 * 3 + 4 * 4);

  // Each write of a product fills one more cell of a matrix of zeros: record which.
  TIntMatrix x, y, watched;
  SetColumns(x, {{1, 2}, {3, 4}});
  SetColumns(y, {{5, 6}, {7, -2147483647}});
  std::vector<std::pair<int, int>> order;
  // Each change records the first nonzero cell not yet recorded. This works because every product
  // here is nonzero and the Resize fires over zeros only.
  watched.OnChange = [&](plat::TObject*) {
    for (int c = 1; c <= watched.NrOfColumns(); ++c)
      for (int r = 1; r <= watched.NrOfRows(); ++r)
        if (watched.GetVal(c, r) != 0 && std::find(order.begin(), order.end(), std::make_pair(c, r)) == order.end()) {
          order.emplace_back(c, r);
          return;
        }
  };
  EXPECT_TRUE(x.EMult(&y, &watched));
  EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {2, 1}, {2, 2}}));  // column by column
  // 4·(−2147483647) = −8589934588, which wraps to 4. It is still nonzero, so the handler sees that
  // cell too.
  EXPECT_EQ(watched.GetVal(2, 2), Wrap(int64_t{4} * -2147483647));
  watched.Fill(0);
  order.clear();
  EXPECT_TRUE(x.Multiply(&y, &watched));
  EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {1, 2}, {2, 2}}));  // row by row
}

// ---- Reordering ----

TEST(IntMatrixOps, SortRowsAndColumns) {
  TIntMatrix m;
  SetColumns(m, {{3, 1, 2}, {30, 10, 20}, {7, 8, 9}});
  std::vector<std::tuple<int, int, int, int, int>> exchanges;
  m.OnSortExchange = [&](plat::TObject*, uint8_t what, int32_t i1, int32_t i2, int32_t first, int32_t last) {
    exchanges.emplace_back(what, i1, i2, first, last);
  };
  int* changes = CountChanges(m);
  // Rows are reordered by the key column values 3, 1, 2, with column 2's 30, 10, 20 carried along.
  // Column 3 keeps 7, 8, 9.
  m.SortRows(1, true, 2, 0, 2, 0);  // key column 1 outside the window moves along
  EXPECT_EQ(m.GetVal(1, 1), 1);
  EXPECT_EQ(m.GetVal(2, 1), 10);
  EXPECT_EQ(m.GetVal(2, 3), 30);
  EXPECT_EQ(m.GetVal(3, 1), 7);  // outside the window, not the key
  ASSERT_FALSE(exchanges.empty());
  // The sort fires OnSortExchange for each exchange of rows, with 2 as its first argument. The
  // column sort below passes 1.
  EXPECT_EQ(exchanges[0], std::make_tuple(2, 1, 2, 2, 2));
  EXPECT_EQ(*changes, 1);

  exchanges.clear();
  // After the row sort, row 3 reads 3, 30, 9. Sorting it descending puts the old column 2 (10, 20,
  // 30) first, so (1, 1) becomes 10.
  m.SortCols(3, false, 0, 0, 0, 0);  // row 3 = 3, 30, 9 descending
  EXPECT_EQ(m.GetVal(1, 3), 30);
  EXPECT_EQ(m.GetVal(2, 3), 9);
  EXPECT_EQ(m.GetVal(3, 3), 3);
  EXPECT_EQ(m.GetVal(1, 1), 10);  // whole columns moved
  ASSERT_FALSE(exchanges.empty());
  EXPECT_EQ(std::get<0>(exchanges[0]), 1);
  EXPECT_EQ(std::get<3>(exchanges[0]), 1);
  EXPECT_EQ(std::get<4>(exchanges[0]), 3);
  EXPECT_EQ(*changes, 2);

  exchanges.clear();
  m.SortRows(1, true, 0, 2, 0, 2);  // one row: no event at all
  SetColumns(m, {{5, 5}, {1, 2}});
  *changes = 0;
  // Equal keys leave the order as it is and fire no exchange, but OnChange still fires once.
  m.SortRows(1, true, 0, 0, 0, 0);  // equal keys: nothing exchanged, still fires
  EXPECT_TRUE(exchanges.empty());
  EXPECT_EQ(m.GetVal(2, 1), 1);
  EXPECT_EQ(*changes, 1);
  m.SortRows(5, true, 0, 0, 0, 0);  // key outside the matrix
  EXPECT_EQ(*changes, 1);
}

TEST(IntMatrixOps, MirrorsAndExchanges) {
  TIntMatrix m;
  SetColumns(m, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  int* changes = CountChanges(m);
  // Mirroring the columns puts column 3 first, so (1, 1) = 7. Mirroring the rows then brings it to
  // 9.
  m.MirrorColumns();
  EXPECT_EQ(m.GetVal(1, 1), 7);
  EXPECT_EQ(m.GetVal(2, 2), 5);
  m.MirrorRows();
  EXPECT_EQ(m.GetVal(1, 1), 9);
  EXPECT_EQ(m.GetVal(3, 3), 1);
  m.ExchangeColumns(1, 3);
  EXPECT_EQ(m.GetVal(1, 1), 3);
  m.ExchangeRows(1, 2);
  EXPECT_EQ(m.GetVal(1, 1), 2);
  EXPECT_EQ(*changes, 4);
  // Indices outside 1..3 leave the matrix as it is and fire no change.
  m.ExchangeColumns(0, 2);
  m.ExchangeRows(2, 4);
  EXPECT_EQ(*changes, 4);
}

TEST(IntMatrixOps, EdgeVectors) {
  TIntMatrix m;
  SetColumns(m, {{1, 2, 3, -2147483647 - 1}, {5, 6, 7, 8}});
  TVector v;
  // orHoriz gives one value per column and orVert one per row. The mean is computed in double: (1
  // + 2 + 3 − 2147483648) / 4.
  m.EdgeVector(Qel_qelbase::orHoriz, Qel_qelbase::eopMean, &v);
  ASSERT_EQ(v.NrOfElem(), 2);
  EXPECT_DOUBLE_EQ(v.GetVal(1), (6 - 2147483648.0) / 4);
  EXPECT_DOUBLE_EQ(v.GetVal(2), 26.0 / 4);
  m.EdgeVector(Qel_qelbase::orVert, Qel_qelbase::eopMax, &v);
  ASSERT_EQ(v.NrOfElem(), 4);
  EXPECT_EQ(v.GetVal(1), 5);
  EXPECT_EQ(v.GetVal(4), 8);
  m.EdgeVector(Qel_qelbase::orHoriz, Qel_qelbase::eopMin, &v);
  EXPECT_EQ(v.GetVal(1), -2147483648.0);
  m.EdgeVector(Qel_qelbase::orVert, Qel_qelbase::eopSum, &v);
  EXPECT_EQ(v.GetVal(3), 10);
  // No expectation follows. The test only needs the call with a null destination to return.
  m.EdgeVector(Qel_qelbase::orVert, Qel_qelbase::eopSum, nullptr);
}

// Operations on the dense storage give their neutral answer on a sparse matrix.
TEST(IntMatrixOps, DenseOnlyOperationsLeaveASparseMatrixAlone) {
  auto s = Sparse();
  s->SetVal(1, 1, 3);
  s->SetVal(2, 2, 4);
  int* changes = CountChanges(*s);
  // The CRC taken before and after, together with the zero change count, shows that none of these
  // calls touched the sparse data.
  const std::string before = s->CRCofData();
  int32_t c = 9, r = 9;
  EXPECT_EQ(s->CountValues(0, 0, 0, 0, 0, 9), 0);
  EXPECT_EQ(s->CountMaskedZeros(0, 0, 0, 0, 1), 0);
  TBool2DArray b{{true}};
  EXPECT_EQ(s->Dichotomize(0, b), 0);
  // Dichotomize empties b even though it returns 0.
  EXPECT_TRUE(b.empty());
  s->Find(0, 0, 0, 0, 3, c, r);
  EXPECT_EQ(std::make_pair(c, r), std::make_pair(0, 0));
  EXPECT_EQ(s->FindInSortedColumn(1, true, 3), 0);
  s->SMult(2);
  s->SAdd(2);
  s->SortRows(1, true, 0, 0, 0, 0);
  s->SortCols(1, true, 0, 0, 0, 0);
  s->MirrorColumns();
  s->MirrorRows();
  s->ExchangeColumns(1, 2);
  s->ExchangeRows(1, 2);
  TVector v;
  v.Resize(5);
  s->EdgeVector(Qel_qelbase::orVert, Qel_qelbase::eopSum, &v);
  s->MeanVec(Qel_qelbase::dimX, &v);
  // MeanVec leaves v at its earlier 5 elements instead of resizing it.
  EXPECT_EQ(v.NrOfElem(), 5);
  EXPECT_EQ(*changes, 0);
  EXPECT_EQ(s->CRCofData(), before);
}

// A sparse matrix may span far more cells than could ever be visited one by one.
TEST(IntMatrixOps, SparseStatisticsVisitTheEntriesOnly) {
  auto s = Sparse();
  s->SetVal(3, 2, 8);
  // The far entry spans about 4.6e18 cells, so any statistic that visited cell by cell would never
  // finish.
  s->SetVal(2147483647, 2147483647, -4);
  EXPECT_EQ(s->Sum(0, 0, 0, 0), 4);
  // This window stops short of column 2147483647, so only the entry 8 is summed.
  EXPECT_EQ(s->Sum(1, 1, 2147483646, 2147483647), 8);
  int32_t lo, hi;
  s->MinMax(0, 0, 0, 0, lo, hi);
  EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(-4, 8));
  double mean, var, g1, g2;
  s->MeanVar(0, 0, 0, 0, mean, var);
  const double n = 2147483647.0 * 2147483647.0;
  EXPECT_DOUBLE_EQ(mean, 4 / n);
  // The sum of squares is 64 + 16. The correction term n·mean² = 16/n is far below the tolerance.
  EXPECT_NEAR(var, (64 + 16) / (n - 1), 1e-30);
  s->SkewKurt(0, 0, 0, 0, g1, g2);
  EXPECT_TRUE(std::isfinite(g1));
  // The highest column and the highest row are both 2147483647, so the matrix counts as square.
  // Its only diagonal entry is −4.
  EXPECT_EQ(s->Trace(), -4);
  s->Transpose();
  EXPECT_EQ(s->GetVal(2, 3), 8);
}
