#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/shared/size_limit_helpers.h"
#include "platform/plat_files.h"
#include "platform/plat_streams.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::path(QEL_TEST_OUT_DIR) / "platform_files" / info->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  String Path(const String& name) const { return (dir / name).string(); }
  String Make(const String& name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return Path(name);
  }
  static std::string Slurp(const String& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir;
};

template <typename Call>
void ExpectCode(Integer code, Call&& call, const char* what) {
  try {
    call();
    ADD_FAILURE() << what << ": no exception, expected " << code;
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, code) << what << ": " << e.what();
  }
}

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

// A save of Name killed half-way, in a child process.
void KillASaveHalfWay(const String& Name) {
  pid_t pid = ::fork();
  if (pid == 0) {
    TFileReplacer killed;
    if (killed.Open(Name, false) >= 0) (void)!::write(killed.Handle(), "half", 4);
    ::raise(SIGKILL);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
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
  for (const Case& c : cases) EXPECT_EQ(ReadAllLines(Make("t.txt", c.bytes)), c.lines) << c.bytes;

  // A CR LF split by the end of the read buffer is still one line end, at either size.
  for (size_t head : {size_t{65535}, size_t{65536}, size_t{65536 * 2 - 1}}) {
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
  EXPECT_EQ(Slurp(name), "ab\n\n" + big + "\n");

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
  FileMode = 0;
  Reset(f, 4);
  FileMode = saved;
  char buf[32] = {};
  Seek(f, 3);
  BlockRead(f, buf, 4, done);
  EXPECT_EQ(done, 2);
  EXPECT_EQ(std::string(buf, 8), std::string("CDEFxy\0\0", 8));
  EXPECT_TRUE(Eof(f));
  Seek(f, 4);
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
  Write(f, b);  // overwrites in place
  CloseFile(f);
  Reset(f);
  Seek(f, 1);
  Read(f, b);
  EXPECT_EQ(b.Count, 42);
  EXPECT_EQ(FileSize(f), 3);
  CloseFile(f);
}

TEST(FileNames, SplittingAndJoining) {
  struct Case {
    String name, path, dir, file, ext, changed;
  } cases[] = {
      {"/a/b.c/d.txt", "/a/b.c/", "/a/b.c", "d.txt", ".txt", "/a/b.c/d.new"},
      {"/a/b.c/noext", "/a/b.c/", "/a/b.c", "noext", "", "/a/b.c/noext.new"},
      {"rel.tar.gz", "", "", "rel.tar.gz", ".gz", "rel.tar.new"},
      {"/x", "/", "/", "x", "", "/x.new"},
      {"dir/", "dir/", "dir", "", "", "dir/.new"},
      {".bashrc", "", "", ".bashrc", ".bashrc", ".new"},
      {"", "", "", "", "", ".new"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
    EXPECT_EQ(ExtractFileDir(c.name), c.dir) << c.name;
    EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
    EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
    EXPECT_EQ(ChangeFileExt(c.name, ".new"), c.changed) << c.name;
  }
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), "");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a"), "/a");

  EXPECT_EQ(ExpandFileName("/a/./b/../c//d"), "/a/c/d");
  EXPECT_EQ(ExpandFileName("/a/b/.."), "/a");
  EXPECT_EQ(ExpandFileName("/../.."), "/");
  EXPECT_EQ(ExpandFileName("/a/b/"), "/a/b/");
  EXPECT_EQ(ExpandFileName("x/y"), IncludeTrailingPathDelimiter(GetCurrentDir()) + "x/y");
  EXPECT_EQ(ExpandFileName(""), "");
}

TEST_F(FilesTest, FileSystemBasics) {
  String deep = Path("p/q/r");
  EXPECT_TRUE(ForceDirectories(deep + "/"));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_FALSE(FileExists(deep));
  EXPECT_TRUE(ForceDirectories(deep)) << "already there";
  EXPECT_FALSE(ForceDirectories(""));
  EXPECT_FALSE(CreateDir(deep));
  EXPECT_FALSE(RemoveDir(Path("p"))) << "not empty";
  EXPECT_TRUE(RemoveDir(deep));

  String a = Make("a.txt", "abc"), b = Make("b.txt", "x");
  EXPECT_TRUE(FileExists(a));
  EXPECT_FALSE(DirectoryExists(a));
  EXPECT_EQ(FileSize(a), 3);
  EXPECT_EQ(FileSize(Path("none")), -1);
  EXPECT_FALSE(RenameFile(a, b)) << "never replaces";
  EXPECT_EQ(Slurp(b), "x");
  EXPECT_TRUE(RenameFile(a, a));
  EXPECT_TRUE(RenameFile(a, Path("c.txt")));
  EXPECT_FALSE(FileExists(a));
  EXPECT_FALSE(DeleteFile(Path("p"))) << "a folder is not a file";
  EXPECT_TRUE(DeleteFile(b));
  EXPECT_FALSE(DeleteFile(b));

  String old = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(Path("p")));
  EXPECT_EQ(GetCurrentDir(), fs::canonical(Path("p")).string());
  EXPECT_FALSE(SetCurrentDir(Path("none")));
  ASSERT_TRUE(SetCurrentDir(old));
}

TEST_F(FilesTest, DatesAndAttributes) {
  String a = Make("a.txt", "abc"), b = Make("b.txt", "x");
  Integer age = FileAge(a);
  ASSERT_NE(age, -1);
  // 2001-02-03 04:05:06 packed
  Integer packed = (21 << 25) | (2 << 21) | (3 << 16) | (4 << 11) | (5 << 5) | 3;
  EXPECT_EQ(FileSetDate(b, packed), 0);
  EXPECT_EQ(FileAge(b), packed);
  EXPECT_EQ(FileAge(Path("none")), -1);
  EXPECT_EQ(FileAge(dir.string()), -1);
  EXPECT_NE(FileSetDate(b, (21 << 25) | (13 << 21) | (3 << 16)), 0) << "month 13";

  EXPECT_EQ(FileGetAttr(a), faArchive);
  EXPECT_EQ(FileGetAttr(dir.string()), faDirectory);
  EXPECT_EQ(FileGetAttr(Path("none")), -1);
  EXPECT_EQ(FileSetAttr(a, faReadOnly | faArchive), 0);
  EXPECT_EQ(FileGetAttr(a), faReadOnly | faArchive);
  EXPECT_EQ(FileSetAttr(a, faArchive), 0);
  EXPECT_EQ(FileGetAttr(a), faArchive);
  EXPECT_EQ(FileGetAttr(Make(".hid", "")), faHidden | faArchive);
}

TEST_F(FilesTest, SearchWithPatternsAndAttributes) {
  for (const char* n : {"a.txt", "B.TXT", "c.dat", "noext", ".hidden"}) Make(n, "12345");
  fs::create_directory(dir / "sub");
  fs::create_directory_symlink(dir / "sub", dir / "link");

  auto search = [&](const String& pattern, Integer attr) {
    std::vector<String> names;
    TSearchRec r;
    Integer rc = FindFirst(Path(pattern), attr, r);
    while (rc == 0) {
      names.push_back(r.Name);
      rc = FindNext(r);
    }
    EXPECT_EQ(rc, names.empty() ? 2 : 18) << pattern;
    FindClose(r);
    return names;
  };
  using V = std::vector<String>;
  EXPECT_EQ(search("*.txt", faArchive), (V{"B.TXT", "a.txt"}));
  EXPECT_EQ(search("?.DAT", 0), (V{"c.dat"}));
  EXPECT_EQ(search("*", faArchive), (V{"B.TXT", "a.txt", "c.dat", "link", "noext"}));
  EXPECT_EQ(search("*.*", faAnyFile), (V{".", "..", ".hidden", "B.TXT", "a.txt", "c.dat", "link", "noext", "sub"}));
  EXPECT_EQ(search("*.*", faDirectory), (V{".", "..", "B.TXT", "a.txt", "c.dat", "link", "noext", "sub"}));
  EXPECT_EQ(search("a*t*t", 0), (V{"a.txt"}));
  EXPECT_EQ(search("*.x", faAnyFile), V{});
  EXPECT_EQ(search("noext", 0), (V{"noext"}));

  TSearchRec r;
  ASSERT_EQ(FindFirst(Path("link"), faAnyFile, r), 0);
  EXPECT_TRUE(r.Attr & faSymLink);
  EXPECT_FALSE(r.Attr & faDirectory) << "walks must not follow links";
  ASSERT_EQ(FindFirst(Path("c.dat"), faAnyFile, r), 0);
  EXPECT_EQ(r.Size, 5);
  EXPECT_EQ(r.Attr, faArchive);
  EXPECT_EQ(r.Time, FileAge(Path("c.dat")));
  ASSERT_EQ(FindFirst(Path("sub"), faAnyFile, r), 0);
  EXPECT_EQ(r.Attr, faDirectory);
  FindClose(r);
  EXPECT_EQ(FindNext(r), 18);
  EXPECT_EQ(FindFirst(Path("nodir/*"), faAnyFile, r), 3);
}

// ---- replacing a whole file ----

namespace {

const std::string kOld(30000, 'o');  // the user's file, larger than the size limit below

// Writes Bytes through Rewrite of a text file (in pieces, so that large saves fail at a
// write and small ones at the close); false when an error was raised.
bool SaveText(const String& name, const std::string& bytes) {
  try {
    TextFile f;
    AssignFile(f, name);
    Rewrite(f);
    for (size_t at = 0; at < bytes.size(); at += 1000) Write(f, bytes.substr(at, 1000));
    CloseFile(f);
    return true;
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 101);
    return false;
  }
}

bool SaveUntyped(const String& name, const std::string& bytes) {
  try {
    File f;
    AssignFile(f, name);
    Rewrite(f, 1);
    BlockWrite(f, bytes.data(), static_cast<Integer>(bytes.size()));
    CloseFile(f);
    return true;
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 101);
    return false;
  }
}

}  // namespace

TEST_F(FilesTest, AFailedRewriteKeepsTheOldFile) {
  const String name = Make("user.txt", kOld);
  ::chmod(name.c_str(), 0640);
  struct Case {
    const char* what;
    bool (*save)(const String&, const std::string&);
    size_t size;
  } cases[] = {
      {"text, fails at the close", SaveText, 5000},
      {"text, fails at a write", SaveText, 200000},
      {"untyped", SaveUntyped, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string fresh(c.size, 'n');
    {
      save_test::FileSizeLimit limit(1000);
      EXPECT_FALSE(c.save(name, fresh));
    }
    EXPECT_EQ(Slurp(name), kOld);
    EXPECT_EQ(save_test::FolderEntries(dir.string()), std::vector<std::string>{"user.txt"}) << "no stray file";

    EXPECT_TRUE(c.save(name, fresh));
    EXPECT_EQ(Slurp(name), fresh);
    EXPECT_EQ(save_test::ModeOf(name), 0640u) << "the permission bits are kept";
    EXPECT_EQ(save_test::FolderEntries(dir.string()), std::vector<std::string>{"user.txt"});
    Make("user.txt", kOld);
  }
}

TEST_F(FilesTest, AnAbandonedRewriteKeepsTheOldFile) {
  const String name = Make("user.txt", kOld);
  // A write error caught by the writer, which then closes the file: reported again there.
  {
    TextFile f;
    AssignFile(f, name);
    Rewrite(f);
    save_test::FileSizeLimit limit(1000);
    EXPECT_THROW(Write(f, std::string(100000, 'n')), EInOutError);
    ExpectCode(
        101, [&] { CloseFile(f); }, "close after a caught write error");
  }
  // An exception on its way out of a half-written save: the destructor drops the file.
  try {
    TextFile f;
    AssignFile(f, name);
    Rewrite(f);
    WriteLn(f, "half");
    File g;
    AssignFile(g, name);
    Rewrite(g, 1);
    BlockWrite(g, "half", 4);
    throw std::runtime_error("the save went wrong");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Slurp(name), kOld);
  EXPECT_EQ(save_test::FolderEntries(dir.string()), std::vector<std::string>{"user.txt"});
}

TEST_F(FilesTest, RewriteThroughALinkReplacesItsTarget) {
  fs::create_directory(dir / "real");
  const String target = Make("real/data.txt", kOld);
  ::chmod(target.c_str(), 0600);
  fs::create_symlink("real/data.txt", dir / "link.txt");
  fs::create_symlink("real/new.txt", dir / "dangling.txt");

  EXPECT_TRUE(SaveText(Path("link.txt"), "new"));
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(Slurp(target), "new");
  EXPECT_EQ(save_test::ModeOf(target), 0600u);
  // A link to a file not yet there: the file is made where the link points.
  EXPECT_TRUE(SaveUntyped(Path("dangling.txt"), "made"));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.txt"));
  EXPECT_EQ(Slurp(Path("real/new.txt")), "made");
  EXPECT_EQ(save_test::FolderEntries((dir / "real").string()), (std::vector<std::string>{"data.txt", "new.txt"}));
}

TEST_F(FilesTest, RewriteRespectsPermissions) {
  // A new file gets what a plain create gives.
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_TRUE(SaveText(Path("new.txt"), "x"));
  EXPECT_EQ(save_test::ModeOf(Path("new.txt")), 0666u & ~mask);
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";

  // A read-only file stays as it is, though its folder would take a new one.
  const String locked = Make("locked.txt", kOld);
  ::chmod(locked.c_str(), 0444);
  TextFile f;
  AssignFile(f, locked);
  ExpectCode(
      5, [&] { Rewrite(f); }, "rewrite of a read-only file");
  EXPECT_EQ(Slurp(locked), kOld);

  // A folder that takes no new file: a writable file in it is written in place.
  fs::create_directory(dir / "closed");
  const String inside = Make("closed/in.txt", kOld);
  ::chmod((dir / "closed").c_str(), 0555);
  EXPECT_TRUE(SaveText(inside, "in place"));
  EXPECT_EQ(Slurp(inside), "in place");
  TextFile g;
  AssignFile(g, Path("closed/other.txt"));
  ExpectCode(
      5, [&] { Rewrite(g); }, "a new file in a closed folder");
  ::chmod((dir / "closed").c_str(), 0755);
}

// ---- saves onto special targets ----

namespace {

// The savers of whole files, each giving "" or the message of the error it raised.
struct TSaver {
  const char* what;
  std::string (*save)(const String& name, const std::string& bytes);
};

// What Save raised, or "" when it returned.
template <typename F>
std::string Raised(F Save) {
  try {
    Save();
    return "";
  } catch (const Exception& e) {
    return e.what();
  }
}

std::string TrySaveText(const String& name, const std::string& bytes) {
  return Raised([&] {
    TextFile f;
    AssignFile(f, name);
    Rewrite(f);
    Write(f, bytes);
    CloseFile(f);
  });
}

std::string TrySaveUntyped(const String& name, const std::string& bytes) {
  return Raised([&] {
    File f;
    AssignFile(f, name);
    Rewrite(f, 1);
    BlockWrite(f, bytes.data(), static_cast<Integer>(bytes.size()));
    CloseFile(f);
  });
}

std::string TrySaveStream(const String& name, const std::string& bytes) {
  return Raised([&] {
    TMemoryStream m;
    m.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
    m.SaveToFile(name);
  });
}

const TSaver kSavers[] = {{"text", TrySaveText}, {"untyped", TrySaveUntyped}, {"stream", TrySaveStream}};

struct stat LinkStat(const String& name) {
  struct stat st {};
  ::lstat(name.c_str(), &st);
  return st;
}

}  // namespace

TEST_F(FilesTest, ASaveOntoALoopOfLinksFailsAndKeepsTheLinks) {
  fs::create_symlink("b", dir / "a");
  fs::create_symlink("a", dir / "b");
  fs::create_symlink("self", dir / "self");
  for (const TSaver& s : kSavers)
    for (const char* name : {"a", "b", "self"}) {
      std::string error = s.save(Path(name), "new");
      EXPECT_NE(error.find("Too many levels of symbolic links"), std::string::npos)
          << s.what << " " << name << ": " << error;
    }
  TextFile f;
  AssignFile(f, Path("a"));
  ExpectCode(
      3, [&] { Rewrite(f); }, "text onto a loop");
  EXPECT_EQ(fs::read_symlink(dir / "a"), "b");
  EXPECT_EQ(fs::read_symlink(dir / "b"), "a");
  EXPECT_EQ(fs::read_symlink(dir / "self"), "self");
  EXPECT_EQ(save_test::FolderEntries(dir.string()), (std::vector<std::string>{"a", "b", "self"}));
}

TEST_F(FilesTest, ASaveOntoANamedPipeNeverWaitsForAReader) {
  const String pipe = Path("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string outcome = save_test::RunInChild([&] {
    // No reader: a clear failure at once, small save or large.
    for (const TSaver& s : kSavers)
      for (size_t size : {size_t{50}, size_t{200000}})
        EXPECT_FALSE(s.save(pipe, std::string(size, 'p')).empty()) << s.what << " " << size << " bytes reported saved";
    TextFile f;
    AssignFile(f, pipe);
    ExpectCode(
        109, [&] { Rewrite(f); }, "text onto a pipe without a reader");
    File g;
    AssignFile(g, pipe);
    ExpectCode(
        109, [&] { Rewrite(g, 1); }, "untyped onto a pipe without a reader");

    // A reader gets every byte, also from a stream opened for reading and writing.
    const std::string bytes(200000, 'r');
    int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_GE(reader, 0);
    pid_t writer = ::fork();
    if (writer == 0) ::_exit(TrySaveStream(pipe, bytes).empty() ? 0 : 1);
    std::string got;
    std::vector<char> buf(65536);
    while (got.size() < bytes.size()) {
      ssize_t n = ::read(reader, buf.data(), buf.size());
      if (n > 0)
        got.append(buf.data(), static_cast<size_t>(n));
      else
        ::usleep(1000);
    }
    int status = 0;
    ::waitpid(writer, &status, 0);
    ::close(reader);
    EXPECT_EQ(got, bytes);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save to a reading pipe failed";
    return true;
  });
  EXPECT_EQ(outcome, "");
  EXPECT_TRUE(S_ISFIFO(LinkStat(pipe).st_mode)) << "the pipe stays a pipe";
  EXPECT_EQ(save_test::FolderEntries(dir.string()), std::vector<std::string>{"pipe"});

  // Devices are written as before.
  for (const TSaver& s : kSavers) EXPECT_EQ(s.save("/dev/null", std::string(100000, 'd')), "") << s.what;
  EXPECT_TRUE(S_ISCHR(LinkStat("/dev/null").st_mode));
}

namespace {

// A process that reads the pipe Pipe: it opens it, and once it has (the call returns then),
// reads until the writer closes it, or only QuitAfter bytes when that is not 0, and quits.
// It exits with 0 when what it read is Expected, or its first QuitAfter bytes.
pid_t StartPipeReader(const String& Pipe, const std::string& Expected, size_t QuitAfter = 0) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    // Without waiting for a writer; until one comes and goes, poll reports no end.
    const int fd = ::open(Pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    (void)!::write(ready[1], "r", 1);
    if (fd < 0) ::_exit(2);
    const size_t want = QuitAfter > 0 ? QuitAfter : Expected.size() + 1;
    std::string got;
    std::vector<char> buf(65536);
    while (got.size() < want) {
      struct pollfd p = {fd, POLLIN, 0};
      if (::poll(&p, 1, qeltest::kHangSeconds * 1000) <= 0) ::_exit(3);  // a guard: no writer came
      const ssize_t n = ::read(fd, buf.data(), std::min(buf.size(), want - got.size()));
      if (n == 0) break;  // the writer closed the pipe
      if (n > 0) got.append(buf.data(), static_cast<size_t>(n));
    }
    ::_exit(got == Expected.substr(0, QuitAfter > 0 ? QuitAfter : Expected.size()) ? 0 : 1);
  }
  ::close(ready[1]);
  char c;
  (void)!::read(ready[0], &c, 1);
  ::close(ready[0]);
  return pid;
}

int ExitCodeOf(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// Saves of 1 MB onto a pipe whose reader reads everything: each reaches it whole. The pipe
// is opened once, so the reader never sees its end before the save's last byte.
TEST_F(FilesTest, ASaveOntoANamedPipeReachesItsReaderWhole) {
  const String pipe = Path("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string outcome = save_test::RunInChild([&] {
    for (const TSaver& s : kSavers)
      for (int round = 0; round < 5; ++round) {
        std::string bytes(1 << 20, 'a');
        for (size_t i = 0; i < bytes.size(); i += 997) bytes[i] = static_cast<char>('b' + (i + round) % 20);
        const pid_t reader = StartPipeReader(pipe, bytes);
        EXPECT_EQ(s.save(pipe, bytes), "") << s.what << ", save " << round;
        EXPECT_EQ(ExitCodeOf(reader), 0) << s.what << ", save " << round << ": the reader did not get every byte";
      }
    return true;
  });
  EXPECT_EQ(outcome, "");
  EXPECT_EQ(save_test::FolderEntries(dir.string()), std::vector<std::string>{"pipe"});
}

// A reader that quits after 1,000 bytes: the save fails as a failed write, and the program
// goes on. SIGPIPE, which the system raises at such a write, is taken back: the thread's
// mask and the handling of the signal stay as they were, and a SIGPIPE that the program
// itself had pending stays pending.
TEST_F(FilesTest, AReaderThatQuitsFailsTheSaveAndTheProgramLives) {
  const String pipe = Path("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string bytes(1 << 20, 'q');
  std::string outcome = save_test::RunInChild([&] {
    sigset_t maskBefore, maskAfter, pending;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &maskBefore);
    for (const TSaver& s : kSavers) {
      const pid_t reader = StartPipeReader(pipe, bytes, 1000);
      EXPECT_NE(s.save(pipe, bytes), "") << s.what << ": reported saved";
      EXPECT_EQ(ExitCodeOf(reader), 0) << s.what;
      ::pthread_sigmask(SIG_BLOCK, nullptr, &maskAfter);
      EXPECT_EQ(sigismember(&maskAfter, SIGPIPE), sigismember(&maskBefore, SIGPIPE)) << s.what;
      ::sigpending(&pending);
      EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << s.what << ": a SIGPIPE was left pending";
    }
    struct sigaction handling {};
    ::sigaction(SIGPIPE, nullptr, &handling);
    EXPECT_EQ(handling.sa_handler, SIG_DFL) << "the handling of SIGPIPE changed";

    // The program's own SIGPIPE, held back and pending, is still there after the save.
    sigset_t onlyPipe;
    sigemptyset(&onlyPipe);
    sigaddset(&onlyPipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &onlyPipe, nullptr);
    ::raise(SIGPIPE);
    const pid_t reader = StartPipeReader(pipe, bytes, 1000);
    EXPECT_NE(TrySaveStream(pipe, bytes), "");
    EXPECT_EQ(ExitCodeOf(reader), 0);
    ::sigpending(&pending);
    EXPECT_TRUE(sigismember(&pending, SIGPIPE)) << "the program's own SIGPIPE was taken";
    struct timespec zero {};
    EXPECT_EQ(::sigtimedwait(&onlyPipe, nullptr, &zero), SIGPIPE);
    ::pthread_sigmask(SIG_SETMASK, &maskBefore, nullptr);
    return true;
  });
  EXPECT_EQ(outcome, "");
  EXPECT_TRUE(S_ISFIFO(LinkStat(pipe).st_mode));
}

// A file with a second name (a hard link): the save writes the finished content over the
// file, so that both names still share it. A failed save leaves both with the old content.
TEST_F(FilesTest, ASaveKeepsHardLinks) {
  const String a = Make("a.txt", "old text"), b = Path("b.txt");
  ASSERT_EQ(::link(a.c_str(), b.c_str()), 0);
  const ino_t inode = LinkStat(a).st_ino;
  std::string last = "old text";
  for (const TSaver& s : kSavers)
    for (const String& name : {a, b}) {
      last = std::string("new text by ") + s.what + " through " + ExtractFileName(name);
      EXPECT_EQ(s.save(name, last), "") << s.what;
      EXPECT_EQ(Slurp(a), last);
      EXPECT_EQ(Slurp(b), last);
      EXPECT_EQ(LinkStat(a).st_nlink, 2u) << s.what;
      EXPECT_EQ(LinkStat(b).st_ino, inode) << s.what;
    }
  {
    save_test::FileSizeLimit limit(1000);
    EXPECT_FALSE(SaveText(a, std::string(5000, 'n')));
  }
  EXPECT_EQ(Slurp(b), last);
  EXPECT_EQ(save_test::FolderEntries(dir.string()), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// Someone else's file in a sticky folder, writable by the saver: the rename may not
// replace it, so it is written in place.
TEST(SaveInPlace, AnotherUsersFileInAStickyFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to own the file as one user and save it as another";
  save_test::OpenScratch scratch;
  const String folder = scratch / "shared";
  ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
  const String name = folder + "/theirs.txt";
  std::ofstream(name, std::ios::binary) << "old contents";
  ASSERT_EQ(::chown(name.c_str(), 4321, 4321), 0);
  ASSERT_EQ(::chmod(name.c_str(), 0666), 0);

  std::string outcome = save_test::RunInChild([&] {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return false;
    for (const TSaver& s : kSavers) {
      const std::string fresh = std::string("saved by ") + s.what;
      EXPECT_EQ(s.save(name, fresh), "") << s.what;
      std::ifstream in(name, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), fresh) << s.what;
    }
    return true;
  });
  if (outcome == "skip") GTEST_SKIP() << "the system refuses to drop to user 65534";
  EXPECT_EQ(outcome, "");
  struct stat st = LinkStat(name);
  EXPECT_EQ(st.st_uid, 4321u) << "the owner stays";
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  EXPECT_EQ(save_test::FolderEntries(folder), std::vector<std::string>{"theirs.txt"}) << "no stray file";
}

// A bind-mounted file (as a container's /etc/hosts): the rename finds it busy, so it is
// written in place. The mount lives in a private mount namespace of a child.
TEST(SaveInPlace, ABindMountedFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to bind-mount a file";
  save_test::OpenScratch scratch;
  const String folder = scratch / "etc";
  const String name = folder + "/hosts";
  const String source = scratch / "hosts.real";
  fs::create_directory(folder);
  std::ofstream(name, std::ios::binary) << "mount point";
  std::ofstream(source, std::ios::binary) << "old contents";

  std::string last;
  std::string outcome = save_test::RunInChild([&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(source.c_str(), name.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      std::fprintf(stderr, "bind mount refused: %s\n", std::strerror(errno));
      return false;
    }
    for (const TSaver& s : kSavers) {
      const std::string fresh = std::string("saved by ") + s.what;
      EXPECT_EQ(s.save(name, fresh), "") << s.what;
      std::ifstream in(name, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), fresh) << s.what;
      EXPECT_EQ(save_test::FolderEntries(folder), std::vector<std::string>{"hosts"}) << "no stray file";
    }
    // Too little room for the new bytes where the file lives: the old file is kept, as the
    // room is taken before the old bytes go.
    const String small = scratch / "small", full = folder + "/full";
    fs::create_directory(small);
    std::ofstream(full, std::ios::binary) << "mount point";
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0) {
      std::printf("a small tmpfs was refused (%s): the full-disk case is left out\n", std::strerror(errno));
      return true;
    }
    std::ofstream(small + "/full.real", std::ios::binary) << "old contents";
    EXPECT_EQ(::mount((small + "/full.real").c_str(), full.c_str(), nullptr, MS_BIND, nullptr), 0);
    for (const TSaver& s : kSavers) {
      EXPECT_NE(s.save(full, std::string(512 * 1024, 'n')), "") << s.what;
      std::ifstream in(full, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old contents") << s.what;
    }
    EXPECT_EQ(save_test::FolderEntries(folder), (std::vector<std::string>{"full", "hosts"})) << "no stray file";
    return true;
  });
  if (outcome == "skip") GTEST_SKIP() << "the system refuses a bind mount in a private mount namespace here";
  EXPECT_EQ(outcome, "");
  std::ifstream in(source, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "saved by stream") << "written through the mount";
}

TEST_F(FilesTest, ASaveKeepsExtendedAttributes) {
  const String name = Make("tagged.txt", kOld);
  const char value[] = "kept";
  if (::setxattr(name.c_str(), "user.qel.tag", value, 4, 0) != 0)
    GTEST_SKIP() << "the file system of " << dir << " takes no user extended attributes: " << std::strerror(errno);
  for (const TSaver& s : kSavers) {
    ASSERT_EQ(s.save(name, s.what), "") << s.what;
    char got[16] = {};
    EXPECT_EQ(::getxattr(name.c_str(), "user.qel.tag", got, sizeof got), 4) << s.what;
    EXPECT_STREQ(got, "kept") << s.what;
  }
}

// A save killed while it writes leaves nothing: its temporary file has no name until the
// save commits. Files merely named like temporaries stay, and so does a running save.
TEST_F(FilesTest, AKilledSaveLeavesNothingAndLookalikesStay) {
  const String name = Make("doc.txt", kOld);
  KillASaveHalfWay(name);
  EXPECT_EQ(save_test::FolderEntries(dir.string()), std::vector<std::string>{"doc.txt"});
  const std::vector<std::string> others = {".doc.txt.0123456789abcdef~", ".doc.txt.bak~", ".doc.txt.0123456789ab",
                                           ".other.txt.0123456789abcdef~"};
  for (const std::string& other : others) Make(other, "other");
  TFileReplacer running;
  ASSERT_GE(running.Open(name, false), 0);
  ASSERT_EQ(::write(running.Handle(), "last", 4), 4);

  EXPECT_EQ(TrySaveText(name, "saved"), "");
  EXPECT_EQ(Slurp(name), "saved");
  for (const std::string& other : others) EXPECT_EQ(Slurp(Path(other)), "other") << other;
  EXPECT_EQ(save_test::FolderEntries(dir.string()).size(), others.size() + 1);
  EXPECT_TRUE(running.Commit());
  EXPECT_EQ(Slurp(name), "last");
}

namespace {

// Saves Bytes through a TFileReplacer; false when the save failed.
bool Replace(const String& Name, const std::string& Bytes) {
  TFileReplacer out;
  if (out.Open(Name, false) < 0) return false;
  for (size_t at = 0; at < Bytes.size();) {
    const ssize_t n = ::write(out.Handle(), Bytes.data() + at, std::min<size_t>(Bytes.size() - at, 1 << 20));
    if (n <= 0) {
      out.SetFailed();
      break;
    }
    at += static_cast<size_t>(n);
  }
  return out.Commit();
}

}  // namespace

// Saves of a large file killed at random moments, in the writing, the sync, the close or
// the rename: the file is whole after each (old or new), and what a kill between the name
// and the rename leaves goes with the next saves.
TEST_F(FilesTest, SavesKilledAtRandomMomentsLeaveNothingBehind) {
  const String name = Path("big.bin");
  const std::string bytes[2] = {std::string(8 << 20, 'b'), std::string(8 << 20, 'c')};
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(Replace(name, bytes[0]));
  const auto oneSave = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  std::mt19937 random(83);
  std::uniform_int_distribution<long> moment(0, 2 * oneSave.count());
  for (int kill = 0; kill < 60; ++kill) {
    int running[2];
    ASSERT_EQ(::pipe(running), 0);
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(running[0]);
      (void)!::write(running[1], "r", 1);
      for (int round = 1;; ++round) Replace(name, bytes[round % 2]);
    }
    ::close(running[1]);
    char c;
    EXPECT_EQ(::read(running[0], &c, 1), 1) << "the saving child did not start";
    ::close(running[0]);
    ::usleep(static_cast<useconds_t>(moment(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::string now(bytes[0].size() + 1, '\0');
    std::ifstream in(name, std::ios::binary);
    now.resize(static_cast<size_t>(in.read(now.data(), static_cast<std::streamsize>(now.size())).gcount()));
    EXPECT_TRUE(now == bytes[0] || now == bytes[1]) << "kill " << kill << " left the file cut";
  }
  EXPECT_TRUE(Replace(name, bytes[0]));
  EXPECT_TRUE(Replace(name, bytes[0]));
  EXPECT_EQ(Slurp(name), bytes[0]);
  EXPECT_EQ(save_test::FolderEntries(dir.string()), std::vector<std::string>{"big.bin"});
}

// A save looks for what killed saves left under the names it uses itself, one by one: it
// never reads the folder, which beside 100,000 files costs more than the save (not even
// the process's first save in the folder does).
TEST_F(FilesTest, ASaveNeverReadsItsFolder) {
  Make("other.txt", "other");
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir.c_str(), IN_ACCESS | IN_ONLYDIR), 0);
  // Reads of the folder itself: access events without a name.
  const auto folderReads = [watch] {
    int reads = 0;
    alignas(struct inotify_event) char buf[4096];
    for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;)
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const struct inotify_event*>(buf + at);
        if ((event->mask & IN_ACCESS) != 0 && event->len == 0) ++reads;
        at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
      }
    return reads;
  };
  for (const TSaver& s : kSavers) EXPECT_EQ(s.save(Path("doc.txt"), s.what), "") << s.what;
  EXPECT_TRUE(Replace(Path("new.txt"), "new"));
  EXPECT_EQ(folderReads(), 0) << "a save read the folder";
  // The watch does see a read of the folder.
  EXPECT_EQ(save_test::FolderEntries(dir.string()).size(), 3u);
  EXPECT_GT(folderReads(), 0);
  ::close(watch);
}

// Many saves of one file at once: each commits, the last one's file stays, nothing else.
TEST_F(FilesTest, ManySavesOfOneFileAtOnce) {
  const String name = Make("doc.txt", kOld);
  std::vector<TFileReplacer> running(80);
  for (TFileReplacer& r : running) ASSERT_GE(r.Open(name, false), 0);
  for (size_t i = 0; i < running.size(); ++i) {
    const std::string bytes = "save " + std::to_string(i);
    ASSERT_EQ(::write(running[i].Handle(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    EXPECT_TRUE(running[i].Commit()) << i;
  }
  EXPECT_EQ(Slurp(name), "save 79");
  EXPECT_EQ(save_test::FolderEntries(dir.string()), std::vector<std::string>{"doc.txt"});
}

// The system drops a file's capabilities at every write to it: a save sets them again on
// the new file after its last write.
TEST_F(FilesTest, ASaveKeepsTheFilesCapabilities) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a file capabilities";
  // Version 2 of the value: effective, and CAP_NET_BIND_SERVICE permitted.
  const uint32_t value[5] = {0x02000001u, 1u << 10, 0, 0, 0};
  const String name = Make("tool", "old program");
  ASSERT_EQ(::setxattr(name.c_str(), "user.qel.tag", "kept", 4, 0), 0);
  if (::setxattr(name.c_str(), "security.capability", value, sizeof value, 0) != 0) {
    // Nothing to keep here: a save must still work and keep the other attributes.
    const int err = errno;
    for (const TSaver& s : kSavers) EXPECT_EQ(s.save(name, s.what), "") << s.what;
    char got[8] = {};
    EXPECT_EQ(::getxattr(name.c_str(), "user.qel.tag", got, sizeof got), 4);
    GTEST_SKIP() << "the file system of " << dir << " takes no capabilities: " << std::strerror(err);
  }
  for (const TSaver& s : kSavers) {
    ASSERT_EQ(s.save(name, std::string(100000, 'p')), "") << s.what;
    uint32_t got[8] = {};
    EXPECT_EQ(::getxattr(name.c_str(), "security.capability", got, sizeof got), static_cast<ssize_t>(sizeof value))
        << s.what << ": " << std::strerror(errno);
    EXPECT_EQ(std::memcmp(got, value, sizeof value), 0) << s.what;
    char tag[8] = {};
    EXPECT_EQ(::getxattr(name.c_str(), "user.qel.tag", tag, sizeof tag), 4) << s.what;
    EXPECT_EQ(Slurp(name), std::string(100000, 'p')) << s.what;
  }
  // A save that fails leaves the old file with its capabilities.
  {
    save_test::FileSizeLimit limit(1000);
    EXPECT_FALSE(SaveText(name, std::string(5000, 'n')));
  }
  EXPECT_EQ(::getxattr(name.c_str(), "security.capability", nullptr, 0), static_cast<ssize_t>(sizeof value));
  EXPECT_EQ(save_test::FolderEntries(dir.string()), std::vector<std::string>{"tool"});
}

// A folder its user may write into but not read: the folder cannot be opened for its sync
// after the rename, so its whole file system is synced, and the save succeeds.
TEST(SaveDurability, InAFolderThatMayNotBeRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to save as another user";
  save_test::OpenScratch scratch;
  const String folder = scratch / "dropbox";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0300), 0);
  std::string outcome = save_test::RunInChild([&] {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return false;
    for (const TSaver& s : kSavers) EXPECT_EQ(s.save(folder + "/note.txt", s.what), "") << s.what;
    return true;
  });
  if (outcome == "skip") GTEST_SKIP() << "the system refuses to drop to user 65534";
  EXPECT_EQ(outcome, "");
  std::ifstream in(folder + "/note.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "stream");
  EXPECT_EQ(save_test::FolderEntries(folder), std::vector<std::string>{"note.txt"});
}

// A file whose folder takes no neighbour of it (a file of /proc): written in place, as
// opening it for writing does. Tried on a child's own name.
TEST(SaveInPlace, AFileWhoseFolderTakesNoNeighbour) {
  std::string outcome = save_test::RunInChild([&] {
    for (const TSaver& s : kSavers) {
      const std::string name = std::string("qel ") + s.what;
      EXPECT_EQ(s.save("/proc/self/comm", name), "") << s.what;
      std::ifstream in("/proc/self/comm", std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), name + "\n") << s.what;
    }
    return true;
  });
  EXPECT_EQ(outcome, "");
}

// A file of a group shared by its members, saved by a member who does not own it: the file
// keeps its group (the owner cannot be kept by anyone but root), so that the next member
// may save it too. Root keeps both.
TEST(SaveOwnership, AMemberKeepsTheFilesGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to save as members of a group";
  save_test::OpenScratch scratch;
  const String folder = scratch / "shared";
  ASSERT_EQ(::mkdir(folder.c_str(), 0775), 0);
  ASSERT_EQ(::chown(folder.c_str(), 0, 2345), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0775), 0);
  const String name = folder + "/group.txt";
  std::ofstream(name, std::ios::binary) << "old contents";
  ASSERT_EQ(::chown(name.c_str(), 1235, 2345), 0);
  ASSERT_EQ(::chmod(name.c_str(), 0664), 0);

  for (const TSaver& s : kSavers) {
    for (uid_t member : {1234u, 1236u}) {
      std::string outcome = save_test::RunInChild([&] {
        const gid_t groups[] = {member, 2345};
        if (::setgroups(2, groups) != 0 || ::setgid(member) != 0 || ::setuid(member) != 0) return false;
        EXPECT_EQ(s.save(name, "by " + std::to_string(member)), "") << s.what << " by " << member;
        return true;
      });
      if (outcome == "skip") GTEST_SKIP() << "the system refuses to switch to user " << member;
      EXPECT_EQ(outcome, "") << s.what;
      struct stat st = LinkStat(name);
      EXPECT_EQ(st.st_gid, 2345u) << s.what << " by " << member;
      EXPECT_EQ(st.st_uid, member) << s.what;
      EXPECT_EQ(st.st_mode & 07777, 0664u) << s.what;
    }
    ASSERT_EQ(::chown(name.c_str(), 1235, 2345), 0);
    EXPECT_EQ(s.save(name, "by root"), "") << s.what;
    struct stat st = LinkStat(name);
    EXPECT_EQ(st.st_uid, 1235u) << s.what << " by root";
    EXPECT_EQ(st.st_gid, 2345u) << s.what << " by root";
  }
  EXPECT_EQ(save_test::FolderEntries(folder), std::vector<std::string>{"group.txt"}) << "no stray file";
}

namespace {

// In a forked child: a ramfs mounted on Folder in a mount namespace of the child's own (no
// user extended attributes, no room taken ahead). False when it cannot be had.
bool MountRamfsPrivately(const String& Folder) {
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("ramfs", Folder.c_str(), "ramfs", 0, nullptr) == 0;
}

}  // namespace

// On a file system without user extended attributes (ramfs, in a private mount namespace),
// which marks no temporaries: a killed save leaves nothing, a file named like a temporary
// stays, and saves work.
TEST(SaveCleanUp, WithoutExtendedAttributes) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to mount a file system without user extended attributes";
  save_test::OpenScratch scratch;
  const String folder = scratch / "ramfs";
  fs::create_directory(folder);
  std::string outcome = save_test::RunInChild([&] {
    if (!MountRamfsPrivately(folder)) return false;
    const String name = folder + "/doc.txt";
    std::ofstream(name, std::ios::binary) << "old";
    if (::setxattr(name.c_str(), "user.qel.probe", "1", 1, 0) == 0 || errno != ENOTSUP) {
      std::printf("ramfs takes user extended attributes here: nothing to try\n");
      return true;
    }
    KillASaveHalfWay(name);
    EXPECT_EQ(save_test::FolderEntries(folder), std::vector<std::string>{"doc.txt"});
    std::ofstream(folder + "/.doc.txt.0123456789abcdef~", std::ios::binary) << "the user's";
    for (const TSaver& s : kSavers) EXPECT_EQ(s.save(name, s.what), "") << s.what;
    EXPECT_EQ(save_test::FolderEntries(folder), (std::vector<std::string>{".doc.txt.0123456789abcdef~", "doc.txt"}));
    return true;
  });
  if (outcome == "skip") GTEST_SKIP() << "the system refuses a ramfs in a private mount namespace here";
  EXPECT_EQ(outcome, "");
}

// ---- what killed saves leave ----

namespace {

// True when the file carries the record of a save that wrote it over in place.
bool HasSaveRecord(const String& name) {
  std::vector<char> names(65536);
  const ssize_t n = ::listxattr(name.c_str(), names.data(), names.size());
  for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(std::strlen(names.data() + at)) + 1)
    if (std::strncmp(names.data() + at, "user.qel.savecopy.", 18) == 0) return true;
  return false;
}

std::string LoadText(const String& name) {
  TextFile f;
  AssignFile(f, name);
  Reset(f);
  std::string all;
  String line;
  while (!Eof(f)) {
    ReadLn(f, line);
    all += line;
  }
  CloseFile(f);
  return all;
}

std::string LoadUntyped(const String& name) {
  File f;
  AssignFile(f, name);
  Reset(f, 1);
  std::string all(static_cast<size_t>(FileSize(f)), '\0');
  BlockRead(f, all.data(), static_cast<Integer>(all.size()));
  CloseFile(f);
  return all;
}

std::string LoadStream(const String& name) {
  TMemoryStream m;
  m.LoadFromFile(name);
  return std::string(static_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size()));
}

}  // namespace

// A file with a second name is written over in place from the finished temporary. A save
// killed while it writes over it leaves the file cut, but the whole new file beside it with a
// record on the file: the next load (of any kind, by either name) reports where the whole new
// file is and changes nothing, and the next save by either name writes its own text and
// leaves nothing beside the file.
TEST_F(FilesTest, AWriteOverKilledHalfWayIsReportedByLoadsAndClearedByTheNextSave) {
  constexpr size_t kSize = 16 << 20;
  const String a = Make("a.txt", std::string(kSize, 'a')), b = Path("b.txt");
  if (::setxattr(a.c_str(), "user.qel.probe", "1", 1, 0) != 0)
    GTEST_SKIP() << "the file system of " << dir << " takes no user extended attributes, which hold the records";
  ::removexattr(a.c_str(), "user.qel.probe");
  ASSERT_EQ(::link(a.c_str(), b.c_str()), 0);
  std::string (*const loads[])(const String&) = {LoadText, LoadUntyped, LoadStream};
  int caught = 0;
  for (int round = 0; round < 9; ++round) {
    SCOPED_TRACE(round);
    const char fresh = static_cast<char>('b' + round);
    const TSaver& saver = kSavers[round % 3];
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(saver.save(a, std::string(kSize, fresh)).empty() ? 0 : 1);
    // Killed as soon as the first new byte is in the file.
    const int watch = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    char first = 0;
    while (::pread(watch, &first, 1, 0) == 1 && first != fresh) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the save never began to write over a.txt";
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(watch);
    const std::string now = Slurp(a);
    // By the other name, with a load of another kind than the save.
    std::string error, bytes;
    try {
      bytes = loads[(round + 1) % 3](round % 2 == 0 ? b : a);
    } catch (const Exception& e) {
      error = e.what();
    }
    if (HasSaveRecord(a) && now != std::string(kSize, fresh)) {
      ++caught;
      const std::string kept = "kept as \"";
      const size_t at = error.find(kept);
      ASSERT_NE(at, std::string::npos) << error;
      const std::string copy = error.substr(at + kept.size(), error.find('"', at + kept.size()) - at - kept.size());
      EXPECT_TRUE(Slurp(copy) == std::string(kSize, fresh)) << saver.what << ": " << error;
    } else if (error.empty()) {
      EXPECT_TRUE(bytes == now) << saver.what;
    }
    EXPECT_TRUE(Slurp(a) == now) << "the load changed the file";
    EXPECT_EQ(kSavers[(round + 2) % 3].save(round % 2 == 0 ? a : b, "saved"), "");
    EXPECT_EQ(Slurp(a), "saved");
    EXPECT_FALSE(HasSaveRecord(a));
    EXPECT_EQ(save_test::FolderEntries(dir.string()), (std::vector<std::string>{"a.txt", "b.txt"}));
  }
  EXPECT_GT(caught, 0) << "no kill caught a save half-way through writing over the file";
}

// Entries that anyone who may write the folder puts at the names of earlier saves' temporary
// files (files, folders, links, pipes) never stop a later save: the names cannot be guessed.
TEST_F(FilesTest, EntriesAtTheNamesEarlierSavesUsedNeverStopASave) {
  const String name = Make("doc.txt", kOld);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir.c_str(), IN_CREATE | IN_MOVED_FROM | IN_ONLYDIR), 0);
  std::vector<std::string> taken;
  for (int save = 0; save < 80; ++save) {
    const TSaver& saver = kSavers[save % 3];
    const std::string bytes = std::string("save ") + std::to_string(save);
    ASSERT_EQ(saver.save(name, bytes), "")
        << saver.what << ", save " << save << " with " << taken.size() << " names taken";
    ASSERT_EQ(Slurp(name), bytes);
    alignas(struct inotify_event) char buf[8192];
    std::vector<std::string> used;
    for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;)
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const struct inotify_event*>(buf + at);
        if (event->len > 0 && std::string(event->name) != "doc.txt" &&
            std::find(taken.begin(), taken.end(), event->name) == taken.end() &&
            std::find(used.begin(), used.end(), event->name) == used.end())
          used.push_back(event->name);
        at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
      }
    for (const std::string& temp : used) {
      const String path = Path(temp);
      switch (taken.size() % 4) {
        case 0:
          Make(temp, "squatter");
          break;
        case 1:
          fs::create_directory(path);
          break;
        case 2:
          fs::create_symlink("doc.txt", path);
          break;
        default:
          ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      }
      taken.push_back(temp);
    }
  }
  ::close(watch);
  EXPECT_GE(taken.size(), 80u) << "the saves' temporary names were not seen";
  EXPECT_EQ(save_test::FolderEntries(dir.string()).size(), taken.size() + 1) << "a squatter went";
}

// A write-over that fails half-way (a file system that cannot take the room ahead, then a
// limit on the file's size): the file is cut, and each saver's error names the file that holds
// the whole new content, which stays until the user removes it.
TEST(SaveInPlace, AWriteOverThatFailsHalfWayNamesTheWholeCopy) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to mount a file system without room taken ahead";
  save_test::OpenScratch scratch;
  const String folder = scratch / "ramfs";
  fs::create_directory(folder);
  std::string outcome = save_test::RunInChild([&] {
    if (!MountRamfsPrivately(folder)) return false;
    const String a = folder + "/a.txt", b = folder + "/b.txt";
    std::ofstream(a, std::ios::binary) << "old";
    EXPECT_EQ(::link(a.c_str(), b.c_str()), 0);
    const std::string bytes(5000, 'n');
    // Each writes every byte, then the limit comes, then the save commits.
    std::string (*const savers[])(const String&, const std::string&) = {
        [](const String& name, const std::string& all) {
          return Raised([&] {
            TextFile f;
            AssignFile(f, name);
            Rewrite(f);
            Write(f, all);
            Flush(f);
            save_test::FileSizeLimit limit(1000);
            CloseFile(f);
          });
        },
        [](const String& name, const std::string& all) {
          return Raised([&] {
            File f;
            AssignFile(f, name);
            Rewrite(f, 1);
            BlockWrite(f, all.data(), static_cast<Integer>(all.size()));
            save_test::FileSizeLimit limit(1000);
            CloseFile(f);
          });
        },
        [](const String& name, const std::string& all) {
          return Raised([&] {
            TFileStream s(name, fmCreate);
            s.WriteBuffer(all.data(), static_cast<Int64>(all.size()));
            save_test::FileSizeLimit limit(1000);
            s.Commit();
          });
        }};
    for (auto save : savers) {
      const std::string error = save(a, bytes);
      const std::string kept = "The whole new file is kept as \"";
      const size_t at = error.find(kept);
      EXPECT_NE(at, std::string::npos) << error;
      if (at == std::string::npos) continue;
      const std::string copy = error.substr(at + kept.size(), error.find('"', at + kept.size()) - at - kept.size());
      EXPECT_EQ(ExtractFilePath(copy), folder + "/") << error;
      std::ifstream in(copy, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes) << copy;
      EXPECT_EQ(TrySaveText(b, "saved"), "");
      std::ifstream again(a, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "saved");
      EXPECT_TRUE(fs::exists(copy)) << "the whole copy went";
      fs::remove(copy);
    }
    EXPECT_EQ(save_test::FolderEntries(folder), (std::vector<std::string>{"a.txt", "b.txt"}));
    return true;
  });
  if (outcome == "skip") GTEST_SKIP() << "the system refuses a ramfs in a private mount namespace here";
  EXPECT_EQ(outcome, "");
}

// A private file (0600) in a folder every user may read, saved over and over while another
// user watches the folder and opens every new entry at once: a temporary file has its final
// bits, owner and attributes before it has a name, so the other user never opens one.
TEST(SavePrivacy, AnotherUserNeverOpensThePrivateFilesTemporary) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to watch the saves as another user";
  save_test::OpenScratch scratch;
  const String name = scratch / "secret.txt";
  std::ofstream(name, std::ios::binary) << "old secret";
  ASSERT_EQ(::chmod(name.c_str(), 0600), 0);
  // Attributes to copy, so that a save takes a while between making its file and its last
  // attribute.
  for (int i = 0; i < 40; ++i) (void)::setxattr(name.c_str(), ("user.tag" + std::to_string(i)).c_str(), "value", 5, 0);
  int ready[2], stop[2], report[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(stop), 0);
  ASSERT_EQ(::pipe(report), 0);
  std::fflush(stdout);
  const pid_t watcher = ::fork();
  if (watcher == 0) {
    ::close(ready[0]);
    ::close(stop[1]);
    ::close(report[0]);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(save_test::kChildCannotSetUp);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, scratch.Path().c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR) < 0)
      ::_exit(2);
    (void)!::write(ready[1], "r", 1);
    int counts[2] = {0, 0};  // names seen, files opened
    for (;;) {
      struct pollfd p[2] = {{watch, POLLIN, 0}, {stop[0], POLLIN, 0}};
      if (::poll(p, 2, 120000) <= 0 || (p[1].revents != 0 && (p[0].revents & POLLIN) == 0)) break;
      alignas(struct inotify_event) char buf[8192];
      for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;)
        for (ssize_t at = 0; at < n;) {
          const auto* event = reinterpret_cast<const struct inotify_event*>(buf + at);
          at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
          if (event->len == 0 || std::string(event->name) == "secret.txt") continue;
          ++counts[0];
          const int fd = ::open((scratch / event->name).c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
          if (fd >= 0) {
            ++counts[1];
            ::close(fd);
          }
        }
    }
    (void)!::write(report[1], counts, sizeof counts);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(stop[0]);
  ::close(report[1]);
  char c;
  const bool started = ::read(ready[0], &c, 1) == 1;
  if (!started) {
    const int code = ExitCodeOf(watcher);
    if (code == save_test::kChildCannotSetUp) GTEST_SKIP() << "the system refuses to drop to user 65534";
    FAIL() << "the watcher did not start: " << code;
  }
  for (int save = 0; save < 300; ++save) {
    const TSaver& saver = kSavers[save % 3];
    ASSERT_EQ(saver.save(name, "new secret " + std::to_string(save)), "") << saver.what;
  }
  ::close(stop[1]);
  int counts[2] = {-1, -1};
  EXPECT_EQ(::read(report[0], counts, sizeof counts), static_cast<ssize_t>(sizeof counts))
      << "the watcher gave no report";
  EXPECT_EQ(ExitCodeOf(watcher), 0);
  EXPECT_GT(counts[0], 0) << "the watcher saw no temporary file";
  EXPECT_EQ(counts[1], 0) << "another user opened a temporary file of the private file";
  EXPECT_EQ(save_test::ModeOf(name), 0600u);
  EXPECT_EQ(save_test::FolderEntries(scratch.Path()), std::vector<std::string>{"secret.txt"});
}

namespace {

// Makes this process's file systems refuse unnamed files (openat with O_TMPFILE fails with
// EOPNOTSUPP, as on a file system that makes none); false when the system takes no filter.
bool RefuseUnnamedFiles() {
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[2])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

}  // namespace

// Where the file system makes no unnamed files, the temporary file has a name from the start,
// made for the saver alone and given the old file's bits before any byte: a save killed
// while it writes leaves it, recorded on the old file, and the next save removes it; a file
// merely named like one, and a running save's, stay.
TEST_F(FilesTest, WithoutUnnamedFilesTheNextSaveRemovesWhatAKilledSaveLeft) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the filter that refuses unnamed files is written for x86-64";
#endif
  const String name = Make("doc.txt", kOld);
  ::chmod(name.c_str(), 0640);
  if (::setxattr(name.c_str(), "user.qel.probe", "1", 1, 0) != 0)
    GTEST_SKIP() << "the file system of " << dir << " takes no user extended attributes, which hold the records";
  ::removexattr(name.c_str(), "user.qel.probe");
  const std::string lookalike = ".doc.txt.0123456789abcdef~";
  std::string outcome = save_test::RunInChild([&] {
    if (!RefuseUnnamedFiles()) return false;
    KillASaveHalfWay(name);
    std::vector<std::string> entries = save_test::FolderEntries(dir.string());
    EXPECT_EQ(entries.size(), 2u) << "the killed save left no named file";
    if (entries.size() == 2) {
      EXPECT_EQ(save_test::ModeOf(Path(entries[0])), 0640u) << entries[0];
    }
    Make(lookalike, "the user's");
    TFileReplacer running;
    EXPECT_GE(running.Open(name, false), 0);
    EXPECT_EQ(::write(running.Handle(), "last", 4), 4);
    for (const TSaver& s : kSavers) {
      EXPECT_EQ(s.save(name, s.what), "") << s.what;
      EXPECT_EQ(Slurp(name), s.what);
      EXPECT_EQ(save_test::FolderEntries(dir.string()).size(), 3u) << s.what << ": the running save's file stays";
    }
    EXPECT_TRUE(running.Commit());
    EXPECT_EQ(Slurp(name), "last");
    EXPECT_EQ(save_test::FolderEntries(dir.string()), (std::vector<std::string>{lookalike, "doc.txt"}));
    EXPECT_EQ(save_test::ModeOf(name), 0640u);
    return true;
  });
  if (outcome == "skip") GTEST_SKIP() << "the system takes no filter of system calls here";
  EXPECT_EQ(outcome, "");
}
