// A forked child that the test steps through its system calls (ptrace): it can be killed at
// any one of them, or held there while the test does something else, so that a test reaches
// every step of a routine, or one exact moment of it, without waiting for chance.
#pragma once

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include "tests/shared/hang_helpers.h"

namespace traced {

// The exit code of a child whose body reported a failure, and of one whose tracing failed.
inline constexpr int kBodyFailed = 1;
inline constexpr int kNotTraced = 70;

class TTracedChild {
 public:
  // A system call at its entry: its number and its first arguments.
  struct TCall {
    long Number = -1;
    unsigned long long Args[6] = {};
  };

  // Forks a child that runs Body and exits (kBodyFailed when Body returns false), stopped
  // before Body's first system call. Started() tells whether the tracing works here.
  explicit TTracedChild(const std::function<bool()>& Body) {
    std::fflush(stdout);
    std::fflush(stderr);
    FPid = ::fork();
    if (FPid == 0) {
      if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(kNotTraced);
      ::raise(SIGSTOP);
      ::_exit(Body() ? 0 : kBodyFailed);
    }
    int status = 0;
    FStarted = FPid > 0 && ::waitpid(FPid, &status, 0) == FPid && WIFSTOPPED(status) &&
               ::ptrace(PTRACE_SETOPTIONS, FPid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) == 0;
    if (!FStarted && FPid > 0 && WIFEXITED(status)) FEnded = true, FStatus = status;
  }
  ~TTracedChild() { Kill(); }
  TTracedChild(const TTracedChild&) = delete;
  TTracedChild& operator=(const TTracedChild&) = delete;

  bool Started() const { return FStarted; }
  pid_t Pid() const { return FPid; }
  bool Ended() const { return FEnded; }
  // The wait status of a child that ended.
  int Status() const { return FStatus; }
  // How many system calls the child entered so far.
  long Calls() const { return FCalls; }

  // Lets the child run to the entry of its next system call for which Stop is true, and holds
  // it there (before the call runs). False when the child ended first.
  bool RunUntil(const std::function<bool(const TCall&)>& Stop) {
    while (Step()) {
      if (Stop(FCall)) return true;
    }
    return false;
  }
  // Lets the child run to the entry of its Count-th next system call.
  bool RunCalls(long Count) {
    long left = Count;
    return RunUntil([&left](const TCall&) { return --left <= 0; });
  }
  // Lets the child run, untraced, to its end, and returns its wait status.
  int Finish() {
    if (FEnded || FPid <= 0) return FStatus;
    ::ptrace(PTRACE_DETACH, FPid, nullptr, nullptr);
    Reap("the end of a traced child let go");
    return FStatus;
  }
  // Ends the child at once, where it is held.
  void Kill() {
    if (FEnded || FPid <= 0) return;
    ::kill(FPid, SIGKILL);
    int status = 0;
    while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
    }
    FStatus = status;
    FEnded = true;
  }

 private:
  // Runs to the next entry of a system call; false when the child ended.
  bool Step() {
    if (FEnded || !FStarted) return false;
    int signal = 0;
    for (;;) {
      if (::ptrace(PTRACE_SYSCALL, FPid, nullptr, signal) != 0) return Lost();
      int status = 0;
      if (::waitpid(FPid, &status, 0) != FPid) return Lost();
      if (WIFEXITED(status) || WIFSIGNALED(status)) {
        FEnded = true;
        FStatus = status;
        return false;
      }
      signal = 0;
      if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
        signal = WSTOPSIG(status);  // the child's own signal, passed on
        continue;
      }
      struct __ptrace_syscall_info info {};
      if (::ptrace(PTRACE_GET_SYSCALL_INFO, FPid, sizeof info, &info) <= 0) return Lost();
      if (info.op != PTRACE_SYSCALL_INFO_ENTRY) continue;
      ++FCalls;
      FCall.Number = static_cast<long>(info.entry.nr);
      for (int i = 0; i < 6; ++i) FCall.Args[i] = info.entry.args[i];
      return true;
    }
  }
  bool Lost() {
    Kill();
    return false;
  }
  void Reap(const std::string& Awaited) {
    int status = 0;
    if (qeltest::WaitForChild(FPid, status, Awaited)) FStatus = status;
    FEnded = true;
  }

  pid_t FPid = -1;
  bool FStarted = false;
  bool FEnded = false;
  int FStatus = 0;
  long FCalls = 0;
  TCall FCall;
};

}  // namespace traced
