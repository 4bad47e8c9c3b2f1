// Register tiles for the dense kernels of qelnumerics (products, Square, cross products).
// Internal: not part of the public interface.
//
// Every cell is one running sum, formed term by term in ascending index order. Where the
// kernels fuse (Fused: the sets chosen only on a processor with fused multiply-add, AVX2
// and AVX-512), each term is one fused multiply-add, `acc = fma(x, y, acc)`, one rounding
// per term; SSE2's kernels take one rounding for the product and one for the addition,
// exactly as the plain loop `acc += x * y` forms it (the build never contracts a product and
// a sum on its own: every fused operation is written as one). The vector lanes hold
// different cells, never parts of one sum, so every set of one kind gives the same bits.
//
// Each instruction set is described once, by its shape (the sizes of its tiles); its
// kernels are built from the shape into one table (tiles_table.h), and the table of the
// best set the processor has is chosen once; ForceIsa switches to a lesser one (for tests
// that compare the paths).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/plat_export.h"

QEL_TEST_API_BEGIN

namespace qelnumerics_internal::tiles {

enum TIsa : int { isaSSE2 = 0, isaAVX2 = 1, isaAVX512 = 2 };

// The sizes an instruction set's kernels are built from.
struct TShape {
  int Width;           // doubles per vector
  int TileCols;        // columns of the register tiles of the products; columns per tile of a pack
  int TileRowVectors;  // vectors of rows in the register tile of the products and cross products
  int RowVectors;      // vectors of running sums that RowSub keeps in registers
  int CholRowVectors;  // vectors of rows in the register tile of CholDots
  // Whether each term is one fused multiply-add (c = fma(a, b, c), c = fma(-a, b, c) for a
  // subtracted term) rather than a rounded product and then an addition.
  bool Fused = false;
  // Whether Gemm asks for the cells of its next register tile of C while it works on one
  // (they lie in other lines of the memory, one column of the tile apart from the next).
  bool PrefetchTiles = false;
  // Whether the products and cross products take the tiles of columns by groups that fill
  // the second-level cache, each tile of rows meeting all of a group's in turn (the rows
  // then stay in the first-level cache), rather than a tile of columns meeting every tile
  // of rows.
  bool GroupColumns = false;
  // Rows of the register tile of the products and the cross products (the products that
  // read their rows in place take as many vectors as divide those rows, two at least); of
  // CholDots.
  constexpr int TileRows() const { return TileRowVectors * Width; }
  constexpr int CholTileRows() const { return CholRowVectors * Width; }
};

// By TIsa: SSE2 has 16 vector registers of 2 doubles, AVX2 16 of 4, AVX-512 32 of 8. The
// more vectors of rows a tile has, the more products each broadcast value serves. AVX2's
// 12 x 4 tile of the products and cross products takes all 16 registers (12 sums, three
// vectors of rows and the broadcast value: a fused term needs no register for its
// product): on a Zen 3 core, before the kernels fused, it kept a few percent ahead of the
// 8 x 4 tile where one operand streams from the second-level cache (the products, LU's
// updates, Square), and Gemm's requests for its next tile of C gained a few percent more;
// the tiles of columns go by groups (GroupColumns), which helped the products, the
// inversion and Square but not LU's updates, whose tiles of C keep going down their
// columns. Gemm goes by groups only where one group holds all its columns: on an Intel core
// with fused multiply-add and a 2 MiB second-level cache, a 1000 x 1000 product by groups
// took 3-5 % longer than going down the columns, while the determinant took 4-5 % longer
// when LU's narrow products, whose columns fit one group, went down the columns too. 8 x 6
// tiles measured the same as 12 x 4 there. CholDots takes the 12 x 4 tile too. The AVX2 and
// AVX-512 sets fuse (Fused), and are chosen only where the processor has fused multiply-add
// (tiles.cpp).
constexpr TShape Shapes[3] = {
    {.Width = 2, .TileCols = 4, .TileRowVectors = 2, .RowVectors = 8, .CholRowVectors = 3},
    {.Width = 4,
     .TileCols = 4,
     .TileRowVectors = 3,
     .RowVectors = 8,
     .CholRowVectors = 3,
     .Fused = true,
     .PrefetchTiles = true,
     .GroupColumns = true},
    {.Width = 8, .TileCols = 8, .TileRowVectors = 3, .RowVectors = 8, .CholRowVectors = 3, .Fused = true},
};

// Whether the kernels of Isa form each term with one fused multiply-add.
constexpr bool Fused(TIsa Isa) { return Shapes[Isa].Fused; }
// c + a b and c - a b as the kernels of Isa form a term: one rounding where they fuse,
// else the product's and the sum's. For the plain loops beside the kernels (the cells a
// kernel leaves to them must come out as the kernel would form them). A NaN a is not
// negated: the processor's fused negative multiply-add passes a NaN on as it is.
inline double MulAdd(TIsa Isa, double c, double a, double b) { return Fused(Isa) ? std::fma(a, b, c) : c + a * b; }
inline double MulSub(TIsa Isa, double c, double a, double b) {
  return Fused(Isa) ? std::fma(std::isnan(a) ? a : -a, b, c) : c - a * b;
}

// The tallest register tile of any set: packs reach this far past their rows.
constexpr int TallestTile = [] {
  int rows = 0;
  for (const TShape& s : Shapes) rows = std::max({rows, s.TileRows(), s.CholTileRows()});
  return rows;
}();
static_assert([] {
  for (const TShape& s : Shapes)
    if (s.TileRowVectors < 2) return false;
  return true;
}());

// The sizes the kernels block their work by: the caches of the processor they run on (in
// bytes) and the blocks chosen from them. The results' bits never depend on them: blocks
// only split the work, and every sum continues from one block to the next in its order.
struct TMachineSizes {
  size_t Level1;  // a core's first-level data cache
  size_t Level2;  // a core's second-level cache
  size_t Shared;  // the largest cache, which the cores share
  // The depth of a packed panel of the products: a panel of the widest tile's columns
  // fills a third of Level1 (a multiple of 8, at least the columns of an LU panel).
  int32_t PanelDepth;
  // The rows of A packed per block of the products: a block of PanelDepth fills 3/8 of
  // Level2 (a multiple of every set's TileRows).
  int32_t BlockRows;
};
// The widest tile's columns, and the bounds of the blocks whatever the caches.
constexpr int32_t WidestTileCols = [] {
  int cols = 0;
  for (const TShape& s : Shapes) cols = std::max(cols, s.TileCols);
  return cols;
}();
constexpr int32_t MinPanelDepth = 64, MaxPanelDepth = 2048, BlockRowsStep = 24, MaxBlockRows = 2400;
static_assert([] {
  for (const TShape& s : Shapes)
    if (BlockRowsStep % s.TileRows() != 0) return false;
  return true;
}());

// The blocks for the caches Level1, Level2, Shared.
constexpr TMachineSizes SizesForCaches(size_t Level1, size_t Level2, size_t Shared) {
  size_t depth = Level1 / 3 / (WidestTileCols * sizeof(double)) / 8 * 8;
  depth = std::clamp<size_t>(depth, MinPanelDepth, MaxPanelDepth);
  size_t rows = Level2 / 8 * 3 / (depth * sizeof(double)) / BlockRowsStep * BlockRowsStep;
  rows = std::clamp<size_t>(rows, BlockRowsStep, MaxBlockRows);
  return {.Level1 = Level1,
          .Level2 = Level2,
          .Shared = Shared,
          .PanelDepth = static_cast<int32_t>(depth),
          .BlockRows = static_cast<int32_t>(rows)};
}

// The sizes taken when the processor tells nothing: the machine the kernels were measured on.
constexpr TMachineSizes FallbackSizes = {.Level1 = size_t{48} << 10,
                                         .Level2 = size_t{1} << 20,
                                         .Shared = size_t{32} << 20,
                                         .PanelDepth = 256,
                                         .BlockRows = 192};
static_assert(SizesForCaches(FallbackSizes.Level1, FallbackSizes.Level2, FallbackSizes.Shared).PanelDepth ==
                  FallbackSizes.PanelDepth &&
              SizesForCaches(FallbackSizes.Level1, FallbackSizes.Level2, FallbackSizes.Shared).BlockRows ==
                  FallbackSizes.BlockRows);

// The sizes in use, found once: QEL_CACHE_SIZES when it holds three sizes (first-level,
// second-level and shared cache, in bytes or with K, M or G, as in "32K,1M,16M"), else the
// caches the system or the processor reports, else FallbackSizes.
const TMachineSizes& MachineSizes();
// The three sizes of Text as QEL_CACHE_SIZES gives them; false (Sizes unchanged) when Text
// is not three sizes of at least 1K each.
bool ParseCacheSizes(const char* Text, TMachineSizes& Sizes);

// Columns of the Cholesky factor found together, a row in each vector lane (CholColumns).
constexpr int32_t CholGroup = 8;

// A work block of Count doubles (contents undefined), starting on a cache line, for one
// call of a dense kernel. The thread keeps its blocks between calls up to KeptScratchLimit
// bytes in all, so that repeated calls of everyday sizes (a 1000 x 1000 inversion, the
// covariances of 50 columns of 1e5 rows) do not fault fresh pages in, which costs more than
// the work on some systems (on a loaded virtual machine, ten times the work of that
// covariance); a block that would pass the limit is given back when it is released. A
// block already in use on the thread (a kernel called from a progress handler) gives way
// to a fresh one. Throws std::bad_alloc.
constexpr size_t KeptScratchLimit = size_t{64} << 20;

class TScratch {
 public:
  enum TSlot { slWork = 0, slSolve = 1, slPack = 2, slRows = 3, slCols = 4 };
  TScratch(TSlot Slot, size_t Count);
  ~TScratch();
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;
  double* data() const { return FData; }

 private:
  int FKept = -1;  // the slot of the thread's block, when this one holds it
  std::vector<double> FOwn;
  double* FData = nullptr;
};

// Bytes of work blocks the calling thread keeps between calls.
size_t KeptScratchBytes();

// The best instruction set this processor runs.
TIsa BestIsa();
// The instruction set the kernels use now.
TIsa ActiveIsa();
// Makes the kernels use Isa; false (and no change) when the processor lacks it.
bool ForceIsa(TIsa Isa);
// Back to BestIsa.
void ResetIsa();

// The kernels of the active set, or of Isa: the table of tiles_table.h.
struct TKernels;
const TKernels& Kernels(TIsa Isa);

// acc[q] -= coef[k] * X[k * ldx + q] for k = k0 .. k1 - 1 in turn, for q < width: the
// running sums of a substitution, one row against the rows before or after it.
void RowSub(const double* coef, const double* X, size_t ldx, size_t k0, size_t k1, double* acc, size_t width);

// The Cholesky decomposition's kernels (TMatrix::CholeskyDecomp), over the rows of the
// factor L packed in tiles of CrossLanes(Isa) rows. Tile t holds the first (t + 1) lanes
// entries of its rows (the others are not needed: L[p][k] is 0 for k > p), from
// CholTileAt(lanes, t) on: row p keeps L[p][k] at
// P[CholTileAt(lanes, p / lanes) + k * lanes + p % lanes]. The pack holds
// CholPackSize(Isa, n) doubles (a register tile may reach past the last row). Isa is fixed
// by the caller for the whole decomposition.
inline size_t CholTileAt(size_t Lanes, size_t t) { return Lanes * Lanes * (t * (t + 1) / 2); }
size_t CholPackSize(TIsa Isa, size_t n);
// C (cell (p, i) at C[(p - p0) + (i - c0) * ldc]) continues its sums over k = k0 .. k1 - 1
// of L[i][k] * L[p][k], for p0 <= p < p1 and c0 <= i < c0 + count, k1 <= p0 = c0 (a
// multiple of CholGroup); cells with p < i may be formed or not. With Fresh the sums start
// from 0 instead (C's cells need not hold anything).
void CholDots(TIsa Isa, const double* P, int32_t p0, int32_t p1, int32_t c0, int32_t count, int32_t k0, int32_t k1,
              double* C, size_t ldc, bool Fresh = false);
// Columns s0 .. s0 + g - 1 (g <= CholGroup) of L for the rows p0 .. p1 - 1 (p0 a multiple
// of CholGroup), into the pack: for i = 0 .. g - 1 in turn, dot := C[(p - p0) + i * ldc],
// then dot += Lik[G i + k] * L[p][s0 + k] for k = 0 .. i - 1 (G = CholGroup,
// Lik[G i + k] = L[s0 + i][s0 + k]), and L[p][s0 + i] := (A[(p - p0) + i * lda] - dot) / Diag[i].
void CholColumns(TIsa Isa, const double* C, size_t ldc, const double* A, size_t lda, const double* Lik,
                 const double* Diag, int32_t g, int32_t p0, int32_t p1, double* P, int32_t s0);
// The columns k0 .. k1 - 1 of the packed factor for the rows p0 .. p1 - 1, each row's
// entries side by side: Rows[p * ldr + k] := L[p][k] for k0 <= k < min(k1, p). With Stream
// the rows go past the caches where they can (for cells not read again soon).
void CholRows(TIsa Isa, const double* P, int32_t k0, int32_t k1, int32_t p0, int32_t p1, double* Rows, size_t ldr,
              bool Stream = false);

// C (m x p, column by column, leading dimension ldc) := op(A) op(B), op(A) being m x k
// with cell (r, i) at A[r * ars + i * acs] and op(B) k x p with cell (i, c) at
// B[i * brs + c * bcs]. Every cell is summed over i in ascending order from 0. With Add
// the sums continue from the values in C; with Negate every term is subtracted instead
// (c -= a b, in the same order).
void Gemm(int32_t m, int32_t p, int32_t k, const double* A, size_t ars, size_t acs, const double* B, size_t brs,
          size_t bcs, double* C, size_t ldc, bool Add = false, bool Negate = false);

// C (m x p, column by column, leading dimension ldc) continues its sums over
// i = k0 .. k1 - 1 of A(r, i) B(i, c), A(r, i) at A[r * ars + i * acs] and B's p columns
// packed by CrossPack (same Isa, len >= k1 rows): one pack serves every range of depths.
// Rows of A that lie side by side (ars 1), 16, 32, 48, 64 or 96 of them (acs = m), are read
// where they are; others are packed a block at a time.
// With Negate every term is subtracted (c -= a b), in the same order. With Fresh the sums
// start from 0 instead of C's values (C need not be set).
void GemmPacked(TIsa Isa, int32_t m, int32_t p, int32_t k0, int32_t k1, const double* A, size_t ars, size_t acs,
                const double* P, int32_t len, double* C, size_t ldc, bool Negate, bool Fresh = false);

// The cross products of the columns of one matrix (Square). The columns are packed once
// into tiles of CrossLanes(Isa) columns, each tile over the full depth, and any group of
// CrossGroup columns then takes its dot products from the shared pack, on any thread.
// Isa is fixed by the caller for the whole call.
constexpr int32_t CrossGroup = 24;
static_assert([] {
  for (const TShape& s : Shapes)
    if (CrossGroup % s.TileRows() != 0 || CrossGroup % s.TileCols != 0) return false;
  return true;
}());
inline size_t CrossLanes(TIsa Isa) { return static_cast<size_t>(Shapes[Isa].TileCols); }
// Tiles of the pack for n columns (the last one padded with zero columns).
size_t CrossTiles(TIsa Isa, size_t n);
// Packs tiles t0 .. t1 - 1 of the n columns of X (len rows, column stride ldx) at P, which
// holds CrossTiles(Isa, n) * CrossLanes(Isa) * len doubles. With Shift, column c is packed
// less Shift[c] (x - Shift[c], one rounding); with Shift2 as well, as (x - Shift[c]) -
// Shift2[c], two roundings. With Sums, Sums[c] continues its sum of the values packed for
// column c, in row order, one rounding per addition.
void CrossPack(TIsa Isa, const double* X, size_t ldx, size_t len, size_t n, size_t t0, size_t t1, double* P,
               const double* Shift = nullptr, double* Sums = nullptr, const double* Shift2 = nullptr);
// C (count x (j1 - j0), column by column, leading dimension count) continues its sums over
// the rows k0 .. k1 - 1: cell (r, j) the dot product of the columns c0 + r and j0 + j
// (0-based), for the cells with j0 + j >= c0 + r only. c0 is a multiple of CrossGroup,
// count any (a multiple of CrossGroup uses the tiles best), j0 a multiple of CrossGroup from
// c0 on and j1 <= n. With Fresh the sums start from 0 instead (C's cells need not hold
// anything; the cells of register tiles wholly below the diagonal are then left as they are).
void CrossDots(TIsa Isa, const double* P, int32_t len, int32_t j0, int32_t j1, int32_t c0, int32_t count, int32_t k0,
               int32_t k1, double* C, bool Fresh = false);
// The same against all columns from c0 on (j0 = c0, j1 = n).
inline void CrossDots(TIsa Isa, const double* P, int32_t len, int32_t n, int32_t c0, int32_t count, int32_t k0,
                      int32_t k1, double* C) {
  CrossDots(Isa, P, len, c0, n, c0, count, k0, k1, C);
}
// The cross products of a whole block of columns at once, for the covariances: C (m x m,
// column by column, leading dimension m) gets in cell (c, j), c <= j, the sum over the rows
// r = 0 .. len - 1 in ascending order of (X(r, c) - s_c) (X(r, j) - s_j), formed as the
// plain loop `acc += x * y` forms it, X(r, c) at X[r + c * ldx] and s_c = Shift[c] (0
// without Shift; x - s is one rounding, as the plain loop's). The cells below the diagonal
// are left as they are. The rows go through the register tiles a panel at a time, so that
// the pack stays in the cache however long the columns are. With ShiftedSums,
// ShiftedSums[c] continues its sum over the rows in ascending order of X(r, c) - s_c, as
// the plain loop `sum += x - s` forms it, taken on the same pass. With Shift2 (and Shift),
// every value is taken as (X(r, c) - s_c) - Shift2[c], two roundings, as a column centred
// by its mean and then by the mean of its residuals is. Throws std::bad_alloc.
void CrossProducts(const double* X, size_t ldx, size_t len, size_t m, const double* Shift, double* C,
                   double* ShiftedSums = nullptr, const double* Shift2 = nullptr);

// C[i] := C[i] / Norm for i < count, each by one correctly rounded division, as the scalar
// division rounds it: the finished sums of CrossDots scaled for storing, and the rows of a
// back substitution divided by their diagonal.
void CrossDivide(TIsa Isa, double* C, size_t count, double Norm);

// Per-pixel reductions over planes of values (the layers and time slots of TMat4D). For
// each i < n the planes Planes[0 .. Count) are taken in the order given, one operation per
// value as the plain loop does it, so every pixel's result is the same on every
// instruction set:
enum class TPlaneOp {
  Sum,     // A[i] += x
  Max,     // A[i] := x when x > A[i]
  Min,     // A[i] := x when x < A[i]
  Shifted  // d := x - A[i] (A holds the shifts); B[i] += d; C[i] += d * d
};
void PlaneRun(TPlaneOp Op, const double* const* Planes, size_t Count, size_t n, double* A, double* B = nullptr,
              double* C = nullptr);

// The LU decomposition's kernels (TMatrix's Crout). The row of the pivot among count
// rows: the last i with the largest scale[i] |x[i]| (NaNs never chosen, a value of 0
// chosen as the largest when nothing is greater); count when every value is a NaN.
size_t LuPivot(TIsa Isa, const double* x, const double* scale, size_t count);
// One column of count cells for the row scales: Big[r] := |col[r]| where that is larger;
// false when a cell is a NaN or an infinity.
bool LuScaleColumn(TIsa Isa, const double* col, size_t count, double* Big);

// The trailing update of a panel of w columns (w <= MinPanelDepth, which every PanelDepth
// allows): LuPackL packs the m rows
// of L (cell (r, i) at A[r + i * lda]) once into ap, which holds (m + TallestTile) * w
// doubles; LuUpdate then takes any block of p columns: C (m x p, leading dimension ldc)
// -= L U, U (w x p) with cell (i, c) at B[i * ldb + c], each cell subtracting its terms in
// ascending order of i (c -= l u, as Gemm with Negate). bp holds (p + TallestTile) * w
// doubles. Isa is fixed by the caller for both.
void LuPackL(TIsa Isa, const double* A, size_t lda, int32_t m, int32_t w, double* ap);
void LuUpdate(TIsa Isa, const double* ap, int32_t m, int32_t w, const double* B, size_t ldb, int32_t p, double* C,
              size_t ldc, double* bp);

}  // namespace qelnumerics_internal::tiles

QEL_TEST_API_END
