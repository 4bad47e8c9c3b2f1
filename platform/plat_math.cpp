/*
 * Implements the platform's real arithmetic over Extended. The integer conversions round or cut
 * first and then range-check through CheckedInt64 or CheckedInteger, which raise EInvalidOp
 * through RaiseInvalidOp. SimpleRoundTo scales by exact powers of ten from IntPower. The
 * statistics build on Sum: Mean divides it, and StdDev makes a second pass around Mean.
 */
#include "platform/plat_math.h"

#include "platform/plat_exceptions.h"

namespace plat {

namespace {

// 2^63 is exact in every floating type; the Int64 range is [-2^63, 2^63).
constexpr Extended kTwo63 = 9223372036854775808.0L;

[[noreturn]] void RaiseInvalidOp() { throw EInvalidOp("Invalid floating point operation"); }

Int64 CheckedInt64(Extended whole) {
  // The negated test also catches NaN, since every comparison with NaN is false. The upper bound
  // is exclusive because 2^63 itself does not fit in Int64.
  if (!(whole >= -kTwo63 && whole < kTwo63)) RaiseInvalidOp();
  return static_cast<Int64>(whole);
}

Integer CheckedInteger(Extended whole) {
  // Both bounds are exact integers, so they are inclusive: 2147483647.0 passes and 2147483648.0
  // raises.
  if (!(whole >= -2147483648.0L && whole <= 2147483647.0L)) RaiseInvalidOp();
  return static_cast<Integer>(whole);
}

// 10^n for n >= 0, exact up to 10^27 in extended precision.
Extended PowerOfTen(Integer n) { return IntPower(10.0L, n); }

}  // namespace

Int64 Round(Extended x) {
  // nearbyint follows the current rounding mode, which the library never changes from
  // round-to-nearest-even; rint would do the same but may raise the inexact flag.
  return CheckedInt64(std::nearbyint(x));
}

Int64 Trunc(Extended x) { return CheckedInt64(std::trunc(x)); }
Integer Floor(Extended x) { return CheckedInteger(std::floor(x)); }
Integer Ceil(Extended x) { return CheckedInteger(std::ceil(x)); }
Extended Int(Extended x) { return std::trunc(x); }

Extended Frac(Extended x) { return x - std::trunc(x); }

// digits < 0 keeps -digits decimal places. For example, SimpleRoundTo(1250, 2): scale 100, 12.5 +
// 0.5 = 13, which gives 1300.
Extended SimpleRoundTo(Extended value, Integer digits) {
  const Extended scale = PowerOfTen(digits < 0 ? -digits : digits);
  // Multiplying here, and dividing in the other branch, keeps scale a positive power of ten, which
  // stays exact; 10^-n would not be.
  if (digits < 0) return std::trunc(value * scale + (value < 0 ? -0.5L : 0.5L)) / scale;
  return std::trunc(value / scale + (value < 0 ? -0.5L : 0.5L)) * scale;
}

Extended Power(Extended base, Extended exponent) { return std::pow(base, exponent); }

Extended IntPower(Extended base, Integer exponent) {
  // Negating in unsigned arithmetic lets -2147483648 become 2147483648u without signed overflow.
  uint32_t n = exponent < 0 ? 0u - static_cast<uint32_t>(exponent) : static_cast<uint32_t>(exponent);
  Extended result = 1.0L;
  Extended factor = base;
  // Works through the bits of n. For exponent 5 (binary 101), result collects base and base^4.
  while (n != 0) {
    if (n & 1u) result *= factor;
    factor *= factor;
    n >>= 1;
  }
  // IntPower(2, -3) gives 1 / 8 = 0.125. A zero base with a negative exponent divides by zero and
  // gives infinity.
  return exponent < 0 ? 1.0L / result : result;
}

Extended Ln(Extended x) { return std::log(x); }
Extended Exp(Extended x) { return std::exp(x); }
Extended Log10(Extended x) { return std::log10(x); }
Extended Log2(Extended x) { return std::log2(x); }
Extended LogN(Extended base, Extended x) { return std::log(x) / std::log(base); }
Extended Sqrt(Extended x) { return std::sqrt(x); }

Extended Tan(Extended x) { return std::tan(x); }
Extended Cot(Extended x) { return std::cos(x) / std::sin(x); }
Extended ArcSin(Extended x) { return std::asin(x); }
Extended ArcCos(Extended x) { return std::acos(x); }
Extended ArcTan(Extended x) { return std::atan(x); }
Extended ArcTan2(Extended y, Extended x) { return std::atan2(y, x); }
Extended Sinh(Extended x) { return std::sinh(x); }
Extended Cosh(Extended x) { return std::cosh(x); }
Extended Tanh(Extended x) { return std::tanh(x); }
Extended Hypot(Extended x, Extended y) { return std::hypot(x, y); }
Extended DegToRad(Extended degrees) { return degrees * (Pi() / 180.0L); }
Extended RadToDeg(Extended radians) { return radians * (180.0L / Pi()); }

Extended Sum(std::span<const Double> data) {
  Extended s = 0;
  for (Double v : data) s += v;
  return s;
}

Extended Mean(std::span<const Double> data) {
  if (data.empty()) return std::numeric_limits<Extended>::quiet_NaN();
  return Sum(data) / static_cast<Extended>(data.size());
}

Extended StdDev(std::span<const Double> data) {
  // Returning 0 here comes before Mean is called and avoids dividing by n - 1 = 0.
  if (data.size() < 2) return 0;
  const Extended mean = Mean(data);
  Extended squares = 0;
  for (Double v : data) {
    const Extended d = v - mean;
    squares += d * d;
  }
  // For {1, 3}: the mean is 2, the squared deviations sum to 2, and sqrt(2 / 1) ≈ 1.414.
  return std::sqrt(squares / static_cast<Extended>(data.size() - 1));
}

Double MinValue(std::span<const Double> data) {
  if (data.empty()) return NaN;
  // Starting from the first element means a NaN there stays, because later comparisons against it
  // are false. A NaN found later never replaces m.
  Double m = data[0];
  for (Double v : data) m = v < m ? v : m;
  return m;
}

Double MaxValue(std::span<const Double> data) {
  if (data.empty()) return NaN;
  Double m = data[0];
  for (Double v : data) m = v > m ? v : m;
  return m;
}

}  // namespace plat
