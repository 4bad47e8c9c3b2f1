// The 80-bit double-extended format in which files and hex texts carry Extended values: 10
// bytes, lowest first, of a 64-bit mantissa with its leading bit written out, then the sign
// and a 15-bit exponent (bias 16383). Where long double is that format (x86-64) a value's
// bytes are its memory image; elsewhere (the quadruple precision of ARM64) they are converted
// here, exactly: the binary formats of 64 and 128 bits are read from and written to the 10
// bytes by their bits, a value that the target cannot hold rounded to nearest with ties to
// even, as the processor rounds its own conversions. Values too large become infinities,
// values too small lose their last bits as subnormals do. A NaN keeps its sign and the top of
// its payload; one that reaches a narrower format, or a wider one from a narrower one, is made
// quiet as the processor does, while a wider format holds the payload whole, so that the
// bytes read into a binary128 are written back unchanged. The encodings of the 10 bytes that
// the processor refuses (a mantissa without its leading bit above the least exponent, an
// exponent of all ones without it) read as the processor's NaN of an invalid operation.
// Used by the streams module and the hex texts of Qel_math1.
#pragma once

#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qelcore_internal::extended80 {

static_assert(std::endian::native == std::endian::little, "the bytes are read as a little-endian memory image");

// The size of the format.
constexpr size_t kBytes = 10;

__extension__ typedef unsigned __int128 TUint128;

// Mant * 2^Lsb, the value rounded by Round.
struct TRounded {
  TUint128 Mant;
  int Lsb;
};

// M * 2^Exp (M not 0, below 2^127) rounded to Digits significant bits, to nearest with ties to
// even, in a format whose least exponent of a leading bit is MinExp: below that fewer bits
// are kept, as a subnormal keeps them. Mant stays below 2^Digits; it has its bit Digits - 1
// set unless the result is subnormal (or 0, when the value vanishes).
inline TRounded Round(TUint128 M, int Exp, int Digits, int MinExp) {
  const auto high = static_cast<uint64_t>(M >> 64);
  const int top = high != 0 ? 127 - std::countl_zero(high) : 63 - std::countl_zero(static_cast<uint64_t>(M));
  const int lead = Exp + top > MinExp ? Exp + top : MinExp;
  int lsb = lead - (Digits - 1);
  const int shift = lsb - Exp;
  if (shift <= 0) return {M << -shift, lsb};
  // At least 2^127 below the last place kept: less than half of it.
  if (shift >= 128) return {0, lsb};
  TUint128 q = M >> shift;
  const TUint128 rest = M & ((TUint128{1} << shift) - 1), half = TUint128{1} << (shift - 1);
  if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  if (q >> Digits != 0) {  // rounded up to the next power of two
    q >>= 1;
    ++lsb;
  }
  return {q, lsb};
}

// The bits of an IEEE binary format with Fraction stored fraction bits and ExpBits exponent
// bits (binary64: 52 and 11, binary128: 112 and 15) for the 10 bytes.
template <int Fraction, int ExpBits>
TUint128 ToBinary(const unsigned char* Bytes) {
  static_assert(Fraction + ExpBits + 1 <= 128 && Fraction > 0);
  constexpr int kBias = (1 << (ExpBits - 1)) - 1;
  constexpr TUint128 kExpOnes = ((TUint128{1} << ExpBits) - 1) << Fraction;
  constexpr TUint128 kQuiet = TUint128{1} << (Fraction - 1);
  constexpr TUint128 kSignBit = TUint128{1} << (Fraction + ExpBits);
  uint64_t m;
  uint16_t se;
  std::memcpy(&m, Bytes, 8);
  std::memcpy(&se, Bytes + 8, 2);
  const TUint128 sign = (se >> 15) != 0 ? kSignBit : 0;
  const int e = se & 0x7FFF;
  const bool leading = m >> 63 != 0;
  if (e == 0x7FFF && leading) {
    const uint64_t payload = m & ~(uint64_t{1} << 63);
    if (payload == 0) return sign | kExpOnes;  // infinity
    if constexpr (Fraction >= 63)
      return sign | kExpOnes | TUint128{payload} << (Fraction - 63);
    else
      return sign | kExpOnes | TUint128{payload >> (63 - Fraction)} | kQuiet;
  }
  if (e == 0x7FFF || (e != 0 && !leading)) return kSignBit | kExpOnes | kQuiet;
  if (m == 0) return sign;
  // A subnormal (and a pseudo-denormal, with its leading bit) has the least exponent's scale.
  const TRounded r = Round(m, (e == 0 ? 1 : e) - 16383 - 63, Fraction + 1, 1 - kBias);
  if (r.Mant >> Fraction == 0) return sign | r.Mant;  // subnormal or 0
  const int biased = r.Lsb + Fraction + kBias;
  if (biased >= (1 << ExpBits) - 1) return sign | kExpOnes;
  return sign | TUint128(static_cast<unsigned>(biased)) << Fraction | (r.Mant & (kQuiet * 2 - 1));
}

// The 10 bytes for the bits of an IEEE binary format as for ToBinary.
template <int Fraction, int ExpBits>
void FromBinary(TUint128 Bits, unsigned char* Bytes) {
  static_assert(Fraction + ExpBits + 1 <= 128 && Fraction > 0);
  constexpr int kBias = (1 << (ExpBits - 1)) - 1;
  constexpr unsigned kExpOnes = (1u << ExpBits) - 1;
  constexpr uint64_t kLeading = uint64_t{1} << 63;
  const auto biased = static_cast<unsigned>(Bits >> Fraction) & kExpOnes;
  const TUint128 fraction = Bits & ((TUint128{1} << Fraction) - 1);
  auto se = static_cast<uint16_t>((Bits >> (Fraction + ExpBits) & 1) != 0 ? 0x8000 : 0);
  uint64_t m = 0;
  if (biased == kExpOnes) {
    se |= 0x7FFF;
    m = kLeading;
    if (fraction != 0) {
      uint64_t payload;
      if constexpr (Fraction >= 63)
        payload = static_cast<uint64_t>(fraction >> (Fraction - 63));
      else
        payload = static_cast<uint64_t>(fraction) << (63 - Fraction);
      if (Fraction <= 63 || payload == 0) payload |= uint64_t{1} << 62;
      m |= payload;
    }
  } else if (biased != 0 || fraction != 0) {
    const TUint128 mant = biased == 0 ? fraction : fraction | TUint128{1} << Fraction;
    const int exp = (biased == 0 ? 1 : static_cast<int>(biased)) - kBias - Fraction;
    const TRounded r = Round(mant, exp, 64, 1 - 16383);
    m = static_cast<uint64_t>(r.Mant);
    if ((m & kLeading) != 0) {
      const int e = r.Lsb + 63 + 16383;
      if (e >= 0x7FFF) {
        se |= 0x7FFF;
        m = kLeading;
      } else {
        se = static_cast<uint16_t>(se | e);
      }
    }
  }
  std::memcpy(Bytes, &m, 8);
  std::memcpy(Bytes + 8, &se, 2);
}

// The value of the 10 bytes as a long double.
inline long double ReadLongDouble(const unsigned char* Bytes) {
#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
  long double value = 0;  // clears the padding beyond the 10 bytes
  std::memcpy(&value, Bytes, kBytes);
  return value;
#elif LDBL_MANT_DIG == 113
  const TUint128 bits = ToBinary<112, 15>(Bytes);
  long double value;
  static_assert(sizeof value == sizeof bits);
  std::memcpy(&value, &bits, sizeof value);
  return value;
#elif LDBL_MANT_DIG == 53
  const auto bits = static_cast<uint64_t>(ToBinary<52, 11>(Bytes));
  long double value;
  static_assert(sizeof value == sizeof bits);
  std::memcpy(&value, &bits, sizeof value);
  return value;
#else
#error "long double is none of the x87 double-extended, binary128 and binary64 formats"
#endif
}

// The 10 bytes of a long double.
inline void WriteLongDouble(long double Value, unsigned char* Bytes) {
#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
  std::memcpy(Bytes, &Value, kBytes);
#elif LDBL_MANT_DIG == 113
  TUint128 bits;
  std::memcpy(&bits, &Value, sizeof bits);
  FromBinary<112, 15>(bits, Bytes);
#elif LDBL_MANT_DIG == 53
  uint64_t bits;
  std::memcpy(&bits, &Value, sizeof bits);
  FromBinary<52, 11>(bits, Bytes);
#else
#error "long double is none of the x87 double-extended, binary128 and binary64 formats"
#endif
}

}  // namespace qelcore_internal::extended80
