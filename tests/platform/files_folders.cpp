// The file-system routines: file names, folders, existence, dates and attributes, and the
// file search.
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
  // Only the last dot starts the extension ("rel.tar.gz" gives ".gz"), a leading dot counts
  // (".bashrc" is all extension, so ChangeFileExt gives ".new"), ExtractFileDir drops the trailing
  // slash except at the root, and a name ending in a slash has an empty file name.
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
    EXPECT_EQ(ExtractFileDir(c.name), c.dir) << c.name;
    EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
    EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
    EXPECT_EQ(ChangeFileExt(c.name, ".new"), c.changed) << c.name;
  }
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
  // An empty path stays empty rather than becoming "/".
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), "");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a"), "/a");

  // "." segments and doubled slashes go, ".." removes the segment before it and stops at "/", a
  // trailing slash is kept, and a relative name is put after the current folder.
  EXPECT_EQ(ExpandFileName("/a/./b/../c//d"), "/a/c/d");
  EXPECT_EQ(ExpandFileName("/a/b/.."), "/a");
  EXPECT_EQ(ExpandFileName("/../.."), "/");
  EXPECT_EQ(ExpandFileName("/a/b/"), "/a/b/");
  EXPECT_EQ(ExpandFileName("x/y"), IncludeTrailingPathDelimiter(GetCurrentDir()) + "x/y");
  EXPECT_EQ(ExpandFileName(""), "");
}

TEST_F(FilesTest, FileSystemBasics) {
  String deep = Path("p/q/r");
  // A trailing slash is accepted and all three levels are made at once; a second call on the
  // existing path returns true, while CreateDir fails on it.
  EXPECT_TRUE(ForceDirectories(deep + "/"));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_FALSE(FileExists(deep));
  EXPECT_TRUE(ForceDirectories(deep)) << "already there";
  EXPECT_FALSE(ForceDirectories(""));
  EXPECT_FALSE(CreateDir(deep));
  // RemoveDir removes only empty folders: p still holds q.
  EXPECT_FALSE(RemoveDir(Path("p"))) << "not empty";
  EXPECT_TRUE(RemoveDir(deep));

  String a = Make("a.txt", "abc"), b = Make("b.txt", "x");
  EXPECT_TRUE(FileExists(a));
  EXPECT_FALSE(DirectoryExists(a));
  EXPECT_EQ(FileSize(a), 3);
  EXPECT_EQ(FileSize(Path("none")), -1);
  // RenameFile never replaces an existing target; renaming to the same name succeeds, and a real
  // rename frees the old name.
  EXPECT_FALSE(RenameFile(a, b)) << "never replaces";
  EXPECT_EQ(Slurp(b), "x");
  EXPECT_TRUE(RenameFile(a, a));
  EXPECT_TRUE(RenameFile(a, Path("c.txt")));
  EXPECT_FALSE(FileExists(a));
  // DeleteFile refuses folders and returns false for a file already gone.
  EXPECT_FALSE(DeleteFile(Path("p"))) << "a folder is not a file";
  EXPECT_TRUE(DeleteFile(b));
  EXPECT_FALSE(DeleteFile(b));

  String old = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(Path("p")));
  // GetCurrentDir gives the canonical path of the folder set; the old one is restored so later
  // tests see the same current folder.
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
  // A folder gets -1 from FileAge, as a missing file does.
  EXPECT_EQ(FileAge(dir.string()), -1);
  EXPECT_NE(FileSetDate(b, (21 << 25) | (13 << 21) | (3 << 16)), 0) << "month 13";

  // A plain file has faArchive only; read-only is set and cleared through FileSetAttr, and a name
  // starting with a dot adds faHidden.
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

  // Collects names from FindFirst and FindNext until a non-zero code; that code is 2 when nothing
  // matched and 18 when the matches ran out.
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
  // Patterns match regardless of case and names come back sorted by byte value, upper case first.
  EXPECT_EQ(search("*.txt", faArchive), (V{"B.TXT", "a.txt"}));
  EXPECT_EQ(search("?.DAT", 0), (V{"c.dat"}));
  // With faArchive, "*" matches noext and the link but neither sub nor .hidden.
  EXPECT_EQ(search("*", faArchive), (V{"B.TXT", "a.txt", "c.dat", "link", "noext"}));
  // "*.*" also matches names without a dot; faDirectory brings ".", ".." and sub, and only
  // faAnyFile adds .hidden.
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
  // The size is in bytes, and the time is the packed value FileAge returns.
  EXPECT_EQ(r.Time, FileAge(Path("c.dat")));
  ASSERT_EQ(FindFirst(Path("sub"), faAnyFile, r), 0);
  EXPECT_EQ(r.Attr, faDirectory);
  FindClose(r);
  // After FindClose, FindNext gives the end code 18.
  EXPECT_EQ(FindNext(r), 18);
  // A pattern in a missing folder fails with 3, not 2.
  EXPECT_EQ(FindFirst(Path("nodir/*"), faAnyFile, r), 3);
}
