// The conversions between the 10 bytes of the double-extended format and the binary formats
// (qelcore/internal/extended80.h), checked against the processor's own conversions on every
// edge of the formats and on many random bit patterns: on x86-64 the hardware's long double
// and the compiler's binary128, elsewhere the long double that the conversions give.
#include "qelcore/internal/extended80.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/shared/extended80_helpers.h"

namespace {

using namespace qelcore_internal::extended80;

struct TImage {
  uint64_t Mant;
  uint16_t SignExp;
};

struct TBytes {
  unsigned char B[kBytes];
};

TBytes BytesOf(TImage i) {
  TBytes b;
  std::memcpy(b.B, &i.Mant, 8);
  std::memcpy(b.B + 8, &i.SignExp, 2);
  return b;
}

std::string Hex(const unsigned char* b) { return qel_test::ExtendedHex(b); }

// What the processor takes as a number: the leading bit written out exactly where the
// exponent is not 0.
bool Canonical(TImage i) { return ((i.SignExp & 0x7FFF) != 0) == (i.Mant >> 63 != 0); }

// The exponents where the formats meet: the ends of the range, 1, the ends of double's
// normal and subnormal ranges. The mantissas: the ends, the leading bit alone, and the
// ties and their neighbours where 64 bits round to 53, and NaN's payloads.
std::vector<TImage> EdgeImages() {
  const int bias = 16383;
  std::vector<int> exps = {0, 1, 2, 3, bias - 1, bias, bias + 1, 0x7FFD, 0x7FFE, 0x7FFF};
  for (int d = -3; d <= 3; ++d) {
    exps.push_back(bias - 1022 + d);  // double's least normal
    exps.push_back(bias - 1074 + d);  // its least subnormal
    exps.push_back(bias + 1023 + d);  // its largest
  }
  const uint64_t lead = uint64_t{1} << 63;
  const std::vector<uint64_t> mants = {0,
                                       1,
                                       lead,
                                       lead + 1,
                                       lead | 0x3FF,
                                       lead | 0x400,
                                       lead | 0x401,
                                       lead | 0xBFF,
                                       lead | 0xC00,
                                       lead | 0xC01,
                                       ~uint64_t{0},
                                       ~uint64_t{0} - 0x400,
                                       ~uint64_t{0} >> 1,
                                       uint64_t{1} << 62,
                                       lead | uint64_t{1} << 62,
                                       0x123456789ABCDEF0};
  std::vector<TImage> images;
  for (int e : exps)
    for (uint64_t m : mants)
      for (uint16_t sign : {0, 0x8000}) images.push_back({m, static_cast<uint16_t>(sign | e)});
  return images;
}

// Random patterns, most near the edges above, their low bits often a tie or beside one.
std::vector<TImage> RandomImages(size_t Count) {
  std::mt19937_64 random(119);
  std::vector<TImage> images;
  const int near[] = {0, 16383 - 1074, 16383 - 1022, 16383, 16383 + 1023, 0x7FFF};
  for (size_t i = 0; i < Count; ++i) {
    const uint64_t r = random();
    int e = static_cast<int>(r & 0x7FFF);
    if (r >> 15 & 1) e = near[(r >> 16) % 6] + static_cast<int>((r >> 20) % 80) - 40;
    e = std::clamp(e, 0, 0x7FFF);
    uint64_t m = random();
    switch (r >> 30 & 3) {
      case 0:  // a tie at some place
        m = (m & ~((uint64_t{1} << (r >> 32) % 63 << 1) - 1)) | uint64_t{1} << (r >> 32) % 63;
        break;
      case 1:  // few bits
        m &= m >> 7 & m >> 19;
        break;
      default:
        break;
    }
    if (r >> 40 & 1) m = e != 0 ? m | uint64_t{1} << 63 : m & ~(uint64_t{1} << 63);  // mostly canonical
    images.push_back({m, static_cast<uint16_t>((r >> 41 & 1) << 15 | static_cast<unsigned>(e))});
  }
  return images;
}

std::vector<TImage> AllImages() {
  std::vector<TImage> images = EdgeImages(), more = RandomImages(400000);
  images.insert(images.end(), more.begin(), more.end());
  return images;
}

std::string QuadHex(TUint128 u) {
  char text[40];
  std::snprintf(text, sizeof text, "%016llX%016llX", static_cast<unsigned long long>(u >> 64),
                static_cast<unsigned long long>(u));
  return text;
}

// The bytes that the codec writes for the bits of a binary format, and those of the same
// value converted to long double by the processor: the same.
template <int Fraction, int ExpBits>
::testing::AssertionResult WrittenAsTheProcessor(TUint128 Bits, long double Wide) {
  TBytes expected, got;
  WriteLongDouble(Wide, expected.B);
  FromBinary<Fraction, ExpBits>(Bits, got.B);
  if (Hex(got.B) == Hex(expected.B)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << QuadHex(Bits) << " written as " << Hex(got.B) << ", by the processor as "
                                       << Hex(expected.B);
}

uint64_t DoubleBits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, 8);
  return u;
}

TEST(Extended80, ReadsAsTheProcessorConvertsToDouble) {
  // The long double of the bytes (the hardware's own on x86-64) converted to double by the
  // processor, and the bytes converted to double directly: the same bits, NaNs included.
  size_t checked = 0;
  for (TImage i : AllImages()) {
    const TBytes b = BytesOf(i);
    const volatile long double wide = ReadLongDouble(b.B);
    const uint64_t expected = DoubleBits(static_cast<double>(wide));
    ASSERT_EQ(static_cast<uint64_t>(ToBinary<52, 11>(b.B)), expected) << Hex(b.B);
    ++checked;
  }
  EXPECT_GT(checked, 200000u);
}

TEST(Extended80, WritesAsTheProcessorConvertsFromDouble) {
  std::mt19937_64 random(1190);
  std::vector<uint64_t> doubles = {0,
                                   0x8000000000000000,
                                   1,
                                   0x000FFFFFFFFFFFFF,
                                   0x0010000000000000,
                                   0x3FF0000000000000,
                                   0x7FEFFFFFFFFFFFFF,
                                   0x7FF0000000000000,
                                   0xFFF0000000000000,
                                   0x7FF8000000000000,
                                   0x7FF0000000000001,  // signalling: made quiet
                                   0xFFF4000000000123};
  for (int n = 0; n < 200000; ++n) {
    uint64_t u = random();
    if (n % 4 == 0) u &= 0x800FFFFFFFFFFFFF;  // subnormal
    if (n % 4 == 1) u |= 0x7FF0000000000000;  // infinity or NaN
    doubles.push_back(u);
  }
  for (uint64_t u : doubles) {
    double d;
    std::memcpy(&d, &u, 8);
    const volatile long double wide = d;
    ASSERT_TRUE((WrittenAsTheProcessor<52, 11>(u, wide)));
  }
}

TEST(Extended80, Binary128KeepsEveryValue) {
  // The quadruple format holds each value and NaN payload of the 10 bytes: read and written
  // back, the bytes are the same; so are those of a long double, where it is wider or the
  // format itself.
  for (TImage i : AllImages()) {
    if (!Canonical(i)) continue;
    const TBytes b = BytesOf(i);
    TBytes back;
    FromBinary<112, 15>(ToBinary<112, 15>(b.B), back.B);
    ASSERT_EQ(Hex(back.B), Hex(b.B));
    if (LDBL_MANT_DIG >= 64) {
      WriteLongDouble(ReadLongDouble(b.B), back.B);
      ASSERT_EQ(Hex(back.B), Hex(b.B));
    }
  }
}

TEST(Extended80, TheSharedImages) {
  for (const auto& c : qel_test::ExactExtendedImages()) {
    TBytes b;
    WriteLongDouble(c.Value, b.B);
    EXPECT_EQ(Hex(b.B), c.Hex);
    EXPECT_TRUE(qel_test::SameExtended(ReadLongDouble(b.B), c.Value)) << c.Hex;
  }
  for (const auto& c : qel_test::RoundedExtendedImages()) {
    TBytes b;
    WriteLongDouble(c.Value, b.B);
    EXPECT_EQ(Hex(b.B), c.Hex);
  }
}

#if defined(__x86_64__) && defined(__SIZEOF_FLOAT128__)
// The compiler's binary128 (__float128) converts from and to the hardware's long double by
// its own routines: the same values, and from binary128 the same rounding to 64 bits.
std::string QuadHex(__float128 q) {
  TUint128 u;
  std::memcpy(&u, &q, 16);
  return QuadHex(u);
}

TEST(Extended80, Binary128AsTheCompilersConversions) {
  for (TImage i : AllImages()) {
    // NaNs aside: the compiler's conversions make a signalling one quiet, the 10 bytes keep it.
    if (!Canonical(i) || (i.SignExp & 0x7FFF) == 0x7FFF) continue;
    const TBytes b = BytesOf(i);
    long double x;
    std::memcpy(&x, b.B, kBytes);
    const volatile __float128 q = x;
    ASSERT_EQ(QuadHex(ToBinary<112, 15>(b.B)), QuadHex(q)) << Hex(b.B);
  }
  // Binary128 values with bits beyond the 64th: ties, their neighbours, and the rest, across
  // the range, subnormals and overflow included.
  std::mt19937_64 random(11900);
  for (int n = 0; n < 400000; ++n) {
    const uint64_t r = random();
    TUint128 fraction = TUint128{random()} << 48 | random() >> 16;
    switch (r & 3) {
      case 0:  // a tie below the 64th bit
        fraction = (fraction & ~((TUint128{1} << 49) - 1)) | TUint128{1} << 48;
        break;
      case 1:  // a tie and one more bit
        fraction = (fraction & ~((TUint128{1} << 49) - 1)) | TUint128{1} << 48 | TUint128{1} << (r >> 8) % 48;
        break;
      case 2:  // a tie of a subnormal's place
        fraction &= ~((TUint128{1} << (r >> 8) % 112) - 1);
        break;
      default:
        break;
    }
    int e = static_cast<int>(r >> 16 & 0x7FFF);
    if (r >> 31 & 1)
      e = (r >> 32 & 1) != 0 ? static_cast<int>((r >> 33) % 80) : 0x7FFE - static_cast<int>((r >> 40) % 4);
    if (e == 0x7FFF) e = 0x7FFE;
    const TUint128 bits = TUint128{r >> 63} << 127 | TUint128(static_cast<unsigned>(e)) << 112 | fraction;
    __float128 q;
    std::memcpy(&q, &bits, 16);
    const volatile long double x = q;
    ASSERT_TRUE((WrittenAsTheProcessor<112, 15>(bits, x)));
  }
}
#endif

}  // namespace
