// Fixed-width decimal and hexadecimal texts of 32-bit integers, for qelcore's own modules.
// The numeric module offers routines of the same texts to applications; these stay inside
// qelcore (the tests reach them).
#pragma once

#include <cstdint>
#include <string>

#include "platform/plat_export.h"

QEL_TEST_API_BEGIN

namespace qelcore_internal {

// Exactly NDig decimal digits (0 taken as 1) of the magnitude of Value, least significant
// digits kept, with "-" in front of negative values: Decimal(-42, 4) is "-0042",
// Decimal(12345, 3) is "345". Every Integer is accepted, the smallest one included.
std::string Decimal(int32_t Value, uint8_t NDig);

// Exactly NDig upper-case hexadecimal digits (0 taken as 1, more than 8 as 8) of the 32-bit
// two's-complement pattern of Value, least significant digits kept: Hex(255, 4) is "00FF",
// Hex(-1, 8) is "FFFFFFFF", Hex(4660, 2) is "34".
std::string Hex(int32_t Value, uint8_t NDig);

}  // namespace qelcore_internal

QEL_TEST_API_END
