// Copying, deleting, renaming and scanning many files.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "tests/shared/size_limit_helpers.h"
#include "tests/qelcore/filesys_helpers.h"
#include "qelcore/Qel_filesys.h"

using namespace Qel_filesys;
using namespace filesys_test;
using plat::Integer;
using plat::String;

namespace {

using Calls = std::vector<std::pair<int64_t, int64_t>>;

// The returned callback appends each (Bytes, Size) pair it gets to Calls, which it holds by
// reference, so the vector must outlive every copy that is given the callback.
TFileCopyFeedBack Recorder(Calls& calls) {
  return [&calls](int64_t Bytes, int64_t Size) { calls.emplace_back(Bytes, Size); };
}

// lstat reports a link's own mode rather than its target's. The mask keeps the permission bits
// together with setuid, setgid and sticky, and drops the file type, so the result compares
// directly with values such as 0644.
mode_t ModeOf(const String& Path) {
  struct stat st;
  ::lstat(Path.c_str(), &st);
  return st.st_mode & 07777;
}

// Copies the list into a vector and sorts it, so the comparisons below do not depend on the order
// in which a scan finds its files.
std::vector<String> Sorted(const plat::TStringList& List) {
  std::vector<String> out;
  for (Integer i = 0; i < List.Count(); ++i) out.push_back(List.Strings(i));
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(FileCopy, CopiesContentAndTimeIntoFilesAndFolders) {
  ScratchDir dir("copy_basic");
  // 20000 bytes is more than two of the 8192-byte steps that the feedback test shows, so the copy
  // takes several steps.
  const String content(20000, 'q');
  WriteFile(dir / "src.bin", content);
  ::chmod((dir / "src.bin").c_str(), 0640);
  // Both the access time and the modification time are set to a fixed second, so the check on the
  // copy's mtime below has an exact value to compare with.
  struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ::utimensat(AT_FDCWD, (dir / "src.bin").c_str(), old, 0);

  EXPECT_EQ(FileCopyFeedBk(dir / "src.bin", dir / "dst.bin", false, nullptr), 0);
  EXPECT_EQ(ReadFile(dir / "dst.bin"), content);
  struct stat st;
  ::stat((dir / "dst.bin").c_str(), &st);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);

  // Into an existing folder, under the source's own name.
  std::filesystem::create_directory(dir / "into");
  // The destination is an existing folder, so the file goes inside it under the source's own name.
  EXPECT_EQ(FileCopyFeedBk(dir / "src.bin", dir / "into", false, nullptr), 0);
  EXPECT_EQ(ReadFile(dir / "into/src.bin"), content);
}

TEST(FileCopy, AttributesCopiedWithoutReadOnly) {
  ScratchDir dir("copy_attr");
  WriteFile(dir / "ro.txt", "read only");
  ::chmod((dir / "ro.txt").c_str(), 0444);
  // The source is 0444, and the copy made with true comes out 0644, so the read-only bits are not
  // carried over.
  EXPECT_EQ(FileCopyFeedBk(dir / "ro.txt", dir / "with.txt", true, nullptr), 0);
  EXPECT_EQ(ModeOf(dir / "with.txt"), 0644u);
  ::umask(022);
  EXPECT_EQ(FileCopyFeedBk(dir / "ro.txt", dir / "without.txt", false, nullptr), 0);
  EXPECT_EQ(ModeOf(dir / "without.txt"), 0644u);
}

TEST(FileCopy, FeedbackOfAFullBlock) {
  ScratchDir dir("copy_block");
  WriteFile(dir / "src", String(8192, 'b'));
  Calls calls;
  EXPECT_EQ(FileCopyFeedBk(dir / "src", dir / "dst", false, Recorder(calls)), 0);
  // A file of exactly 8192 bytes gives four calls of (bytes so far, size): two at 0 and two at
  // 8192.
  EXPECT_EQ(calls, (Calls{{0, 8192}, {0, 8192}, {8192, 8192}, {8192, 8192}}));

  WriteFile(dir / "empty", "");
  calls.clear();
  EXPECT_EQ(FileCopyFeedBk(dir / "empty", dir / "empty2", false, Recorder(calls)), 0);
  // An empty file still gives three calls, all (0, 0), and the empty destination is still created.
  EXPECT_EQ(calls, (Calls{{0, 0}, {0, 0}, {0, 0}}));
  EXPECT_TRUE(Exists(dir / "empty2"));
}

TEST(FileCopy, OntoItselfInAnySpellingKeepsTheFile) {
  ScratchDir dir("copy_self");
  WriteFile(dir / "sub/file.txt", "precious");
  std::filesystem::create_symlink(dir / "sub/file.txt", dir / "link.txt");
  std::filesystem::create_hard_link(dir / "sub/file.txt", dir / "hard.txt");
  // The destinations are the same path written plainly, written with ".." and ".", reached through
  // a symlink or a hard link, and given as the folder that holds the file. Each returns 0 and
  // leaves the content unchanged.
  for (const String& dest :
       {dir / "sub/file.txt", dir / "sub/../sub/./file.txt", dir / "link.txt", dir / "hard.txt", dir / "sub"}) {
    EXPECT_EQ(FileCopyFeedBk(dir / "sub/file.txt", dest, true, nullptr), 0) << dest;
    EXPECT_EQ(ReadFile(dir / "sub/file.txt"), "precious") << dest;
  }
  // Here it is the source that is a link to the destination, the reverse of the loop above.
  EXPECT_EQ(FileCopyFeedBk(dir / "link.txt", dir / "sub/file.txt", false, nullptr), 0);
  EXPECT_EQ(ReadFile(dir / "sub/file.txt"), "precious");
}

TEST(FileCopy, FailuresLeaveTheDestinationAlone) {
  ScratchDir dir("copy_fail");
  WriteFile(dir / "dst.txt", "old content");
  WriteFile(dir / "src.txt", "new content");
  // A missing source, a folder or a pipe: the platform's input/output error.
  EXPECT_THROW(FileCopyFeedBk(dir / "missing.txt", dir / "dst.txt", false, nullptr), plat::EInOutError);
  std::filesystem::create_directory(dir / "folder");
  // The destination is never touched in these cases. A folder or a pipe as the source throws, just
  // as a missing source does.
  EXPECT_THROW(FileCopyFeedBk(dir / "folder", dir / "dst.txt", false, nullptr), plat::EInOutError);
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_THROW(FileCopyFeedBk(dir / "pipe", dir / "dst.txt", false, nullptr), plat::EInOutError);
  EXPECT_EQ(ReadFile(dir / "dst.txt"), "old content");

  // A destination folder that is missing is reported as -2 rather than thrown.
  EXPECT_EQ(FileCopyFeedBk(dir / "src.txt", dir / "no/such/folder/dst.txt", false, nullptr), -2);
  // Root bypasses permission checks, so an unreadable 0000 source can only fail when the test runs
  // as another user.
  if (!RunningAsRoot()) {
    ::chmod((dir / "src.txt").c_str(), 0000);
    EXPECT_THROW(FileCopyFeedBk(dir / "src.txt", dir / "dst.txt", false, nullptr), plat::EInOutError);
    EXPECT_EQ(ReadFile(dir / "dst.txt"), "old content");
  }
}

TEST(FileCopy, CancelledCopyFailsAndRemovesThePartialFile) {
  ScratchDir dir("copy_cancel");
  WriteFile(dir / "src", String(3 * 8192 + 100, 'c'));
  Calls calls;
  auto feedback = [&calls](int64_t Bytes, int64_t Size) {
    calls.emplace_back(Bytes, Size);
    // The feedback aborts on its second call. For 3*8192+100 = 24676 bytes, the last pair it
    // records is (8192, 24676), so the copy stops after its first step.
    if (calls.size() == 2) AbortAnyFileCopying();
  };
  EXPECT_EQ(FileCopyFeedBk(dir / "src", dir / "dst", false, feedback), fcCancelled);
  EXPECT_FALSE(Exists(dir / "dst"));
  EXPECT_EQ(calls.back(), std::make_pair(int64_t{8192}, int64_t{3 * 8192 + 100}));
  // The next copy clears the flag.
  EXPECT_EQ(FileCopyFeedBk(dir / "src", dir / "dst", false, nullptr), 0);
  // The full 24676 bytes arrive, so the abort from the earlier copy does not carry over into this
  // one.
  EXPECT_EQ(ReadFile(dir / "dst").size(), 3u * 8192 + 100);
}

TEST(FileCopy, AbortFromAnotherThread) {
  ScratchDir dir("copy_thread");
  WriteFile(dir / "src", String(64 * 8192, 't'));
  std::atomic<bool> started{false}, aborted{false};
  // The other thread waits until the copy has reached its feedback and only then aborts.
  std::thread other([&] {
    while (!started) std::this_thread::yield();
    AbortAnyFileCopying();
    aborted = true;
  });
  // The feedback blocks until the other thread has called AbortAnyFileCopying, so the abort always
  // lands while this copy is running. The order does not depend on timing.
  Integer result = FileCopyFeedBk(dir / "src", dir / "dst", false, [&](int64_t, int64_t) {
    started = true;
    while (!aborted) std::this_thread::yield();
  });
  other.join();
  EXPECT_EQ(result, fcCancelled);
  EXPECT_FALSE(Exists(dir / "dst"));
}

TEST(FileSizes, SixtyFourBitSizes) {
  ScratchDir dir("copy_sizes");
  WriteFile(dir / "small.txt", "12345");
  ASSERT_EQ(::truncate((dir / "small.txt").c_str(), 5), 0);
  WriteFile(dir / "big.bin", "");
  // 5<<30 = 5368709120 bytes is past 2^32 = 4294967296, so a size that was cut to 32 bits would
  // show up here. truncate makes the file sparse, so no disk space is used.
  ASSERT_EQ(::truncate((dir / "big.bin").c_str(), int64_t{5} << 30), 0);  // sparse
  EXPECT_EQ(GetFileSize(dir / "small.txt"), 5);
  EXPECT_EQ(GetFileSize(dir / "big.bin"), int64_t{5} << 30);
  // A missing file and an empty path both give -1.
  EXPECT_EQ(GetFileSize(dir / "missing"), -1);
  EXPECT_EQ(GetFileSize(""), -1);
}

TEST(CopyTree, CopiesFilesFoldersAndLinksAsLinks) {
  ScratchDir dir("tree_copy");
  WriteFile(dir / "src/a.txt", "a");
  WriteFile(dir / "src/.hidden", "h");
  WriteFile(dir / "src/sub/b.txt", "bb");
  WriteFile(dir / "src/sub/deeper/c.txt", "ccc");
  WriteFile(dir / "outside/secret.txt", "s");
  std::filesystem::create_directory_symlink(dir / "outside", dir / "src/dirlink");
  // A relative link target. The check below expects the copy to keep the same text, "a.txt",
  // rather than a resolved path.
  std::filesystem::create_symlink("a.txt", dir / "src/filelink");

  std::vector<std::tuple<int64_t, int64_t, String, Integer>> calls;
  // The callback gets (bytes, size, destination name, count of files so far).
  CopyFileTree(dir / "src", dir / "dst", false, [&](int64_t Bytes, int64_t Size, const String& Name, Integer Count) {
    calls.emplace_back(Bytes, Size, Name, Count);
  });
  EXPECT_EQ(ReadFile(dir / "dst/a.txt"), "a");
  EXPECT_EQ(ReadFile(dir / "dst/.hidden"), "h");
  EXPECT_EQ(ReadFile(dir / "dst/sub/b.txt"), "bb");
  EXPECT_EQ(ReadFile(dir / "dst/sub/deeper/c.txt"), "ccc");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "dst/dirlink"));
  EXPECT_EQ(std::filesystem::read_symlink(dir / "dst/filelink"), "a.txt");
  EXPECT_EQ(std::filesystem::read_symlink(dir / "dst/dirlink"), dir / "outside");

  ASSERT_FALSE(calls.empty());
  // The count is four plain files: a.txt, .hidden, b.txt and c.txt. The two links are not counted.
  EXPECT_EQ(std::get<3>(calls.back()), 4);  // four plain files
  EXPECT_EQ(std::get<2>(calls.back()), dir / "dst/sub/deeper/c.txt");
  // The last call is for c.txt, and its 3 bytes equal the file's full length.
  EXPECT_EQ(std::get<0>(calls.back()), 3);
}

TEST(CopyTree, RefusesItselfAndItsOwnSubfolders) {
  ScratchDir dir("tree_self");
  WriteFile(dir / "Src/a.txt", "a");
  std::filesystem::create_directory_symlink(dir / "Src", dir / "alias");
  // Each destination here is Src itself or a folder below it. Each is reached through the alias
  // link, through "inner/.." on a missing folder, or through "../Src/x/..".
  CopyFileTree(dir / "Src", dir / "alias", false, nullptr);
  CopyFileTree(dir / "Src", dir / "Src/inner/..", false, nullptr);
  CopyFileTree(dir / "Src", dir / "Src/inner", false, nullptr);
  EXPECT_FALSE(Exists(dir / "Src/inner"));
  CopyFileTree(dir / "Src", dir / "alias/inner", false, nullptr);
  EXPECT_FALSE(Exists(dir / "Src/inner"));
  CopyFileTree(dir / "Src", dir / "Src/../Src/x/..", false, nullptr);
  // After all these copies Src still holds one entry, a.txt, so none of them copied anything.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "Src"), {}), 1);
}

// Source seen through a bind mount of itself, or of a folder above it, on Dest's way: the
// copy would run into itself, so nothing is copied. A bind mount of another folder is no
// such case. The mounts live in a private mount namespace of a child.
TEST(CopyTree, RefusesItselfReachedThroughABindMount) {
  ScratchDir dir("tree_bind");
  WriteFile(dir / "top/src/a.txt", "a");
  WriteFile(dir / "other/o.txt", "o");
  for (const char* view : {"view", "topview", "otherview"}) std::filesystem::create_directory(dir / view);
  const String src = dir / "top/src";
  // Runs one copy and checks that the source still lists only a.txt.
  const auto expectNothingCopied = [&](const String& Dest) {
    CopyFileTree(src, Dest, false, nullptr);
    EXPECT_EQ(save_test::FolderEntries(src), std::vector<std::string>{"a.txt"}) << Dest;
  };
  // "skip" stays the outcome when not running as root. It is also the outcome when the child's
  // function returns false, which it does when the namespace or a mount is refused.
  std::string outcome = "skip";
  if (RunningAsRoot())
    outcome = save_test::RunInChild([&] {
      // Making "/" recursively private in the new mount namespace keeps the bind mounts made next
      // from spreading back to the parent's namespace.
      if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount(src.c_str(), (dir / "view").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
          ::mount((dir / "top").c_str(), (dir / "topview").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
          ::mount((dir / "other").c_str(), (dir / "otherview").c_str(), nullptr, MS_BIND, nullptr) != 0) {
        std::fprintf(stderr, "bind mount refused: %s\n", std::strerror(errno));
        return false;
      }
      // The destinations are the source's own mount, folders below it with and without a trailing
      // slash, the source reached through a bind mount of its parent, and a path that passes
      // through one of the source's files.
      for (const char* dest : {"view", "view/inner", "view/inner/deeper/", "topview/src/inner", "topview/src/a.txt/x"})
        expectNothingCopied(dir / dest);
      EXPECT_FALSE(Exists(dir / "view/inner"));
      // otherview is a bind mount of other, so the copy really lands in other/inner.
      CopyFileTree(src, dir / "otherview/inner", false, nullptr);
      EXPECT_EQ(ReadFile(dir / "other/inner/a.txt"), "a") << "a bind mount of another folder takes the copy";
      return true;
    });
  EXPECT_TRUE(outcome.empty() || outcome == "skip") << outcome;
  if (outcome != "skip") return;
  // Where no bind mount can be made, a link to the folder above Source stands in for one.
  std::filesystem::create_directory_symlink(dir / "top", dir / "toplink");
  // A path through the link to top reaches the source, so nothing may be copied there either.
  expectNothingCopied(dir / "toplink/src/inner");
  GTEST_SKIP() << "bind mounts are refused here: only a link on Dest's way was tried";
}

// The names below Dir, as paths relative to it, down to a few levels (a folder that holds
// itself through a bind mount goes on for ever).
std::vector<std::string> TreeNames(const std::string& Dir, int Levels = 6) {
  std::vector<std::string> out;
  for (const std::string& name : save_test::FolderEntries(Dir)) {
    out.push_back(name);
    struct stat st;
    if (Levels > 1 && ::lstat((Dir + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      for (const std::string& below : TreeNames(Dir + "/" + name, Levels - 1)) out.push_back(name + "/" + below);
  }
  return out;
}

// A folder below Source bind-mounted on Dest's way, a source that holds the destination or
// itself through a bind mount, and a destination that holds a folder of the source: every
// way a copy could run into itself or write into its source. The refused copies change
// nothing; one that would end only when the disk is full is stopped by the feedback as soon
// as it copies more files than the source held. The mounts live in a private mount
// namespace of a child.
TEST(CopyTree, NeverEntersItselfThroughABindMountBelowSource) {
  ScratchDir dir("tree_bind_below");
  WriteFile(dir / "src/f.txt", "f");
  WriteFile(dir / "src/a/g.txt", "g");
  WriteFile(dir / "src/a/b/h.txt", "h");
  WriteFile(dir / "self/a/k.txt", "k");
  WriteFile(dir / "into/a/k.txt", "k");
  // These are the empty folders the bind mounts go onto, plus dst as the destination.
  for (const char* folder : {"view", "parent", "dst", "src/m", "out", "self/a/loop", "into_dst/a"})
    std::filesystem::create_directories(dir / folder);
  const auto bind = [&](const char* From, const char* To) {
    // Returns true only when the mount succeeds. The callers give up with false otherwise, and
    // that becomes "skip".
    return ::mount((dir / From).c_str(), (dir / To).c_str(), nullptr, MS_BIND, nullptr) == 0;
  };
  std::string outcome = "skip";
  if (RunningAsRoot())
    outcome = save_test::RunInChild([&] {
      if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
      // A snapshot of the source, taken before any mount, that each shape's copy must leave
      // unchanged.
      const std::vector<std::string> source = TreeNames(dir / "src");
      Integer copied = 0;
      // Count is the number of files copied so far. copied keeps its largest value and must stay 0
      // for a refused copy. The abort after more than 4 files stops a copy that would go on for
      // ever.
      const TTreeCopyFeedBack stopRunaway = [&](int64_t, int64_t, const String&, Integer Count) {
        copied = std::max(copied, Count);
        if (Count > 4) AbortAnyFileCopying();
      };
      struct TShape {
        const char* From;
        const char* To;
        const char* Dest;
      };
      const TShape shapes[] = {
          {"src/a", "view", "view/inner"},      // a folder below Source on Dest's way
          {"src/a/b", "parent", "parent/dst"},  // a deeper one as Dest's parent
          {"dst", "src/m", "dst"},              // Source holds Dest
      };
      // Each shape is mounted, copied, unmounted and then checked.
      for (const TShape& shape : shapes) {
        if (!bind(shape.From, shape.To)) return false;
        copied = 0;
        CopyFileTree(dir / "src", dir / shape.Dest, false, stopRunaway);
        EXPECT_EQ(copied, 0) << shape.Dest;
        ::umount((dir / shape.To).c_str());
        EXPECT_EQ(TreeNames(dir / "src"), source) << shape.Dest;
        EXPECT_TRUE(save_test::FolderEntries(dir / "dst").empty()) << shape.Dest;
      }
      EXPECT_FALSE(Exists(dir / "src/a/inner"));
      EXPECT_FALSE(Exists(dir / "src/a/b/dst"));

      // A source that holds itself: its copy would never end, wherever it goes.
      if (!bind("self", "self/a/loop")) return false;
      copied = 0;
      CopyFileTree(dir / "self", dir / "out", false, stopRunaway);
      EXPECT_EQ(copied, 0);
      EXPECT_TRUE(save_test::FolderEntries(dir / "out").empty());

      // A destination that holds the source where the copy goes: the walk stops there,
      // before it writes into the source, with an error that names the folder.
      if (!bind("into", "into_dst/a")) return false;
      try {
        CopyFileTree(dir / "into", dir / "into_dst", false, stopRunaway);
        ADD_FAILURE() << "a copy into its own source went through";
      } catch (const EQELFileSysError& e) {
        // The message must name the folder quoted, with its trailing slash.
        EXPECT_NE(String(e.what()).find("\"" + dir / "into_dst/a/\""), String::npos) << e.what();
      }
      // Depth 3 stops the listing before it could run through a mount. Only the original a and
      // a/k.txt remain.
      EXPECT_EQ(TreeNames(dir / "into", 3), (std::vector<std::string>{"a", "a/k.txt"}));
      return true;
    });
  EXPECT_TRUE(outcome.empty() || outcome == "skip") << outcome;
  if (outcome == "skip") GTEST_SKIP() << "bind mounts are refused here";
}

TEST(CopyTree, NamesDifferingInCaseAreTwoFolders) {
  ScratchDir dir("tree_case");
  WriteFile(dir / "D/Case/a.txt", "a");
  // Case and case differ only in case. They are two folders here, so the copy is not taken as a
  // copy onto itself.
  CopyFileTree(dir / "D/Case", dir / "D/case", false, nullptr);
  EXPECT_EQ(ReadFile(dir / "D/case/a.txt"), "a");
}

TEST(CopyTree, ReportsWhatItCouldNotCopy) {
  ScratchDir dir("tree_fail");
  WriteFile(dir / "src/a.txt", "a");
  WriteFile(dir / "src/big.bin", String(30000, 'n'));
  WriteFile(dir / "dst/big.bin", String(20000, 'o'));
  // Runs Call and expects an EQELFileSysError whose message names Name in double quotes. It also
  // fails the test when nothing is thrown.
  auto expectFailure = [](const std::function<void()>& Call, const String& Name) {
    try {
      Call();
      ADD_FAILURE() << "no error for " << Name;
    } catch (const EQELFileSysError& e) {
      EXPECT_NE(String(e.what()).find("\"" + Name + "\""), String::npos) << e.what();
    }
  };
  // Writes that fail part-way: the old file stays whole, no partial or stray file.
  {
    save_test::FileSizeLimit limit(1000);
    // 30000 bytes over the 20000-byte big.bin cannot be written while the limit object lives, so
    // the error names dst/big.bin.
    expectFailure([&] { CopyFileTree(dir / "src", dir / "dst", false, nullptr); }, dir / "dst/big.bin");
  }
  EXPECT_EQ(ReadFile(dir / "dst/big.bin"), String(20000, 'o'));
  // dst holds only a.txt and big.bin, so no temporary or partial file is left next to them.
  EXPECT_EQ(save_test::FolderEntries(dir / "dst"), (std::vector<std::string>{"a.txt", "big.bin"}));

  // A destination folder that cannot be made.
  WriteFile(dir / "plain", "a file");
  // plain is a file, so the folder plain/sub cannot be made. The error names it with a trailing
  // slash.
  expectFailure([&] { CopyFileTree(dir / "src", dir / "plain/sub", false, nullptr); }, dir / "plain/sub/");
  if (!RunningAsRoot()) {
    std::filesystem::create_directory(dir / "closed");
    ::chmod((dir / "closed").c_str(), 0555);
    // The 0555 folder takes no new file, so the first file fails, and the folder stays empty.
    expectFailure([&] { CopyFileTree(dir / "src", dir / "closed", false, nullptr); }, dir / "closed/a.txt");
    EXPECT_TRUE(save_test::FolderEntries(dir / "closed").empty());
  }
}

TEST(FileCopy, AFailedCopyLeavesNoPartialFile) {
  ScratchDir dir("copy_partial");
  WriteFile(dir / "src.bin", String(30000, 'n'));
  WriteFile(dir / "real/dst.bin", String(20000, 'o'));
  ::chmod((dir / "real/dst.bin").c_str(), 0640);
  std::filesystem::create_symlink("real/dst.bin", dir / "link.bin");
  const std::vector<std::string> before = save_test::FolderEntries(dir / "real");
  {
    save_test::FileSizeLimit limit(1000);
    // With the limit, both the replacement of an existing file and a new file end in fcWriteError.
    EXPECT_EQ(FileCopyFeedBk(dir / "src.bin", dir / "real/dst.bin", false, nullptr), fcWriteError);
    EXPECT_EQ(FileCopyFeedBk(dir / "src.bin", dir / "new.bin", false, nullptr), fcWriteError);
  }
  // The abort on the first feedback call cancels before anything replaces the old file.
  auto cancel = [](int64_t, int64_t) { AbortAnyFileCopying(); };
  EXPECT_EQ(FileCopyFeedBk(dir / "src.bin", dir / "real/dst.bin", false, cancel), fcCancelled);
  EXPECT_EQ(ReadFile(dir / "real/dst.bin"), String(20000, 'o'));
  EXPECT_FALSE(Exists(dir / "new.bin"));
  // The listing matches the one taken before, so neither failure left a temporary file in real.
  EXPECT_EQ(save_test::FolderEntries(dir / "real"), before);

  // A copy through a link replaces the file it leads to, keeping its permission bits.
  EXPECT_EQ(FileCopyFeedBk(dir / "src.bin", dir / "link.bin", false, nullptr), fcOK);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.bin"));
  EXPECT_EQ(ReadFile(dir / "real/dst.bin"), String(30000, 'n'));
  EXPECT_EQ(ModeOf(dir / "real/dst.bin"), 0640u);
  EXPECT_EQ(save_test::FolderEntries(dir / "real"), before);
}

TEST(FileCopy, OntoALoopOfLinksFailsAndKeepsTheLinks) {
  ScratchDir dir("copy_loop");
  WriteFile(dir / "src.txt", "new");
  std::filesystem::create_symlink("b", dir / "a");
  std::filesystem::create_symlink("a", dir / "b");
  std::filesystem::create_symlink("self", dir / "self");
  // a and b point at each other, and self points at itself. None resolves to a file, so
  // fcDestNotCreated is returned.
  for (const char* name : {"a", "self"})
    EXPECT_EQ(FileCopyFeedBk(dir / "src.txt", dir / name, false, nullptr), fcDestNotCreated) << name;
  // The links are unchanged afterwards, so a failed copy does not replace them with a file.
  EXPECT_EQ(std::filesystem::read_symlink(dir / "a"), "b");
  EXPECT_EQ(std::filesystem::read_symlink(dir / "b"), "a");
  EXPECT_EQ(std::filesystem::read_symlink(dir / "self"), "self");
}

TEST(FileCopy, OntoANamedPipeFailsAtOnceWithoutAReader) {
  ScratchDir dir("copy_pipe");
  WriteFile(dir / "src.txt", String(50, 'p'));
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  // The copy runs in a child. An empty outcome means the child reached the end of its checks.
  std::string outcome = save_test::RunInChild([&] {
    EXPECT_EQ(FileCopyFeedBk(dir / "src.txt", dir / "pipe", false, nullptr), fcDestNotCreated);
    return true;
  });
  EXPECT_EQ(outcome, "");
  struct stat st;
  ASSERT_EQ(::lstat((dir / "pipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe stays a pipe";
  // A character device is still written as before. Only the pipe is refused.
  EXPECT_EQ(FileCopyFeedBk(dir / "src.txt", "/dev/null", false, nullptr), fcOK) << "devices are written as before";
}

// In a folder that takes no new file, the copy goes straight into the destination, as the
// header says: a cancelled copy leaves the part copied so far.
TEST(FileCopy, InAFolderThatTakesNoNewFileTheDestinationIsWrittenInPlace) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root, to set the folder up for another user";
  // A scratch folder that another user can reach, unlike ScratchDir.
  save_test::OpenScratch scratch;
  const String src = scratch / "src.bin", closed = scratch / "closed", dst = scratch / "closed/dst.bin";
  WriteFile(src, String(3 * 8192, 'n'));
  WriteFile(dst, String(30000, 'o'));
  ::chmod(src.c_str(), 0644);
  ::chmod(closed.c_str(), 0755);
  ASSERT_EQ(::chown(dst.c_str(), 65534, 65534), 0);
  std::string outcome = save_test::RunInChild([&] {
    // setgid must come before setuid, because after setuid the process no longer has the right to
    // change its group.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return false;
    int calls = 0;
    auto cancel = [&calls](int64_t, int64_t) {
      // Aborts on the second call, after the first 8192-byte step.
      if (++calls == 2) AbortAnyFileCopying();
    };
    EXPECT_EQ(FileCopyFeedBk(src, dst, false, cancel), fcCancelled);
    // With no temporary possible, dst holds exactly the 8192 bytes written before the cancel. Its
    // old 30000 bytes are gone.
    EXPECT_EQ(ReadFile(dst), String(8192, 'n'));
    return true;
  });
  if (outcome == "skip") GTEST_SKIP() << "the system refuses to drop to user 65534";
  EXPECT_EQ(outcome, "");
  // closed holds nothing but dst.bin, so no temporary file was made or left there.
  EXPECT_EQ(save_test::FolderEntries(closed), std::vector<std::string>{"dst.bin"});
}

// A second copy of a tree over the first replaces it, links included, and never writes
// through a link the first copy made.
TEST(CopyTree, CopiedAgainOverAnEarlierCopy) {
  ScratchDir dir("tree_again");
  WriteFile(dir / "src/a.txt", "first");
  WriteFile(dir / "src/sub/b.txt", "first b");
  WriteFile(dir / "outside/secret.txt", "secret");
  std::filesystem::create_symlink("a.txt", dir / "src/link");
  std::filesystem::create_symlink(dir / "outside/secret.txt", dir / "src/became_file");
  std::filesystem::create_directory_symlink(dir / "outside", dir / "src/became_folder");
  CopyFileTree(dir / "src", dir / "dst", false, nullptr);
  ASSERT_EQ(std::filesystem::read_symlink(dir / "dst/link"), "a.txt");
  // A file that exists only in the destination. The second copy must keep it.
  WriteFile(dir / "dst/extra.txt", "kept");

  WriteFile(dir / "src/a.txt", "second");
  WriteFile(dir / "src/sub/b.txt", "second b");
  WriteFile(dir / "src/c.txt", "c");
  std::filesystem::remove(dir / "src/link");
  // Between the two copies, link is aimed elsewhere, became_file turns from a link into a file,
  // and became_folder turns from a folder link into a real folder.
  std::filesystem::create_symlink("c.txt", dir / "src/link");
  std::filesystem::remove(dir / "src/became_file");
  WriteFile(dir / "src/became_file", "a file now");
  std::filesystem::remove(dir / "src/became_folder");
  WriteFile(dir / "src/became_folder/inner.txt", "a folder now");
  EXPECT_NO_THROW(CopyFileTree(dir / "src", dir / "dst", false, nullptr));

  EXPECT_EQ(ReadFile(dir / "dst/a.txt"), "second");
  EXPECT_EQ(ReadFile(dir / "dst/sub/b.txt"), "second b");
  EXPECT_EQ(ReadFile(dir / "dst/c.txt"), "c");
  EXPECT_EQ(std::filesystem::read_symlink(dir / "dst/link"), "c.txt");
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "dst/became_file"));
  // dst/became_file was a link to outside/secret.txt. The new content sits in a plain file, and
  // secret.txt is unchanged, so nothing was written through the old link.
  EXPECT_EQ(ReadFile(dir / "dst/became_file"), "a file now");
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "dst/became_folder"));
  EXPECT_EQ(ReadFile(dir / "dst/became_folder/inner.txt"), "a folder now");
  EXPECT_EQ(ReadFile(dir / "dst/extra.txt"), "kept");
  EXPECT_EQ(ReadFile(dir / "outside/secret.txt"), "secret");
  // outside still holds only secret.txt, so inner.txt did not go through the old folder link.
  EXPECT_EQ(save_test::FolderEntries(dir / "outside"), std::vector<std::string>{"secret.txt"});
  EXPECT_EQ(save_test::FolderEntries(dir / "dst"),
            (std::vector<std::string>{"a.txt", "became_file", "became_folder", "c.txt", "extra.txt", "link", "sub"}));
}

// Saves of one file from two threads and from another process at once: each save's
// temporary file is its own until it is in place, so the clean-up of one never removes
// another's, and every save succeeds.
TEST(Saving, OneFileFromThreadsAndProcessesAtOnce) {
  ScratchDir dir("copy_together");
  const String a(30000, 'a'), b(20000, 'b');
  const String dst = dir / "dst.txt";
  WriteFile(dst, "old");
  // Saves Bytes 40 times with Rewrite and counts each EInOutError as a failure.
  auto saveMany = [&](const String& Bytes) {
    int failures = 0;
    for (int i = 0; i < 40; ++i) {
      try {
        plat::TextFile f;
        plat::AssignFile(f, dst);
        plat::Rewrite(f);
        plat::Write(f, Bytes);
        plat::CloseFile(f);
      } catch (const plat::EInOutError&) {
        ++failures;
      }
    }
    return failures;
  };
  // The fork comes before the threads start, because a forked child holds only the thread that
  // forked.
  pid_t other = ::fork();
  // _exit ends the child without running the test framework's exit handlers. Its status is 0 only
  // if all 40 saves succeeded.
  if (other == 0) ::_exit(saveMany(a) == 0 ? 0 : 1);
  int failuresA = 0, failuresB = 0;
  std::thread first([&] { failuresA = saveMany(a); });
  std::thread second([&] { failuresB = saveMany(b); });
  first.join();
  second.join();
  int status = 0;
  ::waitpid(other, &status, 0);
  EXPECT_EQ(failuresA, 0);
  EXPECT_EQ(failuresB, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process's saves failed";
  const String result = ReadFile(dst);
  // The file holds all 30000 of a or all 20000 of b, never a mix of the two saves.
  EXPECT_TRUE(result == a || result == b) << result.size() << " bytes";
  // Only dst.txt remains, so every save's temporary file is gone.
  EXPECT_EQ(save_test::FolderEntries(dir.Path()), std::vector<std::string>{"dst.txt"});
}

TEST(CopyTree, AbortStopsTheWalk) {
  ScratchDir dir("tree_abort");
  for (const char* name : {"a", "b", "c", "d"}) WriteFile(dir / "src/" + name, String(20000, 'x'));
  CopyFileTree(dir / "src", dir / "dst", false, [](int64_t, int64_t, const String&, Integer Count) {
    // Aborts once the second file has been reported.
    if (Count == 2) AbortAnyFileCopying();
  });
  EXPECT_TRUE(Exists(dir / "dst/a"));
  // b was being copied when the abort came, and it is removed. c was never started.
  EXPECT_FALSE(Exists(dir / "dst/b"));  // the partial copy is removed
  EXPECT_FALSE(Exists(dir / "dst/c"));
}

TEST(DeleteTree, StopsAtAReadOnlyFile) {
  ScratchDir dir("deltree_ro");
  WriteFile(dir / "tree/a.txt", "a");
  WriteFile(dir / "tree/m.txt", "m");
  WriteFile(dir / "tree/z.txt", "z");
  ::chmod((dir / "tree/m.txt").c_str(), 0444);
  // The return value is the path where deletion stopped. a.txt went before it, and z.txt after it
  // is kept, so the deletion stops at the first read-only file.
  EXPECT_EQ(DelDirTree(dir / "tree"), dir / "tree/m.txt");
  EXPECT_FALSE(Exists(dir / "tree/a.txt"));
  EXPECT_TRUE(Exists(dir / "tree/m.txt"));
  EXPECT_TRUE(Exists(dir / "tree/z.txt"));
  ::chmod((dir / "tree/m.txt").c_str(), 0644);
  // Once m.txt is writable, a trailing slash on the folder works, and "" means everything went.
  EXPECT_EQ(DelDirTree(dir / "tree/"), "");
  EXPECT_FALSE(Exists(dir / "tree"));
  // An empty path deletes nothing and returns "".
  EXPECT_EQ(DelDirTree(""), "");
}

TEST(DeleteTree, NeverFollowsLinks) {
  ScratchDir dir("deltree_links");
  WriteFile(dir / "keep/precious.txt", "p");
  WriteFile(dir / "tree/sub/x.txt", "x");
  std::filesystem::create_directory_symlink(dir / "keep", dir / "tree/sub/dirlink");
  std::filesystem::create_symlink(dir / "keep/precious.txt", dir / "tree/filelink");
  // The links inside the tree are removed as links. keep and its file remain.
  EXPECT_EQ(DelDirTree(dir / "tree"), "");
  EXPECT_FALSE(Exists(dir / "tree"));
  EXPECT_EQ(ReadFile(dir / "keep/precious.txt"), "p");

  // A link given as the folder goes alone.
  std::filesystem::create_directory_symlink(dir / "keep", dir / "toplink");
  // A link given with a trailing slash is removed itself. The folder it leads to is not emptied.
  EXPECT_EQ(DelDirTree(dir / "toplink/"), "");
  EXPECT_FALSE(Exists(dir / "toplink"));
  EXPECT_EQ(ReadFile(dir / "keep/precious.txt"), "p");
}

TEST(DeleteTree, RefusesRootAndHome) {
  ScratchDir dir("deltree_home");
  WriteFile(dir / "home/notes.txt", "n");
  std::filesystem::create_directory_symlink(dir / "home", dir / "homelink");
  ScopedEnv home("HOME", dir / "home");
  // Each spelling of HOME is refused: with a slash, with "./", with "x/..", and through a link.
  // The path is returned exactly as it was given.
  for (const String& spelling : {dir / "home", dir / "home/", dir / "home/./", dir / "x/../home", dir / "homelink/"})
    EXPECT_EQ(DelDirTree(spelling), spelling);
  EXPECT_EQ(ReadFile(dir / "home/notes.txt"), "n");
  EXPECT_EQ(DelDirTree("/"), "/");
  // "/tmp/../" names the root and is refused as "/" is.
  EXPECT_EQ(DelDirTree("/tmp/../"), "/tmp/../");
  // Every folder that holds the home folder, in any spelling.
  ScopedEnv deepHome("HOME", dir / "users/me/home");
  WriteFile(dir / "users/me/home/notes.txt", "n");
  WriteFile(dir / "users/other/notes.txt", "o");
  // Each spelling of an ancestor of HOME is refused, up to the scratch folder itself.
  for (const String& spelling : {dir / "users/me", dir / "users/", dir.Path(), dir / "users/other/../me"})
    EXPECT_EQ(DelDirTree(spelling), spelling);
  EXPECT_EQ(ReadFile(dir / "users/me/home/notes.txt"), "n");
  // users/other holds no part of the home folder, so it is deleted.
  EXPECT_EQ(DelDirTree(dir / "users/other"), "") << "a sibling of an ancestor may go";
  EXPECT_FALSE(Exists(dir / "users/other"));
}

// The system resolves a link before the ".." after it: the refusal follows the system.
TEST(DeleteTree, RefusesHomeAndItsParentsReachedThroughALink) {
  ScratchDir dir("deltree_dotdot");
  WriteFile(dir / "parent/home/notes.txt", "n");
  WriteFile(dir / "parent/sibling.txt", "s");
  std::filesystem::create_directory(dir / "elsewhere");
  std::filesystem::create_directory_symlink(dir / "parent/home", dir / "elsewhere/homelink");
  ScopedEnv home("HOME", dir / "parent/home");
  // homelink leads to parent/home, so "homelink/.." is parent, which holds HOME. Read as plain
  // text, it would be elsewhere instead.
  for (const String& spelling :
       {dir / "elsewhere/homelink/..", dir / "elsewhere/homelink/../", dir / "elsewhere/homelink/./.."})
    EXPECT_EQ(DelDirTree(spelling), spelling);
  EXPECT_EQ(ReadFile(dir / "parent/home/notes.txt"), "n");
  EXPECT_EQ(ReadFile(dir / "parent/sibling.txt"), "s");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "elsewhere/homelink"));
}

// A link to "/" followed by "..": tried in a child shut in a scratch folder, which is all
// that "/" means there.
TEST(DeleteTree, RefusesTheRootReachedThroughALink) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root, to try it in a chroot";
  ScratchDir dir("deltree_rootlink");
  WriteFile(dir / "jail/keep.txt", "k");
  WriteFile(dir / "jail/home/me/notes.txt", "n");
  std::filesystem::create_directory(dir / "jail/a");
  std::filesystem::create_directory_symlink("/", dir / "jail/a/rootlink");
  std::filesystem::create_directory_symlink("/home/me", dir / "jail/a/homelink");
  const String jail = dir / "jail";
  std::string outcome = save_test::RunInChild([&] {
    // chdir("/") after chroot puts the working folder inside the jail too.
    if (::chroot(jail.c_str()) != 0 || ::chdir("/") != 0) return false;
    ::setenv("HOME", "/home/me", 1);
    // Each spelling resolves to the jail's "/". rootlink is "/", and "homelink/../.." is
    // "/home/me" followed by two "..".
    for (const char* spelling : {"/a/rootlink/..", "/a/rootlink/../", "/a/homelink/../..", "/a/rootlink/../a/.."})
      EXPECT_EQ(DelDirTree(spelling), spelling);
    EXPECT_EQ(ReadFile("/keep.txt"), "k");
    EXPECT_EQ(ReadFile("/home/me/notes.txt"), "n");
    return true;
  });
  if (outcome == "skip") GTEST_SKIP() << "the system refuses the chroot";
  EXPECT_EQ(outcome, "");
  // The jail's file is still there, seen from outside the child.
  EXPECT_EQ(ReadFile(dir / "jail/keep.txt"), "k");
}

TEST(DeleteFiles, SkipsFoldersHiddenAndReadOnlyFiles) {
  ScratchDir dir("delfiles");
  WriteFile(dir / "a.txt", "a");
  WriteFile(dir / "B.TXT", "b");
  WriteFile(dir / ".hidden.txt", "h");
  WriteFile(dir / "ro.txt", "r");
  WriteFile(dir / "other.dat", "o");
  ::chmod((dir / "ro.txt").c_str(), 0444);
  std::filesystem::create_directory(dir / "sub.txt");
  // "*.txt" matches B.TXT as well as a.txt, so matching ignores case. The hidden file, the
  // read-only file and the folder sub.txt are skipped, which leaves 2.
  EXPECT_EQ(DeleteFiles(dir / "*.txt"), 2);
  EXPECT_FALSE(Exists(dir / "a.txt"));
  EXPECT_FALSE(Exists(dir / "B.TXT"));
  for (const char* kept : {".hidden.txt", "ro.txt", "other.dat", "sub.txt"}) EXPECT_TRUE(Exists(dir / kept)) << kept;
  // No match deletes nothing and returns 0.
  EXPECT_EQ(DeleteFiles(dir / "nothing*"), 0);
}

TEST(RecycleBin, MovesIntoTheFreedesktopTrash) {
  ScratchDir dir("trash");
  // XDG_DATA_HOME points the trash into the scratch folder.
  ScopedEnv dataHome("XDG_DATA_HOME", dir / "data");
  WriteFile(dir / "work/a b.txt", "first");
  WriteFile(dir / "work/c.txt", "c");
  WriteFile(dir / "work/keep.dat", "k");
  std::filesystem::create_directory(dir / "work/dir.txt");
  // The folder dir.txt matches the pattern but is not moved, so 2 files go.
  EXPECT_EQ(MoveToRecycleBin(dir / "work/*.txt"), 2);
  EXPECT_FALSE(Exists(dir / "work/a b.txt"));
  EXPECT_TRUE(Exists(dir / "work/keep.dat"));
  EXPECT_TRUE(Exists(dir / "work/dir.txt"));
  EXPECT_EQ(ReadFile(dir / "data/Trash/files/a b.txt"), "first");
  String info = ReadFile(dir / "data/Trash/info/a b.txt.trashinfo");
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
  // The space in the original path is written as %20, followed by the deletion date.
  EXPECT_NE(info.find("/work/a%20b.txt\nDeletionDate="), String::npos) << info;
  EXPECT_EQ(ModeOf(dir / "data/Trash"), 0700u);

  // A second file of the same name gets a free name beside the first.
  WriteFile(dir / "work/c.txt", "second");
  EXPECT_EQ(MoveToRecycleBin(dir / "work/c.txt"), 1);
  EXPECT_EQ(ReadFile(dir / "data/Trash/files/c.txt"), "c");
  // The second c.txt gets the free name c.2.txt, and its info file is named to match.
  EXPECT_EQ(ReadFile(dir / "data/Trash/files/c.2.txt"), "second");
  EXPECT_TRUE(Exists(dir / "data/Trash/info/c.2.txt.trashinfo"));
  // A pattern with no match moves nothing and returns 0.
  EXPECT_EQ(MoveToRecycleBin(dir / "work/missing.txt"), 0);
}

TEST(FilenameCase, RenamesFilesAndFoldersRecursively) {
  ScratchDir dir("case");
  WriteFile(dir / "Top.TXT", "t");
  WriteFile(dir / "SubDir/Inner.Dat", "i");
  // false makes names lowercase, for folders and for the files inside them.
  SetAllFilenameCase(dir / "*", false);
  EXPECT_TRUE(Exists(dir / "top.txt"));
  EXPECT_TRUE(Exists(dir / "subdir/inner.dat"));
  EXPECT_FALSE(Exists(dir / "SubDir"));
  // The same pattern built as a plain string, with true making everything uppercase.
  SetAllFilenameCase(dir.Path() + "/*", true);
  EXPECT_EQ(ReadFile(dir / "SUBDIR/INNER.DAT"), "i");
}

TEST(FilenameCase, NeverReplacesAnotherFile) {
  ScratchDir dir("case_clash");
  WriteFile(dir / "abc", "lower");
  WriteFile(dir / "ABC", "upper");
  // Renaming abc to ABC would replace the other file, so it throws and both files keep their
  // content.
  EXPECT_THROW(SetAllFilenameCase(dir / "abc", true), plat::EInOutError);
  EXPECT_EQ(ReadFile(dir / "abc"), "lower");
  EXPECT_EQ(ReadFile(dir / "ABC"), "upper");
}

TEST(Scans, ListsAndCountsFilesBelowAFolder) {
  ScratchDir dir("scan");
  WriteFile(dir / "a.txt", "");
  WriteFile(dir / "b.dat", "");
  WriteFile(dir / "sub/C.TXT", "");
  WriteFile(dir / "sub/deep/d.txt", "");
  WriteFile(dir / "outside/e.txt", "");
  std::filesystem::create_directory(dir / "folder.txt");
  std::filesystem::create_directory_symlink(dir / "outside", dir / "sub/link");

  plat::TStringList list;
  list.Add("kept");
  std::vector<std::pair<String, Integer>> dirs;
  // The list is added to, not cleared, so "kept" stays. The callback gets each folder and the
  // count of files found so far.
  ScanFilesToStrList(dir / "*.txt", true, &list,
                     [&](const String& Dir, Integer Count) { dirs.emplace_back(Dir, Count); });
  // C.TXT matches, and the folder folder.txt does not. outside/e.txt comes from the real folder,
  // not from the link.
  EXPECT_EQ(Sorted(list), (std::vector<String>{dir / "a.txt", dir / "outside/e.txt", dir / "sub/C.TXT",
                                               dir / "sub/deep/d.txt", "kept"}));
  // Each folder once, with the count so far; the linked folder is not walked.
  ASSERT_EQ(dirs.size(), 5u);
  EXPECT_EQ(dirs[0], std::make_pair(dir / "", 0));
  for (const auto& [d, count] : dirs) EXPECT_EQ(d.find("/link/"), String::npos) << d;

  EXPECT_EQ(CountFiles(dir / "*.txt", false, nullptr), 1);
  // Without recursion only a.txt counts. With it there are 4: a.txt, e.txt, C.TXT and d.txt.
  EXPECT_EQ(CountFiles(dir / "*.txt", true, nullptr), 4);
  // Only C.TXT counts. The folder deep and the link are not files.
  EXPECT_EQ(CountFiles(dir / "sub/*", false, nullptr), 1);
  EXPECT_EQ(CountFiles(dir / "missing/*", true, nullptr), 0);
  // A null list and a null callback are both accepted.
  ScanFilesToStrList(dir / "*", true, nullptr, nullptr);
}

TEST(Scans, FileDetectAndDirEmpty) {
  ScratchDir dir("detect");
  WriteFile(dir / "a/b/c/target.dat", "t");
  WriteFile(dir / "a/z/other.dat", "o");
  // Searches below the given folder for the name and returns the full path where it was found.
  EXPECT_EQ(FileDetect(dir / "target.dat"), dir / "a/b/c/target.dat");
  EXPECT_EQ(FileDetect(dir / "a/z/other.dat"), dir / "a/z/other.dat");
  EXPECT_EQ(FileDetect(dir / "missing.dat"), "");

  std::filesystem::create_directory(dir / "empty");
  std::filesystem::create_directory(dir / "hidden");
  WriteFile(dir / "hidden/.dotfile", "");
  EXPECT_TRUE(DirEmpty(dir / "empty"));
  EXPECT_TRUE(DirEmpty(dir / "empty/"));
  // A dot-file counts as content.
  EXPECT_FALSE(DirEmpty(dir / "hidden"));
  // A folder that does not exist is reported as empty.
  EXPECT_TRUE(DirEmpty(dir / "missing"));
}
