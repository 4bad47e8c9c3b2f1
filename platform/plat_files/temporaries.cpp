// The temporary files of saves (see TFileReplacer in plat_files.h): their names, the mark
// that tells a save's own from a user's file, and the sweep of those killed saves left.
#include "platform/plat_files/temporaries.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <new>
#include <string>

namespace plat::files {

namespace {

// Files are made with read and write for all, as far as the umask lets them.
constexpr mode_t kNewFileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

// Temporary files are named "." + the target's name (cut to kTargetKept bytes, so that the
// name stays within the system's limit) + "." + 12 hex digits + "~": 8 digits that vary
// (kVaryingBytes) and 4 that check them against the name before them (kCheckBits).
constexpr size_t kTargetKept = 200;
constexpr int kVaryingBytes = 4;
constexpr int kCheckBits = 16;
constexpr uint64_t kCheckMask = (uint64_t{1} << kCheckBits) - 1;
constexpr size_t kTempTagDigits = 12;
static_assert(kTempTagDigits * 4 == kVaryingBytes * 8 + kCheckBits);
static_assert(1 + kTargetKept + 1 + kTempTagDigits + 1 <= NAME_MAX);

String TempPrefix(const String& target) {
  String prefix(1, '.');
  prefix.append(target, 0, kTargetKept);
  prefix += '.';
  return prefix;
}

// FNV-1a's 64-bit offset basis and prime.
constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

// The check digits of a tag's varying part, after the prefix (FNV-1a, folded to kCheckBits).
uint64_t TagCheck(const String& prefix, uint64_t varying) {
  uint64_t h = kFnvOffset;
  const auto add = [&h](uint64_t byte) { h = (h ^ byte) * kFnvPrime; };
  for (char c : prefix) add(static_cast<unsigned char>(c));
  for (int k = 0; k < kVaryingBytes; ++k) add((varying >> (8 * k)) & 0xFF);
  return (h ^ (h >> kCheckBits) ^ (h >> 2 * kCheckBits) ^ (h >> 3 * kCheckBits)) & kCheckMask;
}

// The 12 digits of a temporary file's name of this prefix, as a number; false for any
// other name.
bool TempTagOf(const String& entry, const String& prefix, uint64_t& tag) {
  if (entry.size() != prefix.size() + kTempTagDigits + 1 || entry.compare(0, prefix.size(), prefix) != 0 ||
      entry.back() != '~')
    return false;
  tag = 0;
  for (size_t i = prefix.size(); i < prefix.size() + kTempTagDigits; ++i) {
    const char c = entry[i];
    if (c >= '0' && c <= '9')
      tag = tag * 16 + static_cast<uint64_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      tag = tag * 16 + static_cast<uint64_t>(c - 'a' + 10);
    else
      return false;
  }
  return true;
}

// The names a save gives its temporary file: the varying digits count 0, 1, 2... and the
// first free name is taken. The first kTempSlots names serve while that many saves of the
// target run at once, the others only beyond; more than kTempNames at once fail (EEXIST). A
// killed save's file can then only be under one of these few names, so that the saves after
// it find it by name, without reading the folder.
constexpr uint64_t kTempSlots = 16;
constexpr uint64_t kTempNames = 64;

String TempName(const String& prefix, uint64_t varying) {
  char tag[kTempTagDigits + 2];  // the digits, "~" and the end
  const uint64_t digits = (varying << kCheckBits) | TagCheck(prefix, varying);
  std::snprintf(tag, sizeof tag, "%0*llx~", static_cast<int>(kTempTagDigits), static_cast<unsigned long long>(digits));
  return prefix + tag;
}

// The value of the mark (see kTempMark).
constexpr char kMarkValue = '1';

void MarkTemp(int fd) { (void)::fsetxattr(fd, kTempMark, &kMarkValue, sizeof kMarkValue, 0); }

// How long an empty temporary file without the mark must have been left before a save
// takes its name over (see IsSavesOwn).
constexpr time_t kUnmarkedAge = 60;

// True when the open file Fd (Held: its status), named by Prefix and Tag (see TempTagOf), is
// a save's own: it carries the mark; where the file system takes no user extended
// attributes, its name's check digits fit, which a name chosen at will does once in 65536;
// or it is empty, unmarked and old, and its check digits fit. A save gives its file a name
// before the mark where the file system makes no unnamed files: killed in between, it leaves
// such a file, which would otherwise hold the name for good.
bool IsSavesOwn(int fd, const struct stat& held, const String& prefix, uint64_t tag) {
  const bool checkFits = TagCheck(prefix, tag >> kCheckBits) == (tag & kCheckMask);
  char value[sizeof kMarkValue + 1];  // room to tell a longer value
  const ssize_t n = ::fgetxattr(fd, kTempMark, value, sizeof value);
  if (n >= 0) return n == sizeof kMarkValue && value[0] == kMarkValue;
  if (errno == ENOTSUP) return checkFits;
  return errno == ENODATA && checkFits && held.st_size == 0 && held.st_mtime < ::time(nullptr) - kUnmarkedAge;
}

// Marks a new temporary file as in use, so that no other save takes it for one left by a
// killed save (RemoveStaleTemps), then as a save's own. False when a file made under its
// name (Named) went before the lock was taken.
bool LockTemp(int fd, bool named) {
  TLiveTemps::TId id;
  if (TLiveTemps::IdOf(fd, id)) TLiveTemps::Get().Add(id);
  int rc;
  do rc = ::flock(fd, LOCK_EX);
  while (rc != 0 && errno == EINTR);
  struct stat st;
  if (named && ::fstat(fd, &st) == 0 && st.st_nlink == 0) return false;
  MarkTemp(fd);
  return true;
}

// Gives the unnamed file Fd the entry Name of the folder Dir; false with errno set (EEXIST
// when the name is taken). A process without the right to link a handle itself links it
// through /proc.
bool LinkTemp(int fd, int dir, const String& name) {
  if (::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  const String proc = kOwnHandles + std::to_string(fd);
  return ::linkat(AT_FDCWD, proc.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Removes the entry Name of the folder Dir when it is a temporary file whose names begin
// with Prefix, a save's own (see IsSavesOwn) and held by no save: one left by a save that
// was killed. It is locked first, which fails while its save runs. True when it went; errno
// stays as it was. Found tells whether the name was there at all.
bool RemoveIfStale(int dir, const String& name, const String& prefix, bool& found) {
  struct TKeepErrno {
    int Saved = errno;
    ~TKeepErrno() { errno = Saved; }
  } keep;
  uint64_t tag = 0;
  struct stat held, named;
  found = TempTagOf(name, prefix, tag) && ::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0;
  // Only a plain file is opened: opening a device can do something.
  if (!found || !S_ISREG(named.st_mode) || TLiveTemps::Get().Holds({named.st_dev, named.st_ino})) return false;
  int fd = OpenRetrying(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  const bool removed = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && IsSavesOwn(fd, held, prefix, tag) &&
                       ::flock(fd, LOCK_EX | LOCK_NB) == 0 && !TLiveTemps::Get().Holds({held.st_dev, held.st_ino}) &&
                       ::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
                       named.st_ino == held.st_ino && ::unlinkat(dir, name.c_str(), 0) == 0;
  ::close(fd);
  return removed;
}

}  // namespace

// Made when the library loads, before any thread can fork.
TLiveTemps TLiveTemps::Live;

int OpenRetrying(int dir, const String& name, int flags) {
  int fd;
  do fd = ::openat(dir, name.c_str(), flags | O_CLOEXEC, kNewFileMode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// Makes the temporary file beside the entry Target of the folder Dir, locked and marked,
// and returns its handle (-1 with errno set); Temp gets its name. Where the file system
// makes unnamed files, the file is locked and marked before it gets its name, so that a
// save killed at any moment leaves no file that a later save would not know as a save's
// own. A name held by a killed save's file is taken back.
int MakeTemp(int dir, const String& target, String& temp) {
  const String prefix = TempPrefix(target);
  bool found = false;
  // Read and write, whatever the caller asked: Commit may have to copy it over the target.
  int fd = OpenRetrying(dir, ".", O_TMPFILE | O_RDWR);
  if (fd >= 0) {
    LockTemp(fd, false);
    for (uint64_t attempt = 0; attempt < kTempNames; ++attempt) {
      temp = TempName(prefix, attempt);
      bool linked = LinkTemp(fd, dir, temp);
      if (!linked && errno == EEXIST && RemoveIfStale(dir, temp, prefix, found)) linked = LinkTemp(fd, dir, temp);
      if (linked) return fd;
      if (errno != EEXIST) break;
    }
    TLiveTemps::Get().Remove(fd);
    ::close(fd);
    // A named file instead, which also reports why none can be made.
  }
  fd = -1;
  for (uint64_t attempt = 0; attempt < kTempNames && fd < 0; ++attempt) {
    temp = TempName(prefix, attempt);
    const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
    fd = OpenRetrying(dir, temp, flags);
    if (fd < 0 && errno == EEXIST && RemoveIfStale(dir, temp, prefix, found)) fd = OpenRetrying(dir, temp, flags);
    int err = errno;
    if (fd >= 0 && !LockTemp(fd, true)) {
      TLiveTemps::Get().Remove(fd);
      ::close(fd);
      fd = -1;
      err = EEXIST;
    }
    errno = err;
    if (fd < 0 && errno != EEXIST) break;
  }
  return fd;
}

// Takes the mark off the new file once it has taken the target's place (until then a
// save killed at any step leaves a file that later saves know as a save's own). A file
// the owner may not write (a read-only target saved by root) is opened to its owner for
// the moment.
void UnmarkTemp(int fd) {
  if (::fremovexattr(fd, kTempMark) == 0 || errno != EACCES) return;
  struct stat st;
  if (::fstat(fd, &st) != 0 || ::fchmod(fd, (st.st_mode & kPermissionBits) | S_IWUSR) != 0) return;
  (void)::fremovexattr(fd, kTempMark);
  (void)::fchmod(fd, st.st_mode & kPermissionBits);
}

// Removes what killed saves of the entry Target left in the folder Dir (see RemoveIfStale),
// by name, without reading the folder: its temporary files under the first kTempSlots names
// and, when one of those was there (saves of the target ran at once, or one was killed), under
// the others too. Runs after the new file took the target's place, so it raises nothing: run
// out of memory, it leaves what it did not reach to the next save.
void RemoveStaleTemps(int dir, const String& target) noexcept {
  try {
    const String prefix = TempPrefix(target);
    bool anyFound = false, found = false;
    for (uint64_t slot = 0; slot < kTempSlots; ++slot) {
      RemoveIfStale(dir, TempName(prefix, slot), prefix, found);
      anyFound = anyFound || found;
    }
    if (!anyFound) return;
    for (uint64_t further = kTempSlots; further < kTempNames; ++further)
      RemoveIfStale(dir, TempName(prefix, further), prefix, found);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace plat::files
