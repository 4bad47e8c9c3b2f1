// TMatrix::Square: the cross-product matrix on the calling thread and on worker threads,
// progress, cancellation and failing workers. Also run under ThreadSanitizer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/plat_random.h"
#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_matrix.h"
#include "tests/qelnumerics/matrix_helpers.h"
#include "tests/shared/hang_helpers.h"
#include "tests/shared/progress_helpers.h"

using namespace Qel_matrix;

namespace {

using matrix_helpers::Random;

bool SameCells(const TMatrix& a, const TMatrix& b) {
  if (a.NrOfColumns() != b.NrOfColumns() || a.NrOfRows() != b.NrOfRows()) return false;
  for (int c = 1; c <= a.NrOfColumns(); ++c)
    for (int r = 1; r <= a.NrOfRows(); ++r) {
      const double x = a.GetVal(c, r), y = b.GetVal(c, r);
      if (std::memcmp(&x, &y, sizeof x) != 0) return false;
    }
  return true;
}

class MatrixSquare : public progress_helpers::ProgressHookTest {};

}  // namespace

TEST_F(MatrixSquare, CrossProductOfASmallMatrix) {
  TMatrix x, res;
  x.Resize(3, 2);  // 3 columns, 2 rows
  const double cells[3][2] = {{1, 2}, {3, 4}, {5, 6}};
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 2; ++r) x.SetVal(c, r, cells[c - 1][r - 1]);
  for (int threads : {1, 2}) {
    ASSERT_TRUE(x.Square(&res, 2, threads));
    ASSERT_EQ(res.NrOfColumns(), 3);
    ASSERT_EQ(res.NrOfRows(), 3);
    EXPECT_EQ(res.GetVal(1, 1), 5 / 2.0);
    EXPECT_EQ(res.GetVal(1, 3), 17 / 2.0);
    EXPECT_EQ(res.GetVal(3, 1), 17 / 2.0);
    EXPECT_EQ(res.GetVal(3, 3), 61 / 2.0);
  }
}

TEST_F(MatrixSquare, EveryThreadCountGivesTheSameCells) {
  TMatrix x, serial, threaded;
  Random(x, 37, 53, 8);
  ASSERT_TRUE(x.Square(&serial, 3, 1));
  for (int threads : {2, 3, 8, 100}) {
    threaded.Fill(-1);
    Qel_qelbase::ProcStat = 0;
    ASSERT_TRUE(x.Square(&threaded, 3, threads)) << threads;
    EXPECT_TRUE(SameCells(serial, threaded)) << threads;
    EXPECT_EQ(Qel_qelbase::ProcStat, 37) << threads;
  }
  ASSERT_TRUE(x.Square(&threaded, 3));  // one thread per processor
  EXPECT_TRUE(SameCells(serial, threaded));
}

TEST_F(MatrixSquare, FewerThanTwoThreadsComputeOnTheCallingThread) {
  TMatrix x, res;
  Random(x, 5, 4, 1);
  for (int threads : {1, 0, -3}) {
    Qel_qelbase::ProcStat = 0;
    std::vector<double> seen;
    const auto caller = std::this_thread::get_id();
    Qel_qelbase::MathFeedBackProc = [&](double stat) {
      EXPECT_EQ(std::this_thread::get_id(), caller);
      seen.push_back(stat);
    };
    ASSERT_TRUE(x.Square(&res, 1, threads));
    EXPECT_EQ(seen, (std::vector<double>{1, 2, 3, 4, 5})) << threads;
  }
}

TEST_F(MatrixSquare, NoColumnsGiveAnEmptyResult) {
  TMatrix x, res;
  x.Resize(0, 4);
  for (int threads : {1, 4}) {
    res.Resize(2, 2);
    EXPECT_TRUE(x.Square(&res, 1, threads));
    EXPECT_EQ(res.NrOfColumns(), 0);
    EXPECT_EQ(res.NrOfRows(), 0);
  }
}

// Each group's sums start with its first row: without rows they must still come out 0, not
// what the thread's work block held from the call before.
TEST_F(MatrixSquare, ColumnsWithoutRowsGiveZeros) {
  TMatrix full, x, res;
  Random(full, 30, 40, 3);
  x.Resize(30, 0);
  for (int threads : {1, 4}) {
    ASSERT_TRUE(full.Square(&res, 1, threads));
    ASSERT_TRUE(x.Square(&res, 2, threads));
    ASSERT_EQ(res.NrOfColumns(), 30);
    ASSERT_EQ(res.NrOfRows(), 30);
    for (int c = 1; c <= 30; ++c)
      for (int r = 1; r <= 30; ++r) ASSERT_EQ(res.GetVal(c, r), 0) << threads << " threads, " << c << "," << r;
  }
}

TEST_F(MatrixSquare, MissingOrSelfResultIsRefused) {
  TMatrix x;
  Random(x, 3, 3, 2);
  const std::string before = x.CRCofData();
  EXPECT_FALSE(x.Square(nullptr, 1, 2));
  EXPECT_FALSE(x.Square(&x, 1, 2));
  EXPECT_EQ(x.CRCofData(), before);
}

TEST_F(MatrixSquare, CancelledBeforeTheCall) {
  TMatrix x, res;
  Random(x, 12, 10, 3);
  res.Resize(12, 12);
  res.Fill(-1);
  Qel_qelbase::AbortMathProc = true;
  EXPECT_FALSE(x.Square(&res, 1, 1));
  EXPECT_EQ(Qel_qelbase::ProcStat, 0);
  EXPECT_EQ(res.GetVal(1, 1), -1);

  // The workers started before the first look finish their columns and are all freed.
  EXPECT_FALSE(x.Square(&res, 1, 4));
  EXPECT_EQ(Qel_qelbase::ProcStat, 4);
  EXPECT_EQ(res.GetVal(12, 12), -1);
  EXPECT_NE(res.GetVal(1, 1), -1);
}

TEST_F(MatrixSquare, SerialCancelOrThrowKeepsExactlyTheReportedColumns) {
  // 140 columns: the feedback stops the call inside the second group of columns computed
  // ahead, either by cancelling (the column it reported is stored) or by throwing (it is
  // not).
  TMatrix x, full, res;
  Random(x, 140, 9, 10);
  ASSERT_TRUE(x.Square(&full, 3, 1));
  for (bool throws : {false, true}) {
    progress_helpers::ResetProgressHooks();
    res.Resize(140, 140);
    res.Fill(-1);
    Qel_qelbase::MathFeedBackProc = [&](double stat) {
      // Each feedback finds the columns reported before it stored.
      const int before = static_cast<int>(stat) - 1;
      if (before >= 1) {
        EXPECT_EQ(res.GetVal(before, 140), full.GetVal(before, 140)) << before;
      }
      if (stat < 135) return;
      if (throws) throw std::runtime_error("stop");
      Qel_qelbase::AbortMathProc = true;
    };
    if (throws)
      EXPECT_THROW(x.Square(&res, 3, 1), std::runtime_error);
    else
      EXPECT_FALSE(x.Square(&res, 3, 1));
    const int last = throws ? 134 : 135;  // the last column stored
    for (int c = 1; c <= 140; ++c)
      for (int r = 1; r <= 140; ++r) {
        const bool stored = std::min(c, r) <= last;
        EXPECT_EQ(res.GetVal(c, r), stored ? full.GetVal(c, r) : -1) << c << "," << r << (throws ? " thrown" : "");
      }
  }
}

TEST_F(MatrixSquare, CancelledWhileRunning) {
  TMatrix x, res;
  // Work enough that three looks see it far from done even when the calling thread waits
  // long for a processor on a busy machine: tens of gigaflops, each look comes within
  // milliseconds of the last.
  Random(x, 3000, 1500, 4);
  int calls = 0;
  const auto caller = std::this_thread::get_id();
  Qel_qelbase::MathFeedBackProc = [&](double) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    if (++calls == 3) Qel_qelbase::AbortMathProc = true;
  };
  EXPECT_FALSE(x.Square(&res, 1, 3));
  EXPECT_LT(Qel_qelbase::ProcStat, 3000);  // stopped early
  EXPECT_EQ(calls, 3);                     // no feedback after the cancellation was seen
}

TEST_F(MatrixSquare, AFeedbackThatThrowsLeavesEveryCellToOneWorker) {
  // The feedback throws at its first, second or third look, while the workers start, run
  // their first tasks or are well into the call: a worker that starts after the throw must
  // not compute its first column beside the packed tasks that store it (ThreadSanitizer
  // watches the cells), and whatever was stored is the cross product.
  TMatrix x, full, res;
  Random(x, 300, 200, 7);
  ASSERT_TRUE(x.Square(&full, 1, 1));
  for (int throwAt : {1, 2, 3})
    for (int round = 0; round < 20; ++round) {
      progress_helpers::ResetProgressHooks();
      res.Resize(300, 300);
      res.Fill(-1);
      int calls = 0;
      Qel_qelbase::MathFeedBackProc = [&](double) {
        if (++calls == throwAt) throw std::runtime_error("stop");
      };
      EXPECT_THROW(x.Square(&res, 1, 8), std::runtime_error);
      for (int c = 1; c <= 300; ++c)
        for (int r = c; r <= 300; ++r) {
          const double v = res.GetVal(c, r);
          if (v != -1) {
            ASSERT_EQ(v, full.GetVal(c, r)) << c << "," << r << " at look " << throwAt;
          }
        }
    }
}

#if !defined(__SANITIZE_THREAD__)  // ThreadSanitizer stops a child that starts threads after a fork
TEST_F(MatrixSquare, AForkedChildStartsWorkersOfItsOwn) {
  // The parent's workers are idle when it forks; the child has none of them and must not
  // wait for them.
  TMatrix x, parent;
  Random(x, 200, 100, 8);
  ASSERT_TRUE(x.Square(&parent, 1, 4));
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    TMatrix res;
    const bool ok = x.Square(&res, 1, 4) && SameCells(res, parent) && x.Square(&res, 1, 3) && SameCells(res, parent);
    _exit(ok ? 0 : 1);
  }
  // A child that hangs is ended after a generous wait (its stacks printed) and fails the test.
  int status = 0;
  if (!qeltest::WaitForChild(child, status, "the end of a forked child's two squares"))
    FAIL() << "the forked child hung in Square";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // And the parent's own pool still serves it.
  TMatrix again;
  ASSERT_TRUE(x.Square(&again, 1, 4));
  EXPECT_TRUE(SameCells(again, parent));
}
#endif

TEST_F(MatrixSquare, WaitingThreadSleepsInsteadOfSpinning) {
  // Each wake-up calls the feedback once; the calling thread wakes when a worker ends or
  // after a short sleep, so the calls are bounded by the columns plus the elapsed time in
  // sleeps (a spinning loop would make millions).
  TMatrix x, res;
  Random(x, 60, 20000, 5);
  long calls = 0;
  Qel_qelbase::MathFeedBackProc = [&](double) { ++calls; };
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(x.Square(&res, 1, 2));
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LE(calls, 60 + ms / 5 + 10) << ms << " ms";
}

// A column computed on its own (one worker, dot products without the register tiles) forms
// each term as the tiles do, fused or not: its cells are the whole call's, bit for bit.
TEST_F(MatrixSquare, AColumnOnItsOwnGivesTheWholeCallsCells) {
  TMatrix x, full, res;
  Random(x, 37, 301, 8);
  ASSERT_TRUE(x.Square(&full, 3, 1));
  for (int c : {1, 24, 25, 37}) {
    res.Resize(37, 37);
    res.Fill(-1);
    TMatSq1ColThread worker;
    worker.Column = c;
    worker.Norm = 3;
    worker.SrcMat = &x;
    worker.ResMat = &res;
    worker.Start();
    worker.WaitFor();
    ASSERT_FALSE(worker.Failed()) << c;
    for (int j = c; j <= 37; ++j) {
      const double got = res.GetVal(c, j), want = full.GetVal(c, j);
      EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << c << "," << j << ": " << got << " " << want;
    }
  }
}

TEST_F(MatrixSquare, AWorkerThatFailsFailsTheCall) {
  // A handler that changes the result's size while Square sizes it leaves the workers a
  // result they cannot fill: they refuse instead of writing outside it.
  TMatrix x, res;
  Random(x, 6, 5, 6);
  res.OnChange = [&](plat::TObject*) {
    if (res.NrOfColumns() == 6) res.Resize(2, 2);
  };
  for (int threads : {1, 3}) {
    res.Resize(1, 1);
    EXPECT_FALSE(x.Square(&res, 1, threads)) << threads;
  }

  TMatSq1ColThread worker;
  worker.Column = 1;
  worker.SrcMat = nullptr;
  worker.ResMat = &res;
  worker.Start();
  worker.WaitFor();
  EXPECT_TRUE(worker.Failed());
  EXPECT_TRUE(worker.Terminated());
}
