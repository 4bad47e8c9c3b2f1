// The names of saves' temporary files, with the system's random source replaced by one the
// test controls: a taken name is skipped, and when every name a save tries is taken, each
// saver says that too many saves of the file run at once, in its own form.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/shared/size_limit_helpers.h"
#include "platform/plat_classes.h"
#include "platform/plat_files.h"
#include "platform/plat_streams.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

// With Fill at 0 or more, the random source gives bytes of the value Fill + Step times the
// number of calls so far; below 0, the system's.
std::atomic<int> Fill{-1}, Step{0}, Calls{0};

}  // namespace

extern "C" ssize_t getrandom(void* Buffer, size_t Length, unsigned int Flags) {
  if (Fill.load() < 0) return ::syscall(SYS_getrandom, Buffer, Length, Flags);
  std::memset(Buffer, (Fill.load() + Step.load() * Calls.fetch_add(1)) & 0xFF, Length);
  return static_cast<ssize_t>(Length);
}

namespace {

class SaveNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(QEL_TEST_OUT_DIR) / "platform_files_names" /
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    name = (dir / "doc.txt").string();
    std::ofstream(name, std::ios::binary) << "old";
  }
  void TearDown() override { Fill = -1; }
  // The name of a temporary file of doc.txt whose random bytes are all Byte.
  std::string TempOf(int Byte) const {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", Byte);
    std::string tag;
    for (int i = 0; i < 8; ++i) tag += hex;
    return (dir / (".doc.txt." + tag + "~")).string();
  }
  static std::string Slurp(const std::string& Name) {
    std::ifstream in(Name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir;
  std::string name;
};

// What Save raised: its message, and its code for EInOutError (-1 for other errors).
struct TRaised {
  std::string Message;
  Integer Code = 0;
};

template <typename F>
TRaised Raised(F Save) {
  try {
    Save();
    return {};
  } catch (const EInOutError& e) {
    return {e.what(), e.ErrorCode};
  } catch (const Exception& e) {
    return {e.what(), -1};
  }
}

}  // namespace

TEST_F(SaveNamesTest, WhenEveryNameIsTakenEachSaverSaysTooManySavesRunAtOnce) {
  Fill = 0xab;
  std::ofstream(TempOf(0xab), std::ios::binary) << "taken";
  const std::string tooMany = "Too many saves of this file run at once";
  struct Case {
    const char* what;
    TRaised raised;
    Integer code;
  } cases[] = {
      {"text file", Raised([&] {
         TextFile f;
         AssignFile(f, name);
         Rewrite(f);
         WriteLn(f, "new");
         CloseFile(f);
       }),
       32},
      {"untyped file", Raised([&] {
         File f;
         AssignFile(f, name);
         Rewrite(f, 1);
         BlockWrite(f, "new", 3);
         CloseFile(f);
       }),
       32},
      {"stream", Raised([&] {
         TMemoryStream m;
         m.WriteBuffer("new", 3);
         m.SaveToFile(name);
       }),
       -1},
      {"string list", Raised([&] {
         TStringList list;
         list.Add("new");
         list.SaveToFile(name);
       }),
       -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.raised.Code, c.code) << c.what << ": " << c.raised.Message;
    EXPECT_NE(c.raised.Message.find(tooMany), std::string::npos) << c.what << ": " << c.raised.Message;
    EXPECT_NE(c.raised.Message.find(name), std::string::npos) << c.what << ": " << c.raised.Message;
  }
  TFileReplacer out;
  ASSERT_GE(out.Open(name, false), 0);
  EXPECT_FALSE(out.Commit());
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(Slurp(name), "old");
  EXPECT_EQ(save_test::FolderEntries(dir.string()),
            (std::vector<std::string>{".doc.txt.abababababababab~", "doc.txt"}));
}

TEST_F(SaveNamesTest, ATakenNameIsSkipped) {
  std::ofstream(TempOf(0x11), std::ios::binary) << "taken";
  fs::create_directory(TempOf(0x12));
  Step = 1;
  Calls = 0;
  Fill = 0x11;
  TStringList list;
  list.Add("new");
  EXPECT_NO_THROW(list.SaveToFile(name));
  EXPECT_EQ(Slurp(name), "new\n");
  EXPECT_EQ(Slurp(TempOf(0x11)), "taken");
  EXPECT_TRUE(fs::is_directory(TempOf(0x12)));
  EXPECT_EQ(save_test::FolderEntries(dir.string()).size(), 3u);
}
