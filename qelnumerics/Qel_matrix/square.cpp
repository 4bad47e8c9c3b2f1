// TMatrix::Square: the cross-product matrix XᵀX / Norm, one column of the result per
// worker thread.
#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <vector>

#include "platform/plat_threads.h"
#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_matrix/kernels.h"

namespace Qel_matrix {

namespace detail {

// What the workers of one Square call share with the calling thread. ProcStat itself is
// only ever touched by the calling thread: the workers count their finished columns here
// and the calling thread carries the count over each time it wakes.
struct TSquareCall {
  std::atomic<int32_t> Finished{0};
  plat::TEvent Wake{false, false};  // set by every worker that ends
};

}  // namespace detail

namespace {

// How long the calling thread sleeps between two looks at its workers, unless one of them
// wakes it earlier by ending.
constexpr plat::Cardinal PollMilliseconds = 10;

}  // namespace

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
  try {
    TMatrix::SquareColumn(SrcMat, ResMat, Column, Norm);
    if (FCall != nullptr) FCall->Finished.fetch_add(1);
  } catch (...) {
    FFailed = true;
  }
  Terminate();
  if (FCall != nullptr) FCall->Wake.SetEvent();
}

bool TMatrix::Square(TMatrix* MatRes, double Norm) { return Square(MatRes, Norm, plat::CPUCount()); }

bool TMatrix::Square(TMatrix* MatRes, double Norm, int32_t NThreads) {
  if (MatRes == nullptr || MatRes == this) return false;
  MatRes->Resize(FNCol, FNCol);
  if (NThreads <= 1) return SquareSerial(MatRes, Norm);
  return SquareThreaded(MatRes, Norm, NThreads);
}

bool TMatrix::SquareSerial(TMatrix* MatRes, double Norm) {
  for (int32_t i = 1; i <= FNCol; ++i) {
    if (Qel_qelbase::AbortMathProc) return false;
    Qel_qelbase::AddProcStat(1);
    try {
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
  std::vector<std::unique_ptr<TMatSq1ColThread>> slots(static_cast<size_t>(std::min(NThreads, n)));
  // Whatever ends the call, also an exception from the feedback procedure, no worker
  // outlives it: each is waited for before it and the call's shared state are freed.
  struct TWaitForAll {
    std::vector<std::unique_ptr<TMatSq1ColThread>>& Slots;
    ~TWaitForAll() {
      for (auto& slot : Slots)
        if (slot) {
          try {
            slot->WaitFor();
          } catch (...) {
          }
          slot.reset();
        }
    }
  } waitForAll{slots};
  bool result = true;
  int32_t next = 1;

  auto create = [&](std::unique_ptr<TMatSq1ColThread>& slot) {
    try {
      auto worker = std::make_unique<TMatSq1ColThread>();
      worker->Column = next++;
      worker->Norm = Norm;
      worker->SrcMat = this;
      worker->ResMat = MatRes;
      worker->FCall = &call;
      slot = std::move(worker);
    } catch (const std::bad_alloc&) {
      result = false;
    }
  };
  auto start = [&](std::unique_ptr<TMatSq1ColThread>& slot) {
    try {
      slot->Start();
    } catch (const plat::EThread&) {
      slot.reset();  // never ran: nothing to wait for
      result = false;
    }
  };
  // Waits for the slot's worker to end and frees it; a failed worker fails the call.
  auto retire = [&](std::unique_ptr<TMatSq1ColThread>& slot) {
    if (!slot) return;
    slot->WaitFor();
    if (slot->Failed()) result = false;
    slot.reset();
  };
  auto carryProgress = [&] {
    const int32_t finished = call.Finished.exchange(0);
    if (finished > 0) ProcStat += finished;
  };

  for (auto& slot : slots) create(slot);
  for (auto& slot : slots)
    if (slot) start(slot);

  for (;;) {
    carryProgress();
    if (MathFeedBackProc) MathFeedBackProc(ProcStat);
    // Cancelled, or a worker could not be made or has failed: no further columns; the
    // running ones finish theirs.
    if (Qel_qelbase::AbortMathProc || !result) {
      for (auto& slot : slots) retire(slot);
      carryProgress();
      return false;
    }
    bool allDone = true;
    for (auto& slot : slots) {
      if (slot && slot->Terminated() && next <= n) {
        // The successor starts before the finished worker is waited for and freed, so
        // that its thread's exit does not hold the next column back.
        std::unique_ptr<TMatSq1ColThread> finished = std::move(slot);
        create(slot);
        if (slot) start(slot);
        retire(finished);
      }
      if (slot && !slot->Terminated()) allDone = false;
    }
    // A successor may finish between the two looks at its slot: done only when every
    // column has been handed out, too.
    if (allDone && next > n) {
      for (auto& slot : slots) retire(slot);
      carryProgress();
      if (MathFeedBackProc) MathFeedBackProc(ProcStat);
      return result;
    }
    call.Wake.WaitFor(PollMilliseconds);
  }
}

}  // namespace Qel_matrix
