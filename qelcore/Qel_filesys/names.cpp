// File names and paths, drives, system folders, environment, associations and passwords.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/plat_filesystem.h"
#include "platform/plat_sysutils.h"
#include "qelcore/Qel_filesys.h"
#include "qelcore/Qel_stringl.h"

// Walked by GetEnviroVar, which compares names without regard to case instead of asking getenv for
// one exact name.
extern char** environ;

using namespace plat;

namespace Qel_filesys {

namespace {

// The characters of short (8.3) names.
constexpr Qel_stringl::TCharSet ShortNameChars{
    std::string_view("!#$%&'()-.0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ^_`abcdefghijklmnopqrstuvwxyz{}~")};

// Both kinds of slash count here, so ParentDir also cuts paths written with backslashes.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// 1-based position of the first "." of the name part; 0 when none.
size_t FirstDotOfName(const String& FileName) {
  // The search starts after the last PathDelim, so dots in folder names are passed over: for
  // "dir/x.y" the slash is at 3, the search starts at 4, the dot is found at 5 and 6 is returned.
  size_t start = FileName.rfind(PathDelim);
  start = start == String::npos ? 0 : start + 1;
  size_t dot = FileName.find('.', start);
  return dot == String::npos ? 0 : dot + 1;
}

// The mount point holding an absolute path, by whole folder names.
bool MountHolds(const String& mount, const String& path) {
  // "/" holds every absolute path. Any other mount must end at a folder boundary of the path, so
  // "/mnt/a" holds "/mnt/a/b" but not "/mnt/ab".
  if (mount == "/") return true;
  return path.compare(0, mount.size(), mount) == 0 && (path.size() == mount.size() || path[mount.size()] == '/');
}

// The mount point of drive n, or "" when there is no such drive.
String DriveRoot(Byte Drive) {
  // Drive numbers are 0-based indexes into the MountedDrives list.
  std::vector<TMountPoint> drives = MountedDrives();
  return Drive < drives.size() ? drives[Drive].Dir : String();
}

// Code 101 gives a write error message and any other code gives an access-denied message; the code
// travels with the exception.
[[noreturn]] void ProbeError(const String& name, Integer code) {
  throw EInOutError(String(code == 101 ? "Disk write error" : "Access denied") + " \"" + name + "\"", code);
}

// Creates a new probe file in Dir: never an existing file, never through a link. -1 when
// no probe can be created; otherwise the open descriptor, with Name set.
int CreateProbe(const String& Dir, String& Name) {
  // Up to 16 random names are tried. O_EXCL fails on any existing name, a link included, and only
  // a name clash or an interruption leads to another try; any other failure gives -1 at once.
  for (int attempt = 0; attempt < 16; ++attempt) {
    Name = IncludeTrailingPathDelimiter(Dir) + "$%$LO%$" + IntToHex(SecureRandom(0x7FFFFFFF), 8) + ".$$$";
    int fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    if (errno != EEXIST && errno != EINTR) return -1;
  }
  return -1;
}

}  // namespace

// ---- file names and paths ----

String StripExtension(const String& FileName) {
  // Only a dot after the last slash is an extension: "a/b.tar.gz" gives "a/b.tar", and
  // "dir.x/file" is returned unchanged because the slash comes last.
  size_t p = FileName.find_last_of("./");
  if (p == String::npos || FileName[p] != '.') return FileName;
  return FileName.substr(0, p);
}

String StripPath(const String& FileName) { return ExtractFileName(FileName); }

String ParentDir(const String& Path) {
  // One trailing separator is dropped, then the path is cut back to just after the separator
  // before it: "/a/b/" gives "/a/", and a path with no separator gives "".
  size_t end = Path.size();
  if (end > 0 && IsSeparator(Path[end - 1])) --end;
  while (end > 0 && !IsSeparator(Path[end - 1])) --end;
  return Path.substr(0, end);
}

bool IsRootDir(const String& Path) { return Trim(Path) == "/"; }

String AbridgeFilePath(const String& Path, Integer MaxLength) {
  // Backslashes are used as the separator whenever the path holds any. Each pass replaces the next
  // folder name after the cursor with "..", and cursor += 3 moves the cursor onto the separator
  // after that "..". With MaxLength 15, "/home/user/docs/f.txt" becomes "/../../../f.txt" and is
  // returned at 15 characters, because no separator is left after the cursor. The file name itself
  // is never replaced.
  char sep = Path.find('\\') != String::npos ? '\\' : '/';
  size_t cursor = Path.find(sep);
  if (cursor == String::npos) return Path;
  String result = Path;
  while (static_cast<Int64>(result.size()) >= MaxLength) {
    size_t next = result.find(sep, cursor + 1);
    if (next == String::npos) return result;
    result.replace(cursor + 1, next - cursor - 1, "..");
    cursor += 3;
  }
  return result;
}

// Goes before the first dot of the name: "_1" into "dir/a.tar.gz" gives "dir/a_1.tar.gz". A name
// without a dot gets the insertion at its end.
String InsertBeforeFileExt(const String& Insertion, const String& FileName) {
  size_t dot = FirstDotOfName(FileName);
  if (dot == 0) return FileName + Insertion;
  return FileName.substr(0, dot - 1) + Insertion + FileName.substr(dot - 1);
}

String EnsureDefaultFileExt(const String& FileName, const String& DefaultExt) {
  // DefaultExt may be given with or without its leading dot. An existing extension is always kept.
  if (DefaultExt.empty() || !ExtractFileExt(FileName).empty()) return FileName;
  return FileName + (DefaultExt[0] == '.' ? DefaultExt : "." + DefaultExt);
}

Integer ExtractDrive(const String& Path) {
  // Only absolute paths qualify. The longest mount that holds the path wins, so "/home/x" gets the
  // "/home" drive rather than "/". The result is the index in MountedDrives, or -1.
  if (Path.empty() || Path[0] != PathDelim) return -1;
  String path = ExcludeTrailingPathDelimiter(ExpandFileName(Path));
  if (path.empty()) path.push_back(PathDelim);  // the root itself
  std::vector<TMountPoint> drives = MountedDrives();
  Integer best = -1;
  size_t bestLength = 0;
  for (size_t i = 0; i < drives.size(); ++i) {
    if (MountHolds(drives[i].Dir, path) && (best < 0 || drives[i].Dir.size() > bestLength)) {
      best = static_cast<Integer>(i);
      bestLength = drives[i].Dir.size();
    }
  }
  return best;
}

String DOSToWinPath(const String& Path) { return CanonicalPath(Path); }

// Only the characters are checked, with ':' and PathDelim also allowed; an empty path passes.
bool IsFN83CompliantPath(const String& Path) {
  for (char c : Path)
    if (!ShortNameChars.Contains(c) && c != ':' && c != PathDelim) return false;
  return true;
}

// Pieces end at the next PathDelim, or in the last name at each dot, and each piece with its
// ending character must be under 10 long. "docs/readme.txt" splits into 5, 7 and 3 and passes. A
// folder piece keeps any dot, so "abcdefgh.ext/" fails at 13.
bool IsDOS83Path(const String& Path) {
  if (!IsFN83CompliantPath(Path)) return false;
  size_t pos = 0;
  while (pos < Path.size()) {
    size_t end = Path.find(PathDelim, pos);
    if (end == String::npos) end = Path.find('.', pos);
    end = end == String::npos ? Path.size() : end + 1;
    if (end - pos >= 10) return false;
    pos = end;
  }
  return true;
}

String ReplaceInvalidFileNameChars(const String& FileName, char Replacement) {
  // The names "." and ".." are replaced as a whole, by one or two Replacement characters.
  if (FileName == ".") return String(1, Replacement);
  if (FileName == "..") return String(2, Replacement);
  String result = FileName;
  for (char& c : result)
    if (String("*/:<>?\\|").find(c) != String::npos) c = Replacement;
  return result;
}

bool IsValidFileName(const String& FileName) {
  if (FileName.empty() || FileName == "." || FileName == "..") return false;
  return FileName.find_first_of("/<>?\\|*:") == String::npos;
}

// ---- drives ----

Integer GetDiskDriveType(Byte Drive) {
  // Drives past 25 are unknown, and drives past the end of the mount list have no root.
  if (Drive > 25) return dtUnknown;
  std::vector<TMountPoint> drives = MountedDrives();
  return Drive < drives.size() ? drives[Drive].Type : dtNoRootDir;
}

void BuildDriveList(TStringList* List) {
  // A nil list is ignored. Otherwise the list is cleared first, so it holds only the current
  // mounts, in MountedDrives order.
  if (List == nullptr) return;
  List->Clear();
  for (const TMountPoint& m : MountedDrives()) List->Add(m.Dir);
}

long double DiskFreeExtended(Byte Drive) {
  String root = DriveRoot(Drive);
  return root.empty() ? -1.0L : static_cast<long double>(DiskFreeBytes(root));
}

bool DiskIsReadOnly(Byte Drive) {
  String root = DriveRoot(Drive);
  // A missing drive, or a probe that cannot be closed or removed, counts as read-only.
  if (root.empty()) return true;
  try {
    return DirIsReadOnly(root);
  } catch (const EInOutError&) {
    return true;
  }
}

bool DirIsReadOnly(const String& Dir) {
  // A folder is writable when a new probe file can be created in it. A failed close removes the
  // probe and raises 101; a failed removal raises 5.
  if (Dir.empty()) return true;
  String probe;
  int fd = CreateProbe(Dir, probe);
  if (fd < 0) return true;
  if (::close(fd) != 0) {
    ::unlink(probe.c_str());
    ProbeError(probe, 101);
  }
  if (::unlink(probe.c_str()) != 0) ProbeError(probe, 5);
  return false;
}

bool DirExists(const String& Path) { return !Path.empty() && DirectoryExists(Path); }

// ---- system folders and settings ----

String GetSystemDir() { return "/usr/bin"; }

String GetWindowsDir() { return "/usr"; }

String GetTempDir() {
  // An empty TMPDIR counts as unset. A folder that does not exist gives "".
  const char* tmp = std::getenv("TMPDIR");
  String dir = tmp != nullptr && *tmp != '\0' ? String(tmp) : String("/tmp");
  if (!DirectoryExists(dir)) return String();
  return IncludeTrailingPathDelimiter(CanonicalPath(dir));
}

String GetEnviroVar(const String& Name) {
  String value;
  // Entries without '=' are skipped, and each later match overwrites the value, so the last
  // matching entry wins; "" when none matches.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    String text = *entry;
    size_t eq = text.find('=');
    if (eq != String::npos && SameText(text.substr(0, eq), Name)) value = text.substr(eq + 1);
  }
  return value;
}

String GetProgAssoc(const String& Extension) { return DefaultOpenCommand(Extension); }

// ---- passwords ----

String InventPassword(Integer Length) {
  static const char Vowels[] = "aeiouy";
  static const char Consonants[] = "bcdfghjklmnpqrstvwxz";
  // Length is clamped to 4..14. An odd length starts with a vowel, then adds length/2-1
  // consonant-vowel pairs and two digits, so the result has exactly the clamped length: 7 gives
  // 1+4+2.
  Integer length = Length < 4 ? 4 : (Length > 14 ? 14 : Length);
  String text;
  if (length % 2 == 1) text += Vowels[SecureRandom(6)];
  for (Integer i = 0; i < length / 2 - 1; ++i) {
    text += Consonants[SecureRandom(20)];
    text += Vowels[SecureRandom(6)];
  }
  Integer number = SecureRandom(100);
  // Tens and ones digits, so 7 becomes "07".
  String digits = String(1, static_cast<char>('0' + number / 10)) + static_cast<char>('0' + number % 10);
  // Text of 7 or more characters gets the digits through Insert at 7; shorter text gets them at
  // its end.
  if (text.size() < 7)
    text += digits;
  else
    Insert(digits, text, 7);
  return text;
}

String InventPassword(Integer Length, bool UpperCase, bool Special) {
  static const char Specials[] = "_!$%#=";
  String text = InventPassword(Length);
  if (UpperCase)
    for (char& c : text)
      if (c >= 'a' && c <= 'z' && SecureRandomReal() > 0.5) c = static_cast<char>(c - 'a' + 'A');
  if (Special)
    for (char& c : text) {
      if (SecureRandomReal() <= 0.8) continue;
      Integer k = SecureRandom(16) + 1;
      // Roughly one character in five is replaced. k of 1 to 6 picks a special character, and
      // higher k picks a digit, so 7 gives '0'.
      c = k <= 6 ? Specials[k - 1] : static_cast<char>('0' + k - 7);
    }
  return text;
}

}  // namespace Qel_filesys
