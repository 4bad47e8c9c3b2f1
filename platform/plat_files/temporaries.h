// Private to the files: the temporary file a save writes before it takes the target's
// place, its name and mark, and the sweep of those that killed saves left behind.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <mutex>
#include <set>
#include <utility>

#include "platform/plat_threads.h"
#include "platform/plat_types.h"

namespace plat::files {

// A file's permission bits, with set-user-id, set-group-id and sticky.
inline constexpr mode_t kPermissionBits = S_ISUID | S_ISGID | S_ISVTX | S_IRWXU | S_IRWXG | S_IRWXO;

// The mark of a temporary file made by a save (an extended attribute). A name alone proves
// little: a user's own file may be named like one.
inline constexpr char kTempMark[] = "user.qel.savetemp";

// The handles of this process by number, as names of the files they hold open.
inline constexpr char kOwnHandles[] = "/proc/self/fd/";

// Opens Name of the folder Dir (AT_FDCWD: the working folder), again when a signal
// interrupts the open; the handle is closed on exec, a file made gets read and write for
// all that the umask leaves.
int OpenRetrying(int dir, const String& name, int flags);

// Makes the temporary file beside the entry Target of the folder Dir, locked and marked,
// and returns its handle (-1 with errno set); Temp gets its name.
int MakeTemp(int dir, const String& target, String& temp);

// Takes the mark off the new file once it has taken the target's place.
void UnmarkTemp(int fd);

// Removes what killed saves of the entry Target left in the folder Dir, by name, without
// reading the folder. Raises nothing.
void RemoveStaleTemps(int dir, const String& target) noexcept;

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

}  // namespace plat::files
