#include <gtest/gtest.h>

#include <fstream>

#include "platform/plat_streams.h"
#include "qelcore/Qel_dstruct/Qel_dstruct_checksums.h"

using namespace Qel_dstruct;

namespace {

Qel_qelbase::TBytes Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::string Encode(void (*encode)(plat::TStream&, plat::TStream&, bool), const std::string& in, bool breaks) {
  plat::TMemoryStream src, dst;
  src.WriteBuffer(in.data(), static_cast<int64_t>(in.size()));
  src.SetPosition(0);
  encode(src, dst, breaks);
  return std::string(static_cast<const char*>(dst.Memory()), static_cast<size_t>(dst.Size()));
}

std::pair<int32_t, std::string> Decode(int32_t (*decode)(plat::TStream&, plat::TStream&), const std::string& in) {
  plat::TMemoryStream src, dst;
  src.WriteBuffer(in.data(), static_cast<int64_t>(in.size()));
  src.SetPosition(0);
  const int32_t rc = decode(src, dst);
  return {rc, std::string(static_cast<const char*>(dst.Memory()), static_cast<size_t>(dst.Size()))};
}

}  // namespace

TEST(Checksums, CheckValues) {
  const auto digits = Bytes("123456789");
  EXPECT_EQ(CRC16ofBuffer(digits, 9, crcZModem), 0x31C3);
  EXPECT_EQ(CRC16ofBuffer(digits, 9, crcCCITT), 0x29B1);
  EXPECT_EQ(static_cast<uint32_t>(CRC32ofBuffer(digits, 9)), 0xCBF43926u);
  EXPECT_EQ(CRC32ofBuffer(digits, 0), 0);
  EXPECT_EQ(CRC32ofBuffer(digits, 1000), CRC32ofBuffer(digits, 9));  // count beyond the buffer
}

TEST(Checksums, FileCRC) {
  const std::string path = std::string(QEL_TEST_OUT_DIR) + "/crc32.bin";
  std::string data(10000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  std::ofstream(path, std::ios::binary) << data;
  EXPECT_EQ(CalcCRC32ofFile(path), CRC32ofBuffer(Bytes(data), static_cast<int32_t>(data.size())));
  EXPECT_EQ(CalcCRC32ofFile(path + ".missing"), 0);
}

TEST(Checksums, ASCII85) {
  EXPECT_EQ(Encode(EncodeASCII85, std::string(4, '\0'), false), "z~>");
  EXPECT_EQ(Encode(EncodeASCII85, "A", false), "!b~>");
  EXPECT_EQ(Decode(DecodeASCII85, "z~>"), std::make_pair(0, std::string(4, '\0')));
  EXPECT_EQ(Decode(DecodeASCII85, "!b~>"), std::make_pair(0, std::string("A")));

  std::string all;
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
  EXPECT_EQ(enc.find("\r\n"), 60u);
  // A "z" group does not count towards the twelve.
  const std::string withZ = Encode(EncodeASCII85, std::string(4, '\0') + std::string(48, 'x'), true);
  EXPECT_EQ(withZ.find("\r\n"), 61u);

  EXPECT_EQ(Decode(DecodeASCII85, "!!!{!~>").first, -1);
  EXPECT_EQ(Decode(DecodeASCII85, "!!z!!~>").first, -2);
}

TEST(Checksums, Base64) {
  EXPECT_EQ(Encode(EncodeBase64, "Man", false), "TWFu");
  EXPECT_EQ(Encode(EncodeBase64, "Man", true), "TWFu\r\n");
  EXPECT_EQ(Encode(EncodeBase64, "", true), "");
  const std::string lines = Encode(EncodeBase64, std::string(46, 'q'), true);
  ASSERT_EQ(lines.size(), 60u + 2 + 4 + 2);
  EXPECT_EQ(lines.substr(62), "cQ==\r\n");

  std::string all;
  for (int i = 0; i < 400; ++i) all += static_cast<char>(i * 17 + 3);
  for (bool breaks : {false, true})
    for (size_t len = 0; len <= all.size(); ++len) {
      const std::string in = all.substr(0, len);
      ASSERT_EQ(Decode(DecodeBase64, Encode(EncodeBase64, in, breaks)), std::make_pair(0, in)) << len;
    }
  EXPECT_EQ(Decode(DecodeBase64, "TW*u").first, -1);
  // A bad character drops its whole 88-character block; earlier blocks are written.
  const std::string twoBlocks = Encode(EncodeBase64, std::string(90, 'k'), false);
  ASSERT_EQ(twoBlocks.size(), 120u);
  EXPECT_EQ(Decode(DecodeBase64, twoBlocks.substr(0, 100) + "*" + twoBlocks.substr(101)),
            std::make_pair(-1, std::string(66, 'k')));
  // Characters of the range "+".."z" outside the alphabet are taken, not refused.
  EXPECT_EQ(Decode(DecodeBase64, "TW-u").first, 0);
}

TEST(Checksums, SHA1) {
  plat::TMemoryStream empty;
  EXPECT_EQ(SHA1DigestToHex(SHA1FromStream(empty)), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
  EXPECT_EQ(SHA1FromString(""), SHA1FromStream(empty));

  plat::TMemoryStream abc;
  abc.WriteBuffer("abc", 3);
  abc.SetPosition(0);
  EXPECT_EQ(SHA1DigestToHex(SHA1FromStream(abc)), "A9993E364706816ABA3E25717850C26C9CD0D89D");

  // A string's digest is over its 16-bit character data, cut to Length(s) bytes.
  plat::TMemoryStream a0;
  a0.WriteBuffer("a\0", 2);
  a0.SetPosition(0);
  EXPECT_EQ(SHA1FromString("ab"), SHA1FromStream(a0));

  std::string million(1000000, 'a');
  plat::TMemoryStream big;
  big.WriteBuffer(million.data(), static_cast<int64_t>(million.size()));
  big.SetPosition(0);
  EXPECT_EQ(SHA1DigestToHex(SHA1FromStream(big)), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F");

  EXPECT_THROW(SHA1FromFile("/nonexistent/dir/file"), plat::EFOpenError);
}
