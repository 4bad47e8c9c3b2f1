// The exact integers of the recursive filters' stability test (qelnumerics/internal/
// exact_int.h), against Boost.Multiprecision's cpp_int on numbers of every size up to a few
// thousand bits, made of runs of set and clear bits as well as random ones, where carries and
// borrows go wrong first.
#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "qelnumerics/internal/exact_int.h"

namespace {

using boost::multiprecision::cpp_int;
using qelnumerics_internal::TExactInt;

cpp_int AsReference(const TExactInt& x) {
  cpp_int r = 0;
  for (size_t i = x.Limbs().size(); i-- > 0;) r = (r << 32) | x.Limbs()[i];
  return x.Sign() < 0 ? cpp_int(-r) : r;
}

// A number of up to maxBits bits, in both.
struct TPair {
  TExactInt Ours;
  cpp_int Reference;
};

TPair Random(std::mt19937_64& rng, int32_t maxBits) {
  const int32_t bits = static_cast<int32_t>(rng() % static_cast<uint64_t>(maxBits + 1));
  TPair p{TExactInt(0), cpp_int(0)};
  for (int32_t done = 0; done < bits; done += 63) {
    int64_t piece = 0;
    switch (rng() % 4) {
      case 0:
        piece = 0;
        break;
      case 1:
        piece = std::numeric_limits<int64_t>::max();
        break;
      case 2:
        piece = static_cast<int64_t>(rng() >> 1);
        break;
      default:
        piece = static_cast<int64_t>(rng() >> (1 + rng() % 63));
        break;
    }
    p.Ours = (p.Ours << 63) + TExactInt(piece);
    p.Reference = (p.Reference << 63) + piece;
  }
  if (rng() % 2) {
    p.Ours = -p.Ours;
    p.Reference = -p.Reference;
  }
  return p;
}

TEST(ExactInt, SmallNumbersAndTheirEdges) {
  for (const int64_t v :
       {int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{0xffffffff}, int64_t{0x100000000}, -int64_t{0x100000000},
        std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()}) {
    EXPECT_EQ(AsReference(TExactInt(v)), cpp_int(v)) << v;
    EXPECT_EQ(TExactInt(v).Sign(), v < 0 ? -1 : v > 0 ? 1 : 0) << v;
    EXPECT_EQ(AsReference(-TExactInt(v)), -cpp_int(v)) << v;
  }
  EXPECT_TRUE(TExactInt(0).IsZero());
  EXPECT_EQ(-TExactInt(0), TExactInt(0));  // no negative zero
  EXPECT_EQ(TExactInt(5) - TExactInt(5), TExactInt());
  EXPECT_EQ(TExactInt(-3) * TExactInt(0), TExactInt());
}

TEST(ExactInt, SumsDifferencesProductsAndShiftsAsCppInt) {
  std::mt19937_64 rng(110);
  for (int round = 0; round < 4000; ++round) {
    const int32_t maxBits = round % 10 == 0 ? 3000 : 300;
    const TPair a = Random(rng, maxBits), b = Random(rng, maxBits);
    ASSERT_EQ(AsReference(a.Ours), a.Reference);
    ASSERT_EQ(AsReference(a.Ours + b.Ours), a.Reference + b.Reference) << round;
    ASSERT_EQ(AsReference(a.Ours - b.Ours), a.Reference - b.Reference) << round;
    ASSERT_EQ(AsReference(b.Ours - a.Ours), b.Reference - a.Reference) << round;
    ASSERT_EQ(AsReference(a.Ours * b.Ours), a.Reference * b.Reference) << round;
    TExactInt sum = a.Ours;
    sum += sum;
    ASSERT_EQ(AsReference(sum), 2 * a.Reference) << round;
    sum -= a.Ours;
    ASSERT_EQ(sum, a.Ours) << round;
    const int32_t shift = static_cast<int32_t>(rng() % 200);
    ASSERT_EQ(AsReference(a.Ours << shift), a.Reference << shift) << round << " << " << shift;
    ASSERT_EQ(a.Ours.Sign(), a.Reference.sign()) << round;
  }
}

TEST(ExactInt, DivisionIsTakenExactlyWhereItLeavesNoRemainder) {
  std::mt19937_64 rng(111);
  int exact = 0, inexact = 0;
  for (int round = 0; round < 4000; ++round) {
    const int32_t maxBits = round % 10 == 0 ? 3000 : 300;
    const TPair d = Random(rng, maxBits), q = Random(rng, maxBits);
    if (d.Ours.IsZero()) continue;
    // A multiple of d, and the same moved off it by a small or a large amount.
    const TPair n{q.Ours * d.Ours, q.Reference * d.Reference};
    TExactInt quotient(7);
    ASSERT_TRUE(DivideExactly(n.Ours, d.Ours, quotient)) << round;
    ASSERT_EQ(AsReference(quotient), q.Reference) << round;
    ++exact;
    const TPair off = rng() % 2 ? TPair{TExactInt(1), cpp_int(1)} : Random(rng, maxBits);
    const TPair m{n.Ours + off.Ours, n.Reference + off.Reference};
    const bool divides = m.Reference % d.Reference == 0;
    TExactInt left(7);
    ASSERT_EQ(DivideExactly(m.Ours, d.Ours, left), divides) << round;
    if (divides) {
      ASSERT_EQ(AsReference(left), m.Reference / d.Reference) << round;
    } else {
      ASSERT_EQ(left, TExactInt(7)) << round;  // untouched
      ++inexact;
    }
  }
  EXPECT_GT(exact, 3000);
  EXPECT_GT(inexact, 3000);
  TExactInt quotient;
  EXPECT_FALSE(DivideExactly(TExactInt(6), TExactInt(0), quotient));
  EXPECT_TRUE(DivideExactly(TExactInt(0), TExactInt(-5), quotient));
  EXPECT_TRUE(quotient.IsZero());
  EXPECT_TRUE(DivideExactly(TExactInt(-12) << 100, TExactInt(3) << 64, quotient));
  EXPECT_EQ(AsReference(quotient), -(cpp_int(4) << 36));
  EXPECT_FALSE(DivideExactly(TExactInt(3) << 10, TExactInt(1) << 11, quotient));
  EXPECT_FALSE(DivideExactly(TExactInt(5), TExactInt(7) << 40, quotient));
}

// A long double that holds an integer, as the integer it is.
cpp_int Whole(long double v) {
  int e = 0;
  const long double f = std::frexp(std::fabs(v), &e);
  // The mantissa 32 bits at a time, as many as a long double has (64 on x86-64, 113 on ARM64).
  constexpr int bits = (std::numeric_limits<long double>::digits + 31) / 32 * 32;
  cpp_int m = 0;
  long double rest = f;
  for (int taken = 0; taken < bits; taken += 32) {
    rest = std::ldexp(rest, 32);
    const auto part = static_cast<unsigned long long>(rest);
    m = (m << 32) + part;
    rest -= static_cast<long double>(part);
  }
  const cpp_int r = e >= bits ? cpp_int(m << (e - bits)) : cpp_int(m >> (bits - e));
  return v < 0 ? cpp_int(-r) : r;
}

// Rounded once to the nearest long double, ties to even: no long double lies nearer. (Boost
// 1.74's own conversion is not always the nearest: about 1 in 200 of these numbers comes out
// an ulp off there.)
TEST(ExactInt, LongDoubleIsTheNearest) {
  std::mt19937_64 rng(112);
  constexpr int digits = std::numeric_limits<long double>::digits;
  for (int round = 0; round < 4000; ++round) {
    const TPair a = Random(rng, round % 10 == 0 ? 3000 : 200);
    const long double got = a.Ours.ToLongDouble();
    if (a.Reference == 0) {
      ASSERT_EQ(got, 0.0L);
      continue;
    }
    if (abs(a.Reference) < (cpp_int(1) << digits)) {  // exact
      ASSERT_EQ(Whole(got), a.Reference) << round;
      continue;
    }
    if (std::isinf(got)) continue;
    const cpp_int error = abs(Whole(got) - a.Reference);
    for (const long double toward :
         {-std::numeric_limits<long double>::infinity(), std::numeric_limits<long double>::infinity()}) {
      const long double neighbour = std::nextafter(got, toward);
      if (std::isinf(neighbour)) continue;
      const cpp_int other = abs(Whole(neighbour) - a.Reference);
      ASSERT_LE(error, other) << round;
      if (error == other) {  // a tie: the even one
        int e = 0;
        const long double mantissa = std::ldexp(std::frexp(std::fabs(got), &e), digits);  // a whole number
        ASSERT_EQ(std::fmod(mantissa, 2.0L), 0.0L) << round;
      }
    }
  }
  // Exactly halfway between two long doubles, and just above: 2^digits + 1 is a tie (rounds
  // to even, down), 2^digits + 3 is a tie that rounds up, 2^(digits+1) + 1 lies below half.
  const TExactInt top = TExactInt(1) << digits;
  EXPECT_EQ((top + TExactInt(1)).ToLongDouble(), std::ldexp(1.0L, digits));
  EXPECT_EQ((top + TExactInt(3)).ToLongDouble(), std::ldexp(1.0L, digits) + 4.0L);
  EXPECT_EQ(((top << 1) + TExactInt(1)).ToLongDouble(), std::ldexp(1.0L, digits + 1));
  EXPECT_EQ(((top << 40) + TExactInt(1)).ToLongDouble(), std::ldexp(1.0L, digits + 40));
  EXPECT_EQ(((top << 40) + (TExactInt(1) << 40) + TExactInt(1)).ToLongDouble(),
            std::ldexp(1.0L, digits + 40) + std::ldexp(2.0L, 40));  // just over half: up
  EXPECT_EQ((-(top + TExactInt(3))).ToLongDouble(), -(std::ldexp(1.0L, digits) + 4.0L));
  EXPECT_EQ((TExactInt(1) << 20000).ToLongDouble(), std::numeric_limits<long double>::infinity());
}

}  // namespace
