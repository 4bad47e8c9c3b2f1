// Saves that write a file over in place (a file with a second name), side by side with other
// saves and with loads, in other processes and threads: two saves never mix their texts, a
// load never reads part of one version and part of another, and a save that cannot wait for
// the loads any longer fails before its first byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_files/internal/sharing.h"
#include "tests/platform/files_helpers.h"

using namespace plat;
using namespace files_test;
namespace fs = std::filesystem;

namespace {

class WriteOverTogetherTest : public FilesTest {
 protected:
  // A/f with Bytes, and B/f a second name of it, in memory where it can be.
  void MakeLinked(const std::string& bytes) {
    InMemory();
    a = Path("A/f");
    b = Path("B/f");
    fs::create_directories(dir / "A");
    fs::create_directories(dir / "B");
    Make("A/f", bytes);
    ASSERT_EQ(::link(a.c_str(), b.c_str()), 0);
  }
  void ExpectNothingLeft() {
    EXPECT_FALSE(HasSaveRecord(a));
    EXPECT_EQ(save_test::FolderEntries((dir / "A").string()), std::vector<std::string>{"f"});
    EXPECT_EQ(save_test::FolderEntries((dir / "B").string()), std::vector<std::string>{"f"});
  }
  String a, b;
};

// True when the process Pid waits for a lock of a file: the files look at a lock held by
// another again after a nap, in which /proc finds the process asleep.
bool WaitsForALock(pid_t Pid) {
  std::ifstream in("/proc/" + std::to_string(Pid) + "/syscall");
  long number = -1;
  return in >> number && (number == SYS_nanosleep || number == SYS_clock_nanosleep);
}

// Waits until the child Pid has ended (then its wait status goes to Status) or waits for a
// lock; false when it ended.
bool EndsOrWaitsForALock(pid_t Pid, int& Status) {
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(qeltest::kHangSeconds);
  while (std::chrono::steady_clock::now() < guard) {
    if (::waitpid(Pid, &Status, WNOHANG) == Pid) return false;
    if (WaitsForALock(Pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ADD_FAILURE() << "the child neither ended nor waited for a lock";
  return false;
}

int ExitCodeOf(pid_t Pid, int Status = -1) {
  if (Status == -1 && !qeltest::WaitForChild(Pid, Status, "the end of a child")) return -1;
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
}

pid_t ForkChild(const std::function<int()>& Body) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(Body());
  return pid;
}

}  // namespace

// One save by A/f is held half-way through writing the file over (its first 64 kB written);
// another, by B/f in another process, comes meanwhile. It waits for the first: both succeed, and
// the file holds one whole version (the last one's), with nothing left beside it.
TEST_F(WriteOverTogetherTest, TwoSavesAtOnceByTwoNamesNeverMix) {
  const std::string first = TextOf("first", 256 << 10), second = TextOf("second", 256 << 10);
  MakeLinked(TextOf("old", 256 << 10));
  if (!TakesRecords(a)) GTEST_SKIP() << "the file system of " << dir << " keeps no records";
  traced::TTracedChild held(SaverOf(a, first));
  if (!held.Started()) GTEST_SKIP() << "the system refuses to trace a child here";
  ASSERT_TRUE(HoldWriteOver(held, 2));
  const pid_t other = ForkChild([&] { return Replace(b, second) ? 0 : 1; });
  int status = -1;
  const bool waits = EndsOrWaitsForALock(other, status);
  held.Finish();
  EXPECT_EQ(ExitCodeOf(other, waits ? -1 : status), 0) << "the second save failed";
  EXPECT_TRUE(WIFEXITED(held.Status()) && WEXITSTATUS(held.Status()) == 0) << "the first save failed";
  const std::string now = Slurp(a);
  EXPECT_TRUE(now == second) << "the file holds " << (now == first ? "the first save's text" : "a mixture");
  ExpectNothingLeft();
}

// A save held half-way through writing the file over; a load of each kind, in another process,
// comes meanwhile: it waits for the save to end and reads the whole new text.
TEST_F(WriteOverTogetherTest, ALoadDuringASaveReadsOneWholeVersion) {
  const std::string old = TextOf("old", 256 << 10);
  for (const TLoader& l : kLoaders) {
    SCOPED_TRACE(l.what);
    const std::string fresh = TextOf(std::string("new by ") + l.what, 256 << 10);
    MakeLinked(old);
    if (!TakesRecords(a)) GTEST_SKIP() << "the file system of " << dir << " keeps no records";
    traced::TTracedChild held(SaverOf(a, fresh));
    if (!held.Started()) GTEST_SKIP() << "the system refuses to trace a child here";
    ASSERT_TRUE(HoldWriteOver(held, 2));
    // 0 for a whole version, 1 for a mixture, 2 for an error.
    const pid_t loader = ForkChild([&] {
      std::string bytes;
      if (!l.load(b, bytes).empty()) return 2;
      return bytes == old || bytes == fresh ? 0 : 1;
    });
    int status = -1;
    const bool waits = EndsOrWaitsForALock(loader, status);
    held.Finish();
    EXPECT_EQ(ExitCodeOf(loader, waits ? -1 : status), 0) << "the load read a mixture or failed";
    EXPECT_TRUE(SameText(Slurp(a), fresh));
    ExpectNothingLeft();
  }
}

// Threads of one process save the file by both names over and over while others load it: every
// save succeeds and every load reads one whole version.
TEST_F(WriteOverTogetherTest, ThreadsThatSaveAndLoadAtOnceSeeWholeVersions) {
  constexpr int kRounds = 9;
  std::vector<std::string> texts;
  for (int i = 0; i < 2 * kRounds + 1; ++i) texts.push_back(TextOf("version " + std::to_string(i), 200000));
  MakeLinked(texts.back());
  std::atomic<int> savesDone{0}, failedSaves{0}, loads{0}, mixed{0};
  std::vector<std::thread> threads;
  for (int saver = 0; saver < 2; ++saver)
    threads.emplace_back([&, saver] {
      for (int round = 0; round < kRounds; ++round)
        if (!kSavers[round % 3].save(saver == 0 ? a : b, texts[2 * round + saver]).empty()) ++failedSaves;
      ++savesDone;
    });
  for (int loader = 0; loader < 2; ++loader)
    threads.emplace_back([&, loader] {
      while (savesDone.load() < 2) {
        std::string bytes;
        const std::string error = kLoaders[loader % 2 == 0 ? 2 : 0].load(loader == 0 ? a : b, bytes);
        ++loads;
        if (!error.empty() || std::find(texts.begin(), texts.end(), bytes) == texts.end()) ++mixed;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failedSaves.load(), 0);
  EXPECT_EQ(mixed.load(), 0) << "of " << loads.load() << " loads";
  EXPECT_TRUE(std::find(texts.begin(), texts.end(), Slurp(a)) != texts.end());
  ExpectNothingLeft();
}

// A load that keeps the file open (here in the saving thread itself) holds a write-over off:
// after waiting its while, the save fails before its first byte, "file in use", and leaves
// nothing; once the load has closed the file, the save goes through.
TEST_F(WriteOverTogetherTest, ASaveGivesUpOnALoadThatKeepsTheFileOpen) {
  const std::string old = TextOf("old", 100000), fresh = TextOf("new", 100000);
  MakeLinked(old);
  const int patience = files::LockPatience.exchange(200);
  TextFile reading;
  AssignFile(reading, b);
  Reset(reading);
  String line;
  ReadLn(reading, line);
  for (const TSaver& s : kSavers) {
    const std::string error = s.save(a, fresh);
    EXPECT_NE(error.find("held open"), std::string::npos) << s.what << ": " << error;
    EXPECT_TRUE(SameText(Slurp(a), old)) << s.what;
    ExpectNothingLeft();
  }
  TextFile saving;
  AssignFile(saving, a);
  Rewrite(saving);
  Write(saving, fresh);
  ExpectCode(
      32, [&] { CloseFile(saving); }, "the close of a text save");
  CloseFile(reading);
  EXPECT_EQ(TrySaveText(a, fresh), "");
  EXPECT_TRUE(SameText(Slurp(b), fresh));
  ExpectNothingLeft();
  files::LockPatience = patience;
}
