// Copying, deleting, renaming and scanning many files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <set>
#include <vector>

#include "platform/plat_filesystem.h"
#include "platform/plat_sysutils.h"
#include "qelcore/Qel_filesys.h"
#include "qelcore/Qel_filesys/internal/reading.h"

using namespace plat;

namespace Qel_filesys {

namespace {

constexpr size_t kCopyBlock = 8192;

// Process-wide state of the copy routines: one copy at a time per process. The abort flag
// alone is atomic, as AbortAnyFileCopying may come from any thread.
std::atomic<bool> AbortCopying{false};
struct TTreeCopyState {
  TTreeCopyFeedBack FeedBack;
  String CurrentFile;
  Integer FilesCopied = 0;
  int64_t BytesCopied = 0;
  int64_t SizeOfFile = 0;
};
TTreeCopyState TreeCopy;

// Closes a descriptor when a feedback procedure raises.
struct TFdGuard {
  int Fd;
  ~TFdGuard() {
    if (Fd >= 0) ::close(Fd);
  }
  int Release() {
    int fd = Fd;
    Fd = -1;
    return fd;
  }
};

bool IsDots(const String& Name) { return Name == "." || Name == ".."; }

// The names in the open folder DirFd (readable), "." and ".." left out, in name order;
// false when it cannot be read.
bool FolderNames(int DirFd, std::vector<String>& Names) {
  Names.clear();
  DIR* d = ::fdopendir(::openat(DirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d == nullptr) return false;
  while (struct dirent* ent = ::readdir(d))
    if (!IsDots(ent->d_name)) Names.emplace_back(ent->d_name);
  ::closedir(d);
  std::sort(Names.begin(), Names.end());
  return true;
}

bool IsFolderEntry(const TSearchRec& F) { return (F.Attr & faDirectory) != 0; }

[[noreturn]] void RaiseIO(const String& message, Integer code, const String& name) {
  throw EInOutError(message + " \"" + name + "\"", code);
}

// Opens the source for reading as the platform's loads do, held against saves that write it
// over in place until it is closed (see Reset). Anything but a regular file (a folder, a pipe,
// a device) is refused as access denied, before an open that could wait forever.
void OpenSource(File& In, const String& Source) {
  struct stat st;
  if (::stat(Source.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) RaiseIO("Access denied", 5, Source);
  AssignFile(In, Source);
  internal::ResetReadOnly(In);
}

ssize_t ReadBlock(int fd, char* buf, size_t len) {
  size_t done = 0;
  while (done < len) {
    ssize_t n = ::read(fd, buf + done, len - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

bool WriteBlock(int fd, const char* buf, size_t len) {
  size_t done = 0;
  while (done < len) {
    ssize_t n = ::write(fd, buf + done, len - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A read-only file is kept, as the platform refuses to delete one.
bool EraseFile(const String& Name) {
  Integer attr = FileGetAttr(Name);
  if (attr < 0 || ((attr & faReadOnly) && !(attr & faSymLink))) return false;
  return DeleteFile(Name);
}

// True when Inner is Outer or lies below it (canonical paths).
bool IsSameOrInside(const String& Inner, const String& Outer) {
  String in = CanonicalPath(Inner), out = CanonicalPath(Outer);
  if (out == "/") return true;
  return in.compare(0, out.size(), out) == 0 && (in.size() == out.size() || in[out.size()] == '/');
}

// A folder as the system knows it, whatever name or mount it is reached through.
struct TFolderId {
  dev_t Dev;
  ino_t Ino;
  auto operator<=>(const TFolderId&) const = default;
};
using TFolderIds = std::set<TFolderId>;

bool FolderIdOf(int Fd, TFolderId& Id) {
  struct stat st;
  if (::fstat(Fd, &st) != 0) return false;
  Id = {st.st_dev, st.st_ino};
  return true;
}

// The folders that hold Dest as the system reaches it: Dest, or the nearest folder above it
// that exists, and each one above that up to the root, each found from the one below by
// "..", so that the folders of a bind mount or a link on Dest's way are among them.
TFolderIds FoldersHolding(const String& Dest) {
  TFolderIds held;
  String path = ExcludeTrailingPathDelimiter(Dest);
  TFdGuard at{-1};
  while ((at.Fd = ::open(path.empty() ? "." : path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) < 0) {
    // A name with no folder behind it: on to the one above it, by the text.
    if (path.empty() || path == "/") return held;
    const size_t slash = path.find_last_of(PathDelim);
    path = slash == String::npos ? String() : slash == 0 ? String("/") : path.substr(0, slash);
  }
  for (int level = 0; level < 4096; ++level) {
    TFolderId id, above;
    if (!FolderIdOf(at.Fd, id)) break;
    held.insert(id);
    TFdGuard up{::openat(at.Fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC)};
    if (up.Fd < 0 || !FolderIdOf(up.Fd, above) || above == id) break;  // the root, or one that may not be searched
    ::close(at.Release());
    at.Fd = up.Release();
  }
  return held;
}

// Gathers into Folders every folder of the source tree from the open folder DirFd down, as
// the copy will walk it (links not followed, mounts entered). False when the tree holds a
// folder of Avoid (one that holds the destination) or holds itself, a folder that is one of
// those above it on the walk (Above): a copy of either would never end.
bool GatherSourceFolders(int DirFd, const TFolderIds& Avoid, std::vector<TFolderId>& Above, TFolderIds& Folders) {
  TFolderId id;
  if (!FolderIdOf(DirFd, id)) return true;
  if (Avoid.count(id) != 0 || std::find(Above.begin(), Above.end(), id) != Above.end()) return false;
  Folders.insert(id);
  std::vector<String> names;
  if (!FolderNames(DirFd, names)) return true;
  Above.push_back(id);
  for (const String& name : names) {
    struct stat st;
    if (::fstatat(DirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) continue;
    TFdGuard sub{::openat(DirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (sub.Fd >= 0 && !GatherSourceFolders(sub.Fd, Avoid, Above, Folders)) return false;
  }
  Above.pop_back();
  return true;
}

// Raises the walk's failure: what failed, the name, and the reason when given.
[[noreturn]] void CopyFailed(const String& What, const String& Name, const String& Reason = String()) {
  throw EQELFileSysError(What + " \"" + Name + "\"" + (Reason.empty() ? String() : ". " + Reason));
}

// Makes the entry Name of the folder DirFd a link to Target. An earlier copy's link or
// file of that name is replaced in one step (a new link beside it renamed over it); a
// folder stays, and the link fails.
bool PlaceLink(const String& Target, int DirFd, const String& Name) {
  if (::symlinkat(Target.c_str(), DirFd, Name.c_str()) == 0) return true;
  struct stat st;
  if (errno != EEXIST || ::fstatat(DirFd, Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
    return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    String temp(1, '.');
    temp.append(Name, 0, 200);
    temp += ".link" + std::to_string(::getpid()) + "_" + std::to_string(attempt) + "~";
    if (::symlinkat(Target.c_str(), DirFd, temp.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (::renameat(DirFd, temp.c_str(), DirFd, Name.c_str()) == 0) return true;
    ::unlinkat(DirFd, temp.c_str(), 0);
    return false;
  }
  return false;
}

// The link that the entry Name of a source folder is: its target; false when it cannot
// be read.
bool ReadLinkAt(int DirFd, const String& Name, String& Target) {
  std::vector<char> buf(4096);
  ssize_t n = ::readlinkat(DirFd, Name.c_str(), buf.data(), buf.size());
  if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return false;
  Target.assign(buf.data(), static_cast<size_t>(n));
  return true;
}

// The folder Name of the destination folder DirFd, made when missing, opened without
// following a link: an earlier copy's link where the source now holds a folder goes first,
// and a link that appears meanwhile fails the open, so that the copy lands in the tree and
// never where a link points. The handle serves lookups only (O_PATH).
int OpenDestFolder(int DirFd, const String& Name, const String& Shown) {
  struct stat st;
  if (::fstatat(DirFd, Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) &&
      ::unlinkat(DirFd, Name.c_str(), 0) != 0)
    CopyFailed("CopyFileTree: cannot replace the link", Shown);
  if (::mkdirat(DirFd, Name.c_str(), 0777) != 0 && errno != EEXIST)
    CopyFailed("CopyFileTree: cannot create the folder", Shown + "/");
  int fd = ::openat(DirFd, Name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) CopyFailed("CopyFileTree: cannot create the folder", Shown + "/");
  return fd;
}

// Copies the file In, opened by OpenSource or ResetAt, into Out, opened by the caller, with
// FileCopyFeedBk's feedback, cancelling and result. In is closed once read, before Out takes
// its place.
Integer CopyOpenFile(File& In, TFileReplacer& Out, bool CopyAttributes, const TFileCopyFeedBack& FeedBack) {
  Integer result = fcOK;
  const int64_t size = FileSize(In);
  int64_t copied = 0;
  std::unique_ptr<char[]> buffer(new char[kCopyBlock]);
  ssize_t got = 0;
  do {
    got = ReadBlock(In.Handle, buffer.get(), kCopyBlock);
    if (got < 0) {
      result = fcReadError;
      break;
    }
    if (FeedBack) FeedBack(copied, size);
    if (got > 0 && !WriteBlock(Out.Handle(), buffer.get(), static_cast<size_t>(got)))
      result = fcWriteError;
    else
      copied += got;
  } while (static_cast<size_t>(got) == kCopyBlock && result == fcOK && !AbortCopying);
  if (result == fcOK && AbortCopying) result = fcCancelled;

  struct stat st;
  if (result == fcOK && ::fstat(In.Handle, &st) == 0) {
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(Out.Handle(), times);
    if (CopyAttributes) ::fchmod(Out.Handle(), (st.st_mode & 07777) | S_IWUSR);
  }
  CloseFile(In);
  if (FeedBack) FeedBack(copied, size);
  if (result != fcOK)
    Out.Abandon();
  else if (!Out.Commit())
    result = fcWriteError;
  return result;
}

// Copies the plain file Name of the source folder SrcFd into the destination folder
// DstFd, reporting to the tree's feedback. The file is read as FileCopyFeedBk reads its
// source; one that it cannot read so (a save held it for the whole wait, or an interrupted save
// may have cut it) stops the walk with the platform's reason.
void CopyTreeFile(int SrcFd, const String& Source, int DstFd, const String& Dest, const String& Name,
                  bool CopyAttributes) {
  File in;
  AssignFile(in, Source + Name);
  try {
    ResetAt(in, SrcFd, Name, 1);
  } catch (const EInOutError& e) {
    CopyFailed("CopyFileTree: cannot read", Source + Name, e.what());
  }
  TreeCopy.CurrentFile = Dest + Name;
  ++TreeCopy.FilesCopied;
  const TFileCopyFeedBack progress = [](int64_t Bytes, int64_t Size) {
    TreeCopy.BytesCopied = Bytes;
    TreeCopy.SizeOfFile = Size;
    if (TreeCopy.FeedBack) TreeCopy.FeedBack(Bytes, Size, TreeCopy.CurrentFile, TreeCopy.FilesCopied);
  };
  // The same calls as FileCopyFeedBk makes, the first before the destination is opened.
  progress(0, FileSize(in));
  Integer result = fcDestNotCreated;
  TFileReplacer out;
  if (out.OpenAt(DstFd, Name, false) >= 0) result = CopyOpenFile(in, out, CopyAttributes, progress);
  if (TreeCopy.FeedBack)
    TreeCopy.FeedBack(TreeCopy.BytesCopied, TreeCopy.SizeOfFile, TreeCopy.CurrentFile, TreeCopy.FilesCopied);
  if (result != fcOK && result != fcCancelled) CopyFailed("CopyFileTree: cannot copy to", TreeCopy.CurrentFile);
}

// What a tree copy must never do: enter a folder that holds the destination, or write into
// a folder of the source.
struct TTreeBounds {
  TFolderIds HoldingDest;  // the destination folder and every one above it
  TFolderIds Source;       // the folders of the source tree
};

// Copies the contents of the source folder SrcFd (named Source, with its trailing "/")
// into the destination folder DstFd (named Dest). Both trees are walked through folder
// handles, each name looked up once, relative to its folder: a folder swapped for a link
// while the walk runs is never followed, on either side. Each folder entered is checked
// against Bounds, so that a mount made while the copy runs stops it too.
void CopyTreeLevel(int SrcFd, const String& Source, int DstFd, const String& Dest, const TTreeBounds& Bounds,
                   bool CopyAttributes) {
  std::vector<String> names;
  if (!FolderNames(SrcFd, names)) return;
  for (const String& name : names) {
    if (AbortCopying) break;
    struct stat st;
    if (::fstatat(SrcFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      // A link is copied as the link it is: walks never follow links.
      String target;
      if (!ReadLinkAt(SrcFd, name, target) || !PlaceLink(target, DstFd, name))
        CopyFailed("CopyFileTree: cannot copy the link", Source + name);
    } else if (S_ISDIR(st.st_mode)) {
      TFolderId id;
      TFdGuard src{::openat(SrcFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
      if (src.Fd >= 0 && FolderIdOf(src.Fd, id) && Bounds.HoldingDest.count(id) != 0)
        CopyFailed("CopyFileTree: the copy would enter itself at", Source + name + "/");
      TFdGuard dst{OpenDestFolder(DstFd, name, Dest + name)};
      if (FolderIdOf(dst.Fd, id) && Bounds.Source.count(id) != 0)
        CopyFailed("CopyFileTree: the copy would write into its source at", Dest + name + "/");
      if (src.Fd >= 0) CopyTreeLevel(src.Fd, Source + name + "/", dst.Fd, Dest + name + "/", Bounds, CopyAttributes);
    } else if (S_ISREG(st.st_mode)) {
      CopyTreeFile(SrcFd, Source, DstFd, Dest, name, CopyAttributes);
    }
  }
}

// True for the root folder, the home folder and every folder above it, as the system
// reaches them: each ".." above home is resolved by the system, through any link.
bool IsProtectedFolder(const struct stat& Folder, const String& Home) {
  auto same = [&Folder](const struct stat& St) { return St.st_dev == Folder.st_dev && St.st_ino == Folder.st_ino; };
  struct stat st;
  if (::stat("/", &st) == 0 && same(st)) return true;
  if (Home.empty()) return false;
  String up = Home;
  struct stat below {};
  for (int level = 0; level < 256 && ::stat(up.c_str(), &st) == 0; ++level) {
    if (same(st)) return true;
    if (level > 0 && st.st_dev == below.st_dev && st.st_ino == below.st_ino) break;  // the root
    below = st;
    up = IncludeTrailingPathDelimiter(up) + "..";
  }
  return false;
}

// Deletes the contents of the open folder DirFd, named Dir (with its trailing "/"), in
// name order. Everything goes through descriptors relative to the folder, so that an
// entry swapped for a link while the walk runs is removed as a link, never followed.
String DelTreeContents(int DirFd, const String& Dir) {
  std::vector<String> names;
  if (!FolderNames(DirFd, names)) return Dir;
  for (const String& name : names) {
    struct stat st;
    if (::fstatat(DirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Dir + name;
    if (S_ISDIR(st.st_mode)) {
      TFdGuard sub{::openat(DirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
      if (sub.Fd < 0) return Dir + name + "/";
      String failed = DelTreeContents(sub.Fd, Dir + name + "/");
      if (!failed.empty()) return failed;
      if (::unlinkat(DirFd, name.c_str(), AT_REMOVEDIR) != 0) return Dir + name + "/";
    } else {
      // A read-only file is kept, as the platform refuses to delete one.
      bool readOnly = S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
      if (readOnly || ::unlinkat(DirFd, name.c_str(), 0) != 0) return Dir + name;
    }
  }
  return String();
}

// The files DeleteFiles and MoveToRecycleBin act on: no folders, no names beginning with
// ".", no volume identifiers.
template <typename TAction>
Integer ForEachPlainFile(const String& Pattern, TAction Action) {
  String pattern = ExpandFileName(Pattern);
  String path = ExtractFilePath(pattern);
  Integer count = 0;
  TSearchRec f;
  if (FindFirst(pattern, faAnyFile, f) != 0) return 0;
  do {
    if (f.Name.empty() || f.Name[0] == '.' || (f.Attr & (faVolumeID | faDirectory))) continue;
    if (Action(path + f.Name)) ++count;
  } while (FindNext(f) == 0);
  FindClose(f);
  return count;
}

// The walk shared by ScanFilesToStrList and CountFiles. Case folding serves matching
// only (the search is case-blind), so the pattern keeps its spelling.
void ScanLevel(const String& Pattern, bool Recursive, TStringList* List, const TScanFilesFeedback& FeedBack,
               Integer& Count) {
  String path = ExtractFilePath(Pattern);
  String mask = ExtractFileName(Pattern);
  if (FeedBack) FeedBack(path, Count);
  TSearchRec f;
  if (FindFirst(Pattern, faAnyFile, f) == 0) {
    do {
      // A link to a folder is no file, but it is not walked either.
      if (IsFolderEntry(f) || ((f.Attr & faSymLink) && DirectoryExists(path + f.Name))) continue;
      ++Count;
      if (List != nullptr) List->Add(path + f.Name);
    } while (FindNext(f) == 0);
    FindClose(f);
  }
  if (!Recursive) return;
  if (FindFirst(path + "*", faAnyFile, f) == 0) {
    do {
      if (IsFolderEntry(f) && !IsDots(f.Name)) ScanLevel(path + f.Name + "/" + mask, true, List, FeedBack, Count);
    } while (FindNext(f) == 0);
    FindClose(f);
  }
}

}  // namespace

// ---- copying ----

Integer FileCopyFeedBk(const String& Source, const String& Dest, bool CopyAttributes,
                       const TFileCopyFeedBack& FeedBack) {
  AbortCopying = false;
  String dest = Dest;
  if (DirectoryExists(dest)) dest = IncludeTrailingPathDelimiter(dest) + ExtractFileName(Source);
  // One file under two names: copying would empty it before reading it.
  if (Source == dest || SameFile(Source, dest)) return fcOK;

  File in;
  OpenSource(in, Source);
  if (FeedBack) FeedBack(0, FileSize(in));
  // The copy goes to a new file that replaces Dest only when it is complete: a failed or
  // cancelled copy leaves no partial file and an existing Dest as it was.
  TFileReplacer out;
  if (out.Open(dest, false) < 0) return fcDestNotCreated;
  return CopyOpenFile(in, out, CopyAttributes, FeedBack);
}

void AbortAnyFileCopying() { AbortCopying = true; }

void CopyFileTree(const String& Source, const String& Dest, bool CopyAttributes, const TTreeCopyFeedBack& FeedBack) {
  TreeCopy = TTreeCopyState{FeedBack, String(), 0, 0, 0};
  AbortCopying = false;
  String source = IncludeTrailingPathDelimiter(Source);
  String dest = IncludeTrailingPathDelimiter(Dest);
  if (source.empty() || dest.empty()) return;
  // One folder under two names, or a copy into itself, which would never end. Names that
  // differ in case only are two folders here.
  if (SameFile(source, dest) || IsSameOrInside(dest, source)) return;
  // By the folders the system reaches: no folder of the source tree may hold the
  // destination, and the tree may not hold itself.
  TTreeBounds bounds{FoldersHolding(dest), {}};
  TFdGuard src{::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  std::vector<TFolderId> above;
  if (src.Fd >= 0 && !GatherSourceFolders(src.Fd, bounds.HoldingDest, above, bounds.Source)) return;
  struct TForget {
    ~TForget() { TreeCopy.FeedBack = nullptr; }
  } forget;
  if (!ForceDirectories(dest)) CopyFailed("CopyFileTree: cannot create the folder", dest);
  if (src.Fd < 0) return;
  TFdGuard dst{::open(dest.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
  TFolderId made;
  if (dst.Fd < 0 || !FolderIdOf(dst.Fd, made)) CopyFailed("CopyFileTree: cannot create the folder", dest);
  if (bounds.Source.count(made) != 0) CopyFailed("CopyFileTree: the copy would write into its source at", dest);
  bounds.HoldingDest.insert(made);
  CopyTreeLevel(src.Fd, source, dst.Fd, dest, bounds, CopyAttributes);
}

// ---- deleting and renaming ----

String DelDirTree(const String& Dir) {
  if (Dir.empty()) return String();
  String canonical = CanonicalPath(Dir);
  String home = HomeDir();
  // The root, the home folder and every folder above it, by the text and by the folder the
  // system reaches through the name (a link followed by ".." leads elsewhere than the text
  // says).
  struct stat reached;
  if (canonical == "/" || (!home.empty() && IsSameOrInside(home, Dir)) ||
      (::stat(Dir.c_str(), &reached) == 0 && IsProtectedFolder(reached, home)))
    return Dir;
  // A link to a folder goes as a link; what it points to stays.
  Integer attr = FileGetAttr(ExcludeTrailingPathDelimiter(Dir));
  if (attr >= 0 && (attr & faSymLink)) return DeleteFile(ExcludeTrailingPathDelimiter(Dir)) ? String() : Dir;
  const String dir = IncludeTrailingPathDelimiter(Dir);
  TFdGuard fd{::open(ExcludeTrailingPathDelimiter(dir).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  if (fd.Fd < 0) return dir;
  // Decided again on the folder opened, which the walk deletes from.
  if (::fstat(fd.Fd, &reached) != 0 || IsProtectedFolder(reached, home)) return Dir;
  String failed = DelTreeContents(fd.Fd, dir);
  if (failed.empty() && !RemoveDir(ExcludeTrailingPathDelimiter(dir))) failed = dir;
  return failed;
}

Integer DeleteFiles(const String& Pattern) { return ForEachPlainFile(Pattern, EraseFile); }

Integer MoveToRecycleBin(const String& Pattern) {
  return ForEachPlainFile(Pattern, [](const String& Name) {
    Integer attr = FileGetAttr(Name);
    return attr >= 0 && !((attr & faReadOnly) && !(attr & faSymLink)) && MoveToTrash(Name);
  });
}

void SetAllFilenameCase(const String& Pattern, bool Upper) {
  String path = ExtractFilePath(Pattern);
  String mask = ExtractFileName(Pattern);
  TSearchRec f;
  if (FindFirst(Pattern, faAnyFile, f) != 0) return;
  do {
    if (IsDots(f.Name)) continue;
    String name = Upper ? UpperCase(f.Name) : LowerCase(f.Name);
    if (name != f.Name && !RenameFile(path + f.Name, path + name)) RaiseIO("Cannot rename to", 5, path + name);
    if (IsFolderEntry(f)) SetAllFilenameCase(path + name + "/" + mask, Upper);
  } while (FindNext(f) == 0);
  FindClose(f);
}

// ---- scans ----

void ScanFilesToStrList(const String& Pattern, bool Recursive, TStringList* List, const TScanFilesFeedback& FeedBack) {
  if (List == nullptr) return;
  Integer count = 0;
  ScanLevel(Pattern, Recursive, List, FeedBack, count);
}

Integer CountFiles(const String& Pattern, bool Recursive, const TScanFilesFeedback& FeedBack) {
  Integer count = 0;
  ScanLevel(Pattern, Recursive, nullptr, FeedBack, count);
  return count;
}

String FileDetect(const String& FileName) {
  String path = ExtractFilePath(FileName);
  String name = ExtractFileName(FileName);
  TSearchRec f;
  if (FindFirst(FileName, faArchive, f) == 0) {
    String found = path + f.Name;
    FindClose(f);
    return found;
  }
  String result;
  if (FindFirst(path + "*", faAnyFile, f) == 0) {
    do {
      if (IsFolderEntry(f) && !IsDots(f.Name)) result = FileDetect(path + f.Name + "/" + name);
    } while (result.empty() && FindNext(f) == 0);
    FindClose(f);
  }
  return result;
}

int64_t GetFileSize(const String& FileName) {
  TSearchRec f;
  if (FileName.empty() || FindFirst(ExpandFileName(FileName), faReadOnly | faHidden | faSysFile | faArchive, f) != 0)
    return -1;
  int64_t size = f.Size;
  FindClose(f);
  return size;
}

bool DirEmpty(const String& Dir) {
  TSearchRec f;
  bool empty = true;
  if (FindFirst(IncludeTrailingPathDelimiter(Dir) + "*", faAnyFile, f) == 0) {
    do empty = IsDots(f.Name);
    while (empty && FindNext(f) == 0);
    FindClose(f);
  }
  return empty;
}

}  // namespace Qel_filesys
