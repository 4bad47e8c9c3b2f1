// A save whose memory runs out once its file has taken the target's place: the save is
// done, and nothing may be raised out of TFileReplacer's destructor or move assignment,
// which commit what is open and may not throw. The program's operator new fails on demand.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <utility>

#include "tests/shared/size_limit_helpers.h"
#include "platform/plat_files.h"

namespace {
std::atomic<bool> NoMemory{false};
}  // namespace

void* operator new(std::size_t Size) {
  if (NoMemory.load(std::memory_order_relaxed)) throw std::bad_alloc();
  if (void* p = std::malloc(Size == 0 ? 1 : Size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }

using namespace plat;
namespace fs = std::filesystem;

namespace {

std::string Slurp(const std::string& Name) {
  std::ifstream in(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Every allocation fails from the last write on: the destructor's commit and the move
// assignment's still replace the file, and the program goes on (in a child, which
// std::terminate would end).
TEST(SaveOutOfMemory, CommitsFromTheDestructorAndTheMoveAssignment) {
  const fs::path dir = fs::path(QEL_TEST_OUT_DIR) / "platform_files_out_of_memory";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string name = (dir / "document.txt").string();
  std::ofstream(name) << "old";
  std::string outcome = save_test::RunInChild([&] {
    {
      TFileReplacer out;
      EXPECT_GE(out.Open(name, false), 0);
      EXPECT_EQ(::write(out.Handle(), "by the destructor", 17), 17);
      NoMemory = true;
    }
    NoMemory = false;
    EXPECT_EQ(Slurp(name), "by the destructor");

    TFileReplacer first, second;
    EXPECT_GE(first.Open(name, false), 0);
    EXPECT_EQ(::write(first.Handle(), "by the assignment", 17), 17);
    NoMemory = true;
    first = std::move(second);
    NoMemory = false;
    EXPECT_EQ(Slurp(name), "by the assignment");
    return true;
  });
  EXPECT_EQ(outcome, "");
  EXPECT_EQ(save_test::FolderEntries(dir.string()), std::vector<std::string>{"document.txt"});
}
