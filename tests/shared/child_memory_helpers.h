// Runs a test case in a forked child and reports how it ended and how far its peak
// resident memory rose, so that a case which would take gigabytes cannot take the test
// program with it. Under AddressSanitizer the address space cannot be limited (its shadow
// reserves terabytes), so the peak is what the tests assert.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define QEL_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_TEST_UNDER_ASAN 1
#endif
#endif
#ifndef QEL_TEST_UNDER_ASAN
#define QEL_TEST_UNDER_ASAN 0
#endif

namespace qeltest {

inline constexpr bool UnderAsan = QEL_TEST_UNDER_ASAN != 0;

// A field of /proc/self/status in KiB ("VmHWM", "VmSize"); -1 when it cannot be read.
inline int64_t StatusKiB(const char* Field) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  int64_t value = -1;
  const size_t n = std::strlen(Field);
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, Field, n) == 0 && line[n] == ':') {
      value = std::strtoll(line + n + 1, nullptr, 10);
      break;
    }
  }
  std::fclose(f);
  return value;
}

struct TChildResult {
  bool Exited = false;     // the child ended by itself (no signal)
  int Code = -1;           // what the case returned (0 for the results it expected)
  int64_t GrowthKiB = -1;  // rise of the peak resident memory during the case
};

// Runs Case in a child. With AddressSpaceMiB > 0 and no AddressSanitizer, the child's
// address space is limited to what it has mapped plus that much first.
inline TChildResult RunInChild(const std::function<int()>& Case, int64_t AddressSpaceMiB = 0) {
  int fds[2];
  TChildResult result;
  if (pipe(fds) != 0) return result;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (AddressSpaceMiB > 0 && !UnderAsan) {
      const auto limit = static_cast<rlim_t>((StatusKiB("VmSize") + AddressSpaceMiB * 1024) * 1024);
      const rlimit rl{limit, limit};
      setrlimit(RLIMIT_AS, &rl);
    }
    const int64_t before = StatusKiB("VmHWM");
    int code = 99;
    try {
      code = Case();
    } catch (...) {
      code = 98;
    }
    const int64_t growth = StatusKiB("VmHWM") - before;
    [[maybe_unused]] const ssize_t written = write(fds[1], &growth, sizeof growth);
    _exit(code);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return result;
  }
  int64_t growth = -1;
  if (read(fds[0], &growth, sizeof growth) == static_cast<ssize_t>(sizeof growth)) result.GrowthKiB = growth;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.Exited = WIFEXITED(status);
  result.Code = result.Exited ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace qeltest
