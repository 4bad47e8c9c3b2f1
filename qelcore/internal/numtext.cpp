/*
 * Writes 32-bit integers as fixed-width digit texts: each routine fills a string of '0' to the
 * final width and writes digits from the right, so any higher digits that do not fit are dropped.
 */
#include "qelcore/internal/numtext.h"

namespace qelcore_internal {

std::string Decimal(int32_t Value, uint8_t NDig) {
  const int n = NDig == 0 ? 1 : NDig;
  // Taken in 64 bits so that the smallest Integer has a magnitude too.
  uint64_t v = Value < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(Value)) : static_cast<uint64_t>(Value);
  const bool negative = Value < 0;
  // Width n plus a sign slot: Decimal(-42, 4) makes "00000", fills "0042" from the right, then
  // puts '-' at index 0.
  std::string r(static_cast<size_t>(n) + (negative ? 1 : 0), '0');
  for (int i = static_cast<int>(r.size()) - 1, k = 0; k < n; --i, ++k) {
    r[static_cast<size_t>(i)] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  if (negative) r[0] = '-';
  return r;
}

std::string Hex(int32_t Value, uint8_t NDig) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Eight hex digits already cover all 32 bits.
  const int n = NDig == 0 ? 1 : (NDig > 8 ? 8 : NDig);
  uint32_t v = static_cast<uint32_t>(Value);
  std::string r(static_cast<size_t>(n), '0');
  for (int i = n - 1; i >= 0; --i) {
    r[static_cast<size_t>(i)] = kDigits[v & 0xF];
    v >>= 4;
  }
  return r;
}

}  // namespace qelcore_internal
