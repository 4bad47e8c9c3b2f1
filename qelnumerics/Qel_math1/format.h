// Number texts of module Qel_math1: fixed and exponent formats, engineering notation,
// angles, fixed-width integer texts in four bases, IEEE bit patterns, Roman numerals.
// Included by qelnumerics/Qel_math1.h.
#pragma once

#include <cstdint>
#include <string>

#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_math1 {

// The platform text of x in a field of Width with Decimals decimals (Decimals below 0:
// exponent form with a four-digit exponent). Decimals = -2 gives the exponent form with
// Width characters and a two-digit exponent; an exponent that needs three or more digits
// turns every character into "*".
std::string strf(double x, int32_t Width, int32_t Decimals);

// Mantissa-first exponent form " 0.dddE+xx" with Digits significant digits (clamped into
// 2..15), padded on the left to Width (clamped into 8..40). The exponent has two digits,
// more only when it needs them. NaN and infinities give the platform text, padded.
std::string MakeEFormat(double x, int32_t Width, int32_t Digits);

// Engineering notation with a metric prefix letter of "afpnum kMGT" (1.23k, 47u, -250p).
// abs(Prec) (clamped into -9..9) is the number of significant digits; a negative Prec puts
// the prefix in place of the decimal point (1k23). NaN and infinities give the platform
// text.
std::string EEngStr(double x, int32_t Prec);

// The angle x (degrees) as text in degrees ("12.5°"), degrees and minutes ("12°  30'"),
// degrees, minutes and seconds, or as a plain number; Decimals (clamped into 0..8) apply
// to the last part. The degree sign is written in UTF-8.
std::string DegreeToStr(double x, Qel_qelbase::TDegreeFormat Format, int32_t Decimals);

// Moves an angle between the degree forms in place; the sign of the angle is carried by
// Deg alone (-12 degrees 30 minutes is -12.5 degrees; a Deg of -0.0 counts as negative).
// Raises EQELMath1Error "ConvertDegrees: invalid range of minutes" when Min lies outside
// 0..60, then "ConvertDegrees: invalid range of seconds" for Sec; the outputs are then
// unchanged.
void ConvertDegrees(double& Deg, double& Min, double& Sec, Qel_qelbase::TDegreeFormat InFormat,
                    Qel_qelbase::TDegreeFormat OutFormat);

// Exactly NDig (0 taken as 1) decimal digits of abs(Value), "-" in front of negative values;
// higher digits are dropped: Decimal(-42, 4) is "-0042", Decimal(12345, 3) is "345".
std::string Decimal(int32_t Value, uint8_t NDig);
// Exactly NDig (0 taken as 1, above 8 as 8) hexadecimal digits of the 32-bit pattern.
std::string Hex(int32_t Value, uint8_t NDig);
// Exactly NDig (0 taken as 1, above 11 as 11) octal digits of the 32-bit pattern.
std::string Octal(int32_t Value, uint8_t NDig);
// Exactly NDig (0 taken as 1, above 32 as 32) binary digits of the 32-bit pattern.
std::string Bin(int32_t Value, uint8_t NDig);

// The IEEE bytes of the value, most significant first, as upper-case hexadecimal:
// 16 characters for a Double, 20 for an 80-bit Extended, 8 for a Single.
std::string FPNumToHex(double x);
std::string FPNumToHex(long double x);
std::string FPNumToHex(float x);

// The reverse of FPNumToHex (either case of digits). A text of the wrong length or with a
// character that is no hexadecimal digit raises Qel_qelbase::EQELError
// "HexToDouble: invalid hex string \"<s>\"" (HexToExtended, HexToSingle likewise).
double HexToDouble(const std::string& s);
long double HexToExtended(const std::string& s);
float HexToSingle(const std::string& s);

// Roman numeral of Value in 1..29999 (1994 is "MCMXCIV"); the empty text otherwise.
std::string Roman(int32_t Value);

// The platform's conversion of s to an Integer; Default when s is empty or no integer.
int32_t StrToIntDefault(const std::string& s, int32_t Default);

}  // namespace Qel_math1

QEL_API_END
