// Extended values and the 10 bytes of the double-extended format that files and hex texts
// carry for them, the same on every processor: the streams' binary numbers and Qel_math1's
// hex texts are checked against them, on x86-64 (where long double is the format) as on
// processors whose long double is wider (read exactly, written rounded) or narrower.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qel_test {

// The 10 bytes of the format (lowest first, as in memory and files) as a hex text from the
// most significant one.
inline std::string ExtendedHex(const unsigned char* Bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (int i = 9; i >= 0; --i) {
    s += digits[Bytes[i] >> 4];
    s += digits[Bytes[i] & 15];
  }
  return s;
}

// Got is Want: a NaN where Want is one, else the same value with the same sign.
inline ::testing::AssertionResult SameExtended(long double Got, long double Want) {
  if (std::isnan(Want) ? std::isnan(Got) : Got == Want && std::signbit(Got) == std::signbit(Want))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Got << " instead of " << Want;
}

struct TExtendedImage {
  long double Value;
  std::string Hex;  // the 10 bytes from the most significant, as FPNumToHex writes them
};

// Values the format holds: written as these bytes, and read back from them as the same value
// (NaN as a NaN).
inline std::vector<TExtendedImage> ExactExtendedImages() {
  const long double inf = std::numeric_limits<long double>::infinity();
  return {
      {1.0L, "3FFF8000000000000000"},
      {-0.0L, "80000000000000000000"},
      {0xAAAAAAAAAAAAAAABp-65L, "3FFDAAAAAAAAAAAAAAAB"},      // 1/3 to 64 bits
      {0xCCCCCCCCCCCCCCCDp-67L, "3FFBCCCCCCCCCCCCCCCD"},      // 0.1 to 64 bits
      {-0xFFFFFFFFFFFFFFFFp+16320L, "FFFEFFFFFFFFFFFFFFFF"},  // the largest
      {0x1p-16382L, "00018000000000000000"},                  // the least normal
      {0x7FFFFFFFFFFFFFFFp-16445L, "00007FFFFFFFFFFFFFFF"},   // the largest subnormal
      {-0x1p-16445L, "80000000000000000001"},                 // the least subnormal
      {inf, "7FFF8000000000000000"},
      {-inf, "FFFF8000000000000000"},
      {std::numeric_limits<long double>::quiet_NaN(), "7FFFC000000000000000"},
  };
}

// Values that the format does not hold where long double is wider: written as the bytes of
// the value rounded to 64 bits, to nearest with ties to even, or past the range to an
// infinity or a subnormal. (On x86-64 the same values are rounded where they are formed.)
inline std::vector<TExtendedImage> RoundedExtendedImages() {
  return {
      {1.0L + std::ldexp(1.0L, -64), "3FFF8000000000000000"},                  // a tie, to even
      {1.0L + 3 * std::ldexp(1.0L, -64), "3FFF8000000000000002"},              // a tie, up to even
      {-0x1.0000000000000001000000001p0L, "BFFF8000000000000001"},             // 2^-100 past the tie
      {std::ldexp(1.0L, -16446), "00000000000000000000"},                      // half the least subnormal: to 0
      {std::ldexp(1.5L, -16446), "00000000000000000001"},                      // three quarters: up to it
      {std::ldexp(3.0L, -16446), "00000000000000000002"},                      // one and a half: a tie, to 2
      {-std::ldexp(0x1.FFFFFFFFFFFFFFFFFp0L, 16383), "FFFF8000000000000000"},  // past the largest
  };
}

}  // namespace qel_test
