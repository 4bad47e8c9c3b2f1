// Scalar routines of Qel_math1.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "platform/plat_math.h"
#include "qelcore/Qel_univconst.h"
#include "qelnumerics/Qel_math1.h"

using namespace Qel_math1;

namespace {

// Runs f on x and returns the message of any plat::EMathError it throws, or an empty string when f
// returns normally; other exception types pass through, so comparing against "" checks that no
// math error was raised.
std::string MathErrorOf(double (*f)(double), double x) {
  try {
    f(x);
  } catch (const plat::EMathError& e) {
    return e.what();
  }
  return "";
}

TEST(Math1Logarithms, ValuesAndInvalidArguments) {
  EXPECT_EQ(lg(1000), 3);
  EXPECT_EQ(ld(8), 3);
  EXPECT_EQ(ld(1024), 10);
  EXPECT_NEAR(lg(2), 0.30102999566398120, 1e-16);
  // Every power of ten has its exponent as the integer part of lg.
  for (int k = -300; k <= 300; ++k) {
    // std::stod parses the decimal literal, so x is the double nearest 10^k, which for negative k
    // is not an exact power; floor(lg(x)) must still land on k rather than one below.
    const double x = std::stod("1e" + std::to_string(k));
    ASSERT_EQ(std::floor(lg(x)), k) << x;
  }
  // Zero, a negative and a tiny negative all raise the same message from both lg and ld.
  for (double bad : {0.0, -1.0, -1e-300}) {
    EXPECT_EQ(MathErrorOf(lg, bad), "logarithm: invalid argument");
    EXPECT_EQ(MathErrorOf(ld, bad), "logarithm: invalid argument");
  }
}

TEST(Math1Functions, HyperbolicAndTrigonometric) {
  for (double x : {-3.0, -0.5, 0.0, 0.25, 2.0, 10.0}) {
    // The tolerance scales with max(1, |sinh x|), so it is relative for large x and absolute near
    // 0, where sinh is 0.
    EXPECT_NEAR(Qel_math1::sinh(x), std::sinh(x), 1e-14 * std::max(1.0, std::fabs(std::sinh(x))));
    EXPECT_NEAR(Qel_math1::cosh(x), std::cosh(x), 1e-14 * std::cosh(x));
    EXPECT_NEAR(tgh(x), std::tanh(x), 1e-15);
  }
  // At ±1000 both cosh and sinh exceed the range of a double, yet tgh must return exactly ±1.
  EXPECT_EQ(tgh(1000), 1);
  EXPECT_EQ(tgh(-1000), -1);
  EXPECT_NEAR(tg(M_PI / 4), 1, 1e-15);
  EXPECT_NEAR(cot(M_PI / 4), 1, 1e-15);
  // cot(0) must raise "cotangens overflow", while tg(0) returns without a math error.
  EXPECT_EQ(MathErrorOf(cot, 0), "cotangens overflow");
  EXPECT_EQ(MathErrorOf(tg, 0), "");
}

TEST(Math1Functions, SignumAndModr) {
  // Signum gives 1 for both 0 and -0.0, so only strictly negative inputs give -1.
  EXPECT_EQ(Signum(-2), -1);
  EXPECT_EQ(Signum(0), 1);
  EXPECT_EQ(Signum(-0.0), 1);
  EXPECT_EQ(Signum(3), 1);
  // modr takes the sign of the dividend: -7 by 3 leaves -1, and 7 by -3 leaves 1; 7.5 by 2 leaves
  // 1.5.
  EXPECT_DOUBLE_EQ(modr(7, 3), 1);
  EXPECT_DOUBLE_EQ(modr(-7, 3), -1);
  EXPECT_DOUBLE_EQ(modr(7, -3), 1);
  EXPECT_DOUBLE_EQ(modr(7.5, 2), 1.5);
}

TEST(Math1Functions, CanonicalAngles) {
  struct Case {
    double in, out;
  };
  // Degrees are reduced by whole turns of 360: 190 becomes -170 and 1090 becomes 10 (1090 -
  // 3·360), while both 180 and -180 are kept as given.
  for (Case c : {Case{370, 10},
                 {190, -170},
                 {-190, 170},
                 {720, 0},
                 {-370, -10},
                 {180, 180},
                 {45, 45},
                 {-180, -180},
                 {1090, 10}}) {
    EXPECT_NEAR(CanonicalAngleDegrees(c.in), c.out, 1e-12) << c.in;
  }
  // Radians are reduced by whole turns of 2π: 4 exceeds π and becomes 4 - 2π, and 20 becomes 20 -
  // 6π, about 1.15.
  for (Case c : {Case{7, 7 - 2 * M_PI},
                 {-7, 2 * M_PI - 7},
                 {4, 4 - 2 * M_PI},
                 {-4, 2 * M_PI - 4},
                 {1, 1},
                 {20, 20 - 6 * M_PI}}) {
    EXPECT_NEAR(CanonicalAngleRadians(c.in), c.out, 1e-14) << c.in;
  }
}

TEST(Math1Functions, Squash) {
  // An input equal to the second argument gives 0; with 0 and 1 in the middle, the input 1 gives
  // 5·tanh(0.2), and large inputs saturate at ±5, exactly from 200 on and within 1e-7 at 50.
  EXPECT_EQ(Squash(3, 3, 2, 5), 0);
  EXPECT_EQ(Squash(1000, 0, 1, 5), 5);
  EXPECT_EQ(Squash(-1000, 0, 1, 5), -5);
  EXPECT_NEAR(Squash(1, 0, 1, 5), 5 * std::tanh(0.2), 1e-15);
  EXPECT_NEAR(Squash(50, 0, 1, 5), 5, 1e-7);
  EXPECT_EQ(Squash(200, 0, 1, 5), 5);
}

TEST(Math1Rounding, IntegerParts) {
  // IntNeg rounds toward minus infinity and IntPos toward plus infinity: -1.5 gives -2 and -1, and
  // 2.1 gives 3; NaN raises EInvalidOp.
  EXPECT_EQ(IntNeg(-1.5), -2);
  EXPECT_EQ(IntPos(-1.5), -1);
  EXPECT_EQ(IntNeg(2), 2);
  EXPECT_EQ(IntPos(2), 2);
  EXPECT_EQ(IntPos(2.1), 3);
  EXPECT_EQ(IntNeg(-0.0), 0);
  EXPECT_THROW(IntPos(std::nan("")), plat::EInvalidOp);
  // RoundLimit rounds halves to even (2.5 to 2, 3.5 to 4) and clamps to the bounds; with the
  // bounds given as 10 then 0, the input 1 yields 0.
  EXPECT_EQ(RoundLimit(2.5, 0, 10), 2);
  EXPECT_EQ(RoundLimit(3.5, 0, 10), 4);
  EXPECT_EQ(RoundLimit(-7, -5, 5), -5);
  EXPECT_EQ(RoundLimit(99, -5, 5), 5);
  EXPECT_EQ(RoundLimit(1, 10, 0), 0);
}

TEST(Math1Rounding, Series125) {
  struct Case {
    double x, nearest, up, down;
  };
  // Each case lists the nearest member of the 1-2-5 series and the next member up and down, with
  // "up" toward plus infinity, so -3.2 goes up to -2 and down to -5; 1.4 and 1.6, and 7.9 and 8,
  // lie on either side of a split between neighbours.
  const Case cases[] = {
      {0.0042, 0.005, 0.005, 0.002},
      {3.2, 5, 5, 2},
      {-3.2, -5, -2, -5},
      // Values on the series stay where they are, however their logarithm rounds.
      {2, 2, 2, 2},
      {0.2, 0.2, 0.2, 0.2},
      {5e-7, 5e-7, 5e-7, 5e-7},
      {1000, 1000, 1000, 1000},
      {-0.05, -0.05, -0.05, -0.05},
      {1001, 1000, 2000, 1000},
      {1.4, 1, 2, 1},
      {1.6, 2, 2, 1},
      {7.9, 5, 10, 5},
      {8, 10, 10, 5},
      {-250, -200, -200, -500},
      {-0.7, -0.5, -0.5, -1},
      {9.99, 10, 10, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Round125(c.x), c.nearest) << c.x;
    EXPECT_EQ(RoundPos125(c.x), c.up) << c.x;
    EXPECT_EQ(RoundNeg125(c.x), c.down) << c.x;
  }
  // Zero stays 0, NaN stays NaN and infinity stays infinity.
  EXPECT_EQ(Round125(0), 0);
  EXPECT_TRUE(std::isnan(RoundPos125(std::nan(""))));
  EXPECT_EQ(RoundNeg125(HUGE_VAL), HUGE_VAL);
}

TEST(Math1Rounding, RoundDegrees) {
  struct Case {
    int32_t d, m, s;
    bool up;
    int32_t wd, wm, ws;
  };
  // Each case is degrees, minutes, seconds, the direction, then the expected result: 7°30' goes up
  // to 10° or down to 5°, 400° stays at 360°, 89°0'1" up gives 90°, 4°59' down gives 3°, and 20
  // minutes or seconds stay as they are.
  const Case cases[] = {
      {7, 30, 0, true, 10, 0, 0},   {7, 30, 0, false, 5, 0, 0},    {0, 45, 10, true, 1, 0, 0},
      {0, 45, 10, false, 0, 30, 0}, {0, 0, 45, true, 0, 1, 0},     {0, 0, 45, false, 0, 0, 30},
      {400, 0, 0, true, 360, 0, 0}, {400, 0, 0, false, 360, 0, 0}, {1, 0, 0, true, 1, 0, 0},
      {0, 20, 0, true, 0, 20, 0},   {0, 20, 0, false, 0, 20, 0},   {0, 0, 20, true, 0, 0, 20},
      {-1, 5, 5, true, 0, 0, 0},    {0, 0, 0, true, 0, 0, 0},      {0, 70, 0, true, 1, 0, 0},
      {0, 70, 99, false, 0, 30, 0}, {2, 59, 59, true, 3, 0, 0},    {89, 0, 1, true, 90, 0, 0},
      {90, 0, 0, true, 90, 0, 0},   {4, 59, 0, false, 3, 0, 0},
  };
  for (const auto& c : cases) {
    int32_t d = c.d, m = c.m, s = c.s;
    // RoundDegrees writes its result back through its three integer arguments.
    RoundDegrees(d, m, s, c.up);
    EXPECT_EQ(std::vector<int32_t>({d, m, s}), std::vector<int32_t>({c.wd, c.wm, c.ws}))
        << c.d << " " << c.m << " " << c.s << " " << c.up;
  }
}

TEST(Math1Rounding, CalcScalePars) {
  struct Case {
    int32_t nTicks;
    long double start, stop;
    long double firstTick, step;
    uint16_t nMinor;
  };
  // Each case is tick count, range, then the expected first tick, step and minor count; a reversed
  // range 17..0 gives step -2 starting at 16, an empty range 3..3 gives step 0, and 0.5..10.5
  // starts at 2, the first multiple of the step inside the range.
  const Case cases[] = {
      {5, 0, 17, 0, 2, 4},
      {5, 3, 3, 3, 0, 1},
      {5, 17, 0, 16, -2, 4},
      {4, 0, 100, 0, 20, 4},
      {10, 0, 100, 0, 10, 5},
      {2, 0, 10, 0, 5, 5},
      {5, 0, 10, 0, 2, 4},
      {5, 0.5L, 10.5L, 2, 2, 4},
      {5, -3, 60, 0, 10, 5},
      // A raw step just above 2 takes the step 2, not 1.
      {1, 0, 2.00000001L, 0, 2, 4},
      {0, 0.5L, 7, 1, 1, 5},
      {0, 0, 50, 0, 1, 1},
  };
  for (const auto& c : cases) {
    // Presetting the outputs to -99 and 99 makes a call that leaves one of them unwritten fail the
    // checks.
    long double first = -99, step = -99;
    uint16_t minor = 99;
    CalcScalePars(c.nTicks, c.start, c.stop, first, step, minor);
    EXPECT_NEAR(static_cast<double>(first), static_cast<double>(c.firstTick), 1e-12)
        << c.nTicks << " " << static_cast<double>(c.start) << " " << static_cast<double>(c.stop);
    EXPECT_NEAR(static_cast<double>(step), static_cast<double>(c.step), 1e-12) << static_cast<double>(c.stop);
    EXPECT_EQ(minor, c.nMinor) << static_cast<double>(c.stop);
  }
  long double first, step;
  uint16_t minor;
  // The range 0..0.17 gives a hundredth of the 0..17 step, 0.02; a negative tick count raises
  // EMathError.
  CalcScalePars(5, 0, 0.17L, first, step, minor);
  EXPECT_NEAR(static_cast<double>(step), 0.02, 1e-15);
  EXPECT_THROW(CalcScalePars(-5, 0, 17, first, step, minor), plat::EMathError);
}

TEST(Math1Rounding, CalcScaleParsEndsWhenTheStepIsBelowTheResolution) {
  long double first, step;
  uint16_t minor;
  // One unit in the last place of 1e20 split into a thousand ticks.
  CalcScalePars(1000, 1e20L, std::nextafter(1e20L, 2e20L), first, step, minor);
  // Here only a positive step is required: the call must return even though the requested step
  // lies below the resolution of the range.
  EXPECT_GT(step, 0);
  // Between 2^64 and 2^65 an extended value moves in steps of 2, and adding 1 ties back
  // to the even neighbour.
  CalcScalePars(0, 0x1p64L + 2, 0x1p65L, first, step, minor);
  EXPECT_EQ(step, 1);
}

TEST(Math1Rounding, ConfineAndWithin) {
  // The bounds are passed as the high one first: 5 clamps to 3, -5 to 1, and the same holds for
  // float and int32_t, where 7 against 10 and 8 gives 8.
  EXPECT_EQ(ConfineValue(5.0, 3.0, 1.0), 3.0);
  EXPECT_EQ(ConfineValue(-5.0, 3.0, 1.0), 1.0);
  EXPECT_EQ(ConfineValue(2.0, 3.0, 1.0), 2.0);
  EXPECT_EQ(ConfineValue(2.5f, 0.0f, 1.0f), 1.0f);
  EXPECT_EQ(ConfineValue(int32_t{7}, int32_t{10}, int32_t{8}), 8);
  // Both ends are inclusive, and the optional fourth argument widens each end: with 0.5, both 5.5
  // and 2.5 pass but 2.4 does not.
  EXPECT_TRUE(WithinBounds(3, 5, 3));
  EXPECT_TRUE(WithinBounds(4, 5, 3));
  EXPECT_FALSE(WithinBounds(5.5, 5, 3));
  EXPECT_TRUE(WithinBounds(5.5, 5, 3, 0.5));
  EXPECT_TRUE(WithinBounds(2.5, 5, 3, 0.5));
  EXPECT_FALSE(WithinBounds(2.4, 5, 3, 0.5));
}

TEST(Math1Products, Factorial) {
  // The results are long double: 20! is exact, 171! exceeds DBL_MAX, and 1000! is checked through
  // its logarithm against uc_LnFactorial and through its leading digits.
  EXPECT_EQ(Factorial(0), 1);
  EXPECT_EQ(Factorial(1), 1);
  EXPECT_EQ(Factorial(5), 120);
  EXPECT_EQ(Factorial(20), 2432902008176640000.0L);
  EXPECT_GT(Factorial(171), static_cast<long double>(DBL_MAX));
  EXPECT_NEAR(static_cast<double>(std::log(Factorial(1000))), Qel_univconst::uc_LnFactorial[1000], 1e-10);
  EXPECT_NEAR(static_cast<double>(Factorial(1000) / 1e2567L), 4.0238726007709377, 1e-12);
  try {
    Factorial(-1);
    // ADD_FAILURE records a failure when no exception was thrown.
    ADD_FAILURE();
  } catch (const EQELMath1Error& e) {
    EXPECT_STREQ(e.what(), "Factorial: negative argument");
  }
  try {
    Factorial(1001);
    ADD_FAILURE();
  } catch (const EQELMath1Error& e) {
    EXPECT_STREQ(e.what(), "Factorial: argument too big");
  }
}

TEST(Math1Products, ProductConsecInts) {
  struct Case {
    int32_t a, b;
    int64_t product;
  };
  // The product runs over every integer between a and b in either order: 1..20 gives 20! exactly,
  // 1..21 overflows int64 and gives -1, a negative bound gives -2 and a zero bound gives 0; (2^31
  // - 2)(2^31 - 1) still fits, one more factor does not.
  for (Case c : {Case{3, 5, 60},
                 {5, 3, 60},
                 {1, 21, -1},
                 {1, 20, 2432902008176640000},
                 {-1, 3, -2},
                 {3, -1, -2},
                 {0, 5, 0},
                 {7, 7, 7},
                 {INT32_MAX, INT32_MAX, INT32_MAX},
                 {INT32_MAX - 1, INT32_MAX, 4611686011984936962},
                 {INT32_MAX - 2, INT32_MAX, -1}}) {
    EXPECT_EQ(ProductConsecInts(c.a, c.b), c.product) << c.a << " " << c.b;
  }
}

TEST(Math1Primes, TableAndTests) {
  // The table is indexed from 1: index 1 gives 2 and index 4792 gives 46337; indices outside
  // 1..4792 give 0.
  EXPECT_EQ(ListOfPrimes(1), 2);
  EXPECT_EQ(ListOfPrimes(2), 3);
  EXPECT_EQ(ListOfPrimes(1000), 7919);
  EXPECT_EQ(ListOfPrimes(4792), 46337);
  EXPECT_EQ(ListOfPrimes(4793), 0);
  EXPECT_EQ(ListOfPrimes(0), 0);
  EXPECT_EQ(ListOfPrimes(-1), 0);

  // IsPrime judges the magnitude, so -7 is prime and -9 is not; 2147117569 is 46337 squared.
  for (int32_t n : {2, 3, 5, -7, 46337, 46349, 2147483647}) EXPECT_TRUE(IsPrime(n)) << n;
  for (int32_t n : {1, 0, -1, 4, 25, 49, -9, 2147117569, INT32_MIN, 2147483646}) EXPECT_FALSE(IsPrime(n)) << n;

  // The table holds exactly the primes up to 46337, in order.
  int32_t next = 1;
  // The walk stops at 46340 because 46341 squared exceeds INT32_MAX; it ends with next at 4793,
  // one past the last index.
  for (int32_t n = 1; n <= 46340; ++n) {
    const bool listed = ListOfPrimes(next) == n;
    ASSERT_EQ(IsPrime(n), listed) << n;
    if (listed) ++next;
  }
  EXPECT_EQ(next, 4793);
}

TEST(Math1Primes, FactorsAndFractions) {
  // The preset 99 is dropped: the factors replace the array's contents, in ascending order and
  // with repeats.
  Qel_qelbase::TIntArray f = {99};
  FindPrimeFactors(360, f);
  EXPECT_EQ(f, (Qel_qelbase::TIntArray{2, 2, 2, 3, 3, 5}));
  FindPrimeFactors(2147483647, f);
  EXPECT_EQ(f, (Qel_qelbase::TIntArray{2147483647}));
  FindPrimeFactors(2147117569, f);
  EXPECT_EQ(f, (Qel_qelbase::TIntArray{46337, 46337}));
  FindPrimeFactors(2147483646, f);
  // 2147483646 = 2·3²·7·11·31·151·331; 1, 0 and -6 give an empty array.
  EXPECT_EQ(f, (Qel_qelbase::TIntArray{2, 3, 3, 7, 11, 31, 151, 331}));
  FindPrimeFactors(1 << 30, f);
  EXPECT_EQ(f, Qel_qelbase::TIntArray(30, 2));
  for (int32_t n : {1, 0, -6}) {
    FindPrimeFactors(n, f);
    EXPECT_TRUE(f.empty()) << n;
  }

  struct Case {
    int32_t num, den, wantNum, wantDen;
  };
  // The signs are kept as given (12/-18 becomes 2/-3); a zero numerator or denominator leaves the
  // fraction unchanged, and INT32_MIN over itself becomes -1/-1.
  for (Case c : {Case{12, -18, 2, -3},
                 {-24, -36, -2, -3},
                 {0, 5, 0, 5},
                 {5, 0, 5, 0},
                 {1, 10, 1, 10},
                 {7, 13, 7, 13},
                 {INT32_MIN, INT32_MIN, -1, -1},
                 {INT32_MIN, 2, -1073741824, 1},
                 {2147483646, 1073741823, 2, 1}}) {
    int32_t num = c.num, den = c.den;
    CancelFraction(num, den);
    EXPECT_EQ(num, c.wantNum) << c.num << "/" << c.den;
    EXPECT_EQ(den, c.wantDen) << c.num << "/" << c.den;
  }
}

TEST(Math1Bits, CodingAndByteOrder) {
  // Zero counts as a power of two here.
  EXPECT_TRUE(CheckPowerOfTwo(0));
  EXPECT_TRUE(CheckPowerOfTwo(1));
  EXPECT_TRUE(CheckPowerOfTwo(2u << 30));
  EXPECT_FALSE(CheckPowerOfTwo(3));
  EXPECT_FALSE(CheckPowerOfTwo((2u << 30) + 1));

  // DecodeBit gives 1 << n only for n in 0..7 and 0 otherwise; DecodeLong puts bit 31 at
  // INT32_MIN; EncodeLong gives the index of the lowest set bit (12 gives 2), and 0 gives 31.
  EXPECT_EQ(DecodeBit(0), 1);
  EXPECT_EQ(DecodeBit(7), 128);
  EXPECT_EQ(DecodeBit(8), 0);
  EXPECT_EQ(DecodeBit(-1), 0);
  EXPECT_EQ(DecodeLong(31), INT32_MIN);
  EXPECT_EQ(DecodeLong(32), 0);
  EXPECT_EQ(EncodeLong(0), 31);
  EXPECT_EQ(EncodeLong(8), 3);
  EXPECT_EQ(EncodeLong(12), 2);
  EXPECT_EQ(EncodeLong(INT32_MIN), 31);
  for (int n = 0; n < 32; ++n) EXPECT_EQ(EncodeLong(DecodeLong(n)), n);

  EXPECT_EQ(CountBits(0), 0);
  EXPECT_EQ(CountBits(255), 8);
  EXPECT_EQ(CountBits(0xA5), 4);
  // BitReversal mirrors the 8 bits of a byte; reversing twice restores every byte and keeps its
  // count of set bits.
  EXPECT_EQ(BitReversal(1), 128);
  EXPECT_EQ(BitReversal(0x0F), 0xF0);
  EXPECT_EQ(BitReversal(0xA0), 0x05);
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(BitReversal(BitReversal(static_cast<uint8_t>(b))), b);
    EXPECT_EQ(CountBits(BitReversal(static_cast<uint8_t>(b))), std::popcount(static_cast<unsigned>(b)));
  }

  // Successive Gray codes differ in exactly one bit, checked over every pair of consecutive 16-bit
  // values.
  EXPECT_EQ(GrayCode(2), 3);
  for (uint32_t w = 0; w < 65535; ++w)
    ASSERT_EQ(std::popcount(
                  static_cast<unsigned>(GrayCode(static_cast<uint16_t>(w)) ^ GrayCode(static_cast<uint16_t>(w + 1)))),
              1);

  // ConvertEndian reverses the bytes of integers and floating-point values alike; reversing -3.75
  // twice gives it back.
  EXPECT_EQ(ConvertEndian(int32_t{0x01020304}), 0x04030201);
  EXPECT_EQ(ConvertEndian(uint16_t{0x1234}), 0x3412);
  EXPECT_EQ(FPNumToHex(ConvertEndian(1.0)), "000000000000F03F");
  EXPECT_EQ(FPNumToHex(ConvertEndian(1.0f)), "0000803F");
  EXPECT_EQ(ConvertEndian(ConvertEndian(-3.75)), -3.75);
}

TEST(Math1Bits, HistoBinRef) {
  struct Case {
    double value, origin, width, edge, offset;
  };
  // HistoBinRef returns the lower edge of the bin of the given width, counted from the origin,
  // that holds the value, and writes value minus edge to offset: 7.3 with width 2.5 lies in [5,
  // 7.5), so the offset is 2.3; a value on an edge gets offset 0.
  for (Case c :
       {Case{7.3, 0, 2.5, 5, 2.3}, {-0.1, 0, 1, -1, 0.9}, {5, 0, 2.5, 5, 0}, {3, 1, 2, 3, 0}, {-3, 1, 2, -3, 0}}) {
    double offset = -99;
    EXPECT_EQ(HistoBinRef(c.value, c.origin, c.width, offset), c.edge) << c.value;
    EXPECT_NEAR(offset, c.offset, 1e-12) << c.value;
  }
}

TEST(Math1KahanSum, CompensatesWhereAPlainSumLosesEverything) {
  // A new sum starts at 0.
  TKahanSum k;
  EXPECT_EQ(k.Sum, 0);
  k.Add(1);
  double plain = 1;
  // 1e-16 is less than half the spacing of doubles at 1 (about 2.2e-16), so each plain addition
  // rounds away, while the compensated sum keeps all 1e7 · 1e-16 = 1e-9.
  for (int i = 0; i < 10000000; ++i) {
    k.Add(1e-16);
    plain += 1e-16;
  }
  EXPECT_EQ(plain, 1);
  EXPECT_NEAR(k.Sum, 1.000000001, 1e-15);
  k.Reset();
  EXPECT_EQ(k.Sum, 0);
  k.Add(0.1);
  EXPECT_EQ(k.Sum, 0.1);  // the compensation was cleared too
}

TEST(Math1KahanSum, BelongsToItsOwner) {
  auto* owner = new plat::TComponent();
  // Constructing with an owner registers the sum among the owner's components, so ComponentCount
  // becomes 1.
  auto* k = new TKahanSum(owner);
  EXPECT_EQ(owner->ComponentCount(), 1);
  EXPECT_EQ(k->Owner(), owner);
  delete owner;  // frees k as well
}

}  // namespace
