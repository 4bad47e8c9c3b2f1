// The records of saves on their targets, the marks of their copies, and what loads and saves
// do with the records that killed or failed saves left (see internal/records.h).
#include "platform/plat_files/internal/records.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/plat_files.h"
#include "platform/plat_files/internal/sharing.h"
#include "platform/plat_files/internal/temporaries.h"

namespace plat::files {

namespace {

constexpr size_t TagDigits = 16;

bool IsTag(const String& tag) {
  return tag.size() == TagDigits &&
         std::all_of(tag.begin(), tag.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// True for the name of a temporary file of the tag Tag: "." + a name + "." + Tag + "~".
bool IsCopyName(const String& name, const String& tag) {
  const size_t tail = 1 + TagDigits + 1;
  return name.size() > 1 + tail && name.size() <= NAME_MAX && name[0] == '.' && name.find('/') == String::npos &&
         name.compare(name.size() - tail, tail, "." + tag + "~") == 0;
}

// Reads the next unsigned number of Text at At, up to a "/" that it moves past.
template <typename T>
bool NextNumber(const String& text, size_t& at, T& value) {
  const char* first = text.data() + at;
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end == first || end == last || *end != '/') return false;
  at = static_cast<size_t>(end - text.data()) + 1;
  return true;
}

// The value of a copy's mark: "<device>/<inode>/<tag>".
struct TMarkText {
  char Value[2 * 21 + 2 + TagDigits + 1] = {};
  int Length = 0;
};

bool EncodeMark(dev_t dev, ino_t ino, const String& tag, TMarkText& text) {
  text.Length = std::snprintf(text.Value, sizeof text.Value, "%llu/%llu/%s", static_cast<unsigned long long>(dev),
                              static_cast<unsigned long long>(ino), tag.c_str());
  return text.Length > 0 && static_cast<size_t>(text.Length) < sizeof text.Value;
}

// True when the copy Fd's mark binds it to the file Target by the tag Tag.
bool MarkBinds(int fd, const struct stat& target, const String& tag) {
  TMarkText want, got;
  if (!EncodeMark(target.st_dev, target.st_ino, tag, want)) return false;
  const ssize_t n = ::fgetxattr(fd, TempMark, got.Value, sizeof got.Value);
  return n == want.Length && std::memcmp(got.Value, want.Value, static_cast<size_t>(n)) == 0;
}

// True when the copy (status Copy) belongs to someone who may have saved the target: its
// owner, this process's user, or a user of its group where the group may write it.
bool OwnerMayHaveSaved(const struct stat& copy, const struct stat& target) {
  return copy.st_uid == target.st_uid || copy.st_uid == ::geteuid() ||
         (copy.st_gid == target.st_gid && (target.st_mode & S_IWGRP) != 0);
}

// Why a load stops: the record's copy holds the whole text of a write-over that may have cut
// the file. Shown: the copy's folder as the load named it; empty for a copy beside another name.
String CutReason(const TSaveRecord& record, const String& shown, bool elsewhere) {
  String reason =
      "An interrupted save may have cut the file; its whole new text is kept as \"" + shown + record.Copy + "\"";
  if (elsewhere) reason += " beside another name of the file";
  return reason;
}

}  // namespace

bool EncodeRecord(const TSaveRecord& Record, TRecordText& Text) {
  const int name = std::snprintf(Text.Name, sizeof Text.Name, "%s%s", RecordPrefix, Record.Tag.c_str());
  const int value =
      std::snprintf(Text.Value, sizeof Text.Value, "%c%lld/%llu/%llu/%s", static_cast<char>(Record.Role),
                    static_cast<long long>(Record.Size), static_cast<unsigned long long>(Record.FolderDev),
                    static_cast<unsigned long long>(Record.FolderIno), Record.Copy.c_str());
  if (name <= 0 || static_cast<size_t>(name) >= sizeof Text.Name || value <= 0 ||
      static_cast<size_t>(value) >= sizeof Text.Value)
    return false;
  Text.Length = static_cast<size_t>(value);
  return true;
}

bool ParseRecord(const String& Name, const String& Value, TSaveRecord& Record) {
  constexpr size_t prefix = sizeof RecordPrefix - 1;
  if (Name.compare(0, prefix, RecordPrefix) != 0 || Value.empty()) return false;
  TSaveRecord r;
  r.Tag = Name.substr(prefix);
  r.Role = static_cast<TCopyRole>(Value[0]);
  if (!IsTag(r.Tag) || (r.Role != crSpare && r.Role != crWhole && r.Role != crKept)) return false;
  size_t at = 1;
  unsigned long long dev = 0, ino = 0;
  if (!NextNumber(Value, at, r.Size) || r.Size < 0 || !NextNumber(Value, at, dev) || !NextNumber(Value, at, ino))
    return false;
  r.FolderDev = static_cast<dev_t>(dev);
  r.FolderIno = static_cast<ino_t>(ino);
  r.Copy = Value.substr(at);
  if (!IsCopyName(r.Copy, r.Tag)) return false;
  Record = std::move(r);
  return true;
}

bool SetRecord(int Target, const TSaveRecord& Record) {
  TRecordText text;
  if (!EncodeRecord(Record, text)) {
    errno = ENAMETOOLONG;
    return false;
  }
  return ::fsetxattr(Target, text.Name, text.Value, text.Length, 0) == 0;
}

void DropRecord(int Target, const String& Tag) {
  const int err = errno;
  char name[sizeof TRecordText::Name];
  if (std::snprintf(name, sizeof name, "%s%s", RecordPrefix, Tag.c_str()) < static_cast<int>(sizeof name))
    (void)::fremovexattr(Target, name);
  errno = err;
}

bool HasRecords(int Fd) {
  ssize_t size = ::flistxattr(Fd, nullptr, 0);
  if (size <= 0) return false;
  std::vector<char> names(static_cast<size_t>(size));
  size = ::flistxattr(Fd, names.data(), names.size());
  for (ssize_t at = 0; at < size;) {
    const char* name = names.data() + at;
    if (std::strncmp(name, RecordPrefix, sizeof RecordPrefix - 1) == 0) return true;
    at += static_cast<ssize_t>(std::strlen(name)) + 1;
  }
  return false;
}

std::vector<TSaveRecord> RecordsOf(int Fd, std::vector<String>& Malformed) {
  std::vector<TSaveRecord> records;
  ssize_t size = ::flistxattr(Fd, nullptr, 0);
  std::vector<char> names(size > 0 ? static_cast<size_t>(size) : 0);
  if (size > 0) size = ::flistxattr(Fd, names.data(), names.size());
  char value[sizeof TRecordText::Value];
  for (ssize_t at = 0; at < size;) {
    const String name = names.data() + at;
    at += static_cast<ssize_t>(name.size()) + 1;
    if (name.compare(0, sizeof RecordPrefix - 1, RecordPrefix) != 0) continue;
    const ssize_t n = ::fgetxattr(Fd, name.c_str(), value, sizeof value);
    TSaveRecord record;
    if (n > 0 && ParseRecord(name, String(value, static_cast<size_t>(n)), record))
      records.push_back(std::move(record));
    else if (n >= 0 || errno == ERANGE)
      Malformed.push_back(name);
  }
  return records;
}

bool MarkCopy(int Fd, dev_t Dev, ino_t Ino, const String& Tag) {
  TMarkText text;
  if (!EncodeMark(Dev, Ino, Tag, text)) {
    errno = ENAMETOOLONG;
    return false;
  }
  return ::fsetxattr(Fd, TempMark, text.Value, static_cast<size_t>(text.Length), 0) == 0;
}

TCopyPlace FindCopy(int Dir, const struct stat& DirStat, const struct stat& Target, const TSaveRecord& Record,
                    int& Copy) noexcept {
  Copy = -1;
  if (DirStat.st_dev != Record.FolderDev || DirStat.st_ino != Record.FolderIno) return cpElsewhere;
  // Only a regular file is ever opened: a name there could lead to a pipe or a device.
  struct stat named;
  if (::fstatat(Dir, Record.Copy.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? cpMissing : cpUnbound;
  if (!S_ISREG(named.st_mode)) return cpUnbound;
  const int fd = OpenRetrying(Dir, Record.Copy, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  struct stat st;
  const bool bound = fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == named.st_dev && st.st_ino == named.st_ino &&
                     S_ISREG(st.st_mode) && st.st_nlink == 1 && OwnerMayHaveSaved(st, Target) &&
                     (Record.Role == crSpare || st.st_size == Record.Size) && MarkBinds(fd, Target, Record.Tag);
  if (!bound) {
    if (fd >= 0) ::close(fd);
    return cpUnbound;
  }
  Copy = fd;
  return cpBound;
}

String LookBeforeUse(const String& Path, int Fd, bool* Busy) {
  if (Busy != nullptr) *Busy = false;
  struct stat target;
  if (::fstat(Fd, &target) != 0 || !S_ISREG(target.st_mode)) return String();
  if (HoldForUse(Fd) == lkBusy) {
    if (Busy != nullptr) *Busy = true;
    return BeingWrittenOver;
  }
  if (!HasRecords(Fd)) return String();
  std::vector<String> malformed;
  const std::vector<TSaveRecord> records = RecordsOf(Fd, malformed);
  const auto cut = [](const TSaveRecord& r) { return r.Role == crWhole || r.Role == crKept; };
  if (std::none_of(records.begin(), records.end(), cut)) return String();
  // The folder of the name the load opened, where it is still that name of the file.
  const String file = FollowLinks(Path);
  const String shown = ExtractFilePath(file);
  const int dir = OpenRetrying(AT_FDCWD, shown.empty() ? String(".") : shown, O_PATH | O_DIRECTORY);
  struct stat dirStat {
  }, named{};
  const bool here = dir >= 0 && ::fstat(dir, &dirStat) == 0 &&
                    ::fstatat(dir, ExtractFileName(file).c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                    named.st_dev == target.st_dev && named.st_ino == target.st_ino;
  String reason;
  for (const TSaveRecord& record : records) {
    if (!cut(record)) continue;
    int copy = -1;
    const TCopyPlace place = here ? FindCopy(dir, dirStat, target, record, copy) : cpElsewhere;
    if (copy >= 0) ::close(copy);
    if (place == cpBound || place == cpElsewhere) {
      reason = CutReason(record, place == cpBound ? shown : String(), place == cpElsewhere);
      if (place == cpBound) break;
    }
  }
  if (dir >= 0) ::close(dir);
  return reason;
}

int EndUse(int Fd) {
  EndHold(Fd);
  return ::close(Fd);
}

void SweepRecords(int Dir, int Target, const String& Own) noexcept {
  try {
    struct stat target, dirStat;
    if (::fstat(Target, &target) != 0 || ::fstat(Dir, &dirStat) != 0 || !HasRecords(Target)) return;
    std::vector<String> malformed;
    for (const TSaveRecord& record : RecordsOf(Target, malformed)) {
      if (record.Tag == Own) continue;
      int copy = -1;
      if (FindCopy(Dir, dirStat, target, record, copy) == cpBound) {
        TLiveTemps::TId id;
        const bool left = TLiveTemps::IdOf(copy, id) && ClaimLeftover(copy, id);
        if (left && record.Role == crKept) {
          UnmarkTemp(copy);
        } else if (left) {
          // Whole no more, first: a record left without its copy says that the file is whole.
          TSaveRecord spare = record;
          spare.Role = crSpare;
          struct stat held, named;
          if ((record.Role == crSpare || SetRecord(Target, spare)) && ::fstat(copy, &held) == 0 &&
              ::fstatat(Dir, record.Copy.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == held.st_ino &&
              named.st_dev == held.st_dev)
            (void)::unlinkat(Dir, record.Copy.c_str(), 0);
        }
        CloseTemp(copy);
        if (!left) continue;  // a running save's
      }
      DropRecord(Target, record.Tag);
    }
    for (const String& name : malformed) (void)::fremovexattr(Target, name.c_str());
  } catch (const std::bad_alloc&) {
    // Left for the next save.
  }
}

}  // namespace plat::files
