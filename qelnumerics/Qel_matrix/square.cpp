// TMatrix::Square: the cross-product matrix XᵀX / Norm. The workers of one call are started
// once, pack the source together, and take tasks (a group of columns of the result against
// a slice of columns) from a shared counter, longest groups first.
#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "platform/plat_threads.h"
#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_matrix/kernels.h"
#include "qelnumerics/internal/tiles.h"

namespace Qel_matrix {

namespace tiles = qelnumerics_internal::tiles;

namespace detail {

// A threaded task: TaskRows columns of the result against a slice of TaskCols columns (both
// multiples of tiles::CrossGroup). Each tile of the packed slice then serves TaskRows rows
// of sums while it sits in the first-level cache, so that eight workers do not outrun the
// shared cache.
constexpr int32_t TaskRows = 128, TaskCols = 128;

// The source of one call, packed once into the tiles of tiles::CrossDots and shared by
// every thread of the call. Columns are computed in groups of tiles::CrossGroup: the cells
// (c, j), j >= c, of the group's columns c come out of the register tiles (the group's
// columns against every column from the group's first on), each cell summed over the rows
// in ascending order from 0, exactly as one dot product after the other.
struct TSquarePlan {
  const double* Src = nullptr;  // column 1 of the source
  size_t Ld = 0;                // distance between two of its columns
  int32_t n = 0, m = 0;         // m is 0 when the source has no storage: every sum is 0
  tiles::TIsa Isa = tiles::isaSSE2;
  size_t Tiles = 0;             // tiles of the pack
  std::unique_ptr<tiles::TScratch> Pack;

  // Sets the plan up and reserves the pack (throws std::bad_alloc; the cells are written
  // by PackTiles).
  void Prepare(const double* src, size_t ld, int32_t cols, int32_t rows) {
    Src = src;
    Ld = ld;
    n = cols;
    m = rows;
    Isa = tiles::ActiveIsa();
    Tiles = tiles::CrossTiles(Isa, static_cast<size_t>(n));
    if (m > 0 && n > 0)
      Pack = std::make_unique<tiles::TScratch>(tiles::TScratch::slPack,
                                               Tiles * tiles::CrossLanes(Isa) * static_cast<size_t>(m));
  }
  void PackTiles(size_t t0, size_t t1) const {
    if (Pack)
      tiles::CrossPack(Isa, Src, Ld, static_cast<size_t>(m), static_cast<size_t>(n), t0, std::min(t1, Tiles),
                       Pack->data());
  }
  // Rows per step of a group: about 2^22 terms (at least 256 rows), so that a step ends
  // within milliseconds.
  static int32_t DepthStep(int64_t cells) {
    return static_cast<int32_t>(std::max<int64_t>(256, ((int64_t{1} << 22) / std::max<int64_t>(cells, 1) + 255) / 256 * 256));
  }
  // buf (count x (jb - ja), column by column) := the dot products of the columns
  // c0 .. c0 + count - 1 (0-based, c0 a multiple of CrossGroup, count one of CrossGroup or
  // more) with the columns ja .. jb - 1
  // (ja a multiple of CrossGroup from c0 on), for the cells on and above the diagonal.
  // Stopped() is asked between steps of rows; false when it answered true (buf then holds
  // partial sums).
  template <typename TStopped>
  bool Group(int32_t c0, int32_t count, int32_t ja, int32_t jb, std::vector<double>& buf, TStopped&& Stopped) const {
    buf.assign(static_cast<size_t>(count) * static_cast<size_t>(jb - ja), 0.0);
    if (m == 0) return true;
    const int32_t step = DepthStep(int64_t{count} * (jb - ja));
    for (int32_t k0 = 0; k0 < m; k0 += step) {
      if (Stopped()) return false;
      tiles::CrossDots(Isa, Pack->data(), m, ja, jb, c0, count, k0, std::min(m, k0 + step), buf.data());
    }
    return true;
  }
};

// What the workers of one Square call share with the calling thread. ProcStat itself is
// only ever touched by the calling thread: the workers count their finished columns here
// and the calling thread carries the count over each time it wakes.
struct TSquareCall {
  TSquarePlan Plan;
  TMatrix* Res = nullptr;
  double Norm = 1;
  std::atomic<size_t> PackNext{0};    // the next tile of the pack to fill
  std::atomic<size_t> Packed{0};      // tiles filled
  // The work in tasks: the cells of TaskRows columns (first column C0) against a slice of
  // TaskCols columns from Ja on, longest groups first. Slices keep the tasks short enough that
  // every worker stays busy to the end and a worker that the system stalls holds up little.
  struct TTask {
    int32_t C0, Ja;
  };
  std::vector<TTask> Tasks;
  std::unique_ptr<std::atomic<int32_t>[]> Left;  // per group: slices not yet stored
  std::atomic<size_t> Next{0};        // the next task to hand out
  std::atomic<int32_t> Finished{0};   // columns finished since the calling thread last looked
  std::atomic<bool> Stop{false};      // no further columns: cancelled or failed
  std::atomic<bool> Hurry{false};     // cancelled after the first look: drop the columns being summed
  // The workers hand themselves groups without waiting for the calling thread: a group
  // being computed stops within one step of rows once Stop is set and drops what it had,
  // so a cancelled call returns within milliseconds however far the workers had run, and
  // every column they stored is counted into ProcStat before the call returns.
  plat::TEvent Wake{false, false};    // set by a worker after each group and when it ends
  plat::TEvent Gate{true, false};     // opened by the calling thread after its first look
};

}  // namespace detail

namespace {

// How long the calling thread sleeps between two looks at its workers, unless one of them
// wakes it earlier.
constexpr plat::Cardinal PollMilliseconds = 10;

}  // namespace

void TMatrix::SquareStore(const detail::TSquarePlan& Plan, TMatrix* Res, int32_t c, int32_t c0, int32_t count,
                          int32_t ja, int32_t jb, const std::vector<double>& buf, double Norm) {
  const int32_t n = Plan.n;
  if (c < 1 || c > n || jb > n || Res->FNCol != n || Res->FNRow != n || Res->CellCount() == 0)
    throw EQELMatrixError("Square: the result matrix does not fit");
  const size_t a = static_cast<size_t>(c - c0), ld = static_cast<size_t>(count);
  for (int32_t j = std::max(c, ja + 1); j <= jb; ++j) {
    const double v = buf[a + static_cast<size_t>(j - 1 - ja) * ld] / Norm;
    Res->Cell(c, j) = v;
    Res->Cell(j, c) = v;
  }
}

bool TMatrix::SquareColumn(const TMatrix* Src, TMatrix* Res, int32_t c, double Norm, const std::atomic<bool>* Hurry) {
  if (Src == nullptr || Res == nullptr) throw EQELMatrixError("Square: matrix not assigned");
  const int32_t n = Src->FNCol, m = Src->FNRow;
  if (c < 1 || c > n || Res->FNCol != n || Res->FNRow != n || Res->CellCount() == 0)
    throw EQELMatrixError("Square: the result matrix does not fit");
  std::vector<double> dots(static_cast<size_t>(n - c + 1), 0.0);
  if (m > 0 && Src->HasStorage()) {
    // Steps of about 2^20 terms; the sums continue from step to step in row order.
    const size_t len = static_cast<size_t>(m);
    const size_t step = Hurry ? std::max<size_t>(256, (size_t{1} << 20) / dots.size()) : len;
    for (size_t r0 = 0; r0 < len; r0 += step) {
      if (Hurry && Hurry->load()) return false;
      detail::CrossDots(Src->Col(c) + r0, Src->Col(c) + r0, static_cast<size_t>(Src->FStoreRows), dots.size(),
                        std::min(step, len - r0), dots.data(), r0 > 0);
    }
  }
  for (int32_t j = c; j <= n; ++j) {
    const double v = dots[static_cast<size_t>(j - c)] / Norm;
    Res->Cell(c, j) = v;
    Res->Cell(j, c) = v;
  }
  return true;
}

void TMatSq1ColThread::Execute() {
  detail::TSquareCall* call = FCall;
  try {
    if (call == nullptr) {
      TMatrix::SquareColumn(SrcMat, ResMat, Column, Norm);
    } else {
      // The first column was handed out with the worker, but nothing is computed before
      // the calling thread has had its first look. A call cancelled by then computes only
      // the first columns, one per worker (plain dot products); otherwise those columns
      // come out of the packed groups like all others: computed on their own, each would
      // cost every worker a pass over the whole source, which grows with the workers
      // while the share of each shrinks.
      call->Gate.WaitFor();
      if (call->Stop.load() && !call->Hurry.load()) {
        if (TMatrix::SquareColumn(SrcMat, call->Res, Column, call->Norm, &call->Hurry)) call->Finished.fetch_add(1);
        Terminate();
        call->Wake.SetEvent();
        return;
      }
      detail::TSquarePlan& plan = call->Plan;
      const bool packed = static_cast<bool>(plan.Pack);
      // Every worker fills a share of the pack, then waits until all of it is there.
      if (packed) {
        constexpr size_t packStep = 1;
        for (size_t t0; !call->Stop.load() && (t0 = call->PackNext.fetch_add(packStep)) < plan.Tiles;) {
          plan.PackTiles(t0, t0 + packStep);
          call->Packed.fetch_add(std::min(packStep, plan.Tiles - t0));
        }
        while (call->Packed.load() < plan.Tiles && !call->Stop.load()) std::this_thread::yield();
      }
      thread_local std::vector<double> buf;
      for (;;) {
        if (call->Stop.load()) break;
        const size_t task = call->Next.fetch_add(1);
        if (task >= call->Tasks.size()) break;
        const int32_t c0 = call->Tasks[task].C0, ja = call->Tasks[task].Ja;
        const int32_t count = std::min(detail::TaskRows, plan.n - c0);
        int32_t stored = 0;
        if (packed) {
          const int32_t jb = std::min(plan.n, ja + detail::TaskCols);
          if (!plan.Group(c0, count, ja, jb, buf, [call] { return call->Stop.load(); })) break;
          for (int32_t c = c0; c < c0 + count; ++c)
            TMatrix::SquareStore(plan, call->Res, c + 1, c0 + 1, count, ja, jb, buf, call->Norm);
          // The group's columns are complete with its last slice.
          if (call->Left[static_cast<size_t>(c0 / detail::TaskRows)].fetch_sub(1) == 1) stored = count;
        } else {
          for (int32_t c = c0; c < c0 + count && !call->Stop.load(); ++c, ++stored)
            TMatrix::SquareColumn(SrcMat, call->Res, c + 1, call->Norm);
        }
        Column = c0 + count;
        call->Finished.fetch_add(stored);
        call->Wake.SetEvent();
      }
    }
  } catch (...) {
    FFailed = true;
    if (call != nullptr) {
      call->Stop.store(true);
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
  try {
    plan.Prepare(FMat.data(), static_cast<size_t>(FStoreRows), FNCol, HasStorage() ? FNRow : 0);
    plan.PackTiles(0, plan.Tiles);
  } catch (const std::bad_alloc&) {
    plan.Pack.reset();  // the plain loop needs no pack
  }
  const bool packed = plan.Pack || plan.m == 0;
  std::vector<double> buf;
  // A group is computed ahead; its columns are stored one by one as the progress reaches
  // them, so that a cancelled call stores nothing beyond the columns it reported.
  for (int32_t c0 = 0; c0 < FNCol; c0 += tiles::CrossGroup) {
    if (Qel_qelbase::AbortMathProc) return false;
    const int32_t count = std::min(tiles::CrossGroup, FNCol - c0);
    bool grouped = packed;
    if (grouped) try {
        if (!plan.Group(c0, count, c0, FNCol, buf, [] { return static_cast<bool>(Qel_qelbase::AbortMathProc); }))
          return false;
      } catch (const std::bad_alloc&) {
        grouped = false;  // the plain loop needs no block of sums
      }
    for (int32_t i = c0; i < c0 + count; ++i) {
      if (Qel_qelbase::AbortMathProc) return false;
      Qel_qelbase::AddProcStat(1);
      try {
        if (grouped)
          SquareStore(plan, MatRes, i + 1, c0 + 1, count, c0, FNCol, buf, Norm);
        else
          SquareColumn(this, MatRes, i + 1, Norm);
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
  try {
    call.Plan.Prepare(FMat.data(), static_cast<size_t>(FStoreRows), FNCol, HasStorage() ? FNRow : 0);
  } catch (const std::bad_alloc&) {
    call.Plan.Pack.reset();  // the workers fall back to the plain dot products
  }
  call.Res = MatRes;
  call.Norm = Norm;
  try {
    // Without the pack a task is a whole group, column after column.
    const int32_t slice = call.Plan.Pack ? detail::TaskCols : std::max(n, 1);
    const int32_t groups = (n + detail::TaskRows - 1) / detail::TaskRows;
    call.Left = std::make_unique<std::atomic<int32_t>[]>(static_cast<size_t>(groups));
    for (int32_t g = 0; g < groups; ++g) {
      const int32_t c0 = g * detail::TaskRows;
      int32_t slices = 0;
      for (int32_t ja = c0; ja < n; ja += slice, ++slices) call.Tasks.push_back({c0, ja});
      call.Left[static_cast<size_t>(g)].store(slices);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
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

  // Each worker is handed its own first column (computed alone only when the call is
  // cancelled at the first look); the counter hands out all columns in groups, longest
  // first.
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
  auto carryProgress = [&] {
    const int32_t finished = call.Finished.exchange(0);
    if (finished > 0) {
      ProcStat += finished;
    }
  };

  // The first look comes before the workers start, so that none of them waits for it
  // while the later ones are still being started (a thread start can cost a good part of
  // a millisecond, and eight of them the time of the whole product): a call cancelled at
  // the first look starts its workers for their first columns only, as if they had been
  // running, and any other call lets each worker take tasks as soon as it runs.
  bool firstLook = true;
  if (result) {
    if (MathFeedBackProc) MathFeedBackProc(ProcStat);
    if (Qel_qelbase::AbortMathProc) call.Stop.store(true);
    call.Gate.SetEvent();
    firstLook = false;
    for (auto& worker : workers) {
      try {
        worker->Start();
      } catch (const plat::EThread&) {
        worker.reset();  // never ran: nothing to wait for
        result = false;
        break;
      }
    }
  }
  // Waits for every worker and frees it; a failed worker fails the call.
  auto retireAll = [&] {
    for (auto& worker : workers)
      if (worker) {
        worker->WaitFor();
        if (worker->Failed()) result = false;
        worker.reset();
      }
  };

  for (bool cancelledAtStart = call.Stop.load();;) {
    if (cancelledAtStart) {
      retireAll();
      carryProgress();
      return false;
    }
    carryProgress();
    if (MathFeedBackProc) MathFeedBackProc(ProcStat);
    // Cancelled, or a worker could not be made or has failed: no further columns; the
    // running ones finish theirs.
    if (Qel_qelbase::AbortMathProc || !result || call.Stop.load()) {
      if (!firstLook) call.Hurry.store(true);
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
