// A program that returns from main while its threads load, append or save a file ends as
// any other: the statics' destructors at the exit leave the files' lists of handles and of
// temporary files alone, as threads still use them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/platform/files_helpers.h"
#include "tests/shared/hang_helpers.h"

namespace {

namespace fs = std::filesystem;

// Runs the exit program (tests/platform/programs/files_exit_program.cpp) with Operation on
// File and Threads threads; "" when it ended with 0, otherwise how it ended and what it wrote.
std::string RunExitProgram(const char* Operation, const std::string& File, int Threads, const std::string& Log) {
  std::fflush(stdout);
  std::fflush(stderr);
  const std::string threads = std::to_string(Threads);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int log = ::open(Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) {
      ::dup2(log, STDOUT_FILENO);
      ::dup2(log, STDERR_FILENO);
    }
    ::execl(QEL_FILES_EXIT_PROGRAM, QEL_FILES_EXIT_PROGRAM, Operation, File.c_str(), threads.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid < 0) return "fork failed";
  // A program that has not ended after 120 s (a few milliseconds' work) is taken for hung:
  // a sanitizer's report in the exit can wait for ever for the lock of the loaded libraries.
  int status = 0;
  if (!qeltest::WaitForChild(pid, status, "the exit of a program whose threads work on a file", 120))
    return "it did not end in 120 s:\n" + files_test::Slurp(Log);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  const std::string how = WIFSIGNALED(status) ? "died of signal " + std::to_string(WTERMSIG(status))
                                              : "ended with " + std::to_string(WEXITSTATUS(status));
  return how + ":\n" + files_test::Slurp(Log);
}

}  // namespace

// Four detached threads load, append to or save one file of 2,000 lines over and over; main
// returns as soon as each has done it once. Every run must end with 0: no crash, no double
// free, no report of the sanitizers (and no leak: the lists kept for the whole run are no
// leak).
TEST(FilesExit, AProgramReturnsFromMainWhileItsThreadsWorkOnFiles) {
  const fs::path dir = fs::path(QEL_TEST_OUT_DIR) / "platform_files_exit";
  fs::remove_all(dir);
  fs::create_directories(dir);
  constexpr int kRuns = 100;
  // ThreadSanitizer waits a second before a program exits, for other threads' reports; the
  // exit is what is checked here, as it comes.
  const char* tsan = std::getenv("TSAN_OPTIONS");
  ::setenv("TSAN_OPTIONS", ((tsan != nullptr ? std::string(tsan) + ":" : std::string()) + "atexit_sleep_ms=0").c_str(),
           1);
  for (const char* operation : {"load", "append", "save"}) {
    SCOPED_TRACE(operation);
    const std::string file = (dir / (std::string(operation) + ".txt")).string();
    {
      std::ofstream out(file, std::ios::binary);
      for (int i = 0; i < 2000; ++i) out << "line " << i << " of the text that the threads work on\n";
    }
    for (int run = 0; run < kRuns; ++run) {
      const std::string outcome = RunExitProgram(operation, file, 4, (dir / "log.txt").string());
      if (outcome.empty()) continue;
      ADD_FAILURE() << "run " << run + 1 << " of " << kRuns << ": " << outcome;
      break;
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}
