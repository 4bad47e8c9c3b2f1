/*
 * Tests the checksum and text encoding routines: CRC16 and CRC32 of buffers and files, ASCII85 and
 * Base64 over streams, and SHA1 over streams, strings and files. Encode and Decode put a string
 * into a memory stream, rewind it, run the routine into a second memory stream, and return its
 * bytes along with the decoder's code. The decoders return 0 on success and negative codes on bad
 * input. The tests check known values, round trips at many lengths, line breaking, refused
 * characters and null streams.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <utility>
#include <vector>

#include "platform/plat_streams.h"
#include "qelcore/Qel_dstruct/Qel_dstruct_checksums.h"

using namespace Qel_dstruct;

namespace {

Qel_qelbase::TBytes Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::string Encode(void (*encode)(plat::TStream*, plat::TStream*, bool), const std::string& in, bool breaks) {
  plat::TMemoryStream src, dst;
  src.WriteBuffer(in.data(), static_cast<int64_t>(in.size()));
  // WriteBuffer leaves the position after the written bytes, so the source is rewound before the
  // routine reads it.
  src.SetPosition(0);
  encode(&src, &dst, breaks);
  // Copies the Size bytes held in the destination's memory.
  return std::string(static_cast<const char*>(dst.Memory()), static_cast<size_t>(dst.Size()));
}

std::pair<int32_t, std::string> Decode(int32_t (*decode)(plat::TStream*, plat::TStream*), const std::string& in) {
  plat::TMemoryStream src, dst;
  src.WriteBuffer(in.data(), static_cast<int64_t>(in.size()));
  src.SetPosition(0);
  const int32_t rc = decode(&src, &dst);
  return {rc, std::string(static_cast<const char*>(dst.Memory()), static_cast<size_t>(dst.Size()))};
}

}  // namespace

TEST(Checksums, CheckValues) {
  const auto digits = Bytes("123456789");
  // These are the check values for the nine bytes "123456789" with each CRC variant.
  EXPECT_EQ(CRC16ofBuffer(digits, 9, crcZModem), 0x31C3);
  EXPECT_EQ(CRC16ofBuffer(digits, 9, crcCCITT), 0x29B1);
  // The cast is needed because CRC32ofBuffer returns a signed value. A count of 0 gives 0, and a
  // count beyond the buffer is cut to its length.
  EXPECT_EQ(static_cast<uint32_t>(CRC32ofBuffer(digits, 9)), 0xCBF43926u);
  EXPECT_EQ(CRC32ofBuffer(digits, 0), 0);
  EXPECT_EQ(CRC32ofBuffer(digits, 1000), CRC32ofBuffer(digits, 9));  // count beyond the buffer
}

TEST(Checksums, FileCRC) {
  const std::string path = std::string(QEL_TEST_OUT_DIR) + "/crc32.bin";
  std::string data(10000, '\0');
  // Each byte is i*7 cut to 8 bits, so zero bytes appear in the file too.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  std::ofstream(path, std::ios::binary) << data;
  EXPECT_EQ(CalcCRC32ofFile(path), CRC32ofBuffer(Bytes(data), static_cast<int32_t>(data.size())));
  // A missing file gives 0 rather than raising.
  EXPECT_EQ(CalcCRC32ofFile(path + ".missing"), 0);
}

TEST(Checksums, ASCII85) {
  // Four zero bytes encode as "z", each encoding ends with "~>", and one byte "A" needs two
  // digits, "!b".
  EXPECT_EQ(Encode(EncodeASCII85, std::string(4, '\0'), false), "z~>");
  EXPECT_EQ(Encode(EncodeASCII85, "A", false), "!b~>");
  EXPECT_EQ(Decode(DecodeASCII85, "z~>"), std::make_pair(0, std::string(4, '\0')));
  EXPECT_EQ(Decode(DecodeASCII85, "!b~>"), std::make_pair(0, std::string("A")));

  std::string all;
  // 300 patterned bytes followed by 8 zeros, taken in prefixes of 0, 13, 26 and so on, so some
  // prefixes end in "z" groups and others in partial groups.
  for (int i = 0; i < 300; ++i) all += static_cast<char>(i * 31 + 5);
  all += std::string(8, '\0');
  for (bool breaks : {false, true})
    for (size_t len = 0; len <= all.size(); len += 13) {
      const std::string in = all.substr(0, len);
      const std::string enc = Encode(EncodeASCII85, in, breaks);
      EXPECT_EQ(Decode(DecodeASCII85, enc), std::make_pair(0, in)) << len;
    }
  // 12 five-digit groups per line.
  const std::string enc = Encode(EncodeASCII85, std::string(52, 'x'), true);
  // 52 bytes make 13 groups, so the first line holds 12 groups of 5, which is 60 characters,
  // before the break.
  EXPECT_EQ(enc.find("\r\n"), 60u);
  // A "z" group does not count towards the twelve.
  const std::string withZ = Encode(EncodeASCII85, std::string(4, '\0') + std::string(48, 'x'), true);
  EXPECT_EQ(withZ.find("\r\n"), 61u);

  // '{' is outside the digit range '!'..'u' and gives -1; a "z" inside a group gives -2.
  EXPECT_EQ(Decode(DecodeASCII85, "!!!{!~>").first, -1);
  EXPECT_EQ(Decode(DecodeASCII85, "!!z!!~>").first, -2);
  // "s8W-!" is FFFFFFFF, the largest group; one more overflows 32 bits.
  EXPECT_EQ(Decode(DecodeASCII85, "s8W-!~>"), std::make_pair(0, std::string(4, '\xFF')));
  // All three exceed FFFFFFFF, including one valid group followed by an overflowing one, and give
  // -1.
  for (const char* text : {"s8W-\"~>", "uuuuu~>", "!!!!!uuuuu~>"})
    EXPECT_EQ(Decode(DecodeASCII85, text).first, -1) << text;
  // The last bad group met sets the code.
  EXPECT_EQ(Decode(DecodeASCII85, "!!z!!uuuuu~>").first, -1);
  EXPECT_EQ(Decode(DecodeASCII85, "uuuuu!!z!!~>").first, -2);
}

TEST(Checksums, Base64) {
  EXPECT_EQ(Encode(EncodeBase64, "Man", false), "TWFu");
  // With breaks, the last line also ends in CRLF; empty input gives nothing even with breaks.
  EXPECT_EQ(Encode(EncodeBase64, "Man", true), "TWFu\r\n");
  EXPECT_EQ(Encode(EncodeBase64, "", true), "");
  const std::string lines = Encode(EncodeBase64, std::string(46, 'q'), true);
  // 46 bytes give 64 characters: 60 on the first line for 45 bytes, then "cQ==" for the last byte,
  // so 60 + 2 + 4 + 2 = 68.
  ASSERT_EQ(lines.size(), 60u + 2 + 4 + 2);
  EXPECT_EQ(lines.substr(62), "cQ==\r\n");

  std::string all;
  for (int i = 0; i < 400; ++i) all += static_cast<char>(i * 17 + 3);
  for (bool breaks : {false, true})
    for (size_t len = 0; len <= all.size(); ++len) {
      const std::string in = all.substr(0, len);
      ASSERT_EQ(Decode(DecodeBase64, Encode(EncodeBase64, in, breaks)), std::make_pair(0, in)) << len;
    }
  // '*' is outside the alphabet, so the decoder returns -1.
  EXPECT_EQ(Decode(DecodeBase64, "TW*u").first, -1);
  // A bad character drops its whole 88-character block; earlier blocks are written.
  const std::string twoBlocks = Encode(EncodeBase64, std::string(90, 'k'), false);
  // 90 bytes give 120 characters without breaks. The '*' at index 100 lies in the second block of
  // 88, so only the first 88 characters decode, giving 66 bytes.
  ASSERT_EQ(twoBlocks.size(), 120u);
  EXPECT_EQ(Decode(DecodeBase64, twoBlocks.substr(0, 100) + "*" + twoBlocks.substr(101)),
            std::make_pair(-1, std::string(66, 'k')));
  // Every character outside the alphabet is refused, "=" too unless it pads a group's end.
  for (const char* text :
       {"TW-u", "TW[u", "TW_u", "TW^u", "TW`u", "TW@u", "TW:u", "T Fu", "=WFu", "T=Fu", "TQ=u", "TW\x80u"})
    EXPECT_EQ(Decode(DecodeBase64, text).first, -1) << text;
  // Padding is optional at the end ("TQ=", "TWE"). A padded group may be followed by more groups,
  // and CRLF is skipped.
  for (const auto& [text, bytes] : std::vector<std::pair<std::string, std::string>>{{"TQ==", "M"},
                                                                                    {"TWE=", "Ma"},
                                                                                    {"TQ=", "M"},
                                                                                    {"TWE", "Ma"},
                                                                                    {"TQ==TWFu", "MMan"},
                                                                                    {"TWFu\r\nTQ==\r\n", "ManM"}})
    EXPECT_EQ(Decode(DecodeBase64, text), std::make_pair(0, bytes)) << text;
}

TEST(Checksums, NilStreams) {
  plat::TMemoryStream s;
  s.WriteBuffer("abc", 3);
  s.SetPosition(0);
  // With a null source or destination, the encoders leave s unchanged, the decoders return -1, and
  // SHA1 gives the digest of no bytes.
  EncodeBase64(&s, nullptr, true);
  EncodeASCII85(nullptr, &s, true);
  EXPECT_EQ(s.Size(), 3);
  EXPECT_EQ(DecodeBase64(&s, nullptr), -1);
  EXPECT_EQ(DecodeASCII85(nullptr, &s), -1);
  EXPECT_EQ(SHA1DigestToHex(SHA1FromStream(nullptr)), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
}

TEST(Checksums, SHA1) {
  plat::TMemoryStream empty;
  EXPECT_EQ(SHA1DigestToHex(SHA1FromStream(&empty)), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
  // An empty string and an empty stream give the same digest.
  EXPECT_EQ(SHA1FromString(""), SHA1FromStream(&empty));

  // The published test vectors, over the string's own bytes.
  for (const auto& [text, hex] : std::vector<std::pair<std::string, std::string>>{
           {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
           {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
           {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstno"
            "pqrstu",
            "A49B2446A02C645BF419F995B67091253A04A259"},
           {"The quick brown fox jumps over the lazy dog", "2FD4E1C67A2D28FCED849EE1BB76E7391B93EB12"}}) {
    EXPECT_EQ(SHA1DigestToHex(SHA1FromString(text)), hex) << text;
    plat::TMemoryStream m;
    m.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    m.SetPosition(0);
    EXPECT_EQ(SHA1DigestToHex(SHA1FromStream(&m)), hex) << text;
  }
  EXPECT_NE(SHA1FromString("abc"), SHA1FromString("abd"));

  // One million 'a' bytes, read through the stream path.
  std::string million(1000000, 'a');
  plat::TMemoryStream big;
  big.WriteBuffer(million.data(), static_cast<int64_t>(million.size()));
  big.SetPosition(0);
  EXPECT_EQ(SHA1DigestToHex(SHA1FromStream(&big)), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F");

  // A missing file raises EFOpenError here, unlike CalcCRC32ofFile, which returns 0.
  EXPECT_THROW(SHA1FromFile("/nonexistent/dir/file"), plat::EFOpenError);
}
