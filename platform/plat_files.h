// Files the way the platform's run-time library has them: text files, untyped files and
// files of fixed records, all with input/output checking (every failure raises
// EInOutError with the platform's code), and the file-system routines: existence,
// deleting, renaming, directories, file names, attributes and file search.
//
// Codes of EInOutError: 2 file not found, 3 path not found, 4 too many open files,
// 5 access denied, 32 file in use (too many saves of the file run at once: every name
// tried for the temporary file was taken; a file to be written over in place was kept
// open by its loads; a save, or another process, kept the file locked for the whole wait of
// 10 s; or the program's own record lock of the file stands in a write-over's way, see
// TFileReplacer), 87 invalid parameter, 100 read beyond end of
// file, 101 disk write error, 102 file not assigned, 103 file not open, 104 file not open
// for input, 105 file not open for output, 106 invalid numeric input, 109 no process reads
// the pipe (a save onto a named pipe), 131 negative seek, 1392 file cut by an interrupted save
// (see Reset). A loop of symbolic links is 3, its message ending in the system's "Too many
// levels of symbolic links".
#pragma once

#include <exception>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/plat_exceptions.h"
#include "platform/plat_types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

namespace files {
struct TSaveRecord;
}

inline constexpr char PathDelim = '/';

// Access mode that Reset uses for untyped and typed files: 0 read only, 1 write only,
// 2 read and write. Process-wide and unlocked, as on the platform; routines that open a
// file read-only set it and restore it afterwards.
inline Byte FileMode = 2;

enum TFileState : Byte { fsClosed, fsInput, fsOutput, fsInOut };

// ---- replacing a whole file ----

// Writes a file anew without putting the old one at risk. The new bytes go to a temporary
// file in the target's folder, which takes the target's place (by a rename) only when
// Commit finds that every write, the sync and the close succeeded. Until then, and after
// any failure before the rename, the target stays byte for byte as it was and the
// temporary file is removed. Once renamed, the folder is synced too, so that the new file
// is there after a power cut (a failure there fails the save, see Commit).
// - Through a symbolic link the file it leads to is replaced; the link stays a link. A
//   loop of links is refused (ELOOP) and stays as it is.
// - The new file gets the old one's permission bits, its extended attributes (ACLs,
//   security labels, capabilities) and its owner and group, each where the system allows
//   it: where the owner may not be kept (a save by another user) the group still is, when
//   the saver belongs to it. Capabilities, which the system drops at every write, are set
//   by Commit after the last one. A file that did not exist gets 0666 less the umask, as a
//   plain create.
// - A target that is no regular file (a device, a pipe), a writable file whose folder
//   cannot take a new file, and a file whose folder takes no neighbour of it (such as
//   /proc/self/comm), are emptied and written in place, as there is no other way: a
//   failure there leaves the file cut. A pipe is opened once, for writing only, and never
//   waited on: with no process reading it the open fails (EPIPE), and the pipe stays a
//   pipe. A reader that goes before the last byte fails the save: Write fails (EPIPE) and
//   the SIGPIPE that the system raises is taken back (see Write).
// - A writable file that the rename may not replace (someone else's file in a sticky folder, a
//   bind-mounted file), and a file with more than one name (hard links, which a rename would
//   part), are written over in place by Commit from the complete temporary file (the copy),
//   through the handle by which the commit opened the file (a link put at its name meanwhile
//   is never followed), after room for it was taken where the file system can; they keep
//   their names, owner and attributes. Saves of one file commit one at a time, whatever
//   names they use, and a write-over waits until no load, append or writer in place of this
//   library has the file open; those wait for it in turn, so that each sees one whole
//   version. It waits 10 s at most: a file held open longer (by the saver's own thread too)
//   fails the save (EBUSY) before its first byte. Before the first byte changes, the copy has
//   its name and the file a record of it that says the file may be cut, both synced; where
//   that record cannot be set (a full attribute space) the save fails before the first byte,
//   as on a full disk. A failure while writing (a file system that takes no room ahead)
//   leaves the file cut and the copy beside it, recorded, and KeptCopy names it; the copy is
//   then the user's. A save killed while it writes leaves the same. No load puts a copy back:
//   a later load of the cut file reports where its whole text is (see Reset), and the next
//   save that succeeds, by any name, takes the record off and removes a killed save's copy
//   where it finds it beside its own name; a copy older than what the file holds is never
//   put back.
// - The temporary file is made without a name where the file system can, locked, marked
//   as a save's own by the extended attribute "user.qel.savetemp", and given the old file's
//   owner, group, attributes and permission bits before it has a name: no other user can
//   open it at any moment. Where the file system makes no unnamed files it has its name at
//   once, made with read and write for the saver alone until it has all that (a new file:
//   as a plain create). It gets its name when the save commits (elsewhere at once):
//   "." + the target's name + "." + 16 hex digits of the system's random source + "~", which
//   no other user can guess; a taken name is skipped for another. Only when none of 64
//   names is free (a random source that repeats itself) does the save fail, with EEXIST:
//   too many saves of the file run at once.
// - Records: while a temporary file has a name, the old file holds the extended attribute
//   "user.qel.savecopy." + its tag, which only who may write the file can set, naming it,
//   its folder and size, and saying what it is for (to take the file's place, or to be
//   written over it). The mark of the temporary file names the file it was made for (its
//   device and inode) and the tag. A record is honoured only when it leads to a copy so
//   marked, of the recorded size, that belongs to the file's owner, the saver or a member
//   of a group that may write the file; otherwise it is ignored, and removed by the next
//   save. A save never reads the folder for them (a save costs the same beside 100,000
//   files). Once its new text is in place, a save takes the other saves' records off the
//   file: the temporaries that killed saves left go, one that a running save holds locked
//   stays, and so does a copy that a failed save named to its user, unmarked. A file merely
//   named like a temporary is never touched. A save killed before its temporary file has a
//   name leaves nothing; killed later, a record that leads to its file or says that the
//   file is whole, which the next save removes. On a file system without user extended
//   attributes there are no records: what a save killed between naming its temporary and
//   the rename leaves stays, and a cut file is not reported.
// - The locks that keep saves, loads and appends apart are open-file-description locks on
//   bytes far beyond the data (2^62 and up; see plat_files/internal/sharing.h). Nothing
//   waits for them for more than 10 s in all: a save whose file another save or another
//   process keeps locked that long fails (ETXTBSY), as does a load or an append (32). A
//   read lock, which any user who may read the file can take, never holds a save that
//   renames, nor a load, nor an append or a writer in place that may read the file (as a
//   shell's >> cannot be held); it fails a write-over after the wait. A process's own
//   record locks of the file (lockf, fcntl), which meet these where they cover the bytes,
//   are never waited for: a write-over fails at once (EDEADLK), everything else goes on;
//   flock locks meet nothing.
//   Where the file system keeps no locks (ENOLCK), a write-over fails before its first byte
//   (ENOLCK), and a rename goes on. Every lock is dropped before its handle closes, and a
//   child forked (without exec) while its parent holds locks drops its share of them as it
//   starts: it can save, the parent's next saves do not wait for it, and the parent's locks
//   die with the parent, also when it is killed while such a worker lives on.
// - The temporary file is made, renamed and removed through a handle of the folder it was
//   made in, so that a folder renamed or swapped for a link meanwhile is never written
//   through (see OpenAt).
class TFileReplacer {
 public:
  TFileReplacer();
  TFileReplacer(const TFileReplacer&) = delete;
  TFileReplacer& operator=(const TFileReplacer&) = delete;
  TFileReplacer(TFileReplacer&& Other) noexcept;
  TFileReplacer& operator=(TFileReplacer&& Other) noexcept;
  // Commits what is open (see Commit), silently.
  ~TFileReplacer();

  // Opens the file that will replace FileName, for writing and, with ReadToo, reading, and
  // returns its handle; -1 with errno set when it cannot be made (EEXIST: too many saves of
  // the file at once). A target that may not be written is refused (EACCES) as opening it
  // for writing would be.
  int Open(const String& FileName, bool ReadToo);
  // The same for the entry Name (one name, no "/") of the open folder DirFd, which may be
  // an O_PATH handle and is duplicated. Name is never followed: a link there is replaced by
  // the new file, and a target written in place is opened with O_NOFOLLOW (a link there
  // fails with ELOOP).
  int OpenAt(int DirFd, const String& Name, bool ReadToo);
  int Handle() const { return FHandle; }
  bool IsOpen() const { return FHandle >= 0; }
  // Writes Count bytes at the handle's position, again after an interruption, and returns
  // how many were written: fewer when a write failed (errno set), and then the writing is
  // marked as failed. Onto a pipe whose reader has gone the write fails (EPIPE) and never
  // ends the program through SIGPIPE: the signal is held back in the calling thread for
  // the write and, raised by it, taken; the thread's mask and the program's handling of the
  // signal stay as they were. Writes of the caller's own to Handle() have no such guard.
  Int64 Write(const void* Buffer, Int64 Count);
  // Marks the writing as failed: the file will not replace the target.
  void SetFailed() { FFailed = true; }
  // True while an exception raised after Open is unwinding the stack, as when the
  // destructor of an object that owns the file runs because its save failed.
  bool Unwinding() const { return std::uncaught_exceptions() > FUncaught; }
  // Syncs and closes the new file, names it, renames it over the target and syncs the
  // folder. The writing counts as failed when it was marked so or when Unwinding; then, and
  // when a step before the rename fails, the new file is removed, the target left untouched
  // and the result is false with errno set (EIO for a failed writing, EEXIST when no name
  // was free, EBUSY when a target to be written over stayed open by its users, ETXTBSY when
  // the file stayed locked by another save or process, EDEADLK when a write-over meets a
  // record lock of this process's own, ENOLCK when the file system keeps no locks for a
  // write-over, ENOSPC and the like when its record could not be set). A failed sync of the
  // folder fails the save too, with the new file in place (it may not survive a power
  // cut). A folder that the saver may write but not read is synced with its whole file
  // system. Written in place, the file is just closed. The replacer is closed afterwards
  // either way. Raises nothing: the destructor and the move assignment call it.
  bool Commit();
  // Closes and removes the new file; the target stays as it was.
  void Abandon();
  // After a Commit that failed while it wrote over the target in place (the target is cut):
  // the name of the file that holds the whole new content, in the target's folder as the
  // caller named it. Empty otherwise.
  const String& KeptCopy() const { return FKept; }

 private:
  // Open and OpenAt: with Follow, Name is a path from DirFd; without, one entry of DirFd.
  QEL_HIDDEN int OpenTarget(int DirFd, const String& Name, bool Follow, bool ReadToo);
  QEL_HIDDEN void CloseFolder();

  int FDir = -1;   // the target's folder while a temporary file is open
  String FTarget;  // the target's name in FDir
  // The temporary file's record: the tag of its name, chosen when it is made, and its name in
  // FDir, which it gets when the save commits.
  std::unique_ptr<files::TSaveRecord> FRecord;
  bool FNamed = false;  // it has that name
  String FShown;        // the target's folder as the caller named it ("" for OpenAt)
  String FKept;         // see KeptCopy
  String FCapability;   // the old file's capabilities, set on the new file by Commit
  bool FPipe = false;   // the handle is a pipe, written in place (see Write)
  int FHandle = -1;
  bool FFailed = false;
  int FUncaught = 0;
};

// ---- text files ----

// A text file: assign a name, open it with Reset, Rewrite or Append, read or write lines,
// close it. Reads and writes are buffered; line ends read are "\n", "\r\n" or "\r", line
// ends written are "\n". Destroying an open file flushes and closes it without raising.
// Rewrite replaces the file as TFileReplacer does: the old file stays until CloseFile (or
// the destructor) finds every write successful, and stays for good when a write failed or
// when the file is closed by a destructor while an exception unwinds.
struct TextFile {
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  TextFile(TextFile&& Other) noexcept;
  TextFile& operator=(TextFile&& Other) noexcept;
  ~TextFile();

  String Name;
  bool Assigned = false;
  int Handle = -1;
  TFileState State = fsClosed;
  std::vector<char> Buffer;
  size_t BufPos = 0;
  size_t BufEnd = 0;
  TFileReplacer Replacement;  // open while a file made by Rewrite is written
};

// Gives the file its name; an open file is closed first (silently).
void AssignFile(TextFile& F, const String& FileName);
// Opens for reading from the start (an open file is closed and opened again). While a save
// writes the file over in place, waits for it to end, and holds the next one off until the
// file is closed (see TFileReplacer). Raises 102 without a name, 2 when the file is missing,
// 3 when its folder is, 5 when it cannot be read or is a folder, 32 when a save (or another
// process's lock) kept the file for the whole wait of 10 s, and 1392 when a save that
// wrote it over in place was killed or failed half-way, so that it may be cut: the file is
// left as it is, and the message ends 'its whole new text is kept as "<copy>"' (with
// ' beside another name of the file' when the copy lies in the folder of another of its
// names).
void Reset(TextFile& F);
// Opens the file for writing anew (created when missing); the old contents stay until
// the file is closed. Raises 102, 3, 5 (also for a file that may not be written), 32, and
// 109 for a named pipe that no process reads. Onto a pipe whose reader goes before the
// last byte, the write that finds it gone raises 101 (SIGPIPE is taken back, see
// TFileReplacer::Write).
void Rewrite(TextFile& F);
// Opens an existing file for writing at its end, waiting for and holding off saves that
// write it over as Reset does. Raises 102, 2, 3, 5, 32 and 1392 as Reset (nothing is added
// to a file that may be cut).
void Append(TextFile& F);
// Flushes (for output) and closes; a file opened by Rewrite then replaces the old one.
// Raises 103 when not open, 101 when the flush, an earlier write, the sync or the close
// failed (the file is closed all the same, and after Rewrite the old file is kept), and
// when the sync of the folder after the rename failed (the new file is in place), or when the
// record of a write-over could not be set on the file (a full attribute space, the old file
// kept), or when a file of other names must be written over on a file system that keeps no
// locks; 32 when no name was free for the new file, when a file to be written over in place
// stayed open by its loads, or when the file stayed locked by another save or process, or by
// the program's own record lock (the old file kept; see TFileReplacer). A file written over
// in place and cut by a failure: 101, the message ending 'The whole new file is kept as
// "<name>"'. While an exception raised since Rewrite unwinds, the new file is dropped without
// raising.
void CloseFile(TextFile& F);
// Writes what is buffered. Raises 103, 105, 101.
void Flush(TextFile& F);

// Reads the rest of the line into S and moves past its line end. Raises 103, 104, and
// 100 when the file is already at its end.
void ReadLn(TextFile& F, String& S);
// Skips the rest of the line and its line end. Raises as ReadLn.
void ReadLn(TextFile& F);
// Reads one character (line-end bytes included). Raises as ReadLn.
void Read(TextFile& F, Char& C);
// Reads a number: skips blanks, tabs and line ends, then takes the characters up to the
// next one of code 32 or less, which stays unread. Raises 106 when they do not form a
// number ([+-]digits or $hex for Integer, in its range; [+-]digits[.digits][E[+-]digits]
// for Double, "." as separator) and 100 when only white space was left.
void Read(TextFile& F, Integer& Value);
void Read(TextFile& F, Double& Value);
// True when no byte is left to read. Raises 103, 104.
bool Eof(TextFile& F);
// True at a line end or at the end of the file. Raises 103, 104.
bool Eoln(TextFile& F);

// Writes the text (buffered). Raises 103, 105, 101.
void Write(TextFile& F, const String& S);
// Writes the text and "\n".
void WriteLn(TextFile& F, const String& S);
void WriteLn(TextFile& F);

// ---- untyped files ----

// A file of records of RecSize bytes (128 unless Reset or Rewrite says otherwise),
// read and written in blocks of records. Destroying an open file closes it. Rewrite
// replaces the file as Rewrite of TextFile does.
struct File {
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& Other) noexcept;
  File& operator=(File&& Other) noexcept;
  ~File();

  String Name;
  bool Assigned = false;
  int Handle = -1;
  TFileState State = fsClosed;
  Integer RecSize = 128;
  TFileReplacer Replacement;  // open while a file made by Rewrite is written
};

void AssignFile(File& F, const String& FileName);
// Opens an existing file with the access of FileMode, at record 0, waiting for and holding
// off saves that write it over as Reset of TextFile does. Raises 102, 2, 3, 5, 32, 1392 as
// Reset of TextFile, and 87 for a record size below 1.
void Reset(File& F, Integer RecSize = 128);
// Opens the file anew (created when missing) for reading and writing; the old contents
// stay until the file is closed. Raises 102, 3, 5, 32, 109 as Rewrite of TextFile (a named
// pipe is opened for writing only).
void Rewrite(File& F, Integer RecSize = 128);
// Raises 103 when not open; after Rewrite as CloseFile of TextFile (101 when a write, the
// sync or the close failed, the old file kept; 32; the whole copy named).
void CloseFile(File& F);
// Reads Count records into Buf; raises 100 when fewer are there, 103, 104.
void BlockRead(File& F, void* Buf, Integer Count);
// Reads up to Count records; Done receives the number of whole records read.
void BlockRead(File& F, void* Buf, Integer Count, Integer& Done);
// Writes Count records from Buf; raises 101 when not all were written, 103, 105.
void BlockWrite(File& F, const void* Buf, Integer Count);
void BlockWrite(File& F, const void* Buf, Integer Count, Integer& Done);
// Moves to record N (0-based; beyond the end is allowed). Raises 103, and 131 for N < 0.
void Seek(File& F, Int64 N);
// The current record and the number of whole records. Raise 103.
Int64 FilePos(File& F);
Int64 FileSize(File& F);
// True at or beyond the last record. Raises 103.
bool Eof(File& F);

// ---- typed files ----

// A file of records of type T, stored as their bytes.
template <typename T>
struct TypedFile {
  static_assert(std::is_trivially_copyable_v<T>, "records are stored as their bytes");
  File F;
};

template <typename T>
void AssignFile(TypedFile<T>& F, const String& FileName) {
  AssignFile(F.F, FileName);
}
// Opens an existing file with the access of FileMode. Raises as Reset of File.
template <typename T>
void Reset(TypedFile<T>& F) {
  Reset(F.F, static_cast<Integer>(sizeof(T)));
}
// Opens the file anew, as Rewrite of File. Raises as Rewrite of File.
template <typename T>
void Rewrite(TypedFile<T>& F) {
  Rewrite(F.F, static_cast<Integer>(sizeof(T)));
}
template <typename T>
void CloseFile(TypedFile<T>& F) {
  CloseFile(F.F);
}
// Reads the next record; raises 100 at the end of the file.
template <typename T>
void Read(TypedFile<T>& F, T& Rec) {
  BlockRead(F.F, &Rec, 1);
}
// Writes a record at the current one; raises 101 when it was not written whole.
template <typename T>
void Write(TypedFile<T>& F, const T& Rec) {
  BlockWrite(F.F, &Rec, 1);
}
template <typename T>
void Seek(TypedFile<T>& F, Int64 N) {
  Seek(F.F, N);
}
template <typename T>
Int64 FilePos(TypedFile<T>& F) {
  return FilePos(F.F);
}
template <typename T>
Int64 FileSize(TypedFile<T>& F) {
  return FileSize(F.F);
}
template <typename T>
bool Eof(TypedFile<T>& F) {
  return Eof(F.F);
}

// ---- file system ----

// Attribute bits of FileGetAttr and of the file search.
inline constexpr Integer faReadOnly = 0x01;  // no write permission bits at all
inline constexpr Integer faHidden = 0x02;    // the name begins with "."
inline constexpr Integer faSysFile = 0x04;   // devices, pipes and sockets
inline constexpr Integer faVolumeID = 0x08;  // never set here
inline constexpr Integer faDirectory = 0x10;
inline constexpr Integer faArchive = 0x20;   // every regular file
inline constexpr Integer faSymLink = 0x400;  // a symbolic link, never reported as a directory
inline constexpr Integer faAnyFile = 0x3F;

// True for an existing entry that is not a folder (links are followed).
bool FileExists(const String& FileName);
// True for an existing folder (links are followed).
bool DirectoryExists(const String& Directory);
// Removes a file (not a folder); false when that fails.
bool DeleteFile(const String& FileName);
// Renames a file or folder; false when that fails or NewName exists already.
bool RenameFile(const String& OldName, const String& NewName);
// Makes one folder; false when that fails or it exists.
bool CreateDir(const String& Dir);
// Makes the folder and every missing folder above it; true when it exists afterwards;
// false for an empty name.
bool ForceDirectories(const String& Dir);
// Removes an empty folder; false when that fails.
bool RemoveDir(const String& Dir);
String GetCurrentDir();
bool SetCurrentDir(const String& Dir);

// Size in bytes of the named file, -1 when there is none.
Int64 FileSize(const String& FileName);
// The file's time of last change as a packed date and time, -1 when there is no such file
// (or it is a folder). Packed: bits 25-31 year - 1980, 21-24 month, 16-20 day, 11-15
// hour, 5-10 minute, 0-4 seconds / 2, local time, clamped to the years 1980 to 2107.
Integer FileAge(const String& FileName);
// Sets the time of last change; 0 on success, otherwise the system's error number.
Integer FileSetDate(const String& FileName, Integer Age);
// The attribute bits of the entry (links not followed), -1 when there is none.
Integer FileGetAttr(const String& FileName);
// Applies faReadOnly (clears or restores the write permission bits; other bits are
// ignored); 0 on success, otherwise the system's error number.
Integer FileSetAttr(const String& FileName, Integer Attr);

// File names. Only "/" separates folders.
String ExtractFilePath(const String& FileName);  // up to and including the last "/"
String ExtractFileDir(const String& FileName);   // the same without that "/" (except for "/")
String ExtractFileName(const String& FileName);  // after the last "/"
String ExtractFileExt(const String& FileName);   // from the last "." of the name part, "" when none
String ChangeFileExt(const String& FileName, const String& Extension);
// Appends "/" when missing; "" stays "" (so that an empty folder never turns into the root).
String IncludeTrailingPathDelimiter(const String& S);
String ExcludeTrailingPathDelimiter(const String& S);
// The absolute form of the name, "." and ".." resolved by text (links are not resolved);
// "" for "".
String ExpandFileName(const String& FileName);

// ---- file search ----

struct TSearchRec {
  Integer Time = 0;  // packed date and time of the last change
  Int64 Size = 0;
  Integer Attr = 0;
  String Name;
  Integer ExcludeAttr = 0;

  // The matches found by FindFirst, handed out by FindNext.
  struct TEntry {
    String Name;
    Int64 Size;
    Integer Attr;
    Integer Time;
  };
  std::vector<TEntry> Entries;
  size_t Next = 0;
};

// Searches the folder of Path (as spelled; none: the current folder) for names matching
// its last part: "*" any run of characters, "?" one character, "*.*" every name; letters
// match without regard to case (A-Z). Entries that are
// folders, hidden or system entries are left out unless Attr asks for them; "." and ".."
// come with the folders. Symbolic links are reported with faSymLink, never as folders,
// so that walks do not follow them. Names come in byte order.
// Returns 0 with the first match in F, 2 when nothing matches, 3 when the folder is
// missing.
Integer FindFirst(const String& Path, Integer Attr, TSearchRec& F);
// The next match: 0, or 18 when there is none left.
Integer FindNext(TSearchRec& F);
void FindClose(TSearchRec& F);

// ---- reading a file by its folder's handle ----

// Opens the entry Entry (one name, no "/") of the open folder DirFd (AT_FDCWD: the working
// folder) for reading only, whatever FileMode says, as Reset of File opens a file otherwise: it
// waits for a save that writes the file over in place, holds the next one off until the file is
// closed, so that it reads one whole version, and refuses a file that an interrupted save may
// have cut. F must be assigned: its name, the file's path as the caller knows it, goes into the
// messages and leads the search for the whole text of a cut file. The entry is never followed
// and a pipe never waited on: a symbolic link there raises 3 (its message ending in the system's
// "Too many levels of symbolic links"), anything but a regular file 5. Raises 102, 2, 3, 4, 5,
// 32 and 1392 as Reset of File, and 87 for a record size below 1 or an Entry that is no name.
void ResetAt(File& F, int DirFd, const String& Entry, Integer RecSize = 128);

}  // namespace plat

QEL_API_END
