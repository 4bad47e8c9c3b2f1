/*
 * Tests IsDichotomous, which reports whether data hold exactly two distinct values and returns the
 * smaller and larger in lo and hi. It also tests DichotomizeArray, which turns a 2-D array into
 * booleans by a threshold or a closed interval, and DiscretizeArray. DiscretizeArray maps values
 * in place: values at or below the low threshold get the low level, values at or above the high
 * threshold get the high level, and values between fall into levels-2 equal bins whose levels are
 * evenly spaced between the two. The later cases push thresholds and levels to the edges of the
 * double range and into the subnormal numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qelnumerics/Qel_openarrays.h"

using namespace Qel_openarrays;

TEST(IsDichotomous, Doubles) {
  struct Case {
    TDoubleArray data;
    bool result;
    double lo, hi;
  };
  // For doubles, equal values are not dichotomous, though lo and hi still report that value. One
  // element or none gives false with 0 and 0. When a third value appears, lo and hi hold the first
  // two distinct values in order, so {9, 4, 4, 7} reports 4 and 9.
  const Case cases[] = {
      {{3, 1, 3, 1}, true, 1, 3}, {{5, 5, 5}, false, 5, 5}, {{2}, false, 0, 0},         {{}, false, 0, 0},
      {{1, 2, 3}, false, 1, 2},   {{2, 1, 3}, false, 1, 2}, {{4, 4, 9, 4}, true, 4, 9}, {{9, 4, 4, 7}, false, 4, 9},
  };
  for (const Case& c : cases) {
    double lo = -1, hi = -1;
    EXPECT_EQ(IsDichotomous(c.data, lo, hi), c.result) << ::testing::PrintToString(c.data);
    EXPECT_EQ(lo, c.lo);
    EXPECT_EQ(hi, c.hi);
  }
}

TEST(IsDichotomous, IntegersCallAllEqualDichotomous) {
  struct Case {
    TIntArray data;
    bool result;
    int32_t lo, hi;
  };
  // Unlike the double form, the integer form returns true when all values are equal, with lo equal
  // to hi.
  const Case cases[] = {
      {{5, 5, 5}, true, 5, 5},  {{7, 4}, true, 4, 7},       {{1}, false, 0, 0},
      {{3, 1, 2}, false, 1, 3}, {{2, 2, 6, 6}, true, 2, 6},
  };
  for (const Case& c : cases) {
    int32_t lo = -1, hi = -1;
    EXPECT_EQ(IsDichotomous(c.data, lo, hi), c.result) << ::testing::PrintToString(c.data);
    EXPECT_EQ(lo, c.lo);
    EXPECT_EQ(hi, c.hi);
  }
}

TEST(DichotomizeArray, ThresholdAndInterval) {
  const TDouble2DArray d = {{0.2, 0.5, 0.9}, {1.0, -3, 3.0}};  // 2 columns of 3 rows
  TBool2DArray res;
  // The comparison is strictly greater than the threshold: 0.5 maps to false.
  ASSERT_EQ(DichotomizeArray(d, 0.5, res), 0);
  EXPECT_EQ(res, (TBool2DArray{{false, false, true}, {true, false, true}}));
  // The bounds are swapped into [1, 3], and both ends are included, so 1.0 and 3.0 map to true.
  ASSERT_EQ(DichotomizeArray(d, 3.0, 1.0, res), 0);  // treated as [1, 3]
  EXPECT_EQ(res, (TBool2DArray{{false, false, false}, {true, false, true}}));

  const TInt2DArray i = {{1, 2}, {3, 4}};
  ASSERT_EQ(DichotomizeArray(i, 2, res), 0);
  EXPECT_EQ(res, (TBool2DArray{{false, false}, {true, true}}));
  // The reversed bounds (3, 2) become [2, 3], so only 2 and 3 map to true.
  ASSERT_EQ(DichotomizeArray(i, 3, 2, res), 0);
  EXPECT_EQ(res, (TBool2DArray{{false, true}, {true, false}}));

  const TBool2DArray kept = res;
  // Both failures, one on an empty first column and one on an empty array, leave res as it was.
  EXPECT_EQ(DichotomizeArray(TDouble2DArray{{}, {1.0}}, 0.5, res), -1);
  EXPECT_EQ(DichotomizeArray(TInt2DArray{}, 0, 1, res), -1);
  EXPECT_EQ(res, kept);
}

TEST(DiscretizeArray, Levels) {
  TDouble2DArray d = {{-1, 0, 0.5, 1.5}, {2.5, 3, 7, 2.999}};
  // The arguments are the levels, the low and high thresholds, and the low and high level values.
  // Five levels leave three bins of width 1 on [0, 3), mapped to levels 1 to 3, so 0.5 gives 1,
  // 2.999 gives 3, 0 gives 0, and 3 and 7 give 4.
  ASSERT_EQ(DiscretizeArray(d, 5, 0, 3, 0, 4), 0);
  EXPECT_EQ(d, (TDouble2DArray{{0, 0, 1, 2}, {3, 4, 4, 3}}));

  TDouble2DArray e = {{0.01, 0.5, 0.99}, {0, 1, -5}};
  // Three levels leave one bin, and its level is the midpoint 5, whatever the value inside (0, 1).
  ASSERT_EQ(DiscretizeArray(e, 3, 0, 1, 0, 10), 0);
  EXPECT_EQ(e, (TDouble2DArray{{5, 5, 5}, {0, 10, 0}}));

  struct Fail {
    int32_t levels;
    double lowThresh, highThresh;
    int32_t status;
  };
  // Two levels and -7 levels both return -1, equal or reversed thresholds return -2, and g stays
  // unchanged.
  const Fail fails[] = {{2, 0, 1, -1}, {2, 1, 1, -2}, {4, 2, 1, -2}, {-7, 0, 1, -1}};
  for (const Fail& f : fails) {
    TDouble2DArray g = {{1, 2}};
    EXPECT_EQ(DiscretizeArray(g, f.levels, f.lowThresh, f.highThresh, 0, 1), f.status);
    EXPECT_EQ(g, (TDouble2DArray{{1, 2}}));
  }
  TDouble2DArray none;
  // An empty array is not an error here and returns 0.
  EXPECT_EQ(DiscretizeArray(none, 3, 0, 1, 0, 1), 0);
}

TEST(DiscretizeArray, RangesWiderThanTheLargestDouble) {
  // The width of the bins or the step between the levels overflowed: levels of 1 for 2,
  // NaN, and infinite levels.
  TDouble2DArray wideThresholds = {{-9e307, -1e307, 1e307, 9e307, 9.9e307, -1.7e308, 1e308}};
  // The three bins have width 2e308/3, about 6.67e307, splitting at about -3.33e307 and 3.33e307;
  // so -9e307 gives 1, plus or minus 1e307 gives 2, and 9e307 and 9.9e307 give 3.
  ASSERT_EQ(DiscretizeArray(wideThresholds, 5, -1e308, 1e308, 0, 4), 0);
  EXPECT_EQ(wideThresholds, (TDouble2DArray{{1, 2, 2, 3, 3, 0, 4}}));

  TDouble2DArray wideLevels = {{0, 0.2, 0.5, 0.8, 1}};
  // The level step is 2e308/4 = 5e307, so 0.2 (bin 0 of width 1/3) gives -1e308 + 5e307 = -5e307.
  ASSERT_EQ(DiscretizeArray(wideLevels, 5, 0, 1, -1e308, 1e308), 0);
  EXPECT_EQ(wideLevels, (TDouble2DArray{{-1e308, -5e307, 0, 5e307, 1e308}}));

  TDouble2DArray both = {{-1.5e308, 0, 1.5e308}};
  // With one bin, 0 takes the middle level 0, and values past the thresholds take the level values
  // of plus or minus 1.7e308.
  ASSERT_EQ(DiscretizeArray(both, 3, -1e308, 1e308, -1.7e308, 1.7e308), 0);
  EXPECT_EQ(both, (TDouble2DArray{{-1.7e308, 0, 1.7e308}}));
}

TEST(DiscretizeArray, ThresholdsAmongTheSubnormalNumbers) {
  // The bin width rounded to whole units of the smallest subnormal, or to 0: levels of
  // infinity, and 0.87879 for 0.89899.
  TDouble2DArray fine = {{2e-321, 5e-321, 9e-321}};
  ASSERT_EQ(DiscretizeArray(fine, 1000003, 0, 1e-320, 0, 1), 0);
  // The thresholds hold 1e-320 as 2024 units of 2^-1074, the cells 405, 1012 and 1822 units.
  EXPECT_NEAR(fine[0][0], 405.0 / 2024, 2e-6);
  EXPECT_NEAR(fine[0][1], 1012.0 / 2024, 2e-6);
  EXPECT_NEAR(fine[0][2], 1822.0 / 2024, 2e-6);
  // The same as the thresholds moved by a power of two to ordinary numbers.
  const auto at1 = [](double x, int levels, double low, double high, double lowVal, double highVal) {
    TDouble2DArray a = {{x}};
    EXPECT_EQ(DiscretizeArray(a, levels, low, high, lowVal, highVal), 0);
    return a[0][0];
  };
  TDouble2DArray hundred = {{9e-321}};
  ASSERT_EQ(DiscretizeArray(hundred, 100, 0, 1e-320, 0, 1), 0);
  // Scaling by 2^1074 gives thresholds 0 and 2024 and the value 1822. The 98 bins are about 20.65
  // wide, so the value falls in bin 88, which is level 89, or 89/99.
  EXPECT_EQ(hundred[0][0], at1(1822, 100, 0, 2024, 0, 1));
  EXPECT_NEAR(hundred[0][0], 89.0 / 99, 4e-16);
  const double tiny = std::numeric_limits<double>::denorm_min();
  TDouble2DArray zero = {{0, -tiny, tiny}};
  // -tiny and tiny sit on the thresholds and give 0 and 1; 0 falls in bin 49 of 98, which is level
  // 50.
  ASSERT_EQ(DiscretizeArray(zero, 100, -tiny, tiny, 0, 1), 0);
  EXPECT_EQ(zero, (TDouble2DArray{{at1(0, 100, -1, 1, 0, 1), 0, 1}}));
  EXPECT_NEAR(zero[0][0], 50.0 / 99, 4e-16);
  // Levels among the subnormal numbers: the step is taken where it keeps its bits, the level
  // rounded once.
  TDouble2DArray levels = {{0.5}};
  // 0.5 falls in bin 499 of 998, which is level 500. The expected value computes that level on a
  // 0..2024 scale and then scales it exactly by 2^-1074.
  ASSERT_EQ(DiscretizeArray(levels, 1000, 0, 1, 0, 1e-320), 0);
  EXPECT_EQ(levels[0][0], std::ldexp(at1(0.5, 1000, 0, 1, 0, 2024), -1074));
}
