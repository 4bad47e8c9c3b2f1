// TMat4D: the reductions over layers and time slots into a TMatrix, on the calling thread or
// on worker threads.
//
// The block keeps a pixel's values a whole layer apart, so reducing pixel by pixel reads one
// double per cache line. Instead a piece of the window (a band of rows, a few thousand
// pixels) is reduced at once: every (layer, time slot) plane of the piece is one run of
// neighbouring cells, swept into per-pixel running values that stay in the first-level
// cache. Each pixel still takes its values layers outer, time slots inner, one operation at
// a time, so the results are those of the pixel-by-pixel loop, bit for bit.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "platform/plat_threads.h"
#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/internal/pool.h"
#include "qelnumerics/internal/tiles.h"

namespace Qel_matrix {

namespace tiles = qelnumerics_internal::tiles;

namespace internal {

enum TReduction { rdMean, rdMaximum, rdMinimum, rdStdDev };

// How one call cuts its window into pieces: bands of BandRows rows, each cut into ColPieces
// pieces of up to PieceCols columns where a row is longer than a piece; pieces are numbered
// band by band.
struct TLayersPlan {
  int Kind = rdMean;
  int32_t X0 = 1, X1 = 1, Y0 = 1, Y1 = 1;  // the columns and rows to reduce
  int32_t DestCol0 = 1;                    // DestMat's column of X0
  int32_t PieceCols = 1, ColPieces = 1, BandRows = 1;
  int64_t Pieces = 0;
  double NTotal = 1;                // values per pixel
  std::vector<size_t> PlaneStarts;  // cell (X0, Y0) of each plane, layers outer

  // Pixels is the most one piece holds: about what keeps a piece's running values (three
  // per pixel for the standard deviation) inside the first-level cache.
  void Cut(int32_t Pixels) {
    const int32_t width = X1 - X0 + 1, height = Y1 - Y0 + 1;
    PieceCols = std::min(width, Pixels);
    ColPieces = (width + PieceCols - 1) / PieceCols;
    BandRows = std::max(1, Pixels / PieceCols);
    Pieces = int64_t{ColPieces} * ((height + BandRows - 1) / BandRows);
  }
  void Locate(int64_t Piece, int32_t& xs, int32_t& xe, int32_t& ys, int32_t& ye) const {
    const int32_t band = static_cast<int32_t>(Piece / ColPieces), cp = static_cast<int32_t>(Piece % ColPieces);
    xs = X0 + cp * PieceCols;
    xe = std::min(X1, xs + PieceCols - 1);
    ys = Y0 + band * BandRows;
    ye = std::min(Y1, ys + BandRows - 1);
  }
  int64_t PiecePixels(int64_t Piece) const {
    int32_t xs, xe, ys, ye;
    Locate(Piece, xs, xe, ys, ye);
    return int64_t{xe - xs + 1} * (ye - ys + 1);
  }
};

// What the workers of one reduction call share with the calling thread. The workers add
// their progress to Pending under Lock; only the calling thread touches ProcStat, carrying
// Pending over each time it wakes, so ProcStat is never written by two threads.
struct TLayersCall {
  plat::TCriticalSection Lock;
  double Pending = 0;
  double Share = 0;  // progress per pixel: 100 / pixels of the window
  const TLayersPlan* Plan = nullptr;
  std::atomic<int64_t> Next{0};     // the next piece to hand out
  plat::TEvent Wake{false, false};  // set by a worker after each piece and when it ends
};

}  // namespace internal

namespace {

using internal::rdMaximum;
using internal::rdMean;
using internal::rdMinimum;
using internal::rdStdDev;

// How long the calling thread sleeps between two looks at its workers, unless one of them
// wakes it earlier.
constexpr plat::Cardinal PollMilliseconds = 10;

// Pixels per piece: one running value each for the mean and the extremes, three for the
// standard deviation (shift, sum and sum of squares).
constexpr int32_t PiecePixels = 2048, StdDevPiecePixels = 1024;
// Threaded calls cut smaller pieces where the window is small, so that every worker gets
// a few, but never below this.
constexpr int32_t LeastPiecePixels = 256;

}  // namespace

void TMat4D::PlanLayers(internal::TLayersPlan& Plan, int Kind, const TBox& B, int32_t DestCol0, int32_t Threads) const {
  Plan.Kind = Kind;
  Plan.X0 = B.X0;
  Plan.X1 = B.X1;
  Plan.Y0 = B.Y0;
  Plan.Y1 = B.Y1;
  Plan.DestCol0 = DestCol0;
  Plan.NTotal = static_cast<double>(int64_t{B.Z1 - B.Z0 + 1} * (B.T1 - B.T0 + 1));
  Plan.PlaneStarts.clear();
  for (int32_t z = B.Z0; z <= B.Z1; ++z)
    for (int32_t t = B.T0; t <= B.T1; ++t) Plan.PlaneStarts.push_back(Index(B.X0, B.Y0, z, t));
  int32_t pixels = Kind == rdStdDev ? StdDevPiecePixels : PiecePixels;
  if (Threads > 1) {
    const int64_t share = (int64_t{B.X1 - B.X0 + 1} * (B.Y1 - B.Y0 + 1) + 4 * Threads - 1) / (4 * Threads);
    pixels = static_cast<int32_t>(std::clamp<int64_t>(share, LeastPiecePixels, pixels));
  }
  Plan.Cut(pixels);
}

void TMat4D::PieceValues(const internal::TLayersPlan& Plan, int64_t Piece, std::vector<double>& Work,
                         std::vector<const double*>& Planes, double*& Values) const {
  int32_t xs, xe, ys, ye;
  Plan.Locate(Piece, xs, xe, ys, ye);
  const size_t cols = static_cast<size_t>(xe - xs + 1), rows = static_cast<size_t>(ye - ys + 1);
  const size_t pixels = cols * rows, rowStride = static_cast<size_t>(FNumX);
  // Whole rows of the block follow each other: the piece is one run in every plane.
  const bool oneRun = cols == rowStride;
  const size_t runs = oneRun ? 1 : rows, runLength = oneRun ? pixels : cols;
  const size_t offset = static_cast<size_t>(ys - Plan.Y0) * rowStride + static_cast<size_t>(xs - Plan.X0);
  Work.resize(3 * pixels);
  double* a = Work.data();
  double* b = a + pixels;
  double* c = b + pixels;
  const double* cells = FMat.data();
  const int kind = Plan.Kind;
  if (kind == rdMean) {
    std::fill(a, a + pixels, 0.0);
  } else {
    // The extremes start from each pixel's first value, so that values beyond any start
    // value count; the standard deviation sums about it, so that a large mean does not
    // cancel the spread away.
    for (size_t r = 0; r < runs; ++r)
      std::copy_n(cells + Plan.PlaneStarts[0] + offset + r * rowStride, runLength, a + r * runLength);
    if (kind == rdStdDev) {
      std::fill(b, b + pixels, 0.0);
      std::fill(c, c + pixels, 0.0);
    }
  }
  const tiles::TPlaneOp op = kind == rdMean      ? tiles::TPlaneOp::Sum
                             : kind == rdMaximum ? tiles::TPlaneOp::Max
                             : kind == rdMinimum ? tiles::TPlaneOp::Min
                                                 : tiles::TPlaneOp::Shifted;
  // Four planes at a time, row after row of the piece: four streams through memory, and
  // each pixel still meets its planes in order.
  constexpr size_t Group = 4;
  const size_t planes = Plan.PlaneStarts.size();
  Planes.resize(Group);
  for (size_t k0 = 0; k0 < planes; k0 += Group) {
    const size_t count = std::min(Group, planes - k0);
    for (size_t r = 0; r < runs; ++r) {
      const size_t at = offset + r * rowStride, acc = r * runLength;
      for (size_t k = 0; k < count; ++k) Planes[k] = cells + Plan.PlaneStarts[k0 + k] + at;
      tiles::PlaneRun(op, Planes.data(), count, runLength, a + acc, b + acc, c + acc);
    }
  }
  const double n = Plan.NTotal;
  if (kind == rdMean) {
    for (size_t i = 0; i < pixels; ++i) a[i] = a[i] / n;
  } else if (kind == rdStdDev) {
    for (size_t i = 0; i < pixels; ++i) {
      // Population variance from the sums about the first value.
      const double m = b[i] / n, q = c[i] / n - m * m;
      a[i] = q < 0 ? 0 : std::sqrt(q);
    }
  }
  Values = a;
}

void TMat4D::StorePiece(const internal::TLayersPlan& Plan, int64_t Piece, TMatrix* DestMat, const double* Values) {
  // Straight into the cells: no OnChange from a worker thread.
  int32_t xs, xe, ys, ye;
  Plan.Locate(Piece, xs, xe, ys, ye);
  const size_t cols = static_cast<size_t>(xe - xs + 1);
  for (int32_t x = xs; x <= xe; ++x) {
    double* dst = DestMat->Col(Plan.DestCol0 + x - Plan.X0) + (ys - Plan.Y0);
    const double* src = Values + (x - xs);
    for (int32_t y = ys; y <= ye; ++y, src += cols) *dst++ = *src;
  }
}

void TOfLayersThread::RunReduction(int Kind) {
  std::vector<double> work;
  std::vector<const double*> planes;
  double* values = nullptr;
  try {
    // The worker's column, piece by piece.
    internal::TLayersPlan plan;
    const TMat4D::TBox b{Column, Column, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot};
    Mat->PlanLayers(plan, Kind, b, Column - LowCol + 1, 1);
    for (int64_t piece = 0; piece < plan.Pieces; ++piece) {
      Mat->PieceValues(plan, piece, work, planes, values);
      TMat4D::StorePiece(plan, piece, DestMat, values);
    }
  } catch (...) {
    FFailed = true;
  }
  Terminate();
}

void TMat4D::LayersToMatrix(int Kind, TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow,
                            int32_t HighRow, int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot,
                            int32_t HighTimeSlot, int32_t NThreads) const {
  if (DestMat == nullptr) return;
  const TBox b = Window(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot);
  NThreads = std::clamp(NThreads, 1, std::max(plat::CPUCount(), 1));
  DestMat->Resize(b.X1 - b.X0 + 1, b.Y1 - b.Y0 + 1);
  DestMat->Fill(0);
  internal::TLayersPlan plan;
  PlanLayers(plan, Kind, b, 1, NThreads);
  if (NThreads > 1) {
    LayersThreaded(Kind, DestMat, b, plan, NThreads);
    return;
  }
  // Piece by piece; within a piece the pixels are written columns outer, each after its
  // progress step.
  const int64_t step = b.Pairs() / 100 + 1;
  int64_t done = 0;
  std::vector<double> work;
  std::vector<const double*> planes;
  double* values = nullptr;
  for (int64_t piece = 0; piece < plan.Pieces; ++piece) {
    PieceValues(plan, piece, work, planes, values);
    int32_t xs, xe, ys, ye;
    plan.Locate(piece, xs, xe, ys, ye);
    const size_t cols = static_cast<size_t>(xe - xs + 1);
    for (int32_t x = xs; x <= xe; ++x)
      for (int32_t y = ys; y <= ye; ++y) {
        if (++done % step == 0) Qel_qelbase::AddProcStat(1);
        DestMat->SetVal(x - b.X0 + 1, y - b.Y0 + 1, values[static_cast<size_t>(y - ys) * cols + (x - xs)]);
      }
  }
}

void TMat4D::LayersThreaded(int, TMatrix* DestMat, const TBox& B, const internal::TLayersPlan& Plan,
                            int32_t NThreads) const {
  using Qel_qelbase::MathFeedBackProc;
  using Qel_qelbase::ProcStat;
  internal::TLayersCall call;
  call.Share = 100.0 / static_cast<double>(B.Pairs());
  call.Plan = &Plan;
  // Each job takes pieces from the shared counter until none is left. A job that fails
  // leaves its piece's pixels at 0; the other pieces still come out.
  auto takePieces = [this, &call, &Plan, DestMat] {
    std::vector<double> work;
    std::vector<const double*> planes;
    double* values = nullptr;
    for (int64_t piece; (piece = call.Next.fetch_add(1)) < Plan.Pieces;) {
      PieceValues(Plan, piece, work, planes, values);
      StorePiece(Plan, piece, DestMat, values);
      {
        plat::TCriticalSectionGuard guard(call.Lock);
        call.Pending += call.Share * static_cast<double>(Plan.PiecePixels(piece));
      }
      call.Wake.SetEvent();
    }
  };
  const size_t jobs = static_cast<size_t>(std::min<int64_t>(NThreads, Plan.Pieces));
  std::unique_ptr<std::atomic<bool>[]> returned(new std::atomic<bool>[jobs]);
  size_t started = 0;
  // Whatever ends the call, also an exception from the feedback procedure, no job outlives
  // it: the batch waits for every job before the call's shared state is freed.
  qelnumerics_internal::pool::TBatch batch;
  for (; started < jobs; ++started) {
    returned[started].store(false);
    try {
      batch.Start([&call, &returned, &takePieces, started] {
        try {
          takePieces();
        } catch (...) {
        }
        returned[started].store(true);
        call.Wake.SetEvent();
      });
    } catch (const std::exception&) {
      break;  // the others, or the calling thread below, take its pieces
    }
  }
  auto carryProgress = [&] {
    plat::TCriticalSectionGuard guard(call.Lock);
    ProcStat += call.Pending;
    call.Pending = 0;
  };
  auto allReturned = [&] {
    for (size_t i = 0; i < started; ++i)
      if (!returned[i].load()) return false;
    return true;
  };
  for (;;) {
    carryProgress();
    if (MathFeedBackProc) MathFeedBackProc(ProcStat);
    if (allReturned()) break;
    call.Wake.WaitFor(PollMilliseconds);
  }
  batch.Wait();
  // Pieces no job took (none could be started) are reduced here.
  takePieces();
  carryProgress();
  if (MathFeedBackProc) MathFeedBackProc(ProcStat);
  // The jobs wrote the cells silently: one notice, on this thread, now that all are done.
  DestMat->Changed();
}

#define QEL_MAT4D_REDUCTION(NAME, KIND)                                                                               \
  void TMat4D::NAME(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,               \
                    int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot, int32_t NThreads) \
      const {                                                                                                         \
    LayersToMatrix(KIND, DestMat, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot,   \
                   NThreads);                                                                                         \
  }                                                                                                                   \
  void TMat4D::NAME(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,               \
                    int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot) const {           \
    LayersToMatrix(KIND, DestMat, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot,   \
                   plat::CPUCount());                                                                                 \
  }

QEL_MAT4D_REDUCTION(MeanOfLayersToMatrix, rdMean)
QEL_MAT4D_REDUCTION(MaximumOfLayersToMatrix, rdMaximum)
QEL_MAT4D_REDUCTION(MinimumOfLayersToMatrix, rdMinimum)
QEL_MAT4D_REDUCTION(StdDevOfLayersToMatrix, rdStdDev)

#undef QEL_MAT4D_REDUCTION

}  // namespace Qel_matrix
