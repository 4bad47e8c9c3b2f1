/*
 * Checks Decimal and Hex, which write a 32-bit value with a requested number of digits: zeros pad
 * a short value, and a longer one keeps only its lowest digits.
 */
#include <gtest/gtest.h>

#include <limits>

#include "qelcore/internal/numtext.h"

using namespace qelcore_internal;

TEST(NumText, DecimalDigits) {
  // The sign goes before the padding and is not counted as a digit, and a count of 0 still gives
  // one digit.
  const std::tuple<int32_t, uint8_t, const char*> cases[] = {
      {-42, 4, "-0042"},
      {12345, 3, "345"},
      {7, 0, "7"},
      {0, 0, "0"},
      {0, 3, "000"},
      {-5, 1, "-5"},
      {123, 5, "00123"},
      {-2147483647, 10, "-2147483647"},
      {std::numeric_limits<int32_t>::min(), 10, "-2147483648"},
      {std::numeric_limits<int32_t>::min(), 12, "-002147483648"},
  };
  for (auto [value, digits, text] : cases) EXPECT_EQ(Decimal(value, digits), text) << value;
  EXPECT_EQ(Decimal(1, 255), std::string(254, '0') + "1");
}

TEST(NumText, HexDigits) {
  // Negative values show their 32-bit pattern, and even a count of 20 gives only eight F's for -1.
  const std::tuple<int32_t, uint8_t, const char*> cases[] = {
      {255, 4, "00FF"},
      {-1, 8, "FFFFFFFF"},
      {4660, 2, "34"},
      {0, 0, "0"},
      {-1, 20, "FFFFFFFF"},
      {0xABCDEF, 6, "ABCDEF"},
      {std::numeric_limits<int32_t>::min(), 8, "80000000"},
  };
  for (auto [value, digits, text] : cases) EXPECT_EQ(Hex(value, digits), text) << value;
}
