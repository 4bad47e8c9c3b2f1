// The locks that keep saves and loads of one file apart (see internal/sharing.h).
#include "platform/plat_files/internal/sharing.h"

#include <fcntl.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <pthread.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "platform/plat_files/internal/temporaries.h"
#include "platform/plat_threads.h"

namespace plat::files {

std::atomic<int> LockPatience{10000};

namespace {

// The bytes locked: the save lock, the gate, and the users' range. Users whose handle may
// read hold the range's first byte shared; a lock shared needs a handle that may read, so a
// user whose handle may only write holds one byte of the rest alone, chosen at random. A save
// that shuts the users out takes the whole range.
constexpr off_t SaveByte = off_t{1} << 62;
constexpr off_t GateByte = SaveByte + 1;
constexpr off_t UsersFirst = SaveByte + 2;
constexpr off_t UsersBytes = off_t{1} << 32;

// The first and the longest nap of a wait.
constexpr long FirstNapNs = 1'000'000;
constexpr long LongestNapNs = 20'000'000;

// How many bytes of the users' range a user whose handle may only write tries at each look.
constexpr int ByteTries = 4;

struct flock Range(short type, off_t start, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  return lock;
}

// Sets (without waiting) or removes (F_UNLCK) a lock of Type on Length bytes from Start;
// false with errno set (EAGAIN or EACCES when another holder has it).
bool Lock(int fd, short type, off_t start, off_t length) {
  struct flock lock = Range(type, start, length);
  int rc;
  do rc = ::fcntl(fd, F_OFD_SETLK, &lock);
  while (rc != 0 && errno == EINTR);
  return rc == 0;
}

bool Conflict(int err) { return err == EAGAIN || err == EACCES; }

// Who holds a lock that a lock of Type on Length bytes from Start would meet.
enum THolder {
  hdNone,    // no one any more
  hdOwn,     // a record lock of this process (open-file-description locks tell no process)
  hdReader,  // another read lock
  hdWriter,  // another write lock
};

THolder HolderOf(int fd, short type, off_t start, off_t length) {
  struct flock lock = Range(type, start, length);
  if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return hdWriter;  // someone, unknown
  if (lock.l_type == F_UNLCK) return hdNone;
  if (lock.l_pid > 0 && lock.l_pid == ::getpid()) return hdOwn;
  return lock.l_type == F_RDLCK ? hdReader : hdWriter;
}

bool MayRead(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_WRONLY;
}

// A byte of the users' range past its first, for a user whose handle may only write.
off_t AnyUserByte() {
  uint32_t pick = 0;
  if (::getrandom(&pick, sizeof pick, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof pick))
    pick = static_cast<uint32_t>(::getpid()) * 2654435761u + static_cast<uint32_t>(::clock());
  return UsersFirst + 1 + static_cast<off_t>(pick % static_cast<uint32_t>(UsersBytes - 1));
}

// Takes the user's byte: the first, shared, or one of the rest alone. lkHeld, lkOwn or lkNone
// as for HoldForUse; lkBusy while a save holds the range (or others the bytes tried).
TLockResult TakeUserByte(int fd, bool reads, off_t& byte) {
  short type = reads ? F_RDLCK : F_WRLCK;
  for (int attempt = 0; attempt < (reads ? 1 : ByteTries); ++attempt) {
    byte = reads ? UsersFirst : AnyUserByte();
    if (Lock(fd, type, byte, 1)) return lkHeld;
    if (!Conflict(errno)) return lkNone;
  }
  return HolderOf(fd, type, byte, 1) == hdOwn ? lkOwn : lkBusy;
}

// Takes a write lock on Length bytes from Start, waiting, within Wait, while another holder
// has them. With PastReaders, a read lock there is not waited for (lkReaders); lkNone leaves
// errno set.
TLockResult TakeWaiting(int fd, off_t start, off_t length, bool pastReaders, TPatience& wait) {
  do {
    if (Lock(fd, F_WRLCK, start, length)) return lkHeld;
    if (!Conflict(errno)) return lkNone;
    const THolder holder = HolderOf(fd, F_WRLCK, start, length);
    if (holder == hdOwn) return lkOwn;
    if (holder == hdReader && pastReaders) return lkReaders;
  } while (wait.Nap());
  return lkBusy;
}

// The error of a lock not taken (see ShutOutUsers): Busy for one kept by another holder.
int ErrorOf(TLockResult result, int busy) {
  switch (result) {
    case lkOwn:
      return EDEADLK;
    case lkBusy:
      return busy;
    default:
      return errno;
  }
}

// The handles of this process that take locks, by number. A lock goes with the open file
// description, which a child forked while the handle is open shares: it would live on in the
// child (a worker forked without exec) after this process ended, and hold others out for the
// child's whole life. So that locks die with the process that took them, the child drops its
// share of every handle listed as it starts (see InChild): it closes those of the library's
// own, which nothing else in it knows, and opens those its caller also uses (a save's
// temporary file) anew, where it can, as handles of its own that hold nothing.
//
// A user's handle takes no lock itself: its hold is taken through a handle of the library's
// own, opened anew for reading (where the user may read the file), which a reader's lock
// never stands in the way of and which the child closes (see HoldForUse).
//
// The list is never destroyed, as threads that still load or save when the program exits use
// it after the statics' destructors. Its lock is a process lock, so that a child forked while
// another thread holds it finds it free; a handle's locks are dropped and the handle closed
// under it, so that no fork comes between.
class THandles {
 public:
  static THandles& Get() {
    static THandles* handles = new THandles;
    return *handles;
  }
  // Lists Fd, about to take locks: a handle of the library's own (Own), or one its caller also
  // uses. Unlisted where memory runs out: its locks are then dropped only with the last handle
  // of its description.
  void Add(int Fd, bool Own) noexcept {
    std::lock_guard<TProcessLock> hold(FLock);
    Put(Fd, -1, Own);
  }
  // Lists the user's handle Fd and opens the handle that takes its hold: one for reading of
  // the same file, or Fd itself where the user may not read it (or the system opens none).
  // The holder. Where memory runs out it is Fd itself, unlisted: its hold is then dropped
  // only with the last handle of its description.
  int AddUser(int Fd) noexcept {
    std::lock_guard<TProcessLock> hold(FLock);
    const int holder = OpenAnew(Fd, O_RDONLY);
    if (Put(Fd, holder, false)) return holder >= 0 ? holder : Fd;
    if (holder >= 0) ::close(holder);
    return Fd;
  }
  // Drops the locks that Fd's entry took, where this process listed it, and takes it off the
  // list; a user's hold closes with it. Then closes Fd with Close (the result of its close).
  int Drop(int Fd, bool Close) noexcept {
    std::lock_guard<TProcessLock> hold(FLock);
    for (size_t i = 0; i < FEntries.size(); ++i) {
      const TEntry e = FEntries[i];
      if (e.Fd != Fd) continue;
      if (e.Taker == ::getpid()) {
        ReleaseLocks(e.Holder >= 0 ? e.Holder : Fd);
        if (e.Holder >= 0) ::close(e.Holder);
      }
      FEntries[i] = FEntries.back();
      FEntries.pop_back();
      break;
    }
    if (!Close) return 0;
    const int err = errno;
    const int rc = ::close(Fd);
    if (rc == 0) errno = err;
    return rc;
  }

 private:
  struct TEntry {
    int Fd;       // the handle listed
    int Holder;   // a user's handle of the library's own that holds for it, or -1
    bool Own;     // Fd is the library's own (closed in a child) or its caller's too
    pid_t Taker;  // the process that listed it
  };

  THandles() { ::pthread_atfork(nullptr, nullptr, &InChild); }

  // Lists Fd anew, or again (a save lock taken twice); false where memory runs out.
  bool Put(int fd, int holder, bool own) noexcept {
    for (TEntry& e : FEntries)
      if (e.Fd == fd) {
        // A hold left by a handle of that number closed without EndHold goes now.
        if (e.Holder >= 0 && e.Holder != holder && e.Taker == ::getpid()) ::close(e.Holder);
        e = {fd, holder, own, ::getpid()};
        return true;
      }
    try {
      FEntries.push_back({fd, holder, own, ::getpid()});
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  // Opens the file of the handle Fd anew, as Access (O_RDONLY, or Fd's own access with -1),
  // with Fd's other status flags; -1 where it cannot. Calls only what a child forked by a
  // thread may call.
  static int OpenAnew(int fd, int access) noexcept {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return -1;
    constexpr int Kept = O_APPEND | O_NONBLOCK | O_DSYNC | O_SYNC | O_NOATIME;
    const int how = (access < 0 ? flags & O_ACCMODE : access) | (flags & Kept) | O_CLOEXEC | O_NOCTTY;
    const THandlePath path(fd);
    int fresh;
    do fresh = ::open(path.Text, how);
    while (fresh < 0 && errno == EINTR);
    return fresh;
  }

  // In a child just forked, alone in it: its shares of the listed handles go. The list is
  // emptied without freeing anything, which a child forked by a thread may not do.
  static void InChild() {
    THandles& h = Get();
    for (const TEntry& e : h.FEntries) {
      if (e.Holder >= 0) {
        ::close(e.Holder);
      } else if (e.Own) {
        ::close(e.Fd);
      } else {
        const int fresh = OpenAnew(e.Fd, -1);
        if (fresh < 0) continue;  // the parent's description stays, locks and all
        const off_t at = ::lseek(e.Fd, 0, SEEK_CUR);
        if (at > 0) (void)::lseek(fresh, at, SEEK_SET);
        const int fdFlags = ::fcntl(e.Fd, F_GETFD);
        (void)::dup3(fresh, e.Fd, fdFlags >= 0 && (fdFlags & FD_CLOEXEC) != 0 ? O_CLOEXEC : 0);
        ::close(fresh);
      }
    }
    h.FEntries.clear();
  }

  TProcessLock FLock;
  std::vector<TEntry> FEntries;
};

// Made when the library loads, before any thread can fork.
[[maybe_unused]] THandles& HandlesAtLoad = THandles::Get();

}  // namespace

TPatience::TPatience() : FStart(GetTickCount64()), FPause(FirstNapNs) {}

bool TPatience::Nap() {
  const long long left = FStart + LockPatience.load() - GetTickCount64();
  if (left <= 0) return false;
  const long pause = left * 1'000'000 < FPause ? static_cast<long>(left * 1'000'000) : FPause;
  const struct timespec nap = {0, pause};
  ::nanosleep(&nap, nullptr);
  if (FPause < LongestNapNs) FPause = FPause * 2 < LongestNapNs ? FPause * 2 : LongestNapNs;
  return true;
}

TLockResult LockSaves(int Fd, bool PastReaders, TPatience& Wait) {
  THandles::Get().Add(Fd, true);
  // No save takes the save lock shared: a reader holds it, whom a rename never meets.
  return TakeWaiting(Fd, SaveByte, 1, PastReaders, Wait);
}

int ShutOutUsers(int Fd, TPatience& Wait) {
  const TLockResult gate = TakeWaiting(Fd, GateByte, 1, false, Wait);
  if (gate != lkHeld) return ErrorOf(gate, ETXTBSY);
  const TLockResult users = TakeWaiting(Fd, UsersFirst, UsersBytes, false, Wait);
  if (users == lkHeld) return 0;
  const int err = ErrorOf(users, EBUSY);
  Lock(Fd, F_UNLCK, GateByte, 1);
  return err;
}

void LetUsersIn(int Fd) {
  const int err = errno;
  Lock(Fd, F_UNLCK, GateByte, UsersFirst + UsersBytes - GateByte);
  errno = err;
}

// The user's byte first, then a look at the gate: a save closes the gate before it takes the
// range, so that a user who finds the gate open with the byte held is inside before the save
// looks, and one who finds it closed lets go and waits.
TLockResult HoldForUse(int Fd) {
  // Listed before any lock is taken, so that a child forked at any moment drops its share.
  const int holder = THandles::Get().AddUser(Fd);
  const bool reads = MayRead(holder);
  TPatience wait;
  TLockResult result = lkBusy;
  do {
    off_t byte = 0;
    const TLockResult took = TakeUserByte(holder, reads, byte);
    if (took != lkHeld && took != lkBusy) {
      result = took;
      break;
    }
    if (took == lkHeld) {
      // Asked as a read lock: a read lock of the gate is anyone's who may read the file and
      // never in the way; only a save's write lock is.
      const THolder gate = HolderOf(holder, F_RDLCK, GateByte, 1);
      if (gate == hdNone) return lkHeld;
      Lock(holder, F_UNLCK, byte, 1);
      if (gate == hdOwn) {
        result = lkOwn;
        break;
      }
    }
  } while (wait.Nap());
  const int err = result == lkBusy ? EBUSY : errno;
  THandles::Get().Drop(Fd, false);
  errno = err;
  return result;
}

void EndHold(int Fd) { THandles::Get().Drop(Fd, false); }

void ListLocking(int Fd, bool Own) { THandles::Get().Add(Fd, Own); }

int CloseListed(int Fd) { return THandles::Get().Drop(Fd, true); }

void ReleaseLocks(int Fd) {
  const int err = errno;
  Lock(Fd, F_UNLCK, SaveByte, 0);
  errno = err;
}

int CloseLocked(int Fd) {
  ReleaseLocks(Fd);
  return CloseListed(Fd);
}

}  // namespace plat::files
