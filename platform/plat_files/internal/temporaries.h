// Private to the files: the temporary file a save writes before it takes the target's
// place, its name and mark, and the records that let a later save or load finish what a
// killed save left.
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

// The records of temporary files that have a name, kept on the target as extended attributes
// named kRecordPrefix + the temporary's tag (see TempName); their value is the kind, the
// temporary's inode number, "/" and its name (in the folder of the name it was saved by).
// Only who may write the target may set them.
inline constexpr char kRecordPrefix[] = "user.qel.savecopy.";
// The kinds: a temporary that is about to be renamed over the target (the target stays whole
// while the record is there), and one whose bytes are being written over the target in place
// (the target may be cut while the record is there: the temporary holds the whole new file).
inline constexpr char kRecordRenamed = 'r';
inline constexpr char kRecordWrittenOver = 'w';

// The reason given when no name is left for a save's temporary file (EEXIST).
inline constexpr char kTooManySaves[] = "Too many saves of this file run at once";

// The handles of this process by number, as names of the files they hold open.
inline constexpr char kOwnHandles[] = "/proc/self/fd/";

// Opens Name of the folder Dir (AT_FDCWD: the working folder), again when a signal
// interrupts the open; the handle is closed on exec. A file made gets Mode, less the umask.
int OpenRetrying(int dir, const String& name, int flags, mode_t mode = 0666);

// The name of the temporary file of the entry Target with the tag Tag.
String TempName(const String& target, const String& tag);

// Makes the temporary file beside the entry Target of the folder Dir, locked and marked,
// with the permission bits Mode (less the umask), and returns its handle (-1 with errno set:
// EEXIST when no name was free). Where the file system makes unnamed files the file has no
// name yet (it gets one when the save commits) and Tag stays empty; otherwise Tag receives
// its tag.
int MakeTemp(int dir, const String& target, mode_t mode, String& tag);

// A tag that another user cannot guess: 16 hexadecimal digits of the system's random source.
String RandomTag();

// Gives the unnamed file Fd the entry Name of Dir; false with errno set (EEXIST when taken).
bool LinkTemp(int fd, int dir, const String& name);

// Takes the mark off the new file once it has taken the target's place.
void UnmarkTemp(int fd);

// True when the open file Fd carries the mark of a save's own temporary file.
bool IsMarked(int fd);

// The name and the value of the record of the temporary file Temp of the tag Tag (see
// kRecordPrefix).
String RecordName(const String& tag);
String RecordValue(char kind, ino_t ino, const String& temp);
// Sets, and takes away, the record Name (value Value) on the open target Target; neither
// allocates memory, and DropRecord keeps errno.
bool AddRecord(int target, const String& name, const String& value);
void DropRecord(int target, const String& name);
// True when the open file Fd holds records.
bool HasRecords(int fd);

// Finishes what killed saves of the entry Target of Dir left, by its records: a temporary
// about to be renamed is removed (the target is whole), and one being written over the target
// is written over it again and then removed. Temporaries that a running save holds stay.
// True when the target's bytes were written. Raises nothing.
bool FinishInterruptedSaves(int dir, const String& target) noexcept;
// The same for the file Path that a load opened as Fd: only when Fd holds records.
void FinishInterruptedSaves(const String& path, int fd) noexcept;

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

// How many tags a save tries before it gives up (EEXIST): each is free but for a chance of
// 2^-64 per file in the folder, so that only a broken random source runs out of them.
inline constexpr int kNameTries = 64;

}  // namespace plat::files
