// Text-file routines and the ASC header reader.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/shared/size_limit_helpers.h"
#include "qelcore/Qel_filesys.h"

using namespace Qel_filesys;
using plat::Integer;
using plat::String;

namespace {

// Creates the shared output folder on every call, so any test may be the first to write there; the
// "filesys_" prefix sets this suite's files apart from other suites' files in the same folder.
String TempPath(const String& Name) {
  std::filesystem::create_directories(QEL_TEST_OUT_DIR);
  return String(QEL_TEST_OUT_DIR) + "/filesys_" + Name;
}

// Binary mode with truncation writes exactly the given bytes with no line-end translation, so a
// name reused per case, such as "bom.txt" or "crlf_in.txt", always starts from that case's bytes
// alone.
String MakeFile(const String& Name, const String& Bytes) {
  String path = TempPath(Name);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << Bytes;
  return path;
}

// Reads in binary mode so that CR and LF bytes compare exactly against the expected strings.
String FileBytes(const String& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

// The file is removed first, so the first append has to create it. The expected bytes show that
// each appended line gets an LF, and that an empty list entry becomes a blank line.
TEST(TextFiles, AppendCreatesThenExtends) {
  const String path = TempPath("append.txt");
  std::filesystem::remove(path);
  AppendToTextFile(path, "first");
  plat::TStringList list;
  list.Add("second");
  list.Add("");
  list.Add("third");
  AppendToTextFile(path, &list);
  // A null list appends nothing: the expected bytes have no extra line for it.
  AppendToTextFile(path, static_cast<const plat::TStrings*>(nullptr));
  EXPECT_EQ(FileBytes(path), "first\nsecond\n\nthird\n");

  // A missing directory is not created: the append throws EInOutError instead.
  EXPECT_THROW(AppendToTextFile(TempPath("no/such/dir.txt"), "x"), plat::EInOutError);
}

// The file is made read-only, so an append that cannot open it must throw and must still leave
// "keep me\n" byte for byte.
TEST(TextFiles, AppendNeverTruncatesAFileItCannotOpen) {
  const String path = MakeFile("readonly.txt", "keep me\n");
  chmod(path.c_str(), 0444);
  // Permissions do not bind the super-user: a child process tries as an ordinary user.
  pid_t pid = fork();
  // Child exit codes: 0 means EInOutError was thrown as wanted, 1 means the append went through,
  // and 2 means dropping to user 65534 failed.
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child leaves through _exit, so none of the parent's test-framework state or exit
    // handling runs a second time in the copy.
    if (geteuid() == 0 && setuid(65534) != 0) _exit(2);
    try {
      AppendToTextFile(path, "x");
    } catch (const plat::EInOutError&) {
      _exit(0);
    }
    _exit(1);
  }
  int status = -1;
  waitpid(pid, &status, 0);
  // Write permission is restored before the checks, so a later MakeFile on this name can truncate
  // the file again.
  chmod(path.c_str(), 0644);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(FileBytes(path), "keep me\n");
}

TEST(TextFiles, ReadLastNLines) {
  // "five" mixes LF, CR LF and a lone CR, and has no final line end. Every one of these counts as
  // a break, which gives 5 lines: a b c d e.
  const String five = MakeFile("five.txt", "a\nb\r\nc\rd\ne");
  const String one = MakeFile("one.txt", "a\n");
  const String none = MakeFile("none.txt", "");
  struct Case {
    String Path;
    Integer N;
    std::vector<String> Lines;
    Integer Count;
  };
  // When N exceeds the line count, the result still has N entries, padded at the front with empty
  // strings (one.txt, N 3 gives "", "", "a"). N of 0 or below gives an empty result. The count
  // argument always receives the file's total line count.
  const Case cases[] = {
      {five, 3, {"c", "d", "e"}, 5},
      {five, 5, {"a", "b", "c", "d", "e"}, 5},
      {five, 1, {"e"}, 5},
      {one, 3, {"", "", "a"}, 1},
      {none, 2, {"", ""}, 0},
      {five, 0, {}, 5},
      {five, -4, {}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Path << " n " << c.N);
    Integer count = -1;
    EXPECT_EQ(ReadLastNLinesOfTextFile(c.Path, c.N, count), c.Lines);
    EXPECT_EQ(count, c.Count);
  }

  // The open-file form leaves the file at its start.
  plat::TextFile f;
  // The file is only assigned here, not opened. After the call, ReadLn returns "a", so the routine
  // leaves the file open at its start.
  plat::AssignFile(f, five);
  Integer count = 0;
  EXPECT_EQ(ReadLastNLinesOfTextFile(f, 2, count), (std::vector<String>{"d", "e"}));
  String line;
  plat::ReadLn(f, line);
  EXPECT_EQ(line, "a");
  plat::CloseFile(f);

  EXPECT_THROW(ReadLastNLinesOfTextFile(TempPath("missing.txt"), 2, count), plat::EInOutError);

  // A count whose result cannot be held is refused before anything is made, and the
  // lines are still counted.
  count = -1;
  // 2147483647 is the largest 32-bit Integer. The count still comes back as 5, which shows that
  // the lines are counted before the request is refused.
  EXPECT_THROW(ReadLastNLinesOfTextFile(five, 2147483647, count), EQELFileSysError);
  EXPECT_EQ(count, 5);
}

// 2500 lines give reports at 1000 and 2000 only, with no report at the end. Sender is null and
// Percent is 0 on every report.
TEST(TextFiles, CountLinesReportsEveryThousandLines) {
  String text;
  for (int i = 0; i < 2500; ++i) text += "line\n";
  const String path = MakeFile("2500.txt", text);
  std::vector<double> reports;
  auto feedback = [&](plat::TObject* Sender, double State, double Percent) {
    EXPECT_EQ(Sender, nullptr);
    EXPECT_EQ(Percent, 0.0);
    reports.push_back(State);
  };
  EXPECT_EQ(CountLinesInTextFile(path, feedback), 2500);
  EXPECT_EQ(reports, (std::vector<double>{1000, 2000}));
  // A last line without an LF still counts ("a\nb" is 2), and a null feedback is accepted.
  EXPECT_EQ(CountLinesInTextFile(MakeFile("nolf.txt", "a\nb"), nullptr), 2);

  plat::TextFile f;
  plat::AssignFile(f, path);
  EXPECT_EQ(CountLinesInTextFile(f, nullptr), 2500);
  // The open-file form rewinds after counting, so the file is not at its end.
  EXPECT_FALSE(plat::Eof(f));  // reset to the start
  plat::CloseFile(f);
}

TEST(TextFiles, DetectStringInFile) {
  // These offsets fit a 1-based position over the text with its CR and LF left out. In
  // "abcxbzZed", "z" is 6th, "Z" is 7th and "bc" starts at 2. Maximum bounds the search: with 5,
  // the "z" at 6 is not found (0); with 6, it is. No match and an empty text both give 0.
  const String path = MakeFile("detect.txt", "abc\r\nxbz\nZed\n");
  struct Case {
    String Text;
    bool IgnoreCase;
    Integer Maximum;
    Integer Offset;
  };
  const Case cases[] = {
      {"z", false, 100, 6}, {"z", false, 5, 0},    {"z", false, 6, 6},   {"Z", false, 100, 7},
      {"ZE", true, 100, 7}, {"bc", false, 100, 2}, {"q", false, 100, 0}, {"", false, 100, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Text << " max " << c.Maximum);
    EXPECT_EQ(DetectStringInFile(path, c.Text, c.IgnoreCase, c.Maximum), c.Offset);
  }
}

TEST(TextFiles, FindFirstMatchInTextFile) {
  const String path = MakeFile("match.txt", "alpha\nBeta gamma\nbeta\n");
  String line = "stale";
  EXPECT_EQ(FindFirstMatchInTextFile(path, "beta", false, line), 1);
  EXPECT_EQ(line, "beta");
  EXPECT_EQ(FindFirstMatchInTextFile(path, "GAMMA", true, line), 6);
  EXPECT_EQ(line, "Beta gamma");
  EXPECT_EQ(FindFirstMatchInTextFile(path, "delta", true, line), 0);
  EXPECT_EQ(line, "");
}

TEST(TextFiles, ReadNextWordInTextFile) {
  plat::TextFile f;
  plat::AssignFile(f, MakeFile("words.txt", "  12 345\r\n\tlast\n  "));
  plat::Reset(f);
  // Blanks, TAB, CR and LF all separate words. Once the words run out, each further call returns
  // "", even with trailing blanks left in the file.
  for (const char* word : {"12", "345", "last", "", ""}) EXPECT_EQ(ReadNextWordInTextFile(f), word);
  plat::CloseFile(f);

  plat::AssignFile(f, MakeFile("word_at_end.txt", "tail"));
  plat::Reset(f);
  // A word that ends at end of file, with no separator after it, is still returned whole.
  EXPECT_EQ(ReadNextWordInTextFile(f), "tail");
  EXPECT_EQ(ReadNextWordInTextFile(f), "");
  plat::CloseFile(f);
}

TEST(TextFiles, EnsureCRLFInFile) {
  // A CR already followed by LF is kept, a lone LF is copied as it is, every lone CR gains an LF
  // ("a\r\rb" gains two), and empty input gives an empty output.
  const std::pair<String, String> cases[] = {
      {"a\rb", "a\r\nb"},
      {"a\r", "a\r\n"},
      {"a\r\nb\n", "a\r\nb\n"},  // CR LF kept, a lone LF copied
      {"a\r\rb", "a\r\n\r\nb"},  // every CR gets its LF
      {"", ""},
  };
  const String out = TempPath("crlf_out.txt");
  for (const auto& [in, expected] : cases) {
    EnsureCRLFInFile(MakeFile("crlf_in.txt", in), out);
    EXPECT_EQ(FileBytes(out), expected);
  }

  // Source and target the same file: repaired in place, nothing lost.
  const String same = MakeFile("crlf_same.txt", "one\rtwo\r\nthree");
  // The same path as source and target: "one\rtwo\r\nthree" gains only the LF after "one".
  EnsureCRLFInFile(same, same);
  EXPECT_EQ(FileBytes(same), "one\r\ntwo\r\nthree");

  // The output is removed first, so its absence afterwards shows that a missing source creates
  // nothing.
  std::filesystem::remove(out);
  EXPECT_THROW(EnsureCRLFInFile(TempPath("missing.txt"), out), plat::EInOutError);
  EXPECT_FALSE(std::filesystem::exists(out));

  // A repair in place that fails part-way keeps the input whole.
  std::filesystem::create_directories(TempPath("crlf_dir"));
  // 30000 CRs would grow to 60000 bytes, far past the 1000-byte FileSizeLimit. The checks after
  // the block show the input still whole and in.txt as the folder's only entry.
  const String input(30000, '\r');
  const String file = MakeFile("crlf_dir/in.txt", input);
  {
    save_test::FileSizeLimit limit(1000);
    EXPECT_THROW(EnsureCRLFInFile(file, file), plat::EInOutError);
  }
  EXPECT_EQ(FileBytes(file), input);
  EXPECT_EQ(save_test::FolderEntries(TempPath("crlf_dir")), std::vector<std::string>{"in.txt"});
}

TEST(TextFiles, CheckTextFileType) {
  // The type is chosen from the leading bytes. A lone FF byte is unknown, as is an empty file. FF
  // FE followed by 41 00 is 16-bit little-endian, while FF FE followed by 00 00 is 32-bit
  // little-endian. A 2-byte FF FE file therefore counts as 32-bit.
  const std::pair<String, TTextfileType> cases[] = {
      {String("\xFF", 1), tftUnknown},
      {String("\xFF\xFE\x41\x00", 4), tftUnicode_le},
      {String("\xFF\xFE", 2), tftUnicode4_le},  // the missing bytes count as 0
      {String("\xFF\xFE\x00\x00", 4), tftUnicode4_le},
      {String("\x00\x00\xFE\xFF", 4), tftUnicode4_be},
      {String("\xFE\xFFx", 3), tftUnicode_be},
      {String("\xEF\xBB\xBFtext", 7), tftUTF8},
      {"{\\rtf1", tftRTF},
      {"", tftUnknown},
  };
  for (const auto& [bytes, type] : cases) EXPECT_EQ(CheckTextFileType(MakeFile("bom.txt", bytes)), type);
  EXPECT_THROW(CheckTextFileType(TempPath("missing.txt")), plat::EInOutError);
}

// ---- ASC header ---------------------------------------------------------------------------

namespace {

// The sentinel defaults (status 99, counts -99, all flags true) make any field the reader leaves
// alone show up in the expected values, such as the -99 rows after a column error.
struct THeader {
  Integer Status = 99;
  String Comment;
  Integer Cols = -99, Rows = -99;
  bool Flags[4] = {true, true, true, true};
};

// Reads the same bytes through the file form and the stream form.
std::pair<THeader, THeader> ReadBoth(const String& Bytes, String* StreamRest = nullptr) {
  THeader a, b;
  a.Status = ReadHeaderOfASC(MakeFile("header.asc", Bytes), a.Comment, a.Cols, a.Rows, a.Flags[0], a.Flags[1],
                             a.Flags[2], a.Flags[3]);
  plat::TStringStream s(Bytes);
  b.Status = ReadHeaderOfASC(&s, b.Comment, b.Cols, b.Rows, b.Flags[0], b.Flags[1], b.Flags[2], b.Flags[3]);
  // The stream is drained byte by byte after the header, so the test can see exactly where the
  // stream form stopped reading.
  if (StreamRest != nullptr) {
    char c;
    while (s.Read(&c, 1) == 1) *StreamRest += c;
  }
  return {a, b};
}

// Every line, the last one included, gets EOL appended.
String Join(std::initializer_list<String> Lines, const String& EOL) {
  String text;
  for (const auto& l : Lines) text += l + EOL;
  return text;
}

}  // namespace

TEST(ASCHeader, ReadsTheFourLinesWhateverTheLineEnds) {
  for (const String eol : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(testing::Message() << "line end " << (eol == "\n" ? "LF" : eol == "\r" ? "CR" : "CRLF"));
    String rest;
    auto [file, stream] = ReadBoth(
        Join({"my data", "3\t;nr. of columns", "12\t;nr. of rows", "TRUE FALSE TRUE\t;flags", "x y z"}, eol), &rest);
    for (const THeader& h : {file, stream}) {
      EXPECT_EQ(h.Status, 0);
      EXPECT_EQ(h.Comment, "my data");
      EXPECT_EQ(h.Cols, 3);
      EXPECT_EQ(h.Rows, 12);
      EXPECT_TRUE(h.Flags[0]);
      EXPECT_FALSE(h.Flags[1]);
      EXPECT_TRUE(h.Flags[2]);
      EXPECT_FALSE(h.Flags[3]);
    }
    EXPECT_EQ(rest, "x y z" + eol);  // the stream stands after line 4
  }
}

TEST(ASCHeader, StatusCodes) {
  // A count that cannot be read leaves the file form's argument alone; the stream form
  // reads it as 0 (columns and rows are given for the file form, then the stream form).
  struct Case {
    String Text;
    Integer Status;
    Integer Cols, Rows, StreamCols, StreamRows;
    bool Flags[4];
  };
  const Case cases[] = {
      {"c\n2\t;\n5\t;\nfalse  false false TRUE\t;x\n", 0, 2, 5, 2, 5, {false, false, false, true}},
      {"c\n2\t;\n5\t;\nFALSE FALSE FALSE FALSE\t;x\n", 0, 2, 5, 2, 5, {false, false, false, false}},
      {"c\n2\n5\nTRUE TRUE TRUE\n", 0, 2, 5, 2, 5, {true, true, true, false}},
      {"c\n2\t;\n5\t;\nTRUE MAYBE FALSE\n", -3, 2, 5, 2, 5, {true, false, false, false}},
      {"c\n2\t;\n5\t;\nTRUE FALSE\n", -3, 2, 5, 2, 5, {true, false, false, false}},
      {"c\n2\t;\n5\t;\n", -3, 2, 5, 2, 5, {false, false, false, false}},  // no line 4
      {"c\n0\t;\n5\t;\nTRUE TRUE TRUE\n", -1, 0, -99, 0, -99, {true, true, true, true}},
      {"c\n-2\t;\n5\n", -1, -2, -99, -2, -99, {true, true, true, true}},
      {"c\n2\t;\n\nTRUE TRUE TRUE\n", -2, 2, -99, 2, 0, {true, true, true, true}},
      {"c\n2\t;\n0\n", -2, 2, 0, 2, 0, {true, true, true, true}},
      {"c\n", -1, -99, -99, 0, -99, {true, true, true, true}},  // truncated
      {"", -1, -99, -99, 0, -99, {true, true, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    auto [file, stream] = ReadBoth(c.Text);
    EXPECT_EQ(file.Cols, c.Cols);
    EXPECT_EQ(file.Rows, c.Rows);
    EXPECT_EQ(stream.Cols, c.StreamCols);
    EXPECT_EQ(stream.Rows, c.StreamRows);
    for (const THeader& h : {file, stream}) {
      EXPECT_EQ(h.Status, c.Status);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(h.Flags[i], c.Flags[i]) << "flag " << i;
    }
  }
}

TEST(ASCHeader, WhereTheTwoFormsDiffer) {
  // The file form reads the count as a whole word and turns TABs into blanks on line 4;
  // the stream form takes leading digits and needs blanks between the flag words.
  auto [file, stream] = ReadBoth("c\n\t7;cols\n2\nTRUE\tTRUE\tFALSE\n");
  EXPECT_EQ(file.Status, -1);
  EXPECT_EQ(stream.Status, -1);

  // "7;cols" fails as a whole word in the file form (-1). The stream form takes the 7, reads the
  // rows, then stops at the TAB-separated flags (-3).
  std::tie(file, stream) = ReadBoth("c\n7;cols\n2\nTRUE\tTRUE\tFALSE\n");
  EXPECT_EQ(file.Status, -1);
  EXPECT_EQ(stream.Status, -3);
  EXPECT_EQ(stream.Cols, 7);

  // With a plain "7", the file form succeeds, and its second flag is TRUE because the TABs became
  // blanks. The stream form still returns -3.
  std::tie(file, stream) = ReadBoth("c\n7\n2\nTRUE\tTRUE\tFALSE\n");
  EXPECT_EQ(file.Status, 0);
  EXPECT_TRUE(file.Flags[1]);
  EXPECT_EQ(stream.Status, -3);

  THeader h;
  // A missing file throws EInOutError rather than returning a status.
  EXPECT_THROW(ReadHeaderOfASC(TempPath("missing.asc"), h.Comment, h.Cols, h.Rows, h.Flags[0], h.Flags[1], h.Flags[2],
                               h.Flags[3]),
               plat::EInOutError);
}
