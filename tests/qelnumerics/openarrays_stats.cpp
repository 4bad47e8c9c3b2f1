/*
 * Tests the window statistics and element-wise arithmetic of Qel_openarrays. MeanArray and
 * StdDevArray take inclusive windows, first the lows of every dimension and then the highs. They
 * report -1 for empty data and -2 for a window that is reversed or outside the array, and they
 * zero the result on failure. StdDevArray divides by n - 1, and SumOfSquaredDiffs returns its
 * status as a negative value. The arithmetic routines accept an input as their output, refuse
 * mismatched or empty shapes without touching the output, and wrap Integer overflow.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "qelnumerics/Qel_openarrays.h"

using namespace Qel_openarrays;

TEST(MeanArray, WindowsAndStatus) {
  const TDoubleArray a = {1, 2, 3, 4};
  double mean = 9;
  // Indices 1..2 are inclusive: (2 + 3) / 2 = 2.5.
  ASSERT_EQ(MeanArray(a, 1, 2, mean), 0);
  EXPECT_EQ(mean, 2.5);
  mean = 9;
  EXPECT_EQ(MeanArray(a, 2, 1, mean), -2);
  EXPECT_EQ(mean, 0);
  mean = 9;
  // An index past the end, 4 in a four-element array, gives -2 just like a reversed window.
  EXPECT_EQ(MeanArray(a, 0, 4, mean), -2);
  EXPECT_EQ(mean, 0);
  mean = 9;
  EXPECT_EQ(MeanArray(TIntArray{}, 0, 0, mean), -1);
  EXPECT_EQ(mean, 0);

  // Cells [0][1], [0][2], [1][1], [1][2] of a 2 x 3 array.
  const TInt2DArray m = {{100, 1, 2}, {100, 3, 6}};
  // First index 0..1 and second 1..2 average 1, 2, 3 and 6 to 3, skipping the 100s.
  ASSERT_EQ(MeanArray(m, 0, 1, 1, 2, mean), 0);
  EXPECT_EQ(mean, 3);

  TDouble4DArray q(2, TDouble3DArray(2, TDouble2DArray(2, TDoubleArray(2, 1))));
  q[1][1][1][1] = 9;
  // Fifteen ones and one 9 over sixteen cells give 24 / 16 = 1.5. The next window fixes the first
  // three indices at 1 and averages 1 and 9.
  ASSERT_EQ(MeanArray(q, 0, 0, 0, 0, 1, 1, 1, 1, mean), 0);
  EXPECT_EQ(mean, 1.5);
  ASSERT_EQ(MeanArray(q, 1, 1, 1, 0, 1, 1, 1, 1, mean), 0);
  EXPECT_EQ(mean, 5);
  // The last high index 1 exceeds the innermost size 1, so -2.
  EXPECT_EQ(MeanArray(TInt3DArray{{{1}}}, 0, 0, 0, 0, 0, 1, mean), -2);
}

TEST(StdDevArray, SampleDeviation) {
  const TDoubleArray a = {2, 4, 4, 4, 5, 5, 7, 9};
  double sd = 9;
  ASSERT_EQ(StdDevArray(a, 0, 7, sd), 0);
  // The mean is 5, the squared deviations sum to 32, and that sum is divided by n - 1 = 7.
  EXPECT_NEAR(sd, std::sqrt(32.0 / 7.0), 1e-15);
  sd = 9;
  ASSERT_EQ(StdDevArray(a, 3, 3, sd), 0);
  // A one-value window gives 0.
  EXPECT_EQ(sd, 0);
  sd = 9;
  EXPECT_EQ(StdDevArray(a, 0, 8, sd), -2);
  EXPECT_EQ(sd, 0);

  // A 2-D Integer window with a border left out.
  const TInt2DArray m = {{0, 2, 4, 4, 0}, {0, 4, 5, 5, 0}, {0, 7, 9, 0, 0}};
  ASSERT_EQ(StdDevArray(m, 0, 1, 1, 3, sd), 0);
  EXPECT_NEAR(sd, std::sqrt(6.0 / 5.0), 1e-15);  // 2 4 4 4 5 5: mean 4, squares 6
  // An empty innermost array counts as empty data, -1.
  EXPECT_EQ(StdDevArray(TDouble3DArray{{{}}}, 0, 0, 0, 0, 0, 0, sd), -1);

  TInt4DArray q(1, TInt3DArray(1, TInt2DArray(2, TIntArray{1, 3})));
  ASSERT_EQ(StdDevArray(q, 0, 0, 0, 0, 0, 0, 1, 1, sd), 0);  // 1 3 1 3
  // Values 1 3 1 3 have mean 2 and squared deviations summing to 4, which is divided by 3.
  EXPECT_NEAR(sd, std::sqrt(4.0 / 3.0), 1e-15);
}

TEST(MeanAndStdDev, LongRowsWithATail) {
  // 19 values 1..19 in one row and again across 2-D columns: the mean is 10 and the
  // sample deviation sqrt(19 * 20 / 12).
  TDoubleArray a(19);
  TInt2DArray m(2, TIntArray(19));
  // m[1] gets the same values, so the window (1, 0, 1, 18) covers exactly them.
  for (int i = 0; i < 19; ++i) a[i] = m[1][i] = i + 1;
  double mean = 0, sd = 0;
  ASSERT_EQ(MeanArray(a, 0, 18, mean), 0);
  EXPECT_EQ(mean, 10);
  ASSERT_EQ(StdDevArray(a, 0, 18, sd), 0);
  // For 1..n the sample variance is n(n + 1) / 12, here 19 * 20 / 12.
  EXPECT_NEAR(sd, std::sqrt(19.0 * 20.0 / 12.0), 1e-14);
  ASSERT_EQ(MeanArray(m, 1, 0, 1, 18, mean), 0);
  EXPECT_EQ(mean, 10);
  ASSERT_EQ(StdDevArray(m, 1, 0, 1, 18, sd), 0);
  EXPECT_NEAR(sd, std::sqrt(19.0 * 20.0 / 12.0), 1e-14);
  ASSERT_EQ(MeanArray(a, 17, 18, mean), 0);
  EXPECT_EQ(mean, 18.5);
}

TEST(SumOfSquaredDiffs, ValuesAndSentinels) {
  // The sentinels are -2.0 for unequal lengths and -1.0 for an empty array. A real sum is never
  // negative, so they cannot pass for results.
  EXPECT_EQ(SumOfSquaredDiffs(TDoubleArray{1, 2}, TDoubleArray{1, 2, 3}), -2.0);
  EXPECT_EQ(SumOfSquaredDiffs(TDoubleArray{1, 2}, TDoubleArray{3, 5}), 13.0);
  EXPECT_EQ(SumOfSquaredDiffs(TDoubleArray{}, TDoubleArray{3, 5}), -1.0);
  EXPECT_EQ(SumOfSquaredDiffs(TDoubleArray{1}, TDoubleArray{}), -1.0);

  const TDouble2DArray m = {{0, 0}, {3, 5}};
  // The third argument picks m[i] as the second vector. m[1] = (3, 5) gives 4 + 9 = 13, and an
  // index outside m gives -3.
  EXPECT_EQ(SumOfSquaredDiffs(TDoubleArray{1, 2}, m, 1), 13.0);
  EXPECT_EQ(SumOfSquaredDiffs(TDoubleArray{1, 2}, m, 2), -3.0);
  EXPECT_EQ(SumOfSquaredDiffs(TDoubleArray{1, 2}, m, -1), -3.0);
  EXPECT_EQ(SumOfSquaredDiffs(TDoubleArray{1, 2, 3}, m, 9), -2.0);  // the length test comes first
  EXPECT_EQ(SumOfSquaredDiffs(TDoubleArray{1, 2}, TDouble2DArray{}, 0), -1.0);
}

TEST(ElementwiseArithmetic, TwoArrays) {
  const TDouble3DArray a = {{{1, 2}}, {{3, 4}}};
  const TDouble3DArray b = {{{10, 20}}, {{30, 40}}};
  TDouble3DArray c;
  ASSERT_EQ(AddArrays(a, b, c), 0);
  EXPECT_EQ(c, (TDouble3DArray{{{11, 22}}, {{33, 44}}}));
  ASSERT_EQ(SubtractArrays(a, b, c), 0);
  EXPECT_EQ(c, (TDouble3DArray{{{-9, -18}}, {{-27, -36}}}));

  TInt2DArray ic;
  ASSERT_EQ(MultiplyArraysElemw(TInt2DArray{{2, -3}}, TInt2DArray{{4, 5}}, ic), 0);
  EXPECT_EQ(ic, (TInt2DArray{{8, -15}}));

  // Integer arithmetic wraps.
  TIntArray w;
  // The expected values follow 32-bit two's-complement wrap; 65536 * 65536 = 2^32 leaves 0.
  ASSERT_EQ(AddArrays(TIntArray{INT_MAX}, TIntArray{1}, w), 0);
  EXPECT_EQ(w, (TIntArray{INT_MIN}));
  ASSERT_EQ(SubtractArrays(TIntArray{INT_MIN}, TIntArray{1}, w), 0);
  EXPECT_EQ(w, (TIntArray{INT_MAX}));
  ASSERT_EQ(MultiplyArraysElemw(TIntArray{65536}, TIntArray{65536}, w), 0);
  EXPECT_EQ(w, (TIntArray{0}));
}

TEST(ElementwiseArithmetic, RefusalsLeaveTheOutput) {
  const TInt2DArray a(2, TIntArray(3, 1)), b(3, TIntArray(2, 1));
  TInt2DArray c = {{7}};
  // a is 2 x 3 and b is 3 x 2. The mismatch gives -2, and c keeps {{7}}.
  EXPECT_EQ(AddArrays(a, b, c), -2);
  EXPECT_EQ(AddArrays(a, TInt2DArray{}, c), -1);
  // An array holding one empty row counts as empty, -1.
  EXPECT_EQ(SubtractArrays(TInt2DArray{{}}, a, c), -1);
  EXPECT_EQ(MultiplyArraysElemw(a, b, c), -2);
  EXPECT_EQ(c, (TInt2DArray{{7}}));

  TInt4DArray d4 = {{{{1}}}}, e4 = {{{{1, 2}}}}, r4 = {{{{7}}}};
  // Shapes are compared at every depth, down to the innermost size.
  EXPECT_EQ(AddArrays(d4, e4, r4), -2);  // differ only in the fourth size
  EXPECT_EQ(r4, (TInt4DArray{{{{7}}}}));
}

TEST(ElementwiseArithmetic, OutputMayBeAnInput) {
  TDouble2DArray a = {{1, 2}, {3, 4}};
  const TDouble2DArray b = {{10, 20}, {30, 40}};
  ASSERT_EQ(AddArrays(a, b, a), 0);
  EXPECT_EQ(a, (TDouble2DArray{{11, 22}, {33, 44}}));
  TDouble2DArray c = {{1, 1}, {1, 1}};
  ASSERT_EQ(SubtractArrays(b, c, c), 0);
  EXPECT_EQ(c, (TDouble2DArray{{9, 19}, {29, 39}}));
  // Squaring c in place gives 9 * 9 = 81, 19 * 19 = 361 and so on.
  ASSERT_EQ(MultiplyArraysElemw(c, c, c), 0);
  EXPECT_EQ(c, (TDouble2DArray{{81, 361}, {841, 1521}}));
}

TEST(ScalarArithmetic, IntoANewArrayAndInPlace) {
  TIntArray r = {5, 5, 5, 5};
  ASSERT_EQ(MultiplyArrayByScalar(TIntArray{INT_MAX, -3}, 2, r), 0);
  // r is resized from four elements to two, and INT_MAX * 2 wraps to -2.
  EXPECT_EQ(r, (TIntArray{-2, -6}));  // resized, and wrapped

  TInt4DArray q = {{{{1, 2}}}, {{{3, INT_MAX}}}};
  ASSERT_EQ(IncArray(q, 1), 0);
  EXPECT_EQ(q, (TInt4DArray{{{{2, 3}}}, {{{4, INT_MIN}}}}));
  ASSERT_EQ(MultiplyArrayByScalar(q, -1), 0);
  // INT_MIN * -1 wraps back to INT_MIN.
  EXPECT_EQ(q, (TInt4DArray{{{{-2, -3}}}, {{{-4, INT_MIN}}}}));

  TDouble3DArray d;
  ASSERT_EQ(AddScalarToArray(TDouble3DArray{{{0.5}, {1.5}}}, 1.0, d), 0);
  EXPECT_EQ(d, (TDouble3DArray{{{1.5}, {2.5}}}));
  ASSERT_EQ(MultiplyArrayByScalar(d, 2.0, d), 0);
  EXPECT_EQ(d, (TDouble3DArray{{{3}, {5}}}));
  ASSERT_EQ(IncArray(d, -3.0), 0);
  EXPECT_EQ(d, (TDouble3DArray{{{0}, {2}}}));

  TDoubleArray none, res = {4};
  EXPECT_EQ(MultiplyArrayByScalar(none, 2.0), -1);
  EXPECT_EQ(MultiplyArrayByScalar(none, 2.0, res), -1);
  EXPECT_EQ(AddScalarToArray(none, 2.0, res), -1);
  EXPECT_EQ(IncArray(none, 2.0), -1);
  // Refusals on an empty input leave res as it was.
  EXPECT_EQ(res, (TDoubleArray{4}));
}
