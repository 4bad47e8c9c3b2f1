// Tools for tests of saving: a limit on the size of the files this process may write, so
// that a save fails part-way as on a full disk, a look at what a folder holds, and a
// forked child for saves that could block or that need another user or mount namespace.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/shared/hang_helpers.h"

namespace save_test {

// While it lives, a write beyond Bytes into any file fails (EFBIG) instead of raising
// SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t Bytes) {
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &FOld);
    struct rlimit limit = FOld;
    limit.rlim_cur = Bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit FOld {};
  void (*FOldHandler)(int) = SIG_DFL;
};

// The names in the folder, "." and ".." left out, sorted.
inline std::vector<std::string> FolderEntries(const std::string& Dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(Dir.c_str())) {
    while (struct dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline mode_t ModeOf(const std::string& Path) {
  struct stat st {};
  ::stat(Path.c_str(), &st);
  return st.st_mode & 07777;
}

// A scratch folder that every user can reach (the build tree may not be), removed again.
class OpenScratch {
 public:
  OpenScratch() {
    char name[] = "/tmp/qel_save_XXXXXX";
    if (::mkdtemp(name) == nullptr) throw std::runtime_error("cannot make a folder in /tmp");
    FPath = name;
    ::chmod(FPath.c_str(), 0755);
  }
  ~OpenScratch() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  std::string operator/(const std::string& rel) const { return FPath + "/" + rel; }
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

// The exit status of a child that could not set up what its test needs (a mount, another
// user): the test is skipped.
inline constexpr int kChildCannotSetUp = 77;

// Runs Body in a forked child, so that a save that blocks fails the test instead of hanging
// it: a child that has not ended after Seconds is taken for hung (its threads' stacks are
// printed under a line that names Awaited, what the test waited for) and killed. Body checks
// with gtest's EXPECT macros (the child prints their failures) and returns false to report
// that it could not set up. Returns "" when the child passed, "skip" for kChildCannotSetUp,
// otherwise what went wrong.
inline std::string RunInChild(const std::function<bool()>& Body,
                              const std::string& Awaited = "the end of the child's saves and checks",
                              int Seconds = qeltest::kHangSeconds) {
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    int code = !Body() ? kChildCannotSetUp : ::testing::Test::HasFailure() ? 1 : 0;
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(code);  // no clean-up of the parent's state in the child
  }
  int status = 0;
  if (!qeltest::WaitForChild(pid, status, Awaited, Seconds))
    return "the child was killed after waiting " + std::to_string(Seconds) + " s for " + Awaited;
  if (WIFSIGNALED(status)) return "the child died of signal " + std::to_string(WTERMSIG(status));
  if (WEXITSTATUS(status) == kChildCannotSetUp) return "skip";
  return WEXITSTATUS(status) == 0 ? "" : "the child's checks failed (see above)";
}

}  // namespace save_test
