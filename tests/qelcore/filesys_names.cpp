// File names and paths, drives, system folders, environment, associations and passwords.
#include <sys/stat.h>

#include <set>

#include "tests/qelcore/filesys_helpers.h"
#include "platform/plat_random.h"
#include "qelcore/Qel_filesys.h"

using namespace Qel_filesys;
using namespace filesys_test;
using plat::Integer;
using plat::String;

// StripExtension cuts only the last dot part of the file name. A dot in a folder name is never
// taken as an extension, and a trailing bare dot is dropped. StripPath keeps what follows the last
// slash, or the whole text when there is none.
TEST(FileNames, StripExtensionAndPath) {
  EXPECT_EQ(StripExtension("/dir.x/file.tar.gz"), "/dir.x/file.tar");
  EXPECT_EQ(StripExtension("/dir.x/file"), "/dir.x/file");
  EXPECT_EQ(StripExtension("file."), "file");
  EXPECT_EQ(StripExtension(""), "");
  EXPECT_EQ(StripPath("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(StripPath("c.txt"), "c.txt");
}

TEST(FileNames, ParentDir) {
  // ParentDir keeps the trailing separator of the parent and ignores one trailing separator on the
  // input, so "/a/b/" and "/a/b" both give "/a/". Backslashes count as separators too. The root
  // alone, a bare name and "" all give "".
  const std::pair<String, String> cases[] = {{"/a/b/", "/a/"}, {"/a/b", "/a/"}, {"file", ""}, {"C:\\a\\b\\", "C:\\a\\"},
                                             {"/", ""},        {"", ""},        {"/a", "/"}};
  for (const auto& [path, parent] : cases) EXPECT_EQ(ParentDir(path), parent) << path;
}

TEST(FileNames, IsRootDir) {
  EXPECT_TRUE(IsRootDir("/"));
  // Surrounding blanks are ignored, and only "/" is a root, so the drive root "c:\" is not.
  EXPECT_TRUE(IsRootDir("  / "));
  EXPECT_FALSE(IsRootDir("/a"));
  EXPECT_FALSE(IsRootDir("c:\\"));
  EXPECT_FALSE(IsRootDir(""));
}

// Folder names become ".." from the left until the text is shorter than the limit or no folder is
// left. The drive or first separator and the file name are never shortened. For limit 20,
// "/aaa/bbb/ccc/file.txt" (21) first gives "/../bbb/ccc/file.txt" (20, not shorter), then
// "/../../ccc/file.txt" (19). With limit 5 all folders go and 18 characters remain.
TEST(FileNames, AbridgeFilePath) {
  EXPECT_EQ(AbridgeFilePath("C:\\aaa\\bbb\\ccc\\file.txt", 20), "C:\\..\\..\\..\\file.txt");
  EXPECT_EQ(AbridgeFilePath("/aaa/bbb/ccc/file.txt", 20), "/../../ccc/file.txt");
  EXPECT_EQ(AbridgeFilePath("/aaa/bbb/ccc/file.txt", 5), "/../../../file.txt");
  EXPECT_EQ(AbridgeFilePath("/aaa/bbb/ccc/file.txt", 22), "/aaa/bbb/ccc/file.txt");
  EXPECT_EQ(AbridgeFilePath("file.txt", 2), "file.txt");
}

TEST(FileNames, ExtensionsInsertedAndEnsured) {
  // InsertBeforeFileExt inserts before the whole ".tar.gz", unlike StripExtension, which cuts only
  // ".gz". EnsureDefaultFileExt adds the default with or without its leading dot, only when the
  // name has no extension of its own. A dotted folder name does not count as one, and an empty
  // default changes nothing.
  EXPECT_EQ(InsertBeforeFileExt("_old", "/x.d/data.tar.gz"), "/x.d/data_old.tar.gz");
  EXPECT_EQ(InsertBeforeFileExt("_old", "/x.d/data"), "/x.d/data_old");
  EXPECT_EQ(EnsureDefaultFileExt("report", "txt"), "report.txt");
  EXPECT_EQ(EnsureDefaultFileExt("report", ".txt"), "report.txt");
  EXPECT_EQ(EnsureDefaultFileExt("report.csv", "txt"), "report.csv");
  EXPECT_EQ(EnsureDefaultFileExt("report", ""), "report");
  EXPECT_EQ(EnsureDefaultFileExt("/d.x/report", "txt"), "/d.x/report.txt");
}

TEST(FileNames, InvalidCharactersAndValidNames) {
  EXPECT_EQ(ReplaceInvalidFileNameChars("a:b?c", '_'), "a_b_c");
  // Each character of the set is replaced one for one. A name made only of "." or ".." is replaced
  // as well, since neither can name a file.
  EXPECT_EQ(ReplaceInvalidFileNameChars("*/:<>?\\|x", '-'), "--------x");
  EXPECT_EQ(ReplaceInvalidFileNameChars("..", '_'), "__");
  EXPECT_EQ(ReplaceInvalidFileNameChars(".", '_'), "_");
  // A double quote and "..." are accepted. Empty, ".", ".." and names holding a separator, ':',
  // '*' or '|' are refused.
  const std::pair<String, bool> names[] = {{"a\"b", true}, {"report.txt", true}, {"", false},    {".", false},
                                           {"..", false},  {"a/b", false},       {"a*b", false}, {"a:b", false},
                                           {"a|b", false}, {"a\\b", false},      {"...", true}};
  for (const auto& [name, valid] : names) EXPECT_EQ(IsValidFileName(name), valid) << name;
}

TEST(FileNames, ShortNames) {
  // Compliance looks only at the characters of every part, refusing a blank or '+'. The 8.3 test
  // also limits each folder and file to 8 characters plus an extension of 3. So "longername9" (11)
  // is compliant but not 8.3, and "~1.$$$" passes both.
  const std::tuple<String, bool, bool> cases[] = {
      // path, compliant, 8.3
      {"/data/file.txt", true, true},
      {"/abcdefgh/abcdefgh.txt", true, true},
      {"/data/longername9/f.txt", true, false},
      {"abcdefghi.txt", true, false},
      {"/a b/x", false, false},
      {"/data/f+g.txt", false, false},
      {"/d/~1.$$$", true, true},
  };
  for (const auto& [path, compliant, short83] : cases) {
    EXPECT_EQ(IsFN83CompliantPath(path), compliant) << path;
    EXPECT_EQ(IsDOS83Path(path), short83) << path;
  }
}

TEST(FileNames, LongFormIsTheCanonicalPath) {
  ScratchDir dir("names_long");
  std::filesystem::create_directories(dir / "real/sub");
  std::filesystem::create_directory_symlink(dir / "real", dir / "link");
  // The expected value is canonical because the scratch folder itself may sit below a linked
  // folder. DOSToWinPath resolves the link, "." and "..".
  const String canonical = std::filesystem::canonical(dir / "real").string();
  EXPECT_EQ(DOSToWinPath(dir / "link/./sub/../sub"), canonical + "/sub");
  // A missing part is kept as written.
  EXPECT_EQ(DOSToWinPath(dir / "link/missing/x.txt"), canonical + "/missing/x.txt");
  EXPECT_EQ(DOSToWinPath(""), "");
}

TEST(Drives, NumbersFollowTheDriveList) {
  plat::TStringList list;
  list.Add("stale");
  // The list starts with "stale" to show that BuildDriveList replaces the contents, since every
  // entry is then checked to begin with '/'. A null list must be accepted without effect.
  BuildDriveList(&list);
  BuildDriveList(nullptr);
  ASSERT_LE(list.Count(), 26);
  for (Integer i = 0; i < list.Count(); ++i) {
    Integer type = GetDiskDriveType(static_cast<plat::Byte>(i));
    EXPECT_TRUE(type == 0 || (type >= 2 && type <= 6)) << list.Strings(i);
    EXPECT_EQ(list.Strings(i).front(), '/');
  }
  // The first number past the list is typed 1, has free space -1 and counts as read-only. Numbers
  // from 26 upward give type 0 instead.
  if (list.Count() < 26) {
    const auto missing = static_cast<plat::Byte>(list.Count());
    EXPECT_EQ(GetDiskDriveType(missing), 1);
    EXPECT_EQ(DiskFreeExtended(missing), -1.0L);
    EXPECT_TRUE(DiskIsReadOnly(missing));
  }
  EXPECT_EQ(GetDiskDriveType(26), 0);
  EXPECT_EQ(GetDiskDriveType(255), 0);
}

TEST(Drives, ExtractDriveFindsTheMountOfAPath) {
  // Drive letters, digits, UNC shares, a bare "x:" and relative paths have no drive number here.
  for (const char* notADrive : {"", "relative/path", "d:\\data", "1:\\", "\\\\server\\share", "x:"})
    EXPECT_EQ(ExtractDrive(notADrive), -1) << notADrive;

  ScratchDir dir("names_drive");
  plat::TStringList list;
  BuildDriveList(&list);
  const String path = std::filesystem::canonical(dir.Path()).string();
  // The drive is the index of the longest listed mount point that holds the canonical path.
  Integer drive = ExtractDrive(path + "/file.txt");
  if (drive < 0) GTEST_SKIP() << "the scratch folder lies on no storage mount";
  const String mount = list.Strings(drive);
  // A mount matches only as a whole folder followed by '/', so "/mnt/a" never holds "/mnt/ab".
  EXPECT_TRUE(mount == "/" || path.compare(0, mount.size() + 1, mount + "/") == 0) << mount;
  // No longer mount point of the list holds the path.
  for (Integer i = 0; i < list.Count(); ++i)
    if (list.Strings(i).size() > mount.size() && list.Strings(i) != "/") {
      EXPECT_NE(path.compare(0, list.Strings(i).size() + 1, list.Strings(i) + "/"), 0) << list.Strings(i);
    }
  EXPECT_GE(DiskFreeExtended(static_cast<plat::Byte>(drive)), 0.0L);
}

TEST(Drives, ProbeNeverTouchesExistingFiles) {
  ScratchDir dir("names_probe");
  // A file and a link of the platform's fixed probe name stay as they are.
  WriteFile(dir / "$%$LO%$.$$$", "keep");
  WriteFile(dir / "target.txt", "target");
  std::filesystem::create_symlink(dir / "target.txt", dir / "$%$LO%$.$$$.lnk");
  EXPECT_FALSE(DirIsReadOnly(dir.Path()));
  EXPECT_FALSE(DirIsReadOnly(dir.Path() + "/"));
  EXPECT_EQ(ReadFile(dir / "$%$LO%$.$$$"), "keep");
  EXPECT_EQ(ReadFile(dir / "target.txt"), "target");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 3);  // no probe left

  // A missing folder and the empty path both count as read-only.
  EXPECT_TRUE(DirIsReadOnly(dir / "missing"));
  EXPECT_TRUE(DirIsReadOnly(""));
  // Root ignores permission bits, so the 0555 case is checked only for other users. ScratchDir
  // makes the folder writable again before removing it.
  if (!RunningAsRoot()) {
    std::filesystem::create_directory(dir / "ro");
    ::chmod((dir / "ro").c_str(), 0555);
    EXPECT_TRUE(DirIsReadOnly(dir / "ro"));
  }
}

TEST(Drives, DirExists) {
  ScratchDir dir("names_direxists");
  WriteFile(dir / "file", "x");
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::create_directory_symlink(dir / "sub", dir / "link");
  // A trailing slash is accepted and a link to a folder is followed. A regular file, a missing
  // path and "" give false.
  EXPECT_TRUE(DirExists(dir.Path()));
  EXPECT_TRUE(DirExists(dir / "sub/"));
  EXPECT_TRUE(DirExists(dir / "link"));
  EXPECT_FALSE(DirExists(dir / "file"));
  EXPECT_FALSE(DirExists(dir / "missing"));
  EXPECT_FALSE(DirExists(""));
}

TEST(SystemFolders, FixedFoldersAndTemp) {
  EXPECT_EQ(GetSystemDir(), "/usr/bin");
  EXPECT_EQ(GetWindowsDir(), "/usr");
  ScratchDir dir("names_temp");
  std::filesystem::create_directory(dir / "real");
  std::filesystem::create_directory_symlink(dir / "real", dir / "link");
  {
    // TMPDIR is resolved through the link and given a trailing slash.
    ScopedEnv tmp("TMPDIR", dir / "link");
    EXPECT_EQ(GetTempDir(), std::filesystem::canonical(dir / "real").string() + "/");
  }
  {
    // A TMPDIR naming a missing folder yields "" rather than any fallback folder.
    ScopedEnv tmp("TMPDIR", dir / "missing");
    EXPECT_EQ(GetTempDir(), "");
  }
}

TEST(SystemFolders, EnvironmentVariablesIgnoreCase) {
  ScopedEnv a("QEL_FS_TEST_VAR", "upper");
  EXPECT_EQ(GetEnviroVar("qel_fs_test_var"), "upper");
  EXPECT_EQ(GetEnviroVar("QEL_FS_TEST_VAR"), "upper");
  {
    // Of two entries that match, the later one counts.
    ScopedEnv b("qel_fs_test_var", "lower");
    EXPECT_EQ(GetEnviroVar("Qel_Fs_Test_Var"), "lower");
  }
  // An empty value and an unset variable both give "".
  ScopedEnv empty("QEL_FS_EMPTY", "");
  EXPECT_EQ(GetEnviroVar("qel_fs_empty"), "");
  EXPECT_EQ(GetEnviroVar("QEL_FS_NO_SUCH_VARIABLE"), "");
}

TEST(SystemFolders, ProgramAssociationsFromMimeDefaults) {
  ScratchDir dir("names_assoc");
  WriteFile(dir / "data/mime/globs2",
            "# comment\n50:text/x-qeltest:*.qelx\n80:text/x-qelbetter:*.QELX\n50:text/x-qelcs:*.qcs:cs\n"
            "50:text/x-qelnone:*.qnone\n");
  WriteFile(dir / "data/applications/qelview.desktop", "[Desktop Entry]\nName=View\nExec=qelview --open %f\n");
  WriteFile(dir / "data/applications/qelcase.desktop",
            "[Desktop Action x]\nExec=wrong\n[Desktop Entry]\nExec=qelcase %U\n");
  WriteFile(dir / "evil.desktop", "[Desktop Entry]\nExec=evil\n");
  WriteFile(dir / "config/mimeapps.list",
            "[Added Associations]\ntext/x-qelbetter=wrong.desktop\n"
            "[Default Applications]\ntext/x-qelbetter=missing.desktop;qelview.desktop;\n"
            "text/x-qelcs=qelcase.desktop\ntext/x-qelnone=../../evil.desktop\n");
  // All four XDG variables point into the scratch folder, so no system-wide MIME data or defaults
  // take part.
  ScopedEnv dataHome("XDG_DATA_HOME", dir / "data");
  ScopedEnv configHome("XDG_CONFIG_HOME", dir / "config");
  ScopedEnv dataDirs("XDG_DATA_DIRS", dir / "none");
  ScopedEnv configDirs("XDG_CONFIG_DIRS", dir / "none");

  // The glob of higher weight wins, without regard to case; missing entries are passed over.
  EXPECT_EQ(GetProgAssoc("qelx"), "qelview --open %f");
  EXPECT_EQ(GetProgAssoc("QelX"), "qelview --open %f");
  EXPECT_EQ(GetProgAssoc("qcs"), "qelcase %U");
  EXPECT_EQ(GetProgAssoc("QCS"), "");    // a case-sensitive glob
  EXPECT_EQ(GetProgAssoc("qnone"), "");  // an entry outside the applications folders is never read
  EXPECT_EQ(GetProgAssoc("unknownext"), "");
  EXPECT_EQ(GetProgAssoc(""), "");
}

namespace {

// 'y' counts as a vowel, matching the letter pattern the passwords are checked against.
bool IsVowel(char c) { return String("aeiouy").find(c) != String::npos; }
bool IsConsonant(char c) { return String("bcdfghjklmnpqrstvwxz").find(c) != String::npos; }

}  // namespace

TEST(Passwords, ShapeOfThePlainPassword) {
  for (Integer asked : {-5, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 20}) {
    // Requests are clamped to 4..14, so -5 asks for 4 and 20 for 14.
    const Integer length = std::clamp(asked, 4, 14);
    for (int round = 0; round < 20; ++round) {
      String pw = InventPassword(asked);
      ASSERT_EQ(static_cast<Integer>(pw.size()), length) << pw;
      // The digits stand at position 7, or at the end of a shorter text.
      const size_t at = length - 2 >= 7 ? 6 : length - 2;
      ASSERT_TRUE(isdigit(pw[at]) && isdigit(pw[at + 1])) << pw;
      String letters = pw.substr(0, at) + pw.substr(at + 2);
      ASSERT_EQ(std::count_if(letters.begin(), letters.end(), ::isdigit), 0) << pw;
      size_t i = 0;
      if (length % 2 == 1) {
        ASSERT_TRUE(IsVowel(letters[i++])) << pw;
      }
      for (; i < letters.size(); i += 2) ASSERT_TRUE(IsConsonant(letters[i]) && IsVowel(letters[i + 1])) << pw;
    }
  }
}

TEST(Passwords, DrawnFromTheSecureSourceNotTheSeededGenerator) {
  // The platform's generator is seeded with a fixed value: passwords must neither follow
  // it nor move it.
  std::set<String> seen;
  for (int i = 0; i < 20; ++i) {
    plat::RandSeed = 12345;
    // If passwords came from the reseeded generator, all 20 would be equal. Requiring more than 15
    // distinct ones leaves room for rare chance repeats, and the check on RandSeed shows it is not
    // advanced.
    seen.insert(InventPassword(14, true, true));
    EXPECT_EQ(plat::RandSeed, 12345u);
  }
  EXPECT_GT(seen.size(), 15u);
}

TEST(Passwords, CapitalsAndSpecialCharacters) {
  bool sawUpper = false, sawSpecial = false;
  // With 200 rounds, at least one capital and one special character from the set "_!$%#=" should
  // appear by chance. Without capitals no upper case appears, and without specials only letters
  // and digits do.
  for (int round = 0; round < 200; ++round) {
    String plain = InventPassword(12, false, false);
    EXPECT_EQ(plain.size(), 12u);
    EXPECT_TRUE(std::none_of(plain.begin(), plain.end(), ::isupper)) << plain;
    String upper = InventPassword(12, true, false);
    EXPECT_TRUE(std::all_of(upper.begin(), upper.end(), ::isalnum)) << upper;
    sawUpper = sawUpper || std::any_of(upper.begin(), upper.end(), ::isupper);
    String special = InventPassword(12, true, true);
    EXPECT_EQ(special.size(), 12u);
    for (char c : special) EXPECT_TRUE(isalnum(c) || String("_!$%#=").find(c) != String::npos) << special;
    sawSpecial = sawSpecial || special.find_first_of("_!$%#=") != String::npos;
  }
  EXPECT_TRUE(sawUpper);
  EXPECT_TRUE(sawSpecial);
}
