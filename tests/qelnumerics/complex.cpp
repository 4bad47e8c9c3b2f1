// Qel_complex: arithmetic, the tolerant comparisons, polar form and division failures.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <numbers>

#include "qelnumerics/Qel_complex.h"

using namespace Qel_complex;

namespace {

// Kept as long double so the angle from ConvertRectToPolar can be compared exactly, with no
// rounding through double.
constexpr long double pi = std::numbers::pi_v<long double>;

// Both parts are compared exactly, so each case below uses operands whose results are exact in
// binary, such as 0.5 and -0.5.
void ExpectCpx(const TComplex& c, long double re, long double im) {
  EXPECT_EQ(c.re, re);
  EXPECT_EQ(c.im, im);
}

// Restores the start-up tolerance after a test changed it.
struct ToleranceGuard {
  // Takes CpxNearZero when the guard is built and writes it back in the destructor, so later tests
  // start from 1e-15 even if an assertion in between ends the test early.
  long double saved = CpxNearZero;
  ~ToleranceGuard() { CpxNearZero = saved; }
};

}  // namespace

TEST(Complex, ConstantsAndStartUpTolerance) {
  ExpectCpx(COMPLEX_0, 0, 0);
  ExpectCpx(COMPLEX_1, 1, 0);
  EXPECT_EQ(CpxNearZero, 1e-15L);
  static_assert(sizeof(TComplex) == 2 * sizeof(long double));
  // Extended precision: 1 + 2^-63 is representable.
  const long double tiny = std::ldexp(1.0L, -63);
  // 1 + 2^-63 needs 64 significant bits, so this passes only if the parts carry more than the 53
  // bits of double.
  EXPECT_NE(CpxAdd(Cpx(1, 0), Cpx(tiny, 0)).re, 1.0L);
}

TEST(Complex, Arithmetic) {
  ExpectCpx(CpxAdd(Cpx(1, 2), Cpx(3, -5)), 4, -3);
  ExpectCpx(CpxSub(Cpx(1, 2), Cpx(3, -5)), -2, 7);
  ExpectCpx(CpxMult(Cpx(0, 1), Cpx(0, 1)), -1, 0);
  // (1 + 2i)(3 + 4i) = 3 + 4i + 6i + 8i² = -5 + 10i.
  ExpectCpx(CpxMult(Cpx(1, 2), Cpx(3, 4)), -5, 10);
  // (1 + i) / 2i = (1 + i)(-2i) / 4 = (2 - 2i) / 4 = 0.5 - 0.5i.
  ExpectCpx(CpxDiv(Cpx(1, 1), Cpx(0, 2)), 0.5, -0.5);
  ExpectCpx(CpxDiv(Cpx(-5, 10), Cpx(3, 4)), 1, 2);
  ExpectCpx(CpxConj(Cpx(1, 2)), 1, -2);
  ExpectCpx(CpxNeg(Cpx(1, -2)), -1, 2);
  EXPECT_EQ(CpxAbs(Cpx(3, -4)), 5);
  EXPECT_EQ(CpxAbsSqr(Cpx(3, -4)), 25);
}

TEST(Complex, DivisionFailuresRaise) {
  const long double huge = std::numeric_limits<long double>::max();
  const long double inf = std::numeric_limits<long double>::infinity();
  struct Case {
    TComplex a, b;
  } cases[] = {
      {COMPLEX_1, COMPLEX_0},
      {COMPLEX_0, COMPLEX_0},               // 0 / 0
      {COMPLEX_1, Cpx(1e-3000L, 0)},        // the squared modulus underflows to 0
      {COMPLEX_1, Cpx(huge, 0)},            // the squared modulus overflows
      {Cpx(1e4000L, 0), Cpx(1e-2000L, 0)},  // the quotient overflows
      {Cpx(inf, 0), Cpx(inf, 0)},           // infinity / infinity is invalid
  };
  // Every case, whether a zero divisor, an underflow, an overflow or an invalid operation, must
  // raise EQELComplexError with the same message.
  for (const Case& c : cases) {
    try {
      CpxDiv(c.a, c.b);
      // Reached only when CpxDiv returns normally; the divisor is cast to double so the stream can
      // print it.
      ADD_FAILURE() << "no exception for " << static_cast<double>(c.b.re);
    } catch (const EQELComplexError& e) {
      EXPECT_STREQ(e.what(), "CpxDiv: division by zero");
    }
  }
  // The caller's floating-point flags are left as they were.
  std::feclearexcept(FE_ALL_EXCEPT);
  // The error is also caught as Qel_qelbase::EQELError, the type a caller may catch instead.
  EXPECT_THROW(CpxDiv(COMPLEX_1, COMPLEX_0), Qel_qelbase::EQELError);
  // The flags were cleared just before the call, so any flag seen here could only have come from
  // the failed division.
  EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW), 0);
  // Large but representable: no failure.
  ExpectCpx(CpxDiv(Cpx(1e3000L, 0), Cpx(1e1000L, 0)), (1e3000L * 1e1000L) / (1e1000L * 1e1000L), 0);
}

TEST(Complex, TolerantComparisons) {
  ToleranceGuard guard;
  EXPECT_TRUE(CpxIsEqual(Cpx(1, 2), Cpx(1, 2)));
  EXPECT_FALSE(CpxIsEqual(Cpx(1, 2), Cpx(1, 2.0000000001L)));
  // Both parts lie below the start-up tolerance of 1e-15 in magnitude.
  EXPECT_TRUE(CpxIsZero(Cpx(1e-16L, -1e-16L)));
  EXPECT_FALSE(CpxIsZero(Cpx(1e-15L, 0)));  // strict
  // A part of magnitude 2e-15 is above the tolerance, whatever its sign.
  EXPECT_FALSE(CpxIsZero(Cpx(0, -2e-15L)));
  // Differing by exactly the tolerance in one part is not near.
  CpxNearZero = 0.5L;
  // The real parts differ by exactly the tolerance of 0.5, and that is not counted as near.
  EXPECT_FALSE(CpxIsNearEqual(Cpx(1, 1), Cpx(1.5L, 1)));
  EXPECT_TRUE(CpxIsNearEqual(Cpx(1, 1), Cpx(1.25L, 0.75L)));
  // With tolerance 0 the two tests part ways: CpxIsZero still accepts an exact zero, though not
  // 1e-4000, while CpxIsNearEqual, using a strict comparison, rejects even identical values.
  CpxNearZero = 0;
  EXPECT_TRUE(CpxIsZero(COMPLEX_0));
  EXPECT_FALSE(CpxIsZero(Cpx(1e-4000L, 0)));
  EXPECT_FALSE(CpxIsNearEqual(Cpx(1, 1), Cpx(1, 1)));
}

TEST(Complex, PolarForm) {
  // 0 - i lies on the negative imaginary axis, so r is 1 and phi is -pi/2, below the real axis.
  TComplexPolar p = ConvertRectToPolar(Cpx(0, -1));
  EXPECT_EQ(p.r, 1);
  EXPECT_EQ(p.phi, -pi / 2);
  // The origin gives r 0 and phi 0 rather than an error.
  p = ConvertRectToPolar(COMPLEX_0);
  EXPECT_EQ(p.r, 0);
  EXPECT_EQ(p.phi, 0);
  // The negative real axis, with an imaginary part of +0, gives +pi and not -pi.
  EXPECT_EQ(ConvertRectToPolar(Cpx(-1, 0)).phi, pi);
  for (TComplex c : {Cpx(3, 4), Cpx(-2.5L, 0.125L), Cpx(-1e-3L, -7), Cpx(0, -1)}) {
    const TComplex back = ConvertPolarToRect(ConvertRectToPolar(c));
    // EXPECT_NEAR takes double, so both sides are cast; the 1e-15 bound is then near the rounding
    // of double itself.
    EXPECT_NEAR(static_cast<double>(back.re), static_cast<double>(c.re), 1e-15);
    EXPECT_NEAR(static_cast<double>(back.im), static_cast<double>(c.im), 1e-15);
  }
}
