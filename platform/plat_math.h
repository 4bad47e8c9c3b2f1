// Mathematical routines of the platform's run-time library.
//
// Real arguments and results are 80-bit Extended where the platform computes in extended
// precision; callers pass and receive Doubles through the usual conversions. Invalid
// operations let IEEE values (NaN, infinities) flow, except where noted: the conversions to
// integers raise EInvalidOp for NaN and out-of-range values, as the platform does.
#pragma once

#include <cmath>
#include <limits>
#include <span>

#include "platform/plat_types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

// ---- Constants --------------------------------------------------------------------------

inline constexpr Extended Pi() { return 3.14159265358979323846264338327950288L; }
inline constexpr Double NaN = std::numeric_limits<Double>::quiet_NaN();
inline constexpr Double Infinity = std::numeric_limits<Double>::infinity();
inline constexpr Double NegInfinity = -std::numeric_limits<Double>::infinity();

// ---- Conversions to integers and integer parts ------------------------------------------

// Nearest integer, halves to the even neighbour; EInvalidOp for NaN or beyond the Int64 range.
Int64 Round(Extended x);
// Integer part toward zero; EInvalidOp for NaN or beyond the Int64 range.
Int64 Trunc(Extended x);
// Largest Integer not above x; EInvalidOp for NaN or beyond the Integer range.
Integer Floor(Extended x);
// Smallest Integer not below x; EInvalidOp for NaN or beyond the Integer range.
Integer Ceil(Extended x);
// Integer part toward zero as a real (no range limit).
Extended Int(Extended x);
// Fractional part, x - Int(x), with the sign of x.
Extended Frac(Extended x);
// value rounded to a multiple of 10^digits, halves away from zero: the value is scaled by
// 10^-digits, 0.5 added to its magnitude, cut toward zero and scaled back, in extended precision.
Extended SimpleRoundTo(Extended value, Integer digits = -2);

// ---- Powers and logarithms --------------------------------------------------------------

// base^exponent; Power(x, 0) is 1, a negative base with a fractional exponent gives NaN.
Extended Power(Extended base, Extended exponent);
// base^exponent by repeated squaring; a negative exponent gives 1 / base^-exponent.
Extended IntPower(Extended base, Integer exponent);
Extended Ln(Extended x);
Extended Exp(Extended x);
Extended Log10(Extended x);
Extended Log2(Extended x);
// Logarithm of x to the given base.
Extended LogN(Extended base, Extended x);
Extended Sqrt(Extended x);
inline Integer Sqr(Integer x) { return static_cast<Integer>(static_cast<uint32_t>(x) * static_cast<uint32_t>(x)); }
inline Int64 Sqr(Int64 x) { return static_cast<Int64>(static_cast<uint64_t>(x) * static_cast<uint64_t>(x)); }
inline Double Sqr(Double x) { return x * x; }
inline Extended Sqr(Extended x) { return x * x; }

// ---- Trigonometry -----------------------------------------------------------------------

Extended Tan(Extended x);
// cos x / sin x.
Extended Cot(Extended x);
Extended ArcSin(Extended x);
Extended ArcCos(Extended x);
Extended ArcTan(Extended x);
// Angle of the point (x, y) in -pi..pi.
Extended ArcTan2(Extended y, Extended x);
Extended Sinh(Extended x);
Extended Cosh(Extended x);
Extended Tanh(Extended x);
// sqrt(x^2 + y^2) without intermediate overflow.
Extended Hypot(Extended x, Extended y);
Extended DegToRad(Extended degrees);
Extended RadToDeg(Extended radians);

// ---- Comparisons and classification ------------------------------------------------------

inline Integer Max(Integer a, Integer b) { return a > b ? a : b; }
inline Int64 Max(Int64 a, Int64 b) { return a > b ? a : b; }
inline Double Max(Double a, Double b) { return a > b ? a : b; }
inline Extended Max(Extended a, Extended b) { return a > b ? a : b; }
inline Integer Min(Integer a, Integer b) { return a < b ? a : b; }
inline Int64 Min(Int64 a, Int64 b) { return a < b ? a : b; }
inline Double Min(Double a, Double b) { return a < b ? a : b; }
inline Extended Min(Extended a, Extended b) { return a < b ? a : b; }
// -1, 0 or 1 by the sign of x (0 for NaN).
inline Integer Sign(Integer x) { return (x > 0) - (x < 0); }
inline Integer Sign(Int64 x) { return (x > 0) - (x < 0); }
inline Integer Sign(Double x) { return (x > 0) - (x < 0); }
inline Integer Sign(Extended x) { return (x > 0) - (x < 0); }
inline bool IsNan(Extended x) { return std::isnan(x); }
inline bool IsInfinite(Extended x) { return std::isinf(x); }

// ---- Statistics over arrays -------------------------------------------------------------

// Sum of the values (0 for none).
Extended Sum(std::span<const Double> data);
// Arithmetic mean; NaN for no values.
Extended Mean(std::span<const Double> data);
// Sample standard deviation: sqrt of the squared deviations from the mean over n - 1,
// computed in two passes; 0 for fewer than two values.
Extended StdDev(std::span<const Double> data);
// Smallest and largest value; NaN for no values.
Double MinValue(std::span<const Double> data);
Double MaxValue(std::span<const Double> data);

}  // namespace plat

QEL_API_END
