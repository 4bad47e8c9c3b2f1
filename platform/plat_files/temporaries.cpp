// The temporary files of saves (see TFileReplacer in plat_files.h): their names, how they are
// made and locked, and the mark that tells a save's own from a user's file.
#include "platform/plat_files/internal/temporaries.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "platform/plat_files.h"
#include "platform/plat_files/internal/sharing.h"

namespace plat::files {

namespace {

// Temporary files are named "." + the target's name (cut to TargetKept bytes, so that the
// name stays within the system's limit) + "." + a tag of TagDigits hexadecimal digits + "~".
constexpr size_t TargetKept = 200;
constexpr size_t TagDigits = 16;
static_assert(1 + TargetKept + 1 + TagDigits + 1 <= NAME_MAX);

// The most links followed in a chain, as the system does.
constexpr int MaxLinkHops = 40;

// Marks a new temporary file as in use, so that no other save takes it for one left by a
// killed save. False when a file made under its name (Named) went before the lock was taken,
// or is being taken for a killed save's by another's clean-up.
bool LockTemp(int fd, bool named) {
  TLiveTemps::TId id;
  if (TLiveTemps::IdOf(fd, id)) TLiveTemps::Get().Add(id);
  ListLocking(fd, false);
  int rc;
  do rc = ::flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0 && errno == EWOULDBLOCK) return false;
  struct stat st;
  return !(named && ::fstat(fd, &st) == 0 && st.st_nlink == 0);
}

// A stand-in for the random source where the system gives none: the time, the process and a
// count, mixed (splitmix64's finaliser). Unique within the process, hard to guess outside it.
uint64_t FallbackRandom() {
  static std::atomic<uint64_t> count{0};
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t x = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
               (static_cast<uint64_t>(::getpid()) << 40) ^ (count.fetch_add(1) * 0x9e3779b97f4a7c15ull);
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

}  // namespace

TLiveTemps& TLiveTemps::Get() {
  static TLiveTemps* live = new TLiveTemps;
  return *live;
}

// Made when the library loads, before any thread can fork.
[[maybe_unused]] TLiveTemps& LiveAtLoad = TLiveTemps::Get();

int OpenRetrying(int dir, const String& name, int flags, mode_t mode) {
  int fd;
  do fd = ::openat(dir, name.c_str(), flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

String FollowLinks(const String& name) {
  String path = name;
  std::vector<char> buf(PATH_MAX);
  for (int hop = 0; hop < MaxLinkHops; ++hop) {
    // No link (EINVAL) or no file (ENOENT) ends the chain.
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return path;
    String target(buf.data(), static_cast<size_t>(n));
    path = target[0] == PathDelim ? target : ExtractFilePath(path) + target;
  }
  return path;
}

String TempName(const String& target, const String& tag) {
  String name(1, '.');
  name.append(target, 0, TargetKept);
  name += '.';
  name += tag;
  name += '~';
  return name;
}

String RandomTag() {
  uint64_t value = 0;
  if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) value = FallbackRandom();
  char digits[TagDigits + 1];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
  return String(digits, TagDigits);
}

bool LinkTemp(int fd, int dir, const String& name) {
  if (::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  // A process without the right to link a handle itself links it through /proc (named
  // without allocating: a commit runs out of memory too).
  const THandlePath proc(fd);
  return ::linkat(AT_FDCWD, proc.Text, dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Where the file system makes unnamed files, the temporary file gets its name only when the
// save commits (see TFileReplacer::Commit): a save killed before leaves nothing, and its
// permission bits, owner and attributes are final before anyone can open it by a name.
int MakeUnnamedTemp(int dir, mode_t mode) {
  // Read and write, whatever the caller asked: Commit may have to copy it over the target.
  const int fd = OpenRetrying(dir, ".", O_TMPFILE | O_RDWR, mode);
  if (fd < 0) return fd;
  try {
    LockTemp(fd, false);
  } catch (const std::bad_alloc&) {
    CloseTemp(fd);
    throw;
  }
  return fd;
}

namespace {

// Drops the file Fd just made as Name of Dir: the name goes where it is still the file's.
void DropMadeTemp(int dir, const String& name, int fd) {
  struct stat held, named;
  if (::fstat(fd, &held) == 0 && held.st_nlink > 0 && ::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      named.st_dev == held.st_dev && named.st_ino == held.st_ino)
    (void)::unlinkat(dir, name.c_str(), 0);
  TLiveTemps::Get().Remove(fd);
  CloseTemp(fd);
}

}  // namespace

int MakeNamedTemp(int dir, const String& name, mode_t mode) {
  const int fd = OpenRetrying(dir, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
  if (fd < 0) return fd;
  bool locked = false;
  try {
    locked = LockTemp(fd, true);
  } catch (const std::bad_alloc&) {
    DropMadeTemp(dir, name, fd);
    throw;
  }
  if (locked) return fd;
  // Removed or locked by someone at once: another name, and a file still at this one goes.
  DropMadeTemp(dir, name, fd);
  errno = EEXIST;
  return -1;
}

// A file the owner may not write (a read-only target saved by root) is opened to its owner
// for the moment.
void UnmarkTemp(int fd) {
  if (::fremovexattr(fd, TempMark) == 0 || errno != EACCES) return;
  struct stat st;
  if (::fstat(fd, &st) != 0 || ::fchmod(fd, (st.st_mode & PermissionBits) | S_IWUSR) != 0) return;
  (void)::fremovexattr(fd, TempMark);
  (void)::fchmod(fd, st.st_mode & PermissionBits);
}

int CloseTemp(int fd) {
  (void)::flock(fd, LOCK_UN);
  return CloseListed(fd);
}

bool ClaimLeftover(int fd, const TLiveTemps::TId& id) {
  if (TLiveTemps::Get().Holds(id)) return false;
  ListLocking(fd, true);
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

}  // namespace plat::files
