// Saves in children forked without exec while other threads of the parent save: the child
// has only the thread that forked, and must find the saver's locks free; and the parent's own
// saves must not wait for the children, which share the handles it had open at the fork.
#include <gtest/gtest.h>

#include <poll.h>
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
#include "platform/plat_files/internal/sharing.h"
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

// Threads of the parent save a file of two names over and over (each save writes it over in
// place, under the save lock and the gate); each child forked meanwhile keeps what it shares
// of the parent's handles and waits, while the parent saves the file once more from its main
// thread. That save must end (the child would wait for it for ever if it kept a lock of the
// parent's), and succeed.
TEST(SaveFork, AChildKeepsNoLockOfItsParent) {
  const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::path(QEL_TEST_OUT_DIR);
  const fs::path dir = base / ("qel_keep_fork_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string shared = (dir / "shared.txt").string(), second = (dir / "second.txt").string();
  ASSERT_TRUE(Save(shared, "first"));
  ASSERT_EQ(::link(shared.c_str(), second.c_str()), 0);

  std::atomic<bool> stop{false};
  std::atomic<long> saves{0};
  std::vector<std::thread> savers;
  for (int t = 0; t < 3; ++t)
    savers.emplace_back([&, t] {
      while (!stop.load()) {
        Save(t % 2 == 0 ? shared : second, std::string(64, 's'));
        saves.fetch_add(1);
      }
    });
  while (saves.load() < 10) std::this_thread::yield();

  int failed = 0;
  for (int child = 0; child < 100 && failed == 0; ++child) {
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Waits for the parent's save, at most a generous while: exit 1 when it never came.
      ::close(go[1]);
      struct pollfd end = {go[0], POLLIN, 0};
      ::_exit(::poll(&end, 1, 1000 * qeltest::kHangSeconds / 4) == 1 ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    const bool saved = Save(shared, "from the parent");
    ::close(go[1]);
    ::close(go[0]);
    EXPECT_TRUE(saved) << "child " << child;
    const std::string outcome = Outcome(pid);
    EXPECT_EQ(outcome, "") << "child " << child << ": the parent's save did not end while it lived";
    if (!saved || !outcome.empty()) ++failed;
  }
  stop = true;
  for (std::thread& t : savers) t.join();
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// A load keeps a file of two names open; a child forked meanwhile closes its copy of the load's
// file (as a child that returns through the load's scope would) and ends. The parent's load
// still holds the file: a save that writes it over gives up on it after its wait, and goes
// through once the load has closed the file.
TEST(SaveFork, AChildThatClosesItsCopyOfALoadLeavesTheParentsHold) {
  const fs::path dir = fs::path(QEL_TEST_OUT_DIR) / ("qel_hold_fork_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string a = (dir / "a.txt").string(), b = (dir / "b.txt").string();
  ASSERT_TRUE(Save(a, "old\n"));
  ASSERT_EQ(::link(a.c_str(), b.c_str()), 0);
  const int patience = files::LockPatience.exchange(200);
  TextFile reading;
  AssignFile(reading, a);
  Reset(reading);
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    CloseFile(reading);
    ::_exit(0);
  }
  ASSERT_GT(pid, 0);
  EXPECT_EQ(Outcome(pid), "");
  EXPECT_FALSE(Save(b, "new\n")) << "the save wrote over a file that a load holds open";
  EXPECT_EQ(errno, EBUSY);
  CloseFile(reading);
  EXPECT_TRUE(Save(b, "new\n"));
  files::LockPatience = patience;
  std::error_code ec;
  fs::remove_all(dir, ec);
}
