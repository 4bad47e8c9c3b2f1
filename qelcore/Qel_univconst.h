// Universal numeric constants. The scalar constants are 80-bit extended values; the
// limits are the round decimal values shown, not the exact limits of the types.
#pragma once

#include <array>
#include <cfloat>
#include <cstdint>

#include "platform/plat_export.h"

// The constants below are exact to about 21 significant digits, more than an 80-bit long double
// holds, so each literal rounds once to the nearest extended value.
QEL_API_BEGIN

namespace Qel_univconst {

inline constexpr long double uc_e = 2.71828182845904523536L;
inline constexpr long double uc_etom1 = 0.36787944117144232160L;
// uc_lg2 and uc_lg5 are written so that their digits sum to exactly 1.00000000000000000000, as
// log10 2 + log10 5 = log10 10.
inline constexpr long double uc_lg2 = 0.30102999566398119521L;
inline constexpr long double uc_lg5 = 0.69897000433601880479L;
inline constexpr long double uc_lge = 0.43429448190325182765L;
inline constexpr long double uc_lgPi = 0.49714987269413385435L;
inline constexpr long double uc_ln10 = 2.30258509299404568402L;
inline constexpr long double uc_ln2 = 0.69314718055994530942L;
inline constexpr long double uc_lnPi = 1.14472988584940017414L;
inline constexpr long double uc_PiH = 1.57079632679489661923L;
inline constexpr long double uc_PiSqr = 9.86960440108935861883L;
inline constexpr long double uc_Pitom1 = 0.31830988618379067154L;
inline constexpr long double uc_sqrt2 = 1.41421356237309504880L;
// uc_sqrt2pi times uc_sqrt2pitom1 is 1 to the digits shown: 2.50662827463100050242 ×
// 0.39894228040143267794 ≈ 1.
inline constexpr long double uc_sqrt2pi = 2.50662827463100050242L;
inline constexpr long double uc_sqrt2pitom1 = 0.39894228040143267794L;
inline constexpr long double uc_GoldenR = 1.61803398874989484820L;

// These are round decimal limits, not the limits of the types: 1.7e308 lies below DBL_MAX ≈
// 1.797e308, so casting uc_MaxDouble to double stays finite.
inline constexpr long double uc_MinReal = 2.9e-39L;
inline constexpr long double uc_MaxReal = 1.7e38L;
inline constexpr long double uc_MinSingle = 1.5e-45L;
inline constexpr long double uc_MaxSingle = 3.4e38L;
// 5.0e-324 rounds to the smallest positive subnormal double, about 4.94e-324.
inline constexpr long double uc_MinDouble = 5.0e-324L;
inline constexpr long double uc_MaxDouble = 1.7e308L;
// INT64_MAX is exact, 9223372036854775807, unlike the rounded limits around it.
inline constexpr int64_t uc_MaxInt64 = INT64_MAX;
// The smallest positive extended value (about 3.6e-4951).
inline constexpr long double uc_MinExtended = LDBL_TRUE_MIN;
inline constexpr long double uc_MaxExtended = 1.1e4932L;

// Natural logarithms of the round limits above: uc_lnMaxDouble is ln(1.7e308) = ln 1.7 + 308·ln 10
// ≈ 0.5306 + 709.1962, and uc_lnMinDouble is ln(5e-324) ≈ 1.6094 − 746.0376.
inline constexpr long double uc_lnMinDouble = -744.4281322176367L;
inline constexpr long double uc_lnMaxDouble = 709.7268368932282L;
inline constexpr long double uc_lnMaxExtended = 11356.44498882644L;
// The logarithm of 3.6e-4951, the rounded form of uc_MinExtended: ln 3.6 − 4951·ln 10 ≈ 1.2809 −
// 11400.0988.
inline constexpr long double uc_lnMinExtended = -11398.81786156806L;
inline constexpr long double uc_lnMaxInt64 = 43.66827237527655L;
inline constexpr long double uc_lnMinReal = -88.73610788977535L;
inline constexpr long double uc_lnMaxReal = 88.02886178483591L;
inline constexpr long double uc_lnMinSingle = -103.2108640766239L;
inline constexpr long double uc_lnMaxSingle = 88.72200896539586L;

// ln(n!) for n = 0 to 1000, each rounded to 15 significant decimal digits.
extern const std::array<double, 1001> uc_LnFactorial;

}  // namespace Qel_univconst

QEL_API_END
