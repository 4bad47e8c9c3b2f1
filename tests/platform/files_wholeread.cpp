// ResetAt: a file opened by its folder's handle, for reading only whatever FileMode says, its
// entry never followed, held as the loads hold a file and refused where they refuse it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/plat_files/internal/sharing.h"
#include "tests/platform/files_helpers.h"

using namespace plat;
using namespace files_test;
namespace fs = std::filesystem;

namespace {

// The scratch folder, opened as a walk opens the folders it reads.
class ResetAtTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    folder = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
  }
  void TearDown() override {
    ::close(folder);
    FilesTest::TearDown();
  }
  int folder = -1;
};

}  // namespace

TEST_F(ResetAtTest, ReadsOnlyAPlainFileAndRefusesTheRestAsResetDoes) {
  const std::string bytes = TextOf("whole", 5000);
  Make("f", bytes);
  fs::create_directories(dir / "sub");
  ASSERT_EQ(::symlink("f", Path("link").c_str()), 0);
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);

  const Byte mode = FileMode;
  FileMode = 2;
  File f;
  AssignFile(f, Path("f"));
  ResetAt(f, folder, "f", 1);
  FileMode = mode;
  std::string got(bytes.size(), '\0');
  BlockRead(f, got.data(), static_cast<Integer>(got.size()));
  EXPECT_TRUE(SameText(got, bytes));
  ExpectCode(
      105, [&] { BlockWrite(f, "x", 1); }, "a write to the file read");
  CloseFile(f);
  EXPECT_TRUE(SameText(Slurp(Path("f")), bytes));

  struct Case {
    const char* Entry;
    Integer Code;
    const char* What;
  };
  for (const Case& c :
       {Case{"link", 3, "a link, never followed"}, Case{"sub", 5, "a folder"},
        Case{"pipe", 5, "a pipe, without waiting for a writer"}, Case{"none", 2, "a missing file"},
        Case{"sub/f", 87, "a path"}, Case{"", 87, "no name"}, Case{"..", 5, "the folder above, a folder"}}) {
    File g;
    AssignFile(g, Path(c.Entry));
    ExpectCode(
        c.Code, [&] { ResetAt(g, folder, c.Entry, 1); }, c.What);
    EXPECT_EQ(g.State, fsClosed) << c.What;
  }
  File unassigned;
  ExpectCode(
      102, [&] { ResetAt(unassigned, folder, "f"); }, "a file without a name");
}

// Open, the file holds off a save that must write it over in place (it has a second name), as a
// load does: the save fails after its wait, and goes through once the file is closed.
TEST_F(ResetAtTest, HoldsTheFileAgainstAWriteOverUntilItIsClosed) {
  const std::string old = TextOf("old", 100000), fresh = TextOf("new", 100000);
  Make("f", old);
  ASSERT_EQ(::link(Path("f").c_str(), Path("g").c_str()), 0);
  const int patience = files::LockPatience.exchange(200);
  File f;
  AssignFile(f, Path("f"));
  ResetAt(f, folder, "f", 1);
  const std::string error = TrySaveText(Path("g"), fresh);
  EXPECT_NE(error.find("held open"), std::string::npos) << error;
  EXPECT_TRUE(SameText(Slurp(Path("f")), old));
  CloseFile(f);
  EXPECT_EQ(TrySaveText(Path("g"), fresh), "");
  EXPECT_TRUE(SameText(Slurp(Path("f")), fresh));
  files::LockPatience = patience;
}
