// How the desktop host ends a program whose display is gone, on X11 and on Wayland alike.
// Internal to the desktop host.
#pragma once

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace plat::ctl {

inline constexpr char DisplayLostMessage[] = "The connection to the display was lost: the program ends.";

namespace ending {

// The whole process ends with status 1 at once: no handler at exit, no static destructor
// and no wrapper of _exit runs (they could call SDL on a connection that is gone, or wait
// for a lock that a thread of the program holds).
[[noreturn]] inline void ExitNow() {
  for (;;) syscall(SYS_exit_group, 1);
}

inline void ExitOnSignal(int) { ExitNow(); }

// From now on the process ends, at the latest, Milliseconds later, whatever this thread is
// then waiting for: a signal of a timer of its own ends it.
inline void EndAfter(long Milliseconds) {
  struct sigaction action {};
  action.sa_handler = ExitOnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
  sigset_t alarmSignal;
  sigemptyset(&alarmSignal);
  sigaddset(&alarmSignal, SIGALRM);
  pthread_sigmask(SIG_UNBLOCK, &alarmSignal, nullptr);
  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = SIGALRM;
  event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
  timer_t timer;
  itimerspec due{};
  due.it_value.tv_sec = Milliseconds / 1000;
  due.it_value.tv_nsec = (Milliseconds % 1000) * 1000000;
  if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0 || timer_settime(timer, 0, &due, nullptr) != 0)
    ::alarm(static_cast<unsigned>(Milliseconds / 1000 + 1));
}

// The process is killed Milliseconds from now, whatever state it is then in: stopped, or with
// no thread that can run a handler. The kernel sends the signal, with no help of the process.
inline void KillAfter(long Milliseconds) {
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGKILL;
  timer_t timer;
  itimerspec due{};
  due.it_value.tv_sec = Milliseconds / 1000;
  due.it_value.tv_nsec = (Milliseconds % 1000) * 1000000;
  if (timer_create(CLOCK_MONOTONIC, &event, &timer) == 0) timer_settime(timer, 0, &due, nullptr);
}

// A program in the background of a terminal that may not write to it is stopped when it
// does, and a stopped program runs no handler: what it writes on its way out goes through.
inline void WriteToTerminalAnyway() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTTOU, &ignore, nullptr);
}

}  // namespace ending

// Ends the process at once with Message on standard error and status 1. What the program
// wrote to standard output is flushed when nothing keeps it from being so: another thread
// may hold the stream's lock, or a reader may not read; the end comes within half a second
// in any case, and should this thread be kept from it (the process stopped), the kernel
// kills the process two seconds after the message.
[[noreturn]] inline void EndProgram(const char* Message) {
  ending::KillAfter(2000);
  ending::EndAfter(500);
  ending::WriteToTerminalAnyway();
  const size_t n = std::strlen(Message);
  if (write(STDERR_FILENO, Message, n) < 0 || write(STDERR_FILENO, "\n", 1) < 0) {
    // Nothing more can be said.
  }
  if (ftrylockfile(stdout) == 0) {
    std::fflush(stdout);
    funlockfile(stdout);
  }
  ending::ExitNow();
}

}  // namespace plat::ctl
