// Private to the files: the temporary file a save writes before it takes the target's
// place, its name and its mark. The records on the target that name it are in records.h.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <utility>

#include "platform/plat_threads.h"
#include "platform/plat_types.h"

namespace plat::files {

// A file's permission bits, with set-user-id, set-group-id and sticky.
inline constexpr mode_t PermissionBits = S_ISUID | S_ISGID | S_ISVTX | S_IRWXU | S_IRWXG | S_IRWXO;

// The mark of a temporary file made by a save (an extended attribute), whose value names the
// file it was made for: its device and inode, and the tag of the temporary's name (see
// MarkCopy in records.h). A name alone proves little: a user's own file may be named like
// one.
inline constexpr char TempMark[] = "user.qel.savetemp";

// The reasons given when no name is left for a save's temporary file (EEXIST); when a save
// that writes over its file found it held open by loads for longer than it waits (EBUSY);
// when the locks of the file were held for longer than that by another save or process
// (ETXTBSY), or are held by the program itself (EDEADLK); and when a save that must write
// the file over finds no locks on its file system (ENOLCK). A load or an append gives
// BeingWrittenOver after its wait.
inline constexpr char TooManySaves[] = "Too many saves of this file run at once";
inline constexpr char HeldOpen[] = "The file is held open by a load, an append or a writer in place";
inline constexpr char LockedElsewhere[] = "The file is locked by another save or another process";
inline constexpr char LockedHere[] = "The file is locked by this program's own lock of it";
inline constexpr char NoLocks[] =
    "The file system keeps no locks, which a file with other names needs to be written over in place";
inline constexpr char BeingWrittenOver[] = "The file is being written over by a save, or locked by another process";

// The reason for a failed save's error Err among those above; null for any other error.
inline const char* SaveFailureReason(int Err) {
  switch (Err) {
    case EEXIST:
      return TooManySaves;
    case EBUSY:
      return HeldOpen;
    case ETXTBSY:
      return LockedElsewhere;
    case EDEADLK:
      return LockedHere;
    case ENOLCK:
      return NoLocks;
    default:
      return nullptr;
  }
}

// The handles of this process by number, as names of the files they hold open.
inline constexpr char OwnHandles[] = "/proc/self/fd/";

// The name of this process's handle Fd under OwnHandles, made without allocating or calling
// anything that a child forked by a thread may not call.
struct THandlePath {
  char Text[sizeof OwnHandles + 12] = {};
  explicit THandlePath(int Fd) {
    char digits[12];
    int n = 0;
    unsigned value = Fd < 0 ? 0u : static_cast<unsigned>(Fd);
    do digits[n++] = static_cast<char>('0' + value % 10);
    while ((value /= 10) != 0);
    size_t at = 0;
    for (; OwnHandles[at] != '\0'; ++at) Text[at] = OwnHandles[at];
    while (n > 0) Text[at++] = digits[--n];
  }
};

// Opens Name of the folder Dir (AT_FDCWD: the working folder), again when a signal
// interrupts the open; the handle is closed on exec. A file made gets Mode, less the umask.
int OpenRetrying(int dir, const String& name, int flags, mode_t mode = 0666);

// The file a chain of symbolic links leads to (the name itself when it is no link). A chain
// too long, or a loop, is left to the caller's stat, which reports it.
String FollowLinks(const String& name);

// The name of the temporary file of the entry Target with the tag Tag.
String TempName(const String& target, const String& tag);

// A tag that another user cannot guess: 16 hexadecimal digits of the system's random source.
String RandomTag();

// Makes a temporary file without a name in the folder Dir, locked, with the permission bits
// Mode (less the umask), and returns its handle; -1 with errno set where the file system
// makes no unnamed files (EOPNOTSUPP, EISDIR...) or the folder takes no new file. Its handle
// is listed (see ListLocking in sharing.h) and closed by CloseTemp. Raises std::bad_alloc
// where memory runs out, the file gone.
int MakeUnnamedTemp(int dir, mode_t mode);
// Makes the temporary file Name in Dir, locked, for a save that must name it at once; -1
// with errno set (EEXIST when the name is taken, also by a file removed or locked by someone
// else before the lock, which goes). As MakeUnnamedTemp where memory runs out: no file stays.
int MakeNamedTemp(int dir, const String& name, mode_t mode);

// Drops the lock of the temporary file Fd and closes it, off the list of handles that take
// locks (the result of the close): a child forked meanwhile shares the handle, and would keep
// the lock.
int CloseTemp(int fd);

// Gives the unnamed file Fd the entry Name of Dir; false with errno set (EEXIST when taken).
bool LinkTemp(int fd, int dir, const String& name);

// Takes the mark off the new file once it has taken the target's place, or off a copy that
// a failed save left to the user.
void UnmarkTemp(int fd);

// The temporary files this process is writing, by their device and inode. Their locks
// keep other processes' clean-ups off them; this list keeps this process's own off, where
// the system's locks belong to the whole process (flock over NFS). Its lock is a process lock,
// so that a child forked while another thread saves finds it free; the child keeps the list,
// as the files on it are still being written, by the parent. Never destroyed: threads that
// still save when the program exits use it after the statics' destructors.
class TLiveTemps {
 public:
  using TId = std::pair<dev_t, ino_t>;
  static TLiveTemps& Get();
  static bool IdOf(int fd, TId& Id) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    Id = {st.st_dev, st.st_ino};
    return true;
  }
  // Raises std::bad_alloc where memory runs out.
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
  TProcessLock FLock;
  std::set<TId> FIds;
};

// True when the temporary file Fd (Id) was left by a save that no longer runs: none of this
// process's saves writes it and no other process holds its lock, which Fd then takes (until
// it is closed by CloseTemp), so that no other clean-up takes it too.
bool ClaimLeftover(int fd, const TLiveTemps::TId& id);

// How many tags a save tries before it gives up (EEXIST): each is free but for a chance of
// 2^-64 per file in the folder, so that only a broken random source runs out of them.
inline constexpr int NameTries = 64;

}  // namespace plat::files
