// Children forked without exec while other threads of the parent hold the library's
// process-wide locks: each child draws text, searches, computes with threads, decomposes
// into the eigen store and uses the clipboard, the screen's font list and the resources, and
// ends, however the fork caught the parent's threads.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_controls/resources.h"
#include "platform/plat_graphics.h"
#include "qelcore/Qel_stringl.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"
#include "tests/shared/hang_helpers.h"

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer ends a child of a threaded process as soon as it starts a thread, unless
// told otherwise; these children start the workers of the threaded routines.
extern "C" const char* __tsan_default_options() { return "die_after_fork=0"; }
#endif

#if defined(__SANITIZE_ADDRESS__)
// This compiler's AddressSanitizer keeps its allocator's locks as they stand across a fork: a
// child forked while another thread is inside an allocation waits for ever in its own first
// one, whatever the library does. Under it the busy threads stop between their calls while
// the parent forks, so that the children find what the calls left (the fonts cache changed at
// every size, the stores) and use it; builds without it fork right amid the calls, with the
// library's locks held by other threads.
constexpr bool ForkBetweenCalls = true;
#else
constexpr bool ForkBetweenCalls = false;
#endif

using namespace Qel_matrix;
using plat::Integer;
using plat::String;

namespace {

// Text at a size and angle that may not be cached yet; true when it left ink.
bool DrawText(Integer Size, Integer Angle) {
  plat::TBitmap bitmap(160, 160);
  plat::TCanvas* c = bitmap.Canvas();
  c->Font()->SetSize(Size);
  c->Font()->SetOrientation(Angle);
  c->Font()->SetName(Size % 2 ? "Arial" : "Courier New");
  c->TextOut(40, 60, "Fork ünd Ωmega " + std::to_string(Size));
  for (Integer y = 0; y < 160; ++y)
    for (Integer x = 0; x < 160; ++x)
      if (c->Pixels(x, y) != plat::clWhite) return c->TextWidth("Fork") > 0;
  return false;
}

bool Search() {
  Qel_stringl::TGrep grep;
  grep.SetRegExp("b[a-z]*d+");
  int32_t at = 0;
  return grep.MatchString("a brown bread crumb", at) && at == 9 && grep.MatchEndPos() == 13;
}

// A cell pattern that needs no random generator (its seed is the process's).
void Fill(TMatrix& M, int Cols, int Rows, int Seed) {
  M.Resize(Cols, Rows);
  for (int c = 1; c <= Cols; ++c)
    for (int r = 1; r <= Rows; ++r) M.SetVal(c, r, ((c * 31 + r * 17 + Seed) % 97) / 97.0 - 0.5);
}

bool Compute() {
  TMatrix x, one, four;
  Fill(x, 60, 90, 3);
  if (!x.Square(&one, 1, 1) || !x.Square(&four, 1, 4)) return false;
  for (int c = 1; c <= one.NrOfColumns(); ++c)
    for (int r = 1; r <= one.NrOfRows(); ++r)
      if (one.Elem(c, r) != four.Elem(c, r)) return false;
  TMatrix d;
  d.Resize(2, 2);
  d.SetVal(1, 1, 2);
  d.SetVal(2, 2, 5);
  return Qel_math2::CalcEigVec(&d) && Qel_math2::GetEigenSize() == 2;
}

bool Services() {
  plat::Clipboard()->SetAsText("child");
  return plat::Clipboard()->AsText() == "child" && plat::Screen()->Fonts()->Count() > 0 &&
         !plat::ResourceExists("FORKTEST", "NONE");
}

// Where the busy threads of the parent wait while it forks (ForkBetweenCalls).
class TForkGate {
 public:
  explicit TForkGate(int Threads) : FThreads(Threads) {}
  void Pass() {
    if (!ForkBetweenCalls || !FClosed) return;
    ++FWaiting;
    while (FClosed) std::this_thread::yield();
    --FWaiting;
  }
  void Close() {
    if (!ForkBetweenCalls) return;
    FClosed = true;
    while (FWaiting < FThreads) std::this_thread::yield();
  }
  void Open() {
    if (!ForkBetweenCalls) return;
    FClosed = false;
    while (FWaiting > 0) std::this_thread::yield();
  }

 private:
  const int FThreads;
  std::atomic<bool> FClosed{false};
  std::atomic<int> FWaiting{0};
};

// Everything a child does; the parent does the same first, so that the fonts, the pool and
// the stores are set up when it forks.
bool Work(Integer Size) { return DrawText(Size, Size * 70) && Search() && Compute() && Services(); }

}  // namespace

TEST(ForkedChildren, DrawSearchAndComputeWhileTheParentsThreadsHoldTheLocks) {
  ASSERT_TRUE(Work(9));
  std::atomic<bool> stop{false};
  std::atomic<long> rounds{0};
  TForkGate gate(3);
  std::vector<std::thread> busy;
  // Text at ever new sizes and angles keeps the fonts' lock held most of the time: glyphs
  // are rendered and the cache trimmed under it.
  for (int t = 0; t < 2; ++t)
    busy.emplace_back([&, t] {
      for (Integer i = 0; !stop; ++i) {
        gate.Pass();
        DrawText(6 + (i * 7 + t * 13) % 70, (i * 130) % 3600);
        ++rounds;
      }
    });
  busy.emplace_back([&] {
    TMatrix d;
    for (int i = 0; !stop; ++i) {
      gate.Pass();
      Search();
      Fill(d, 6, 6, i);
      Qel_math2::CalcEigVec(&d);
      plat::Clipboard()->SetAsText(std::to_string(i));
      plat::Screen()->Fonts();
      plat::ResourceExists("FORKTEST", "NONE");
    }
  });

  std::vector<pid_t> children;
  for (int i = 0; i < 20; ++i) {
    // Each fork comes while the drawing threads are under way.
    const long seen = rounds;
    while (rounds < seen + 2) std::this_thread::yield();
    gate.Close();
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(Work(8 + i) ? 0 : 1);
    gate.Open();
    if (pid < 0) {
      ADD_FAILURE() << "fork failed";
      break;
    }
    children.push_back(pid);
  }
  stop = true;
  for (std::thread& t : busy) t.join();

  // A child that hangs is ended after a generous wait, its threads' stacks are printed, and
  // it fails the test.
  int hung = 0, failed = 0;
  for (pid_t pid : children) {
    int status = 0;
    if (!qeltest::WaitForChild(pid, status, "the end of a forked child's drawing, search, computing and services")) {
      ++hung;
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ++failed;
    }
  }
  EXPECT_EQ(hung, 0) << "of 20 children never ended (their stacks are above)";
  EXPECT_EQ(failed, 0) << "of 20 children";
}
