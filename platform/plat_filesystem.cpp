/*
 * Answers questions about the host from its system files and environment: which drives are mounted
 * and how much room they have, where paths really lead, the home and base-directory folders, the
 * user's trash, the default program for a file extension, and secure random numbers. DataHome,
 * DataDirs, ConfigHome and ConfigDirs take the XDG variables with their usual fallbacks, and they
 * supply the folders for the trash and for the type and application lookups. An extension is
 * turned into a type by the globs2 files and then /etc/mime.types, and the type into a command
 * through mimeapps.list and desktop files. Nothing is cached, so each call reads the files again.
 */
#include "platform/plat_filesystem.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/plat_exceptions.h"
#include "platform/plat_files.h"
#include "platform/plat_sysutils.h"

namespace plat {

namespace {

// A prefix longer than s compares unequal, so a shorter s never matches.
bool StartsWith(const String& s, const String& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

bool IsOneOf(const String& s, std::initializer_list<const char*> list) {
  for (const char* item : list)
    if (s == item) return true;
  return false;
}

// The mount table writes blanks, tabs, newlines and backslashes as octal escapes.
String DecodeMountField(const String& field) {
  String out;
  for (size_t i = 0; i < field.size(); ++i) {
    // Only a backslash and three octal digits, the first 0 to 3, form an escape, so the value fits
    // one byte: "\040" gives 4*8 = 32, a blank. Anything else is copied unchanged.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' && field[i + 2] >= '0' &&
        field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// File systems of the kernel's own, which hold no user data.
bool IsPseudoFS(const String& type) {
  return IsOneOf(type, {"proc",       "sysfs",     "devtmpfs",  "devpts",   "cgroup",          "cgroup2",
                        "securityfs", "pstore",    "debugfs",   "tracefs",  "configfs",        "fusectl",
                        "mqueue",     "hugetlbfs", "bpf",       "autofs",   "binfmt_misc",     "efivarfs",
                        "rpc_pipefs", "nsfs",      "selinuxfs", "squashfs", "fuse.gvfsd-fuse", "fuse.portal"});
}

// The added delimiter matches the folder and what lies below it, so "/devices" does not count as
// "/dev".
bool IsSystemMount(const String& dir) {
  for (const char* top : {"/proc", "/sys", "/dev", "/run"})
    if (dir == top || StartsWith(dir, String(top) + "/")) return true;
  return false;
}

bool ReadFirstLine(const String& path, String& line) {
  std::ifstream in(path);
  return static_cast<bool>(std::getline(in, line));
}

// A block device counts as removable when it, or the disk of its partition, says so.
bool IsRemovableDevice(const String& source) {
  // Links such as a by-uuid name are resolved first, so the device's real name picks its
  // /sys/class/block entry. Where that entry has no removable file, the entry is resolved and its
  // parent, the disk, is asked.
  if (!StartsWith(source, "/dev/")) return false;
  std::error_code ec;
  std::filesystem::path dev = std::filesystem::canonical(source, ec);
  if (ec) return false;
  String base = "/sys/class/block/" + dev.filename().string();
  String flag;
  if (ReadFirstLine(base + "/removable", flag)) return flag == "1";
  std::filesystem::path disk = std::filesystem::canonical(base, ec);
  if (ec) return false;
  return ReadFirstLine(disk.parent_path().string() + "/removable", flag) && flag == "1";
}

// Order decides: memory and network types come first, then optical, then the removable flag, so a
// removable stick formatted as udf counts as a CD.
TDriveType ClassifyMount(const String& source, const String& type) {
  if (IsOneOf(type, {"tmpfs", "ramfs"})) return dtRamDisk;
  if (IsOneOf(type, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "ceph", "glusterfs", "afs", "davfs",
                     "fuse.davfs2"}))
    return dtRemote;
  if (IsOneOf(type, {"iso9660", "udf"})) return dtCDRom;
  if (IsRemovableDevice(source)) return dtRemovable;
  if (StartsWith(source, "/") || type == "overlay" || type == "btrfs" || type == "zfs") return dtFixed;
  return dtUnknown;
}

String EnvOr(const char* name, const String& fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? String(v) : fallback;
}

// "/a::b:/c" gives "/a" and "/c": the empty and the relative entries are skipped. Running while
// start <= size lets the loop see the entry after the last colon.
std::vector<String> SplitColons(const String& list) {
  std::vector<String> out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == String::npos) end = list.size();
    // Only absolute entries count, as the base-directory rules say.
    if (end > start && list[start] == '/') out.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The fallback applies only when the variable is unset or empty. Without a home folder it is
// empty, which callers take as no folder.
String DataHome() { return EnvOr("XDG_DATA_HOME", HomeDir().empty() ? String() : HomeDir() + "/.local/share"); }
String ConfigHome() { return EnvOr("XDG_CONFIG_HOME", HomeDir().empty() ? String() : HomeDir() + "/.config"); }
std::vector<String> DataDirs() { return SplitColons(EnvOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share")); }
std::vector<String> ConfigDirs() { return SplitColons(EnvOr("XDG_CONFIG_DIRS", "/etc/xdg")); }

// The value of Key in the [Section] group of a desktop-style key file; false when absent.
bool ReadKeyFileValue(const String& path, const String& section, const String& key, String& value) {
  // A trailing CR is dropped, and each "[...]" line decides whether the keys after it count. The
  // first key that matches after trimming wins, and a file that cannot be opened reads as absent.
  std::ifstream in(path);
  String line;
  bool inSection = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      inSection = line == "[" + section + "]";
      continue;
    }
    if (!inSection) continue;
    size_t eq = line.find('=');
    if (eq == String::npos || Trim(line.substr(0, eq)) != key) continue;
    value = Trim(line.substr(eq + 1));
    return true;
  }
  return false;
}

// A desktop id names a file below an applications folder; ids are never allowed to climb
// out of it.
bool IsSafeDesktopId(const String& id) {
  // Refuses ".desktop" alone, names with a slash, and names that start with a dot, so
  // "../x.desktop" cannot climb out.
  return !id.empty() && id[0] != '.' && id.find('/') == String::npos && id.size() > 8 &&
         id.compare(id.size() - 8, 8, ".desktop") == 0;
}

String ExecOfDesktopId(const String& id) {
  if (!IsSafeDesktopId(id)) return String();
  // The user's data folder is tried first, and the first file with an Exec value wins. That value
  // is returned as read.
  std::vector<String> dirs;
  if (!DataHome().empty()) dirs.push_back(DataHome());
  for (const String& d : DataDirs()) dirs.push_back(d);
  for (const String& d : dirs) {
    String exec;
    if (ReadKeyFileValue(d + "/applications/" + id, "Desktop Entry", "Exec", exec)) return exec;
  }
  return String();
}

String PercentEncodePath(const String& path) {
  static const char* hex = "0123456789ABCDEF";
  String out;
  // Bytes are taken unsigned, so those above 127 index hex correctly. A blank becomes "%20".
  for (unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool MakePrivateDir(const String& dir) {
  // An existing entry passes only as a real folder, not a link to one, and its permissions are
  // left alone.
  if (::mkdir(dir.c_str(), 0700) == 0) return true;
  struct stat st;
  return errno == EEXIST && ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteAll(int fd, const String& text) {
  size_t done = 0;
  // A zero-byte write counts as failure, so the loop cannot spin.
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void SecureBytes(void* buf, size_t len) {
  auto* p = static_cast<unsigned char*>(buf);
  // getrandom may return fewer bytes than asked, so it is called again. With flag 0 it waits for
  // the pool rather than failing.
  while (len > 0) {
    ssize_t n = ::getrandom(p, len, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Exception("The system's secure random source cannot be read");
    }
    p += n;
    len -= static_cast<size_t>(n);
  }
}

}  // namespace

// ---- drives ----

std::vector<TMountPoint> MountedDrives() {
  std::vector<TMountPoint> drives;
  std::ifstream in("/proc/self/mounts");
  String line;
  // The fields are split on whitespace, which the escapes keep out of them, and decoding follows
  // the scan. At most 26 drives are kept.
  while (std::getline(in, line) && drives.size() < 26) {
    char source[4096], dir[4096], type[256];
    if (std::sscanf(line.c_str(), "%4095s %4095s %255s", source, dir, type) != 3) continue;
    TMountPoint m;
    m.Source = DecodeMountField(source);
    m.Dir = DecodeMountField(dir);
    m.FSType = type;
    // When a folder is mounted twice, its first line is kept.
    if (IsPseudoFS(m.FSType) || IsSystemMount(m.Dir)) continue;
    bool seen = false;
    for (const TMountPoint& d : drives) seen = seen || d.Dir == m.Dir;
    if (seen) continue;
    m.Type = ClassifyMount(m.Source, m.FSType);
    drives.push_back(std::move(m));
  }
  return drives;
}

Int64 DiskFreeBytes(const String& Path) {
  struct statvfs vfs;
  if (Path.empty() || ::statvfs(Path.c_str(), &vfs) != 0) return -1;
  // f_bavail counts the blocks free to unprivileged users, in units of f_frsize.
  return static_cast<Int64>(vfs.f_bavail) * static_cast<Int64>(vfs.f_frsize);
}

// ---- paths ----

String CanonicalPath(const String& Path) {
  if (Path.empty()) return String();
  std::error_code ec;
  // Links are resolved in the part that exists, and the rest is kept as written. Trailing
  // delimiters go, except for the lone root.
  std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::path(ExpandFileName(Path)), ec);
  String result = ec ? ExpandFileName(Path) : p.string();
  while (result.size() > 1 && result.back() == PathDelim) result.pop_back();
  return result;
}

bool SameFile(const String& A, const String& B) {
  struct stat a, b;
  // stat follows links, so a link and its target are the same file.
  if (A.empty() || B.empty() || ::stat(A.c_str(), &a) != 0 || ::stat(B.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

String HomeDir() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  struct passwd pw, *found = nullptr;
  std::vector<char> buf(16384);
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr && found->pw_dir)
    return found->pw_dir;
  return String();
}

// ---- trash ----

String TrashDir() {
  String data = DataHome();
  return data.empty() ? String() : data + "/Trash";
}

bool MoveToTrash(const String& FileName) {
  struct stat st, trashSt;
  String trash = TrashDir();
  // lstat, so a link is trashed itself rather than its target.
  if (FileName.empty() || trash.empty() || ::lstat(FileName.c_str(), &st) != 0) return false;
  if (!ForceDirectories(ExtractFileDir(trash)) || !MakePrivateDir(trash) || !MakePrivateDir(trash + "/files") ||
      !MakePrivateDir(trash + "/info"))
    return false;
  // A rename cannot cross file systems; the home trash takes only files of its own.
  if (::stat((trash + "/files").c_str(), &trashSt) != 0 || trashSt.st_dev != st.st_dev) return false;

  String full = ExpandFileName(FileName);
  String name = ExtractFileName(ExcludeTrailingPathDelimiter(full));
  if (name.empty()) return false;
  String ext = ExtractFileExt(name);
  String stem = name.substr(0, name.size() - ext.size());
  // "a.txt" is tried as "a.txt", then "a.2.txt", then "a.3.txt". ".profile" gets no extension, so
  // its slots are ".profile.2" and so on.
  if (stem.empty()) {  // ".profile": the whole name is the stem
    stem = name;
    ext.clear();
  }

  for (Integer n = 1; n < 100000; ++n) {
    String slot = n == 1 ? name : stem + "." + IntToStr(n) + ext;
    String info = trash + "/info/" + slot + ".trashinfo";
    // O_EXCL on the info file reserves the slot. EEXIST means the slot is taken, so the next
    // number is tried.
    int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    std::time_t now = std::time(nullptr);
    struct tm local {};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    // The info file is written and closed before the move, so a file that was moved always has its
    // entry.
    bool written = WriteAll(fd, "[Trash Info]\nPath=" + PercentEncodePath(full) + "\nDeletionDate=" + stamp + "\n");
    written = ::close(fd) == 0 && written;
    String target = trash + "/files/" + slot;
    if (written && RenameFile(full, target)) return true;
    ::unlink(info.c_str());
    struct stat taken;
    // A leftover in files/ without its info entry: try the next slot; anything else fails.
    if (!written || ::lstat(target.c_str(), &taken) != 0) return false;
  }
  return false;
}

// ---- file associations ----

String MimeTypeOfExtension(const String& Extension) {
  if (Extension.empty()) return String();
  // globs2 lines read weight:type:glob[:flags], and matching ignores case unless the flags hold
  // "cs". With weights 50 and 80 the 80 line wins, and on a tie the earlier line stays.
  const String wanted = "*." + LowerCase(Extension);
  std::vector<String> dirs;
  if (!DataHome().empty()) dirs.push_back(DataHome());
  for (const String& d : DataDirs()) dirs.push_back(d);

  String best;
  long bestWeight = -1;
  for (const String& d : dirs) {
    std::ifstream in(d + "/mime/globs2");
    String line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      size_t c1 = line.find(':');
      size_t c2 = c1 == String::npos ? String::npos : line.find(':', c1 + 1);
      if (c2 == String::npos) continue;
      size_t c3 = line.find(':', c2 + 1);
      String glob = line.substr(c2 + 1, c3 == String::npos ? String::npos : c3 - c2 - 1);
      String flags = c3 == String::npos ? String() : line.substr(c3 + 1);
      bool caseSensitive = flags.find("cs") != String::npos;
      if (caseSensitive ? glob != "*." + Extension : LowerCase(glob) != wanted) continue;
      long weight = std::strtol(line.substr(0, c1).c_str(), nullptr, 10);
      if (weight > bestWeight) {
        bestWeight = weight;
        best = line.substr(c1 + 1, c2 - c1 - 1);
      }
    }
    // Earlier folders take precedence over later ones.
    if (!best.empty()) return best;
  }

  std::ifstream types("/etc/mime.types");
  String line;
  while (std::getline(types, line)) {
    if (line.empty() || line[0] == '#') continue;
    char type[256];
    int used = 0;
    // %n marks where the type ends, so rest holds only extensions. The first line that lists the
    // extension wins.
    if (std::sscanf(line.c_str(), "%255s%n", type, &used) != 1) continue;
    String rest = line.substr(static_cast<size_t>(used));
    size_t p = 0;
    while (p < rest.size()) {
      size_t start = rest.find_first_not_of(" \t", p);
      if (start == String::npos) break;
      size_t end = rest.find_first_of(" \t", start);
      if (end == String::npos) end = rest.size();
      if (SameText(rest.substr(start, end - start), Extension)) return type;
      p = end;
    }
  }
  return String();
}

String DefaultOpenCommand(const String& Extension) {
  String type = MimeTypeOfExtension(Extension);
  if (type.empty()) return String();
  std::vector<String> lists;
  if (!ConfigHome().empty()) lists.push_back(ConfigHome() + "/mimeapps.list");
  for (const String& d : ConfigDirs()) lists.push_back(d + "/mimeapps.list");
  if (!DataHome().empty()) lists.push_back(DataHome() + "/applications/mimeapps.list");
  for (const String& d : DataDirs()) lists.push_back(d + "/applications/mimeapps.list");

  // Each value lists desktop ids separated by ';'. They are tried in order until one has an Exec,
  // and the lists are searched from user config to system data.
  for (const String& list : lists) {
    String ids;
    if (!ReadKeyFileValue(list, "Default Applications", type, ids)) continue;
    size_t start = 0;
    while (start < ids.size()) {
      size_t end = ids.find(';', start);
      if (end == String::npos) end = ids.size();
      String exec = ExecOfDesktopId(Trim(ids.substr(start, end - start)));
      if (!exec.empty()) return exec;
      start = end + 1;
    }
  }
  return String();
}

// ---- secure random numbers ----

Integer SecureRandom(Integer Range) {
  // For Range 3, 2^32 mod 3 is 1, so limit is 4294967295 and only that one value is drawn again.
  if (Range < 1) return 0;
  const uint64_t range = static_cast<uint64_t>(Range);
  // Rejecting the top remainder of the 32-bit space keeps every value equally likely.
  const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % range);
  for (;;) {
    uint32_t r;
    SecureBytes(&r, sizeof r);
    if (r < limit) return static_cast<Integer>(r % range);
  }
}

Double SecureRandomReal() {
  uint64_t r;
  SecureBytes(&r, sizeof r);
  // 53 bits fill a double's mantissa exactly. Scaling by 2^-53 spreads the values evenly over [0,
  // 1), never reaching 1.
  return static_cast<Double>(r >> 11) * 0x1.0p-53;
}

}  // namespace plat
