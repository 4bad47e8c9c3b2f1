// Number texts shared by the two entry fields.
#pragma once

#include <cstdint>
#include <string>

#include "qelcontrols/Qel_numio/TNumIO.h"

namespace Qel_numio::internal {

// The library's scientific form of strff(x, Width, -2), except that an exponent of three
// digits is written out (one character longer) instead of turning the text into asterisks.
std::string SciText(double x, int32_t Width);

// round(x) to the 32-bit pattern the integer formatters take: NaN gives 0, larger values
// keep their low 32 bits.
int32_t RoundToBits32(double x);

// The 32-bit pattern of Value in the digits of Format (itHex, itOct or itBin): every
// significant digit and at least eight, so that the text reads back as the value.
std::string PatternText(int32_t Value, TInFormat Format);

// True when the digits (all of the base 2^BitsPerDigit) hold a value below 2^32.
bool BaseDigitsFit32(const std::string& Digits, int32_t BitsPerDigit);

// True when an optional sign and decimal digits give a value inside the Integer range.
bool DecimalFits32(const std::string& Text);

}  // namespace Qel_numio::internal
