// The locks that keep saves, loads and appends of a file apart never hold anyone for ever:
// not a lock that another user who may read the file takes on one of their bytes, nor the
// program's own locks of its data, nor a save stopped half-way, nor a file system that keeps
// no locks. A one-name save, a rename, waits for no reader at all; what must wait gives up
// after the files' wait (here shortened) with "file in use".
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/plat_files/internal/sharing.h"
#include "tests/platform/files_helpers.h"
#include "tests/shared/syscall_filter_helpers.h"

using namespace plat;
using namespace files_test;

namespace {

// The bytes the files lock: the save lock, the gate, the first byte of the users' range, and
// how many bytes the range has.
constexpr off_t kSaveByte = off_t{1} << 62, kGateByte = kSaveByte + 1, kUsersByte = kSaveByte + 2;
constexpr off_t kUsersBytes = off_t{1} << 32;

constexpr uid_t kVictim = 4311, kOther = 4312;

bool BecomeUser(uid_t User) { return ::setgid(User) == 0 && ::setuid(User) == 0; }

// What the tests do to the file: a save (a rename for a file of one name, a write-over for
// one of two), a load and an append, all through a TextFile.
enum TOp { opSave, opLoad, opAppend };
const char* const kOpNames[] = {"save", "load", "append"};

void Do(TOp Op, const String& Name) {
  TextFile f;
  AssignFile(f, Name);
  String line;
  switch (Op) {
    case opSave:
      Rewrite(f);
      WriteLn(f, "saved");
      break;
    case opLoad:
      Reset(f);
      ReadLn(f, line);
      break;
    case opAppend:
      Append(f);
      WriteLn(f, "appended");
      break;
  }
  CloseFile(f);
}

// Does Op to Name and expects it to raise the EInOutError Code (0: none); the error's message.
std::string ExpectCode(TOp Op, const String& Name, Integer Code) {
  std::string message;
  Integer raised = 0;
  try {
    Do(Op, Name);
  } catch (const EInOutError& e) {
    message = e.what();
    raised = e.ErrorCode;
  }
  EXPECT_EQ(raised, Code) << kOpNames[Op] << " of " << Name << ": " << message;
  return message;
}

// A lock of Type on Length bytes from At (0: all from At on) of each file Names,
// open-file-description locks as the files take them, held by another process of the user
// User until the holder goes.
class TLockHolder {
 public:
  TLockHolder(uid_t User, const std::vector<String>& Names, short Type, off_t At, off_t Length = 1) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
    std::fflush(stdout);
    std::fflush(stderr);
    FPid = ::fork();
    if (FPid == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      char took = BecomeUser(User) ? 'y' : 'n';
      std::vector<int> held;
      for (const String& name : Names) {
        const int fd = ::open(name.c_str(), Type == F_RDLCK ? O_RDONLY : O_RDWR);
        struct flock lock {};
        lock.l_type = Type;
        lock.l_whence = SEEK_SET;
        lock.l_start = At;
        lock.l_len = Length;
        if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0) took = 'n';
        held.push_back(fd);
      }
      (void)!::write(ready[1], &took, 1);
      char end;
      (void)!::read(release[0], &end, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    FRelease = release[1];
    char took = 'n';
    FHolds = FPid > 0 && ::read(ready[0], &took, 1) == 1 && took == 'y';
    ::close(ready[0]);
  }
  ~TLockHolder() {
    if (FRelease >= 0) ::close(FRelease);
    int status = 0;
    if (FPid > 0) qeltest::WaitForChild(FPid, status, "the end of a lock's holder");
  }
  bool Holds() const { return FHolds; }

 private:
  pid_t FPid = -1;
  int FRelease = -1;
  bool FHolds = false;
};

// Takes a process's record lock of Type over the whole file Fd, without waiting.
bool WholeFileLock(int Fd, short Type) {
  struct flock lock {};
  lock.l_type = Type;
  lock.l_whence = SEEK_SET;
  return ::fcntl(Fd, F_SETLK, &lock) == 0;
}

// Shortens the files' wait for locks, for one test.
class TShortPatience {
 public:
  explicit TShortPatience(int Ms) : FOld(files::LockPatience.exchange(Ms)) {}
  ~TShortPatience() { files::LockPatience = FOld; }

 private:
  int FOld;
};

}  // namespace

// Another user, who may only read the victim's files (0644) or also write them (0666), holds a
// lock on one of the bytes the files lock, or a read lock over many, on a file of one name and
// on one of two names. The victim's saves, loads and appends each end: done, or "file in use"
// (32) after the wait. A rename waits for no reader, nor does a load or an append (as a
// shell's >> waits for no one); a write-over needs every byte free.
TEST(FileLocks, AnotherUsersLockOnAnyByteHoldsNoOneForEver) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as two users";
  struct TCase {
    const char* what;
    short type;
    off_t at, length;
    // Whether the rename, the write-over, the load (of each file) and the append end in 32.
    bool renameBusy, writeOverBusy, loadBusy, appendBusy;
  };
  const TCase cases[] = {
      {"a read lock on the save lock", F_RDLCK, kSaveByte, 1, false, true, false, false},
      {"a read lock on the gate", F_RDLCK, kGateByte, 1, false, true, false, false},
      {"a read lock on the users' byte", F_RDLCK, kUsersByte, 1, false, true, false, false},
      {"a read lock over the users' range", F_RDLCK, kUsersByte, kUsersBytes, false, true, false, false},
      {"a read lock over every byte", F_RDLCK, 0, 0, false, true, false, false},
      {"a write lock on the save lock", F_WRLCK, kSaveByte, 1, true, true, false, false},
      {"a write lock on the gate", F_WRLCK, kGateByte, 1, false, true, true, true},
  };
  save_test::OpenScratch scratch;
  const String one = scratch / "one.txt", linked = scratch / "linked.txt", second = scratch / "second.txt";
  ASSERT_EQ(::chown(scratch.Path().c_str(), kVictim, kVictim), 0);
  const TShortPatience patience(200);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(second.c_str());
    for (const String& name : {one, linked}) {
      std::ofstream(name, std::ios::binary) << "old\n";
      ::chown(name.c_str(), kVictim, kVictim);
      ::chmod(name.c_str(), c.type == F_RDLCK ? 0644 : 0666);
    }
    ASSERT_EQ(::link(linked.c_str(), second.c_str()), 0);
    TLockHolder holder(kOther, {one, linked}, c.type, c.at, c.length);
    ASSERT_TRUE(holder.Holds()) << "the other user could not take the lock";
    const std::string outcome = save_test::RunInChild([&] {
      if (!BecomeUser(kVictim)) return false;
      const struct {
        TOp op;
        String name;
        bool busy;
      } steps[] = {{opLoad, one, c.loadBusy},
                   {opLoad, second, c.loadBusy},
                   {opAppend, one, c.appendBusy},
                   {opSave, linked, c.writeOverBusy},
                   {opSave, one, c.renameBusy}};
      for (const auto& s : steps) ExpectCode(s.op, s.name, s.busy ? 32 : 0);
      return true;
    });
    if (outcome == "skip") GTEST_SKIP() << "the system refuses to switch to user " << kVictim;
    EXPECT_EQ(outcome, "");
    EXPECT_EQ(Slurp(second), c.writeOverBusy ? "old\n" : "saved\n") << "the write-over";
  }
}

// The program holds a lock of its own on its data file, of each kind, through a handle of its
// own: every load, append and save of the file ends at once. Record locks (lockf and fcntl,
// here over the whole file) meet the files' locks: a write-over, which could meet another save
// of the program's, fails at once, saying so; the rest go on. An flock meets nothing. (The
// system drops a process's record locks of a file when it closes any handle of the file, as
// each load does: the lock is taken again before each step.)
TEST(FileLocks, TheProgramsOwnLocksNeverMakeItWait) {
  struct TCase {
    const char* what;
    bool (*take)(int fd);
    bool writeOverFails;
  };
  const TCase cases[] = {
      {"lockf", [](int fd) { return ::lockf(fd, F_TLOCK, 0) == 0; }, true},
      {"an fcntl write lock", [](int fd) { return WholeFileLock(fd, F_WRLCK); }, true},
      {"an fcntl read lock", [](int fd) { return WholeFileLock(fd, F_RDLCK); }, true},
      {"flock", [](int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }, false},
  };
  save_test::OpenScratch scratch;
  const String one = scratch / "one.txt", linked = scratch / "linked.txt", second = scratch / "second.txt";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(second.c_str());
    for (const String& name : {one, linked}) std::ofstream(name, std::ios::binary) << "old\n";
    ASSERT_EQ(::link(linked.c_str(), second.c_str()), 0);
    // In a child, which holds the locks as its own, and whose hang fails the test.
    const std::string outcome = save_test::RunInChild([&] {
      const int own[] = {::open(one.c_str(), O_RDWR), ::open(linked.c_str(), O_RDWR)};
      const struct {
        TOp op;
        String name;
        bool fails;
      } steps[] = {{opLoad, one, false},      {opLoad, second, false}, {opAppend, one, false},
                   {opAppend, second, false}, {opSave, one, false},    {opSave, linked, c.writeOverFails}};
      for (const auto& s : steps) {
        for (const int fd : own) EXPECT_TRUE(c.take(fd));
        const std::string message = ExpectCode(s.op, s.name, s.fails ? 32 : 0);
        if (s.fails) {
          EXPECT_NE(message.find("this program"), std::string::npos) << message;
        }
      }
      return true;
    });
    EXPECT_EQ(outcome, "");
    EXPECT_EQ(Slurp(second), c.writeOverFails ? "old\nappended\n" : "saved\n");
  }
}

// A save that writes a file of two names over is stopped half-way (held where it writes, as
// Ctrl+Z would stop it): a load by either name, an append and another save each fail after
// the wait with "file in use", the file untouched by them; once the save goes on, it ends
// whole, and loads read it.
TEST(FileLocks, AStoppedSaveMakesOthersFailAfterTheWait) {
  save_test::OpenScratch scratch;
  const String a = scratch / "a.txt", b = scratch / "b.txt";
  const std::string old = TextOf("old", 256 << 10), fresh = TextOf("new", 256 << 10);
  std::ofstream(a, std::ios::binary) << old;
  ASSERT_EQ(::link(a.c_str(), b.c_str()), 0);
  traced::TTracedChild held(SaverOf(a, fresh));
  if (!held.Started()) GTEST_SKIP() << "the system refuses to trace a child here";
  ASSERT_TRUE(HoldWriteOver(held, 2));
  const TShortPatience patience(200);
  const std::string outcome = save_test::RunInChild([&] {
    for (const auto& [op, name] : {std::pair{opLoad, a}, {opLoad, b}, {opAppend, b}, {opSave, b}})
      ExpectCode(op, name, 32);
    std::string bytes;
    EXPECT_NE(TryLoadStream(a, bytes), "") << "a stream's load";
    return true;
  });
  EXPECT_EQ(outcome, "");
  held.Finish();
  EXPECT_TRUE(WIFEXITED(held.Status()) && WEXITSTATUS(held.Status()) == 0) << "the stopped save failed";
  std::string bytes;
  EXPECT_EQ(TryLoadStream(b, bytes), "");
  EXPECT_TRUE(SameText(bytes, fresh));
}

#if defined(__x86_64__)
// Where the file system keeps no locks (here every open-file-description lock fails with
// ENOLCK, as on a network file system without its lock service), a save that would write a
// file of two names over fails before its first byte, as on a full disk (101), and leaves
// nothing; a rename, a load and an append go on without locks.
TEST(FileLocks, WithoutLocksAWriteOverFailsBeforeItsFirstByte) {
  save_test::OpenScratch scratch;
  const String one = scratch / "one.txt", linked = scratch / "linked.txt", second = scratch / "second.txt";
  for (const String& name : {one, linked}) std::ofstream(name, std::ios::binary) << "old\n";
  ASSERT_EQ(::link(linked.c_str(), second.c_str()), 0);
  const std::string outcome = save_test::RunInChild([&] {
    // fcntl(fd, F_OFD_GETLK, F_OFD_SETLK or F_OFD_SETLKW, ...) fails with ENOLCK.
    if (!syscall_filter::FilterSystemCall(
            __NR_fcntl, {
                            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[1])),
                            BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, F_OFD_GETLK, 0, 2),
                            BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, F_OFD_SETLKW, 1, 0),
                            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOLCK),
                            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
                        }))
      return false;
    struct flock probe {};
    probe.l_type = F_RDLCK;
    const int fd = ::open(one.c_str(), O_RDONLY);
    EXPECT_TRUE(::fcntl(fd, F_OFD_SETLK, &probe) != 0 && errno == ENOLCK) << "the filter does not work";
    ::close(fd);
    const std::string message = ExpectCode(opSave, linked, 101);
    EXPECT_NE(message.find("no locks"), std::string::npos) << message;
    for (const auto& [op, name] : {std::pair{opSave, one}, {opLoad, second}, {opAppend, second}})
      ExpectCode(op, name, 0);
    return true;
  });
  if (outcome == "skip") GTEST_SKIP() << "the system refuses a filter of system calls here";
  EXPECT_EQ(outcome, "");
  EXPECT_EQ(Slurp(one), "saved\n");
  EXPECT_EQ(Slurp(second), "old\nappended\n");
  EXPECT_FALSE(HasSaveRecord(linked));
  EXPECT_EQ(save_test::FolderEntries(scratch.Path()),
            (std::vector<std::string>{"linked.txt", "one.txt", "second.txt"}));
}
#endif
