// Private to the files: the locks that keep the saves of one file apart, and its loads apart
// from a save that writes it over in place, as a database's readers and writers are kept
// apart. They are open-file-description locks of the target, on bytes far beyond any file's
// data, so that they hold across names, threads and processes alike and go with the handle
// that took them (a killed process leaves none).
//
// - Saves of the file take the save lock, one at a time, for their commit.
// - Loads, appends and writers in place (users) hold the file shared from their open to
//   their close.
// - A save that writes the file over in place also shuts the users out: it closes the gate,
//   which new users pass only while it is open, and waits for those inside to close the file.
//
// Nothing waits without a bound: a lock still held after LockPatience fails the operation
// that waited for it (the file is in use). Any user who may read the file can take a read
// lock on these bytes: one on the save lock stops no save that renames, and fails the others
// after the wait. A program's own record locks (lockf, fcntl), which meet these locks where
// they cover the bytes, are never waited for: loads, appends and renaming saves go on without
// the lock, a save that writes the file over fails at once. Where the file system keeps no
// locks, loads and renaming saves go on without them, and a save that writes the file over
// fails before its first byte. A lock is dropped before its handle closes, by the process
// that took it, so that a child forked meanwhile, which shares the handle's open file
// description, keeps none (and, closing its copy, drops none of its parent's); and a child
// forked while a handle holds locks drops its share of it as it starts (see ListLocking), so
// that the locks die with the process that took them, not with a worker it forked.
#pragma once

#include <atomic>

#include "platform/plat_export.h"

namespace plat::files {

QEL_TEST_API_BEGIN
// How long a load, an append or a save waits for the locks of its file, in milliseconds
// (10 s; the tests wait less).
extern std::atomic<int> LockPatience;
QEL_TEST_API_END

// One operation's wait for locks: LockPatience from its start, spent in naps that grow.
class TPatience {
 public:
  TPatience();
  // Sleeps a little; false, without sleeping, once the wait is over.
  bool Nap();

 private:
  long long FStart;  // GetTickCount64 when the wait began
  long FPause;       // the next nap, in nanoseconds
};

// What became of a lock asked for.
enum TLockResult {
  lkHeld,     // taken
  lkReaders,  // not taken: another handle reads-locks it, which a rename need not wait for
  lkOwn,      // not taken: a record lock of this process's own covers it
  lkNone,     // not taken: the file system keeps no locks, or the handle may not take this one
  lkBusy,     // not taken: another holder kept it for the whole wait
};

// Takes the save lock on the target Fd (a handle of the library's own, listed here, and
// closed by CloseLocked), waiting, within Wait, while another save holds it. With PastReaders
// (a save that renames), a read lock there is not waited for (lkReaders).
TLockResult LockSaves(int Fd, bool PastReaders, TPatience& Wait);
// Closes the gate on Fd (which holds the save lock) and waits, within Wait, for every user
// to close the file. 0, or why not (the gate is open again then): EBUSY while users keep it
// open, ETXTBSY while another process locks the gate, EDEADLK for a lock of this process's
// own, ENOLCK (or the system's error) where the file system keeps no locks.
int ShutOutUsers(int Fd, TPatience& Wait);
// Opens the gate again and lets the users in.
void LetUsersIn(int Fd);
// Holds the file Fd (open for reading, writing or both) for a user: waits, at most
// LockPatience, while the gate is closed, then holds the file shared until Fd is closed.
// lkBusy when the gate stayed closed; lkOwn and lkNone go on without a hold. The hold is
// taken through a handle of the library's own that reads the same file, where the user may
// read it, so that it is shared with every reader and no lock of a reader's (which anyone who
// may read the file can take) stands in the way of an append or a writer in place; a user who
// may only write holds a byte of the users' range alone. It is dropped by EndHold.
TLockResult HoldForUse(int Fd);
// Drops the hold of the user's handle Fd, about to close, where this process took it: a child
// forked while the handle was open holds none of its parent's (see ListLocking).
void EndHold(int Fd);
// Lists the handle Fd, about to take locks (any lock: record locks or flock), so that a child
// forked while it is open holds none of them: the child closes its share of a handle of the
// library's own (Own), and opens a handle that its caller also uses anew, where it can, with
// the same number, access and position. Listed again, nothing changes. LockSaves lists its
// handle itself.
void ListLocking(int Fd, bool Own);
// Takes the listed handle Fd off the list and closes it, dropping its locks first (see
// ReleaseLocks); the result of the close. An unlisted handle is only closed.
int CloseListed(int Fd);
// Drops every lock of the files that the handle Fd holds, keeping errno. A lock goes with the
// open file description, which a child forked meanwhile shares: a handle that may hold one is
// unlocked before it closes.
void ReleaseLocks(int Fd);
// Drops the locks of the handle Fd (see ReleaseLocks) and closes it, off the list (see
// CloseListed); the result of the close.
int CloseLocked(int Fd);

}  // namespace plat::files
