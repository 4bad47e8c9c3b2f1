/*
 * Tests the percentile, histogram and object-distance routines of Qel_openarrays, checking both
 * results and integer status codes. PercentileArray picks the value at zero-based rank round(prob
 * / 100 * (n - 1)) and clamps prob to 0..100. FrequDistOfArray counts values into round((hi - lo)
 * / width) + 1 bins, plus tallies for values below and above them. DistanceOfObjects compares two
 * rows across a window of columns. Two-dimensional data is indexed [column][row] throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "qelnumerics/Qel_openarrays.h"

using namespace Qel_openarrays;
using namespace Qel_qelbase;

TEST(PercentileArray, OneDimensionSelectsInPlace) {
  struct Case {
    TDoubleArray data;
    double prob, expected;
  };
  const Case cases[] = {
      {{5, 1, 4, 2, 3}, 50, 3},
      {{5, 1, 4, 2, 3}, 100, 5},
      {{5, 1, 4, 2, 3}, -10, 1},
      {{5, 1, 4, 2, 3}, 0, 1},
      {{5, 1, 4, 2, 3}, 250, 5},
      {{4, 1, 3, 2}, 50, 3},        // rank round(1.5) = 2
      {{6, 5, 4, 3, 2, 1}, 50, 3},  // rank round((6 - 1) / 2) = 2, halves to even
      {{7}, 30, 7},
  };
  for (const Case& c : cases) {
    // The 1-D overload selects in place and reorders its argument, so each case works on a copy
    // and keeps c.data for the message.
    TDoubleArray d = c.data;
    EXPECT_EQ(PercentileArray(c.prob, d), c.expected) << c.data.size() << " values, " << c.prob;
    // Sorting both copies compares them as multisets: the call may permute d but must not lose,
    // add or change a value.
    TDoubleArray a = d, b = c.data;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);  // the same values, possibly reordered
  }
  TDoubleArray none;
  EXPECT_EQ(PercentileArray(50, none), 0.0);
  TDoubleArray d = {1, 2};
  // A NaN probability is not clamped to either end; it carries through into the result.
  EXPECT_TRUE(std::isnan(PercentileArray(NAN, d)));
}

TEST(PercentileArray, TwoDimensionsClampTheWindow) {
  const TDouble2DArray data = {{1, 2}, {3, 4}, {5, 6}};  // 3 columns of 2 rows
  // The window arguments are first-index low, second-index low, first-index high, second-index
  // high. Out-of-range indices are clamped, so 99 and -5 still select all six cells.
  EXPECT_EQ(PercentileArray(100, data, 0, 0, 99, 99), 6);
  EXPECT_EQ(PercentileArray(0, data, -5, -5, 99, 99), 1);
  EXPECT_EQ(PercentileArray(50, data, 0, 0, 99, 99), 3);  // rank round(2.5) = 2 of 1..6
  // First index 1..2 and second index 1..1 select data[1][1] = 4 and data[2][1] = 6.
  EXPECT_EQ(PercentileArray(0, data, 1, 1, 2, 1), 4);     // the cells 4 and 6
  EXPECT_EQ(PercentileArray(100, data, 1, 1, 2, 1), 6);
  // A low first index above the high one leaves no cell and gives the empty result 0.0, not an
  // error.
  EXPECT_EQ(PercentileArray(50, data, 2, 0, 1, 1), 0.0);  // reversed: no cell
  EXPECT_EQ(data, (TDouble2DArray{{1, 2}, {3, 4}, {5, 6}}));
  EXPECT_EQ(PercentileArray(50, TDouble2DArray{}, 0, 0, 0, 0), 0.0);
  EXPECT_EQ(PercentileArray(50, TDouble2DArray{{}, {}}, 0, 0, 0, 0), 0.0);
}

namespace {
// Every field starts at the sentinel -7, so Untouched() can show that a refused call wrote none of
// its outputs.
struct Histo {
  TIntArray bins = {-7};
  int32_t below = -7, above = -7, largest = -7;
  bool Untouched() const { return bins == TIntArray{-7} && below == -7 && above == -7 && largest == -7; }
};
}  // namespace

TEST(FrequDistOfArray, OneDimension) {
  const TDoubleArray data = {0.5, 1.5, 1.7, 2.5, 9.0, -1.0};
  Histo h;
  // Indices 0 and 0 take all six values. hi = 3 with width 1 gives 4 bins covering [0, 4), so 9.0
  // counts above and -1.0 below. largest is the highest bin count, 2.
  ASSERT_EQ(FrequDistOfArray(data, 0, 0, 0, 3, 1, h.bins, h.below, h.above, h.largest), 0);
  EXPECT_EQ(h.bins, (TIntArray{1, 2, 1, 0}));
  EXPECT_EQ(h.below, 1);
  EXPECT_EQ(h.above, 1);
  EXPECT_EQ(h.largest, 2);

  // The outputs are overwritten, not accumulated, so the counts from the previous call vanish.
  ASSERT_EQ(FrequDistOfArray(data, 1, 2, 0, 3, 1, h.bins, h.below, h.above, h.largest), 0);  // 1.5, 1.7
  EXPECT_EQ(h.bins, (TIntArray{0, 2, 0, 0}));
  EXPECT_EQ(h.below + h.above, 0);

  struct Fail {
    TDoubleArray data;
    int32_t low, high;
    double lo, hi, width;
    int32_t status;
  };
  // Statuses shown: -1 for an empty array or an index outside it, -2 for low above high, -3 for hi
  // not above lo, -4 for a zero width. -5 comes from a NaN width or too many bins, as with 3 /
  // 0.001 = 3000 intervals.
  const Fail fails[] = {
      {data, 0, 0, 0, 3, 0, -4},   {data, 0, 0, 3, 0, 1, -3}, {data, 0, 0, 0, 3, 0.001, -5}, {data, 0, 6, 0, 3, 1, -1},
      {data, -1, 2, 0, 3, 1, -1},  {data, 3, 2, 0, 3, 1, -2}, {{}, 0, 0, 0, 3, 1, -1},       {data, 0, 0, 3, 3, 1, -3},
      {data, 0, 0, 0, 3, NAN, -5}, {data, 0, 6, 3, 0, 0, -1},  // the first failing test decides
  };
  for (const Fail& f : fails) {
    Histo u;
    EXPECT_EQ(FrequDistOfArray(f.data, f.low, f.high, f.lo, f.hi, f.width, u.bins, u.below, u.above, u.largest),
              f.status)
        << f.low << " " << f.high << " " << f.lo << " " << f.hi << " " << f.width;
    EXPECT_TRUE(u.Untouched());
  }
  // 999 intervals round to 1000 bins, which is allowed.
  ASSERT_EQ(FrequDistOfArray(data, 0, 0, 0, 999, 1, h.bins, h.below, h.above, h.largest), 0);
  EXPECT_EQ(h.bins.size(), 1000u);
}

TEST(FrequDistOfArray, PastTheLastBinIsOverflowAndNaNIsNowhere) {
  // round(2.4) + 1 = 3 bins cover [0, 3); the limit for overflow is 2.4 + 1 = 3.4.
  const TDoubleArray data = {0, 2.99, 3.0, 3.2, 3.4, NAN, -0.1, 1e300, -INFINITY};
  Histo h;
  // 0 falls in bin 0 and 2.99 in bin 2. 3.0, 3.2 and 3.4 lie past the last bin and join 1e300 in
  // above, while -0.1 and -infinity go below. The NaN is counted nowhere, so only 8 of the 9
  // values appear.
  ASSERT_EQ(FrequDistOfArray(data, 0, 0, 0, 2.4, 1, h.bins, h.below, h.above, h.largest), 0);
  EXPECT_EQ(h.bins, (TIntArray{1, 0, 1}));
  EXPECT_EQ(h.below, 2);
  EXPECT_EQ(h.above, 4);
  EXPECT_EQ(h.largest, 1);
}

TEST(FrequDistOfArray, TwoDimensionsAndMask) {
  const TDouble2DArray data = {{0.5, 1.5, 2.5}, {0.2, 0.7, -3}};  // 2 columns of 3 rows
  Histo h;
  ASSERT_EQ(FrequDistOfArray(data, 0, 0, 0, 0, 0, 3, 1, h.bins, h.below, h.above, h.largest), 0);
  EXPECT_EQ(h.bins, (TIntArray{3, 1, 1, 0}));
  EXPECT_EQ(h.below, 1);
  EXPECT_EQ(h.largest, 3);
  // Low indices 0 and 1, high indices 1 and 2: both columns, rows 1 to 2.
  ASSERT_EQ(FrequDistOfArray(data, 0, 1, 1, 2, 0, 3, 1, h.bins, h.below, h.above, h.largest), 0);
  EXPECT_EQ(h.bins, (TIntArray{1, 1, 1, 0}));  // rows 1 and 2 of both columns
  EXPECT_EQ(h.below, 1);

  const TBool2DArray mask = {{false, true, false}, {true, false, false}};
  // A true mask cell excludes the value at the same position, here 1.5 and 0.2.
  ASSERT_EQ(FrequDistOfArray(data, mask, 0, 0, 0, 0, 0, 3, 1, h.bins, h.below, h.above, h.largest), 0);
  EXPECT_EQ(h.bins, (TIntArray{2, 0, 1, 0}));  // 0.5, 2.5, 0.7 and -3 remain
  EXPECT_EQ(h.below, 1);

  Histo u;
  const TBool2DArray tall = {{false, false, false, false}, {false, false, false, false}};
  // The mask must match the data shape. This 2 x 4 mask gives -6 ahead of the -5 that width 0.001
  // would give.
  EXPECT_EQ(FrequDistOfArray(data, tall, 0, 0, 0, 0, 0, 3, 0.001, u.bins, u.below, u.above, u.largest), -6);
  EXPECT_EQ(FrequDistOfArray(data, mask, 0, 0, 0, 0, 0, 3, 0.001, u.bins, u.below, u.above, u.largest), -5);
  EXPECT_EQ(FrequDistOfArray(data, 0, 0, 2, 0, 0, 3, 1, u.bins, u.below, u.above, u.largest), -1);  // column 2
  EXPECT_EQ(FrequDistOfArray(data, 0, 0, 0, 3, 0, 3, 1, u.bins, u.below, u.above, u.largest), -1);  // row 3
  EXPECT_EQ(FrequDistOfArray(data, 1, 0, 0, 0, 0, 3, 1, u.bins, u.below, u.above, u.largest), -2);
  EXPECT_EQ(FrequDistOfArray(TDouble2DArray{}, 0, 0, 0, 0, 0, 3, 1, u.bins, u.below, u.above, u.largest), -1);
  EXPECT_TRUE(u.Untouched());
}

TEST(DistanceOfObjects, MeasuresOfTwoRows) {
  const TDouble2DArray data = {{1, 2, 0}, {2, 2, 0}, {3, 5, 0}};  // rows (1, 2, 3), (2, 2, 5), (0, 0, 0)
  struct Case {
    TDistMode mode;
    double expected;
  };
  const Case cases[] = {
      {dmManhattan, 3},    {dmEuclidSqr, 5}, {dmEuclid, std::sqrt(5.0)}, {dmJaccard, 21.0 / (14 + 33 - 21)},
      {dmDice, 42.0 / 47},
  };
  for (const Case& c : cases) {
    double r = -1;
    // Rows (1, 2, 3) and (2, 2, 5) have dot product 21 and squared lengths 14 and 33. Jaccard is
    // therefore dot / (14 + 33 - dot), and Dice is 2 * dot / (14 + 33).
    ASSERT_EQ(DistanceOfObjects(data, c.mode, 0, 1, 0, 2, r), 0);
    EXPECT_DOUBLE_EQ(r, c.expected) << c.mode;
  }
  double r = -1;
  ASSERT_EQ(DistanceOfObjects(data, dmManhattan, 0, 1, 1, 2, r), 0);  // columns 1 and 2 only
  EXPECT_EQ(r, 2);
  for (TDistMode m : {dmJaccard, dmDice}) {
    r = -1;
    // Two all-zero rows make both denominators zero, and the result is defined as 0.
    ASSERT_EQ(DistanceOfObjects(data, m, 2, 2, 0, 2, r), 0);  // all zeros
    EXPECT_EQ(r, 0);
    ASSERT_EQ(DistanceOfObjects(data, m, 1, 1, 0, 2, r), 0);  // identical
    EXPECT_DOUBLE_EQ(r, 1);
  }
}

TEST(DistanceOfObjects, LastFailingTestGivesTheStatus) {
  const TDouble2DArray data = {{1, 2}, {3, 4}};
  struct Case {
    TDistMode mode;
    int32_t obj1, obj2, low, high, status;
  };
  // When several checks fail, the later one wins. Row 5 with columns 1..0 gives -4 over -2, and
  // all 9s with dmUserDef give -3 over -1 and -2.
  const Case cases[] = {
      {dmUserDef, 0, 1, 0, 1, -1}, {dmUserDef, 0, 2, 0, 1, -2}, {dmEuclid, -1, 1, 0, 1, -2},
      {dmEuclid, 0, 1, 0, 2, -3},  {dmEuclid, 0, 1, -1, 1, -3}, {dmEuclid, 0, 1, 1, 0, -4},
      {dmEuclid, 0, 5, 1, 0, -4},  {dmUserDef, 9, 9, 9, 9, -3},
  };
  for (const Case& c : cases) {
    double r = 7;
    EXPECT_EQ(DistanceOfObjects(data, c.mode, c.obj1, c.obj2, c.low, c.high, r), c.status)
        << c.mode << " " << c.obj1 << " " << c.obj2 << " " << c.low << " " << c.high;
    // Every refusal resets the result to 0, overwriting the 7 set before.
    EXPECT_EQ(r, 0);
  }
  double r = 7;
  EXPECT_EQ(DistanceOfObjects(TDouble2DArray{}, dmEuclid, 0, 0, 0, 0, r), -3);
  EXPECT_EQ(r, 0);
}
