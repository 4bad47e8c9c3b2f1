// Replacing a whole file: TFileReplacer (see plat_files.h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/plat_files.h"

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
    if (c >= '0' && c <= '9') tag = tag * 16 + static_cast<uint64_t>(c - '0');
    else if (c >= 'a' && c <= 'f') tag = tag * 16 + static_cast<uint64_t>(c - 'a' + 10);
    else return false;
  }
  return true;
}

// A name for the temporary file beside the entry Target, not yet taken with good odds.
String TempNameBeside(const String& target) {
  static std::atomic<uint64_t> counter{0};
  struct timespec ts {};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  uint64_t mix = (static_cast<uint64_t>(::getpid()) << 40) ^ static_cast<uint64_t>(ts.tv_nsec) ^
                 (counter.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15ull);
  const String prefix = TempPrefix(target);
  const uint64_t varying = (mix ^ (mix >> 32)) & 0xFFFFFFFFull;
  char tag[24];
  std::snprintf(tag, sizeof tag, "%012llx~", static_cast<unsigned long long>((varying << 16) | TagCheck(prefix, varying)));
  return prefix + tag;
}

// The mark of a temporary file made by a save. A name alone proves little: a user's own
// file may be named like one.
constexpr char kTempMark[] = "user.qel.savetemp";

void MarkTemp(int fd) { (void)::fsetxattr(fd, kTempMark, "1", 1, 0); }

// True when the open file named by Prefix and Tag (see TempTagOf) carries the mark;
// where the file system takes no user extended attributes, when its name's check digits
// fit, which a name chosen at will does once in 65536.
bool IsMarkedTemp(int fd, const String& prefix, uint64_t tag) {
  char value[2];
  const ssize_t n = ::fgetxattr(fd, kTempMark, value, sizeof value);
  if (n >= 0) return n == 1 && value[0] == '1';
  return errno == ENOTSUP && TagCheck(prefix, tag >> 16) == (tag & 0xFFFF);
}

// Takes the mark off before the file takes the target's place; a file the owner may not
// write (a read-only target saved by root) is opened to its owner for the moment.
void UnmarkTemp(int fd) {
  if (::fremovexattr(fd, kTempMark) == 0 || errno != EACCES) return;
  struct stat st;
  if (::fstat(fd, &st) != 0 || ::fchmod(fd, (st.st_mode & 07777) | S_IWUSR) != 0) return;
  (void)::fremovexattr(fd, kTempMark);
  (void)::fchmod(fd, st.st_mode & 07777);
}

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

// Opens a file that is written in place. A pipe is opened for writing only and without
// waiting for a reader: with none the open fails (EPIPE) instead of blocking, and a save
// never becomes the reader of its own bytes, which would go nowhere. Once open, the
// handle blocks as any other. Without Follow a link at the name is not opened (ELOOP).
int OpenInPlace(int dir, const String& name, bool follow, int access, int extra) {
  if (!follow) extra |= O_NOFOLLOW;
  int fd = OpenRetrying(dir, name, access | extra | O_NONBLOCK);
  struct stat st;
  if (fd >= 0 && access != O_WRONLY && ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
    ::close(fd);
    fd = OpenRetrying(dir, name, O_WRONLY | extra | O_NONBLOCK);
  }
  if (fd < 0) {
    if (errno == ENXIO && IsFifo(dir, name, follow ? 0 : AT_SYMLINK_NOFOLLOW)) errno = EPIPE;
    return -1;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// The temporary files this process is writing, by their device and inode. Their locks
// keep other processes' clean-ups off them; this list keeps this process's own off, where
// the system's locks belong to the whole process (flock over NFS).
class TLiveTemps {
 public:
  using TId = std::pair<dev_t, ino_t>;
  static TLiveTemps& Get() {
    static TLiveTemps live;
    return live;
  }
  static bool IdOf(int fd, TId& Id) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    Id = {st.st_dev, st.st_ino};
    return true;
  }
  void Add(const TId& Id) {
    std::lock_guard<std::mutex> hold(FLock);
    FIds.insert(Id);
  }
  void Remove(int fd) {
    TId id;
    if (!IdOf(fd, id)) return;
    std::lock_guard<std::mutex> hold(FLock);
    FIds.erase(id);
  }
  bool Holds(const TId& Id) {
    std::lock_guard<std::mutex> hold(FLock);
    return FIds.count(Id) != 0;
  }

 private:
  std::mutex FLock;
  std::set<TId> FIds;
};

// Marks a new temporary file as in use, so that no other save takes it for one left by a
// killed save (RemoveStaleTemps), then as a save's own. False when the file went before
// the lock was taken.
bool LockTemp(int fd) {
  TLiveTemps::TId id;
  if (TLiveTemps::IdOf(fd, id)) TLiveTemps::Get().Add(id);
  int rc;
  do rc = ::flock(fd, LOCK_EX);
  while (rc != 0 && errno == EINTR);
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_nlink == 0) return false;
  MarkTemp(fd);
  return true;
}

// Gives the new file the old one's extended attributes (ACLs, security labels and the
// user's own), as far as the system lets this process set them. From names the old file
// itself: a link there is not followed.
void CopyExtendedAttributes(const String& from, int to) {
  ssize_t size = ::llistxattr(from.c_str(), nullptr, 0);
  if (size <= 0) return;
  std::vector<char> names(static_cast<size_t>(size));
  size = ::llistxattr(from.c_str(), names.data(), names.size());
  if (size <= 0) return;
  std::vector<char> value;
  for (size_t at = 0; at < static_cast<size_t>(size);) {
    const char* name = names.data() + at;
    at += std::char_traits<char>::length(name) + 1;
    ssize_t length = ::lgetxattr(from.c_str(), name, nullptr, 0);
    if (length < 0) continue;
    value.resize(static_cast<size_t>(length));
    length = ::lgetxattr(from.c_str(), name, value.data(), value.size());
    if (length >= 0) (void)::fsetxattr(to, name, value.data(), static_cast<size_t>(length), 0);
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

// Makes the temporary file beside the entry Target of the folder Dir, locked and marked,
// and returns its handle (-1 with errno set); Temp gets its name.
int MakeTemp(int dir, const String& target, String& temp) {
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = TempNameBeside(target);
    // Read and write, whatever the caller asked: Commit may have to copy it over the target.
    fd = OpenRetrying(dir, temp, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW);
    int err = errno;
    if (fd >= 0 && !LockTemp(fd)) {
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

// Makes the temporary file for the entry Target of Dir and gives it the old file's owner,
// group, extended attributes and permission bits (Old: null when there is no old file;
// AttrSource names it for the attribute calls).
int MakeReplacement(int dir, const String& target, const struct stat* old, const String& attrSource, String& temp) {
  int fd = MakeTemp(dir, target, temp);
  if (fd >= 0 && old != nullptr) {
    KeepOwnerAndGroup(fd, *old);
    CopyExtendedAttributes(attrSource, fd);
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

// Removes the temporary files of the entry Target that a save marked as its own and that
// no save holds: those left by a save that was killed. Each is locked first, which fails
// while its save runs.
void RemoveStaleTemps(int dir, const String& target) {
  const String prefix = TempPrefix(target);
  std::vector<std::pair<String, uint64_t>> stale;
  if (DIR* d = ::fdopendir(OpenRetrying(dir, ".", O_RDONLY | O_DIRECTORY))) {
    uint64_t tag = 0;
    while (struct dirent* ent = ::readdir(d))
      if (TempTagOf(ent->d_name, prefix, tag)) stale.emplace_back(ent->d_name, tag);
    ::closedir(d);
  }
  for (const auto& [name, tag] : stale) {
    struct stat held, named;
    // Only a plain file is opened: opening a device can do something.
    if (::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
        TLiveTemps::Get().Holds({named.st_dev, named.st_ino}))
      continue;
    int fd = OpenRetrying(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && IsMarkedTemp(fd, prefix, tag) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        !TLiveTemps::Get().Holds({held.st_dev, held.st_ino}) &&
        ::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
      (void)::unlinkat(dir, name.c_str(), 0);
    ::close(fd);
  }
}

// Copies the complete new file (From) over Target in place, for a target that the rename
// may not replace (Target: an entry of the folder Dir). Room for the new bytes is taken first where the file system can, so
// that a full disk fails before the old bytes go. 0 on success, otherwise the error;
// Opened tells whether the target could be opened for writing at all.
int WriteOver(int from, int dir, const String& target, bool follow, bool& opened) {
  opened = false;
  struct stat st;
  if (::fstat(from, &st) != 0) return errno;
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
  std::vector<char> buf(64 * 1024);
  for (off_t at = 0; err == 0 && at < st.st_size;) {
    ssize_t n = ::pread(from, buf.data(), buf.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::pwrite(out, buf.data() + done, static_cast<size_t>(n - done), at + done);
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
    // The times the new file would have brought with it, where this process may set them.
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    (void)::futimens(out, times);
    if (::fsync(out) != 0) err = errno;
  }
  if (::close(out) != 0 && errno != EINTR && err == 0) err = errno;
  return err;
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
  FFollow = Other.FFollow;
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
}

int TFileReplacer::Open(const String& FileName, bool ReadToo) {
  if (IsOpen()) Commit();
  FFailed = false;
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
    return FHandle;
  }
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return -1;
  const String folder = ExtractFilePath(target);
  FDir = OpenRetrying(AT_FDCWD, folder.empty() ? String(".") : folder, O_PATH | O_DIRECTORY);
  if (FDir < 0) return -1;
  FTarget = name;
  FFollow = true;
  FHandle = MakeReplacement(FDir, FTarget, exists ? &st : nullptr, target, FTemp);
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
    return FHandle;
  }
  if (regular && ::faccessat(DirFd, Name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) return -1;
  FDir = ::fcntl(DirFd, F_DUPFD_CLOEXEC, 0);
  if (FDir < 0) return -1;
  FTarget = Name;
  FFollow = false;
  FHandle = MakeReplacement(FDir, FTarget, regular ? &st : nullptr,
                            "/proc/self/fd/" + std::to_string(FDir) + "/" + Name, FTemp);
  if (FHandle < 0) {
    const int err = errno;
    CloseFolder();
    errno = err;
    if (WritesInPlaceInstead(err, regular)) FHandle = OpenInPlace(DirFd, Name, false, access, O_CREAT | O_TRUNC);
  }
  return FHandle;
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
  UnmarkTemp(fd);
  bool ok = ::fsync(fd) == 0;
  int err = errno;
  // A second handle keeps the temporary file locked (marked as in use) until it has taken
  // the target's place, and serves a copy written over the target.
  int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (held < 0) TLiveTemps::Get().Remove(fd);
  if (::close(fd) != 0 && errno != EINTR && ok) {
    ok = false;
    err = errno;
  }
  bool renamed = false;
  if (ok) {
    renamed = ::renameat(FDir, FTemp.c_str(), FDir, FTarget.c_str()) == 0;
    if (!renamed) {
      err = errno;
      // Someone else's file in a sticky folder (EPERM) or a bind-mounted file (EBUSY) cannot
      // be replaced, but may be writable: then the new bytes, complete by now, are copied
      // over it.
      bool opened = false;
      int over = (err == EPERM || err == EBUSY || err == EXDEV) && held >= 0
                     ? WriteOver(held, FDir, FTarget, FFollow, opened)
                     : -1;
      if (over == 0)
        err = 0;
      else if (opened)
        err = over;
      ok = over == 0;
    }
  }
  if (!renamed) ::unlinkat(FDir, FTemp.c_str(), 0);
  if (held >= 0) {
    TLiveTemps::Get().Remove(held);
    ::close(held);
  }
  if (ok) RemoveStaleTemps(FDir, FTarget);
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
