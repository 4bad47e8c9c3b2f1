// TMat4D: the reductions over layers and time slots into a TMatrix, on the calling thread or
// one worker thread per column.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "platform/plat_threads.h"
#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/internal/moments.h"

namespace Qel_matrix {

namespace detail {

// What the workers of one reduction call share with the calling thread. The workers add
// their progress to Pending under Lock; only the calling thread touches ProcStat, carrying
// Pending over each time it wakes, so ProcStat is never written by two threads.
struct TLayersCall {
  plat::TCriticalSection Lock;
  double Pending = 0;
  double Share = 0;                 // 100 / columns of the window
  plat::TEvent Wake{false, false};  // set by every worker that ends
};

}  // namespace detail

namespace {

enum TReduction { rdMean, rdMaximum, rdMinimum, rdStdDev };

// How long the calling thread sleeps between two looks at its workers, unless one of them
// wakes it earlier by ending.
constexpr plat::Cardinal PollMilliseconds = 10;

std::unique_ptr<TOfLayersThread> MakeWorker(int Kind, int32_t NTotal) {
  switch (Kind) {
    case rdMean: {
      auto w = std::make_unique<TMeanOfLayersThread>();
      w->NTotal = NTotal;
      return w;
    }
    case rdMaximum:
      return std::make_unique<TMaximumOfLayersThread>();
    case rdMinimum:
      return std::make_unique<TMinimumOfLayersThread>();
    default: {
      auto w = std::make_unique<TStdDevOfLayersThread>();
      w->NTotal = NTotal;
      return w;
    }
  }
}

}  // namespace

void TMat4D::ColumnValues(int Kind, const TBox& B, int32_t c, std::vector<double>& Values) const {
  // All the column's pixels at once, layer by layer and slot by slot: the rows of one
  // (layer, slot) lie a row's length apart, where one pixel's values lie a whole layer
  // apart. Each pixel still takes its values layers outer, time slots inner.
  const size_t rows = static_cast<size_t>(B.Y1 - B.Y0 + 1), rowStride = static_cast<size_t>(FNumX);
  Values.assign(rows, 0.0);
  if (Kind == rdMaximum || Kind == rdMinimum) {
    const bool isMax = Kind == rdMaximum;
    // From each pixel's first value, so that values beyond any start value count.
    const double* first = FMat.data() + Index(c, B.Y0, B.Z0, B.T0);
    for (size_t r = 0; r < rows; ++r) Values[r] = first[r * rowStride];
    for (int32_t z = B.Z0; z <= B.Z1; ++z)
      for (int32_t t = B.T0; t <= B.T1; ++t) {
        const double* p = FMat.data() + Index(c, B.Y0, z, t);
        for (size_t r = 0; r < rows; ++r, p += rowStride)
          if (isMax ? *p > Values[r] : *p < Values[r]) Values[r] = *p;
      }
    return;
  }
  std::vector<qelnumerics_internal::TShiftedSums> sums(rows);
  for (int32_t z = B.Z0; z <= B.Z1; ++z)
    for (int32_t t = B.T0; t <= B.T1; ++t) {
      const double* p = FMat.data() + Index(c, B.Y0, z, t);
      for (size_t r = 0; r < rows; ++r, p += rowStride) sums[r].Add(*p);
    }
  for (size_t r = 0; r < rows; ++r) {
    const double n = static_cast<double>(sums[r].n);
    if (Kind == rdMean) {
      Values[r] = sums[r].Sum / n;
      continue;
    }
    // Population variance from sums about the first value, so a large mean does not
    // cancel the spread away.
    const double m = sums[r].S / n, q = sums[r].Q / n - m * m;
    Values[r] = q < 0 ? 0 : std::sqrt(q);
  }
}

void TMat4D::StoreColumn(TMatrix* DestMat, int32_t Col, const std::vector<double>& Values) {
  // Straight into the cells: no OnChange from a worker thread.
  std::copy(Values.begin(), Values.end(), DestMat->Col(Col));
}

void TOfLayersThread::RunReduction(int Kind) {
  try {
    const TMat4D::TBox b{LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot};
    std::vector<double> column;
    Mat->ColumnValues(Kind, b, Column, column);
    TMat4D::StoreColumn(DestMat, Column - LowCol + 1, column);
  } catch (...) {
    FFailed = true;
  }
  if (FCall != nullptr) {
    plat::TCriticalSectionGuard guard(FCall->Lock);
    FCall->Pending += FCall->Share;
  }
  Terminate();
  if (FCall != nullptr) FCall->Wake.SetEvent();
}

void TMat4D::LayersToMatrix(int Kind, TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow,
                            int32_t HighRow, int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot,
                            int32_t HighTimeSlot, int32_t NThreads) const {
  if (DestMat == nullptr) return;
  const TBox b = Window(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot);
  NThreads = std::clamp(NThreads, 1, std::max(plat::CPUCount(), 1));
  DestMat->Resize(b.X1 - b.X0 + 1, b.Y1 - b.Y0 + 1);
  DestMat->Fill(0);
  if (NThreads > 1) {
    LayersThreaded(Kind, DestMat, b, NThreads);
    return;
  }
  const int64_t step = b.Pairs() / 100 + 1;
  int64_t done = 0;
  std::vector<double> column;
  for (int32_t c = b.X0; c <= b.X1; ++c) {
    ColumnValues(Kind, b, c, column);
    for (int32_t r = b.Y0; r <= b.Y1; ++r) {
      if (++done % step == 0) Qel_qelbase::AddProcStat(1);
      DestMat->SetVal(c - b.X0 + 1, r - b.Y0 + 1, column[static_cast<size_t>(r - b.Y0)]);
    }
  }
}

void TMat4D::LayersThreaded(int Kind, TMatrix* DestMat, const TBox& B, int32_t NThreads) const {
  using Qel_qelbase::MathFeedBackProc;
  using Qel_qelbase::ProcStat;
  const int32_t columns = B.X1 - B.X0 + 1;
  const int32_t nTotal = (B.Z1 - B.Z0 + 1) * (B.T1 - B.T0 + 1);
  detail::TLayersCall call;
  call.Share = 100.0 / columns;
  std::vector<std::unique_ptr<TOfLayersThread>> slots(static_cast<size_t>(std::min(NThreads, columns)));
  // Whatever ends the call, also an exception from the feedback procedure, no worker
  // outlives it: each is waited for before it and the call's shared state are freed.
  struct TWaitForAll {
    std::vector<std::unique_ptr<TOfLayersThread>>& Slots;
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
  int32_t next = B.X0;

  // A worker that cannot be made or started leaves its column to the calling thread.
  auto launch = [&](std::unique_ptr<TOfLayersThread>& slot) {
    const int32_t column = next++;
    try {
      auto worker = MakeWorker(Kind, nTotal);
      worker->Column = column;
      worker->DestMat = DestMat;
      worker->Mat = this;
      worker->LowCol = B.X0;
      worker->HighCol = B.X1;
      worker->LowRow = B.Y0;
      worker->HighRow = B.Y1;
      worker->LowLayer = B.Z0;
      worker->HighLayer = B.Z1;
      worker->LowTimeSlot = B.T0;
      worker->HighTimeSlot = B.T1;
      worker->FCall = &call;
      worker->Start();
      slot = std::move(worker);
    } catch (const std::exception&) {
      slot.reset();
      std::vector<double> values;
      ColumnValues(Kind, B, column, values);
      StoreColumn(DestMat, column - B.X0 + 1, values);
      plat::TCriticalSectionGuard guard(call.Lock);
      call.Pending += call.Share;
    }
  };
  auto retire = [](std::unique_ptr<TOfLayersThread>& slot) {
    if (!slot) return;
    slot->WaitFor();
    slot.reset();
  };
  auto carryProgress = [&] {
    plat::TCriticalSectionGuard guard(call.Lock);
    ProcStat += call.Pending;
    call.Pending = 0;
  };

  for (auto& slot : slots) launch(slot);
  for (;;) {
    carryProgress();
    if (MathFeedBackProc) MathFeedBackProc(ProcStat);
    bool allDone = true;
    for (auto& slot : slots) {
      if ((!slot || slot->Terminated()) && next <= B.X1) {
        std::unique_ptr<TOfLayersThread> finished = std::move(slot);
        launch(slot);
        retire(finished);
      }
      if (slot && !slot->Terminated()) allDone = false;
    }
    if (allDone && next > B.X1) break;
    call.Wake.WaitFor(PollMilliseconds);
  }
  for (auto& slot : slots) retire(slot);
  carryProgress();
  if (MathFeedBackProc) MathFeedBackProc(ProcStat);
  // The workers wrote the cells silently: one notice, on this thread, now that all are done.
  DestMat->Changed();
}

#define QEL_MAT4D_REDUCTION(NAME, KIND)                                                                            \
  void TMat4D::NAME(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,           \
                    int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot,               \
                    int32_t NThreads) const {                                                                    \
    LayersToMatrix(KIND, DestMat, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot,             \
                   HighTimeSlot, NThreads);                                                                      \
  }                                                                                                              \
  void TMat4D::NAME(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,           \
                    int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot) const {       \
    LayersToMatrix(KIND, DestMat, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot,             \
                   HighTimeSlot, plat::CPUCount());                                                              \
  }

QEL_MAT4D_REDUCTION(MeanOfLayersToMatrix, rdMean)
QEL_MAT4D_REDUCTION(MaximumOfLayersToMatrix, rdMaximum)
QEL_MAT4D_REDUCTION(MinimumOfLayersToMatrix, rdMinimum)
QEL_MAT4D_REDUCTION(StdDevOfLayersToMatrix, rdStdDev)

#undef QEL_MAT4D_REDUCTION

}  // namespace Qel_matrix
