// Text files, untyped files and files of records: reading and writing them, line ends,
// numbers, and the platform's error codes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/files_helpers.h"

using namespace plat;
using namespace files_test;
namespace fs = std::filesystem;

namespace {

// Reads from the start until Eof with ReadLn, one string per line without its end, then closes; an
// empty file gives no lines.
std::vector<String> ReadAllLines(const String& name) {
  TextFile f;
  AssignFile(f, name);
  Reset(f);
  std::vector<String> lines;
  while (!Eof(f)) {
    String s;
    ReadLn(f, s);
    lines.push_back(s);
  }
  CloseFile(f);
  return lines;
}

}  // namespace

TEST_F(FilesTest, TextLinesAcceptEveryLineEnd) {
  struct Case {
    std::string bytes;
    std::vector<String> lines;
  } cases[] = {
      {"", {}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\n", {"a"}},
      {"a\r", {"a"}},
      {"\n\r\n\r", {"", "", ""}},
      {"x\n\ry\t \x01\xff", {"x", "", "y\t \x01\xff"}},
  };
  // CR LF, lone CR and lone LF each end one line, and a final line end adds no empty line; "\n\r"
  // counts as two ends, so "x\n\ry" has an empty line between; tab, control bytes and high bytes
  // stay in the text.
  for (const Case& c : cases) EXPECT_EQ(ReadAllLines(Make("t.txt", c.bytes)), c.lines) << c.bytes;

  // A CR LF split by the end of the read buffer is still one line end, at either size.
  for (size_t head : {size_t{65535}, size_t{65536}, size_t{65536 * 2 - 1}}) {
    // The CR sits at byte offset head: 65535, 65536 and 131071, so the pair falls on both sides of
    // 64 KiB multiples.
    std::string big(head, 'a');
    auto lines = ReadAllLines(Make("big.txt", big + "\r\nb"));
    ASSERT_EQ(lines.size(), 2u) << head;
    EXPECT_EQ(lines[0].size(), head);
    EXPECT_EQ(lines[1], "b");
  }
}

TEST_F(FilesTest, TextErrorCodes) {
  String name = Make("t.txt", "only\n");
  TextFile f;
  ExpectCode(
      102, [&] { Reset(f); }, "unassigned");
  AssignFile(f, name);
  ExpectCode(
      103, [&] { Eof(f); }, "not open");
  ExpectCode(
      103, [&] { CloseFile(f); }, "close when closed");
  Reset(f);
  ExpectCode(
      105, [&] { WriteLn(f, "x"); }, "write to input");
  String s;
  ReadLn(f, s);
  EXPECT_TRUE(Eof(f));
  // Once the only line is read, ReadLn with or without a target and Read of a char all fail with
  // the same code.
  ExpectCode(
      100, [&] { ReadLn(f, s); }, "ReadLn past end");
  ExpectCode(
      100, [&] { ReadLn(f); }, "skip past end");
  Char c;
  ExpectCode(
      100, [&] { Read(f, c); }, "Read char past end");
  CloseFile(f);

  struct OpenCase {
    String name;
    void (*open)(TextFile&);
    Integer code;
    const char* what;
  } opens[] = {
      {Path("missing.txt"), Reset, 2, "Reset of a missing file"},
      {Path("missing.txt"), Append, 2, "Append to a missing file"},
      {Path("nodir/x.txt"), Reset, 3, "Reset in a missing folder"},
      {Path("nodir/x.txt"), Rewrite, 3, "Rewrite in a missing folder"},
      {dir.string(), Reset, 5, "Reset of a folder"},
      {dir.string(), Rewrite, 5, "Rewrite of a folder"},
  };
  for (const OpenCase& o : opens) {
    TextFile g;
    AssignFile(g, o.name);
    ExpectCode(
        o.code, [&] { o.open(g); }, o.what);
  }

  // f is still assigned to t.txt, so Rewrite reopens it for output, where reading fails.
  Rewrite(f);
  ExpectCode(
      104, [&] { ReadLn(f, s); }, "read from output");
  CloseFile(f);
}

TEST_F(FilesTest, TextWriteAppendAndResetAgain) {
  String name = Make("out.txt", "old");
  TextFile f;
  AssignFile(f, name);
  Rewrite(f);
  Write(f, "a");
  WriteLn(f, "b");
  WriteLn(f);
  Flush(f);
  std::string big(100000, 'x');  // larger than the buffer: written through
  WriteLn(f, big);
  EXPECT_EQ(Slurp(name), "old") << "the old file stays until the new one is closed";
  CloseFile(f);
  // The file now holds only the new text: "ab", an empty line, then the big line.
  EXPECT_EQ(Slurp(name), "ab\n\n" + big + "\n");

  // Append reopens the closed file at its end, so the three lines stay and "tail" is the fourth.
  Append(f);
  WriteLn(f, "tail");
  CloseFile(f);
  std::vector<String> lines = ReadAllLines(name);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3], "tail");

  // Reset of an open file starts reading again from the top.
  Reset(f);
  String s;
  ReadLn(f, s);
  ReadLn(f, s);
  // After two lines, Reset goes back to the first, "ab".
  Reset(f);
  ReadLn(f, s);
  EXPECT_EQ(s, "ab");
  CloseFile(f);

  {
    TextFile g;  // destroyed open: flushed, not lost
    AssignFile(g, Path("forgotten.txt"));
    Rewrite(g);
    WriteLn(g, "kept");
  }
  EXPECT_EQ(Slurp(Path("forgotten.txt")), "kept\n");
}

TEST_F(FilesTest, TextWriteErrorIsReportedOnClose) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TextFile f;
  AssignFile(f, "/dev/full");
  Rewrite(f);
  // Writes to /dev/full fail for lack of space; the short line stays buffered, so the failure
  // shows only at CloseFile, which closes the file anyway.
  WriteLn(f, "lost");
  ExpectCode(
      101, [&] { CloseFile(f); }, "close after a failed write");
  ExpectCode(
      103, [&] { CloseFile(f); }, "closed even so");
  Rewrite(f);
  ExpectCode(
      101, [&] { Write(f, std::string(200000, 'x')); }, "a large write fails at once");
}

TEST_F(FilesTest, TextReadNumbers) {
  TextFile f;
  // Read skips spaces, tabs and line ends between numbers; "$1F" is hexadecimal 31 and "+3" gives
  // 3. Among the doubles "-.25e2" is -25, "1E-400" underflows to 0 and "7." is 7.
  AssignFile(f, Make("n.txt", "  12\t-7\r\n$1F +3  1.5 -.25e2 1E-400 7.\n\n 2x"));
  Reset(f);
  Integer i;
  Double d;
  Read(f, i);
  EXPECT_EQ(i, 12);
  Read(f, i);
  EXPECT_EQ(i, -7);
  Read(f, i);
  EXPECT_EQ(i, 31);
  Read(f, i);
  EXPECT_EQ(i, 3);
  // " 1.5" still follows on this line.
  EXPECT_FALSE(Eoln(f));
  Read(f, d);
  EXPECT_EQ(d, 1.5);
  Read(f, d);
  EXPECT_EQ(d, -25.0);
  Read(f, d);
  EXPECT_EQ(d, 0.0);
  Read(f, d);
  EXPECT_EQ(d, 7.0);
  EXPECT_TRUE(Eoln(f)) << "the byte after a number stays unread";
  // Read skips the two line ends and the space and meets "2x", not a whole number; after the
  // failure nothing is left.
  ExpectCode(
      106, [&] { Read(f, i); }, "2x");
  ExpectCode(
      100, [&] { Read(f, i); }, "nothing left");
  CloseFile(f);

  struct Bad {
    std::string text;
    bool asInteger;
  } bad[] = {{"2147483648", true}, {"1.0", true},  {"$", true},    {"-", true},     {"1e", false},
             {".", false},         {"1,5", false}, {"inf", false}, {"0x10", false}, {"1e999", false}};
  for (const Bad& b : bad) {
    AssignFile(f, Make("bad.txt", b.text));
    Reset(f);
    ExpectCode(
        106, [&] { b.asInteger ? Read(f, i) : Read(f, d); }, b.text.c_str());
    CloseFile(f);
  }
  // The lowest 32-bit value is accepted, and "$FFFFFFFF" sets all 32 bits, read back as -1.
  AssignFile(f, Make("edge.txt", "-2147483648 $FFFFFFFF"));
  Reset(f);
  Read(f, i);
  EXPECT_EQ(i, INT32_MIN);
  Read(f, i);
  EXPECT_EQ(i, -1);
  CloseFile(f);
}

TEST_F(FilesTest, UntypedBlocks) {
  String name = Path("blocks.bin");
  File f;
  AssignFile(f, name);
  // With records of 4 bytes, the first BlockWrite writes bytes 0 to 15 and the second one record
  // from offset 16, "xy" and two zero bytes of the array: 5 records, 20 bytes.
  Rewrite(f, 4);
  const char data[20] = "0123456789ABCDEFxy";  // five records, the last "xy" and two zeros
  BlockWrite(f, data, 4);
  Integer done = -1;
  BlockWrite(f, data + 16, 1, done);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(FileSize(f), 5);
  EXPECT_EQ(FilePos(f), 5);
  CloseFile(f);
  EXPECT_EQ(fs::file_size(name), 20u);

  Byte saved = FileMode;
  // FileMode 0 makes this Reset open for reading only; it is restored at once as the setting is
  // global.
  FileMode = 0;
  Reset(f, 4);
  FileMode = saved;
  char buf[32] = {};
  Seek(f, 3);
  // Seek 3 is byte 12; of four records asked for only two remain, "CDEF" and "xy\0\0", and done
  // reports 2.
  BlockRead(f, buf, 4, done);
  EXPECT_EQ(done, 2);
  EXPECT_EQ(std::string(buf, 8), std::string("CDEFxy\0\0", 8));
  EXPECT_TRUE(Eof(f));
  Seek(f, 4);
  // At record 4 one record remains, so asking for two without a count variable is an error rather
  // than a short read.
  ExpectCode(
      100, [&] { BlockRead(f, buf, 2); }, "short read without count");
  ExpectCode(
      105, [&] { BlockWrite(f, buf, 1); }, "write to a read-only open");
  ExpectCode(
      131, [&] { Seek(f, -1); }, "negative seek");
  CloseFile(f);
  ExpectCode(
      103, [&] { FilePos(f); }, "closed");
  ExpectCode(
      87, [&] { Reset(f, 0); }, "record size 0");

  File missing;
  AssignFile(missing, Path("none.bin"));
  ExpectCode(
      2, [&] { Reset(missing); }, "missing");
}

TEST_F(FilesTest, TypedRecordsRoundTrip) {
  struct TBlock {
    int32_t Count;
    std::array<double, 511> Values;
  };
  // 4 bytes of Count and 511 doubles make 4092 bytes, padded to 4096 so the doubles stay aligned.
  static_assert(sizeof(TBlock) == 4096);
  TypedFile<TBlock> f;
  AssignFile(f, Path("records.dat"));
  Rewrite(f);
  for (int r = 0; r < 3; ++r) {
    TBlock b{};
    b.Count = r;
    b.Values[510] = r + 0.5;
    Write(f, b);
  }
  CloseFile(f);
  EXPECT_EQ(fs::file_size(Path("records.dat")), 3u * 4096);

  Reset(f);
  // FileSize counts records, not bytes.
  EXPECT_EQ(FileSize(f), 3);
  Seek(f, 2);
  TBlock b{};
  Read(f, b);
  EXPECT_EQ(b.Count, 2);
  EXPECT_EQ(b.Values[510], 2.5);
  EXPECT_TRUE(Eof(f));
  ExpectCode(
      100, [&] { Read(f, b); }, "past the last record");
  Seek(f, 0);
  Read(f, b);
  EXPECT_EQ(b.Count, 0);
  EXPECT_EQ(FilePos(f), 1);
  Seek(f, 1);
  b.Count = 42;
  // Position 1 is overwritten in place, so the size stays three records.
  Write(f, b);  // overwrites in place
  CloseFile(f);
  Reset(f);
  Seek(f, 1);
  Read(f, b);
  EXPECT_EQ(b.Count, 42);
  EXPECT_EQ(FileSize(f), 3);
  CloseFile(f);
}
