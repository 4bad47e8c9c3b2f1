// The platform's file-system services and its hook-answered file-save dialog.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/plat_dialogs.h"
#include "platform/plat_filesystem.h"

using namespace plat;

namespace {

// Gives each test a folder of its own under the test output folder, first removing whatever an
// earlier run left there, so every test starts from an empty folder.
String Scratch(const String& Name) {
  String path = String(QEL_TEST_OUT_DIR) + "/platfs_" + Name;
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  return path;
}

}  // namespace

TEST(SecureRandom, RangeAndSpread) {
  // A range of zero, a negative range or a range of one leaves only 0 to return.
  EXPECT_EQ(SecureRandom(0), 0);
  EXPECT_EQ(SecureRandom(-3), 0);
  EXPECT_EQ(SecureRandom(1), 0);
  int counts[6] = {};
  // 6000 draws over six values come to about 1000 each; a floor of 800 catches a range that skips
  // or starves a value.
  for (int i = 0; i < 6000; ++i) {
    Integer r = SecureRandom(6);
    ASSERT_TRUE(r >= 0 && r < 6);
    ++counts[r];
  }
  for (int c : counts) EXPECT_GT(c, 800);  // about 1000 each
  for (int i = 0; i < 1000; ++i) {
    Double r = SecureRandomReal();
    ASSERT_TRUE(r >= 0.0 && r < 1.0);
  }
}

TEST(Paths, CanonicalPathAndSameFile) {
  String dir = Scratch("canonical");
  std::filesystem::create_directories(dir + "/real");
  std::filesystem::create_directory_symlink(dir + "/real", dir + "/link");
  std::ofstream(dir + "/real/f") << "x";
  const String real = std::filesystem::canonical(dir + "/real").string();
  EXPECT_EQ(CanonicalPath(dir + "/link/"), real);
  EXPECT_EQ(CanonicalPath(dir + "/link/../link/./f"), real + "/f");
  // A missing tail is kept, and ".." still drops the name before it: "no/such/../file" becomes
  // "no/file" under the resolved folder.
  EXPECT_EQ(CanonicalPath(dir + "/link/no/such/../file"), real + "/no/file");
  EXPECT_EQ(CanonicalPath("/"), "/");
  EXPECT_EQ(CanonicalPath(""), "");
  EXPECT_TRUE(SameFile(dir + "/real/f", dir + "/link/f"));
  EXPECT_FALSE(SameFile(dir + "/real/f", dir + "/real"));
  EXPECT_FALSE(SameFile(dir + "/real/f", dir + "/missing"));
  std::filesystem::remove_all(dir);
}

TEST(Trash, MissingFilesAreNotMoved) {
  String dir = Scratch("trash");
  ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
  EXPECT_EQ(TrashDir(), dir + "/data/Trash");
  EXPECT_FALSE(MoveToTrash(dir + "/missing"));
  EXPECT_FALSE(MoveToTrash(""));
  std::ofstream(dir + "/.profile") << "p";
  EXPECT_TRUE(MoveToTrash(dir + "/.profile"));
  // The first ".profile" is already in the trash, so the second one moved is stored as
  // ".profile.2".
  std::ofstream(dir + "/.profile") << "q";
  EXPECT_TRUE(MoveToTrash(dir + "/.profile"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/data/Trash/files/.profile.2"));
  ::unsetenv("XDG_DATA_HOME");
  std::filesystem::remove_all(dir);
}

TEST(FileSaveDialog, HookAnswersOrTheDialogIsCancelled) {
  TFileSaveDialog dialog;
  dialog.FileName = "/data/old.txt";
  FileSaveDialogHook = nullptr;
  // With no hook the dialog is cancelled, reports no error and keeps FileName as it was.
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(dialog.FileName, "/data/old.txt");

  String editSeen;
  FileSaveDialogHook = [&](TFileSaveDialog* D, Cardinal& Error) {
    editSeen = D->EditText();
    // An error that the hook sets is what CommDlgExtendedError reports after Execute.
    Error = 0x3002;
    return false;
  };
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(editSeen, "old.txt");
  EXPECT_EQ(CommDlgExtendedError(), 0x3002u);

  // A typed name without folder goes to the folder shown: that of FileName, else the
  // default folder.
  String typed = "new.txt";
  FileSaveDialogHook = [&](TFileSaveDialog* D, Cardinal&) {
    D->SetEditText(typed);
    return true;
  };
  dialog.DefaultFolder = "/elsewhere";
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  // The typed name joins the folder of FileName, "/data"; "plain.txt" has no folder, so the next
  // call falls back to DefaultFolder.
  EXPECT_EQ(dialog.FileName, "/data/new.txt");
  dialog.FileName = "plain.txt";
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, "/elsewhere/new.txt");
  typed = "/abs/given.txt";
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, "/abs/given.txt");
  // Confirming an empty field is no choice.
  typed = "";
  dialog.FileName = "";
  EXPECT_FALSE(dialog.Execute());
  FileSaveDialogHook = nullptr;
}

TEST(FileSaveDialog, SelectingATypeFiresTheHandler) {
  TFileSaveDialog dialog;
  dialog.FileTypes = {{"Text", "*.txt"}, {"CSV", "*.csv"}};
  Cardinal seen = 0;
  dialog.OnTypeChange = [&](TObject* Sender) { seen = static_cast<TFileSaveDialog*>(Sender)->FileTypeIndex; };
  // The handler already sees 2, so FileTypeIndex is set before OnTypeChange fires.
  dialog.SelectFileType(2);
  EXPECT_EQ(seen, 2u);
  EXPECT_EQ(dialog.FileTypeIndex, 2u);
}
