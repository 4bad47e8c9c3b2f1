/*
 * Checks the fill routines of Qel_openarrays: constant fills of whole arrays or index windows,
 * running numbers from FillArrayRix, diagonal fills, and normal and uniform random fills. Every
 * refused call returns -1 for an empty array, judged by its first column, or -2 for bad bounds or
 * parameters, and leaves the data unchanged. The random fills are checked for their distribution
 * and range, and for changing plat::RandSeed on each call, even one that is refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/plat_random.h"
#include "qelnumerics/Qel_openarrays.h"

using namespace Qel_openarrays;

TEST(Fills, ArrayWithAnEmptyFirstColumnIsEmptyForEveryFill) {
  // The second column holds data, yet the empty first column makes every fill return -1 and leave
  // it untouched.
  const TDouble2DArray orig = {{}, {1, 2}};
  TDouble2DArray d = orig;
  EXPECT_EQ(FillArray(d, 5.0), -1);
  EXPECT_EQ(FillArray(d, 5.0, 0, 0, 0, 0), -1);
  EXPECT_EQ(FillArrayRix(d), -1);
  EXPECT_EQ(FillDiagArray(d, 5.0), -1);
  EXPECT_EQ(FillRandomNormal(d, 0, 1), -1);
  EXPECT_EQ(FillRandomUniform(d, 0.0, 1.0), -1);
  EXPECT_EQ(d, orig);

  TInt2DArray i = {{}, {1, 2}};
  EXPECT_EQ(FillRandomUniform(i, 0, 1), -1);
  EXPECT_EQ(i, (TInt2DArray{{}, {1, 2}}));
  TBoolArray b;
  EXPECT_EQ(FillArray(b, true), -1);
}

TEST(FillArray, WholeAndWindow) {
  TBool2DArray b(2, TBoolArray(2));
  ASSERT_EQ(FillArray(b, true), 0);
  EXPECT_TRUE(b[1][1] && b[0][0]);

  TInt3DArray a(3, TInt2DArray(3, TIntArray(3, 0)));
  // All lower bounds come first, then all upper bounds, each inclusive: 1, 1, 1 to 1, 1, 1 is the
  // single cell [1][1][1].
  ASSERT_EQ(FillArray(a, 7, 1, 1, 1, 1, 1, 1), 0);  // one cell
  for (size_t x = 0; x < 3; ++x)
    for (size_t y = 0; y < 3; ++y)
      for (size_t z = 0; z < 3; ++z) EXPECT_EQ(a[x][y][z], (x == 1 && y == 1 && z == 1) ? 7 : 0);

  const TInt3DArray before = a;
  EXPECT_EQ(FillArray(a, 9, 0, 0, 0, 2, 3, 2), -2);   // upper bound equal to the size
  EXPECT_EQ(FillArray(a, 9, 0, 2, 0, 2, 1, 2), -2);   // reversed in the second dimension
  EXPECT_EQ(FillArray(a, 9, -1, 0, 0, 0, 0, 0), -2);  // negative
  EXPECT_EQ(a, before);

  TDoubleArray d(5, 0);
  // The window 1..3 is inclusive at both ends, so cells 0 and 4 stay 0.
  ASSERT_EQ(FillArray(d, 2.5, 1, 3), 0);
  EXPECT_EQ(d, (TDoubleArray{0, 2.5, 2.5, 2.5, 0}));

  TDouble4DArray q(2, TDouble3DArray(2, TDouble2DArray(2, TDoubleArray(2, 0))));
  // Lows (0, 1, 0, 1) and highs (1, 1, 1, 1) give index ranges 0..1, 1..1, 0..1 and 1..1.
  ASSERT_EQ(FillArray(q, 1.0, 0, 1, 0, 1, 1, 1, 1, 1), 0);
  double sum = 0;
  for (auto& x : q)
    for (auto& y : x)
      for (auto& z : y)
        for (double v : z) sum += v;
  EXPECT_EQ(sum, 4);  // 2 x 1 x 2 x 1 cells
  EXPECT_EQ(q[1][1][0][1], 1);
  EXPECT_EQ(q[1][0][0][1], 0);
}

TEST(FillArrayRix, RunningNumbers) {
  TInt2DArray a(2, TIntArray(3));
  ASSERT_EQ(FillArrayRix(a), 0);
  // In two dimensions the second index counts fastest.
  EXPECT_EQ(a, (TInt2DArray{{0, 1, 2}, {3, 4, 5}}));

  // Three dimensions count the first index fastest.
  TInt3DArray c(2, TInt2DArray(2, TIntArray(2)));
  ASSERT_EQ(FillArrayRix(c), 0);
  // The value is x + 2y + 4z, so [1][1][1] gets 1 + 2 + 4 = 7.
  EXPECT_EQ(c[1][0][0], 1);
  EXPECT_EQ(c[0][1][0], 2);
  EXPECT_EQ(c[0][0][1], 4);
  EXPECT_EQ(c[1][1][1], 7);

  TDouble3DArray d(3, TDouble2DArray(2, TDoubleArray(4)));
  ASSERT_EQ(FillArrayRix(d), 0);
  std::set<double> seen;
  for (auto& x : d)
    for (auto& y : x)
      for (double v : y) seen.insert(v);
  // 3 × 2 × 4 = 24 cells give 24 distinct values, the largest 23.
  EXPECT_EQ(seen.size(), 24u);
  EXPECT_EQ(*seen.rbegin(), 23);

  TDoubleArray e(3);
  ASSERT_EQ(FillArrayRix(e), 0);
  EXPECT_EQ(e, (TDoubleArray{0, 1, 2}));
}

TEST(FillDiagArray, DiagonalOfEqualSizesOnly) {
  TInt2DArray rect(3, TIntArray(4, 9));
  EXPECT_EQ(FillDiagArray(rect, 5), -2);
  // A 3 × 4 array is refused, and all its cells keep 9.
  EXPECT_EQ(rect, TInt2DArray(3, TIntArray(4, 9)));

  TDouble2DArray sq(3, TDoubleArray(3, 9));
  ASSERT_EQ(FillDiagArray(sq, 5.0), 0);
  // Cells off the diagonal are set to 0, not left at 9.
  EXPECT_EQ(sq, (TDouble2DArray{{5, 0, 0}, {0, 5, 0}, {0, 0, 5}}));

  TInt4DArray h(2, TInt3DArray(2, TInt2DArray(2, TIntArray(2, 9))));
  ASSERT_EQ(FillDiagArray(h, 1), 0);
  int sum = 0;
  for (auto& x : h)
    for (auto& y : x)
      for (auto& z : y)
        for (int v : z) sum += v;
  // Only [0][0][0][0] and [1][1][1][1] hold 1; the other 14 cells, which held 9, are now 0.
  EXPECT_EQ(sum, 2);
  EXPECT_EQ(h[1][1][1][1], 1);
  TInt4DArray uneven(2, TInt3DArray(2, TInt2DArray(2, TIntArray(3))));
  // A last dimension of 3 against 2 elsewhere is refused.
  EXPECT_EQ(FillDiagArray(uneven, 1), -2);
}

TEST(FillRandomNormal, DistributionAndRefusals) {
  TDouble2DArray d(100, TDoubleArray(100, 0));
  ASSERT_EQ(FillRandomNormal(d, 3.0, 2.0), 0);
  double sum = 0, squares = 0;
  for (auto& col : d)
    for (double v : col) {
      sum += v;
      squares += v * v;
    }
  // The spread is the population standard deviation over 10000 cells, from the mean of the squares
  // minus the squared mean.
  const double mean = sum / 10000, sd = std::sqrt(squares / 10000 - mean * mean);
  EXPECT_NEAR(mean, 3.0, 0.1);  // about 5 standard errors
  EXPECT_NEAR(sd, 2.0, 0.1);

  TDoubleArray v(4, 8);
  plat::RandSeed = 12345;
  // A negative standard deviation is refused with -2, and the cells keep 8.
  EXPECT_EQ(FillRandomNormal(v, 0, -1), -2);
  EXPECT_EQ(v, TDoubleArray(4, 8));
  EXPECT_NE(plat::RandSeed, 12345u);  // reseeded all the same

  // A standard deviation of 0 sets every cell to the mean.
  ASSERT_EQ(FillRandomNormal(v, -4.5, 0), 0);
  EXPECT_EQ(v, TDoubleArray(4, -4.5));
}

TEST(FillRandomUniform, ReseedsEveryCall) {
  // Two calls in a row, even with the generator set to the same seed before each, differ.
  TDoubleArray a(8), b(8);
  plat::RandSeed = 1;
  ASSERT_EQ(FillRandomUniform(a, 0.0, 1.0), 0);
  plat::RandSeed = 1;
  ASSERT_EQ(FillRandomUniform(b, 0.0, 1.0), 0);
  EXPECT_NE(a, b);
}

TEST(FillRandomUniform, DoubleRange) {
  TDouble3DArray d(10, TDouble2DArray(10, TDoubleArray(10)));
  ASSERT_EQ(FillRandomUniform(d, -2.0, 3.0), 0);
  double lo = 10, hi = -10;
  for (auto& x : d)
    for (auto& y : x)
      for (double v : y) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
  EXPECT_GE(lo, -2.0);
  EXPECT_LT(hi, 3.0);
  // Of 1000 draws, each lands in [-2, -1.9) with probability 0.02, so missing that band happens
  // with a chance of about 0.98^1000, near 2e-9; the upper band is checked the same way.
  EXPECT_LT(lo, -1.9);
  EXPECT_GT(hi, 2.9);

  TDoubleArray same(3);
  // Equal bounds set every cell to that bound.
  ASSERT_EQ(FillRandomUniform(same, 1.25, 1.25), 0);
  EXPECT_EQ(same, TDoubleArray(3, 1.25));
  // Reversed bounds are refused with -2, and the cells keep 1.25.
  EXPECT_EQ(FillRandomUniform(same, 2.0, 1.0), -2);
  EXPECT_EQ(same, TDoubleArray(3, 1.25));
}

// Ranges whose rounding reaches High, or whose width is no Double, stay inside [Low, High).
TEST(FillRandomUniform, DoubleRangeAtTheLimitsOfPrecisionAndMagnitude) {
  struct Case {
    double Low, High;
  };
  // At 1e16 Doubles are spaced 2 apart, so 1e16 is the only value in the first range. The width of
  // the second range, 3.4e308, exceeds the largest Double. The third range is one unit in the last
  // place wide.
  for (const Case& k : {Case{1e16, 1e16 + 2}, Case{-1.7e308, 1.7e308}, Case{1.0, std::nextafter(1.0, 2.0)}}) {
    TDoubleArray v(2000);
    ASSERT_EQ(FillRandomUniform(v, k.Low, k.High), 0);
    for (double x : v) {
      ASSERT_TRUE(std::isfinite(x)) << k.Low;
      ASSERT_GE(x, k.Low);
      ASSERT_LT(x, k.High);
    }
  }
}

TEST(FillRandomUniform, IntegersLowToHighMinusOne) {
  TIntArray a(1000);
  // Integers are drawn from Low to High - 1: in 1000 draws, all seven values -3 to 3 appear, and 4
  // never does.
  ASSERT_EQ(FillRandomUniform(a, -3, 4), 0);
  std::set<int32_t> seen(a.begin(), a.end());
  EXPECT_EQ(seen, (std::set<int32_t>{-3, -2, -1, 0, 1, 2, 3}));

  TInt2DArray z(3, TIntArray(3, 5));
  ASSERT_EQ(FillRandomUniform(z, 0, 1), 0);
  EXPECT_EQ(z, TInt2DArray(3, TIntArray(3, 0)));
  // Equal bounds are accepted and give the bound itself.
  ASSERT_EQ(FillRandomUniform(z, 7, 7), 0);
  EXPECT_EQ(z, TInt2DArray(3, TIntArray(3, 7)));
  EXPECT_EQ(FillRandomUniform(z, 7, 6), -2);
  EXPECT_EQ(z, TInt2DArray(3, TIntArray(3, 7)));

  // The full Integer range stays inside it.
  TInt4DArray w(4, TInt3DArray(4, TInt2DArray(4, TIntArray(4))));
  // High is excluded, so no cell reaches INT32_MAX, although the width of the range, 2^32 - 1,
  // does not fit an Integer.
  ASSERT_EQ(FillRandomUniform(w, INT32_MIN, INT32_MAX), 0);
  for (auto& x : w)
    for (auto& y : x)
      for (auto& u : y)
        for (int32_t v : u) EXPECT_LT(v, INT32_MAX);
}
