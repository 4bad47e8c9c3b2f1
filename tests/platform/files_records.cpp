// What saves leave when they are killed or fail, and what becomes of it: the records of saves
// on their files, their temporary files, copies kept for the user, names that others take, and
// file systems without unnamed files or user extended attributes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/plat_files/internal/sharing.h"
#include "tests/platform/files_helpers.h"
#include "tests/shared/syscall_filter_helpers.h"

using namespace plat;
using namespace files_test;
namespace fs = std::filesystem;

namespace {

// A save of Name killed half-way, in a child process.
void KillASaveHalfWay(const String& Name) {
  pid_t pid = ::fork();
  if (pid == 0) {
    TFileReplacer killed;
    if (killed.Open(Name, false) >= 0) (void)!::write(killed.Handle(), "half", 4);
    ::raise(SIGKILL);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
}

}  // namespace

// A save killed while it writes leaves nothing: its temporary file has no name until the
// save commits. Files merely named like temporaries stay, and so does a running save.
TEST_F(FilesTest, AKilledSaveLeavesNothingAndLookalikesStay) {
  const String name = Make("doc.txt", kOld);
  KillASaveHalfWay(name);
  EXPECT_EQ(save_test::FolderEntries(dir.string()), std::vector<std::string>{"doc.txt"});
  const std::vector<std::string> others = {".doc.txt.0123456789abcdef~", ".doc.txt.bak~", ".doc.txt.0123456789ab",
                                           ".other.txt.0123456789abcdef~"};
  for (const std::string& other : others) Make(other, "other");
  TFileReplacer running;
  ASSERT_GE(running.Open(name, false), 0);
  ASSERT_EQ(::write(running.Handle(), "last", 4), 4);

  EXPECT_EQ(TrySaveText(name, "saved"), "");
  EXPECT_EQ(Slurp(name), "saved");
  for (const std::string& other : others) EXPECT_EQ(Slurp(Path(other)), "other") << other;
  EXPECT_EQ(save_test::FolderEntries(dir.string()).size(), others.size() + 1);
  EXPECT_TRUE(running.Commit());
  EXPECT_EQ(Slurp(name), "last");
}

// Saves of a large file killed at random moments, in the writing, the sync, the close or
// the rename: the file is whole after each (old or new), and what a kill between the name
// and the rename leaves goes with the next saves.
TEST_F(FilesTest, SavesKilledAtRandomMomentsLeaveNothingBehind) {
  const String name = Path("big.bin");
  const std::string bytes[2] = {std::string(8 << 20, 'b'), std::string(8 << 20, 'c')};
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(Replace(name, bytes[0]));
  const auto oneSave = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  std::mt19937 random(83);
  std::uniform_int_distribution<long> moment(0, 2 * oneSave.count());
  for (int kill = 0; kill < 60; ++kill) {
    int running[2];
    ASSERT_EQ(::pipe(running), 0);
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(running[0]);
      (void)!::write(running[1], "r", 1);
      for (int round = 1;; ++round) Replace(name, bytes[round % 2]);
    }
    ::close(running[1]);
    char c;
    EXPECT_EQ(::read(running[0], &c, 1), 1) << "the saving child did not start";
    ::close(running[0]);
    ::usleep(static_cast<useconds_t>(moment(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::string now(bytes[0].size() + 1, '\0');
    std::ifstream in(name, std::ios::binary);
    now.resize(static_cast<size_t>(in.read(now.data(), static_cast<std::streamsize>(now.size())).gcount()));
    EXPECT_TRUE(now == bytes[0] || now == bytes[1]) << "kill " << kill << " left the file cut";
  }
  EXPECT_TRUE(Replace(name, bytes[0]));
  EXPECT_TRUE(Replace(name, bytes[0]));
  EXPECT_EQ(Slurp(name), bytes[0]);
  EXPECT_EQ(save_test::FolderEntries(dir.string()), std::vector<std::string>{"big.bin"});
}

namespace {

// In a forked child: a ramfs mounted on Folder in a mount namespace of the child's own (no
// user extended attributes, no room taken ahead). False when it cannot be had.
bool MountRamfsPrivately(const String& Folder) {
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("ramfs", Folder.c_str(), "ramfs", 0, nullptr) == 0;
}

}  // namespace

// On a file system without user extended attributes (ramfs, in a private mount namespace),
// which marks no temporaries: a killed save leaves nothing, a file named like a temporary
// stays, and saves work.
TEST(SaveCleanUp, WithoutExtendedAttributes) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to mount a file system without user extended attributes";
  save_test::OpenScratch scratch;
  const String folder = scratch / "ramfs";
  fs::create_directory(folder);
  std::string outcome = save_test::RunInChild([&] {
    if (!MountRamfsPrivately(folder)) return false;
    const String name = folder + "/doc.txt";
    std::ofstream(name, std::ios::binary) << "old";
    if (::setxattr(name.c_str(), "user.qel.probe", "1", 1, 0) == 0 || errno != ENOTSUP) {
      std::printf("ramfs takes user extended attributes here: nothing to try\n");
      return true;
    }
    KillASaveHalfWay(name);
    EXPECT_EQ(save_test::FolderEntries(folder), std::vector<std::string>{"doc.txt"});
    std::ofstream(folder + "/.doc.txt.0123456789abcdef~", std::ios::binary) << "the user's";
    for (const TSaver& s : kSavers) EXPECT_EQ(s.save(name, s.what), "") << s.what;
    EXPECT_EQ(save_test::FolderEntries(folder), (std::vector<std::string>{".doc.txt.0123456789abcdef~", "doc.txt"}));
    return true;
  });
  if (outcome == "skip") GTEST_SKIP() << "the system refuses a ramfs in a private mount namespace here";
  EXPECT_EQ(outcome, "");
}

// ---- what killed saves leave ----

// A file with a second name is written over in place from the finished temporary. A save
// killed while it writes over it leaves the file cut, but the whole new file beside it with a
// record on the file: the next load (of any kind, by either name) reports where the whole new
// file is and changes nothing, and the next save by either name writes its own text and
// leaves nothing beside the file.
TEST_F(FilesTest, AWriteOverKilledHalfWayIsReportedByLoadsAndClearedByTheNextSave) {
  constexpr size_t kSize = 16 << 20;
  const String a = Make("a.txt", std::string(kSize, 'a')), b = Path("b.txt");
  if (!TakesRecords(a))
    GTEST_SKIP() << "the file system of " << dir << " takes no user extended attributes, which hold the records";
  ASSERT_EQ(::link(a.c_str(), b.c_str()), 0);
  int caught = 0;
  for (int round = 0; round < 9; ++round) {
    SCOPED_TRACE(round);
    const char fresh = static_cast<char>('b' + round);
    const TSaver& saver = kSavers[round % 3];
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(saver.save(a, std::string(kSize, fresh)).empty() ? 0 : 1);
    // Killed as soon as the first new byte is in the file.
    const int watch = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    char first = 0;
    while (::pread(watch, &first, 1, 0) == 1 && first != fresh) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the save never began to write over a.txt";
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(watch);
    const std::string now = Slurp(a);
    // By the other name, with a load of another kind than the save.
    std::string bytes;
    const std::string error = kLoaders[(round + 1) % 3].load(round % 2 == 0 ? b : a, bytes);
    if (HasSaveRecord(a) && now != std::string(kSize, fresh)) {
      ++caught;
      EXPECT_TRUE(SameText(Slurp(KeptCopyIn(error)), std::string(kSize, fresh))) << saver.what << ": " << error;
    } else if (error.empty()) {
      EXPECT_TRUE(SameText(bytes, now)) << saver.what;
    }
    EXPECT_TRUE(SameText(Slurp(a), now)) << "the load changed the file";
    EXPECT_EQ(kSavers[(round + 2) % 3].save(round % 2 == 0 ? a : b, "saved"), "");
    EXPECT_EQ(Slurp(a), "saved");
    EXPECT_FALSE(HasSaveRecord(a));
    EXPECT_EQ(save_test::FolderEntries(dir.string()), (std::vector<std::string>{"a.txt", "b.txt"}));
  }
  EXPECT_GT(caught, 0) << "no kill caught a save half-way through writing over the file";
}

// Entries that anyone who may write the folder puts at the names of earlier saves' temporary
// files (files, folders, links, pipes) never stop a later save: the names cannot be guessed.
TEST_F(FilesTest, EntriesAtTheNamesEarlierSavesUsedNeverStopASave) {
  const String name = Make("doc.txt", kOld);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir.c_str(), IN_CREATE | IN_MOVED_FROM | IN_ONLYDIR), 0);
  std::vector<std::string> taken;
  for (int save = 0; save < 80; ++save) {
    const TSaver& saver = kSavers[save % 3];
    const std::string bytes = std::string("save ") + std::to_string(save);
    ASSERT_EQ(saver.save(name, bytes), "")
        << saver.what << ", save " << save << " with " << taken.size() << " names taken";
    ASSERT_EQ(Slurp(name), bytes);
    alignas(struct inotify_event) char buf[8192];
    std::vector<std::string> used;
    for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;)
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const struct inotify_event*>(buf + at);
        if (event->len > 0 && std::string(event->name) != "doc.txt" &&
            std::find(taken.begin(), taken.end(), event->name) == taken.end() &&
            std::find(used.begin(), used.end(), event->name) == used.end())
          used.push_back(event->name);
        at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
      }
    for (const std::string& temp : used) {
      const String path = Path(temp);
      switch (taken.size() % 4) {
        case 0:
          Make(temp, "squatter");
          break;
        case 1:
          fs::create_directory(path);
          break;
        case 2:
          fs::create_symlink("doc.txt", path);
          break;
        default:
          ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      }
      taken.push_back(temp);
    }
  }
  ::close(watch);
  EXPECT_GE(taken.size(), 80u) << "the saves' temporary names were not seen";
  EXPECT_EQ(save_test::FolderEntries(dir.string()).size(), taken.size() + 1) << "a squatter went";
}

// A write-over that fails half-way (a file system that cannot take the room ahead, then a
// limit on the file's size): the file is cut, and each saver's error names the file that holds
// the whole new content, which stays until the user removes it.
TEST(SaveInPlace, AWriteOverThatFailsHalfWayNamesTheWholeCopy) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to mount a file system without room taken ahead";
  save_test::OpenScratch scratch;
  const String folder = scratch / "ramfs";
  fs::create_directory(folder);
  std::string outcome = save_test::RunInChild([&] {
    if (!MountRamfsPrivately(folder)) return false;
    const String a = folder + "/a.txt", b = folder + "/b.txt";
    std::ofstream(a, std::ios::binary) << "old";
    EXPECT_EQ(::link(a.c_str(), b.c_str()), 0);
    const std::string bytes(5000, 'n');
    // Each writes every byte, then the limit comes, then the save commits.
    std::string (*const savers[])(const String&, const std::string&) = {
        [](const String& name, const std::string& all) {
          return Raised([&] {
            TextFile f;
            AssignFile(f, name);
            Rewrite(f);
            Write(f, all);
            Flush(f);
            save_test::FileSizeLimit limit(1000);
            CloseFile(f);
          });
        },
        [](const String& name, const std::string& all) {
          return Raised([&] {
            File f;
            AssignFile(f, name);
            Rewrite(f, 1);
            BlockWrite(f, all.data(), static_cast<Integer>(all.size()));
            save_test::FileSizeLimit limit(1000);
            CloseFile(f);
          });
        },
        [](const String& name, const std::string& all) {
          return Raised([&] {
            TFileStream s(name, fmCreate);
            s.WriteBuffer(all.data(), static_cast<Int64>(all.size()));
            save_test::FileSizeLimit limit(1000);
            s.Commit();
          });
        }};
    for (auto save : savers) {
      const std::string error = save(a, bytes);
      const std::string kept = "The whole new file is kept as \"";
      const size_t at = error.find(kept);
      EXPECT_NE(at, std::string::npos) << error;
      if (at == std::string::npos) continue;
      const std::string copy = error.substr(at + kept.size(), error.find('"', at + kept.size()) - at - kept.size());
      EXPECT_EQ(ExtractFilePath(copy), folder + "/") << error;
      std::ifstream in(copy, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes) << copy;
      EXPECT_EQ(TrySaveText(b, "saved"), "");
      std::ifstream again(a, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "saved");
      EXPECT_TRUE(fs::exists(copy)) << "the whole copy went";
      fs::remove(copy);
    }
    EXPECT_EQ(save_test::FolderEntries(folder), (std::vector<std::string>{"a.txt", "b.txt"}));
    return true;
  });
  if (outcome == "skip") GTEST_SKIP() << "the system refuses a ramfs in a private mount namespace here";
  EXPECT_EQ(outcome, "");
}

// Where the file system makes no unnamed files, the temporary file has a name from the start,
// made for the saver alone and given the old file's bits before any byte: a save killed
// while it writes leaves it, recorded on the old file, and the next save removes it; a file
// merely named like one, and a running save's, stay.
TEST_F(FilesTest, WithoutUnnamedFilesTheNextSaveRemovesWhatAKilledSaveLeft) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the filter that refuses unnamed files is written for x86-64";
#endif
  const String name = Make("doc.txt", kOld);
  ::chmod(name.c_str(), 0640);
  if (::setxattr(name.c_str(), "user.qel.probe", "1", 1, 0) != 0)
    GTEST_SKIP() << "the file system of " << dir << " takes no user extended attributes, which hold the records";
  ::removexattr(name.c_str(), "user.qel.probe");
  const std::string lookalike = ".doc.txt.0123456789abcdef~";
  std::string outcome = save_test::RunInChild([&] {
    if (!syscall_filter::RefuseUnnamedFiles()) return false;
    KillASaveHalfWay(name);
    std::vector<std::string> entries = save_test::FolderEntries(dir.string());
    EXPECT_EQ(entries.size(), 2u) << "the killed save left no named file";
    if (entries.size() == 2) {
      EXPECT_EQ(save_test::ModeOf(Path(entries[0])), 0640u) << entries[0];
    }
    Make(lookalike, "the user's");
    TFileReplacer running;
    EXPECT_GE(running.Open(name, false), 0);
    EXPECT_EQ(::write(running.Handle(), "last", 4), 4);
    for (const TSaver& s : kSavers) {
      EXPECT_EQ(s.save(name, s.what), "") << s.what;
      EXPECT_EQ(Slurp(name), s.what);
      EXPECT_EQ(save_test::FolderEntries(dir.string()).size(), 3u) << s.what << ": the running save's file stays";
    }
    EXPECT_TRUE(running.Commit());
    EXPECT_EQ(Slurp(name), "last");
    EXPECT_EQ(save_test::FolderEntries(dir.string()), (std::vector<std::string>{lookalike, "doc.txt"}));
    EXPECT_EQ(save_test::ModeOf(name), 0640u);
    return true;
  });
  if (outcome == "skip") GTEST_SKIP() << "the system takes no filter of system calls here";
  EXPECT_EQ(outcome, "");
}

// Where the file system makes no unnamed files and every temporary file a save makes is found
// locked at once by someone else (here every flock fails as if another held the file), each
// saver gives up after its tries with "too many saves", and leaves neither a file nor a record.
TEST_F(FilesTest, TemporariesFoundLockedByOthersGo) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the filters are written for x86-64";
#endif
  const String name = Make("doc.txt", kOld);
  std::string outcome = save_test::RunInChild([&] {
    if (!syscall_filter::RefuseUnnamedFiles() ||
        !syscall_filter::FilterSystemCall(
            __NR_flock, {
                            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[1])),
                            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, LOCK_EX | LOCK_NB, 0, 1),
                            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EWOULDBLOCK),
                            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
                        }))
      return false;
    for (const TSaver& s : kSavers) {
      const std::string error = s.save(name, "saved");
      EXPECT_NE(error.find("Too many saves"), std::string::npos) << s.what << ": " << error;
      EXPECT_EQ(save_test::FolderEntries(dir.string()), std::vector<std::string>{"doc.txt"}) << s.what;
    }
    return true;
  });
  if (outcome == "skip") GTEST_SKIP() << "the system takes no filter of system calls here";
  EXPECT_EQ(outcome, "");
  EXPECT_EQ(Slurp(name), kOld);
  EXPECT_FALSE(HasSaveRecord(name));
}

// Where the file system makes no unnamed files and another holder keeps the save lock for the
// whole wait, the save fails (ETXTBSY) and keeps nothing of its handles: a child forked later
// keeps every handle of the program, whatever numbers the save's handles had.
TEST_F(FilesTest, ASaveHeldOffLeavesNoHandleForAForkToClose) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the filters are written for x86-64";
#endif
  const String name = Make("doc.txt", kOld);
  std::string outcome = save_test::RunInChild([&] {
    if (!syscall_filter::RefuseUnnamedFiles()) return false;
    const int other = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    struct flock saving {};
    saving.l_type = F_WRLCK;
    saving.l_whence = SEEK_SET;
    saving.l_start = off_t{1} << 62;  // the save lock's byte
    saving.l_len = 1;
    EXPECT_EQ(::fcntl(other, F_OFD_SETLK, &saving), 0);
    files::LockPatience = 50;
    TFileReplacer save;
    EXPECT_LT(save.Open(name, false), 0);
    EXPECT_EQ(errno, ETXTBSY);
    int mine[4];
    for (int& fd : mine) fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    const pid_t pid = ::fork();
    if (pid == 0) {
      for (const int fd : mine)
        if (::fcntl(fd, F_GETFD) < 0) ::_exit(1);
      ::_exit(0);
    }
    int status = 0;
    EXPECT_TRUE(qeltest::WaitForChild(pid, status, "the later child's look at its handles"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a child forked later lost a handle of its parent's";
    return true;
  });
  if (outcome == "skip") GTEST_SKIP() << "the system takes no filter of system calls here";
  EXPECT_EQ(outcome, "");
}
