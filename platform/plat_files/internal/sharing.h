// Private to the files: the locks that keep the saves of one file apart, and its loads apart
// from a save that writes it over in place, as a database's readers and writers are kept
// apart. They are open-file-description locks of the target, on bytes far beyond any file's
// data, so that they hold across names, threads and processes alike, go with the handle that
// took them (a killed process leaves none), and never meet a program's own locks of its data.
//
// - Saves of the file take the save lock, one at a time, for their commit.
// - Loads, appends and writers in place (users) hold the file shared from their open to
//   their close.
// - A save that writes the file over in place also shuts the users out: it closes the gate,
//   which new users pass only while it is open, and waits for those inside to close the file.
//   It does not wait for ever: a user that keeps the file open (possibly in the saver's own
//   thread) makes the save fail before its first byte.
#pragma once

#include <atomic>

#include "platform/plat_export.h"

namespace plat::files {

QEL_TEST_API_BEGIN
// How long a save that writes its file over waits for the users to close it, in milliseconds
// (10 s; the tests wait less).
extern std::atomic<int> UsersPatience;
QEL_TEST_API_END

// Takes the save lock on the target Fd, open for writing, waiting for a save that holds it.
// False when the file system keeps no such locks; the save goes on without.
bool LockSaves(int Fd);
// Closes the gate on Fd (which holds the save lock) and waits, at most UsersPatience, for
// every user to close the file. False with errno EBUSY when one still has it open; the gate
// is open again then.
bool ShutOutUsers(int Fd);
// Opens the gate again and lets the users in.
void LetUsersIn(int Fd);
// Holds the file Fd (open for reading, writing or both) for a user: waits while the gate is
// closed, then holds the file shared until Fd is closed. False when the file system keeps no
// such locks.
bool HoldForUse(int Fd);

}  // namespace plat::files
