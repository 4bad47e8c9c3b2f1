// Saves in children forked without exec while other threads of the parent save: the child
// has only the thread that forked, and must find the saver's locks free.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_files.h"
#include "tests/shared/hang_helpers.h"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's allocator (GCC 12's) takes no care of a fork: a child forked while
// another thread is inside it hangs at its first allocation there. Freed memory goes back
// to the thread's own cache at once, without the quarantine, so that threads that save
// over and over seldom enter the shared part of the allocator.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0"; }
#endif

using namespace plat;
namespace fs = std::filesystem;

namespace {

bool Save(const std::string& Name, const std::string& Bytes) {
  TFileReplacer out;
  if (out.Open(Name, false) < 0) return false;
  if (::write(out.Handle(), Bytes.data(), Bytes.size()) != static_cast<ssize_t>(Bytes.size())) out.SetFailed();
  return out.Commit();
}

// What became of the child Pid: "" when it exited with 0. A child that has not ended after a
// generous wait is taken for hung: its threads' stacks are printed, and it is killed.
std::string Outcome(pid_t Pid) {
  int status = 0;
  if (!qeltest::WaitForChild(Pid, status, "the end of a forked child's two saves")) return "hung";
  if (WIFSIGNALED(status)) return "died of signal " + std::to_string(WTERMSIG(status));
  return WEXITSTATUS(status) == 0 ? "" : "its save failed";
}

}  // namespace

// Threads of the parent save one file over and over, in memory where there is such a
// folder, so that their saves are short and the saver's lock is often held; children forked
// meanwhile save a file of their own. Every child's save must end, and succeed.
TEST(SaveFork, AChildForkedWhileOtherThreadsSaveCanSave) {
  const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::path(QEL_TEST_OUT_DIR);
  const fs::path dir = base / ("qel_save_fork_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string shared = (dir / "shared.txt").string();

  std::atomic<bool> stop{false};
  std::atomic<long> saves{0};
  std::vector<std::thread> savers;
  for (int t = 0; t < 3; ++t)
    savers.emplace_back([&] {
      while (!stop.load()) {
        Save(shared, std::string(64, 's'));
        saves.fetch_add(1);
      }
    });
  while (saves.load() < 10) std::this_thread::yield();

  int hung = 0;
  for (int child = 0; child < 200 && hung == 0; ++child) {
    std::fflush(stdout);
    std::fflush(stderr);
    const std::string own = (dir / ("child" + std::to_string(child) + ".txt")).string();
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(Save(own, "from the child") && Save(shared, "from the child") ? 0 : 1);
    ASSERT_GT(pid, 0);
    const std::string outcome = Outcome(pid);
    EXPECT_EQ(outcome, "") << "child " << child;
    if (outcome == "hung") ++hung;
  }
  stop = true;
  for (std::thread& t : savers) t.join();
  EXPECT_EQ(hung, 0);
  std::error_code ec;
  fs::remove_all(dir, ec);
}
