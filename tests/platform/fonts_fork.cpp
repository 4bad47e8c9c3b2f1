// Forks while another thread uses the fonts for the first time in its process: through the
// screen's font list (which holds the screen's lock meanwhile) or through a canvas. The
// fork must neither wait for ever for that thread nor hand the child fonts that are half
// made. Each trial is a fresh process, so that the fonts are new to it: its main thread
// forks over and over while its other thread starts on the fonts, and each grandchild
// takes the fonts' lock once and ends. The clipboard, made on first use too, likewise.
// Beneath it, the same for any process lock made or destroyed while another is held.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_graphics.h"
#include "platform/plat_graphics/internal/text.h"
#include "platform/plat_threads.h"

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer would end a child of a threaded process that starts a thread; the trials
// start one. A grandchild forked while that thread ran counts it, which it never had, as a
// thread left unjoined when it ends.
extern "C" const char* __tsan_default_options() { return "die_after_fork=0:report_thread_leaks=0"; }
#endif

using plat::Integer;

namespace {

enum TFirstUse { fuScreenFonts, fuCanvasText, fuClipboard };

// What a grandchild tells: 0 when it got the fonts' lock and ended.
constexpr int GrandchildHung = 2, FirstUseFailed = 3, ForkFailed = 4;

// The longest a grandchild may take before it counts as hung, and a trial, which waits for
// its grandchildren: generous, since a trial takes well under a second on an idle machine.
constexpr int GrandchildSeconds = 60, TrialSeconds = 2 * GrandchildSeconds + 60;

// What became of the child Pid: "" when it exited with 0. A child still running after
// Seconds is taken for hung, killed with the children of its process group and reported.
std::string Outcome(pid_t Pid, int Seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(Pid, &status, WNOHANG);
    if (done == Pid) break;
    if (done < 0 && errno != EINTR) return "lost";
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-Pid, SIGKILL);
      ::kill(Pid, SIGKILL);
      ::waitpid(Pid, &status, 0);
      return "hung";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFSIGNALED(status)) return "died of signal " + std::to_string(WTERMSIG(status));
  switch (WEXITSTATUS(status)) {
    case 0:
      return "";
    case GrandchildHung:
      return "a grandchild forked meanwhile hung";
    case FirstUseFailed:
      return "the work of the other thread failed";
    case ForkFailed:
      return "fork failed";
    default:
      return "exit status " + std::to_string(WEXITSTATUS(status));
  }
}

bool UseFonts(TFirstUse How) {
  if (How == fuScreenFonts) return plat::Screen()->Fonts()->Count() > 0;
  if (How == fuClipboard) {
    plat::Clipboard()->SetAsText("first");
    return plat::Clipboard()->AsText() == "first";
  }
  plat::TBitmap bitmap(40, 20);
  return bitmap.Canvas()->TextWidth("Fork") > 0;
}

// Forks over and over while Work runs on a thread of its own; each grandchild does Child
// and ends. The exit status of the trial.
template <class TWork, class TChild>
int ForkWhile(TWork Work, TChild Child) {
  std::atomic<bool> started{false}, done{false}, used{false};
  std::thread first([&] {
    started = true;
    used = Work();
    done = true;
  });
  while (!started) std::this_thread::yield();
  // Forks until the work is done (a bounded number of times: every child is reaped below).
  std::vector<pid_t> grandchildren;
  int status = 0;
  while (!done && grandchildren.size() < 400) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      Child();
      ::_exit(0);
    }
    if (pid < 0) {
      status = ForkFailed;
      break;
    }
    grandchildren.push_back(pid);
  }
  first.join();
  if (!used && status == 0) status = FirstUseFailed;
  // One hung grandchild is enough: the others get no more time.
  for (pid_t pid : grandchildren) {
    const std::string outcome = Outcome(pid, status == GrandchildHung ? 0 : GrandchildSeconds);
    if (outcome == "hung" && status == 0) status = GrandchildHung;
  }
  return status;
}

// One trial of a first use, in a process of its own.
int FirstUseTrial(TFirstUse How) {
  return ForkWhile([How] { return UseFonts(How); },
                   [How] {
                     if (How == fuClipboard)
                       plat::Clipboard()->HasFormat(plat::CF_TEXT);
                     else
                       plat::gfx::FontCache();
                   });
}

// A run of the child Trial in a process group of its own: "" when it went well.
template <class TTrial>
std::string RunTrial(TTrial Trial) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);  // a hung trial is ended with its grandchildren
    ::_exit(Trial());
  }
  if (pid < 0) return "fork failed";
  return Outcome(pid, TrialSeconds);
}

}  // namespace

// A thread that holds a process lock while it makes or destroys another (as the screen's
// font list once made the fonts' lock) must not meet a fork that holds the list of locks
// while it waits for the one held.
TEST(FontsFork, ForkWhileALockIsMadeUnderAnother) {
  for (int trial = 0; trial < 20; ++trial) {
    const std::string outcome = RunTrial([] {
      plat::TProcessLock outer;
      return ForkWhile(
          [&outer] {
            for (int i = 0; i < 2000; ++i) {
              std::lock_guard<plat::TProcessLock> hold(outer);
              plat::TProcessLock inner;
            }
            return true;
          },
          [] {});
    });
    if (!outcome.empty()) {
      ADD_FAILURE() << "trial " << trial << ": "
                    << (outcome == "hung" ? "the fork and the thread that made a lock waited for each other" : outcome);
      break;
    }
  }
}

TEST(FontsFork, ForkWhileAnotherThreadFirstUsesTheFonts) {
  constexpr int Trials = 40;
  for (TFirstUse how : {fuScreenFonts, fuCanvasText, fuClipboard}) {
    const char* name = how == fuScreenFonts  ? "the screen's font list"
                       : how == fuCanvasText ? "text on a canvas"
                                             : "the clipboard (which has a lock of its own)";
    for (int trial = 0; trial < Trials; ++trial) {
      const std::string outcome = RunTrial([how] { return FirstUseTrial(how); });
      if (!outcome.empty()) {
        ADD_FAILURE() << "first use through " << name << ", trial " << trial << ": "
                      << (outcome == "hung" ? "the trial's fork waited for ever for the thread that made the fonts"
                                            : outcome);
        break;
      }
    }
  }
}
