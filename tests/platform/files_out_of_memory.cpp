// A save whose memory runs out once its file has taken the target's place: the save is
// done, and nothing may be raised out of TFileReplacer's destructor or move assignment,
// which commit what is open and may not throw. A save whose memory runs out while it opens
// leaves no handle open. The program's operator new fails on demand.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/plat_files.h"
#include "tests/platform/files_helpers.h"
#include "tests/shared/size_limit_helpers.h"
#include "tests/shared/syscall_filter_helpers.h"

namespace {
// How many allocations may still succeed: -1 for any number, 0 for none.
std::atomic<long> AllocationsLeft{-1};
}  // namespace

void* operator new(std::size_t Size) {
  long left = AllocationsLeft.load(std::memory_order_relaxed);
  while (left > 0 && !AllocationsLeft.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
  }
  if (left == 0) throw std::bad_alloc();
  if (void* p = std::malloc(Size == 0 ? 1 : Size)) return p;
  throw std::bad_alloc();
}
// Where an optimised build inlines these into a caller of new, GCC takes the free for one of
// a block from new: they belong together here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

using namespace plat;
namespace fs = std::filesystem;

namespace {

std::string Slurp(const std::string& Name) {
  std::ifstream in(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes the folder Dir anew with the file "document.txt" in it, which holds "old"; its name.
std::string FreshDocument(const fs::path& Dir) {
  fs::remove_all(Dir);
  fs::create_directories(Dir);
  const std::string name = (Dir / "document.txt").string();
  std::ofstream(name) << "old";
  return name;
}

// The process's open handles, as "number -> what it holds open".
std::vector<std::string> OpenHandles() {
  std::vector<std::string> handles;
  DIR* d = ::opendir("/proc/self/fd");
  if (d == nullptr) return handles;
  while (const struct dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.' || std::atoi(e->d_name) == ::dirfd(d)) continue;
    char target[4096];
    const ssize_t n = ::readlinkat(::dirfd(d), e->d_name, target, sizeof target);
    handles.push_back(std::string(e->d_name) + " -> " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0));
  }
  ::closedir(d);
  std::sort(handles.begin(), handles.end());
  return handles;
}

}  // namespace

// Every allocation fails from the last write on: the destructor's commit and the move
// assignment's still replace the file, and the program goes on (in a child, which
// std::terminate would end).
TEST(SaveOutOfMemory, CommitsFromTheDestructorAndTheMoveAssignment) {
  const fs::path dir = fs::path(QEL_TEST_OUT_DIR) / "platform_files_out_of_memory";
  const std::string name = FreshDocument(dir);
  std::string outcome = save_test::RunInChild([&] {
    {
      TFileReplacer out;
      EXPECT_GE(out.Open(name, false), 0);
      EXPECT_EQ(::write(out.Handle(), "by the destructor", 17), 17);
      AllocationsLeft = 0;
    }
    AllocationsLeft = -1;
    EXPECT_EQ(Slurp(name), "by the destructor");

    TFileReplacer first, second;
    EXPECT_GE(first.Open(name, false), 0);
    EXPECT_EQ(::write(first.Handle(), "by the assignment", 17), 17);
    AllocationsLeft = 0;
    first = std::move(second);
    AllocationsLeft = -1;
    EXPECT_EQ(Slurp(name), "by the assignment");
    return true;
  });
  EXPECT_EQ(outcome, "");
  EXPECT_EQ(save_test::FolderEntries(dir.string()), std::vector<std::string>{"document.txt"});
}

// Memory runs out at each allocation of a save's open in turn (of an old file with
// attributes, which the new one gets), until the open needs no more, where the file system
// makes unnamed files and where it makes none (the temporary file named at once, and recorded
// on the old file): each open that fails leaves no handle open, the temporary file's least of
// all, and no file or record behind.
TEST(SaveOutOfMemory, AnOpenThatRunsOutOfMemoryLeavesNoHandle) {
  const fs::path dir = fs::path(QEL_TEST_OUT_DIR) / "platform_files_out_of_memory_open";
  const std::string name = FreshDocument(dir);
  (void)::setxattr(name.c_str(), "user.qel.test", "kept", 4, 0);
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed files" : "no unnamed files");
    std::string outcome = save_test::RunInChild([&] {
      if (!unnamed && !syscall_filter::RefuseUnnamedFiles()) return false;
      const std::vector<std::string> before = OpenHandles();
      int failures = 0;
      for (long allowed = 0;; ++allowed) {
        bool opened = false, needed = false;
        {
          TFileReplacer out;
          AllocationsLeft = allowed;
          try {
            opened = out.Open(name, false) >= 0;
          } catch (const std::bad_alloc&) {
          }
          needed = AllocationsLeft.exchange(-1) == 0;
          if (opened) out.Abandon();
        }
        EXPECT_EQ(OpenHandles(), before) << "memory ran out at allocation " << allowed + 1;
        EXPECT_FALSE(files_test::HasSaveRecord(name)) << "memory ran out at allocation " << allowed + 1;
        if (!needed) break;
        if (!opened) ++failures;
      }
      EXPECT_GT(failures, 2) << "the open allocates less than the test expects";
      return true;
    });
    if (outcome == "skip") GTEST_SKIP() << "the system refuses a filter of system calls here";
    EXPECT_EQ(outcome, "");
    EXPECT_EQ(Slurp(name), "old");
    EXPECT_EQ(save_test::FolderEntries(dir.string()), std::vector<std::string>{"document.txt"});
  }
}
