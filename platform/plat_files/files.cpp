/*
 * Implements buffered text files and record-based untyped files over POSIX descriptors, along with
 * file-system, file-name and directory-search helpers. Failures are reported as EInOutError
 * carrying the platform's numeric codes, all raised through IOError. A file record is named with
 * AssignFile, opened with Reset, Rewrite or Append, used, and ended with CloseFile; each open
 * first closes whatever the record held. Rewrite writes through a TFileReplacer, so the old file
 * is replaced only when CloseFile commits the new content. Reset and Append open in place and then
 * check the file with files::LookBeforeUse.
 */
#include "platform/plat_files.h"

#include "platform/plat_files/internal/errors.h"
#include "platform/plat_files/internal/records.h"
#include "platform/plat_files/internal/temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <utility>

#include <time.h>

namespace plat {

namespace {

// Size of a text file's buffer. In input mode it holds read-ahead; in output mode it holds pending
// bytes. A single Write at least this long skips the buffer.
constexpr size_t TextBufferSize = 64 * 1024;

// Maps a platform error code to the first words of the exception message. Any code not listed gets
// the generic "I/O error".
const char* CodeText(Integer code) {
  switch (code) {
    case 2:
      return "File not found";
    case 3:
      return "Path not found";
    case 4:
      return "Too many open files";
    case 5:
      return "Access denied";
    case 32:
      return "File in use";
    case 87:
      return "Invalid parameter";
    case 100:
      return "Read beyond end of file";
    case 101:
      return "Disk write error";
    case 102:
      return "File not assigned";
    case 103:
      return "File not open";
    case 104:
      return "File not open for input";
    case 105:
      return "File not open for output";
    case 106:
      return "Invalid numeric input";
    case 109:
      return "No process reads the pipe";
    case 131:
      return "Negative seek";
    case 1392:
      return "File cut by an interrupted save";
    default:
      return "I/O error";
  }
}

}  // namespace

namespace files {

// Builds the message as code text, then the quoted name if any, then ". reason" if any. For
// example, code 2 with name a.txt and no reason gives: File not found "a.txt". The code travels
// with the exception.
[[noreturn]] void IOError(Integer code, const String& name, const String& reason) {
  String message = CodeText(code);
  if (!name.empty()) message += " \"" + name + "\"";
  if (!reason.empty()) message += ". " + reason;
  throw EInOutError(message, code);
}

// The system's words where the platform's code alone would mislead: a loop of links is
// "path not found" there.
String OpenErrorReason(int err) { return err == ELOOP ? String(std::strerror(err)) : String(); }

// Why a file could not be opened, in the platform's codes. A missing file is "file not
// found" only when its folder is there; creating never finds a file missing.
Integer OpenErrorCode(int err, const String& name, bool creating) {
  // For example, opening "/nodir/x" when /nodir is absent gives 3, while a bare "x" missing from
  // the current folder gives 2, because its folder part is empty.
  switch (err) {
    case ENOENT: {
      if (creating) return 3;
      String dir = ExtractFileDir(name);
      return dir.empty() || DirectoryExists(dir) ? 2 : 3;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EPIPE:
      return 109;
    default:
      return 5;
  }
}

}  // namespace files

using files::IOError;
using files::OpenErrorCode;
using files::OpenErrorReason;

namespace {

// Opens Name with flags; a folder is refused as the platform refuses it (access denied).
int OpenChecked(const String& name, int flags, bool creating) {
  // Retries when a signal interrupts the open. The 0666 mode only matters when O_CREAT is among
  // the flags and is narrowed by the umask.
  int fd;
  do fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  // errno is saved first because building the code calls DirectoryExists, which may overwrite it.
  if (fd < 0) {
    int err = errno;
    IOError(OpenErrorCode(err, name, creating), name, OpenErrorReason(err));
  }
  // POSIX lets a folder be opened read-only, so the folder case is caught after the open and the
  // descriptor is closed before raising.
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    IOError(5, name);
  }
  return fd;
}

// Reads until Count bytes have arrived or the end of the file is reached, retrying interrupted
// reads. It returns the byte count, which is short at end of file, or -1 on an error; any bytes
// read before the error are not reported.
Int64 ReadAll(int fd, void* buf, Int64 count) {
  Int64 done = 0;
  auto* p = static_cast<char*>(buf);
  while (done < count) {
    ssize_t n = ::read(fd, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += n;
  }
  return done;
}

// Returns how many bytes went before the first failed or zero-length write. Callers treat a short
// count as the failure, since errno is not passed on.
Int64 WriteAll(int fd, const void* buf, Int64 count) {
  Int64 done = 0;
  auto* p = static_cast<const char*>(buf);
  while (done < count) {
    ssize_t n = ::write(fd, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

// Writes to F's file: through its replacement while one is open, which guards writes onto a
// pipe whose reader went and marks the replacement failed when not all went (see
// TFileReplacer::Write).
template <class FileRec>
Int64 WriteOut(FileRec& F, const void* buf, Int64 count) {
  return F.Replacement.IsOpen() ? F.Replacement.Write(buf, count) : WriteAll(F.Handle, buf, count);
}

// ---- text file internals ----

void CheckOpen(const TextFile& F) {
  // These checks raise 103 when the file is closed, then 104 or 105 when it is open in the other
  // direction.
  if (F.State == fsClosed) IOError(103, F.Name);
}

void CheckInput(const TextFile& F) {
  CheckOpen(F);
  if (F.State != fsInput) IOError(104, F.Name);
}

void CheckOutput(const TextFile& F) {
  CheckOpen(F);
  if (F.State != fsOutput) IOError(105, F.Name);
}

// Makes at least one byte available; false at the end of the file.
bool Fill(TextFile& F) {
  // Bytes between BufPos and BufEnd are still unread. A refill overwrites the whole buffer, so it
  // happens only once they are used up. At the end of the file both positions are left at 0.
  if (F.BufPos < F.BufEnd) return true;
  ssize_t n;
  do n = ::read(F.Handle, F.Buffer.data(), F.Buffer.size());
  while (n < 0 && errno == EINTR);
  if (n < 0) IOError(100, F.Name);
  F.BufPos = 0;
  F.BufEnd = static_cast<size_t>(n);
  return n > 0;
}

// Writes the pending output; false when the system took less. The pending bytes are
// dropped either way, so that one failure is reported once; a file being replaced is
// marked as failed, so that it never takes the old file's place.
bool FlushPending(TextFile& F) {
  // In output mode BufEnd counts the pending bytes from the buffer's start. It is cleared before
  // writing, so a raise from WriteOut cannot leave the same bytes to be written again.
  Int64 pending = static_cast<Int64>(F.BufEnd);
  F.BufEnd = 0;
  if (pending == 0 || WriteOut(F, F.Buffer.data(), pending) == pending) return true;
  F.Replacement.SetFailed();
  return false;
}

// Closes a text or untyped file without raising; a file being replaced is committed (or
// dropped, see Commit).
template <class FileRec>
void CloseHandleOf(FileRec& F) {
  // Committing takes the replacement's descriptor, so EndUse is called only for a handle opened in
  // place. Errors from either are ignored here.
  if (F.Replacement.IsOpen())
    F.Replacement.Commit();
  else if (F.Handle >= 0)
    files::EndUse(F.Handle);
  F.Handle = -1;
  F.State = fsClosed;
}

// Resetting both positions makes a later Fill read afresh and a later FlushPending find nothing
// pending.
void CloseHandle(TextFile& F) {
  CloseHandleOf(F);
  F.BufPos = F.BufEnd = 0;
}

// Raises the files' own failure of a save of Name (Err; see files::SaveFailureReason), where
// Err is one: 32, the file in use, or 101 for a file system without locks, which fails the
// save as a write error does.
void RaiseSaveFailure(const String& name, int err) {
  // When files::SaveFailureReason gives no reason, this returns without raising, and the caller
  // raises its own code.
  if (const char* reason = files::SaveFailureReason(err)) IOError(err == ENOLCK ? 101 : 32, name, reason);
}

// Opens F.Name anew through F's replacement, for writing (ReadToo: and reading).
int OpenReplacement(TFileReplacer& R, const String& name, bool readToo) {
  // errno is read straight after the failed Open, before RaiseSaveFailure or OpenErrorCode can
  // change it. The open counts as creating, so a missing path is always reported as 3.
  int fd = R.Open(name, readToo);
  if (fd < 0) {
    int err = errno;
    RaiseSaveFailure(name, err);
    IOError(OpenErrorCode(err, name, true), name, OpenErrorReason(err));
  }
  return fd;
}

// Raises what a failed commit of F's replacement (error Err) means: the files' own failure
// (see RaiseSaveFailure), otherwise 101, naming the file that holds the whole new content when
// the old one was cut.
template <class FileRec>
[[noreturn]] void CommitFailed(const FileRec& F, int err) {
  // Err must be the errno saved right after Commit; later calls would overwrite it.
  RaiseSaveFailure(F.Name, err);
  const String& kept = F.Replacement.KeptCopy();
  IOError(101, F.Name, kept.empty() ? String() : "The whole new file is kept as \"" + kept + "\"");
}

// Open flags that ask for a replacement (TFileReplacer) in place of a plain open.
constexpr int ReplaceFile = -1;

// Opens the text file, or its replacement with ReplaceFile.
void OpenText(TextFile& F, int flags, TFileState state, bool creating) {
  // An unnamed record fails with 102 and no name in the message.
  if (!F.Assigned) IOError(102, String());
  // Reopening a file still open for output writes out its pending bytes first. A failure of that
  // flush is ignored here.
  if (F.State != fsClosed) {
    if (F.State == fsOutput) FlushPending(F);
    CloseHandle(F);
  }
  // Text Rewrite opens its replacement write-only, while the untyped Rewrite also asks to read.
  F.Handle =
      flags == ReplaceFile ? OpenReplacement(F.Replacement, F.Name, false) : OpenChecked(F.Name, flags, creating);
  F.State = state;
  F.Buffer.resize(TextBufferSize);
  F.BufPos = F.BufEnd = 0;
}

// Every byte up to and including the space counts as white, control characters and line ends among
// them. Reaching the end of the file before a non-white byte raises 100.
void SkipWhite(TextFile& F) {
  for (;;) {
    if (!Fill(F)) IOError(100, F.Name);
    while (F.BufPos < F.BufEnd && static_cast<unsigned char>(F.Buffer[F.BufPos]) <= ' ') ++F.BufPos;
    if (F.BufPos < F.BufEnd) return;
  }
}

// A token runs until the next white byte, which stays unread, and may span several buffer refills.
// For example, the input "  12 x" gives "12" and leaves BufPos on the space before x.
String ReadToken(TextFile& F) {
  SkipWhite(F);
  String token;
  while (Fill(F)) {
    size_t start = F.BufPos;
    while (F.BufPos<F.BufEnd&& static_cast<unsigned char>(F.Buffer[F.BufPos])> ' ') ++F.BufPos;
    token.append(F.Buffer.data() + start, F.BufPos - start);
    if (F.BufPos < F.BufEnd) break;
  }
  return token;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The sign is stripped first because the decimal from_chars refuses a leading '+'. For example,
// "-$1" reads u=1 and wraps to 0xFFFFFFFF, which is -1, while "+$" is refused by the empty-digits
// test.
bool ParseInteger(const String& t, Integer& value) {
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  if (i < t.size() && t[i] == '$') {
    // Hexadecimal takes the full 32 bits, so $FFFFFFFF is -1.
    uint32_t u = 0;
    auto [p, ec] = std::from_chars(t.data() + i + 1, t.data() + t.size(), u, 16);
    if (ec != std::errc() || p != t.data() + t.size() || i + 1 == t.size()) return false;
    value = static_cast<Integer>(negative ? 0u - u : u);
    return true;
  }
  // A digit must follow the sign, so "-" alone and "--5" are refused.
  if (i == t.size() || !IsDigit(t[i])) return false;
  int64_t v = 0;
  auto [p, ec] = std::from_chars(t.data() + i, t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size()) return false;
  // The 64-bit parse lets "-2147483648" be read as 2147483648 and then negated into range, while
  // "2147483648" fails the range test below.
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<Integer>(v);
  return true;
}

// Checking the grammar by hand first keeps from_chars from accepting forms such as "inf" or "nan"
// that it would otherwise take.
bool ParseDouble(const String& t, Double& value) {
  // [+-] (digits [. [digits]] | . digits) [E [+-] digits]
  size_t i = 0, n = t.size();
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
  size_t intDigits = 0, fracDigits = 0;
  while (i < n && IsDigit(t[i])) ++i, ++intDigits;
  if (i < n && t[i] == '.') {
    ++i;
    while (i < n && IsDigit(t[i])) ++i, ++fracDigits;
  }
  // At least one digit is needed on one side of the point, so "." and "+e5" are refused.
  if (intDigits + fracDigits == 0) return false;
  bool negativeExponent = false;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) negativeExponent = t[i++] == '-';
    size_t expDigits = 0;
    while (i < n && IsDigit(t[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != n) return false;
  // t[0] is safe to read because the digit check has already refused an empty token. The '+' is
  // skipped because from_chars does not accept it.
  const char* first = t.data() + (t[0] == '+' ? 1 : 0);
  auto [p, ec] = std::from_chars(first, t.data() + n, value, std::chars_format::general);
  // Only an underflow becomes zero; an overflow, such as "1e999", fails the parse and leads to
  // error 106.
  if (ec == std::errc::result_out_of_range && negativeExponent) {
    value = t[0] == '-' ? -0.0 : 0.0;  // too small: zero, as the platform reads it
    return true;
  }
  return ec == std::errc() && p == t.data() + n;
}

// ---- untyped file internals ----

void CheckOpen(const File& F) {
  if (F.State == fsClosed) IOError(103, F.Name);
}

void CloseHandle(File& F) { CloseHandleOf(F); }

// Holds F's file, just opened, for its use (see files::LookBeforeUse); closes it and raises 32
// when a save or another process kept it locked for the whole wait, 1392 when a save that
// wrote it over in place was interrupted.
template <class FileRec>
void LookBeforeUse(FileRec& F) {
  bool busy = false;
  const String reason = files::LookBeforeUse(F.Name, F.Handle, &busy);
  if (reason.empty()) return;
  CloseHandle(F);
  IOError(busy ? 32 : 1392, F.Name, reason);
}

// Opens the untyped file, or its replacement with ReplaceFile.
void OpenUntyped(File& F, Integer RecSize, int flags, TFileState state, bool creating) {
  if (!F.Assigned) IOError(102, String());
  if (RecSize < 1) IOError(87, F.Name);
  CloseHandle(F);
  F.Handle = flags == ReplaceFile ? OpenReplacement(F.Replacement, F.Name, true) : OpenChecked(F.Name, flags, creating);
  F.State = state;
  F.RecSize = RecSize;
}

Int64 BytePos(File& F) {
  off_t pos = ::lseek(F.Handle, 0, SEEK_CUR);
  return pos < 0 ? 0 : pos;
}

Int64 ByteSize(File& F) {
  struct stat st;
  return ::fstat(F.Handle, &st) == 0 ? st.st_size : 0;
}

// ---- search and attribute internals ----

char UpperAZ(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The match ignores case for ASCII letters only. For example, "a*c" against "abcbc" first fails at
// the second 'b', then moves the star's resume point one character at a time until the final "c"
// lines up.
bool MatchesPattern(const char* p, const char* pe, const char* s, const char* se) {
  // Iterative wildcard match with one back-tracking point for the last "*".
  const char* star = nullptr;
  const char* resume = nullptr;
  while (s < se) {
    if (p < pe && (*p == '?' || UpperAZ(*p) == UpperAZ(*s))) {
      ++p;
      ++s;
    } else if (p < pe && *p == '*') {
      star = p++;
      resume = s;
    } else if (star) {
      p = star + 1;
      s = ++resume;
    } else {
      return false;
    }
  }
  while (p < pe && *p == '*') ++p;
  return p == pe;
}

// Packs the local time into 32 bits. From the top down: years since 1980 (7 bits), month, day,
// hours, minutes, and seconds halved. For example, 10:30:21 fills the low 16 bits with
// (10<<11)|(30<<5)|10 = 21450. Odd seconds are rounded down.
Integer PackDate(time_t t) {
  struct tm tm {};
  if (localtime_r(&t, &tm) == nullptr) return 0;
  int year = tm.tm_year + 1900;
  // Times before 1980 become the earliest value that can be packed, and years after 2107 are
  // clamped so the year fits its 7 bits.
  if (year < 1980) return (1 << 21) | (1 << 16);  // 1980-01-01 00:00:00
  if (year > 2107) year = 2107;
  uint32_t packed = (static_cast<uint32_t>(year - 1980) << 25) | (static_cast<uint32_t>(tm.tm_mon + 1) << 21) |
                    (static_cast<uint32_t>(tm.tm_mday) << 16) | (static_cast<uint32_t>(tm.tm_hour) << 11) |
                    (static_cast<uint32_t>(tm.tm_min) << 5) | static_cast<uint32_t>(tm.tm_sec / 2);
  return static_cast<Integer>(packed);
}

// Names starting with a dot count as hidden, but "." (too short) and ".." do not.
bool IsHiddenName(const String& name) { return name.size() > 1 && name[0] == '.' && name != ".."; }

// Attributes, size and time of an entry, the link itself rather than its target.
bool DescribeEntry(const String& path, const String& name, TSearchRec::TEntry& e) {
  // lstat describes the link itself, so a link to a folder is not flagged as a directory.
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  e.Name = name;
  e.Size = 0;
  e.Attr = IsHiddenName(name) ? faHidden : 0;
  // A link takes its target's size only when the target is a regular file; a broken link keeps
  // size 0.
  if (S_ISLNK(st.st_mode)) {
    e.Attr |= faSymLink | faArchive;
    struct stat target;
    if (::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode)) e.Size = target.st_size;
  } else if (S_ISDIR(st.st_mode)) {
    e.Attr |= faDirectory;
  } else if (S_ISREG(st.st_mode)) {
    e.Attr |= faArchive;
    // A file is read-only only when no one, owner, group or others, may write it.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) e.Attr |= faReadOnly;
    e.Size = st.st_size;
  } else {
    e.Attr |= faSysFile;
  }
  // The time comes from the lstat result, so for a link it is the link's own modification time.
  e.Time = PackDate(st.st_mtime);
  return true;
}

}  // namespace

// ---- text files ----

TextFile::TextFile(TextFile&& Other) noexcept { *this = std::move(Other); }

// The file this object already holds is flushed and closed, without raising, before it takes over
// Other's state. Other is left closed with handle -1, so its destructor has no descriptor to
// close.
TextFile& TextFile::operator=(TextFile&& Other) noexcept {
  if (this == &Other) return *this;
  // The flush must come before CloseHandle, because CloseHandle also commits a replacement, which
  // would otherwise miss the buffered tail.
  if (State == fsOutput) FlushPending(*this);
  CloseHandle(*this);
  Name = std::move(Other.Name);
  Assigned = Other.Assigned;
  Handle = std::exchange(Other.Handle, -1);
  State = std::exchange(Other.State, fsClosed);
  Buffer = std::move(Other.Buffer);
  BufPos = std::exchange(Other.BufPos, 0);
  BufEnd = std::exchange(Other.BufEnd, 0);
  Replacement = std::move(Other.Replacement);
  return *this;
}

// Errors while flushing and closing are dropped here; CloseFile is the path that reports them.
TextFile::~TextFile() {
  if (State == fsOutput) FlushPending(*this);
  CloseHandle(*this);
}

// An empty name leaves the record unassigned, so a later open raises 102.
void AssignFile(TextFile& F, const String& FileName) {
  if (F.State == fsOutput) FlushPending(F);
  CloseHandle(F);
  F.Name = FileName;
  F.Assigned = !FileName.empty();
}

// The file is opened read-only in place, then checked; if the check fails, the file is closed and
// 32 or 1392 is raised.
void Reset(TextFile& F) {
  OpenText(F, O_RDONLY, fsInput, false);
  LookBeforeUse(F);
}

// The new content is written aside through the replacement and takes the file's place only when
// CloseFile commits it.
void Rewrite(TextFile& F) { OpenText(F, ReplaceFile, fsOutput, true); }

// Appending writes into the existing file directly, with no replacement, so a failed write cannot
// roll back what is already there.
void Append(TextFile& F) {
  OpenText(F, O_WRONLY | O_APPEND, fsOutput, false);
  LookBeforeUse(F);
}

// Pending output is flushed before the commit so that the committed file holds every byte written.
void CloseFile(TextFile& F) {
  CheckOpen(F);
  bool ok = F.State != fsOutput || FlushPending(F);
  if (F.Replacement.IsOpen()) {
    // A destructor cleaning up after a failed save drops the new file; the exception
    // already on its way reports the failure.
    bool unwinding = F.Replacement.Unwinding();
    const bool committed = F.Replacement.Commit();
    // errno is saved at once, because CloseHandle may run system calls that change it.
    const int err = errno;
    // Clearing the handle keeps CloseHandle from passing the already committed descriptor to
    // EndUse.
    F.Handle = -1;
    CloseHandle(F);
    // A commit failure is reported only when the flush succeeded, so a failed flush yields just
    // one 101.
    if (!committed && !unwinding && ok) CommitFailed(F, err);
    if (!ok && !unwinding) IOError(101, F.Name);
    return;
  }
  // An interrupted close is not reported as a write error.
  int rc = files::EndUse(F.Handle);
  F.Handle = -1;
  CloseHandle(F);
  if (!ok || (rc != 0 && errno != EINTR)) IOError(101, F.Name);
}

// Flush writes the buffer out but keeps the file open; the bytes are dropped even when the write
// fails.
void Flush(TextFile& F) {
  CheckOutput(F);
  if (!FlushPending(F)) IOError(101, F.Name);
}

// Reads up to the next CR, LF or CR LF, consuming the line end, even when it spans a buffer
// refill. A last line with no line end is returned whole. Calling at the end of the file raises
// 100.
void ReadLn(TextFile& F, String& S) {
  CheckInput(F);
  S.clear();
  if (!Fill(F)) IOError(100, F.Name);
  do {
    const char* begin = F.Buffer.data() + F.BufPos;
    const char* end = F.Buffer.data() + F.BufEnd;
    const char* hit = std::find_if(begin, end, [](char c) { return c == '\n' || c == '\r'; });
    S.append(begin, hit);
    F.BufPos += static_cast<size_t>(hit - begin);
    if (hit != end) {
      char c = *hit;
      ++F.BufPos;
      // A CR ends the line; an LF right after it belongs to the same line end.
      if (c == '\r' && Fill(F) && F.Buffer[F.BufPos] == '\n') ++F.BufPos;
      return;
    }
  } while (Fill(F));
}

void ReadLn(TextFile& F) {
  String skipped;
  ReadLn(F, skipped);
}

// The byte is returned raw, so a CR or LF comes back as a character.
void Read(TextFile& F, Char& C) {
  CheckInput(F);
  if (!Fill(F)) IOError(100, F.Name);
  C = F.Buffer[F.BufPos++];
}

void Read(TextFile& F, Integer& Value) {
  CheckInput(F);
  if (!ParseInteger(ReadToken(F), Value)) IOError(106, F.Name);
}

void Read(TextFile& F, Double& Value) {
  CheckInput(F);
  if (!ParseDouble(ReadToken(F), Value)) IOError(106, F.Name);
}

// Eof reads ahead to learn the answer, so it can raise 100 on a read error.
bool Eof(TextFile& F) {
  CheckInput(F);
  return !Fill(F);
}

// The end of the file also counts as the end of a line.
bool Eoln(TextFile& F) {
  CheckInput(F);
  if (!Fill(F)) return true;
  char c = F.Buffer[F.BufPos];
  return c == '\n' || c == '\r';
}

// For example, with 60000 bytes pending, a 10000-byte string does not fit in 65536. The pending
// bytes are flushed, and the string is then copied into the emptied buffer. A string of 65536
// bytes or more goes straight to the file.
void Write(TextFile& F, const String& S) {
  CheckOutput(F);
  // When the string fits, it is only copied; nothing reaches the file until the buffer fills,
  // Flush, or CloseFile.
  if (F.BufEnd + S.size() > F.Buffer.size()) {
    if (!FlushPending(F)) IOError(101, F.Name);
    // After the flush BufEnd is 0, so a string shorter than the buffer is sure to fit into it.
    if (S.size() >= F.Buffer.size()) {
      if (WriteOut(F, S.data(), static_cast<Int64>(S.size())) != static_cast<Int64>(S.size())) {
        F.Replacement.SetFailed();
        IOError(101, F.Name);
      }
      return;
    }
  }
  std::memcpy(F.Buffer.data() + F.BufEnd, S.data(), S.size());
  F.BufEnd += S.size();
}

void WriteLn(TextFile& F, const String& S) {
  Write(F, S);
  Write(F, String(1, '\n'));
}

void WriteLn(TextFile& F) { Write(F, String(1, '\n')); }

// ---- untyped files ----

File::File(File&& Other) noexcept { *this = std::move(Other); }

// Unlike TextFile, there is no buffer to flush; the current file is closed, and any replacement
// committed, before Other's state is taken.
File& File::operator=(File&& Other) noexcept {
  if (this == &Other) return *this;
  CloseHandle(*this);
  Name = std::move(Other.Name);
  Assigned = Other.Assigned;
  Handle = std::exchange(Other.Handle, -1);
  State = std::exchange(Other.State, fsClosed);
  RecSize = Other.RecSize;
  Replacement = std::move(Other.Replacement);
  return *this;
}

File::~File() { CloseHandle(*this); }

void AssignFile(File& F, const String& FileName) {
  CloseHandle(F);
  F.Name = FileName;
  F.Assigned = !FileName.empty();
}

// FileMode's two low bits pick the access: 0 reads, 1 writes, and 2 or 3 do both.
void Reset(File& F, Integer RecSize) {
  switch (FileMode & 3) {
    case 0:
      OpenUntyped(F, RecSize, O_RDONLY, fsInput, false);
      break;
    case 1:
      OpenUntyped(F, RecSize, O_WRONLY, fsOutput, false);
      break;
    default:
      OpenUntyped(F, RecSize, O_RDWR, fsInOut, false);
      break;
  }
  LookBeforeUse(F);
}

// The replacement is opened read-write, so records just written can be read back before CloseFile
// commits them.
void Rewrite(File& F, Integer RecSize) { OpenUntyped(F, RecSize, ReplaceFile, fsInOut, true); }

// Unlike the text CloseFile, a failed EndUse on an in-place file is not reported.
void CloseFile(File& F) {
  CheckOpen(F);
  if (F.Replacement.IsOpen()) {
    bool unwinding = F.Replacement.Unwinding();
    bool ok = F.Replacement.Commit();
    const int err = errno;
    F.Handle = -1;
    F.State = fsClosed;
    if (!ok && !unwinding) CommitFailed(F, err);
    return;
  }
  files::EndUse(F.Handle);
  F.Handle = -1;
  F.State = fsClosed;
}

// A negative Count reads nothing. Done counts whole records only: with RecSize 4 and 10 bytes
// read, Done is 2, and the 2 trailing bytes are consumed but not counted. An fsInOut file may be
// read.
void BlockRead(File& F, void* Buf, Integer Count, Integer& Done) {
  CheckOpen(F);
  if (F.State == fsOutput) IOError(104, F.Name);
  // The 64-bit product cannot overflow, because both factors are at most 2^31-1.
  Int64 bytes = static_cast<Int64>(std::max(Count, 0)) * F.RecSize;
  Int64 got = ReadAll(F.Handle, Buf, bytes);
  if (got < 0) IOError(100, F.Name);
  // A short read at the end of the file is not an error here; only the overload without Done
  // raises 100.
  Done = static_cast<Integer>(got / F.RecSize);
}

void BlockRead(File& F, void* Buf, Integer Count) {
  Integer done = 0;
  BlockRead(F, Buf, Count, done);
  if (done < Count) IOError(100, F.Name);
}

// A short write marks the replacement failed, so an incomplete file never takes the old file's
// place.
void BlockWrite(File& F, const void* Buf, Integer Count, Integer& Done) {
  CheckOpen(F);
  if (F.State == fsInput) IOError(105, F.Name);
  Int64 bytes = static_cast<Int64>(std::max(Count, 0)) * F.RecSize;
  Int64 written = WriteOut(F, Buf, bytes);
  if (written < bytes) F.Replacement.SetFailed();
  Done = static_cast<Integer>(written / F.RecSize);
}

void BlockWrite(File& F, const void* Buf, Integer Count) {
  Integer done = 0;
  BlockWrite(F, Buf, Count, done);
  if (done < Count) IOError(101, F.Name);
}

// Positions are counted in records, so N is multiplied by RecSize. A product too large for 64
// bits, or a failed lseek, raises 131, as a negative N does.
void Seek(File& F, Int64 N) {
  CheckOpen(F);
  if (N < 0) IOError(131, F.Name);
  Int64 offset;
  if (__builtin_mul_overflow(N, static_cast<Int64>(F.RecSize), &offset) ||
      ::lseek(F.Handle, static_cast<off_t>(offset), SEEK_SET) < 0)
    IOError(131, F.Name);
}

// If lseek or fstat fails, the byte count reads as 0 rather than raising. A trailing partial
// record is left out of the count.
Int64 FilePos(File& F) {
  CheckOpen(F);
  return BytePos(F) / F.RecSize;
}

Int64 FileSize(File& F) {
  CheckOpen(F);
  return ByteSize(F) / F.RecSize;
}

// Being past the end after a Seek also counts as the end of the file.
bool Eof(File& F) {
  CheckOpen(F);
  return BytePos(F) >= ByteSize(F);
}

// ---- file system ----

bool FileExists(const String& FileName) {
  // stat follows links, so a link to a regular file counts as a file and a broken link does not.
  struct stat st;
  return !FileName.empty() && ::stat(FileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const String& Directory) {
  struct stat st;
  return !Directory.empty() && ::stat(Directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// lstat is used so that a link to a folder is removed as a link, while a real folder is refused.
bool DeleteFile(const String& FileName) {
  struct stat st;
  if (FileName.empty() || ::lstat(FileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(FileName.c_str()) == 0;
}

// Returns false, without renaming, when NewName already exists. A name that is the same as OldName
// succeeds when OldName exists.
bool RenameFile(const String& OldName, const String& NewName) {
  struct stat st;
  if (OldName.empty() || NewName.empty() || ::lstat(OldName.c_str(), &st) != 0) return false;
  if (OldName == NewName) return true;
  // EINVAL or ENOSYS means the no-replace flag is unsupported, and the code falls back below; any
  // other error is a plain failure.
  if (::renameat2(AT_FDCWD, OldName.c_str(), AT_FDCWD, NewName.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace flag: test first, as well as can be done.
  if (::lstat(NewName.c_str(), &st) == 0) return false;
  return ::rename(OldName.c_str(), NewName.c_str()) == 0;
}

bool CreateDir(const String& Dir) { return !Dir.empty() && ::mkdir(Dir.c_str(), 0777) == 0; }

// Builds the chain of parent folders from the top down by recursion. For example, "/a/b/" strips
// to "/a/b", makes sure "/a" exists, then creates "/a/b".
bool ForceDirectories(const String& Dir) {
  String dir = ExcludeTrailingPathDelimiter(Dir);
  if (dir.empty()) return !Dir.empty();  // "/" exists
  if (DirectoryExists(dir)) return true;
  String parent = ExtractFileDir(dir);
  if (!parent.empty() && parent != dir && !ForceDirectories(parent)) return false;
  // The second test accepts a folder that another process created between the check above and this
  // mkdir.
  return CreateDir(dir) || DirectoryExists(dir);
}

bool RemoveDir(const String& Dir) { return !Dir.empty() && ::rmdir(Dir.c_str()) == 0; }

// The buffer is doubled until getcwd fits. Any other error gives an empty string.
String GetCurrentDir() {
  std::vector<char> buf(4096);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return String();
    buf.resize(buf.size() * 2);
  }
  return String(buf.data());
}

bool SetCurrentDir(const String& Dir) { return !Dir.empty() && ::chdir(Dir.c_str()) == 0; }

// Returns -1 for an empty name, a missing file, or a folder.
Int64 FileSize(const String& FileName) {
  struct stat st;
  if (FileName.empty() || ::stat(FileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return st.st_size;
}

// Returns the packed local time of PackDate, or -1 as FileSize does.
Integer FileAge(const String& FileName) {
  struct stat st;
  if (FileName.empty() || ::stat(FileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return PackDate(st.st_mtime);
}

// Unpacks the layout PackDate builds and sets only the modification time, leaving the access time
// untouched. Returns 0, or the errno of the failure.
Integer FileSetDate(const String& FileName, Integer Age) {
  uint32_t packed = static_cast<uint32_t>(Age);
  struct tm tm {};
  // The 7-bit year is years since 1980, and tm_year counts from 1900, hence the +80. For example,
  // an Age of (1<<21)|(1<<16) gives year 80, month 0 and day 1.
  tm.tm_year = static_cast<int>(packed >> 25) + 80;
  tm.tm_mon = static_cast<int>((packed >> 21) & 15) - 1;
  tm.tm_mday = static_cast<int>((packed >> 16) & 31);
  tm.tm_hour = static_cast<int>((packed >> 11) & 31);
  tm.tm_min = static_cast<int>((packed >> 5) & 63);
  tm.tm_sec = static_cast<int>(packed & 31) * 2;
  // -1 lets mktime decide whether daylight saving applies to the date.
  tm.tm_isdst = -1;
  if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 59)
    return EINVAL;
  time_t t = std::mktime(&tm);
  if (t == static_cast<time_t>(-1)) return EINVAL;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = t;
  times[1].tv_nsec = 0;
  return ::utimensat(AT_FDCWD, FileName.c_str(), times, 0) == 0 ? 0 : errno;
}

// The name part is taken after a trailing delimiter is stripped, so "dir/.hidden/" is still seen
// as hidden. Links are described as links.
Integer FileGetAttr(const String& FileName) {
  TSearchRec::TEntry e;
  String name = ExtractFileName(ExcludeTrailingPathDelimiter(FileName));
  if (FileName.empty() || !DescribeEntry(FileName, name, e)) return -1;
  return e.Attr;
}

Integer FileSetAttr(const String& FileName, Integer Attr) {
  struct stat st;
  if (FileName.empty() || ::stat(FileName.c_str(), &st) != 0) return errno ? errno : ENOENT;
  mode_t mode = st.st_mode & 07777;
  // Setting read-only clears every write bit, while clearing it restores only the owner's write
  // bit.
  mode_t wanted = (Attr & faReadOnly) ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
  // When the file is already in the wanted state, chmod is skipped and 0 is returned.
  if ((Attr & faReadOnly) && (mode & 0222) == 0) return 0;
  if (!(Attr & faReadOnly) && (mode & 0222) != 0) return 0;
  return ::chmod(FileName.c_str(), wanted) == 0 ? 0 : errno;
}

// ---- file names ----

String ExtractFilePath(const String& FileName) {
  // The delimiter is kept: "/a/b.txt" gives "/a/", and a name without a delimiter gives "".
  size_t p = FileName.rfind(PathDelim);
  return p == String::npos ? String() : FileName.substr(0, p + 1);
}

// For example, "/a/b" gives "/a", "/a" gives "/", and "a//b" gives "a//".
String ExtractFileDir(const String& FileName) {
  size_t p = FileName.rfind(PathDelim);
  if (p == String::npos) return String();
  // Keep the delimiter of the root and of a doubled delimiter.
  if (p > 0 && FileName[p - 1] != PathDelim) return FileName.substr(0, p);
  return FileName.substr(0, p + 1);
}

String ExtractFileName(const String& FileName) {
  size_t p = FileName.rfind(PathDelim);
  return p == String::npos ? FileName : FileName.substr(p + 1);
}

// The search covers '.' and '/' together, so a dot inside a folder name is not an extension. For
// example, "d.x/f" gives "", while "f.tar.gz" gives ".gz" with the dot.
String ExtractFileExt(const String& FileName) {
  size_t p = FileName.find_last_of("./");
  return p != String::npos && FileName[p] == '.' ? FileName.substr(p) : String();
}

// Replaces the extension ExtractFileExt would find, dot included, or appends Extension when there
// is none.
String ChangeFileExt(const String& FileName, const String& Extension) {
  size_t p = FileName.find_last_of("./");
  if (p != String::npos && FileName[p] == '.') return FileName.substr(0, p) + Extension;
  return FileName + Extension;
}

String IncludeTrailingPathDelimiter(const String& S) {
  if (S.empty() || S.back() == PathDelim) return S;
  return S + PathDelim;
}

String ExcludeTrailingPathDelimiter(const String& S) {
  if (!S.empty() && S.back() == PathDelim) return S.substr(0, S.size() - 1);
  return S;
}

// The path is made absolute against the current folder, then "." and empty parts are dropped and
// each ".." removes the previous part. For example, "a/../b/./c/" under "/x" becomes "/x/b/c/". A
// ".." at the root is ignored.
String ExpandFileName(const String& FileName) {
  if (FileName.empty()) return String();
  String full = FileName[0] == PathDelim ? FileName : IncludeTrailingPathDelimiter(GetCurrentDir()) + FileName;
  std::vector<String> parts;
  size_t start = 0;
  // The loop runs up to the length itself so that the last part is taken; after a trailing
  // delimiter, that last part is empty and is dropped.
  while (start <= full.size()) {
    size_t end = full.find(PathDelim, start);
    if (end == String::npos) end = full.size();
    String part = full.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  String result;
  for (const String& part : parts) result += PathDelim + part;
  // A path that collapses to nothing, such as "/..", is the root.
  if (result.empty()) return String(1, PathDelim);
  // A name written with a trailing delimiter keeps it.
  if (full.back() == PathDelim) result += PathDelim;
  return result;
}

// ---- file search ----

Integer FindFirst(const String& Path, Integer Attr, TSearchRec& F) {
  // The whole listing is read and sorted at once; the search then steps through these saved
  // entries rather than the open folder.
  FindClose(F);
  String dir = ExtractFilePath(Path);
  String pattern = ExtractFileName(Path);
  // "*.*" is widened to "*" so that names without a dot also match.
  if (pattern == "*.*") pattern = "*";
  String listDir = dir.empty() ? String(".") : dir;
  // A missing folder gives 3 and an empty pattern gives 2; both are checked before the folder is
  // opened.
  if (!DirectoryExists(listDir)) return 3;
  if (pattern.empty()) return 2;

  DIR* d = ::opendir(listDir.c_str());
  if (d == nullptr) return 5;
  // Hidden, system, volume and directory entries are left out unless Attr asks for them; other
  // attributes never exclude an entry.
  F.ExcludeAttr = ~Attr & (faHidden | faSysFile | faVolumeID | faDirectory);
  String prefix = IncludeTrailingPathDelimiter(listDir);
  while (struct dirent* ent = ::readdir(d)) {
    String name = ent->d_name;
    if (!MatchesPattern(pattern.data(), pattern.data() + pattern.size(), name.data(), name.data() + name.size()))
      continue;
    TSearchRec::TEntry e;
    if (!DescribeEntry(prefix + name, name, e) || (e.Attr & F.ExcludeAttr) != 0) continue;
    F.Entries.push_back(std::move(e));
  }
  ::closedir(d);
  // Sorting by name makes the order independent of the order readdir returns.
  std::sort(F.Entries.begin(), F.Entries.end(),
            [](const TSearchRec::TEntry& a, const TSearchRec::TEntry& b) { return a.Name < b.Name; });
  // The first entry is loaded at once; no match at all gives 2.
  return FindNext(F) == 0 ? 0 : 2;
}

Integer FindNext(TSearchRec& F) {
  // 18 means the listing is used up; the record's Name, Size, Attr and Time keep the last entry.
  if (F.Next >= F.Entries.size()) return 18;
  const TSearchRec::TEntry& e = F.Entries[F.Next++];
  F.Name = e.Name;
  F.Size = e.Size;
  F.Attr = e.Attr;
  F.Time = e.Time;
  return 0;
}

// Clears the saved entries and the position, so a FindNext afterwards returns 18.
void FindClose(TSearchRec& F) {
  F.Entries.clear();
  F.Next = 0;
}

}  // namespace plat
