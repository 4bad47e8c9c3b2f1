// Copying a tree while another thread swaps a destination folder for a link to a folder
// outside the tree: whatever the timing, nothing is written through the link.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/shared/size_limit_helpers.h"
#include "tests/qelcore/filesys_helpers.h"
#include "qelcore/Qel_filesys.h"

using namespace Qel_filesys;
using namespace filesys_test;
using plat::String;

TEST(CopyTreeRace, ADestinationFolderSwappedForALinkIsNeverWrittenThrough) {
  ScratchDir dir("tree_race");
  for (int i = 0; i < 8; ++i) WriteFile(dir / "src/sub/deeper/f" + std::to_string(i), "new " + std::to_string(i));
  WriteFile(dir / "src/sub/top.txt", "top");
  std::filesystem::create_directories(dir / "outside/deeper");
  std::filesystem::create_directories(dir / "dst/sub");
  const String sub = dir / "dst/sub", outside = dir / "outside";

  // The swapper moves the real folder aside and puts a link in its place, again and again;
  // it stops when the copies are done, or after 20 s at the latest.
  std::atomic<bool> stop{false};
  std::atomic<int> swaps{0};
  std::thread swapper([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int n = 0; !stop && std::chrono::steady_clock::now() < until; ++n) {
      ::mkdir(sub.c_str(), 0755);
      const String aside = dir / "dst/aside" + std::to_string(n % 4);
      std::error_code ec;
      std::filesystem::remove_all(aside, ec);
      if (::rename(sub.c_str(), aside.c_str()) != 0) continue;
      if (::symlink(outside.c_str(), sub.c_str()) == 0) ++swaps;
      std::this_thread::yield();
      struct stat st;
      if (::lstat(sub.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(sub.c_str());
    }
  });
  int raised = 0;
  for (int copy = 0; copy < 100; ++copy) {
    try {
      CopyFileTree(dir / "src", dir / "dst", false, nullptr);
    } catch (const EQELFileSysError&) {
      ++raised;  // the walk may find the link where its folder was: it stops there
    }
  }
  stop = true;
  swapper.join();
  EXPECT_GT(swaps.load(), 0);
  EXPECT_TRUE(save_test::FolderEntries(outside).size() == 1 && save_test::FolderEntries(outside + "/deeper").empty())
      << "written through the link";
  // Without a swapper the same copy completes.
  std::error_code ec;
  std::filesystem::remove(sub, ec);
  EXPECT_NO_THROW(CopyFileTree(dir / "src", dir / "dst", false, nullptr));
  EXPECT_EQ(ReadFile(dir / "dst/sub/deeper/f7"), "new 7");
  RecordProperty("raised", raised);
}
