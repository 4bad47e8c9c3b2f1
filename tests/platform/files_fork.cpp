// Saves in children forked without exec while other threads of the parent save: the child
// has only the thread that forked, and must find the saver's locks free; and the parent's own
// saves must not wait for the children, which share the handles it had open at the fork.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_files.h"
#include "platform/plat_files/internal/sharing.h"
#include "tests/shared/hang_helpers.h"
#include "tests/shared/size_limit_helpers.h"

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

// True when a save keeps the gate of the file Name closed (see plat_files/internal/sharing.h).
bool GateClosed(const std::string& Name) {
  const int fd = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC);
  struct flock gate {};
  gate.l_type = F_RDLCK;
  gate.l_whence = SEEK_SET;
  gate.l_start = (off_t{1} << 62) + 1;
  gate.l_len = 1;
  const bool closed = fd >= 0 && ::fcntl(fd, F_OFD_GETLK, &gate) == 0 && gate.l_type != F_UNLCK;
  if (fd >= 0) ::close(fd);
  return closed;
}

// True when the read end Fd of a pipe sees its last writer gone within Ms milliseconds.
bool WritersGone(int Fd, int Ms) {
  struct pollfd end = {Fd, POLLIN, 0};
  return ::poll(&end, 1, Ms) == 1 && (end.revents & POLLHUP) != 0;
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

// A program (a child of the test) holds a file of two names: by a load, by an append, or by a
// save that writes it over and waits, its save lock and gate taken, for a load of the test's
// to end. It forks a worker without exec, which lives on, and is killed. Its locks die with
// it: while the worker lives, a save that writes the file over and a load by the test go
// through at once, and the killed save's copy goes with that save.
TEST(SaveFork, AKilledProgramsLocksDieWithItNotWithItsWorker) {
  const fs::path dir = fs::path(QEL_TEST_OUT_DIR) / ("qel_killed_fork_" + std::to_string(::getpid()));
  const std::string a = (dir / "a.txt").string(), b = (dir / "b.txt").string();
  const int patience = files::LockPatience.exchange(1000);
  for (const char* hold : {"load", "append", "save"}) {
    SCOPED_TRACE(hold);
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_TRUE(Save(a, "old\n"));
    ASSERT_EQ(::link(a.c_str(), b.c_str()), 0);
    const bool saving = std::string(hold) == "save";
    TextFile blocker;
    if (saving) {
      AssignFile(blocker, a);
      Reset(blocker);
    }
    // Ready: the program's word that the worker runs; alive: held by the program and the
    // worker alone; end: closed by the test to end the worker.
    int ready[2], alive[2], end[2];
    ASSERT_TRUE(::pipe(ready) == 0 && ::pipe(alive) == 0 && ::pipe(end) == 0);
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t program = ::fork();
    if (program == 0) {
      files::LockPatience = 1000 * qeltest::kHangSeconds;
      TextFile f;
      AssignFile(f, a);
      std::thread saver;
      if (saving) {
        saver = std::thread([&] { Save(b, "by the killed program\n"); });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(qeltest::kHangSeconds);
        while (!GateClosed(a) && std::chrono::steady_clock::now() < until)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      } else if (std::string(hold) == "load") {
        Reset(f);
      } else {
        Append(f);
      }
      if (::fork() == 0) {
        ::close(end[1]);
        struct pollfd wait = {end[0], POLLIN, 0};
        ::_exit(::poll(&wait, 1, 1000 * qeltest::kHangSeconds) == 1 ? 0 : 1);
      }
      (void)!::write(ready[1], "r", 1);
      ::sleep(qeltest::kHangSeconds);  // killed long before
      ::_exit(1);
    }
    ASSERT_GT(program, 0);
    ::close(ready[1]);
    ::close(alive[1]);
    ::close(end[0]);
    struct pollfd word = {ready[0], POLLIN, 0};
    ASSERT_EQ(::poll(&word, 1, 1000 * qeltest::kHangSeconds), 1) << "the program never forked its worker";
    ::kill(program, SIGKILL);
    int status = 0;
    ASSERT_TRUE(qeltest::WaitForChild(program, status, "the end of a killed program"));
    if (saving) CloseFile(blocker);

    EXPECT_TRUE(Save(b, "new\n")) << "a write-over while the worker lives: " << std::strerror(errno);
    TextFile f;
    AssignFile(f, a);
    String line;
    try {
      Reset(f);
      ReadLn(f, line);
      CloseFile(f);
    } catch (const EInOutError& e) {
      ADD_FAILURE() << "a load while the worker lives: " << e.what();
    }
    EXPECT_EQ(line, "new");
    EXPECT_EQ(save_test::FolderEntries(dir.string()), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_FALSE(WritersGone(alive[0], 0)) << "the worker ended before the checks";
    ::close(end[1]);
    EXPECT_TRUE(WritersGone(alive[0], 1000 * qeltest::kHangSeconds)) << "the worker never ended";
    ::close(alive[0]);
    ::close(ready[0]);
  }
  files::LockPatience = patience;
  std::error_code ec;
  fs::remove_all(dir, ec);
}
