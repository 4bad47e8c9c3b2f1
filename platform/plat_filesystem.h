// File-system services that the host platform offers beyond plain files, in their Linux
// meaning:
//   - drives are the mount points of storage (the mount table without the system's own
//     pseudo file systems and without the mounts below /proc, /sys, /dev and /run), in the
//     order of the mount table; a drive's number is its 0-based index in that list;
//   - the long form of a path is its canonical path (links and "." / ".." resolved);
//   - the recycle bin is the user's freedesktop trash, $XDG_DATA_HOME/Trash (by default
//     ~/.local/share/Trash);
//   - the program registered for a file type is the freedesktop MIME default: the type
//     comes from the shared MIME globs (or /etc/mime.types), the application from the
//     mimeapps.list files, its command line from the Exec key of its desktop entry. The
//     XDG_CONFIG_HOME, XDG_CONFIG_DIRS, XDG_DATA_HOME and XDG_DATA_DIRS variables are
//     honoured, so that a host (or a test) can point every lookup elsewhere;
//   - the secure random source is the kernel's (getrandom).
#pragma once

#include <vector>

#include "platform/plat_types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

// ---- drives ----

// Drive types as the platform numbers them.
enum TDriveType : Integer {
  dtUnknown = 0,
  dtNoRootDir = 1,
  dtRemovable = 2,
  dtFixed = 3,
  dtRemote = 4,
  dtCDRom = 5,
  dtRamDisk = 6
};

struct TMountPoint {
  String Dir;     // the mount point, "/" or a path without trailing "/"
  String Source;  // the device or remote share mounted there
  String FSType;  // the file system's type as the kernel names it
  TDriveType Type = dtUnknown;
};

// The storage mounts of the system, at most 26 (the platform's drive letters), read
// afresh from the mount table at every call. A mount point listed twice counts once, at
// its first place.
std::vector<TMountPoint> MountedDrives();

// Free bytes available to the caller on the file system that holds Path; -1 when that
// cannot be told.
Int64 DiskFreeBytes(const String& Path);

// ---- paths ----

// The canonical form of an absolute or relative path: the longest existing leading part
// with links, "." and ".." resolved, followed by the rest normalised by text. "" for "".
String CanonicalPath(const String& Path);

// True when both names lead (through links) to the same existing file: same device and
// same inode.
bool SameFile(const String& A, const String& B);

// The user's home folder: $HOME, or the password database's entry; "" when neither.
String HomeDir();

// ---- trash ----

// The folder of the user's trash: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash.
String TrashDir();

// Moves the file (or link, never followed) into the user's trash: an info entry
// "<name>.trashinfo" is created exclusively under info/ with the original path and the
// time of deletion, then the file is renamed into files/ under the same name (a free
// name "<stem>.2<ext>", "<stem>.3<ext>"... when taken). The trash folders are created
// (mode 0700) when missing. False, with nothing moved, when the file does not exist or
// lies on another file system than the trash.
bool MoveToTrash(const String& FileName);

// ---- file associations ----

// The command line that opens files of the extension (without "."), with its field
// codes ("%f", "%U"...) as written; "" when no default application is registered.
String DefaultOpenCommand(const String& Extension);
// The MIME type registered for the extension (case-blind, highest glob weight first);
// "" when none.
String MimeTypeOfExtension(const String& Extension);

// ---- secure random numbers ----

// A uniform whole number in 0..Range-1 from the system's secure source (0 for Range < 1).
// Blocks only until the kernel's pool is initialised; raises Exception when the source
// cannot be read.
Integer SecureRandom(Integer Range);
// A uniform real in [0, 1) from the system's secure source.
Double SecureRandomReal();

}  // namespace plat

QEL_API_END
