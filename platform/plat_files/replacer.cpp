// Replacing a whole file: TFileReplacer (see plat_files.h).
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "platform/plat_files.h"
#include "platform/plat_threads.h"

namespace plat {

namespace {

// The file a chain of symbolic links leads to (the name itself when it is no link). A
// chain too long, or a loop, is left to the stat that follows, which reports it.
String FollowLinks(const String& name) {
  String path = name;
  std::vector<char> buf(4096);
  for (int hop = 0; hop < 40; ++hop) {
    // No link (EINVAL) or no file (ENOENT) ends the chain.
    ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return path;
    String target(buf.data(), static_cast<size_t>(n));
    path = target[0] == PathDelim ? target : ExtractFilePath(path) + target;
  }
  return path;
}

// Temporary files are named "." + the target's name (cut, so that the name stays within
// the system's limit) + "." + 12 hex digits + "~": 8 digits that vary and 4 that check
// them against the name before them.
constexpr size_t kTempTagDigits = 12;

String TempPrefix(const String& target) {
  String prefix(1, '.');
  prefix.append(target, 0, 200);
  prefix += '.';
  return prefix;
}

// The check digits of a tag's varying part, after the prefix (FNV-1a, folded to 16 bits).
uint64_t TagCheck(const String& prefix, uint64_t varying) {
  uint64_t h = 0xcbf29ce484222325ull;
  const auto add = [&h](uint64_t byte) { h = (h ^ byte) * 0x100000001b3ull; };
  for (char c : prefix) add(static_cast<unsigned char>(c));
  for (int k = 0; k < 4; ++k) add((varying >> (8 * k)) & 0xFF);
  return (h ^ (h >> 16) ^ (h >> 32) ^ (h >> 48)) & 0xFFFF;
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
  char tag[24];
  const uint64_t digits = (varying << 16) | TagCheck(prefix, varying);
  std::snprintf(tag, sizeof tag, "%012llx~", static_cast<unsigned long long>(digits));
  return prefix + tag;
}

// The mark of a temporary file made by a save. A name alone proves little: a user's own
// file may be named like one.
constexpr char kTempMark[] = "user.qel.savetemp";

void MarkTemp(int fd) { (void)::fsetxattr(fd, kTempMark, "1", 1, 0); }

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
  const bool checkFits = TagCheck(prefix, tag >> 16) == (tag & 0xFFFF);
  char value[2];
  const ssize_t n = ::fgetxattr(fd, kTempMark, value, sizeof value);
  if (n >= 0) return n == 1 && value[0] == '1';
  if (errno == ENOTSUP) return checkFits;
  return errno == ENODATA && checkFits && held.st_size == 0 && held.st_mtime < ::time(nullptr) - kUnmarkedAge;
}

// Takes the mark off the new file once it has taken the target's place (until then a
// save killed at any step leaves a file that later saves know as a save's own). A file
// the owner may not write (a read-only target saved by root) is opened to its owner for
// the moment.
void UnmarkTemp(int fd) {
  if (::fremovexattr(fd, kTempMark) == 0 || errno != EACCES) return;
  struct stat st;
  if (::fstat(fd, &st) != 0 || ::fchmod(fd, (st.st_mode & 07777) | S_IWUSR) != 0) return;
  (void)::fremovexattr(fd, kTempMark);
  (void)::fchmod(fd, st.st_mode & 07777);
}

// A file's capabilities: the system drops them at every write to the file, so the new
// file gets them after its last write.
constexpr char kCapability[] = "security.capability";

int OpenRetrying(int dir, const String& name, int flags) {
  int fd;
  do fd = ::openat(dir, name.c_str(), flags | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  return fd;
}

bool IsFifo(int dir, const String& name, int statFlags) {
  struct stat st;
  return ::fstatat(dir, name.c_str(), &st, statFlags) == 0 && S_ISFIFO(st.st_mode);
}

// Opens a file that is written in place. A pipe is opened once, for writing only and
// without waiting for a reader: with none the open fails (EPIPE) instead of blocking, a save
// never becomes the reader of its own bytes, which would go nowhere, and a reader never sees
// the pipe's end before the save's last byte. Once open, the handle blocks as any other.
// Without Follow a link at the name is not opened (ELOOP).
int OpenInPlace(int dir, const String& name, bool follow, int access, int extra) {
  if (!follow) extra |= O_NOFOLLOW;
  const int statFlags = follow ? 0 : AT_SYMLINK_NOFOLLOW;
  int fd = OpenRetrying(dir, name, (IsFifo(dir, name, statFlags) ? O_WRONLY : access) | extra | O_NONBLOCK);
  struct stat st;
  if (fd >= 0 && access != O_WRONLY && ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) &&
      (::fcntl(fd, F_GETFL) & O_ACCMODE) != O_WRONLY) {
    // A pipe put in the file's place after the look: as a reader of it the save must not stay.
    ::close(fd);
    fd = OpenRetrying(dir, name, O_WRONLY | extra | O_NONBLOCK);
  }
  if (fd < 0) {
    if (errno == ENXIO && IsFifo(dir, name, statFlags)) errno = EPIPE;
    return -1;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// True when SIGPIPE waits for this thread (or the process).
bool SigPipePending() {
  sigset_t pending;
  return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

// Writes to a pipe. A write that finds its reader gone raises SIGPIPE (also after a part of
// the bytes went), which ends the program unless the program handles it, and fails (EPIPE):
// the signal is held back for this thread during the write and, when the write raised it,
// taken, so that the failure is only the write's. The thread's mask is restored; a SIGPIPE
// that was pending before stays pending.
ssize_t WriteToPipe(int fd, const void* buf, size_t count) {
  sigset_t pipeOnly, old;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
  const bool wasPending = SigPipePending();
  const ssize_t n = ::write(fd, buf, count);
  const int err = errno;
  if (!wasPending && SigPipePending()) {
    const struct timespec now = {0, 0};
    while (sigtimedwait(&pipeOnly, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = err;
  return n;
}

// True for a handle whose writes can raise SIGPIPE.
bool IsPipe(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

// The temporary files this process is writing, by their device and inode. Their locks
// keep other processes' clean-ups off them; this list keeps this process's own off, where
// the system's locks belong to the whole process (flock over NFS). Its lock is a process lock,
// so that a child forked while another thread saves finds it free; the child keeps the list,
// as the files on it are still being written, by the parent.
class TLiveTemps {
 public:
  using TId = std::pair<dev_t, ino_t>;
  static TLiveTemps& Get() { return Live; }
  static bool IdOf(int fd, TId& Id) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    Id = {st.st_dev, st.st_ino};
    return true;
  }
  void Add(const TId& Id) {
    std::lock_guard<TProcessLock> hold(FLock);
    FIds.insert(Id);
  }
  void Remove(const TId& Id) {
    std::lock_guard<TProcessLock> hold(FLock);
    FIds.erase(Id);
  }
  void Remove(int fd) {
    TId id;
    if (IdOf(fd, id)) Remove(id);
  }
  bool Holds(const TId& Id) {
    std::lock_guard<TProcessLock> hold(FLock);
    return FIds.count(Id) != 0;
  }

 private:
  static TLiveTemps Live;
  TProcessLock FLock;
  std::set<TId> FIds;
};

// Made when the library loads, before any thread can fork.
TLiveTemps TLiveTemps::Live;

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
  const String proc = "/proc/self/fd/" + std::to_string(fd);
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

// Gives the new file the old one's extended attributes (ACLs, security labels and the
// user's own), as far as the system lets this process set them, except its capabilities,
// which Capability receives (see kCapability). From names the old file itself: a link
// there is not followed. A mark of a save's own that the old file kept, from a save killed
// once it was in place, is not passed on.
void CopyExtendedAttributes(const String& from, int to, String& capability) {
  capability.clear();
  ssize_t size = ::llistxattr(from.c_str(), nullptr, 0);
  if (size <= 0) return;
  std::vector<char> names(static_cast<size_t>(size));
  size = ::llistxattr(from.c_str(), names.data(), names.size());
  if (size <= 0) return;
  std::vector<char> value;
  for (size_t at = 0; at < static_cast<size_t>(size);) {
    const String name = names.data() + at;
    at += name.size() + 1;
    if (name == kTempMark) continue;
    ssize_t length = ::lgetxattr(from.c_str(), name.c_str(), nullptr, 0);
    if (length < 0) continue;
    value.resize(static_cast<size_t>(length));
    length = ::lgetxattr(from.c_str(), name.c_str(), value.data(), value.size());
    if (length < 0) continue;
    if (name == kCapability)
      capability.assign(value.data(), static_cast<size_t>(length));
    else
      (void)::fsetxattr(to, name.c_str(), value.data(), static_cast<size_t>(length), 0);
  }
}

// Gives the new file the old one's owner and group. A saver that may not give the file
// away (any user but root) still keeps the group, where it belongs to it, so that the
// file's other members keep their access.
void KeepOwnerAndGroup(int fd, const struct stat& old) {
  if (old.st_uid == ::geteuid() && old.st_gid == ::getegid()) {
    struct stat now;
    if (::fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid) return;
  }
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
}

// Makes the temporary file for the entry Target of Dir and gives it the old file's owner,
// group, extended attributes and permission bits (Old: null when there is no old file;
// AttrSource names it for the attribute calls); Capability receives the old file's
// capabilities, for Commit.
int MakeReplacement(int dir, const String& target, const struct stat* old, const String& attrSource, String& temp,
                    String& capability) {
  capability.clear();
  int fd = MakeTemp(dir, target, temp);
  if (fd >= 0 && old != nullptr) {
    KeepOwnerAndGroup(fd, *old);
    CopyExtendedAttributes(attrSource, fd, capability);
    (void)::fchmod(fd, old->st_mode & 07777);
  }
  return fd;
}

// True when the temporary file could not be made (error Err) where writing the target in
// place can still work: a folder that takes no new file, or no neighbour of an existing
// one (a file of /proc).
bool WritesInPlaceInstead(int err, bool exists) {
  return err == EACCES || err == EPERM || err == EROFS || (err == ENOENT && exists);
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

// Syncs the folder Dir, so that a rename in it survives a power cut. A folder that this
// process may not read (only write and search) cannot be opened for that: the whole file
// system is synced instead, through the file File that lives in it.
bool SyncFolder(int dir, int file) {
  int fd = OpenRetrying(dir, ".", O_RDONLY | O_DIRECTORY);
  if (fd < 0) return errno == EACCES && ::syncfs(file) == 0;
  const bool ok = ::fsync(fd) == 0;
  const int err = errno;
  ::close(fd);
  errno = err;
  return ok;
}

// Copies the complete new file (From) over Target in place, for a target that the rename
// may not replace or that has other names (Target: an entry of the folder Dir), and gives it
// Capability (see kCapability) after the last write. Room for the new bytes is taken first
// where the file system can, so that a full disk fails before the old bytes go. 0 on
// success, otherwise the error; Opened tells whether the target could be opened for writing
// at all, Touched whether its bytes may have changed.
int WriteOver(int from, int dir, const String& target, bool follow, const String& capability, bool& opened,
              bool& touched) noexcept {
  opened = touched = false;
  struct stat st;
  if (::fstat(from, &st) != 0) return errno;
  constexpr size_t kBlock = 64 * 1024;
  std::unique_ptr<char[]> buf(new (std::nothrow) char[kBlock]);
  if (!buf) return ENOMEM;
  int out = OpenInPlace(dir, target, follow, O_WRONLY, 0);
  if (out < 0) return errno;
  opened = true;
  int err = 0;
  struct stat old;
  if (st.st_size > 0 && ::fstat(out, &old) == 0 && ::fallocate(out, 0, 0, st.st_size) != 0 && errno != EOPNOTSUPP &&
      errno != ENOSYS) {
    err = errno;
    // Whatever the attempt added goes again; the old bytes were not touched.
    if (st.st_size > old.st_size) (void)::ftruncate(out, old.st_size);
    ::close(out);
    return err;
  }
  touched = true;
  for (off_t at = 0; err == 0 && at < st.st_size;) {
    ssize_t n = ::pread(from, buf.get(), kBlock, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::pwrite(out, buf.get() + done, static_cast<size_t>(n - done), at + done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        err = w < 0 ? errno : EIO;
        break;
      }
      done += w;
    }
    at += n;
  }
  if (err == 0 && ::ftruncate(out, st.st_size) != 0) err = errno;
  if (err == 0) {
    if (!capability.empty()) (void)::fsetxattr(out, kCapability, capability.data(), capability.size(), 0);
    // The times the new file would have brought with it, where this process may set them.
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    (void)::futimens(out, times);
    if (::fsync(out) != 0) err = errno;
  }
  if (::close(out) != 0 && errno != EINTR && err == 0) err = errno;
  return err;
}

// True when the entry Target of Dir is a file with more names than this one (hard links),
// which a rename would part from it.
bool HasOtherNames(int dir, const String& target) {
  struct stat st;
  return ::fstatat(dir, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1;
}

}  // namespace

TFileReplacer::TFileReplacer(TFileReplacer&& Other) noexcept { *this = std::move(Other); }

TFileReplacer& TFileReplacer::operator=(TFileReplacer&& Other) noexcept {
  if (this == &Other) return *this;
  if (IsOpen()) Commit();
  CloseFolder();
  FDir = std::exchange(Other.FDir, -1);
  FTarget = std::move(Other.FTarget);
  FTemp = std::move(Other.FTemp);
  FCapability = std::move(Other.FCapability);
  FFollow = Other.FFollow;
  FPipe = Other.FPipe;
  FHandle = std::exchange(Other.FHandle, -1);
  FFailed = std::exchange(Other.FFailed, false);
  FUncaught = Other.FUncaught;
  return *this;
}

TFileReplacer::~TFileReplacer() {
  if (IsOpen()) Commit();
  CloseFolder();
}

void TFileReplacer::CloseFolder() {
  if (FDir >= 0) ::close(FDir);
  FDir = -1;
  FTemp.clear();
  FTarget.clear();
  FCapability.clear();
}

int TFileReplacer::Open(const String& FileName, bool ReadToo) {
  if (IsOpen()) Commit();
  FFailed = false;
  FPipe = false;
  FUncaught = std::uncaught_exceptions();
  const int access = ReadToo ? O_RDWR : O_WRONLY;
  if (FileName.empty()) {
    errno = ENOENT;
    return -1;
  }
  String target = FollowLinks(FileName);
  struct stat st;
  const bool exists = ::stat(target.c_str(), &st) == 0;
  // Only a missing file is made anew: a loop of links (ELOOP) must not become a file.
  if (!exists && errno != ENOENT) return -1;
  const String name = ExtractFileName(target);
  if ((exists && !S_ISREG(st.st_mode)) || name.empty()) {
    FHandle = OpenInPlace(AT_FDCWD, FileName, true, access, O_CREAT | O_TRUNC);
    FPipe = FHandle >= 0 && IsPipe(FHandle);
    return FHandle;
  }
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return -1;
  const String folder = ExtractFilePath(target);
  FDir = OpenRetrying(AT_FDCWD, folder.empty() ? String(".") : folder, O_PATH | O_DIRECTORY);
  if (FDir < 0) return -1;
  FTarget = name;
  FFollow = true;
  FHandle = MakeReplacement(FDir, FTarget, exists ? &st : nullptr, target, FTemp, FCapability);
  if (FHandle < 0) {
    const int err = errno;
    CloseFolder();
    errno = err;
    if (WritesInPlaceInstead(err, exists)) FHandle = OpenInPlace(AT_FDCWD, FileName, true, access, O_CREAT | O_TRUNC);
  }
  return FHandle;
}

int TFileReplacer::OpenAt(int DirFd, const String& Name, bool ReadToo) {
  if (IsOpen()) Commit();
  FFailed = false;
  FPipe = false;
  FUncaught = std::uncaught_exceptions();
  const int access = ReadToo ? O_RDWR : O_WRONLY;
  if (Name.empty() || Name.find(PathDelim) != String::npos) {
    errno = EINVAL;
    return -1;
  }
  struct stat st;
  const bool exists = ::fstatat(DirFd, Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) return -1;
  const bool regular = exists && S_ISREG(st.st_mode);
  // A link is replaced as if nothing were there; anything else but a file is written in place.
  if (exists && !regular && !S_ISLNK(st.st_mode)) {
    FHandle = OpenInPlace(DirFd, Name, false, access, O_CREAT | O_TRUNC);
    FPipe = FHandle >= 0 && IsPipe(FHandle);
    return FHandle;
  }
  if (regular && ::faccessat(DirFd, Name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) return -1;
  FDir = ::fcntl(DirFd, F_DUPFD_CLOEXEC, 0);
  if (FDir < 0) return -1;
  FTarget = Name;
  FFollow = false;
  FHandle = MakeReplacement(FDir, FTarget, regular ? &st : nullptr,
                            "/proc/self/fd/" + std::to_string(FDir) + "/" + Name, FTemp, FCapability);
  if (FHandle < 0) {
    const int err = errno;
    CloseFolder();
    errno = err;
    if (WritesInPlaceInstead(err, regular)) FHandle = OpenInPlace(DirFd, Name, false, access, O_CREAT | O_TRUNC);
  }
  return FHandle;
}

Int64 TFileReplacer::Write(const void* Buffer, Int64 Count) {
  const char* bytes = static_cast<const char*>(Buffer);
  Int64 done = 0;
  while (done < Count) {
    const size_t chunk = static_cast<size_t>(std::min<Int64>(Count - done, SSIZE_MAX));
    const ssize_t n = FPipe ? WriteToPipe(FHandle, bytes + done, chunk) : ::write(FHandle, bytes + done, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      FFailed = true;
      break;
    }
    done += n;
  }
  return done;
}

bool TFileReplacer::Commit() {
  if (!IsOpen()) {
    errno = EBADF;
    return false;
  }
  if (FFailed || Unwinding()) {
    Abandon();
    errno = EIO;
    return false;
  }
  int fd = std::exchange(FHandle, -1);
  if (FTemp.empty()) return ::close(fd) == 0 || errno == EINTR;
  if (!FCapability.empty()) (void)::fsetxattr(fd, kCapability, FCapability.data(), FCapability.size(), 0);
  TLiveTemps::TId id{};
  const bool live = TLiveTemps::IdOf(fd, id);
  // A second handle keeps the temporary file locked (in use) and marked until it has taken
  // the target's place, and serves a copy written over the target.
  const int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  bool ok = held >= 0 && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && errno != EINTR && ok) {
    ok = false;
    err = errno;
  }
  bool renamed = false, keep = false;
  if (ok) {
    // A file with other names (hard links) keeps them: the new bytes are copied over it.
    const bool linked = HasOtherNames(FDir, FTarget);
    renamed = !linked && ::renameat(FDir, FTemp.c_str(), FDir, FTarget.c_str()) == 0;
    if (renamed) {
      UnmarkTemp(held);
      // Without the folder synced too, a power cut can bring the old file back.
      if (!SyncFolder(FDir, held)) {
        ok = false;
        err = errno;
      }
    } else {
      err = linked ? 0 : errno;
      // Someone else's file in a sticky folder (EPERM) or a bind-mounted file (EBUSY) cannot
      // be replaced, but may be writable: then the new bytes, complete by now, are copied
      // over it.
      bool opened = false, touched = false;
      int over = linked || err == EPERM || err == EBUSY || err == EXDEV
                     ? WriteOver(held, FDir, FTarget, FFollow, FCapability, opened, touched)
                     : -1;
      if (over == 0)
        err = 0;
      else if (opened)
        err = over;
      ok = over == 0;
      // Cut by a failure while written over: the whole new file stays beside it, as the user's.
      keep = !ok && touched;
      if (keep) UnmarkTemp(held);
    }
  }
  if (!renamed && !keep) ::unlinkat(FDir, FTemp.c_str(), 0);
  if (live) TLiveTemps::Get().Remove(id);
  if (held >= 0) ::close(held);
  if (ok || renamed) RemoveStaleTemps(FDir, FTarget);
  CloseFolder();
  errno = err;
  return ok;
}

void TFileReplacer::Abandon() {
  if (FHandle >= 0) {
    if (!FTemp.empty()) {
      ::unlinkat(FDir, FTemp.c_str(), 0);
      TLiveTemps::Get().Remove(FHandle);
    }
    ::close(FHandle);
  }
  FHandle = -1;
  CloseFolder();
}

}  // namespace plat
