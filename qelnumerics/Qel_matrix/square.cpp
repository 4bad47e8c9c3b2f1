// TMatrix::Square: the cross-product matrix XᵀX / Norm. The workers of one call are started
// once, pack the source together in chunks of columns, and take tasks (a group of columns of
// the result against a slice of columns) from a shared counter, each task as soon as the
// chunks it reads are packed.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <tuple>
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

// A threaded task: TaskRows columns of the result against a slice of TaskCols columns, or
// half as many where the slice crosses the diagonal (all multiples of tiles::CrossGroup that
// divide TaskRows). Each tile of the packed slice then serves TaskRows rows of sums while it
// sits in the first-level cache, so that eight workers do not outrun the shared cache, and
// the tasks stay short enough for eight workers to end together. The pack is filled in
// chunks of TaskRows columns: a task reads one chunk for its rows and one for its slice.
constexpr int32_t TaskRows = 128, TaskCols = 128;

// The source of one call, packed once into the tiles of tiles::CrossDots and shared by
// every thread of the call. Columns are computed in groups of TaskRows: the cells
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
  // Tiles of the pack per chunk of TaskRows columns, and the chunks.
  size_t ChunkTiles() const { return static_cast<size_t>(TaskRows) / tiles::CrossLanes(Isa); }
  size_t Chunks() const { return (Tiles + ChunkTiles() - 1) / ChunkTiles(); }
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
  // partial sums). The columns go in slices of TaskCols over the whole depth, so that the
  // sums of a slice stay in the cache while the rows pass.
  template <typename TStopped>
  bool Group(int32_t c0, int32_t count, int32_t ja, int32_t jb, std::vector<double>& buf, TStopped&& Stopped) const {
    buf.assign(static_cast<size_t>(count) * static_cast<size_t>(jb - ja), 0.0);
    if (m == 0) return true;
    for (int32_t sa = ja; sa < jb; sa += TaskCols) {
      const int32_t sb = std::min(jb, sa + TaskCols);
      const int32_t step = DepthStep(int64_t{count} * (sb - sa));
      double* sums = buf.data() + static_cast<size_t>(sa - ja) * static_cast<size_t>(count);
      for (int32_t k0 = 0; k0 < m; k0 += step) {
        if (Stopped()) return false;
        tiles::CrossDots(Isa, Pack->data(), m, sa, sb, c0, count, k0, std::min(m, k0 + step), sums);
      }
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
  // Per chunk of the pack: its tiles handed out to be filled, and its tiles filled. A task
  // that finds its chunk unfinished fills the tiles still left before it waits, so that a
  // worker that the system stalls while packing holds up one tile, not a chunk.
  std::unique_ptr<std::atomic<size_t>[]> TileNext, TileDone;
  // The work in tasks: the cells of TaskRows columns (first column C0) against a slice of
  // columns Ja .. Jb - 1, or the packing of one chunk (Chunk >= 0). Slices keep the tasks
  // short enough that every worker stays busy to the end and a worker that the system stalls
  // holds up little. Each chunk is packed just before the first tasks that read it, so that
  // one or two workers pack while the others sum: packing is bound by the memory, which more
  // packers at once share without gain. The tasks that cross the diagonal, the smallest,
  // come last, the largest of them first.
  struct TTask {
    int32_t C0, Ja, Jb;
    int32_t Chunk = -1;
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
  plat::TEvent Wake{false, false};    // set by a worker after a task (see Look) and when it ends
  // When the calling thread last looked at the workers (steady clock, in nanoseconds). A
  // worker that ends a task wakes it only when that look is a while ago: every wake-up takes
  // a processor from a worker for a moment when all are busy.
  std::atomic<int64_t> LastLook{0};
  static int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void Look() { LastLook.store(Now()); }
  bool LookDue() const { return Now() - LastLook.load() >= int64_t{1000000}; }  // 1 ms
  plat::TEvent Gate{true, false};     // opened by the calling thread after its first look
};

}  // namespace detail

namespace {

// How long the calling thread sleeps between two looks at its workers, unless one of them
// wakes it earlier.
constexpr plat::Cardinal PollMilliseconds = 10;

}  // namespace

void TMatrix::SquareStore(const detail::TSquarePlan& Plan, TMatrix* Res, int32_t ca, int32_t cb, int32_t c0,
                          int32_t count, int32_t ja, int32_t jb, const std::vector<double>& buf) {
  const int32_t n = Plan.n;
  if (ca < c0 || cb > c0 + count || cb > n || ja < 0 || jb > n || Res->FNCol != n || Res->FNRow != n ||
      Res->CellCount() == 0 || buf.size() < static_cast<size_t>(count) * static_cast<size_t>(std::max(jb - ja, 0)))
    throw EQELMatrixError("Square: the result matrix does not fit");
  if (ca >= cb) return;
  const size_t ld = static_cast<size_t>(count), ldr = static_cast<size_t>(Res->FStoreRows);
  double* const res = Res->FMat.data();
  // The cells (j, c): each a run of rows of column j, as buf holds them.
  for (int32_t j = std::max(ca, ja); j < jb; ++j) {
    const double* src = buf.data() + static_cast<size_t>(j - ja) * ld + static_cast<size_t>(ca - c0);
    std::copy(src, src + (std::min(cb, j + 1) - ca), res + static_cast<size_t>(j) * ldr + static_cast<size_t>(ca));
  }
  // The cells (c, j): rows of buf, a few columns at a time so that the lines read stay in
  // the first-level cache from one row to the next.
  constexpr int32_t Block = 16;
  for (int32_t j0 = std::max(ca, ja); j0 < jb; j0 += Block) {
    const int32_t j1 = std::min(jb, j0 + Block);
    for (int32_t c = ca; c < cb && c < j1; ++c) {
      const double* src = buf.data() + static_cast<size_t>(c - c0);
      double* dst = res + static_cast<size_t>(c) * ldr;
      for (int32_t j = std::max(j0, c); j < j1; ++j) dst[j] = src[static_cast<size_t>(j - ja) * ld];
    }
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
      // Fills the tiles of chunk k still left to fill.
      auto packChunk = [&](size_t k) {
        const size_t t0 = k * plan.ChunkTiles(), tiles = std::min(plan.ChunkTiles(), plan.Tiles - t0);
        for (size_t t; !call->Stop.load() && (t = call->TileNext[k].fetch_add(1)) < tiles;) {
          plan.PackTiles(t0 + t, t0 + t + 1);
          call->TileDone[k].fetch_add(1, std::memory_order_release);
        }
        return tiles;
      };
      // Waits until the chunks of columns c .. c + count - 1 are packed, filling what is left
      // of them; false when stopped.
      auto awaitChunks = [&](int32_t c, int32_t count) {
        for (int32_t k = c / detail::TaskRows; k <= (c + count - 1) / detail::TaskRows; ++k) {
          const size_t tiles = packChunk(static_cast<size_t>(k));
          while (call->TileDone[static_cast<size_t>(k)].load(std::memory_order_acquire) < tiles)
            if (call->Stop.load()) return false;
            else std::this_thread::yield();
        }
        return !call->Stop.load();
      };
      thread_local std::vector<double> buf;
      for (;;) {
        if (call->Stop.load()) break;
        const size_t task = call->Next.fetch_add(1);
        if (task >= call->Tasks.size()) break;
        if (const int32_t k = call->Tasks[task].Chunk; k >= 0) {
          packChunk(static_cast<size_t>(k));
          continue;
        }
        const int32_t c0 = call->Tasks[task].C0, ja = call->Tasks[task].Ja, jb = call->Tasks[task].Jb;
        const int32_t count = std::min(detail::TaskRows, plan.n - c0);
        int32_t stored = 0;
        if (packed) {
          if (!awaitChunks(c0, count) || !awaitChunks(ja, jb - ja)) break;
          if (!plan.Group(c0, count, ja, jb, buf, [call] { return call->Stop.load(); })) break;
          tiles::CrossDivide(plan.Isa, buf.data(), buf.size(), call->Norm);
          TMatrix::SquareStore(plan, call->Res, c0, c0 + count, c0, count, ja, jb, buf);
          // The group's columns are complete with its last slice.
          if (call->Left[static_cast<size_t>(c0 / detail::TaskRows)].fetch_sub(1) == 1) stored = count;
        } else {
          for (int32_t c = c0; c < c0 + count && !call->Stop.load(); ++c, ++stored)
            TMatrix::SquareColumn(SrcMat, call->Res, c + 1, call->Norm);
        }
        Column = c0 + count;
        call->Finished.fetch_add(stored);
        if (call->LookDue()) call->Wake.SetEvent();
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
  // A group of columns as wide as a threaded task (each packed column that passes serves
  // that many sums) is computed ahead; its columns are stored as the progress reaches them,
  // so that a cancelled call stores nothing beyond the columns it reported: one by one after
  // each feedback, otherwise together (in one pass over the result's lines) when the group
  // or the call ends.
  for (int32_t c0 = 0; c0 < FNCol; c0 += detail::TaskRows) {
    if (Qel_qelbase::AbortMathProc) return false;
    const int32_t count = std::min(detail::TaskRows, FNCol - c0);
    bool grouped = packed;
    if (grouped) try {
        if (!plan.Group(c0, count, c0, FNCol, buf, [] { return static_cast<bool>(Qel_qelbase::AbortMathProc); }))
          return false;
        tiles::CrossDivide(plan.Isa, buf.data(), buf.size(), Norm);
      } catch (const std::bad_alloc&) {
        grouped = false;  // the plain loop needs no block of sums
      }
    try {
      int32_t stored = c0;  // the group's columns before this one are stored
      auto storeTo = [&](int32_t cb) {
        if (grouped && stored < cb) SquareStore(plan, MatRes, stored, cb, c0, count, c0, FNCol, buf);
        stored = cb;
      };
      for (int32_t i = c0; i < c0 + count; ++i) {
        if (Qel_qelbase::AbortMathProc) {
          storeTo(i);
          return false;
        }
        try {
          Qel_qelbase::AddProcStat(1);
        } catch (...) {  // a feedback that throws leaves the columns reported before it stored
          try {
            storeTo(i);
          } catch (const EQELMatrixError&) {
          }
          throw;
        }
        if (!grouped)
          SquareColumn(this, MatRes, i + 1, Norm);
        else if (Qel_qelbase::MathFeedBackProc)
          storeTo(i + 1);
      }
      storeTo(c0 + count);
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
    call.Plan.Prepare(FMat.data(), static_cast<size_t>(FStoreRows), FNCol, HasStorage() ? FNRow : 0);
  } catch (const std::bad_alloc&) {
    call.Plan.Pack.reset();  // the workers fall back to the plain dot products
  }
  call.Res = MatRes;
  call.Norm = Norm;
  try {
    // Without the pack a task is a whole group, column after column.
    // The slices that cross the diagonal are half as wide: as the last tasks, they set how
    // unevenly the workers end.
    const bool packed = static_cast<bool>(call.Plan.Pack);
    const int32_t groups = (n + detail::TaskRows - 1) / detail::TaskRows;
    call.Left = std::make_unique<std::atomic<int32_t>[]>(static_cast<size_t>(groups));
    for (int32_t g = 0; g < groups; ++g) {
      const int32_t c0 = g * detail::TaskRows;
      int32_t slices = 0;
      for (int32_t ja = c0, jb; ja < n; ja = jb, ++slices) {
        jb = !packed ? n : std::min(n, ja + (ja < c0 + detail::TaskRows ? detail::TaskCols / 2 : detail::TaskCols));
        call.Tasks.push_back({c0, ja, jb});
      }
      call.Left[static_cast<size_t>(g)].store(slices);
    }
    if (call.Plan.Pack) {
      const size_t chunks = call.Plan.Chunks();
      call.TileNext = std::make_unique<std::atomic<size_t>[]>(chunks);
      call.TileDone = std::make_unique<std::atomic<size_t>[]>(chunks);
      for (size_t k = 0; k < chunks; ++k) {
        call.TileNext[k].store(0);
        call.TileDone[k].store(0);
      }
      // The cells summed by a task that crosses the diagonal (those below it are skipped).
      auto cells = [&](const detail::TSquareCall::TTask& t) {
        int64_t sum = 0;
        for (int32_t j = t.Ja; j < t.Jb; ++j)
          sum += std::clamp(j - t.C0 + 1, 0, std::min(detail::TaskRows, n - t.C0));
        return sum;
      };
      for (size_t k = 0; k < chunks; ++k) call.Tasks.push_back({0, 0, 0, static_cast<int32_t>(k)});
      auto key = [&](const detail::TSquareCall::TTask& t) {
        if (t.Chunk >= 0) return std::tuple<bool, int64_t, int32_t>{false, t.Chunk, -1};
        const bool crossing = t.Ja < t.C0 + detail::TaskRows;
        return std::tuple<bool, int64_t, int32_t>{crossing, crossing ? -cells(t) : t.Ja / detail::TaskRows, t.C0};
      };
      std::stable_sort(call.Tasks.begin(), call.Tasks.end(),
                       [&](const auto& a, const auto& b) { return key(a) < key(b); });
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
    call.Look();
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
