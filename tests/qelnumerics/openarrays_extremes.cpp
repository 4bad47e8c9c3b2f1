/*
 * Checks the extreme-value and counting routines of Qel_openarrays: MaxArray and MinArray with and
 * without positions, MinMaxArray over whole arrays, spans and index windows, EdgeVector
 * reductions, and CountValues range counts. The tests pin down which of several equal extremes is
 * reported, what happens when the first column or level is empty, and the status codes: 0 for
 * success, -1 for empty input and -2 for bad bounds or ranges. Empty input returns sentinels:
 * ±1.7e308 for Doubles, ±3.4e38 for Singles, and INT_MAX or INT_MIN for Integers.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>

#include "qelnumerics/Qel_openarrays.h"

using namespace Qel_openarrays;

// Positions are those of the first occurrence: in {3, 7, 7, 1} the maximum 7 is reported at index
// 1, not 2.
TEST(MaxMinArray, FirstOccurrenceAndPositions) {
  int32_t ix = 99;
  EXPECT_EQ(MaxArray(TIntArray{3, 7, 7, 1}, ix), 7);
  EXPECT_EQ(ix, 1);
  EXPECT_EQ(MinArray(TIntArray{5, 1, 1}, ix), 1);
  EXPECT_EQ(ix, 1);
  // Resetting ix shows that index 0 is really written, not left over from the call before.
  ix = 99;
  EXPECT_EQ(MinArray(TIntArray{0, 4, 9}, ix), 0);
  EXPECT_EQ(ix, 0);

  // c receives the first index and r the second.
  int32_t c = 99, r = 99;
  EXPECT_EQ(MaxArray(TInt2DArray{{9, 1}, {2, 3}}, c, r), 9);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(r, 0);
  // Scanned first index outermost: [1][0] comes before [2][1].
  EXPECT_EQ(MinArray(TInt2DArray{{5, 4}, {1, 6}, {3, 1}}, c, r), 1);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(r, 0);

  // 8.5 occurs twice here, so only the value is checked, not a position.
  EXPECT_EQ(MaxArray(TDouble4DArray{{{{1, -2}}, {{8.5, 3}}}, {{{0, 8.5}}, {{-9, 2}}}}), 8.5);
  EXPECT_EQ(MinArray(TDouble3DArray{{{1, -2}}, {{8.5, -3}}}), -3);
  EXPECT_EQ(MaxArray(TInt3DArray{{{-5, -2}}, {{-8, -3}}}), -2);
}

TEST(MaxMinArray, EmptyArraysGiveSentinels) {
  EXPECT_EQ(MaxArray(TDoubleArray{}), -1.7e308);
  EXPECT_EQ(MinArray(TDoubleArray{}), 1.7e308);
  EXPECT_EQ(MinArray(TInt3DArray{}), INT_MAX);
  // An empty innermost level makes the whole 4D array count as empty.
  EXPECT_EQ(MaxArray(TInt4DArray{{{{}}}}), INT_MIN);
  // The empty first column makes the array empty even though later columns hold 1 and 2.
  EXPECT_EQ(MaxArray(TDouble2DArray{{}, {1}, {2}}), -1.7e308);

  int32_t c = 42, r = 43;
  EXPECT_EQ(MaxArray(TInt2DArray{{}}, c, r), INT_MIN);
  EXPECT_EQ(c, 42);  // no position written
  EXPECT_EQ(r, 43);
}

// mn and mx are Doubles even for a Single array, yet a Single array reports the Single-range
// sentinels.
TEST(MinMaxArray, WholeArraysAndOpenArrays) {
  double mn = 0, mx = 0;
  EXPECT_EQ(MinMaxArray(TSingleArray{}, mn, mx), -1);
  EXPECT_EQ(mn, 3.4e38);
  EXPECT_EQ(mx, -3.4e38);
  EXPECT_EQ(MinMaxArray(TDouble2DArray{{}}, mn, mx), -1);
  EXPECT_EQ(mn, 1.7e308);
  EXPECT_EQ(mx, -1.7e308);

  // -1.25 and 3.0 are exact in Single precision, so exact equality holds after widening to Double.
  ASSERT_EQ(MinMaxArray(TSingleArray{0.5f, -1.25f, 3.0f}, mn, mx), 0);
  EXPECT_EQ(mn, -1.25);
  EXPECT_EQ(mx, 3.0);
  ASSERT_EQ(MinMaxArray(TDouble4DArray{{{{4, 2}}}, {{{-7, 11}}}}, mn, mx), 0);
  EXPECT_EQ(mn, -7);
  EXPECT_EQ(mx, 11);
  // A whole-array scan starts from the first element, not the sentinels.
  ASSERT_EQ(MinMaxArray(TDoubleArray{1.79e308}, mn, mx), 0);
  // 1.79e308 lies above the 1.7e308 sentinel, so mn could only reach it by starting from the data.
  EXPECT_EQ(mn, 1.79e308);
  EXPECT_EQ(mx, 1.79e308);

  const std::array<double, 4> run = {3, -1, 8, 2};
  // subspan(1, 2) covers {-1, 8} and skips the 3 and the 2 outside it.
  ASSERT_EQ(MinMaxArray(std::span<const double>(run).subspan(1, 2), mn, mx), 0);
  EXPECT_EQ(mn, -1);
  EXPECT_EQ(mx, 8);
  EXPECT_EQ(MinMaxArray(std::span<const double>(run).subspan(0, 0), mn, mx), -1);

  int32_t imn = 0, imx = 0;
  // INT_MAX and INT_MIN appear as data here: the results equal the sentinels, but the status is 0.
  ASSERT_EQ(MinMaxArray(TInt3DArray{{{INT_MAX, 0}}, {{INT_MIN, 5}}}, imn, imx), 0);
  EXPECT_EQ(imn, INT_MIN);
  EXPECT_EQ(imx, INT_MAX);
  const int32_t ints[] = {4, 9, -2};
  ASSERT_EQ(MinMaxArray(std::span<const int32_t>(ints), imn, imx), 0);
  EXPECT_EQ(imn, -2);
  EXPECT_EQ(imx, 9);
  EXPECT_EQ(MinMaxArray(TIntArray{}, imn, imx), -1);
  EXPECT_EQ(imn, INT_MAX);
  EXPECT_EQ(imx, INT_MIN);
}

TEST(MinMaxArray, ExtremesAnywhereInALongRow) {
  // 21 cells, longer than one pass of the row kernel: extremes in its body and its tail.
  for (size_t at : {0u, 5u, 8u, 15u, 16u, 20u}) {
    // The minimum sits at at and the maximum at 20 - at, so at 0 and 20 they swap ends; no listed
    // at is 10, so the two never share a cell.
    TDoubleArray a(21, 1.0);
    a[at] = -3;
    a[20 - at] = 4;
    double mn = 0, mx = 0;
    ASSERT_EQ(MinMaxArray(a, mn, mx), 0);
    EXPECT_EQ(mn, -3) << at;
    EXPECT_EQ(mx, 4) << at;
    // Only the minimum varies in the Integer row; the maximum is the 0 of the remaining cells.
    TIntArray i(21, 0);
    i[at] = INT_MIN;
    int32_t imn = 0, imx = 0;
    ASSERT_EQ(MinMaxArray(std::span<const int32_t>(i), imn, imx), 0);
    EXPECT_EQ(imn, INT_MIN) << at;
    EXPECT_EQ(imx, 0) << at;
  }
}

TEST(MinMaxArray, ZerosOfBothSignsKeepTheFirstMet) {
  // Only a strictly smaller (larger) value replaces the running extreme, so of +0 and -0
  // the one met first in index order is reported, wherever the row kernel puts them.
  for (bool negFirst : {false, true}) {
    // Each pass swaps which zero comes first, so the sign of the result shows which one was kept.
    const double first = negFirst ? -0.0 : 0.0, later = negFirst ? 0.0 : -0.0;
    // 5.0 around the zeros makes them the minimum; -5.0 makes them the maximum.
    TDoubleArray lowRow(12, 5.0), highRow(12, -5.0);
    lowRow[2] = highRow[2] = first;
    lowRow[9] = highRow[9] = later;
    double mn = 1, mx = 1;
    ASSERT_EQ(MinMaxArray(lowRow, mn, mx), 0);
    // -0.0 == 0.0 compares equal, so only signbit can tell which zero was returned.
    EXPECT_EQ(std::signbit(mn), negFirst);
    ASSERT_EQ(MinMaxArray(std::span<const double>(highRow), mn, mx), 0);
    EXPECT_EQ(std::signbit(mx), negFirst);
    // Across columns: the zero of the first column wins over one in a later column.
    ASSERT_EQ(MinMaxArray(TDouble2DArray{lowRow, TDoubleArray(12, later)}, mn, mx), 0);
    EXPECT_EQ(std::signbit(mn), negFirst);
  }
}

TEST(MinMaxArray, Windows) {
  const TDoubleArray a = {5, 1, 4, 9, 2};
  double mn = 0, mx = 0;
  int32_t imn = 7, imx = 7;
  // The bounds are inclusive and the positions absolute: window 1..3 holds {1, 4, 9}, with the
  // minimum 1 at 1 and the maximum 9 at 3.
  ASSERT_EQ(MinMaxArray(a, 1, 3, mn, mx, imn, imx), 0);
  EXPECT_EQ(mn, 1);
  EXPECT_EQ(imn, 1);
  EXPECT_EQ(mx, 9);
  EXPECT_EQ(imx, 3);
  // Reversed bounds visit nothing and keep the sentinels.
  ASSERT_EQ(MinMaxArray(a, 3, 1, mn, mx, imn, imx), 0);
  EXPECT_EQ(mn, 1.7e308);
  EXPECT_EQ(mx, -1.7e308);
  // The positions are set to 0 even though no cell was visited.
  EXPECT_EQ(imn, 0);
  EXPECT_EQ(imx, 0);
  // The windowed scan starts from the sentinels.
  ASSERT_EQ(MinMaxArray(TDoubleArray{1.79e308}, 0, 0, mn, mx, imn, imx), 0);
  // 1.79e308 is not below the 1.7e308 sentinel, so mn keeps the sentinel, while mx takes the
  // value.
  EXPECT_EQ(mn, 1.7e308);
  EXPECT_EQ(mx, 1.79e308);
  imn = imx = 7;
  // High 5 equals the size of five cells and is refused; imn is still written to 0.
  EXPECT_EQ(MinMaxArray(a, 0, 5, mn, mx, imn, imx), -2);
  EXPECT_EQ(imn, 0);
  EXPECT_EQ(MinMaxArray(a, -1, 2, mn, mx, imn, imx), -2);
  // Emptiness is reported as -1 before the bounds are checked.
  EXPECT_EQ(MinMaxArray(TDoubleArray{}, 0, 0, mn, mx, imn, imx), -1);

  // Cells: [0] = (1, 2, 3), [1] = (9, -4, 6), [2] = (0, 8, -4); window columns 1..2, rows 1..2.
  const TInt2DArray m = {{1, 2, 3}, {9, -4, 6}, {0, 8, -4}};
  int32_t lo = 0, hi = 0, c1 = 7, r1 = 7, c2 = 7, r2 = 7;
  // The window holds -4 at [1][1] and again at [2][2]; the first one met, [1][1], is reported, and
  // the maximum 8 is at [2][1].
  ASSERT_EQ(MinMaxArray(m, 1, 1, 2, 2, lo, hi, c1, r1, c2, r2), 0);
  EXPECT_EQ(lo, -4);
  EXPECT_EQ(c1, 1);  // the first -4 met
  EXPECT_EQ(r1, 1);
  EXPECT_EQ(hi, 8);
  EXPECT_EQ(c2, 2);
  EXPECT_EQ(r2, 1);
  // m has three columns of three rows, so the bound 3 lies outside it; lo and hi still receive the
  // sentinels.
  EXPECT_EQ(MinMaxArray(m, 0, 0, 2, 3, lo, hi, c1, r1, c2, r2), -2);
  EXPECT_EQ(lo, INT_MAX);
  EXPECT_EQ(hi, INT_MIN);

  double dlo = 0, dhi = 0;
  ASSERT_EQ(MinMaxArray(TDouble2DArray{{1, 2}, {3, 4}}, 0, 0, 1, 1, dlo, dhi, c1, r1, c2, r2), 0);
  EXPECT_EQ(dlo, 1);
  EXPECT_EQ(dhi, 4);
  EXPECT_EQ(c2, 1);
  EXPECT_EQ(r2, 1);
}

// a holds 3 columns of 2 rows. orHoriz reduces each column, for example 1 + 2 = 3, and gives one
// value per column. orVert reduces across the columns for each row, for example 1 + 3 + 5 = 9, and
// gives one value per row.
TEST(EdgeVector, ReducesColumnsOrRows) {
  const TInt2DArray a = {{1, 2}, {3, 4}, {5, 6}};
  struct Case {
    TOrientation orient;
    TEdgeOp op;
    TDoubleArray expected;
  };
  const Case cases[] = {
      {Qel_qelbase::orHoriz, Qel_qelbase::eopSum, {3, 7, 11}},
      {Qel_qelbase::orVert, Qel_qelbase::eopSum, {9, 12}},
      {Qel_qelbase::orHoriz, Qel_qelbase::eopMean, {1.5, 3.5, 5.5}},
      {Qel_qelbase::orVert, Qel_qelbase::eopMean, {3, 4}},
      {Qel_qelbase::orVert, Qel_qelbase::eopMax, {5, 6}},
      {Qel_qelbase::orHoriz, Qel_qelbase::eopMin, {1, 3, 5}},
  };
  for (const Case& c : cases) {
    // edge starts with four cells and ends with three or two, so EdgeVector sets its length.
    TDoubleArray edge = {99, 99, 99, 99};
    ASSERT_EQ(EdgeVector(a, c.orient, c.op, edge), 0);
    EXPECT_EQ(edge, c.expected) << c.orient << " " << c.op;
  }

  TDoubleArray edge = {1};
  // An empty array returns -1 and leaves edge at {1}.
  EXPECT_EQ(EdgeVector(TDouble2DArray{{}, {}}, Qel_qelbase::orVert, Qel_qelbase::eopSum, edge), -1);
  EXPECT_EQ(edge, (TDoubleArray{1}));
}

TEST(EdgeVector, EdgeMayBeAColumnOfTheData) {
  TDouble2DArray d = {{1, 2}, {3, 4}, {5, 6}};
  // d[0] is both read and written; the row minima min(1, 3, 5) = 1 and min(2, 4, 6) = 2 still come
  // out right.
  ASSERT_EQ(EdgeVector(d, Qel_qelbase::orVert, Qel_qelbase::eopMin, d[0]), 0);
  EXPECT_EQ(d[0], (TDoubleArray{1, 2}));
  // Writing the three column sums into d[1] also lengthens that column from 2 to 3 cells.
  ASSERT_EQ(EdgeVector(d, Qel_qelbase::orHoriz, Qel_qelbase::eopSum, d[1]), 0);
  EXPECT_EQ(d[1], (TDoubleArray{3, 7, 11}));
}

TEST(CountValues, InclusiveRangeWithinWindow) {
  const TDoubleArray a = {1, 2, 3, 4};
  // Both bounds are inclusive: of {1, 2, 3, 4}, the values 2 and 3 lie in [2, 3].
  EXPECT_EQ(CountValues(a, 0, 3, 2.0, 3.0), 2);
  // A value range whose low exceeds its high is refused with -2, as is a reversed or oversized
  // index window.
  EXPECT_EQ(CountValues(a, 0, 3, 3.0, 2.0), -2);
  EXPECT_EQ(CountValues(a, 2, 1, 0.0, 9.0), -2);
  EXPECT_EQ(CountValues(a, 0, 4, 0.0, 9.0), -2);
  EXPECT_EQ(CountValues(TDoubleArray{}, 0, 0, 0.0, 9.0), -1);

  // (low 1, high 1, low 2, high 2): the first row of the first two columns.
  const TInt2DArray m = {{1, 5}, {2, 6}, {3, 7}};
  // Columns 0..1 of row 0 hold 1 and 2, both in [0, 100].
  EXPECT_EQ(CountValues(m, 0, 1, 0, 0, 0, 100), 2);
  // Row 1 of columns 0..2 holds 5, 6 and 7, of which 6 and 7 lie in [6, 7].
  EXPECT_EQ(CountValues(m, 0, 2, 1, 1, 6, 7), 2);

  const TInt4DArray four(2, TInt3DArray(2, TInt2DArray(2, TIntArray(3, 4))));
  // Every cell holds 4, so all 2 × 2 × 1 × 3 = 12 windowed cells lie in [4, 4].
  EXPECT_EQ(CountValues(four, 0, 1, 0, 1, 1, 1, 0, 2, 4, 4), 2 * 2 * 1 * 3);
  // Only the first three levels count as empty; an empty fourth fails the bounds.
  EXPECT_EQ(CountValues(TInt4DArray{{{{}}}}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), -2);
  // Here the third level is empty, so the status is -1 and not -2.
  EXPECT_EQ(CountValues(TDouble4DArray{{{}}}, 0, 0, 0, 0, 0, 0, 0, 0, 0.0, 0.0), -1);
  // Of 0.5 and 1.5, only 0.5 lies in [0.5, 1.0]; the lower bound counts.
  EXPECT_EQ(CountValues(TDouble3DArray{{{0.5, 1.5}}}, 0, 0, 0, 0, 0, 1, 0.5, 1.0), 1);
}
