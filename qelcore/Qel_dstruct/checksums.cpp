/*
 * Computes CRC-16 and CRC-32 over buffers and files and SHA-1 over strings, streams and files, and
 * encodes and decodes streams as ASCII85 and Base64. The CRC lookup tables are built at compile
 * time and checked by static_assert. Each CalcNext function folds one byte into a running value,
 * so callers can feed data piece by piece. SHA-1 runs in a file-local class that buffers 64-byte
 * blocks; Final must follow all Update calls and be called once. The decoders read through
 * ReadSignificant, so the CR and LF line breaks the encoders may insert are skipped.
 */
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/plat_streams.h"
#include "qelcore/Qel_dstruct/Qel_dstruct_checksums.h"

namespace Qel_dstruct {

namespace {

// Most-significant-bit-first table: each entry is its index in the high byte, shifted eight times,
// XORing the constant whenever the top bit falls out.
constexpr std::array<uint16_t, 256> MakeCRC16Table() {
  std::array<uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t crc = static_cast<uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    t[i] = crc;
  }
  return t;
}

// Least-significant-bit-first table: each entry shifts right eight times, XORing the constant
// whenever a 1 bit falls out at the bottom.
constexpr std::array<uint32_t, 256> MakeCRC32Table() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    t[i] = crc;
  }
  return t;
}

constexpr auto CRC16Table = MakeCRC16Table();
constexpr auto CRC32Table = MakeCRC32Table();
static_assert(CRC16Table[1] == 0x1021 && CRC16Table[2] == 0x2042);
static_assert(CRC32Table[1] == 0x77073096);

size_t ClampCount(const Qel_qelbase::TBytes& buf, int32_t n) {
  // A non-positive n gives 0, and n is capped at the buffer size, so callers never read past buf.
  return n <= 0 ? 0 : std::min(buf.size(), static_cast<size_t>(n));
}

// Reads one byte; false at the end of the stream.
bool ReadByte(plat::TStream& s, uint8_t& b) { return s.Read(&b, 1) == 1; }

// Reads the next character that is not CR or LF; false at the end of the stream.
bool ReadSignificant(plat::TStream& s, uint8_t& c) {
  while (ReadByte(s, c))
    if (c != '\r' && c != '\n') return true;
  return false;
}

void WriteBytes(plat::TStream& s, const uint8_t* p, size_t n) {
  // Empty writes skip WriteBuffer altogether.
  if (n > 0) s.WriteBuffer(p, static_cast<int64_t>(n));
}

void WriteText(plat::TStream& s, const char* p, size_t n) { WriteBytes(s, reinterpret_cast<const uint8_t*>(p), n); }

// ---- SHA-1 --------------------------------------------------------------------------

class TSHA1 {
 public:
  void Update(const uint8_t* p, size_t n) {
    // FLength totals every byte for the length field Final appends. Full 64-byte blocks are
    // compressed as soon as they fill.
    FLength += n;
    while (n > 0) {
      size_t take = std::min(n, 64 - FFill);
      std::copy(p, p + take, FBlock.begin() + static_cast<std::ptrdiff_t>(FFill));
      FFill += take;
      p += take;
      n -= take;
      if (FFill == 64) {
        Compress();
        FFill = 0;
      }
    }
  }

  TSHACode Final() {
    // The bit count is taken before padding because the padding Updates also raise FLength.
    const uint64_t bits = FLength * 8;
    const uint8_t pad = 0x80;
    Update(&pad, 1);
    const uint8_t zero = 0;
    while (FFill != 56) Update(&zero, 1);
    uint8_t len[8];
    for (int i = 0; i < 8; ++i) len[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    Update(len, 8);
    TSHACode digest;
    // Each of the five state words is written most significant byte first, giving 20 bytes.
    for (int i = 0; i < 5; ++i)
      for (int k = 0; k < 4; ++k) digest[4 * i + k] = static_cast<uint8_t>(FState[i] >> (24 - 8 * k));
    return digest;
  }

 private:
  static uint32_t Rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

  void Compress() {
    uint32_t w[80];
    // The 16 message words are read big-endian from the block, then expanded to 80.
    for (int i = 0; i < 16; ++i)
      w[i] = uint32_t{FBlock[4 * i]} << 24 | uint32_t{FBlock[4 * i + 1]} << 16 | uint32_t{FBlock[4 * i + 2]} << 8 |
             FBlock[4 * i + 3];
    for (int i = 16; i < 80; ++i) w[i] = Rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3], e = FState[4];
    for (int i = 0; i < 80; ++i) {
      uint32_t f, k;
      // The 80 steps fall into four groups of 20, each with its own mixing function and constant.
      if (i < 20) {
        f = (b & c) | (~b & d);
        k = 0x5A827999;
      } else if (i < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1;
      } else if (i < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8F1BBCDC;
      } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6;
      }
      uint32_t t = Rol(a, 5) + f + e + k + w[i];
      e = d;
      d = c;
      c = Rol(b, 30);
      b = a;
      a = t;
    }
    FState[0] += a;
    FState[1] += b;
    FState[2] += c;
    FState[3] += d;
    FState[4] += e;
  }

  std::array<uint32_t, 5> FState = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::array<uint8_t, 64> FBlock{};
  size_t FFill = 0;
  uint64_t FLength = 0;
};

constexpr char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of an alphabet character; 127 for anything else (which the block check refuses).
uint32_t Base64Value(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 127;
}

// Every character of the block is of the alphabet, except "=" as padding at the end of a
// group: in its fourth place, or in its third when the fourth is "=" too or missing.
bool ValidBase64Block(const uint8_t* block, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (block[i] != '=') {
      if (Base64Value(block[i]) == 127) return false;
      continue;
    }
    const size_t place = i % 4;
    if (place < 2) return false;
    if (place == 2 && i + 1 < n && block[i + 1] != '=') return false;
  }
  return true;
}

}  // namespace

uint16_t CalcNextCRC16(uint8_t b, uint16_t crc) {
  return static_cast<uint16_t>(CRC16Table[((crc >> 8) ^ b) & 0xFF] ^ ((crc << 8) & 0xFFFF));
}

uint16_t CRC16ofBuffer(const Qel_qelbase::TBytes& buf, int32_t n, TCRC16Mode mode) {
  // crcZModem starts from 0 and every other mode from 0xFFFF; neither applies a final XOR.
  uint16_t crc = mode == crcZModem ? 0 : 0xFFFF;
  const size_t count = ClampCount(buf, n);
  for (size_t i = 0; i < count; ++i) crc = CalcNextCRC16(buf[i], crc);
  return crc;
}

int32_t CalcNextCRC32(uint8_t b, int32_t crc) {
  const uint32_t c = static_cast<uint32_t>(crc);
  return static_cast<int32_t>(CRC32Table[(c ^ b) & 0xFF] ^ (c >> 8));
}

int32_t CRC32ofBuffer(const Qel_qelbase::TBytes& buf, int32_t n) {
  // Starts from all ones and complements at the end. The result is a bit pattern in int32_t, so it
  // may be negative.
  int32_t crc = -1;
  const size_t count = ClampCount(buf, n);
  for (size_t i = 0; i < count; ++i) crc = CalcNextCRC32(buf[i], crc);
  return ~crc;
}

int32_t CalcCRC32ofFile(const std::string& FileName) {
  // Opened as the platform's loads open a file, so that a save writing it over in place waits
  // until it is read: the checksum is of one whole version.
  std::unique_ptr<plat::TFileStream> f;
  try {
    f = std::make_unique<plat::TFileStream>(FileName, plat::fmOpenRead);
  } catch (const plat::Exception&) {
    // An unopenable file gives 0.
    return 0;
  }
  int32_t crc = -1;
  uint8_t block[4096];
  ssize_t got;
  // read returns 0 only at end of file. EINTR is retried, and any other read error gives 0.
  while ((got = ::read(f->Handle(), block, sizeof block)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return 0;
    for (ssize_t i = 0; i < got; ++i) crc = CalcNextCRC32(block[i], crc);
  }
  return ~crc;
}

void EncodeASCII85(plat::TStream* Source, plat::TStream* Target, bool LineBreaks) {
  if (Source == nullptr || Target == nullptr) return;
  // groups counts encoded groups, so CRLF is written after every 12th.
  int groups = 0;
  for (;;) {
    uint8_t in[4];
    const auto n = static_cast<int>(Source->Read(in, 4));
    // Only a full group of four zero bytes becomes "z"; a shorter all-zero tail is encoded
    // normally.
    if (n == 4 && in[0] == 0 && in[1] == 0 && in[2] == 0 && in[3] == 0) {
      WriteText(*Target, "z", 1);
    } else if (n > 0) {
      uint32_t value = 0;
      // The n bytes are packed big-endian with no zero padding. Its n + 1 base-85 digits are
      // written most significant first, and 85^(n+1) exceeds 256^n for n up to 4. For example, the
      // single byte 65 encodes as "!b".
      for (int i = 0; i < n; ++i) value = value << 8 | in[i];
      char digits[5];
      for (int i = n; i >= 0; --i) {
        digits[i] = static_cast<char>(value % 85 + 33);
        value /= 85;
      }
      WriteText(*Target, digits, static_cast<size_t>(n) + 1);
      if (LineBreaks && ++groups % 12 == 0) WriteText(*Target, "\r\n", 2);
    }
    // A short read ends the input. The "~>" marker is written even for an empty source.
    if (n < 4) break;
  }
  WriteText(*Target, "~>", 2);
}

int32_t DecodeASCII85(plat::TStream* Source, plat::TStream* Target) {
  // Returns 0 on success. It returns -1 for missing streams, a character outside "!" to "u", or a
  // group over 32 bits, and -2 for "z" inside a group. Decoding continues after an error, and a
  // later error overwrites the code.
  if (Source == nullptr || Target == nullptr) return -1;
  int32_t result = 0;
  bool ended = false;
  while (!ended) {
    uint8_t first;
    if (!ReadSignificant(*Source, first)) break;
    // "z" is recognised only as the first character of a group.
    if (first == 'z') {
      const uint8_t zeros[4] = {0, 0, 0, 0};
      WriteBytes(*Target, zeros, 4);
      continue;
    }
    uint8_t chars[5] = {first};
    int read = 1;
    while (read < 5 && ReadSignificant(*Source, chars[read])) ++read;
    if (read < 5) ended = true;  // the source ran out
    int k = read;
    // A "~" cuts the group there and ends decoding after it; if "~" comes first, nothing is
    // written.
    for (int i = read - 1; i >= 0; --i)
      if (chars[i] == '~') {
        k = i;
        ended = true;
        break;
      }
    // Bad characters still count (wrapping in 32 bits); a group of valid digits may not
    // exceed 32 bits ("s8W-!" is the largest).
    uint32_t value = 0;
    uint64_t exact = 0;
    bool valid = true;
    for (int i = 0; i < k; ++i) {
      const uint8_t c = chars[i];
      if (c < '!' || c > 'u') {
        result = c == 'z' ? -2 : -1;
        valid = false;
      }
      value = value * 85 + static_cast<uint32_t>(c - 33);
      exact = exact * 85 + static_cast<uint64_t>(c - 33);
    }
    if (valid && exact > 0xFFFFFFFFu) result = -1;
    uint8_t out[4];
    // k characters yield k - 1 bytes taken from the low end of value, the inverse of the encoder's
    // unpadded groups. For example, "!b" gives k = 2 and writes the byte 65.
    for (int i = 0; i < k - 1; ++i) out[i] = static_cast<uint8_t>(value >> (8 * (k - 2 - i)));
    if (k > 1) WriteBytes(*Target, out, static_cast<size_t>(k) - 1);
  }
  return result;
}

void EncodeBase64(plat::TStream* Source, plat::TStream* Target, bool LineBreaks) {
  if (Source == nullptr || Target == nullptr) return;
  // 45 input bytes make 60 characters, and with CRLF that is the 62 that out holds.
  uint8_t in[45];
  for (;;) {
    const auto n = static_cast<size_t>(Source->Read(in, 45));
    if (n == 0) break;
    char out[62];
    size_t len = 0;
    for (size_t i = 0; i < n; i += 3) {
      const size_t left = n - i;
      // Missing bytes of a short last group read as zero, and their characters become "=".
      const uint32_t v = uint32_t{in[i]} << 16 | (left > 1 ? uint32_t{in[i + 1]} << 8 : 0) | (left > 2 ? in[i + 2] : 0);
      out[len++] = Base64Alphabet[v >> 18 & 63];
      out[len++] = Base64Alphabet[v >> 12 & 63];
      out[len++] = left > 1 ? Base64Alphabet[v >> 6 & 63] : '=';
      out[len++] = left > 2 ? Base64Alphabet[v & 63] : '=';
    }
    if (LineBreaks) {
      out[len++] = '\r';
      out[len++] = '\n';
    }
    WriteText(*Target, out, len);
    // A short read means the end; a source whose length is a multiple of 45 ends on the following
    // read of 0 bytes.
    if (n < 45) break;
  }
}

int32_t DecodeBase64(plat::TStream* Source, plat::TStream* Target) {
  if (Source == nullptr || Target == nullptr) return -1;
  for (;;) {
    // 88 characters is a multiple of 4 and decodes to at most 66 bytes, the size of out.
    uint8_t block[88];
    size_t n = 0;
    while (n < 88 && ReadSignificant(*Source, block[n])) ++n;
    // An invalid block returns -1 before anything of it is written, but earlier blocks are already
    // in Target.
    if (!ValidBase64Block(block, n)) return -1;
    uint8_t out[66];
    size_t len = 0;
    // A last group of two or three characters still yields its whole bytes.
    for (size_t i = 0; i + 1 < n; i += 4) {
      const size_t chars = std::min<size_t>(4, n - i);
      uint32_t v[4] = {0, 0, 0, 0};
      for (size_t j = 0; j < chars; ++j) v[j] = Base64Value(block[i + j]);
      // Without padding, 4 characters give 3 bytes, 3 give 2 and 2 give 1. An "=" in third or
      // fourth place lowers that count.
      size_t bytes = chars - 1;
      if (chars > 2 && block[i + 2] == '=')
        bytes = 1;
      else if (chars > 3 && block[i + 3] == '=')
        bytes = 2;
      const uint8_t b[3] = {static_cast<uint8_t>(v[0] << 2 | v[1] >> 4), static_cast<uint8_t>(v[1] << 4 | v[2] >> 2),
                            static_cast<uint8_t>(v[2] << 6 | v[3])};
      for (size_t j = 0; j < bytes; ++j) out[len++] = b[j];
    }
    WriteBytes(*Target, out, len);
    if (n < 88) break;
  }
  return 0;
}

TSHACode SHA1FromString(const std::string& s) {
  TSHA1 sha;
  sha.Update(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  return sha.Final();
}

TSHACode SHA1FromStream(plat::TStream* Stream) {
  TSHA1 sha;
  // A null stream gives the digest of empty input.
  if (Stream == nullptr) return sha.Final();
  uint8_t block[1024];
  for (;;) {
    const auto got = Stream->Read(block, sizeof block);
    // Reading stops at the first Read that returns 0 or less.
    if (got <= 0) break;
    sha.Update(block, static_cast<size_t>(got));
  }
  return sha.Final();
}

TSHACode SHA1FromFile(const std::string& FileName) {
  // An open failure is not caught here, unlike in CalcCRC32ofFile, so the exception reaches the
  // caller.
  plat::TFileStream stream(FileName, plat::fmOpenRead);
  return SHA1FromStream(&stream);
}

std::string SHA1DigestToHex(const TSHACode& Digest) {
  // Two uppercase hex digits per byte, 40 characters in all.
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(40);
  for (uint8_t b : Digest) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

}  // namespace Qel_dstruct
