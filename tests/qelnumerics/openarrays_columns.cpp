/*
 * Tests copying between a 2-D array, indexed [column][row], and a vector. CopyArrayColumn and
 * CopyArrayRow read the cells first..last of one column or row into a vector resized to that
 * window. CopyVectorToArrayColumn and CopyVectorToArrayRow write a window of a vector starting at
 * a given (column, row) cell, and stop silently at the edge of the array. Failures return negative
 * codes whose meaning differs between the two families, and leave the output untouched. The vector
 * may be a column of the same array, and each result equals a copy taken before writing.
 */
#include <gtest/gtest.h>

#include "qelnumerics/Qel_openarrays.h"

using namespace Qel_openarrays;

namespace {

// 3 columns of 4 rows; cell [c][r] holds 10c + r.
TDouble2DArray Grid() {
  TDouble2DArray a(3, TDoubleArray(4));
  for (size_t c = 0; c < 3; ++c)
    for (size_t r = 0; r < 4; ++r) a[c][r] = static_cast<double>(10 * c + r);
  return a;
}

}  // namespace

TEST(CopyArrayColumnRow, CopiesAndStatusCodes) {
  const TDouble2DArray a = Grid();
  TDoubleArray v = {-1};
  // Column 2, rows 1..3, gives 21, 22 and 23, and v grows from one element to three.
  ASSERT_EQ(CopyArrayColumn(a, 2, 1, 3, v), 0);
  EXPECT_EQ(v, (TDoubleArray{21, 22, 23}));
  // Row 3 across columns 0..2 gives 3, 13 and 23.
  ASSERT_EQ(CopyArrayRow(a, 3, 0, 2, v), 0);
  EXPECT_EQ(v, (TDoubleArray{3, 13, 23}));

  struct Case {
    bool column;
    int32_t index, first, last, expected;
  };
  // For reads, -2 is a bad window (last past the end, first above last, or first negative) and -3
  // is a bad column or row index.
  const Case cases[] = {
      {true, 2, 1, 4, -2},  {true, 3, 1, 3, -3},
      {true, -1, 0, 0, -3}, {true, 9, 3, 1, -2},  // a reversed window wins over a bad column
      {true, 0, -1, 2, -2}, {false, 4, 0, 2, -3},
      {false, 0, 0, 3, -2}, {false, -1, 2, 0, -2},
  };
  for (const Case& c : cases) {
    TDoubleArray w = {5};
    const int32_t got =
        c.column ? CopyArrayColumn(a, c.index, c.first, c.last, w) : CopyArrayRow(a, c.index, c.first, c.last, w);
    EXPECT_EQ(got, c.expected) << c.column << " " << c.index << " " << c.first << " " << c.last;
    // Each failing case leaves w as {5}.
    EXPECT_EQ(w, (TDoubleArray{5}));
  }

  TIntArray iv;
  // Both columns are empty, so the call returns -1.
  EXPECT_EQ(CopyArrayColumn(TInt2DArray{{}, {}}, 0, 0, 0, iv), -1);
  TBoolArray bv;
  ASSERT_EQ(CopyArrayRow(TBool2DArray{{true, false}, {false, true}}, 1, 0, 1, bv), 0);
  ASSERT_EQ(bv.size(), 2u);
  EXPECT_FALSE(bv[0]);
  EXPECT_TRUE(bv[1]);
}

TEST(CopyArrayColumnRow, VectorMayBeAColumnOfTheData) {
  TInt2DArray a = {{0, 1, 2, 3}, {10, 11, 12, 13}};
  // The output vector is a[1] itself; rows 2..3 are read before a[1] shrinks to two elements.
  ASSERT_EQ(CopyArrayColumn(a, 1, 2, 3, a[1]), 0);
  EXPECT_EQ(a[1], (TIntArray{12, 13}));
  TInt2DArray b = {{0, 1}, {10, 11}, {20, 21}};
  // Row 1 reads b[0][1] = 1 before b[0] is replaced by the three-element result.
  ASSERT_EQ(CopyArrayRow(b, 1, 0, 2, b[0]), 0);
  EXPECT_EQ(b[0], (TIntArray{1, 11, 21}));
}

TEST(CopyVectorToArray, WritesUntilTheEdge) {
  const TDoubleArray v = {100, 101, 102, 103, 104};
  TDouble2DArray a = Grid();
  // (0, 0) selects the whole vector; the column has room for two cells only.
  ASSERT_EQ(CopyVectorToArrayColumn(v, 0, 0, 1, 2, a), 0);
  TDouble2DArray expected = Grid();
  expected[1][2] = 100;
  expected[1][3] = 101;
  EXPECT_EQ(a, expected);

  a = Grid();
  // Elements 3..4 of v go along row 0 from column 1, into a[1][0] and a[2][0].
  ASSERT_EQ(CopyVectorToArrayRow(v, 3, 4, 1, 0, a), 0);
  expected = Grid();
  expected[1][0] = 103;
  expected[2][0] = 104;
  EXPECT_EQ(a, expected);

  // A reversed window copies nothing and succeeds.
  a = Grid();
  // A window with first 3 and last 1 is reversed, so nothing is copied and the call returns 0.
  EXPECT_EQ(CopyVectorToArrayRow(v, 3, 1, 0, 0, a), 0);
  EXPECT_EQ(a, Grid());
}

TEST(CopyVectorToArray, StatusCodesWriteNothing) {
  const TIntArray v = {1, 2, 3, 4, 5};
  TInt2DArray a(3, TIntArray(4, 0));
  const TInt2DArray zero = a;
  // For writes, -1 is a bad vector window (last 7 past a length of 5, or first -1) and -2 is a bad
  // start column or row.
  EXPECT_EQ(CopyVectorToArrayColumn(v, 1, 7, 0, 0, a), -1);
  EXPECT_EQ(CopyVectorToArrayColumn(v, -1, 2, 0, 0, a), -1);
  // When both the vector window and the column are bad, -2 is returned.
  EXPECT_EQ(CopyVectorToArrayColumn(v, 1, 7, 3, 0, a), -2);  // bad column too: -2 wins
  EXPECT_EQ(CopyVectorToArrayColumn(v, 0, 0, 0, 4, a), -2);
  EXPECT_EQ(CopyVectorToArrayRow(v, 0, 0, -1, 0, a), -2);
  EXPECT_EQ(a, zero);

  TInt2DArray empty;
  // An empty array has no cell to start at, so the call returns -2.
  EXPECT_EQ(CopyVectorToArrayRow(v, 0, 0, 0, 0, empty), -2);
  // An empty vector with (0, 0) copies nothing.
  EXPECT_EQ(CopyVectorToArrayColumn(TIntArray{}, 0, 0, 0, 0, a), 0);
  EXPECT_EQ(a, zero);

  TBool2DArray b(2, TBoolArray(2));
  // Three values go along row 1, but only two columns exist, so b[0][1] and b[1][1] are set and
  // row 0 stays false.
  ASSERT_EQ(CopyVectorToArrayRow(TBoolArray{true, true, true}, 0, 0, 0, 1, b), 0);
  EXPECT_TRUE(b[0][1] && b[1][1]);
  EXPECT_FALSE(b[0][0] || b[1][0]);
}

TEST(CopyVectorToArray, VectorMayBeAColumnOfTheTarget) {
  TDouble2DArray a = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  // The vector is column 0 of the target, written from row 1; the result {1,1,2,3} comes from the
  // values as they were before writing.
  ASSERT_EQ(CopyVectorToArrayColumn(a[0], 0, 2, 0, 1, a), 0);
  EXPECT_EQ(a[0], (TDoubleArray{1, 1, 2, 3}));
  TDouble2DArray b = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  // Elements 0..1 of b[0] are written along row 1, so b[0][1] becomes 1 and b[1][1] becomes 2.
  ASSERT_EQ(CopyVectorToArrayRow(b[0], 0, 1, 0, 1, b), 0);
  EXPECT_EQ(b, (TDouble2DArray{{1, 1, 3, 4}, {5, 2, 7, 8}}));
}

TEST(CountTrueCellsOfArray, CountsOrRefusesEmpty) {
  EXPECT_EQ(CountTrueCellsOfArray(TBoolArray{}), -1);
  // An empty first column makes the count -1, even though a later column holds a true cell.
  EXPECT_EQ(CountTrueCellsOfArray(TBool2DArray{{}, {true}}), -1);
  EXPECT_EQ(CountTrueCellsOfArray(TBool2DArray{{false, true}, {false, false}}), 1);
  EXPECT_EQ(CountTrueCellsOfArray(TBoolArray{true, false, true}), 2);
}
