/*
 * Tests of the plat math routines: rounding and integer conversion, elementary functions, and
 * statistics over vectors of Double, each checked against exact values or within a small
 * tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/plat_exceptions.h"
#include "platform/plat_math.h"

using namespace plat;

TEST(Rounding, RoundHalvesToEven) {
  struct Case {
    Extended x;
    Int64 want;
  };
  // Only an exact half goes to even: 2.5 gives 2, but 2.5000001 gives 3; the last two cases check
  // that large values near the top of the Int64 range come back exact.
  const Case cases[] = {
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {-0.5, 0},
      {-1.5, -2},
      {-2.5, -2},
      {2.5000001, 3},
      {-2.4999999, -2},
      {4503599627370497.0, 4503599627370497},
      {9223372036854775807.0L, 9223372036854775807LL},
  };
  // The cast to double is only for the failure message.
  for (const Case& c : cases) EXPECT_EQ(Round(c.x), c.want) << static_cast<double>(c.x);
}

// NaN, the infinities and values one past either end of the Int64 range make both Round and Trunc
// throw EInvalidOp instead of returning a wrapped value.
TEST(Rounding, IntegerConversionsRejectNaNAndOverflow) {
  const Extended bad[] = {NaN, Infinity, NegInfinity, 9223372036854775808.0L, -9223372036854775809.0L};
  for (Extended x : bad) {
    EXPECT_THROW(Round(x), EInvalidOp);
    EXPECT_THROW(Trunc(x), EInvalidOp);
  }
  // The lowest Int64 value is itself in range, so Trunc returns it instead of throwing.
  EXPECT_EQ(Trunc(-9223372036854775808.0L), INT64_MIN);
  // Floor and Ceil give 32-bit results: 2147483648 is one above INT32_MAX.
  EXPECT_THROW(Floor(2147483648.0), EInvalidOp);
  EXPECT_THROW(Ceil(-2147483649.0), EInvalidOp);
  EXPECT_THROW(Floor(NaN), EInvalidOp);
  // The range check applies to the result: -2147483647.5 floors to -2147483648, which is exactly
  // INT32_MIN.
  EXPECT_EQ(Floor(-2147483647.5), INT32_MIN);  // floor lands inside the range
  EXPECT_EQ(Ceil(2147483646.5), INT32_MAX);
}

TEST(Rounding, IntegerParts) {
  EXPECT_EQ(Trunc(-2.7), -2);
  EXPECT_EQ(Floor(-2.5), -3);
  EXPECT_EQ(Ceil(-2.5), -2);
  EXPECT_EQ(Floor(2.0), 2);
  EXPECT_EQ(Int(-2.75), -2.0L);
  EXPECT_EQ(Frac(-2.75), -0.75L);
  EXPECT_EQ(Frac(3.25), 0.25L);
  EXPECT_TRUE(std::isnan(Frac(Infinity)));
}

// Negative digits count decimal places and positive digits count tens: 1250 to 2 digits is 1300,
// since the half goes away from zero.
TEST(Rounding, SimpleRoundToGoesAwayFromZeroOnHalves) {
  struct Case {
    Extended x;
    Integer digits;
    Extended want;
  };
  const Case cases[] = {
      {1.125, -2, 1.13L}, {-1.125, -2, -1.13L}, {0.125, -2, 0.13L}, {12.5, 0, 13},     {-12.5, 0, -13},
      {2.5, 0, 3},        {1234, 2, 1200},      {1250, 2, 1300},    {-1250, 2, -1300}, {750.04, -1, 750.0L},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(static_cast<double>(SimpleRoundTo(c.x, c.digits)), static_cast<double>(c.want), 1e-12)
        << static_cast<double>(c.x) << " " << c.digits;
  }
  EXPECT_NEAR(static_cast<double>(SimpleRoundTo(3.14159L)), 3.14, 1e-15);  // two decimals by default
}

TEST(Functions, PowersLogsAndTrigonometry) {
  EXPECT_EQ(IntPower(2, 10), 1024.0L);
  EXPECT_EQ(IntPower(2, -2), 0.25L);
  EXPECT_EQ(IntPower(-3, 3), -27.0L);
  EXPECT_EQ(IntPower(5, 0), 1.0L);
  // Negating this exponent would overflow 32 bits; 10 to that power underflows to 0.
  EXPECT_EQ(IntPower(10, -2147483647 - 1), 0.0L);  // the smallest exponent has no positive twin
  EXPECT_EQ(Power(0, 0), 1.0L);
  EXPECT_NEAR(static_cast<double>(Power(2, 0.5)), std::sqrt(2.0), 1e-15);
  EXPECT_TRUE(std::isnan(Power(-8, 1.0 / 3)));
  EXPECT_NEAR(static_cast<double>(Log10(1000)), 3, 1e-15);
  EXPECT_NEAR(static_cast<double>(Log2(1024)), 10, 1e-15);
  EXPECT_NEAR(static_cast<double>(LogN(3, 81)), 4, 1e-15);
  EXPECT_TRUE(std::isinf(Ln(0)));
  EXPECT_NEAR(static_cast<double>(ArcTan2(1, -1)), 3 * M_PI / 4, 1e-15);
  EXPECT_NEAR(static_cast<double>(Cot(M_PI / 4)), 1, 1e-15);
  EXPECT_NEAR(static_cast<double>(Hypot(3e300, 4e300)), 5e300, 1e286);
  EXPECT_NEAR(static_cast<double>(DegToRad(180)), M_PI, 1e-15);
  EXPECT_NEAR(static_cast<double>(RadToDeg(Pi() / 2)), 90, 1e-13);
  EXPECT_EQ(Sqr(-3), 9);
  EXPECT_EQ(Sign(-0.0), 0);
  EXPECT_EQ(Sign(NaN), 0);
  EXPECT_EQ(Sign(Int64{-5}), -1);
}

TEST(Statistics, SampleStandardDeviationAndExtremes) {
  const std::vector<Double> v = {2, 4, 4, 4, 5, 5, 7, 9};
  EXPECT_EQ(Sum(v), 40.0L);
  EXPECT_EQ(Mean(v), 5.0L);
  EXPECT_NEAR(static_cast<double>(StdDev(v)), std::sqrt(32.0 / 7.0), 1e-15);
  EXPECT_EQ(MinValue(v), 2);
  EXPECT_EQ(MaxValue(v), 9);
  // a large offset would wreck a one-pass sum of squares
  const std::vector<Double> shifted = {1e9 + 2, 1e9 + 4, 1e9 + 4, 1e9 + 4, 1e9 + 5, 1e9 + 5, 1e9 + 7, 1e9 + 9};
  // Same spread as v, moved by 1e9, so the result must stay near sqrt(32/7).
  EXPECT_NEAR(static_cast<double>(StdDev(shifted)), std::sqrt(32.0 / 7.0), 1e-9);
  const std::vector<Double> one = {3};
  EXPECT_EQ(StdDev(one), 0.0L);
  // Empty input gives a zero deviation but a NaN mean and maximum.
  EXPECT_EQ(StdDev({}), 0.0L);
  EXPECT_TRUE(std::isnan(Mean({})));
  EXPECT_TRUE(std::isnan(MaxValue({})));
}
