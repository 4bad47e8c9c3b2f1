// The data checksum shared by the numeric containers (CRCofData of the vectors and
// matrices): one CRC-32 lane per byte of the value type, so that lane k is the standard
// CRC-32 of byte k of every value in visiting order. Each lane starts at FFFFFFFF, takes
// the one-byte step Qel_dstruct::CalcNextCRC32 and is complemented at the end; the text is
// the lanes, lane 0 first, as 8 upper-case hexadecimal digits each (64 characters for
// Doubles, 32 for Integers).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

#include "qelcore/Qel_dstruct/Qel_dstruct_checksums.h"
#include "platform/plat_export.h"

QEL_TEST_API_BEGIN

namespace qelnumerics_internal {

// The running lanes over values of type T (a 4- or 8-byte number). Byte k of a value is
// bits 8k to 8k + 7 of its bit pattern, whatever the machine's byte order.
template <typename T>
class TDataCRC {
  static_assert(std::is_trivially_copyable_v<T> && (sizeof(T) == 4 || sizeof(T) == 8),
                "the checksum takes 4- and 8-byte values");
  using TBits = std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>;

 public:
  TDataCRC() { FLanes.fill(0xFFFFFFFFu); }

  // Feeds one value, byte k into lane k.
  void Add(T Value) {
    const TBits bits = std::bit_cast<TBits>(Value);
    for (size_t k = 0; k < sizeof(T); ++k)
      FLanes[k] = static_cast<uint32_t>(
          Qel_dstruct::CalcNextCRC32(static_cast<uint8_t>(bits >> (8 * k)), static_cast<int32_t>(FLanes[k])));
  }

  // The checksum text of the values fed so far.
  std::string Text() const {
    std::string result;
    result.reserve(8 * sizeof(T));
    constexpr char Digits[] = "0123456789ABCDEF";
    for (uint32_t lane : FLanes)
      for (int shift = 28; shift >= 0; shift -= 4) result += Digits[(~lane >> shift) & 0xFu];
    return result;
  }

 private:
  std::array<uint32_t, sizeof(T)> FLanes;
};

// The checksum text of the values that Visit hands, one at a time and in the container's
// order, to the function it is called with: Visit(feed) calls feed(value) for each value.
template <typename T, typename TVisit>
std::string CRCofValues(TVisit&& Visit) {
  TDataCRC<T> crc;
  Visit([&crc](T Value) { crc.Add(Value); });
  return crc.Text();
}

// The checksum text of contiguous values in storage order.
template <typename T>
std::string CRCofValues(std::span<const T> Values) {
  return CRCofValues<T>([Values](auto&& Feed) {
    for (T v : Values) Feed(v);
  });
}

}  // namespace qelnumerics_internal

QEL_TEST_API_END
