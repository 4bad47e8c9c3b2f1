/*
 * Exercises CopyArray, which writes a source block into a destination at one offset per dimension.
 * It returns 0 on success, -1 when either array is empty and -2 when a window or the offsets do
 * not fit, and every failing call here leaves the destination unchanged. The short forms take the
 * whole source. The long forms take a first and a last index for each dimension, then the offsets.
 * Coded3D fills arrays with values built from their indices, so a cell copied to the wrong place
 * shows up as a wrong number.
 */
#include <gtest/gtest.h>

#include "qelnumerics/Qel_openarrays.h"

using namespace Qel_openarrays;

namespace {

// Cell [i][j][k] gets base + 100i + 10j + k, so with base 1000 cell [3][2][1] holds 1321; the
// values stay distinct only while j and k are below 10.
TDouble3DArray Coded3D(size_t n1, size_t n2, size_t n3, double base) {
  TDouble3DArray a(n1, TDouble2DArray(n2, TDoubleArray(n3)));
  for (size_t i = 0; i < n1; ++i)
    for (size_t j = 0; j < n2; ++j)
      for (size_t k = 0; k < n3; ++k) a[i][j][k] = base + static_cast<double>(i * 100 + j * 10 + k);
  return a;
}

}  // namespace

TEST(CopyArray, OneDimensionFitAndOffsets) {
  TIntArray dst = {0, 0, 0, 0, 0};
  // Three elements at offset 2 of a length-5 array occupy indices 2 to 4, the last one available.
  ASSERT_EQ(CopyArray(TIntArray{1, 2, 3}, 2, dst), 0);  // exact fit
  EXPECT_EQ(dst, (TIntArray{0, 0, 1, 2, 3}));

  const TIntArray before = dst;
  // Offset 3 would need index 5; the next two calls fail through a negative offset and an offset
  // past the end.
  EXPECT_EQ(CopyArray(TIntArray{1, 2, 3}, 3, dst), -2);
  EXPECT_EQ(CopyArray(TIntArray{1, 2, 3}, -1, dst), -2);
  EXPECT_EQ(CopyArray(TIntArray{1}, 5, dst), -2);
  EXPECT_EQ(dst, before);

  TBoolArray flags(3);
  // The flags start false, so only index 1 changes to true.
  ASSERT_EQ(CopyArray(TBoolArray{true}, 1, flags), 0);
  EXPECT_FALSE(flags[0]);
  EXPECT_TRUE(flags[1]);
  EXPECT_FALSE(flags[2]);
}

TEST(CopyArray, LongFormWindows) {
  const TDoubleArray src = {10, 11, 12, 13, 14};
  TDoubleArray dst(3, -1);
  // The long form takes the source, the first and last source index, the destination offset and
  // the destination.
  EXPECT_EQ(CopyArray(src, 4, 2, 0, dst), -2);  // reversed window
  EXPECT_EQ(CopyArray(src, 3, 5, 0, dst), -2);  // beyond the source
  // The window 1..3 holds three elements, but offset 1 in a length-3 destination leaves room for
  // two.
  EXPECT_EQ(CopyArray(src, 1, 3, 1, dst), -2);  // does not fit
  EXPECT_EQ(dst, TDoubleArray(3, -1));
  ASSERT_EQ(CopyArray(src, 3, 3, 2, dst), 0);  // one element
  EXPECT_EQ(dst, (TDoubleArray{-1, -1, 13}));

  // A window inside the destination's size but beyond the source's.
  const TInt2DArray small = {{1, 2}, {3, 4}};
  TInt2DArray big(4, TIntArray(4));
  // The arguments are the firsts (0,0), the lasts (2,1) and the offsets (0,0); first-dimension
  // index 2 is past the source's two sub-arrays, even though big has four.
  EXPECT_EQ(CopyArray(small, 0, 0, 2, 1, 0, 0, big), -2);
  EXPECT_EQ(CopyArray(small, 0, 0, 1, 2, 0, 0, big), -2);
  // The window [1..1][0..1] holds {3, 4}, which lands at big[3][2..3].
  ASSERT_EQ(CopyArray(small, 1, 0, 1, 1, 3, 2, big), 0);
  EXPECT_EQ(big, (TInt2DArray{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 3, 4}}));
}

TEST(CopyArray, EmptyArrays) {
  TDoubleArray none;
  EXPECT_EQ(CopyArray(TDoubleArray{1}, 0, none), -1);
  TDouble2DArray dst(2, TDoubleArray(2));
  // The source counts as empty because its first sub-array has length 0, even though the second
  // does not.
  EXPECT_EQ(CopyArray(TDouble2DArray{{}, {1}}, 0, 0, dst), -1);
  TBool2DArray bools = {{}};
  EXPECT_EQ(CopyArray(TBool2DArray{{true}}, 0, 0, bools), -1);
}

TEST(CopyArray, BlockLandsAtOffsetsAndCellsOutsideKeepTheirValues) {
  const TDouble3DArray src = Coded3D(2, 3, 2, 0);
  TDouble3DArray dst = Coded3D(4, 4, 4, 1000);
  const TDouble3DArray before = dst;
  // With offsets (1,0,2) the 2x3x2 block covers i 1..2, j 0..2 and k 2..3 of the 4x4x4
  // destination.
  ASSERT_EQ(CopyArray(src, 1, 0, 2, dst), 0);
  for (size_t i = 0; i < 4; ++i)
    for (size_t j = 0; j < 4; ++j)
      for (size_t k = 0; k < 4; ++k) {
        const bool inside = i >= 1 && i < 3 && j < 3 && k >= 2;
        EXPECT_EQ(dst[i][j][k], inside ? src[i - 1][j][k - 2] : before[i][j][k]) << i << j << k;
      }
  // First-dimension offset 3 would need indices 3 and 4 of a size-4 dimension.
  EXPECT_EQ(CopyArray(src, 3, 0, 0, dst), -2);

  // The same block through the long form, from a window of a larger source.
  TDouble3DArray dst2 = before;
  // Windows 0..1, 0..2 and 0..1 of a 5x5x5 coded array hold the same values as Coded3D(2,3,2,0),
  // because the values depend only on the indices; with the same offsets, the result must
  // therefore match dst.
  ASSERT_EQ(CopyArray(Coded3D(5, 5, 5, 0), 0, 0, 0, 1, 2, 1, 1, 0, 2, dst2), 0);
  EXPECT_EQ(dst2, dst);
}

TEST(CopyArray, FourDimensions) {
  TInt4DArray src(2, TInt3DArray(2, TInt2DArray(2, TIntArray(2, 7))));
  src[1][1][1][1] = 8;
  TInt4DArray dst(3, TInt3DArray(3, TInt2DArray(3, TIntArray(3, 0))));
  // Every offset is 1, so the 2x2x2x2 block fills indices 1..2 in each dimension, and cells with
  // any index 0 stay 0.
  ASSERT_EQ(CopyArray(src, 1, 1, 1, 1, dst), 0);
  EXPECT_EQ(dst[1][1][1][1], 7);
  EXPECT_EQ(dst[2][2][2][2], 8);
  EXPECT_EQ(dst[0][2][2][2], 0);
  // Offset 2 in the last dimension would need index 3 of a size-3 dimension.
  EXPECT_EQ(CopyArray(src, 1, 1, 1, 2, dst), -2);
  // Long form: only the last cell.
  TInt4DArray one(1, TInt3DArray(1, TInt2DArray(1, TIntArray(1, 0))));
  // With first and last both 1 in every dimension, the window is the single cell that holds 8.
  ASSERT_EQ(CopyArray(src, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, one), 0);
  EXPECT_EQ(one[0][0][0][0], 8);
}

TEST(CopyArray, OntoItselfAsIfThroughATemporary) {
  TIntArray a = {1, 2, 3, 4, 5};
  // Copying a[0..3] to offset 1 gives the result of copying from a temporary; reading and writing
  // in place from the front would spread 1 over every cell instead.
  ASSERT_EQ(CopyArray(a, 0, 3, 1, a), 0);
  EXPECT_EQ(a, (TIntArray{1, 1, 2, 3, 4}));
  ASSERT_EQ(CopyArray(a, 1, 4, 0, a), 0);
  EXPECT_EQ(a, (TIntArray{1, 2, 3, 4, 4}));

  // Overlapping 2-D blocks in both directions, against a copy taken beforehand.
  for (int shift : {1, -1}) {
    TDouble2DArray m(4, TDoubleArray(4));
    for (size_t i = 0; i < 4; ++i)
      for (size_t j = 0; j < 4; ++j) m[i][j] = static_cast<double>(i * 10 + j);
    const TDouble2DArray orig = m;
    // lo keeps both the 3x3 block and its target inside 4x4: shift 1 moves rows and columns 0..2
    // to 1..3, and shift -1 moves 1..3 to 0..2.
    const int lo = shift > 0 ? 0 : 1;
    ASSERT_EQ(CopyArray(m, lo, lo, lo + 2, lo + 2, lo + shift, lo + shift, m), 0);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(m[lo + shift + i][lo + shift + j], orig[lo + i][lo + j]);
  }

  // The short form copying a whole array onto itself changes nothing.
  TDouble3DArray c = Coded3D(2, 2, 2, 0);
  ASSERT_EQ(CopyArray(c, 0, 0, 0, c), 0);
  EXPECT_EQ(c, Coded3D(2, 2, 2, 0));
}

TEST(CopyArray, RaggedArraysStayInsideTheirStorage) {
  // Shapes come from the first sub-arrays; the short columns are simply not reached.
  const TInt2DArray src = {{1, 2, 3}, {4}};
  TInt2DArray dst = {{0, 0, 0}, {0, 0}, {0}};
  // The source shape, 2x3, comes from its first column; dst[1] has room for only 1 and 2, and
  // dst[2] for only the 4.
  ASSERT_EQ(CopyArray(src, 1, 0, dst), 0);
  EXPECT_EQ(dst, (TInt2DArray{{0, 0, 0}, {1, 2}, {4}}));
}
