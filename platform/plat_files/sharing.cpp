// The locks that keep saves and loads of one file apart (see internal/sharing.h).
#include "platform/plat_files/internal/sharing.h"

#include <fcntl.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace plat::files {

std::atomic<int> UsersPatience{10000};

namespace {

// The bytes locked: the save lock, the gate, and the users' range. Users whose handle may
// read hold the range's first byte shared; a lock shared needs a handle that may read, so a
// user whose handle may only write holds one byte of the rest alone, chosen at random. A save
// that shuts the users out takes the whole range.
constexpr off_t kSaveByte = off_t{1} << 62;
constexpr off_t kGateByte = kSaveByte + 1;
constexpr off_t kUsersFirst = kSaveByte + 2;
constexpr off_t kUsersBytes = off_t{1} << 32;

// The longest pause between two looks at users still inside.
constexpr long kLongestPauseNs = 50'000'000;

// Sets (Wait: waiting for) or removes (F_UNLCK) a lock of Type on Length bytes from Start.
bool Lock(int fd, short type, off_t start, off_t length, bool wait) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  int rc;
  do rc = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
  while (rc != 0 && errno == EINTR);
  return rc == 0;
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
  return kUsersFirst + 1 + static_cast<off_t>(pick % static_cast<uint32_t>(kUsersBytes - 1));
}

}  // namespace

bool LockSaves(int Fd) { return Lock(Fd, F_WRLCK, kSaveByte, 1, true); }

bool ShutOutUsers(int Fd) {
  if (!Lock(Fd, F_WRLCK, kGateByte, 1, true)) return true;  // no locks here: nothing to wait for
  struct timespec start {
  }, now{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  long pause = 1'000'000;
  for (;;) {
    if (Lock(Fd, F_WRLCK, kUsersFirst, kUsersBytes, false)) return true;
    if (errno != EAGAIN && errno != EACCES) return true;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long long waited = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1'000'000;
    if (waited >= UsersPatience.load()) break;
    const struct timespec nap = {0, pause};
    ::nanosleep(&nap, nullptr);
    if (pause < kLongestPauseNs) pause *= 2;
  }
  Lock(Fd, F_UNLCK, kGateByte, 1, false);
  errno = EBUSY;
  return false;
}

void LetUsersIn(int Fd) {
  const int err = errno;
  Lock(Fd, F_UNLCK, kGateByte, kUsersFirst + kUsersBytes - kGateByte, false);
  errno = err;
}

bool HoldForUse(int Fd) {
  const bool reads = MayRead(Fd);
  const short kind = reads ? F_RDLCK : F_WRLCK;
  if (!Lock(Fd, kind, kGateByte, 1, true)) return false;
  bool held = reads && Lock(Fd, F_RDLCK, kUsersFirst, 1, true);
  // Inside the gate no save holds the range: a byte taken is another writer's, and the next
  // is free but for a chance of 2^-32.
  for (int attempt = 0; !reads && !held && attempt < 16; ++attempt) held = Lock(Fd, F_WRLCK, AnyUserByte(), 1, false);
  Lock(Fd, F_UNLCK, kGateByte, 1, false);
  return held;
}

}  // namespace plat::files
