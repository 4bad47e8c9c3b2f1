// The locks that keep saves and loads of one file apart (see internal/sharing.h).
#include "platform/plat_files/internal/sharing.h"

#include <fcntl.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <new>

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

// The users' handles whose hold this process took, by number. A child forked while one is open
// shares its open file description: as it closes its copy, it must not drop its parent's hold.
// The lock is a process lock, so that a child forked while another thread holds it finds it
// free.
class THolds {
 public:
  static THolds& Get() {
    static THolds holds;
    return holds;
  }
  void Add(int fd) {
    std::lock_guard<TProcessLock> hold(FLock);
    try {
      FTakers[fd] = ::getpid();
    } catch (const std::bad_alloc&) {
      // Unlisted: dropped with the last handle of its description instead.
    }
  }
  // True when this process took the hold of Fd, which the list forgets.
  bool Forget(int fd) {
    std::lock_guard<TProcessLock> hold(FLock);
    const auto at = FTakers.find(fd);
    if (at == FTakers.end()) return false;
    const bool own = at->second == ::getpid();
    FTakers.erase(at);
    return own;
  }

 private:
  TProcessLock FLock;
  std::map<int, pid_t> FTakers;
};

// Made when the library loads, before any thread can fork.
[[maybe_unused]] THolds& HoldsAtLoad = THolds::Get();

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
  const bool reads = MayRead(Fd);
  TPatience wait;
  do {
    off_t byte = 0;
    const TLockResult took = TakeUserByte(Fd, reads, byte);
    if (took != lkHeld && took != lkBusy) return took;
    if (took == lkHeld) {
      // Asked as a read lock: a read lock of the gate is anyone's who may read the file and
      // never in the way; only a save's write lock is.
      const THolder gate = HolderOf(Fd, F_RDLCK, GateByte, 1);
      if (gate == hdNone) {
        THolds::Get().Add(Fd);
        return lkHeld;
      }
      Lock(Fd, F_UNLCK, byte, 1);
      if (gate == hdOwn) return lkOwn;
    }
  } while (wait.Nap());
  errno = EBUSY;
  return lkBusy;
}

void EndHold(int Fd) {
  if (THolds::Get().Forget(Fd)) ReleaseLocks(Fd);
}

void ReleaseLocks(int Fd) {
  const int err = errno;
  Lock(Fd, F_UNLCK, SaveByte, 0);
  errno = err;
}

int CloseLocked(int Fd) {
  ReleaseLocks(Fd);
  return ::close(Fd);
}

}  // namespace plat::files
