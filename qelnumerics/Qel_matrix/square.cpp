// TMatrix::Square: the cross-product matrix XᵀX / Norm. The jobs of one call run on the
// workers kept for the process (qelnumerics/internal/pool.h), pack the source together in
// chunks of columns, and take tasks (a group of columns of the result against a slice of
// columns) from a shared counter, each task as soon as the chunks it reads are packed.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <new>
#include <tuple>
#include <thread>
#include <vector>

#include "platform/plat_threads.h"
#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_matrix/internal/kernels.h"
#include "qelnumerics/internal/pool.h"
#include "qelnumerics/internal/tiles.h"

namespace Qel_matrix {

namespace pool = qelnumerics_internal::pool;
namespace tiles = qelnumerics_internal::tiles;

namespace internal {

// A group of columns of the result is computed against slices of TaskCols columns, half as
// many where a slice crosses the diagonal (multiples of tiles::CrossGroup). Each tile of a
// packed slice serves the group's rows of sums while it sits in the first-level cache, and
// the group's own columns are read again for every slice. Once the source, the pack and the
// result outgrow the shared cache together (WideFrom), the calling thread takes groups of
// WideRows, which read a quarter less of the pack per sum than groups of TaskRows (the sums
// of a slice, 288 x 144, still stay in the second-level cache; 288 x 288 do not): at
// 2000 x 2000 one thread took 95 - 100 ms against 109 - 111 ms. Within the shared cache they
// were slower (1000 x 1000: 12.4 ms against 11.8 ms). A threaded task is a group of
// TaskRows against one slice, short enough for eight workers to end together (wide groups
// gained nothing there, and lost on two workers). The pack is filled in chunks of a group's
// columns: a task reads one chunk for its rows and one for its slice.
constexpr int32_t TaskRows = 144, WideRows = 288, TaskCols = 144;
// Bytes of the source, the pack and the result from which one thread takes wide groups:
// the shared cache's size.
static double WideFrom() { return static_cast<double>(tiles::MachineSizes().Shared); }
static_assert(WideRows % TaskRows == 0 && TaskCols % (2 * tiles::CrossGroup) == 0);

// The source of one call, packed once into the tiles of tiles::CrossDots and shared by
// every thread of the call. Columns are computed in groups of Rows: the cells
// (c, j), j >= c, of the group's columns c come out of the register tiles (the group's
// columns against every column from the group's first on), each cell summed over the rows
// in ascending order from 0, exactly as one dot product after the other.
struct TSquarePlan {
  const double* Src = nullptr;  // column 1 of the source
  size_t Ld = 0;                // distance between two of its columns
  int32_t n = 0, m = 0;         // m is 0 when the source has no storage: every sum is 0
  int32_t Rows = TaskRows;      // columns per group: TaskRows or WideRows
  tiles::TIsa Isa = tiles::isaSSE2;
  size_t Tiles = 0;  // tiles of the pack
  std::unique_ptr<tiles::TScratch> Pack;

  // Sets the plan up and reserves the pack (throws std::bad_alloc; the cells are written
  // by PackTiles).
  void Prepare(const double* src, size_t ld, int32_t cols, int32_t rows, int32_t groupRows) {
    Rows = groupRows;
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
  // Tiles of the pack per chunk of Rows columns, and the chunks.
  size_t ChunkTiles() const { return static_cast<size_t>(Rows) / tiles::CrossLanes(Isa); }
  size_t Chunks() const { return (Tiles + ChunkTiles() - 1) / ChunkTiles(); }
  void PackTiles(size_t t0, size_t t1) const {
    if (Pack)
      tiles::CrossPack(Isa, Src, Ld, static_cast<size_t>(m), static_cast<size_t>(n), t0, std::min(t1, Tiles),
                       Pack->data());
  }
  // Rows per step of a group: about 2^22 terms (at least 256 rows), so that a step ends
  // within milliseconds.
  static int32_t DepthStep(int64_t cells) {
    return static_cast<int32_t>(
        std::max<int64_t>(256, ((int64_t{1} << 22) / std::max<int64_t>(cells, 1) + 255) / 256 * 256));
  }
  // buf (count x (jb - ja) cells, column by column) := the dot products, divided by Norm,
  // of the columns c0 .. c0 + count - 1 (0-based, c0 a multiple of CrossGroup, count one of
  // CrossGroup or more) with the columns ja .. jb - 1 (ja a multiple of CrossGroup from c0
  // on), for the cells on and above the diagonal. Stopped() is asked between steps of rows;
  // false when it answered true (buf then holds partial sums). The columns go in slices of
  // TaskCols over the whole depth, so that the sums of a slice stay in the cache while the
  // rows pass; each slice's sums start with its first step of rows and are divided just
  // after its last, while they are still there.
  template <typename TStopped>
  bool Group(int32_t c0, int32_t count, int32_t ja, int32_t jb, double Norm, double* buf, TStopped&& Stopped) const {
    for (int32_t sa = ja; sa < jb; sa += TaskCols) {
      const int32_t sb = std::min(jb, sa + TaskCols);
      const size_t cells = static_cast<size_t>(count) * static_cast<size_t>(sb - sa);
      double* sums = buf + static_cast<size_t>(sa - ja) * static_cast<size_t>(count);
      // The first step of rows starts the sums; without rows they are 0.
      if (m == 0) std::fill(sums, sums + cells, 0.0);
      const int32_t step = DepthStep(static_cast<int64_t>(cells));
      for (int32_t k0 = 0; k0 < m; k0 += step) {
        if (Stopped()) return false;
        tiles::CrossDots(Isa, Pack->data(), m, sa, sb, c0, count, k0, std::min(m, k0 + step), sums, k0 == 0);
      }
      // A sum divided by 1 is itself (the sums are never signalling NaNs).
      if (Norm != 1) tiles::CrossDivide(Isa, sums, cells, Norm);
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
  // The work in tasks: the cells of a group of columns (first column C0) against a slice of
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
  std::atomic<size_t> Next{0};                   // the next task to hand out
  std::atomic<int32_t> Finished{0};              // columns finished since the calling thread last looked
  std::atomic<bool> Stop{false};                 // no further columns: cancelled or failed
  std::atomic<bool> Hurry{false};                // cancelled after the first look: drop the columns being summed
  // The workers hand themselves groups without waiting for the calling thread: a group
  // being computed stops within one step of rows once Stop is set and drops what it had,
  // so a cancelled call returns within milliseconds however far the workers had run, and
  // every column they stored is counted into ProcStat before the call returns.
  plat::TEvent Wake{false, false};  // set by a worker after a task (see Look) and when it ends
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
  plat::TEvent Gate{true, false};  // opened by the calling thread after its first look
  // Cancelled at the first look: each worker computes only the first column it was handed,
  // on its own. Set before any worker starts and never after, so that the workers of one
  // call either all take that path or none does: a worker that meets Stop later (a failed
  // job, a feedback that throws) must not write a column that packed tasks may have stored.
  bool FirstColumnsOnly = false;

  // The tasks of the call, in the order they are handed out (throws std::bad_alloc).
  void PlanTasks();
  // Fills the tiles of chunk k still left to fill; the tiles of the chunk.
  size_t PackChunk(size_t k);
  // Waits until the chunks of columns c .. c + count - 1 are packed, filling what is left
  // of them; false when stopped.
  bool AwaitChunks(int32_t c, int32_t count);
};

// The steps of TMatrix::Square, which reach into the matrices' storage.
struct TSquareSteps {
  // Cells (c, j) and (j, c), j = c..n, of Res := SrcᵀSrc / Norm, written straight into
  // Res's storage. Raises EQELMatrixError when a matrix is missing or Res is not n x n.
  // With Hurry, the sums go in steps of rows and are dropped, writing nothing, once *Hurry
  // is set: false then.
  static bool Column(const TMatrix* Src, TMatrix* Res, int32_t c, double Norm,
                     const std::atomic<bool>* Hurry = nullptr);
  // The same for the columns c = ca .. cb - 1 and j = max(c, ja) .. jb - 1 (0-based), from
  // the quotients of a group of columns c0 .. c0 + count - 1 with the columns ja .. jb - 1 in
  // buf (TSquarePlan::Group).
  static void Store(const TSquarePlan& Plan, TMatrix* Res, int32_t ca, int32_t cb, int32_t c0, int32_t count,
                    int32_t ja, int32_t jb, const double* buf);
  // Square on the calling thread, and on NThreads workers.
  static bool Serial(const TMatrix& Src, TMatrix* Res, double Norm);
  static bool Threaded(const TMatrix& Src, TMatrix* Res, double Norm, int32_t NThreads);
  // What a worker of a threaded call does once the call's gate opens; Column follows the
  // first column of the worker's latest task.
  static void Work(TSquareCall& Call, const TMatrix* Src, int32_t& Column);
  // Steps of Work: the first column alone (a call cancelled at its first look), and one
  // task of the packed source.
  static void FirstColumnOnly(TSquareCall& Call, const TMatrix* Src, int32_t Column);
  static bool PackedTask(TSquareCall& Call, const TSquareCall::TTask& Task);
};

}  // namespace internal

namespace {

// How long the calling thread sleeps between two looks at its workers, unless one of them
// wakes it earlier.
constexpr plat::Cardinal PollMilliseconds = 10;

}  // namespace

void internal::TSquareSteps::Store(const TSquarePlan& Plan, TMatrix* Res, int32_t ca, int32_t cb, int32_t c0,
                                   int32_t count, int32_t ja, int32_t jb, const double* buf) {
  const int32_t n = Plan.n;
  if (ca < c0 || cb > c0 + count || cb > n || ja < 0 || jb > n || Res->FNCol != n || Res->FNRow != n ||
      Res->CellCount() == 0)
    throw EQELMatrixError("Square: the result matrix does not fit");
  if (ca >= cb) return;
  const size_t ld = static_cast<size_t>(count), ldr = static_cast<size_t>(Res->FStoreRows);
  double* const res = Res->FMat.data();
  // The cells (j, c): each a run of rows of column j, as buf holds them. The lines of the
  // runs a few columns on are asked for ahead: each run is short, and the next one lies a
  // whole column further, where the processor does not look ahead on its own.
  constexpr int32_t Ahead = 4;
  for (int32_t j = std::max(ca, ja); j < jb; ++j) {
    const double* src = buf + static_cast<size_t>(j - ja) * ld + static_cast<size_t>(ca - c0);
    if (j + Ahead < jb) {
      const double* next = res + static_cast<size_t>(j + Ahead) * ldr + static_cast<size_t>(ca);
      const int32_t len = std::min(cb, j + Ahead + 1) - ca;
      for (int32_t r = 0; r < len; r += 8) __builtin_prefetch(next + r, 1);
      __builtin_prefetch(next + len - 1, 1);
    }
    std::copy(src, src + (std::min(cb, j + 1) - ca), res + static_cast<size_t>(j) * ldr + static_cast<size_t>(ca));
  }
  // The cells (c, j): rows of buf, Lanes columns c at a time, so that each of the columns
  // is written as one run down its rows and the Lanes cells read at each j share a line.
  constexpr int32_t Lanes = 8;
  int32_t c = ca;
  for (; c + Lanes <= cb; c += Lanes) {
    const double* src = buf + static_cast<size_t>(c - c0);
    double* dst[Lanes];
    for (int32_t l = 0; l < Lanes; ++l) dst[l] = res + static_cast<size_t>(c + l) * ldr;
    int32_t j = std::max(ja, c);
    // By the diagonal each column starts at its own row.
    for (; j < std::min(jb, c + Lanes - 1); ++j)
      for (int32_t l = 0; l <= j - c; ++l) dst[l][j] = src[static_cast<size_t>(j - ja) * ld + static_cast<size_t>(l)];
    for (; j < jb; ++j) {
      const double* row = src + static_cast<size_t>(j - ja) * ld;
      if ((j & 7) == 0 && j + 64 < jb)
        for (int32_t l = 0; l < Lanes; ++l) __builtin_prefetch(dst[l] + j + 64, 1);
      for (int32_t l = 0; l < Lanes; ++l) dst[l][j] = row[l];
    }
  }
  for (; c < cb; ++c) {
    const double* src = buf + static_cast<size_t>(c - c0);
    double* dst = res + static_cast<size_t>(c) * ldr;
    for (int32_t j = std::max(ja, c); j < jb; ++j) dst[j] = src[static_cast<size_t>(j - ja) * ld];
  }
}

bool internal::TSquareSteps::Column(const TMatrix* Src, TMatrix* Res, int32_t c, double Norm,
                                    const std::atomic<bool>* Hurry) {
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
      CrossDots(Src->Col(c) + r0, Src->Col(c) + r0, static_cast<size_t>(Src->FStoreRows), dots.size(),
                std::min(step, len - r0), dots.data(), r0 > 0, tiles::Fused(tiles::ActiveIsa()));
    }
  }
  for (int32_t j = c; j <= n; ++j) {
    const double v = dots[static_cast<size_t>(j - c)] / Norm;
    Res->Cell(c, j) = v;
    Res->Cell(j, c) = v;
  }
  return true;
}

size_t internal::TSquareCall::PackChunk(size_t k) {
  const size_t t0 = k * Plan.ChunkTiles(), tiles = std::min(Plan.ChunkTiles(), Plan.Tiles - t0);
  for (size_t t; !Stop.load() && (t = TileNext[k].fetch_add(1)) < tiles;) {
    Plan.PackTiles(t0 + t, t0 + t + 1);
    TileDone[k].fetch_add(1, std::memory_order_release);
  }
  return tiles;
}

bool internal::TSquareCall::AwaitChunks(int32_t c, int32_t count) {
  for (int32_t k = c / Plan.Rows; k <= (c + count - 1) / Plan.Rows; ++k) {
    const size_t tiles = PackChunk(static_cast<size_t>(k));
    while (TileDone[static_cast<size_t>(k)].load(std::memory_order_acquire) < tiles)
      if (Stop.load())
        return false;
      else
        std::this_thread::yield();
  }
  return !Stop.load();
}

// The first column was handed out with the worker, but nothing is computed before the
// calling thread has had its first look. A call cancelled by then computes only the first
// columns, one per worker (plain dot products); otherwise those columns come out of the
// packed groups like all others: computed on their own, each would cost every worker a
// pass over the whole source, which grows with the workers while the share of each
// shrinks.
void internal::TSquareSteps::FirstColumnOnly(TSquareCall& Call, const TMatrix* Src, int32_t Column) {
  if (TSquareSteps::Column(Src, Call.Res, Column, Call.Norm, &Call.Hurry)) Call.Finished.fetch_add(1);
}

// One task of the packed source: its sums, as soon as the chunks it reads are packed, then
// its cells; false when stopped.
bool internal::TSquareSteps::PackedTask(TSquareCall& Call, const TSquareCall::TTask& Task) {
  const TSquarePlan& plan = Call.Plan;
  const int32_t c0 = Task.C0, ja = Task.Ja, jb = Task.Jb;
  const int32_t count = std::min(plan.Rows, plan.n - c0);
  if (!Call.AwaitChunks(c0, count) || !Call.AwaitChunks(ja, jb - ja)) return false;
  // The worker keeps this block between tasks and calls.
  const tiles::TScratch block(tiles::TScratch::slWork, static_cast<size_t>(count) * static_cast<size_t>(jb - ja));
  double* const sums = block.data();
  if (!plan.Group(c0, count, ja, jb, Call.Norm, sums, [&Call] { return Call.Stop.load(); })) return false;
  Store(plan, Call.Res, c0, c0 + count, c0, count, ja, jb, sums);
  return true;
}

void internal::TSquareSteps::Work(TSquareCall& Call, const TMatrix* Src, int32_t& Column) {
  Call.Gate.WaitFor();
  if (Call.FirstColumnsOnly) return FirstColumnOnly(Call, Src, Column);
  const bool packed = static_cast<bool>(Call.Plan.Pack);
  while (!Call.Stop.load()) {
    const size_t task = Call.Next.fetch_add(1);
    if (task >= Call.Tasks.size()) break;
    const TSquareCall::TTask& t = Call.Tasks[task];
    if (t.Chunk >= 0) {
      Call.PackChunk(static_cast<size_t>(t.Chunk));
      continue;
    }
    const int32_t count = std::min(Call.Plan.Rows, Call.Plan.n - t.C0);
    int32_t stored = 0;
    if (packed) {
      if (!PackedTask(Call, t)) break;
      // The group's columns are complete with its last slice.
      if (Call.Left[static_cast<size_t>(t.C0 / Call.Plan.Rows)].fetch_sub(1) == 1) stored = count;
    } else {
      for (int32_t c = t.C0; c < t.C0 + count && !Call.Stop.load(); ++c, ++stored)
        TSquareSteps::Column(Src, Call.Res, c + 1, Call.Norm);
    }
    Column = t.C0 + count;
    Call.Finished.fetch_add(stored);
    if (Call.LookDue()) Call.Wake.SetEvent();
  }
}

void TMatSq1ColThread::Execute() {
  try {
    internal::TSquareSteps::Column(SrcMat, ResMat, Column, Norm);
  } catch (...) {
    FFailed = true;
  }
  Terminate();
}

bool TMatrix::Square(TMatrix* MatRes, double Norm) const { return Square(MatRes, Norm, plat::CPUCount()); }

bool TMatrix::Square(TMatrix* MatRes, double Norm, int32_t NThreads) const {
  if (MatRes == nullptr || MatRes == this) return false;
  MatRes->Resize(FNCol, FNCol);
  if (NThreads <= 1) return internal::TSquareSteps::Serial(*this, MatRes, Norm);
  return internal::TSquareSteps::Threaded(*this, MatRes, Norm, NThreads);
}

bool internal::TSquareSteps::Serial(const TMatrix& Src, TMatrix* MatRes, double Norm) {
  const int32_t n = Src.FNCol;
  TSquarePlan plan;
  try {
    const int32_t m = Src.HasStorage() ? Src.FNRow : 0;
    const double bytes = sizeof(double) * (2.0 * n * m + 1.0 * n * n);
    plan.Prepare(Src.FMat.data(), static_cast<size_t>(Src.FStoreRows), n, m, bytes > WideFrom() ? WideRows : TaskRows);
    plan.PackTiles(0, plan.Tiles);
  } catch (const std::bad_alloc&) {
    plan.Pack.reset();  // the plain loop needs no pack
  }
  // The quotients of one group, in a block that the thread keeps between calls.
  std::unique_ptr<tiles::TScratch> block;
  double* buf = nullptr;
  if ((plan.Pack || plan.m == 0) && n > 0) try {
      block = std::make_unique<tiles::TScratch>(tiles::TScratch::slWork,
                                                static_cast<size_t>(std::min(plan.Rows, n)) * static_cast<size_t>(n));
      buf = block->data();
    } catch (const std::bad_alloc&) {
      block.reset();  // the plain loop needs no block of sums
    }
  const bool grouped = block != nullptr;
  // A group of plan.Rows columns (each packed column that passes serves that many sums) is
  // computed ahead; its columns are stored as the progress reaches them, so that a
  // cancelled call stores nothing beyond the columns it reported: one by one after each
  // feedback, otherwise together (in one pass over the result's lines) when the group or
  // the call ends.
  for (int32_t c0 = 0; c0 < n; c0 += plan.Rows) {
    if (Qel_qelbase::AbortMathProc) return false;
    const int32_t count = std::min(plan.Rows, n - c0);
    auto aborted = [] { return static_cast<bool>(Qel_qelbase::AbortMathProc); };
    if (grouped && !plan.Group(c0, count, c0, n, Norm, buf, aborted)) return false;
    try {
      int32_t stored = c0;  // the group's columns before this one are stored
      auto storeTo = [&](int32_t cb) {
        if (grouped && stored < cb) Store(plan, MatRes, stored, cb, c0, count, c0, n, buf);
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
          Column(&Src, MatRes, i + 1, Norm);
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

void internal::TSquareCall::PlanTasks() {
  const int32_t n = Plan.n;
  // Without the pack a task is a whole group, column after column. The slices that cross
  // the diagonal are half as wide: as the last tasks, they set how unevenly the workers end.
  const bool packed = static_cast<bool>(Plan.Pack);
  const int32_t rows = Plan.Rows, groups = (n + rows - 1) / rows;
  Left = std::make_unique<std::atomic<int32_t>[]>(static_cast<size_t>(groups));
  for (int32_t g = 0; g < groups; ++g) {
    const int32_t c0 = g * rows;
    int32_t slices = 0;
    for (int32_t ja = c0, jb; ja < n; ja = jb, ++slices) {
      jb = !packed ? n : std::min(n, ja + (ja < c0 + rows ? TaskCols / 2 : TaskCols));
      Tasks.push_back({c0, ja, jb});
    }
    Left[static_cast<size_t>(g)].store(slices);
  }
  if (!packed) return;
  const size_t chunks = Plan.Chunks();
  TileNext = std::make_unique<std::atomic<size_t>[]>(chunks);
  TileDone = std::make_unique<std::atomic<size_t>[]>(chunks);
  for (size_t k = 0; k < chunks; ++k) {
    TileNext[k].store(0);
    TileDone[k].store(0);
  }
  // The cells summed by a task that crosses the diagonal (those below it are skipped).
  auto cells = [&](const TTask& t) {
    int64_t sum = 0;
    for (int32_t j = t.Ja; j < t.Jb; ++j) sum += std::clamp(j - t.C0 + 1, 0, std::min(rows, n - t.C0));
    return sum;
  };
  for (size_t k = 0; k < chunks; ++k) Tasks.push_back({0, 0, 0, static_cast<int32_t>(k)});
  auto key = [&](const TTask& t) {
    if (t.Chunk >= 0) return std::tuple<bool, int64_t, int32_t>{false, t.Chunk, -1};
    const bool crossing = t.Ja < t.C0 + rows;
    return std::tuple<bool, int64_t, int32_t>{crossing, crossing ? -cells(t) : t.Ja / rows, t.C0};
  };
  std::stable_sort(Tasks.begin(), Tasks.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
}

namespace internal {
namespace {

// The calling thread's side of a threaded Square: it hands the workers' jobs to the pool,
// looks at them between their tasks (carrying their progress over and passing on a
// cancellation) and retires them. Whatever ends the call, also an exception from the
// feedback procedure, no job outlives it: the destructor closes the counter and waits for
// every job before the call's shared state is freed.
class TSquareRun {
 public:
  TSquareRun(TSquareCall& Call, const TMatrix& Src, int32_t Workers)
      : FCall(Call), FSrc(Src), FJobs(static_cast<size_t>(std::max(Workers, 0))) {}
  ~TSquareRun() {
    FCall.Stop.store(true);
    FCall.Gate.SetEvent();
  }
  TSquareRun(const TSquareRun&) = delete;
  TSquareRun& operator=(const TSquareRun&) = delete;

  // The first look comes before the jobs start, so that none of them waits for it while
  // the later ones are still being handed out: a call cancelled at the first look lets its
  // jobs compute their first columns only (each job is handed its own, computed alone only
  // then; the counter hands out all columns in groups, longest first), and any other call
  // lets each job take tasks as soon as it runs. False when a job cannot be started.
  bool FirstLookAndStart() {
    if (Qel_qelbase::MathFeedBackProc) Qel_qelbase::MathFeedBackProc(Qel_qelbase::ProcStat);
    if (Qel_qelbase::AbortMathProc) {
      FCall.FirstColumnsOnly = true;
      FCall.Stop.store(true);
    }
    FCall.Gate.SetEvent();
    FFirstLook = false;
    for (size_t i = 0; i < FJobs.size(); ++i) {
      try {
        FBatch.Start([this, i] { RunJob(FJobs[i], static_cast<int32_t>(i) + 1); });
        FJobs[i].Started = true;
      } catch (const std::exception&) {
        return false;
      }
    }
    return true;
  }

  // Looks at the workers until they are done or the call ends: true when every column is
  // stored. Healthy is false when a job could not be started.
  bool Supervise(bool Healthy) {
    using Qel_qelbase::MathFeedBackProc;
    using Qel_qelbase::ProcStat;
    FResult = Healthy;
    if (FCall.Stop.load()) {  // cancelled at the first look
      Retire();
      return false;
    }
    for (;;) {
      FCall.Look();
      CarryProgress();
      if (MathFeedBackProc) MathFeedBackProc(ProcStat);
      // Cancelled, or a job could not be started or has failed: no further columns; the
      // running ones finish theirs.
      if (Qel_qelbase::AbortMathProc || !FResult || FCall.Stop.load()) {
        if (!FFirstLook) FCall.Hurry.store(true);
        FCall.Stop.store(true);
        FCall.Gate.SetEvent();
        Retire();
        return false;
      }
      if (FFirstLook) {
        FCall.Gate.SetEvent();
        FFirstLook = false;
      }
      if (AllDone()) {
        Retire();
        if (MathFeedBackProc) MathFeedBackProc(ProcStat);
        return FResult;
      }
      FCall.Wake.WaitFor(PollMilliseconds);
    }
  }

 private:
  struct TJob {
    bool Started = false;
    bool Failed = false;
    std::atomic<bool> Returned{false};
  };
  TSquareCall& FCall;
  const TMatrix& FSrc;
  std::vector<TJob> FJobs;
  bool FFirstLook = true;
  bool FResult = true;
  pool::TBatch FBatch;  // last: its end waits for the jobs, before the rest goes

  void RunJob(TJob& Job, int32_t FirstColumn) {
    int32_t column = FirstColumn;
    try {
      TSquareSteps::Work(FCall, &FSrc, column);
    } catch (...) {
      Job.Failed = true;
      FCall.Stop.store(true);
    }
    Job.Returned.store(true);
    FCall.Wake.SetEvent();
  }
  bool AllDone() const {
    for (const TJob& job : FJobs)
      if (job.Started && !job.Returned.load()) return false;
    return true;
  }
  void CarryProgress() {
    const int32_t finished = FCall.Finished.exchange(0);
    if (finished > 0) Qel_qelbase::ProcStat += finished;
  }
  // Waits for every job, then carries their progress over; a failed job fails the call.
  void Retire() {
    FBatch.Wait();
    for (const TJob& job : FJobs)
      if (job.Failed) FResult = false;
    CarryProgress();
  }
};

}  // namespace
}  // namespace internal

bool internal::TSquareSteps::Threaded(const TMatrix& Src, TMatrix* Res, double Norm, int32_t NThreads) {
  const int32_t n = Src.FNCol;
  TSquareCall call;
  try {
    call.Plan.Prepare(Src.FMat.data(), static_cast<size_t>(Src.FStoreRows), n, Src.HasStorage() ? Src.FNRow : 0,
                      TaskRows);
  } catch (const std::bad_alloc&) {
    call.Plan.Pack.reset();  // the workers fall back to the plain dot products
  }
  call.Res = Res;
  call.Norm = Norm;
  try {
    call.PlanTasks();
  } catch (const std::bad_alloc&) {
    return false;
  }
  TSquareRun run(call, Src, std::min(NThreads, n));
  return run.Supervise(run.FirstLookAndStart());
}

}  // namespace Qel_matrix
