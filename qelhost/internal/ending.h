// How the desktop host ends a program whose display is gone, on X11 and on Wayland alike.
// Internal to the desktop host.
#pragma once

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat::ctl {

inline constexpr char DisplayLostMessage[] = "The connection to the display was lost: the program ends.";

namespace ending {

// Set by the one thread that ends the process.
inline std::atomic<bool> Ending{false};

// The program has begun to end (exit), once NoteExiting was called: a display that goes now,
// ended with it as a test's or a session's is, ends nothing more; the end under way keeps its
// status.
inline std::atomic<bool> Exiting{false};

// Sets Exiting when the program begins to exit: a handler at exit, registered on the first call.
inline void NoteExiting() {
  static const bool registered = std::atexit([] { Exiting = true; }) == 0;
  static_cast<void>(registered);
}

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
// A stream whose reader has gone ends nothing either: the status stays the one given.
inline void WriteToTerminalAnyway() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTTOU, &ignore, nullptr);
  sigaction(SIGPIPE, &ignore, nullptr);
}

// What poll tells of a connection whose peer closed it: a local socket hangs up, a network one
// (a display reached over TCP) tells that the peer's side ended. Neither server ends its side
// of a connection it keeps.
inline bool PeerGone(const pollfd& End) { return (End.revents & (POLLHUP | POLLERR | POLLRDHUP)) != 0; }

// The peer closed the connection on Fd, whether or not a read has met it yet. Makes no call
// on the connection: safe on any thread, and while the process exits.
inline bool Closed(int Fd) {
  pollfd end{Fd, POLLRDHUP, 0};
  return poll(&end, 1, 0) > 0 && PeerGone(end);
}

// Waits, for as long as the connection lasts, until the peer closes the connection on Fd:
// true then; false when Fd is not open (now or later). Makes no call on the connection.
inline bool AwaitClosed(int Fd) {
  for (;;) {
    pollfd end{Fd, POLLRDHUP, 0};
    const int ready = poll(&end, 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (end.revents & POLLNVAL) != 0) return false;
    if (PeerGone(end)) return true;
  }
}

// Writes Message and a line's end on standard error, in one call as far as the stream takes
// them (a reader sees the line whole), going on past interruptions and partial writes, and
// waiting while a stream that does not wait (another process that shares it made it so) is
// full, half a second at most each time; as far as it goes when the stream fails.
inline void SayLine(const char* Message) {
  char end[] = "\n";
  iovec parts[2] = {{const_cast<char*>(Message), std::strlen(Message)}, {end, 1}};
  for (iovec* part = parts; part != parts + 2;) {
    const ssize_t n = writev(STDERR_FILENO, part, static_cast<int>(parts + 2 - part));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // A signal the program handles cuts the wait short, and the wait goes on.
      pollfd room{STDERR_FILENO, POLLOUT, 0};
      const int ready = poll(&room, 1, 500);
      if ((ready > 0 && (room.revents & POLLOUT) != 0) || (ready < 0 && errno == EINTR)) continue;
      return;
    }
    if (n <= 0) return;
    for (size_t done = static_cast<size_t>(n); done > 0;) {
      const size_t taken = done < part->iov_len ? done : part->iov_len;
      part->iov_base = static_cast<char*>(part->iov_base) + taken;
      part->iov_len -= taken;
      done -= taken;
      if (part->iov_len == 0) ++part;
    }
  }
}

}  // namespace ending

// Ends the process at once with Message on standard error and status 1, from any thread and
// without a lock: the first thread to call it ends the process, with its message alone;
// another that calls it meanwhile (its connection broke too) waits for that end. What the
// program wrote to standard output is flushed when nothing keeps it from being so: another
// thread may hold the stream's lock, or a reader may not read; the end comes within half a
// second in any case, and should this thread be kept from it (the process stopped), the
// kernel kills the process two seconds after the message.
[[noreturn]] inline void EndProgram(const char* Message) {
  if (ending::Ending.exchange(true)) {
    for (;;) pause();
  }
  ending::KillAfter(2000);
  ending::EndAfter(500);
  ending::WriteToTerminalAnyway();
  ending::SayLine(Message);
  if (ftrylockfile(stdout) == 0) {
    std::fflush(stdout);
    funlockfile(stdout);
  }
  ending::ExitNow();
}

}  // namespace plat::ctl
