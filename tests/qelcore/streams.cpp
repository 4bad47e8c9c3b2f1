// Stream primitives and the mixed text-and-binary file stream.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

#include <sys/stat.h>

#include "qelcore/Qel_streams.h"
#include "tests/shared/extended80_helpers.h"

using namespace Qel_streams;
using plat::Byte;
using plat::Int64;
using plat::String;
using plat::TMemoryStream;

namespace {

// Builds a memory stream holding exactly these bytes and rewinds it; without SetPosition(0) every
// reader would start at the end and see an empty stream.
std::unique_ptr<TMemoryStream> StreamOf(const String& Bytes) {
  auto s = std::make_unique<TMemoryStream>();
  s->Write(Bytes.data(), static_cast<Int64>(Bytes.size()));
  s->SetPosition(0);
  return s;
}

// Copies the whole buffer from its start, whatever Position is, so it shows everything written so
// far.
String Contents(TMemoryStream& S) {
  return String(static_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

// Collects what is left from the current position one byte at a time until Read returns anything
// other than 1; it never seeks, so it also works on the forward-only stream below.
String Rest(plat::TStream& S) {
  String rest;
  char c;
  while (S.Read(&c, 1) == 1) rest += c;
  return rest;
}

// A stream that fails on every read.
class TFailingStream : public plat::TStream {
 public:
  // Throwing, rather than returning a short count, lets the tests check that readers turn an
  // exception into their error flag.
  Int64 Read(void*, Int64) override { throw plat::EReadError("device gone"); }
  Int64 Write(const void*, Int64 Count) override { return Count; }
  Int64 Seek(Int64, plat::TSeekOrigin) override { return 0; }
  void SetSize(Int64) override {}
};

// A stream that takes at most Limit bytes in all.
class TShortStream : public TMemoryStream {
 public:
  explicit TShortStream(Int64 Limit) : FLimit(Limit) {}
  Int64 Write(const void* Buffer, Int64 Count) override {
    // Only the room left under FLimit is taken. With Limit 3 and an empty stream, writing "AB\r\n"
    // gives n = min(4, 3 - 0) = 3, so Write reports 3 of 4 bytes, a short write; std::max keeps
    // the count from going negative.
    Int64 n = std::min(Count, FLimit - Size());
    return TMemoryStream::Write(Buffer, std::max<Int64>(n, 0));
  }

 private:
  Int64 FLimit;
};

// A stream that reads forward only and cannot seek, not even to ask for its position,
// as a pipe behaves.
class TForwardOnlyStream : public plat::TStream {
 public:
  explicit TForwardOnlyStream(const String& Bytes) : FBytes(Bytes) {}
  Int64 Read(void* Buffer, Int64 Count) override {
    // Copies up to Count bytes from FPos and returns 0 once FPos reaches the end; FPos only grows,
    // so no byte handed out can be given back.
    const Int64 n = std::min<Int64>(Count, static_cast<Int64>(FBytes.size() - FPos));
    std::memcpy(Buffer, FBytes.data() + FPos, static_cast<size_t>(n));
    FPos += static_cast<size_t>(n);
    return n;
  }
  Int64 Write(const void*, Int64) override { return 0; }
  // Every seek throws, including a zero-offset seek from the current position, so a reader that
  // asks where it is fails.
  Int64 Seek(Int64, plat::TSeekOrigin) override { throw plat::EStreamError("Invalid stream position"); }
  void SetSize(Int64) override {}

 private:
  String FBytes;
  size_t FPos = 0;
};

// Creates the output directory first, so the fmCreate opens in the tests do not fail on a missing
// directory.
String TempPath(const String& Name) {
  std::filesystem::create_directories(QEL_TEST_OUT_DIR);
  return String(QEL_TEST_OUT_DIR) + "/streams_" + Name;
}

}  // namespace

TEST(StreamsWrite, TextGoesOutByteForByteAndLinesEndWithCRLF) {
  TMemoryStream s;
  WriteLnStream(&s, "AB");
  WriteStringStream(&s, "\xC3\xA4");  // bytes pass unchanged
  EXPECT_EQ(Contents(s), String("AB\r\n\xC3\xA4"));

  // Longer than one 4096-byte piece.
  String big(10000, 'x');
  // Every seventh byte gets a letter, so a piece written twice, dropped or out of order would
  // change the contents; 10000 bytes make two full 4096-byte pieces plus 1808.
  for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
  TMemoryStream t;
  WriteStringStream(&t, big);
  EXPECT_EQ(Contents(t), big);
}

TEST(StreamsWrite, ShortWriteRaises) {
  TShortStream s(3);
  // "AB" plus CR LF needs 4 bytes but only 3 fit; the double below needs 8 with room for 5.
  EXPECT_THROW(WriteLnStream(&s, "AB"), plat::EWriteError);
  TShortStream d(5);
  EXPECT_THROW(WriteDoubleToStream(&d, 1.0), plat::EWriteError);
}

TEST(StreamsBinary, NumbersAreTheirLittleEndianImage) {
  TMemoryStream s;
  WriteLongintToStream(&s, -2);
  WriteSingleToStream(&s, 1.0f);
  WriteDoubleToStream(&s, 1.0);
  WriteExtendedToStream(&s, 1.0L);
  const unsigned char expected[] = {0xFE, 0xFF, 0xFF, 0xFF,                                 // -2
                                    0x00, 0x00, 0x80, 0x3F,                                 // 1.0f
                                    0,    0,    0,    0,    0, 0, 0xF0, 0x3F,               // 1.0
                                    0,    0,    0,    0,    0, 0, 0,    0x80, 0xFF, 0x3F};  // 1.0L
  // 4 + 4 + 8 + 10 = 26 bytes with no padding between values; the size is asserted first so memcmp
  // never reads past the buffer.
  ASSERT_EQ(s.Size(), static_cast<Int64>(sizeof expected));
  EXPECT_EQ(std::memcmp(s.Memory(), expected, sizeof expected), 0);

  s.SetPosition(0);
  // The flag starts true so the test proves a successful read clears it.
  bool error = true;
  EXPECT_EQ(ReadLongintFromStream(&s, error), -2);
  EXPECT_FALSE(error);
  EXPECT_EQ(ReadSingleFromStream(&s, error), 1.0f);
  EXPECT_EQ(ReadDoubleFromStream(&s, error), 1.0);
  EXPECT_EQ(ReadExtendedFromStream(&s, error), 1.0L);
  EXPECT_FALSE(error);
}

TEST(StreamsBinary, ExtendedKeepsItsFullPrecision) {
  // The 10 bytes of the double-extended format on every processor: the values it holds are
  // read back whole, others are written rounded to it.
  const auto images = qel_test::ExactExtendedImages();
  TMemoryStream s;
  for (const auto& image : images) WriteExtendedToStream(&s, image.Value);
  // Each value takes exactly 10 bytes, so value i starts at offset 10 * i, which the byte check
  // below relies on.
  ASSERT_EQ(s.Size(), static_cast<Int64>(10 * images.size()));
  s.SetPosition(0);
  for (size_t i = 0; i < images.size(); ++i) {
    EXPECT_EQ(qel_test::ExtendedHex(static_cast<const unsigned char*>(s.Memory()) + 10 * i), images[i].Hex);
    bool error = true;
    EXPECT_TRUE(qel_test::SameExtended(ReadExtendedFromStream(&s, error), images[i].Value)) << images[i].Hex;
    EXPECT_FALSE(error);
  }
  for (const auto& image : qel_test::RoundedExtendedImages()) {
    TMemoryStream rounded;
    WriteExtendedToStream(&rounded, image.Value);
    ASSERT_EQ(rounded.Size(), 10);
    EXPECT_EQ(qel_test::ExtendedHex(static_cast<const unsigned char*>(rounded.Memory())), image.Hex);
  }
}

TEST(StreamsBinary, ShortReadSetsTheFlagAndKeepsTheBytesThatArrived) {
  auto s = StreamOf(String("\x01\x02\x03", 3));
  bool error = false;
  // Only 3 of the 8 bytes exist: the result holds them in its first bytes with zeros after, and
  // Position 3 shows the reader took what was there.
  double d = ReadDoubleFromStream(s.get(), error);
  EXPECT_TRUE(error);
  const unsigned char image[8] = {1, 2, 3, 0, 0, 0, 0, 0};
  double expected;
  std::memcpy(&expected, image, 8);
  EXPECT_EQ(std::memcmp(&d, &expected, 8), 0);
  EXPECT_EQ(s->Position(), 3);

  error = false;
  // The stream is now at its end, so no byte arrives at all and the result is 0.
  EXPECT_EQ(ReadLongintFromStream(s.get(), error), 0);
  EXPECT_TRUE(error);

  TFailingStream failing;
  error = false;
  // The read throws inside the reader, which returns 0 and sets the flag instead of passing the
  // exception on.
  EXPECT_EQ(ReadExtendedFromStream(&failing, error), 0.0L);
  EXPECT_TRUE(error);
}

TEST(StreamsReadLn, LinesByMode) {
  struct Case {
    const char* Bytes;
    plat::Integer Mode;
    std::vector<std::pair<String, bool>> Lines;  // line, end of stream
  };
  // From these cases: mode 0 ends a line at LF and drops a CR before it, 1 at CR alone, 2 at
  // either byte, 3 at LF followed by CR, 4 only at CR LF, and 9 at nothing; a byte such as 0x01
  // stays in the line in mode 0.
  const Case cases[] = {
      {"a\r\nb", 0, {{"a", false}, {"b", true}}},
      {"\n", 0, {{"", false}, {"", true}}},
      {"a\r\nb\r", 1, {{"a", false}, {"\nb", false}, {"", true}}},
      {"a\rb\nc", 2, {{"a", false}, {"b", false}, {"c", true}}},
      {"a\rb\r\nc", 4, {{"a\rb", false}, {"c", true}}},
      {"a\r\n\rb", 3, {{"a\r", false}, {"b", true}}},
      {"x\x01y\n", 0, {{"x\x01y", false}}},
      {"a\nb", 9, {{"a\nb", true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "bytes '" << c.Bytes << "' mode " << c.Mode);
    auto s = StreamOf(c.Bytes);
    for (const auto& [line, eos] : c.Lines) {
      // The flag starts opposite to the expected value, so each check proves ReadLnStream set it.
      bool end = !eos;
      EXPECT_EQ(ReadLnStream(s.get(), end, c.Mode), line);
      EXPECT_EQ(end, eos);
    }
  }
}

TEST(StreamsReadLn, LeavesTheStreamRightAfterTheLine) {
  // Lines longer and shorter than the reader's internal block.
  String longLine(700, 'q');
  // The 700-byte line is longer than the reader's block; "ab\n" is 3 bytes, so Position 3 after
  // the first line shows the unused bytes of the block were given back.
  auto s = StreamOf("ab\n" + longLine + "\nrest");
  bool end = false;
  EXPECT_EQ(ReadLnStream(s.get(), end, 0), "ab");
  EXPECT_EQ(s->Position(), 3);
  EXPECT_EQ(ReadLnStream(s.get(), end, 0), longLine);
  EXPECT_EQ(Rest(*s), "rest");
}

TEST(StreamsText, FindInStream) {
  auto s = StreamOf("abc;def");
  // ';' sits at index 3, so the stream is left just after it, at 4; the failed search below runs
  // to the end, 7.
  EXPECT_TRUE(FindInStream(s.get(), ';'));
  EXPECT_EQ(s->Position(), 4);
  EXPECT_FALSE(FindInStream(s.get(), ';'));
  EXPECT_EQ(s->Position(), 7);
}

TEST(StreamsText, StreamAsStringDecodesUTF16) {
  // "A", "ä", U+263A, U+1F600 as a surrogate pair, an unpaired surrogate, then an odd byte.
  const String utf16("A\0\xE4\0\x3A\x26\x3D\xD8\x00\xDE\x00\xD8Z", 13);
  auto s = StreamOf("skip" + utf16);
  // StreamAsString starts at the current position, so the 4-byte prefix is left out of the decoded
  // text.
  s->SetPosition(4);
  EXPECT_EQ(StreamAsString(s.get()), "A\xC3\xA4\xE2\x98\xBA\xF0\x9F\x98\x80\xEF\xBF\xBD");

  auto b = StreamOf(String("x\0\xFFy", 4));
  b->SetPosition(1);
  // StreamAsByteString copies from position 1 without decoding, NUL and 0xFF included.
  EXPECT_EQ(StreamAsByteString(b.get()), String("\0\xFFy", 3));
}

TEST(StreamsText, ReadStreamUntil) {
  auto s = StreamOf("Hello WORLD and more");
  // Starting from -5 shows that a successful search sets the status to 0.
  plat::Integer status = -5;
  // The match ignores case, the returned text ends with the match, and the stream is left just
  // after it.
  EXPECT_EQ(ReadStreamUntil(s.get(), "world", status), "Hello WORLD");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Rest(*s), " and more");

  // A match that straddles the 256-byte pieces, read from a later start.
  String text = "xx" + String(253, '.') + "MARKER!" + String(600, '-');
  auto t = StreamOf(text);
  t->SetPosition(2);
  EXPECT_EQ(ReadStreamUntil(t.get(), "marker", status), String(253, '.') + "MARKER");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(t->Position(), 2 + 253 + 6);

  auto u = StreamOf("nothing here");
  status = 0;
  ReadStreamUntil(u.get(), "zz", status);
  EXPECT_EQ(status, -1);
  u->SetPosition(0);
  status = 0;
  // An empty pattern is reported like a pattern that is not found.
  ReadStreamUntil(u.get(), "", status);
  EXPECT_EQ(status, -1);
}

TEST(StreamsText, ScanStreamDecimal) {
  struct Case {
    const char* Bytes;
    plat::Integer Value;
    const char* Rest;
  };
  const Case cases[] = {
      {"  -17;x", -17, "x"},  // the ending byte is consumed
      {"\r\n+5 6", 5, "6"},   // CR and LF are skipped
      {"\t5", 0, "5"},        // TAB is not
      {"4294967297", 1, ""},  // wraps at 32 bits
      {"-", 0, ""},          {"", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes);
    auto s = StreamOf(c.Bytes);
    EXPECT_EQ(ScanStreamDecimal(s.get()), c.Value);
    EXPECT_EQ(Rest(*s), c.Rest);
  }
}

TEST(StreamsText, ScanStreamFPNum) {
  struct Case {
    const char* Bytes;
    bool AllowExp;
    plat::Integer DecPChar;
    double Value;
    const char* Rest;
  };
  // From these cases: DecPChar 1 accepts '.', 2 ',', 0 no separator, and 3 at least ','; with
  // AllowExp false the 'e' is taken as the ending byte and consumed.
  const Case cases[] = {
      {"2,5E3 x", true, 3, 2500, "x"},
      {"1E x", true, 3, 0, "x"},  // no exponent digits: error
      {"1E999", true, 1, 1.7e308, ""},
      {"-1E5000", true, 1, -1.7e308, ""},  // exponent cut at 500, then clamped
      {"1E-5000", true, 1, 0, ""},
      {"  -12.5e3x;", true, 1, -12500, ";"},
      {"  -12.5e3x;", false, 1, -12.5, "3x;"},
      {"\t\n 7.25\n", true, 1, 7.25, ""},
      {"5.", true, 1, 5, ""},
      {".5 ", true, 1, 0.5, ""},
      {"1.2.3", true, 1, 0, "3"},  // error on the second separator
      {"3,5", true, 1, 3, "5"},
      {"3,5", true, 2, 3.5, ""},
      {"3.5", true, 0, 3, "5"},  // no separator accepted
      {"+-1", true, 1, 0, "1"},
      {"", true, 1, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.Bytes << "' exp " << c.AllowExp << " sep " << c.DecPChar);
    auto s = StreamOf(c.Bytes);
    EXPECT_DOUBLE_EQ(ScanStreamFPNum(s.get(), c.AllowExp, c.DecPChar), c.Value);
    EXPECT_EQ(Rest(*s), c.Rest);
  }
}

TEST(StreamsText, CountLinesInStream) {
  auto s = StreamOf("skip\r\none\r\ntwo\r\nthree\r\n");
  // Position 6 skips "skip\r\n"; the three remaining CR LF lines are counted and the stream is
  // left at its end.
  s->SetPosition(6);
  EXPECT_EQ(CountLinesInStream(s.get()), 3);
  EXPECT_EQ(s->Position(), s->Size());
}

TEST(MixedFStream, RoundTripOfTextRecordsAndNumbers) {
  const String path = TempPath("mixed.bin");
  {
    // The inner scope destroys the writer and so closes the file before it is reopened for
    // reading.
    TMixedFStream f(path, plat::fmCreate);
    f.WriteInteger(9);
    f.WriteLn("DataID=x");
    f.WriteDouble(-2.5);
    f.WriteByte(0xAB);
    f.Write("tail");
  }
  TMixedFStream f(path, plat::fmOpenRead);
  // 4 for the integer, 10 for "DataID=x" with CR LF, 8 for the double, 1 for the byte and 4 for
  // "tail" with no line end.
  EXPECT_EQ(f.Size(), 4 + 10 + 8 + 1 + 4);
  bool error = true;
  EXPECT_EQ(f.ReadInteger(error), 9);
  EXPECT_EQ(f.ReadLn(4), "DataID=x");
  EXPECT_EQ(f.ReadDouble(error), -2.5);
  EXPECT_EQ(f.ReadByte(error), 0xAB);
  EXPECT_FALSE(error);
  EXPECT_FALSE(f.Eos());
  EXPECT_EQ(f.ReadLn(4), "tail");
  EXPECT_TRUE(f.Eos());
  // Past the end nothing arrives, so the result is 0 and the flag is set.
  EXPECT_EQ(f.ReadInteger(error), 0);
  EXPECT_TRUE(error);
}

TEST(MixedFStream, ReadLnKeepsTabAndDropsOtherControlBytes) {
  const String path = TempPath("lines.txt");
  {
    TMixedFStream f(path, plat::fmCreate);
    f.Write("a\tb\r\nx\x01y\nz\r\n");
  }
  TMixedFStream f(path, plat::fmOpenRead);
  // TAB survives in mode 4.
  EXPECT_EQ(f.ReadLn(4), "a\tb");
  EXPECT_EQ(f.ReadLn(4), "xyz");  // a lone LF is no line end in mode 4
  EXPECT_TRUE(f.Eos());
}

TEST(MixedFStream, NumbersFromText) {
  const String path = TempPath("numbers.txt");
  {
    TMixedFStream f(path, plat::fmCreate);
    f.Write("  -17; 2,5E3 ");
  }
  TMixedFStream f(path, plat::fmOpenRead);
  // The ';' after -17 is consumed as the ending byte, so the next read starts at the blank before
  // 2,5E3.
  EXPECT_EQ(f.ReadDecimal(), -17);
  EXPECT_DOUBLE_EQ(f.ReadFPNum(true, 3), 2500);
  EXPECT_TRUE(f.Eos());
}

TEST(MixedFStream, OpeningAMissingFileRaises) {
  // The "no" directory does not exist, so both modes fail, each with its own exception type.
  EXPECT_THROW(TMixedFStream(TempPath("no/such/file"), plat::fmOpenRead), plat::EFOpenError);
  EXPECT_THROW(TMixedFStream(TempPath("no/such/file"), plat::fmCreate), plat::EFCreateError);
}

// Readers on a stream that cannot seek take no byte they cannot give back: each call
// continues where the one before stopped.
TEST(StreamsText, ReadersOnAStreamThatCannotSeek) {
  TForwardOnlyStream lines("first\nsecond\nthird\n");
  bool end = false;
  EXPECT_EQ(ReadLnStream(&lines, end, 0), "first");
  EXPECT_EQ(ReadLnStream(&lines, end, 0), "second");
  EXPECT_EQ(ReadLnStream(&lines, end, 0), "third");

  TForwardOnlyStream numbers("12 34\n2.5;x");
  // The blank after 12 is consumed, so the second call starts at 34, which the LF ends.
  EXPECT_EQ(ScanStreamDecimal(&numbers), 12);
  EXPECT_EQ(ScanStreamDecimal(&numbers), 34);
  EXPECT_DOUBLE_EQ(ScanStreamFPNum(&numbers, true, 1), 2.5);
  TForwardOnlyStream found("abc;def");
  EXPECT_TRUE(FindInStream(&found, ';'));
  EXPECT_EQ(Rest(found), "def");
}

// The same through a named pipe, with a writer on another thread.
TEST(StreamsText, ReadLnStreamOnANamedPipe) {
  const String path = TempPath("fifo");
  // Removes anything left from an earlier run, since mkfifo fails when the path exists.
  std::filesystem::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // Opening a FIFO blocks until the other end is opened too, so the writer has to run on its own
  // thread.
  std::thread writer([&] {
    plat::TFileStream out(path, plat::fmOpenWrite);
    const String text = "first\nsecond\nthird\n";
    out.Write(text.data(), static_cast<Int64>(text.size()));
  });
  {
    plat::TFileStream in(path, plat::fmOpenRead);
    // Once both ends are open the writer sends 19 bytes, which the pipe buffer holds, and closes;
    // joining here means the reader gets all three lines and then end of file.
    writer.join();
    bool end = false;
    EXPECT_EQ(ReadLnStream(&in, end, 0), "first");
    EXPECT_EQ(ReadLnStream(&in, end, 0), "second");
    EXPECT_EQ(ReadLnStream(&in, end, 0), "third");
  }
  std::filesystem::remove(path);
}
