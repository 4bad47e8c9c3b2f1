// TMatrix::Square: the cross-product matrix XᵀX / Norm. The workers of one call are started
// once and take the columns of the result from a shared counter, longest first.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <new>
#include <vector>

#include "platform/plat_threads.h"
#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_matrix/kernels.h"
#include "qelnumerics/internal/tiles.h"

namespace Qel_matrix {

namespace tiles = qelnumerics_internal::tiles;

namespace detail {

// The source of one call. Columns are computed in groups: the cells (c, j), j >= c, of
// the group's columns c come out of one product of register tiles (the group's columns
// against every column from the group's first on), each cell summed over the rows in
// ascending order from 0, exactly as one dot product after the other.
struct TSquarePlan {
  const double* Src = nullptr;  // column 1 of the source
  size_t Ld = 0;                // distance between two of its columns
  int32_t n = 0, m = 0;         // m is 0 when the source has no storage: every sum is 0

  // buf (count x (n - c0 + 1), column by column) := the dot products of the columns
  // c0 .. c0 + count - 1 with the columns c0 .. n.
  void Group(int32_t c0, int32_t count, std::vector<double>& buf) const {
    const int32_t p = n - c0 + 1;
    buf.resize(static_cast<size_t>(count) * static_cast<size_t>(p));
    const double* first = m > 0 ? Src + static_cast<size_t>(c0 - 1) * Ld : nullptr;
    tiles::Gemm(count, p, m, first, Ld, 1, first, 1, Ld, buf.data(), static_cast<size_t>(count));
  }
};

// Columns per group: the rows of one register tile.
constexpr int32_t GroupColumns = 16;

// What the workers of one Square call share with the calling thread. ProcStat itself is
// only ever touched by the calling thread: the workers count their finished columns here
// and the calling thread carries the count over each time it wakes.
struct TSquareCall {
  TSquarePlan Plan;
  TMatrix* Res = nullptr;
  double Norm = 1;
  std::atomic<int32_t> Next{1};       // the first column of the next group to hand out
  std::atomic<int32_t> Finished{0};   // columns finished since the calling thread last looked
  std::atomic<bool> Stop{false};      // no further columns: cancelled or failed
  // The workers run at most Window columns (and the groups already being taken) ahead of
  // what the calling thread has carried into ProcStat, so that its feedback and its
  // cancellation keep up with them however late it is scheduled.
  std::atomic<int32_t> Seen{0};
  int32_t Window = 0;
  std::mutex CreditLock;
  std::condition_variable Credit;

  void Release() {
    { std::lock_guard<std::mutex> lock(CreditLock); }
    Credit.notify_all();
  }
  plat::TEvent Wake{false, false};    // set by a worker after each column and when it ends
  plat::TEvent Gate{true, false};     // opened by the calling thread after its first look
};

}  // namespace detail

namespace {

// How long the calling thread sleeps between two looks at its workers, unless one of them
// wakes it earlier.
constexpr plat::Cardinal PollMilliseconds = 10;

}  // namespace

void TMatrix::SquareStore(const detail::TSquarePlan& Plan, TMatrix* Res, int32_t c, int32_t c0, int32_t count,
                          const std::vector<double>& buf, double Norm) {
  const int32_t n = Plan.n;
  if (c < 1 || c > n || Res->FNCol != n || Res->FNRow != n || Res->CellCount() == 0)
    throw EQELMatrixError("Square: the result matrix does not fit");
  const size_t a = static_cast<size_t>(c - c0), ld = static_cast<size_t>(count);
  for (int32_t j = c; j <= n; ++j) {
    const double v = buf[a + static_cast<size_t>(j - c0) * ld] / Norm;
    Res->Cell(c, j) = v;
    Res->Cell(j, c) = v;
  }
}

void TMatrix::SquareColumn(const TMatrix* Src, TMatrix* Res, int32_t c, double Norm) {
  if (Src == nullptr || Res == nullptr) throw EQELMatrixError("Square: matrix not assigned");
  const int32_t n = Src->FNCol, m = Src->FNRow;
  if (c < 1 || c > n || Res->FNCol != n || Res->FNRow != n || Res->CellCount() == 0)
    throw EQELMatrixError("Square: the result matrix does not fit");
  std::vector<double> dots(static_cast<size_t>(n - c + 1), 0.0);
  if (m > 0 && Src->HasStorage())
    detail::CrossDots(Src->Col(c), Src->Col(c), static_cast<size_t>(Src->FStoreRows), dots.size(),
                      static_cast<size_t>(m), dots.data());
  for (int32_t j = c; j <= n; ++j) {
    const double v = dots[static_cast<size_t>(j - c)] / Norm;
    Res->Cell(c, j) = v;
    Res->Cell(j, c) = v;
  }
}

void TMatSq1ColThread::Execute() {
  detail::TSquareCall* call = FCall;
  try {
    if (call == nullptr) {
      TMatrix::SquareColumn(SrcMat, ResMat, Column, Norm);
    } else {
      // The first column was handed out with the worker; the others wait until the
      // calling thread has had its first look (a call cancelled before it starts computes
      // only the first columns).
      // A single column is a run of dot products, which the plain kernel forms at once.
      TMatrix::SquareColumn(SrcMat, call->Res, Column, call->Norm);
      thread_local std::vector<double> buf;
      call->Finished.fetch_add(1);
      call->Wake.SetEvent();
      call->Gate.WaitFor();
      for (;;) {
        {
          std::unique_lock<std::mutex> lock(call->CreditLock);
          call->Credit.wait(lock, [call] {
            const int32_t next = call->Next.load();  // past the last column once all are handed out
            return call->Stop.load() || next > call->Plan.n || next - 1 - call->Seen.load() < call->Window;
          });
        }
        if (call->Stop.load()) break;
        const int32_t c0 = call->Next.fetch_add(detail::GroupColumns);
        if (c0 > call->Plan.n) break;
        const int32_t count = std::min(detail::GroupColumns, call->Plan.n - c0 + 1);
        Column = c0;
        call->Plan.Group(c0, count, buf);
        for (int32_t c = c0; c < c0 + count; ++c) TMatrix::SquareStore(call->Plan, call->Res, c, c0, count, buf, call->Norm);
        call->Finished.fetch_add(count);
        call->Wake.SetEvent();
      }
    }
  } catch (...) {
    FFailed = true;
    if (call != nullptr) {
      call->Stop.store(true);
      call->Release();
    }
  }
  Terminate();
  if (call != nullptr) call->Wake.SetEvent();
}

bool TMatrix::Square(TMatrix* MatRes, double Norm) { return Square(MatRes, Norm, plat::CPUCount()); }

bool TMatrix::Square(TMatrix* MatRes, double Norm, int32_t NThreads) {
  if (MatRes == nullptr || MatRes == this) return false;
  MatRes->Resize(FNCol, FNCol);
  if (NThreads <= 1) return SquareSerial(MatRes, Norm);
  return SquareThreaded(MatRes, Norm, NThreads);
}

bool TMatrix::SquareSerial(TMatrix* MatRes, double Norm) {
  detail::TSquarePlan plan;
  plan.Src = FMat.data();
  plan.Ld = static_cast<size_t>(FStoreRows);
  plan.n = FNCol;
  plan.m = HasStorage() ? FNRow : 0;
  std::vector<double> buf;
  // A group is computed ahead; its columns are stored one by one as the progress reaches
  // them, so that a cancelled call stores nothing beyond the columns it reported.
  for (int32_t c0 = 1; c0 <= FNCol; c0 += detail::GroupColumns) {
    if (Qel_qelbase::AbortMathProc) return false;
    const int32_t count = std::min(detail::GroupColumns, FNCol - c0 + 1);
    try {
      plan.Group(c0, count, buf);
    } catch (const std::bad_alloc&) {
      buf.clear();  // the plain loop needs no block of sums
    }
    for (int32_t i = c0; i < c0 + count; ++i) {
      if (Qel_qelbase::AbortMathProc) return false;
      Qel_qelbase::AddProcStat(1);
      try {
        if (!buf.empty())
          SquareStore(plan, MatRes, i, c0, count, buf, Norm);
        else
          SquareColumn(this, MatRes, i, Norm);
      } catch (const EQELMatrixError&) {
        return false;
      }
    }
  }
  return true;
}

bool TMatrix::SquareThreaded(TMatrix* MatRes, double Norm, int32_t NThreads) {
  using Qel_qelbase::MathFeedBackProc;
  using Qel_qelbase::ProcStat;
  const int32_t n = FNCol;
  detail::TSquareCall call;
  call.Plan.Src = FMat.data();
  call.Plan.Ld = static_cast<size_t>(FStoreRows);
  call.Plan.n = FNCol;
  call.Plan.m = HasStorage() ? FNRow : 0;
  call.Res = MatRes;
  call.Norm = Norm;
  std::vector<std::unique_ptr<TMatSq1ColThread>> workers(static_cast<size_t>(std::min(NThreads, n)));
  // Whatever ends the call, also an exception from the feedback procedure, no worker
  // outlives it: the counter is closed and each worker is waited for before it and the
  // call's shared state are freed.
  struct TWaitForAll {
    detail::TSquareCall& Call;
    std::vector<std::unique_ptr<TMatSq1ColThread>>& Workers;
    ~TWaitForAll() {
      Call.Stop.store(true);
      Call.Gate.SetEvent();
      Call.Release();
      for (auto& worker : Workers)
        if (worker) {
          try {
            worker->WaitFor();
          } catch (...) {
          }
          worker.reset();
        }
    }
  } waitForAll{call, workers};
  bool result = true;

  // Each worker starts with its own first column; the counter hands out the rest in
  // groups, longest first.
  int32_t first = 1;
  for (auto& worker : workers) {
    try {
      auto w = std::make_unique<TMatSq1ColThread>();
      w->Column = first++;
      w->Norm = Norm;
      w->SrcMat = this;
      w->ResMat = MatRes;
      w->FCall = &call;
      worker = std::move(w);
    } catch (const std::bad_alloc&) {
      result = false;
      break;
    }
  }
  call.Next.store(first);
  call.Window = detail::GroupColumns;
  if (result)
    for (auto& worker : workers) {
      try {
        worker->Start();
      } catch (const plat::EThread&) {
        worker.reset();  // never ran: nothing to wait for
        result = false;
        break;
      }
    }

  auto carryProgress = [&] {
    const int32_t finished = call.Finished.exchange(0);
    if (finished > 0) {
      ProcStat += finished;
      call.Seen.fetch_add(finished);
      call.Release();
    }
  };
  // Waits for every worker and frees it; a failed worker fails the call.
  auto retireAll = [&] {
    for (auto& worker : workers)
      if (worker) {
        worker->WaitFor();
        if (worker->Failed()) result = false;
        worker.reset();
      }
  };

  bool firstLook = true;
  for (;;) {
    carryProgress();
    if (MathFeedBackProc) MathFeedBackProc(ProcStat);
    // Cancelled, or a worker could not be made or has failed: no further columns; the
    // running ones finish theirs.
    if (Qel_qelbase::AbortMathProc || !result || call.Stop.load()) {
      call.Stop.store(true);
      call.Gate.SetEvent();
      call.Release();
      retireAll();
      carryProgress();
      return false;
    }
    if (firstLook) {
      call.Gate.SetEvent();
      firstLook = false;
    }
    bool allDone = true;
    for (auto& worker : workers)
      if (worker && !worker->Terminated()) allDone = false;
    if (allDone) {
      retireAll();
      carryProgress();
      if (MathFeedBackProc) MathFeedBackProc(ProcStat);
      return result;
    }
    call.Wake.WaitFor(PollMilliseconds);
  }
}

}  // namespace Qel_matrix
