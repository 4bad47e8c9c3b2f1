// Replacing a whole file: TFileReplacer (see plat_files.h). Its temporary files are made and
// marked in temporaries.cpp, the records on the target and what becomes of them are in
// records.cpp, and the locks between saves and loads in sharing.cpp.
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
#include "platform/plat_files/internal/records.h"
#include "platform/plat_files/internal/sharing.h"
#include "platform/plat_files/internal/temporaries.h"

namespace plat {

using files::OpenRetrying;
using files::OwnHandles;
using files::PermissionBits;
using files::RecordPrefix;
using files::TempMark;
using files::TLiveTemps;
using files::TSaveRecord;

namespace {

// A file's capabilities: the system drops them at every write to the file, so the new
// file gets them after its last write.
constexpr char CapabilityAttr[] = "security.capability";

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
// which Capability receives (see CapabilityAttr). From names the old file itself: a link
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
    if (name == TempMark || name.compare(0, sizeof RecordPrefix - 1, RecordPrefix) == 0) continue;
    ssize_t length = ::lgetxattr(from.c_str(), name.c_str(), nullptr, 0);
    if (length < 0) continue;
    value.resize(static_cast<size_t>(length));
    length = ::lgetxattr(from.c_str(), name.c_str(), value.data(), value.size());
    if (length < 0) continue;
    if (name == CapabilityAttr)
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
  constexpr uid_t SameOwner = static_cast<uid_t>(-1);
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, SameOwner, old.st_gid);
}

// Opens the regular file Name of Dir, never through a link and never anything else (a pipe
// there must not see a writer), for writing where it may (Access), else for reading; -1 with
// errno set. WriteErr receives why it could not be opened for writing (0 when it was).
int OpenRegular(int dir, const String& name, int& writeErr) {
  writeErr = 0;
  struct stat named;
  if (::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (!S_ISREG(named.st_mode)) {
    errno = S_ISLNK(named.st_mode) ? ELOOP : EINVAL;
    return -1;
  }
  int fd = OpenRetrying(dir, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    writeErr = errno;
    fd = OpenRetrying(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  }
  struct stat st;
  if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_dev != named.st_dev || st.st_ino != named.st_ino)) {
    ::close(fd);
    errno = EAGAIN;  // swapped meanwhile
    return -1;
  }
  if (fd >= 0) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  return fd;
}

// Where the file system makes no unnamed files: makes the temporary file for the entry Target
// of Dir (status DirStat) under a name of its own at once, with the bits Mode, and returns its
// handle (-1 with errno set: EEXIST when no name was free, ETXTBSY when another save or
// process held the save lock for the whole wait). Its record goes on the old file (Old, null
// when there is none) before the file is made, under the save lock, so that a save killed at
// any moment leaves either nothing or a record that leads to the file. Record receives the
// tag and the name.
int MakeNamedReplacement(int dir, const struct stat& dirStat, const String& target, const struct stat* old, mode_t mode,
                         TSaveRecord& record) {
  int writeErr = 0;
  const int oldFd = old != nullptr ? OpenRegular(dir, target, writeErr) : -1;
  files::TPatience wait;
  if (oldFd >= 0 && files::LockSaves(oldFd, true, wait) == files::lkBusy) {
    files::CloseLocked(oldFd);  // off the list, which LockSaves put it on
    errno = ETXTBSY;
    return -1;
  }
  int fd = -1;
  bool recorded = false;
  try {
    for (int attempt = 0; fd < 0 && attempt < files::NameTries; ++attempt) {
      recorded = false;
      record.Tag = files::RandomTag();
      record.Copy = files::TempName(target, record.Tag);
      record.FolderDev = dirStat.st_dev;
      record.FolderIno = dirStat.st_ino;
      recorded = oldFd >= 0 && files::SetRecord(oldFd, record);
      fd = files::MakeNamedTemp(dir, record.Copy, mode);
      if (fd >= 0) {
        files::MarkCopy(fd, old != nullptr ? old->st_dev : 0, old != nullptr ? old->st_ino : 0, record.Tag);
      } else if (recorded) {
        files::DropRecord(oldFd, record.Tag);
      }
      if (fd < 0 && errno != EEXIST) break;
    }
  } catch (const std::bad_alloc&) {
    // No file was made by the attempt that ran out of memory (see MakeNamedTemp).
    if (recorded) files::DropRecord(oldFd, record.Tag);
    if (oldFd >= 0) files::CloseLocked(oldFd);
    throw;
  }
  if (oldFd >= 0) {
    const int err = errno;
    files::CloseLocked(oldFd);
    errno = err;
  }
  return fd;
}

// Makes the temporary file for the entry Target of Dir and gives it the old file's owner,
// group, extended attributes and permission bits (Old: null when there is no old file;
// AttrSource names it for the attribute calls); Capability receives the old file's
// capabilities, for Commit; Record the tag of its name and the name, and Named whether it has
// the name already. Where it replaces an old file, it is made for its saver alone (0600) until
// it has the old file's owner, attributes and bits; where it has no name yet, all that is
// done before it gets one. Fd receives the handle as soon as the file is made (-1 with errno
// set when none can be): where memory runs out later (std::bad_alloc), the caller drops it.
void MakeReplacement(int dir, const String& target, const struct stat* old, const String& attrSource, int& fd,
                     TSaveRecord& record, bool& named, String& capability) {
  capability.clear();
  constexpr mode_t SaverOnly = S_IRUSR | S_IWUSR, PlainCreate = 0666;
  const mode_t mode = old != nullptr ? SaverOnly : PlainCreate;
  named = false;
  fd = files::MakeUnnamedTemp(dir, mode);
  struct stat dirStat;
  if (fd < 0 && ::fstat(dir, &dirStat) == 0) {
    // A named file instead, which also reports why none can be made.
    fd = MakeNamedReplacement(dir, dirStat, target, old, mode, record);
    named = fd >= 0;
  }
  if (fd >= 0 && !named) {
    // Made now, so that the commit needs no memory for its first name.
    record.Tag = files::RandomTag();
    record.Copy = files::TempName(target, record.Tag);
  }
  if (fd >= 0 && old != nullptr) {
    KeepOwnerAndGroup(fd, *old);
    CopyExtendedAttributes(attrSource, fd, capability);
    (void)::fchmod(fd, old->st_mode & PermissionBits);
  }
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
// Capability (see CapabilityAttr) after the last write. Room for the new bytes is taken first
// where the file system can, so that a full disk fails before the old bytes go. 0 on
// success, otherwise the error; Touched tells whether Out's bytes may have changed.
int WriteOverOpen(int from, int out, const String& capability, bool& touched) noexcept {
  touched = false;
  struct stat st;
  if (::fstat(from, &st) != 0) return errno;
  constexpr size_t CopyBlock = 64 * 1024;
  std::unique_ptr<char[]> buf(new (std::nothrow) char[CopyBlock]);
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
    ssize_t n = ::pread(from, buf.get(), CopyBlock, at);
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
    if (!capability.empty()) (void)::fsetxattr(out, CapabilityAttr, capability.data(), capability.size(), 0);
    // The times the new file would have brought with it, where this process may set them.
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    (void)::futimens(out, times);
    if (::fsync(out) != 0) err = errno;
  }
  return err;
}

// ---- the steps of a commit ----

// What a commit knows as it goes (see TFileReplacer::Commit).
struct TCommitState {
  int Dir;                   // the target's folder
  const String& Target;      // the target's entry there
  const String& Capability;  // the old file's capabilities, for the new file
  TSaveRecord& Record;       // the temporary file's record: its tag, name and role
  bool& Named;               // the temporary file has its name
  int Held = -1;             // a handle of the temporary file, kept through the commit
  int Old = -1;              // the target, opened once, or -1 when there is none
  int OldErr = 0;            // why it could not be opened, or opened for writing
  struct stat OldStat {};
  files::TPatience Wait{};                  // the commit's wait for the locks
  files::TLockResult Lock = files::lkNone;  // the save lock
  bool Linked = false;                      // the target has other names: it is written over in place
  bool Recorded = false;                    // the record is on the target
  int RecordErr = 0;                        // why it could not be set there
  int MarkErr = 0;                          // why the temporary file could not be marked
  int Err = 0;                              // why the commit failed
};

// Gives the temporary file the old file's capabilities, syncs and closes it (Fd), keeping a
// second handle of it, which keeps it locked (in use) and marked until it has taken the
// target's place, and serves a copy written over the target.
bool SealTemp(int fd, TCommitState& c) {
  if (!c.Capability.empty()) (void)::fsetxattr(fd, CapabilityAttr, c.Capability.data(), c.Capability.size(), 0);
  c.Held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (c.Held >= 0) files::ListLocking(c.Held, true);
  bool ok = c.Held >= 0 && ::fsync(fd) == 0;
  c.Err = errno;
  if (files::CloseListed(fd) != 0 && errno != EINTR && ok) {
    ok = false;
    c.Err = errno;
  }
  return ok;
}

// Opens the target once, without following a link, and takes the save lock: every later step
// works on the file opened here, whatever the name leads to meanwhile.
void OpenOld(TCommitState& c) {
  c.Old = OpenRegular(c.Dir, c.Target, c.OldErr);
  if (c.Old < 0) {
    c.OldErr = errno;
    return;
  }
  c.Wait = files::TPatience();  // from here on
  c.Lock = files::LockSaves(c.Old, true, c.Wait);
  if (::fstat(c.Old, &c.OldStat) != 0) {
    c.OldErr = errno;
    files::CloseLocked(c.Old);
    c.Old = -1;
    return;
  }
  c.Linked = c.OldStat.st_nlink > 1;
}

// Sets the record's role on the target; 0 or the error.
int ChangeRole(TCommitState& c, files::TCopyRole role) {
  c.Record.Role = role;
  return files::SetRecord(c.Old, c.Record) ? 0 : errno;
}

// Binds the temporary file to the target by its mark, records it on the target and gives it
// its name; a taken name gives way to another tag.
bool NameTemp(TCommitState& c) {
  struct stat held, dir;
  if (::fstat(c.Held, &held) != 0 || ::fstat(c.Dir, &dir) != 0) {
    c.Err = errno;
    return false;
  }
  c.Record.Role = files::crSpare;
  c.Record.Size = held.st_size;
  c.Record.FolderDev = dir.st_dev;
  c.Record.FolderIno = dir.st_ino;
  for (int attempt = 1;; ++attempt) {
    const bool marked =
        files::MarkCopy(c.Held, c.Old >= 0 ? c.OldStat.st_dev : 0, c.Old >= 0 ? c.OldStat.st_ino : 0, c.Record.Tag);
    c.MarkErr = marked ? 0 : errno;
    c.Recorded = c.Old >= 0 && files::SetRecord(c.Old, c.Record);
    c.RecordErr = c.Old >= 0 && !c.Recorded ? errno : 0;
    if (c.Named || files::LinkTemp(c.Held, c.Dir, c.Record.Copy)) {
      c.Named = true;
      return true;
    }
    c.Err = errno;
    if (c.Recorded) files::DropRecord(c.Old, c.Record.Tag);
    c.Recorded = false;
    if (c.Err != EEXIST || attempt >= files::NameTries) return false;
    try {
      c.Record.Tag = files::RandomTag();
      c.Record.Copy = files::TempName(c.Target, c.Record.Tag);
    } catch (const std::bad_alloc&) {
      c.Err = ENOMEM;
      return false;
    }
  }
}

// Renames the temporary file over the target; false with c.Err set when the rename fails.
bool RenameOver(TCommitState& c) {
  if (::renameat(c.Dir, c.Record.Copy.c_str(), c.Dir, c.Target.c_str()) != 0) {
    c.Err = errno;
    return false;
  }
  c.Named = false;
  files::UnmarkTemp(c.Held);
  return true;
}

// Removes the temporary file and its record: first its role says that the target is whole,
// then the file goes, then the record, so that a save killed between any two leaves a record
// that leads to the file or says that the target is whole.
void RetireCopy(TCommitState& c) {
  if (c.Recorded && c.Record.Role != files::crSpare) (void)ChangeRole(c, files::crSpare);
  if (c.Named) ::unlinkat(c.Dir, c.Record.Copy.c_str(), 0);
  c.Named = false;
  if (c.Recorded) files::DropRecord(c.Old, c.Record.Tag);
  c.Recorded = false;
}

// Copies the complete temporary file over the target in place, for a target with other names
// or one that the rename may not replace. Before the first byte changes: the commit holds the
// save lock (a file system without locks, or a lock of this process's own in its way, fails
// the save), the users of the file are shut out, the copy's name is synced, and its record
// says that the target may be cut, and is synced too, all of which must work, as must the
// copy's mark (no record, no write-over: a full attribute space fails the save as a full disk
// does). Afterwards the record says what the target holds, and the copy goes once it is whole;
// the users come in only then. 0 or the error; Touched tells whether the target's bytes may
// have changed (then the copy stays, as the user's).
int WriteOverOld(TCommitState& c, bool& touched) {
  touched = false;
  if (c.Old < 0 || c.OldErr != 0) return c.OldErr != 0 ? c.OldErr : ENOENT;
  if (c.MarkErr != 0 && c.MarkErr != ENOTSUP) return c.MarkErr;
  if (!c.Recorded && c.RecordErr != ENOTSUP) return c.RecordErr;
  // Saves that write over one another must not meet: no save lock, no write-over.
  if (c.Lock == files::lkReaders) c.Lock = files::LockSaves(c.Old, false, c.Wait);
  if (c.Lock != files::lkHeld) return c.Lock == files::lkOwn ? EDEADLK : c.Lock == files::lkNone ? ENOLCK : ETXTBSY;
  if (const int err = files::ShutOutUsers(c.Old, c.Wait)) return err;
  (void)SyncFolder(c.Dir, c.Old);
  int err = c.Recorded ? ChangeRole(c, files::crWhole) : 0;
  if (err == 0 && ::fsync(c.Old) != 0) err = errno;
  if (err == 0) err = WriteOverOpen(c.Held, c.Old, c.Capability, touched);
  if (c.Recorded) (void)ChangeRole(c, err != 0 && touched ? files::crKept : files::crSpare);
  if (err == 0) RetireCopy(c);
  files::LetUsersIn(c.Old);
  return err;
}

}  // namespace

TFileReplacer::TFileReplacer() = default;

TFileReplacer::TFileReplacer(TFileReplacer&& Other) noexcept { *this = std::move(Other); }

TFileReplacer& TFileReplacer::operator=(TFileReplacer&& Other) noexcept {
  if (this == &Other) return *this;
  if (IsOpen()) Commit();
  CloseFolder();
  FDir = std::exchange(Other.FDir, -1);
  FTarget = std::move(Other.FTarget);
  FRecord = std::move(Other.FRecord);
  FNamed = std::exchange(Other.FNamed, false);
  FShown = std::move(Other.FShown);
  FKept = std::move(Other.FKept);
  FCapability = std::move(Other.FCapability);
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
  FRecord.reset();
  FNamed = false;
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
  const String target = Follow ? files::FollowLinks(Name) : Name;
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
  try {
    FRecord = std::make_unique<TSaveRecord>();
    if (Follow) {
      FShown = ExtractFilePath(target);
      FDir = OpenRetrying(DirFd, FShown.empty() ? String(".") : FShown, O_PATH | O_DIRECTORY);
    } else {
      FDir = ::fcntl(DirFd, F_DUPFD_CLOEXEC, 0);
    }
    if (FDir < 0) return -1;
    FTarget = entry;
    // The old file's attributes are read through the name the new file replaces: the path
    // the links led to, or the entry of the folder's handle.
    const String attrSource = Follow ? target : OwnHandles + std::to_string(FDir) + "/" + Name;
    MakeReplacement(FDir, FTarget, regular ? &st : nullptr, attrSource, FHandle, *FRecord, FNamed, FCapability);
  } catch (const std::bad_alloc&) {
    // Out of memory half-way: whatever was made goes, as for a save abandoned.
    Abandon();
    throw;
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

// The steps: the temporary file is sealed (synced, closed); the target is opened once and the
// saves of it wait for each other; the temporary file is bound to the target, recorded on it
// and named; it is renamed over the target, or written over it in place (a target with other
// names, or one the rename may not replace); once the new text is in place, what other saves
// left is swept away.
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
  const int fd = std::exchange(FHandle, -1);
  if (FDir < 0) return ::close(fd) == 0 || errno == EINTR;
  TLiveTemps::TId id{};
  const bool live = TLiveTemps::IdOf(fd, id);
  TSaveRecord& record = *FRecord;
  TCommitState c{FDir, FTarget, FCapability, record, FNamed};
  bool ok = SealTemp(fd, c);
  OpenOld(c);
  if (ok && record.Copy.empty()) {
    ok = false;  // nothing was made for it at Open
    c.Err = EIO;
  }
  if (ok && c.Lock == files::lkBusy) {
    ok = false;  // another save, or another process, kept the save lock for the whole wait
    c.Err = ETXTBSY;
  }
  ok = ok && NameTemp(c);
  bool renamed = false, inPlace = ok && c.Linked;
  if (ok && !c.Linked) {
    renamed = RenameOver(c);
    // Someone else's file in a sticky folder (EPERM) or a bind-mounted file (EBUSY, EXDEV)
    // cannot be replaced, but may be writable: then the new bytes are copied over it.
    inPlace = !renamed && (c.Err == EPERM || c.Err == EBUSY || c.Err == EXDEV);
    // Without the folder synced too, a power cut can bring the old file back.
    if (renamed && !SyncFolder(FDir, c.Held)) {
      ok = false;
      c.Err = errno;
    }
  }
  bool keep = false;
  if (inPlace) {
    bool touched = false;
    c.Err = WriteOverOld(c, touched);
    ok = c.Err == 0;
    // Cut by a failure while written over: the whole new file stays beside it, recorded, and
    // the error names it.
    keep = !ok && touched;
    if (keep) {
      try {
        FKept = FShown + record.Copy;
      } catch (const std::bad_alloc&) {
        // The error names the file alone.
      }
    }
  } else if (!renamed) {
    ok = false;
  }
  if (renamed && c.Recorded) files::DropRecord(c.Old, record.Tag);
  if (!renamed && !keep) RetireCopy(c);
  if (ok && c.Old >= 0) files::SweepRecords(FDir, c.Old, record.Tag);
  if (c.Old >= 0) files::CloseLocked(c.Old);
  if (live) TLiveTemps::Get().Remove(id);
  if (c.Held >= 0) files::CloseTemp(c.Held);
  CloseFolder();
  errno = c.Err;
  return ok;
}

void TFileReplacer::Abandon() {
  if (FHandle >= 0) {
    if (FDir >= 0) {
      if (FNamed) {
        // The file first, then its record: a record without its file says that the target is whole.
        ::unlinkat(FDir, FRecord->Copy.c_str(), 0);
        int writeErr = 0;
        const int old = OpenRegular(FDir, FTarget, writeErr);
        if (old >= 0) {
          files::DropRecord(old, FRecord->Tag);
          ::close(old);
        }
      }
      TLiveTemps::Get().Remove(FHandle);
    }
    files::CloseTemp(FHandle);
  }
  FHandle = -1;
  CloseFolder();
}

}  // namespace plat
