/*
 * Tests whole-array conversions. CloneArray reshapes the destination to the source and converts
 * the element type: doubles go to integers by rounding half to even, with clamping at the 32-bit
 * limits and NaN becoming INT_MAX. The file also covers CloneAndReverseArray, BoolToNumArray,
 * AbsValArray, FlipDimArray, RemoveRow, RemoveColumn, FillArrayMasked and EqualArrays. Most of the
 * status-returning calls give -1 for an empty input without touching their output, and -2 for a
 * bad parameter. Coded4D gives every cell a value built from its indices, so moved or lost cells
 * are easy to spot.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "qelnumerics/Qel_openarrays.h"

using namespace Qel_openarrays;

namespace {

// Used to check that NaN converts to INT_MAX, the same as positive overflow.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A 4-D array whose cell [i][j][k][l] holds i*1000 + j*100 + k*10 + l.
TInt4DArray Coded4D(size_t n1, size_t n2, size_t n3, size_t n4) {
  // The values stay distinct only while j, k and l are below 10.
  TInt4DArray a(n1, TInt3DArray(n2, TInt2DArray(n3, TIntArray(n4))));
  for (size_t i = 0; i < n1; ++i)
    for (size_t j = 0; j < n2; ++j)
      for (size_t k = 0; k < n3; ++k)
        for (size_t l = 0; l < n4; ++l) a[i][j][k][l] = static_cast<int32_t>(i * 1000 + j * 100 + k * 10 + l);
  return a;
}

}  // namespace

TEST(CloneArray, DoubleToIntegerClampsAndRoundsHalfToEven) {
  // Ties go to the even neighbour (2.5 to 2, 3.5 to 4, 2147483646.5 to 2147483646, -2147483647.5
  // to INT_MIN). 0.49999999999999994 must give 0, not the 1 that adding 0.5 and flooring would
  // give. Values beyond the int32 range clamp.
  const TDoubleArray src = {
      2.5,          3.5,          -2.5,          1e10,          -1e10, kNaN, 1.5, -0.5, 0.49999999999999994,
      2147483647.4, 2147483646.5, -2147483647.5, -2147483648.7, 7.0};
  // The one-element destination is resized to the source's 14 elements.
  TIntArray dst = {99};
  ASSERT_EQ(CloneArray(src, dst), 0);
  const TIntArray expected = {2, 4, -2, INT_MAX, INT_MIN, INT_MAX, 2, 0, 0, INT_MAX, 2147483646, INT_MIN, INT_MIN, 7};
  EXPECT_EQ(dst, expected);
}

TEST(CloneArray, ConvertsBetweenSingleDoubleAndInteger) {
  TDoubleArray d;
  ASSERT_EQ(CloneArray(TSingleArray{0.1f, -3.0f}, d), 0);
  // The float 0.1f widens exactly, so it is compared with static_cast<double>(0.1f), not with 0.1.
  EXPECT_EQ(d, (TDoubleArray{static_cast<double>(0.1f), -3.0}));

  TSingleArray s;
  // Narrowing to single does not clamp: 1e300 becomes infinity.
  ASSERT_EQ(CloneArray(TDoubleArray{0.1, 1e300}, s), 0);
  EXPECT_EQ(s[0], 0.1f);
  EXPECT_TRUE(std::isinf(s[1]));

  TInt2DArray i2 = {{1, -2}, {3, 4}};
  TDouble2DArray d2;
  ASSERT_EQ(CloneArray(i2, d2), 0);
  EXPECT_EQ(d2, (TDouble2DArray{{1, -2}, {3, 4}}));
}

TEST(CloneArray, ResultIsRectangularAndIndependentOfTheSource) {
  TInt4DArray src = Coded4D(2, 3, 2, 2);
  // A destination of another, ragged shape is reshaped completely.
  TInt4DArray dst = Coded4D(4, 1, 5, 1);
  dst[2].clear();
  ASSERT_EQ(CloneArray(src, dst), 0);
  EXPECT_EQ(dst, src);
  // dst keeps 1211 (1*1000 + 2*100 + 1*10 + 1) after the source changes, so the clone shares no
  // storage with it.
  src[1][2][1][1] = -1;
  EXPECT_EQ(dst[1][2][1][1], 1211);

  TDouble3DArray d3;
  ASSERT_EQ(CloneArray(TInt3DArray{{{1, 2}}, {{3, 4}}}, d3), 0);
  EXPECT_EQ(d3, (TDouble3DArray{{{1, 2}}, {{3, 4}}}));
}

TEST(CloneArray, EmptySourceLeavesDestination) {
  TDoubleArray d = {1, 2};
  EXPECT_EQ(CloneArray(TDoubleArray{}, d), -1);
  EXPECT_EQ(d, (TDoubleArray{1, 2}));

  // Three columns, the first of length 0: empty, whatever the others hold.
  const TDouble2DArray src = {{}, {1}, {2}};
  TInt2DArray i2 = {{5}};
  EXPECT_EQ(CloneArray(src, i2), -1);
  EXPECT_EQ(i2, (TInt2DArray{{5}}));

  TBool2DArray b2 = {{true}};
  EXPECT_EQ(CloneArray(TBool2DArray{{}}, b2), -1);
  // A failed clone leaves b2 with its single sub-array.
  EXPECT_EQ(b2.size(), 1u);
}

TEST(CloneArray, RaggedSourceIsReadOnlyWhereItHasCells) {
  // Shape is read from column 0 (3 rows); the short column is padded with 0.
  const TInt2DArray src = {{1, 2, 3}, {4}};
  TInt2DArray dst;
  ASSERT_EQ(CloneArray(src, dst), 0);
  EXPECT_EQ(dst, (TInt2DArray{{1, 2, 3}, {4, 0, 0}}));
}

TEST(CloneAndReverseArray, ReversesWithConversion) {
  TBoolArray b;
  ASSERT_EQ(CloneAndReverseArray(TBoolArray{true, false, false}, b), 0);
  EXPECT_EQ(b.size(), 3u);
  EXPECT_FALSE(b[0]);
  EXPECT_FALSE(b[1]);
  EXPECT_TRUE(b[2]);

  TIntArray i;
  // Reversed, the source reads NaN, 1.5, 0.5, which converts to INT_MAX, 2 (half to even) and 0.
  ASSERT_EQ(CloneAndReverseArray(TDoubleArray{0.5, 1.5, kNaN}, i), 0);
  EXPECT_EQ(i, (TIntArray{INT_MAX, 2, 0}));

  TDoubleArray d = {7};
  EXPECT_EQ(CloneAndReverseArray(TIntArray{}, d), -1);
  EXPECT_EQ(d, (TDoubleArray{7}));
}

TEST(CloneAndReverseArray, SourceMayBeTheDestination) {
  // Both an even and an odd length are reversed in place, since the same vector is the source and
  // the destination.
  for (TIntArray a : {TIntArray{1, 2, 3, 4}, TIntArray{1, 2, 3}}) {
    TIntArray expected(a.rbegin(), a.rend());
    ASSERT_EQ(CloneAndReverseArray(a, a), 0);
    EXPECT_EQ(a, expected);
  }
}

TEST(BoolToNumArray, MapsTrueAndFalse) {
  TIntArray i;
  // The second argument is the value for false and the third the value for true.
  ASSERT_EQ(BoolToNumArray(TBoolArray{true, false}, 7, 9, i), 0);
  EXPECT_EQ(i, (TIntArray{9, 7}));

  TDouble2DArray d = {{1, 1, 1}};
  // The 1x3 destination is reshaped to the mask's 2x2.
  ASSERT_EQ(BoolToNumArray(TBool2DArray{{false, true}, {true, true}}, -0.5, 2.5, d), 0);
  EXPECT_EQ(d, (TDouble2DArray{{-0.5, 2.5}, {2.5, 2.5}}));

  // The first column is empty, so the call returns -1 and d keeps its earlier result.
  EXPECT_EQ(BoolToNumArray(TBool2DArray{{}, {true}}, 0.0, 1.0, d), -1);
  EXPECT_EQ(d, (TDouble2DArray{{-0.5, 2.5}, {2.5, 2.5}}));
}

TEST(AbsValArray, IntegerAndDouble) {
  TIntArray i = {-5, 0, INT_MIN, 3};
  // INT_MIN has no positive int32 counterpart and stays as it is.
  ASSERT_EQ(AbsValArray(i), 0);
  EXPECT_EQ(i, (TIntArray{5, 0, INT_MIN, 3}));

  TDouble4DArray d = {{{{-1.5, 2}}, {{-0.0, -3}}}};
  ASSERT_EQ(AbsValArray(d), 0);
  EXPECT_EQ(d, (TDouble4DArray{{{{1.5, 2}}, {{0.0, 3}}}}));
  // EXPECT_EQ treats -0.0 and 0.0 as equal, so signbit checks that the sign was cleared.
  EXPECT_FALSE(std::signbit(d[0][1][0][0]));

  TInt3DArray e = {{}};
  EXPECT_EQ(AbsValArray(e), -1);
}

TEST(FlipDimArray, ReversesEachDimensionOfA4DArray) {
  const TInt4DArray orig = Coded4D(3, 2, 4, 5);
  // Dimensions are counted from 1, and each dimension is flipped on a fresh copy.
  for (int dim = 1; dim <= 4; ++dim) {
    TInt4DArray a = orig;
    ASSERT_EQ(FlipDimArray(a, dim), 0) << dim;
    const size_t n[4] = {3, 2, 4, 5};
    for (size_t i = 0; i < 3; ++i)
      for (size_t j = 0; j < 2; ++j)
        for (size_t k = 0; k < 4; ++k)
          for (size_t l = 0; l < 5; ++l) {
            size_t ix[4] = {i, j, k, l};
            // Only the flipped dimension's index is mirrored, i to n - 1 - i.
            ix[dim - 1] = n[dim - 1] - 1 - ix[dim - 1];
            ASSERT_EQ(a[i][j][k][l], orig[ix[0]][ix[1]][ix[2]][ix[3]]) << dim;
          }
  }
}

TEST(FlipDimArray, StatusCodes) {
  TDoubleArray one = {1, 2, 3};
  // A 1-D array accepts only dimension 1; both 2 and 0 return -2.
  EXPECT_EQ(FlipDimArray(one, 2), -2);
  EXPECT_EQ(FlipDimArray(one, 0), -2);
  ASSERT_EQ(FlipDimArray(one, 1), 0);
  EXPECT_EQ(one, (TDoubleArray{3, 2, 1}));  // middle element stays

  TDouble2DArray two = {{1, 2}, {3, 4}, {5, 6}};
  // In a 2-D array, dimension 2 reverses inside each sub-array.
  ASSERT_EQ(FlipDimArray(two, 2), 0);
  EXPECT_EQ(two, (TDouble2DArray{{2, 1}, {4, 3}, {6, 5}}));

  TInt4DArray four = Coded4D(2, 2, 2, 2);
  const TInt4DArray before = four;
  EXPECT_EQ(FlipDimArray(four, 5), -2);
  EXPECT_EQ(four, before);

  // Emptiness is tested before the dimension.
  TInt2DArray empty = {{}, {}};
  EXPECT_EQ(FlipDimArray(empty, 9), -1);
}

TEST(RemoveRow, RemovesOneRowFromEveryColumn) {
  TInt2DArray a = {{1, 2, 3}, {4, 5, 6}};
  // RemoveRow returns a bool, and a row is an index inside every sub-array, so row 1 leaves {1,3}
  // and {4,6}.
  EXPECT_TRUE(RemoveRow(a, 1));
  EXPECT_EQ(a, (TInt2DArray{{1, 3}, {4, 6}}));
  EXPECT_TRUE(RemoveRow(a, 1));  // the last valid row
  EXPECT_EQ(a, (TInt2DArray{{1}, {4}}));
  // Only one row is left, so index 1 equals the row count and fails.
  EXPECT_FALSE(RemoveRow(a, 1));  // index equal to the row count
  EXPECT_FALSE(RemoveRow(a, -1));
  EXPECT_TRUE(RemoveRow(a, 0));
  EXPECT_EQ(a, (TInt2DArray{{}, {}}));
  // With no rows left, even index 0 fails.
  EXPECT_FALSE(RemoveRow(a, 0));

  TDouble2DArray none;
  EXPECT_FALSE(RemoveRow(none, 0));
}

TEST(RemoveColumn, RemovesOneColumn) {
  TDouble2DArray a = {{1, 2}, {3, 4}, {5, 6}};
  // Index 3 equals the column count of 3.
  EXPECT_FALSE(RemoveColumn(a, 3));
  EXPECT_FALSE(RemoveColumn(a, -1));
  EXPECT_TRUE(RemoveColumn(a, 1));
  EXPECT_EQ(a, (TDouble2DArray{{1, 2}, {5, 6}}));

  TInt2DArray only = {{7, 8}};
  // Removing the only column leaves the outer array empty.
  EXPECT_TRUE(RemoveColumn(only, 0));
  EXPECT_TRUE(only.empty());
  EXPECT_FALSE(RemoveColumn(only, 0));
}

TEST(FillArrayMasked, FillsFreeCells) {
  TDouble2DArray d = {{1, 2}, {3, 4}};
  // Cells where the mask is true keep their values, and cells where it is false get the fill
  // value.
  ASSERT_EQ(FillArrayMasked(d, 9.0, TBool2DArray{{true, false}, {false, true}}), 0);
  EXPECT_EQ(d, (TDouble2DArray{{1, 9}, {9, 4}}));

  // An empty mask fills everything in a Double array, but is refused for Integers.
  ASSERT_EQ(FillArrayMasked(d, 0.0, TBool2DArray{}), 0);
  EXPECT_EQ(d, (TDouble2DArray{{0, 0}, {0, 0}}));
  TInt2DArray i = {{1, 2}, {3, 4}};
  // An empty mask makes the integer form return -2 and change nothing, while the double form above
  // filled every cell.
  EXPECT_EQ(FillArrayMasked(i, 5, TBool2DArray{}), -2);
  EXPECT_EQ(i, (TInt2DArray{{1, 2}, {3, 4}}));

  const TBool2DArray tooWide = {{false, false}, {false, false}, {false, false}};
  // A mask with 3 columns for 2 data columns, or with 1 row for 2 data rows, returns -1.
  EXPECT_EQ(FillArrayMasked(i, 5, tooWide), -1);
  EXPECT_EQ(FillArrayMasked(d, 5.0, TBool2DArray{{false}, {false}}), -1);
  EXPECT_EQ(i, (TInt2DArray{{1, 2}, {3, 4}}));

  // Empty data is tested before the mask.
  TInt2DArray empty = {{}};
  // The integer form reports empty data as -2, not -1.
  EXPECT_EQ(FillArrayMasked(empty, 5, tooWide), -2);
}

TEST(EqualArrays, ComparesShapeThenElements) {
  // Two empty arrays are equal; an empty array and a one-element array are not.
  EXPECT_TRUE(EqualArrays(TIntArray{}, TIntArray{}));
  EXPECT_FALSE(EqualArrays(TIntArray{}, TIntArray{0}));

  TInt3DArray a(2, TInt2DArray(3, TIntArray(2, 4)));
  TInt3DArray b;
  // b is built one sub-array at a time but has the same shape and values as a.
  for (int i = 0; i < 2; ++i) b.push_back(TInt2DArray(3, TIntArray{4, 4}));
  EXPECT_TRUE(EqualArrays(a, b));

  TInt4DArray c = Coded4D(2, 2, 3, 2);
  TInt4DArray d = c;
  d[1][1][2][1] += 1;
  EXPECT_FALSE(EqualArrays(c, d));
  EXPECT_TRUE(EqualArrays(c, c));

  // Both arrays hold 6 zeros, but a 2x3 shape differs from 3x2.
  EXPECT_FALSE(EqualArrays(TInt2DArray(2, TIntArray(3)), TInt2DArray(3, TIntArray(2))));
  // Empty at the same level with the same lengths above it: equal.
  EXPECT_TRUE(EqualArrays(TInt2DArray{{}, {}}, TInt2DArray{{}, {}}));
  // Outer lengths 1 and 2 differ, even though every sub-array is empty.
  EXPECT_FALSE(EqualArrays(TInt2DArray{{}}, TInt2DArray{{}, {}}));
}
