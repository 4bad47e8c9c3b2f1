// The small program of a user's (tests/platform/programs/desktop_program.cpp, built with
// the test's sanitizers), or the test's own process forked, as a process of its own, for the
// tests of how a program ends.
#pragma once

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "tests/shared/desktop_helpers.h"  // last: the X headers' macros

namespace desktop_helpers {

// A program of its own on Display (none when empty), as a process of its own; its output
// and status once it has ended.
class TProgram {
 public:
#ifdef QEL_DESKTOP_PROGRAM
  // The small program of a user's, started with Mode.
  TProgram(const std::string& Mode, const std::string& Display)
      : TProgram(Display, [&] {
          execl(QEL_DESKTOP_PROGRAM, QEL_DESKTOP_PROGRAM, Mode.c_str(), static_cast<char*>(nullptr));
          _exit(127);
        }) {}
#endif
  // This process, forked, running Body (which never returns), its output unbuffered.
  TProgram(const std::string& Display, const std::function<void()>& Body) {
    char name[] = "/tmp/qel-desktop-program-XXXXXX";
    const int out = mkstemp(name);
    FOutput = name;
    std::fflush(stdout);
    std::fflush(stderr);
    FPid = fork();
    if (FPid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(out, 1);
      dup2(out, 2);
      setvbuf(stdout, nullptr, _IONBF, 0);
      if (Display.empty())
        unsetenv("DISPLAY");
      else
        setenv("DISPLAY", Display.c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("SDL_VIDEODRIVER");
      Body();
      _exit(127);
    }
    close(out);
  }
  ~TProgram() {
    if (FPid > 0) {
      kill(FPid, SIGKILL);
      waitpid(FPid, nullptr, 0);
    }
    unlink(FOutput.c_str());
  }
  TProgram(const TProgram&) = delete;
  TProgram& operator=(const TProgram&) = delete;

  // The process was started (and has not been waited for yet).
  bool Started() const { return FPid > 0; }
  // Waits up to Seconds for the end; false when the program still runs (it is then killed).
  bool Ended(double Seconds) {
    if (FPid <= 0) return true;
    int status = 0;
    const bool ended = WaitUntil([&] { return waitpid(FPid, &status, WNOHANG) == FPid; }, Seconds);
    if (!ended) {
      kill(FPid, SIGKILL);
      waitpid(FPid, nullptr, 0);
    }
    FPid = -1;
    FStatus = ended ? status : -1;
    return ended;
  }
  // The exit status, -1 after a signal or a kill.
  int ExitCode() const { return WIFEXITED(FStatus) && FStatus >= 0 ? WEXITSTATUS(FStatus) : -1; }
  std::string Output() const {
    std::ifstream f(FOutput);
    std::stringstream text;
    text << f.rdbuf();
    return text.str();
  }

 private:
  pid_t FPid = -1;
  int FStatus = -1;
  std::string FOutput;
};

}  // namespace desktop_helpers
