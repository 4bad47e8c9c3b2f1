// File-system helpers of the library, by topic.
//
// Paths are Linux paths: "/" separates folders and there are no drive letters. Where the
// routines speak of the host's Windows-only notions they take their nearest Linux meaning
// (see platform/plat_filesystem.h):
//   - a drive is a storage mount point; drive n is the n-th (0-based) entry of the list
//     that BuildDriveList fills;
//   - the long form of a path (DOSToWinPath) is its canonical path;
//   - the system and Windows folders are /usr/bin and /usr, the temporary folder $TMPDIR
//     or /tmp;
//   - the recycle bin is the user's freedesktop trash ($XDG_DATA_HOME/Trash);
//   - the program registered for a file type is the freedesktop MIME default.
//
// Text files go through the platform's text-file layer (platform/plat_files.h) with
// input/output checking on: unless a routine says otherwise, a file that cannot be
// opened, created or read raises the platform's EInOutError.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/plat_classes.h"
#include "platform/plat_files.h"
#include "platform/plat_streams.h"
#include "platform/plat_types.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_filesys {

// The module's exception class.
class EQELFileSysError : public Qel_qelbase::EQELError {
 public:
  using Qel_qelbase::EQELError::EQELError;
};

// =========================================================================================
// Text files: appending, reading the last lines, counting, searching, words, line ends,
// encoding marks.

enum TTextfileType { tftUnicode_le, tftUnicode_be, tftUnicode4_le, tftUnicode4_be, tftRTF, tftUTF8, tftUnknown };

// Appends the line, or every line of the list in order, each with a line end. A file that
// does not exist is created; an existing file that cannot be opened for appending is left
// as it is and the platform's EInOutError is raised. A null list appends nothing.
void AppendToTextFile(const plat::String& FName, const plat::String& Line);
void AppendToTextFile(const plat::String& FName, const plat::TStrings* List);

// The last n lines of an assigned text file, oldest first; when the file has fewer than n
// lines the result begins with empty strings. NumLines gets the file's line count. The
// file is reset (opened for reading) before and after; n below 1 gives an empty result.
// The lines are counted first; an n whose result cannot be held in the memory available
// raises EQELFileSysError.
Qel_qelbase::TStrArray ReadLastNLinesOfTextFile(plat::TextFile& F, plat::Integer n, plat::Integer& NumLines);
// The same on a named file, which is opened and closed again.
Qel_qelbase::TStrArray ReadLastNLinesOfTextFile(const plat::String& FName, plat::Integer n, plat::Integer& NumLines);

// The number of lines of an assigned text file. After every 1000th line FeedBack, when
// assigned, is called with (nullptr, lines so far, 0). The file is reset before and after.
plat::Integer CountLinesInTextFile(plat::TextFile& F, const Qel_qelbase::TFeedbackProc& FeedBack);
// The same on a named file, which is opened and closed again.
plat::Integer CountLinesInTextFile(const plat::String& FName, const Qel_qelbase::TFeedbackProc& FeedBack);

// The character offset of the first occurrence of Text, counted over the lines without
// their line ends (the lines before it in full, then the position in its line); 0 when
// it does not occur within the first Maximum characters, or Text is empty. IgnoreCase
// compares A-Z without case.
plat::Integer DetectStringInFile(const plat::String& FName, const plat::String& Text, bool IgnoreCase,
                                 plat::Integer Maximum);

// The position of Text in the first line that holds it, Line getting that line; 0 and an
// empty Line when no line does (or Text is empty).
plat::Integer FindFirstMatchInTextFile(const plat::String& FName, const plat::String& Text, bool IgnoreCase,
                                       plat::String& Line);

// The next run of characters above code 32 in a text file open for reading; the character
// that ends it is consumed. Empty at the end of the file.
plat::String ReadNextWordInTextFile(plat::TextFile& F);

// Copies InFile to OutFile (created or replaced) so that every CR is followed by LF:
// a CR without LF gets one, CR LF and a lone LF stay as they are. InFile and OutFile may
// name the same file. OutFile is replaced only once it is written whole (see
// plat::TFileReplacer); a failure raises EInOutError and leaves it as it was.
void EnsureCRLFInFile(const plat::String& InFile, const plat::String& OutFile);

// The encoding mark at the start of the file: EF BB BF UTF-8, FF FE 00 00 and 00 00 FE FF
// UTF-32, FF FE and FE FF UTF-16, "{\r" RTF; tftUnknown otherwise. Missing bytes of a
// shorter file count as 0. A file that cannot be opened raises EInOutError.
TTextfileType CheckTextFileType(const plat::String& FName);

// =========================================================================================
// The header of the library's ASC data files:
//   line 1 a comment; line 2 the column count, a TAB and ";nr. of columns"; line 3 the row
//   count, a TAB and ";nr. of rows"; line 4 three or four words TRUE or FALSE (row
//   attributes, column names, row names, nominal variables), a TAB and a comment.
// Lines may end with LF, CR LF or CR.
//
// Status: 0 header read; -1 column count missing, not a number or below 1; -2 the same for
// the row count; -3 one of the first three flag words is neither TRUE nor FALSE. (-4, a
// comment holding an LF because the line ends were not recognised, cannot arise, as every
// line end is accepted.) The arguments keep whatever was read before a failure; the four
// flags are set to false before line 4 is read.

// From a file, opened and closed here. A file that cannot be opened raises EInOutError.
plat::Integer ReadHeaderOfASC(const plat::String& FName, plat::String& Comment, plat::Integer& NrCols,
                              plat::Integer& NrRows, bool& RowAttrib, bool& ColNames, bool& RowNames, bool& NomVars);
// From the stream's position; the stream is left after line 4, or after the line where
// reading stopped. On this form the words of line 4 must be separated by blanks.
plat::Integer ReadHeaderOfASC(plat::TStream* Stream, plat::String& Comment, plat::Integer& NrCols,
                              plat::Integer& NrRows, bool& RowAttrib, bool& ColNames, bool& RowNames, bool& NomVars);

// =========================================================================================
// File names and paths.

// The name without its extension: in the name part the last "." and what follows go.
plat::String StripExtension(const plat::String& FileName);
// The name part (after the last "/").
plat::String StripPath(const plat::String& FileName);
// The path up to and including the last "/" or "\" before the end, one trailing separator
// ignored; empty when there is none.
plat::String ParentDir(const plat::String& Path);
// True for the root folder "/" (blanks around it ignored).
bool IsRootDir(const plat::String& Path);
// The path shortened below MaxLength by replacing whole folder names, from the left, with
// "..", while it is at least MaxLength long: '/aaa/bbb/ccc/file.txt' with 20 gives
// '/../../ccc/file.txt'; it stops when only the name is left. The separator is "\", or "/" when the path holds no "\".
plat::String AbridgeFilePath(const plat::String& Path, plat::Integer MaxLength);
// The insertion placed before the first "." of the name part, or appended when it has none.
plat::String InsertBeforeFileExt(const plat::String& Insertion, const plat::String& FileName);
// A name without extension gets DefaultExt ("." put in front unless it starts with one);
// with an empty DefaultExt, or a name that has an extension, the name is unchanged.
plat::String EnsureDefaultFileExt(const plat::String& FileName, const plat::String& DefaultExt);
// The drive number of an absolute path: the number of the drive whose mount point is the
// longest leading part of it (by whole folder names, "." and ".." resolved by text); -1
// for a text that is not such a path (empty, relative, or held by no drive).
plat::Integer ExtractDrive(const plat::String& Path);
// The path in its long form: the canonical path (links, "." and ".." resolved; a part that
// does not exist is kept as written, normalised by text).
plat::String DOSToWinPath(const plat::String& Path);
// True when every character is of the short-name set (ReduceStringToFN83CompliantChars)
// or is ":" or "/".
bool IsFN83CompliantPath(const plat::String& Path);
// True when the path is IsFN83CompliantPath with short-name lengths: folder names and the
// file name at most 8 characters, the extension at most 9 (its "." not counted).
bool IsDOS83Path(const plat::String& Path);
// Every character of "* / : < > ? \ |" replaced by Replacement; "." becomes one
// Replacement and ".." two.
plat::String ReplaceInvalidFileNameChars(const plat::String& FileName, char Replacement);
// True for a name that is not empty, holds none of "/ < > ? \ | * :" and is neither "."
// nor "..".
bool IsValidFileName(const plat::String& FileName);

// =========================================================================================
// Drives: storage mount points, numbered as listed by BuildDriveList.

// The drive type of drive Drive: 0 unknown, 1 no such drive, 2 removable, 3 fixed,
// 4 remote, 5 CD-ROM, 6 RAM disk (tmpfs); 0 for numbers above 25.
plat::Integer GetDiskDriveType(plat::Byte Drive);
// Clears the list and fills it with the mount points of the drives, in drive order.
// A null list is left alone.
void BuildDriveList(plat::TStringList* List);
// Free bytes of the drive available to the caller; -1 when that cannot be told.
long double DiskFreeExtended(plat::Byte Drive);
// True when the probe file cannot be created, closed and erased in the drive's mount
// point (also for a drive that does not exist).
bool DiskIsReadOnly(plat::Byte Drive);
// True when the probe file cannot be created in the folder; otherwise it is closed and
// erased and the result is False. A failure to close or erase the probe once it exists
// raises EInOutError. The probe is "$%$LO%$" + a unique part + ".$$$", created
// exclusively (never an existing file, never through a link).
bool DirIsReadOnly(const plat::String& Dir);
// True when the path is not empty and names an existing folder (links followed).
bool DirExists(const plat::String& Path);

// =========================================================================================
// System folders and settings.

// The folder of the system's programs: "/usr/bin".
plat::String GetSystemDir();
// The folder of the operating system's installation: "/usr".
plat::String GetWindowsDir();
// The folder for temporary files ($TMPDIR, else "/tmp") in its canonical form, ending
// with "/"; empty when it does not exist.
plat::String GetTempDir();
// The value of the environment variable whose name equals Name without regard to case
// (A-Z); the last such entry when several match; empty when none.
plat::String GetEnviroVar(const plat::String& Name);
// The command line that opens files of the extension (given without "."): the Exec line
// of the freedesktop MIME default application of its type; empty when none is registered.
plat::String GetProgAssoc(const plat::String& Extension);

// =========================================================================================
// Passwords, drawn from the system's secure random source.

// A pronounceable password of Length characters (clamped to 4..14): consonant-vowel
// pairs, a leading vowel for odd lengths, and two digits at position 7 (or at the end of a
// shorter text).
plat::String InventPassword(plat::Integer Length);
// The same, letters turned to capitals at random (UpperCase) and characters replaced at
// random by one of "_!$%#=" or a digit (Special).
plat::String InventPassword(plat::Integer Length, bool UpperCase, bool Special);

// =========================================================================================
// Copying, deleting and scanning many files. Walks never follow symbolic links; folders
// are recognised by their directory attribute. Sizes and byte counts are 64-bit.

// Progress of one file copy.
using TFileCopyFeedBack = std::function<void(int64_t BytesCopied, int64_t SizeOfFile)>;
// Progress of a tree copy.
using TTreeCopyFeedBack =
    std::function<void(int64_t BytesCopied, int64_t SizeOfCurrentFile, const plat::String& NameOfCurrentFile,
                       plat::Integer NrOfFilesCopiedSoFar)>;
// Called once for each folder a scan enters.
using TScanFilesFeedback = std::function<void(const plat::String& CurrentDir, plat::Integer Count)>;

// Results of FileCopyFeedBk.
inline constexpr plat::Integer fcOK = 0;
inline constexpr plat::Integer fcSourceNotOpened = -1;
inline constexpr plat::Integer fcDestNotCreated = -2;
inline constexpr plat::Integer fcWriteError = -3;
inline constexpr plat::Integer fcReadError = -4;
inline constexpr plat::Integer fcCancelled = -5;

// Copies Source to Dest in blocks of 8192 bytes. Dest naming an existing folder receives
// the file under its own name. Source and Dest naming the same file (same text, or the
// same device and inode) give 0 and nothing happens. A source that is missing, a folder or
// no regular file raises EInOutError. The source is read as the platform's loads read a file
// (see plat::Reset): a save that writes it over in place waits until it is read, so that the
// copy holds one whole version; a source that a save or another process kept locked for the
// whole wait of the loads raises EInOutError 32, one that an interrupted save may have cut 1392
// (naming where its whole new text is). The feedback gets (0, size), (bytes before the block,
// size) after each read, and (bytes copied, size) at the end. Results: 0 copied (with the
// source's time of last change and, with CopyAttributes, its permissions made writable by
// the owner), -1 source not opened, -2 Dest not created, -3 write error, -4 read error,
// -5 cancelled by AbortAnyFileCopying. The copy is written to a new file beside Dest that
// takes Dest's place only when complete (see plat::TFileReplacer): after any result but 0
// there is no partial file and an existing Dest is as it was. Two cases differ:
//   - in a folder that takes no new file, a writable Dest is emptied and written in place:
//     after a failure or a cancellation it holds the part copied so far;
//   - a writable Dest that cannot be replaced by a rename (someone else's file in a sticky
//     folder, a bind-mounted file) is written in place once the copy beside it is complete:
//     a disk too full for it keeps Dest as it was where the file system can reserve the
//     room first, another failure while writing it there leaves it cut.
// A Dest that is a device or a named pipe is written as it is; a pipe that no process
// reads gives -2 at once. A loop of symbolic links gives -2 and stays as it was.
plat::Integer FileCopyFeedBk(const plat::String& Source, const plat::String& Dest, bool CopyAttributes,
                             const TFileCopyFeedBack& FeedBack);
// Asks the running copy to stop; may be called from any thread or from a feedback.
void AbortAnyFileCopying();
// Copies the tree of folder Source into folder Dest (created as needed). Links are recreated
// as links, devices, pipes and sockets left out. Nothing happens when both name the same
// folder (the same canonical path, or the same folder through links; names that differ in case
// only are two folders) or the copy would enter itself, by the names or as the system reaches
// the folders: before anything is copied, every folder of Source's tree (mounts entered, links
// not followed; read once more for this) is compared by device and inode with Dest's nearest
// existing folder and every one above it, so that a bind mount of Source, of a folder above it
// or of one below it on Dest's way, and a mount of Dest's folder (or one above it) inside
// Source, are all refused; so is a Source that holds itself through a bind mount, whose copy
// would never end. While the copy runs, each folder it enters is checked again: a source
// folder that holds Dest, or a destination folder that is a folder of Source (a mount in Dest
// of a part of Source), stops the walk with EQELFileSysError naming it, before anything is
// written there. Copied again over an earlier copy, the tree replaces it: files and links are
// replaced, a link in Dest where Source now holds a file or folder is removed first (never
// written through), and what Dest holds beyond Source stays. Both trees are walked through
// open folder handles, each name looked up once, relative to its folder and without following
// it, so that a folder swapped for a link while the copy runs is never followed: in Dest the
// walk then stops with EQELFileSysError naming it. The feedback gets each file's progress with
// its destination name and the number of files begun so far. AbortAnyFileCopying stops the
// walk. A folder that cannot be created, a link that cannot be made and a file that cannot be
// read or copied stop the walk with EQELFileSysError naming it (the files copied before stay;
// the failed one leaves no partial file). Each file is read as FileCopyFeedBk reads its source,
// one whole version; one that it refuses (kept locked for the whole wait, or possibly cut by an
// interrupted save) stops the walk so, the message adding the platform's reason (for a cut
// file, where its whole new text is kept).
void CopyFileTree(const plat::String& Source, const plat::String& Dest, bool CopyAttributes,
                  const TTreeCopyFeedBack& FeedBack);
// Deletes the folder with everything below it (links are removed, not followed). Empty
// text on success, otherwise the name of the first file or folder that could not be
// deleted, where the walk stopped; read-only files are not deleted. "/", the user's home
// folder and every folder that holds it are refused with their name, in any spelling and
// as the system resolves the name: a link followed by ".." is the link's target's parent.
// An empty Dir does nothing.
plat::String DelDirTree(const plat::String& Dir);
// Deletes the files matching the pattern (not folders, not names beginning with ".",
// not read-only files); the number deleted.
plat::Integer DeleteFiles(const plat::String& Pattern);
// Moves the files matching the pattern (as DeleteFiles chooses them) to the user's trash;
// the number moved. Files on another file system than the trash stay.
plat::Integer MoveToRecycleBin(const plat::String& Pattern);
// Renames every entry matching the pattern to its name in upper or lower case (A-Z) and
// walks matching folders the same way. A rename that fails, or would replace another
// entry, raises EInOutError.
void SetAllFilenameCase(const plat::String& Pattern, bool Upper);
// Adds path + name of every file (not folder) matching the pattern to the list (not
// cleared first), with Recursive in every folder below too. Null list: nothing.
void ScanFilesToStrList(const plat::String& Pattern, bool Recursive, plat::TStringList* List,
                        const TScanFilesFeedback& FeedBack);
// The number of files ScanFilesToStrList would add.
plat::Integer CountFiles(const plat::String& Pattern, bool Recursive, const TScanFilesFeedback& FeedBack);
// The full name of the first file of that name found in its folder or below; empty when
// none.
plat::String FileDetect(const plat::String& FileName);
// The size of the first file the search finds for the expanded name; -1 when none.
int64_t GetFileSize(const plat::String& FileName);
// True when the folder holds no entry (also when it cannot be searched).
bool DirEmpty(const plat::String& Dir);

}  // namespace Qel_filesys

#include "qelcore/Qel_filesys/TUnivSaveDialog.h"

QEL_API_END
