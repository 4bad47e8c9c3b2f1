// Replacing a whole file: TFileReplacer (see plat_files.h). Its temporary files are made,
// marked and swept in temporaries.cpp.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/file.h>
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
#include "platform/plat_files/internal/temporaries.h"

namespace plat {

using files::kOwnHandles;
using files::kPermissionBits;
using files::kRecordPrefix;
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
// once it was in place, and the records of the old file's saves are not passed on.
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
    if (name == kTempMark || name.compare(0, sizeof kRecordPrefix - 1, kRecordPrefix) == 0) continue;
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
// capabilities, for Commit; Tag the tag of its name, and Named whether it has the name
// already. Where it replaces an old file, it is made for its saver alone (0600) until it has
// the old file's owner, attributes and bits; where it has no name yet, all that is done
// before it gets one.
int MakeReplacement(int dir, const String& target, const struct stat* old, const String& attrSource, String& tag,
                    bool& named, String& capability) {
  capability.clear();
  constexpr mode_t kSaverOnly = S_IRUSR | S_IWUSR, kPlainCreate = 0666;
  int fd = files::MakeTemp(dir, target, old != nullptr ? kSaverOnly : kPlainCreate, tag);
  named = !tag.empty();
  if (fd >= 0 && !named) tag = files::RandomTag();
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

// Copies the complete new file (From) over the open file Out in place and gives it
// Capability (see kCapability) after the last write. Room for the new bytes is taken first
// where the file system can, so that a full disk fails before the old bytes go. 0 on
// success, otherwise the error; Touched tells whether Out's bytes may have changed.
int WriteOverOpen(int from, int out, const String& capability, bool& touched) noexcept {
  touched = false;
  struct stat st;
  if (::fstat(from, &st) != 0) return errno;
  constexpr size_t kBlock = 64 * 1024;
  std::unique_ptr<char[]> buf(new (std::nothrow) char[kBlock]);
  if (!buf) return ENOMEM;
  int err = 0;
  struct stat old;
  if (st.st_size > 0 && ::fstat(out, &old) == 0 && ::fallocate(out, 0, 0, st.st_size) != 0 && errno != EOPNOTSUPP &&
      errno != ENOSYS) {
    err = errno;
    // Whatever the attempt added goes again; the old bytes were not touched.
    if (st.st_size > old.st_size) (void)::ftruncate(out, old.st_size);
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
  return err;
}

// Copies the complete new file (From) over Target in place, for a target that the rename may
// not replace or that has other names (Target: an entry of the folder Dir). Before the first
// byte changes, the target gets the record of the temporary (Record, of the value Value), and
// both the record and the temporary's name are synced: a save killed while it
// writes leaves the whole new file, and the next save or load of the target writes it over
// again (FinishInterruptedSaves). The record goes once the target is whole. 0 on success,
// otherwise the error; Opened tells whether the target could be opened for writing at all,
// Touched whether its bytes may have changed (the record then stays).
int WriteOver(int from, int dir, const String& target, bool follow, const String& record, const String& value,
              const String& capability, bool& opened, bool& touched) noexcept {
  opened = touched = false;
  int out = OpenInPlace(dir, target, follow, O_WRONLY, 0);
  if (out < 0) return errno;
  opened = true;
  if (files::AddRecord(out, record, value)) {
    (void)SyncFolder(dir, out);
    (void)::fsync(out);
  } else {
    // Without it, no record at all: one of a rename would have the copy removed.
    files::DropRecord(out, record);
  }
  int err = WriteOverOpen(from, out, capability, touched);
  if (err == 0 || !touched) files::DropRecord(out, record);
  if (::close(out) != 0 && errno != EINTR && err == 0) err = errno;
  return err;
}

// The capabilities of the open file Fd, empty when it has none.
String CapabilityOf(int fd) {
  char value[64];
  const ssize_t n = ::fgetxattr(fd, kCapability, value, sizeof value);
  return n > 0 ? String(value, static_cast<size_t>(n)) : String();
}

// True for a tag of a temporary's name (see files::RandomTag).
bool IsTag(const String& tag) {
  return tag.size() == 16 &&
         std::all_of(tag.begin(), tag.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Settles the record Record (value Value, see files::kRecordPrefix) of the open target Target
// (status Held), the entry Name of Dir (see FinishInterruptedSaves). True when the target's
// bytes were written.
bool SettleRecord(int dir, const String& name, int target, const struct stat& held, const String& record,
                  const String& value) {
  const size_t slash = value.find('/');
  const String temp = slash == String::npos ? String() : value.substr(slash + 1);
  if (value.size() < 2 || temp.size() < 2 || temp[0] != '.' || temp.back() != '~' || temp.find('/') != String::npos) {
    files::DropRecord(target, record);
    return false;
  }
  const int copy = OpenRetrying(dir, temp, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (copy < 0) {
    // A temporary that was about to be renamed: its save was killed before it got the name, or
    // it went. One written over the target may live beside another name of the target: its
    // record stays for a load or save by that name.
    if (errno == ENOENT && value[0] == files::kRecordRenamed) files::DropRecord(target, record);
    return false;
  }
  struct stat st;
  const bool ours = value.size() > 1 && ::fstat(copy, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == held.st_dev &&
                    std::to_string(static_cast<unsigned long long>(st.st_ino)) == value.substr(1, slash - 1) &&
                    files::IsMarked(copy);
  if (!ours) {
    // The name holds another file: the record is out of date.
    files::DropRecord(target, record);
    ::close(copy);
    return false;
  }
  // A save that runs holds its temporary locked.
  if (TLiveTemps::Get().Holds({st.st_dev, st.st_ino}) || ::flock(copy, LOCK_EX | LOCK_NB) != 0) {
    ::close(copy);
    return false;
  }
  bool done = true, touched = false;
  if (value[0] == files::kRecordWrittenOver) {
    // The target may be cut: the whole new file is written over it again, from a copy made by
    // the target's owner, this user or root.
    done = false;
    if (st.st_uid == held.st_uid || st.st_uid == ::geteuid() || st.st_uid == 0) {
      const int out = OpenInPlace(dir, name, false, O_WRONLY, 0);
      struct stat now;
      if (out >= 0 && ::fstat(out, &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino)
        done = WriteOverOpen(copy, out, CapabilityOf(copy), touched) == 0;
      if (out >= 0 && ::close(out) != 0 && errno != EINTR) done = false;
    }
  }
  if (done) {
    files::DropRecord(target, record);
    struct stat named;
    if (::fstatat(dir, temp.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == st.st_ino &&
        named.st_dev == st.st_dev)
      ::unlinkat(dir, temp.c_str(), 0);
  }
  ::close(copy);
  return touched;
}

}  // namespace

namespace files {

bool FinishInterruptedSaves(int dir, const String& target) noexcept {
  bool written = false;
  const int fd = OpenRetrying(dir, target, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  try {
    struct stat held;
    ssize_t size = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) ? ::flistxattr(fd, nullptr, 0) : -1;
    std::vector<char> names(size > 0 ? static_cast<size_t>(size) : 0);
    if (size > 0) size = ::flistxattr(fd, names.data(), names.size());
    for (ssize_t at = 0; at < size;) {
      const String name = names.data() + at;
      at += static_cast<ssize_t>(name.size()) + 1;
      if (name.compare(0, sizeof kRecordPrefix - 1, kRecordPrefix) != 0) continue;
      const String tag = name.substr(sizeof kRecordPrefix - 1);
      char value[NAME_MAX + 32];
      const ssize_t n = ::fgetxattr(fd, name.c_str(), value, sizeof value);
      if (!IsTag(tag) || n <= 0) continue;
      if (SettleRecord(dir, target, fd, held, name, String(value, static_cast<size_t>(n)))) written = true;
    }
  } catch (const std::bad_alloc&) {
    // Left to the next save or load.
  }
  ::close(fd);
  return written;
}

void FinishInterruptedSaves(const String& path, int fd) noexcept {
  if (!HasRecords(fd)) return;
  try {
    const String target = FollowLinks(path);
    const String folder = ExtractFilePath(target);
    const int dir = OpenRetrying(AT_FDCWD, folder.empty() ? String(".") : folder, O_PATH | O_DIRECTORY);
    if (dir < 0) return;
    struct stat opened, named;
    const String entry = ExtractFileName(target);
    if (::fstat(fd, &opened) == 0 && ::fstatat(dir, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
      FinishInterruptedSaves(dir, entry);
    ::close(dir);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace files

TFileReplacer::TFileReplacer(TFileReplacer&& Other) noexcept { *this = std::move(Other); }

TFileReplacer& TFileReplacer::operator=(TFileReplacer&& Other) noexcept {
  if (this == &Other) return *this;
  if (IsOpen()) Commit();
  CloseFolder();
  FDir = std::exchange(Other.FDir, -1);
  FTarget = std::move(Other.FTarget);
  FTag = std::move(Other.FTag);
  FTempName = std::move(Other.FTempName);
  FNamed = std::exchange(Other.FNamed, false);
  FRecord = std::move(Other.FRecord);
  FRecordValue = std::move(Other.FRecordValue);
  FShown = std::move(Other.FShown);
  FKept = std::move(Other.FKept);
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
  FTag.clear();
  FTempName.clear();
  FNamed = false;
  FRecord.clear();
  FRecordValue.clear();
  FTarget.clear();
  FShown.clear();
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
  FKept.clear();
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
    FShown = ExtractFilePath(target);
    FDir = OpenRetrying(DirFd, FShown.empty() ? String(".") : FShown, O_PATH | O_DIRECTORY);
  } else {
    FDir = ::fcntl(DirFd, F_DUPFD_CLOEXEC, 0);
  }
  if (FDir < 0) return -1;
  FTarget = entry;
  FFollow = Follow;
  // What a killed save left is finished first: a target it cut is whole again.
  if (regular) files::FinishInterruptedSaves(FDir, FTarget);
  // The old file's attributes are read through the name the new file replaces: the path
  // the links led to, or the entry of the folder's handle.
  const String attrSource = Follow ? target : kOwnHandles + std::to_string(FDir) + "/" + Name;
  FHandle = MakeReplacement(FDir, FTarget, regular ? &st : nullptr, attrSource, FTag, FNamed, FCapability);
  struct stat made;
  if (FHandle >= 0 && ::fstat(FHandle, &made) == 0) {
    // Made now, so that the commit needs no memory for its first name.
    FTempName = files::TempName(FTarget, FTag);
    FRecord = files::RecordName(FTag);
    FRecordValue = files::RecordValue(files::kRecordRenamed, made.st_ino, FTempName);
    // A temporary with a name already is recorded on the old file at once: a save killed now
    // leaves a file that the next save of the target finds.
    const int old = FNamed && regular ? OpenRetrying(FDir, FTarget, O_RDONLY | O_NOFOLLOW | O_NONBLOCK) : -1;
    if (old >= 0) {
      files::AddRecord(old, FRecord, FRecordValue);
      ::close(old);
    }
  }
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
  if (FDir < 0) return ::close(fd) == 0 || errno == EINTR;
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
  // The old file, which keeps the record of the temporary while it has a name.
  int old = OpenRetrying(FDir, FTarget, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  struct stat oldStat;
  if (old >= 0 && (::fstat(old, &oldStat) != 0 || !S_ISREG(oldStat.st_mode))) {
    ::close(old);
    old = -1;
  }
  // A file with other names (hard links) keeps them: the new bytes are copied over it.
  const bool linked = old >= 0 && oldStat.st_nlink > 1;
  // The record says what the temporary is for: a rename, or a copy written over the old file.
  if (FRecordValue.empty()) {
    ok = false;  // nothing was made for it at Open
    err = EIO;
  } else {
    FRecordValue[0] = linked ? files::kRecordWrittenOver : files::kRecordRenamed;
  }
  if (ok && FNamed && old >= 0) files::AddRecord(old, FRecord, FRecordValue);
  // The unnamed temporary gets its name now, recorded on the old file first; a taken name
  // gives way to another tag.
  for (int attempt = 1; ok && !FNamed; ++attempt) {
    if (old >= 0) files::AddRecord(old, FRecord, FRecordValue);
    FNamed = files::LinkTemp(held, FDir, FTempName);
    if (FNamed) break;
    err = errno;
    if (old >= 0) files::DropRecord(old, FRecord);
    ok = err == EEXIST && attempt < files::kNameTries;
    if (!ok) break;
    try {
      FTag = files::RandomTag();
      FTempName = files::TempName(FTarget, FTag);
      FRecord = files::RecordName(FTag);
      FRecordValue = files::RecordValue(FRecordValue[0], id.second, FTempName);
    } catch (const std::bad_alloc&) {
      ok = false;
      err = ENOMEM;
    }
  }
  bool renamed = false, keep = false;
  const String& temp = FTempName;
  if (ok) {
    renamed = !linked && ::renameat(FDir, temp.c_str(), FDir, FTarget.c_str()) == 0;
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
      FRecordValue[0] = files::kRecordWrittenOver;
      int over = linked || err == EPERM || err == EBUSY || err == EXDEV
                     ? WriteOver(held, FDir, FTarget, FFollow, FRecord, FRecordValue, FCapability, opened, touched)
                     : -1;
      if (over == 0)
        err = 0;
      else if (opened)
        err = over;
      ok = over == 0;
      // Cut by a failure while written over: the whole new file stays beside it, with its
      // record on the target, for the next save or load to write over it again.
      keep = !ok && touched;
      if (keep) {
        try {
          FKept = FShown + temp;
        } catch (const std::bad_alloc&) {
          // The error names the file alone.
        }
      }
    }
  }
  if (FNamed && !renamed && !keep) {
    ::unlinkat(FDir, temp.c_str(), 0);
    if (old >= 0) files::DropRecord(old, FRecord);
  }
  if (old >= 0) ::close(old);
  if (live) TLiveTemps::Get().Remove(id);
  if (held >= 0) ::close(held);
  CloseFolder();
  errno = err;
  return ok;
}

void TFileReplacer::Abandon() {
  if (FHandle >= 0) {
    if (FDir >= 0) {
      if (FNamed) {
        ::unlinkat(FDir, FTempName.c_str(), 0);
        const int old = OpenRetrying(FDir, FTarget, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
        if (old >= 0) {
          files::DropRecord(old, FRecord);
          ::close(old);
        }
      }
      TLiveTemps::Get().Remove(FHandle);
    }
    ::close(FHandle);
  }
  FHandle = -1;
  CloseFolder();
}

}  // namespace plat
