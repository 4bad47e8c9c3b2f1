// What a test does when a process it waits for does not end: a guard against a hang that, when
// it fires, says what the process was doing. Each thread's state and kernel wait come from
// /proc, and the threads' stacks from gdb where it is installed, so that a report tells a
// process that waits for ever (a deadlock) from one that still works on a busy machine.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace qeltest {

// A guard against a hang: long enough that a machine at five times its cores' load under a
// sanitizer never reaches it while the process still works.
inline constexpr int kHangSeconds = 600;

// Each thread of Pid: its state (R runs, S sleeps, D waits for a device...), the kernel call it
// sleeps in and the processor time it has used; then the stacks from gdb when it is there.
inline std::string ProcessState(pid_t Pid) {
  std::ostringstream out;
  const std::string task = "/proc/" + std::to_string(Pid) + "/task";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(task, ec)) {
    std::ifstream statFile(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    std::ifstream wchanFile(entry.path() / "wchan");
    std::string wchan;
    std::getline(wchanFile, wchan);
    // After the name in parentheses: state, then 10 fields to utime and stime (clock ticks).
    const size_t close = stat.rfind(')');
    std::istringstream fields(close == std::string::npos ? "" : stat.substr(close + 2));
    std::string state, skip;
    long long utime = 0, stime = 0;
    fields >> state;
    for (int i = 0; i < 10; ++i) fields >> skip;
    fields >> utime >> stime;
    out << "  thread " << entry.path().filename().string() << ": state " << state << ", waits in "
        << (wchan.empty() || wchan == "0" ? "nothing" : wchan) << ", "
        << static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK)) << " s of processor\n";
  }
  if (ec) return "  (the process is gone)\n";
  const std::string gdb = "timeout 120 gdb -p " + std::to_string(Pid) +
                          " -batch -nx -ex 'thread apply all bt 30' 2>/dev/null | grep -E '^(Thread|#)'";
  if (::access("/usr/bin/gdb", X_OK) == 0)
    if (FILE* f = ::popen(gdb.c_str(), "r")) {
      char line[1024];
      while (std::fgets(line, sizeof line, f)) out << "  " << line;
      ::pclose(f);
    }
  return out.str();
}

// Waits for the child Pid to end, at most Seconds. Returns true with its wait status in Status
// when it ended. Otherwise prints what the child was doing under a line naming the event that
// did not come (Awaited), kills it and returns false.
inline bool WaitForChild(pid_t Pid, int& Status, const std::string& Awaited, int Seconds = kHangSeconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
  for (;;) {
    const pid_t done = ::waitpid(Pid, &Status, WNOHANG);
    if (done == Pid) return true;
    if (done < 0 && errno != EINTR) {
      std::fprintf(stderr, "child %d is lost while waiting for %s\n", static_cast<int>(Pid), Awaited.c_str());
      return false;
    }
    if (std::chrono::steady_clock::now() > until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::string state = ProcessState(Pid);
  std::fprintf(stderr, "child %d: %s did not come in %d s; its threads:\n%s", static_cast<int>(Pid), Awaited.c_str(),
               Seconds, state.c_str());
  std::fflush(stderr);
  ::kill(Pid, SIGKILL);
  while (::waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
  }
  return false;
}

}  // namespace qeltest
