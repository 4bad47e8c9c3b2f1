// TMatrix::Square: the cross-product matrix XᵀX / Norm. The workers of one call are started
// once and take the columns of the result from a shared counter, longest first.
#include <algorithm>
#include <atomic>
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

// The columns of the source packed once per call into panels of tiles::DotLanes columns,
// so that every column of the result is one pass of register tiles over them. Empty when
// the source has no rows or no storage: every dot product is 0 then.
struct TSquarePlan {
  const double* Src = nullptr;  // column 1 of the source
  size_t Ld = 0;                // distance between two of its columns
  int32_t n = 0, m = 0;
  std::vector<double> Panels;

  void Build(const double* Col1, size_t ALd, int32_t Cols, int32_t Rows, bool WithStorage) {
    Src = Col1;
    Ld = ALd;
    n = Cols;
    m = Rows;
    if (m <= 0 || n <= 0 || !WithStorage) return;
    const size_t count = static_cast<size_t>(n), len = static_cast<size_t>(m);
    Panels.assign(tiles::PanelCount(count) * tiles::DotLanes * len, 0.0);
    tiles::PackPanels(Src, Ld, len, count, Panels.data());
  }
};

// What the workers of one Square call share with the calling thread. ProcStat itself is
// only ever touched by the calling thread: the workers count their finished columns here
// and the calling thread carries the count over each time it wakes.
struct TSquareCall {
  TSquarePlan Plan;
  TMatrix* Res = nullptr;
  double Norm = 1;
  std::atomic<int32_t> Next{1};       // the next column to hand out
  std::atomic<int32_t> Finished{0};   // columns finished since the calling thread last looked
  std::atomic<bool> Stop{false};      // no further columns: cancelled or failed
  plat::TEvent Wake{false, false};    // set by a worker after each column and when it ends
  plat::TEvent Gate{true, false};     // opened by the calling thread after its first look
};

}  // namespace detail

namespace {

// How long the calling thread sleeps between two looks at its workers, unless one of them
// wakes it earlier.
constexpr plat::Cardinal PollMilliseconds = 10;

}  // namespace

void TMatrix::SquareColumnPacked(const detail::TSquarePlan& Plan, TMatrix* Res, int32_t c, double Norm) {
  const int32_t n = Plan.n;
  if (c < 1 || c > n || Res->FNCol != n || Res->FNRow != n || Res->CellCount() == 0)
    throw EQELMatrixError("Square: the result matrix does not fit");
  const size_t t0 = static_cast<size_t>(c - 1) / tiles::DotLanes;
  const size_t panels = tiles::PanelCount(static_cast<size_t>(n)) - t0;
  thread_local std::vector<double> dots;
  dots.assign(panels * tiles::DotLanes, 0.0);
  if (!Plan.Panels.empty()) {
    const size_t len = static_cast<size_t>(Plan.m);
    tiles::PackedDots(Plan.Src + static_cast<size_t>(c - 1) * Plan.Ld,
                      Plan.Panels.data() + t0 * tiles::DotLanes * len, len, panels, dots.data(), false);
  }
  const size_t first = t0 * tiles::DotLanes + 1;  // the column of dots[0]
  for (int32_t j = c; j <= n; ++j) {
    const double v = dots[static_cast<size_t>(j) - first] / Norm;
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
      TMatrix::SquareColumnPacked(call->Plan, call->Res, Column, call->Norm);
      call->Finished.fetch_add(1);
      call->Wake.SetEvent();
      call->Gate.WaitFor();
      while (!call->Stop.load()) {
        const int32_t c = call->Next.fetch_add(1);
        if (c > call->Plan.n) break;
        Column = c;
        TMatrix::SquareColumnPacked(call->Plan, call->Res, c, call->Norm);
        call->Finished.fetch_add(1);
        call->Wake.SetEvent();
      }
    }
  } catch (...) {
    FFailed = true;
    if (call != nullptr) call->Stop.store(true);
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
  bool packed = true;
  try {
    plan.Build(FMat.data(), static_cast<size_t>(FStoreRows), FNCol, FNRow, HasStorage());
  } catch (const std::bad_alloc&) {
    packed = false;  // the plain loop needs no copy of the source
  }
  for (int32_t i = 1; i <= FNCol; ++i) {
    if (Qel_qelbase::AbortMathProc) return false;
    Qel_qelbase::AddProcStat(1);
    try {
      if (packed)
        SquareColumnPacked(plan, MatRes, i, Norm);
      else
        SquareColumn(this, MatRes, i, Norm);
    } catch (const EQELMatrixError&) {
      return false;
    }
  }
  return true;
}

bool TMatrix::SquareThreaded(TMatrix* MatRes, double Norm, int32_t NThreads) {
  using Qel_qelbase::MathFeedBackProc;
  using Qel_qelbase::ProcStat;
  const int32_t n = FNCol;
  detail::TSquareCall call;
  try {
    call.Plan.Build(FMat.data(), static_cast<size_t>(FStoreRows), FNCol, FNRow, HasStorage());
  } catch (const std::bad_alloc&) {
    return SquareSerial(MatRes, Norm);
  }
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

  // Each worker starts with its own first column; the counter hands out the rest.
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
    if (finished > 0) ProcStat += finished;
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
