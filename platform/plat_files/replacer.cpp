// Replacing a whole file: TFileReplacer (see plat_files.h). Its temporary files are made,
// marked and swept in temporaries.cpp.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/plat_files.h"
#include "platform/plat_files/temporaries.h"

namespace plat {

using files::kOwnHandles;
using files::kPermissionBits;
using files::kTempMark;
using files::OpenRetrying;
using files::TLiveTemps;

namespace {

// The longest link text read, and the most links followed in a chain, as the system does.
constexpr size_t kLinkTextMax = PATH_MAX;
constexpr int kMaxLinkHops = 40;

// The file a chain of symbolic links leads to (the name itself when it is no link). A
// chain too long, or a loop, is left to the stat that follows, which reports it.
String FollowLinks(const String& name) {
  String path = name;
  std::vector<char> buf(kLinkTextMax);
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    // No link (EINVAL) or no file (ENOENT) ends the chain.
    ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return path;
    String target(buf.data(), static_cast<size_t>(n));
    path = target[0] == PathDelim ? target : ExtractFilePath(path) + target;
  }
  return path;
}

// A file's capabilities: the system drops them at every write to the file, so the new
// file gets them after its last write.
constexpr char kCapability[] = "security.capability";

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
    const struct timespec noWait = {0, 0};
    while (sigtimedwait(&pipeOnly, nullptr, &noWait) < 0 && errno == EINTR) {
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
  constexpr uid_t kSameOwner = static_cast<uid_t>(-1);
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, kSameOwner, old.st_gid);
}

// Makes the temporary file for the entry Target of Dir and gives it the old file's owner,
// group, extended attributes and permission bits (Old: null when there is no old file;
// AttrSource names it for the attribute calls); Capability receives the old file's
// capabilities, for Commit.
int MakeReplacement(int dir, const String& target, const struct stat* old, const String& attrSource, String& temp,
                    String& capability) {
  capability.clear();
  int fd = files::MakeTemp(dir, target, temp);
  if (fd >= 0 && old != nullptr) {
    KeepOwnerAndGroup(fd, *old);
    CopyExtendedAttributes(attrSource, fd, capability);
    (void)::fchmod(fd, old->st_mode & kPermissionBits);
  }
  return fd;
}

// True when the temporary file could not be made (error Err) where writing the target in
// place can still work: a folder that takes no new file, or no neighbour of an existing
// one (a file of /proc).
bool WritesInPlaceInstead(int err, bool exists) {
  return err == EACCES || err == EPERM || err == EROFS || (err == ENOENT && exists);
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

int TFileReplacer::Open(const String& FileName, bool ReadToo) { return OpenTarget(AT_FDCWD, FileName, true, ReadToo); }

int TFileReplacer::OpenAt(int DirFd, const String& Name, bool ReadToo) {
  return OpenTarget(DirFd, Name, false, ReadToo);
}

// Name: with Follow (Open) a path from DirFd, whose links lead to the target; without
// (OpenAt) one entry of the folder DirFd, never followed.
int TFileReplacer::OpenTarget(int DirFd, const String& Name, bool Follow, bool ReadToo) {
  if (IsOpen()) Commit();
  FFailed = false;
  FPipe = false;
  FUncaught = std::uncaught_exceptions();
  const int access = ReadToo ? O_RDWR : O_WRONLY;
  if (Name.empty() || (!Follow && Name.find(PathDelim) != String::npos)) {
    errno = Follow ? ENOENT : EINVAL;
    return -1;
  }
  const String target = Follow ? FollowLinks(Name) : Name;
  const int noFollow = Follow ? 0 : AT_SYMLINK_NOFOLLOW;
  struct stat st;
  const bool exists = ::fstatat(DirFd, target.c_str(), &st, noFollow) == 0;
  // Only a missing file is made anew: a loop of links (ELOOP) must not become a file.
  if (!exists && errno != ENOENT) return -1;
  const bool regular = exists && S_ISREG(st.st_mode);
  const String entry = Follow ? ExtractFileName(target) : Name;
  // Anything else but a file is written in place, and so is a path that names no entry of a
  // folder. A link not followed is replaced as if nothing were there.
  if ((exists && !regular && !S_ISLNK(st.st_mode)) || entry.empty()) {
    FHandle = OpenInPlace(DirFd, Name, Follow, access, O_CREAT | O_TRUNC);
    FPipe = FHandle >= 0 && IsPipe(FHandle);
    return FHandle;
  }
  if (regular && ::faccessat(DirFd, target.c_str(), W_OK, AT_EACCESS | noFollow) != 0) return -1;
  if (Follow) {
    const String folder = ExtractFilePath(target);
    FDir = OpenRetrying(DirFd, folder.empty() ? String(".") : folder, O_PATH | O_DIRECTORY);
  } else {
    FDir = ::fcntl(DirFd, F_DUPFD_CLOEXEC, 0);
  }
  if (FDir < 0) return -1;
  FTarget = entry;
  FFollow = Follow;
  // The old file's attributes are read through the name the new file replaces: the path
  // the links led to, or the entry of the folder's handle.
  const String attrSource = Follow ? target : kOwnHandles + std::to_string(FDir) + "/" + Name;
  FHandle = MakeReplacement(FDir, FTarget, regular ? &st : nullptr, attrSource, FTemp, FCapability);
  if (FHandle < 0) {
    const int err = errno;
    CloseFolder();
    errno = err;
    if (WritesInPlaceInstead(err, regular)) FHandle = OpenInPlace(DirFd, Name, Follow, access, O_CREAT | O_TRUNC);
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
      files::UnmarkTemp(held);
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
      if (keep) files::UnmarkTemp(held);
    }
  }
  if (!renamed && !keep) ::unlinkat(FDir, FTemp.c_str(), 0);
  if (live) TLiveTemps::Get().Remove(id);
  if (held >= 0) ::close(held);
  if (ok || renamed) files::RemoveStaleTemps(FDir, FTarget);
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
