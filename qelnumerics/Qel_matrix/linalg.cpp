// TMatrix: scalar and element-wise arithmetic, products, norms, LU decomposition,
// determinant, inversion, Cholesky decomposition, hat matrix, differences, balancing, and
// the module's singular value decomposition. Works on the cells through the storage
// interface of TMatrix (columns of contiguous cells) and its element access.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <vector>

#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_matrix/kernels.h"
#include "qelnumerics/Qel_vector.h"
#include "qelnumerics/Qel_matrix/svd.h"
#include "qelnumerics/internal/inverse.h"
#include "qelnumerics/internal/tiles.h"

namespace Qel_matrix {

using Qel_vector::TVector;
namespace tiles = qelnumerics_internal::tiles;

namespace {

// ---- Matrix product kernel --------------------------------------------------------------------
// C (m x p, column by column, leading dimension ldc) := op(A) · op(B), op(A) m x k and
// op(B) k x p, op either the matrix or its transpose. Every cell is summed over k in index
// order from 0, as the plain triple loop would; the register tiles of the processor's
// instruction set do the work (qelnumerics/internal/tiles.h).
void Gemm(bool TransA, bool TransB, int32_t m, int32_t p, int32_t k, const double* A, size_t lda, const double* B,
          size_t ldb, double* C, size_t ldc) {
  qelnumerics_internal::tiles::Gemm(m, p, k, A, TransA ? lda : 1, TransA ? 1 : lda, B, TransB ? ldb : 1,
                                    TransB ? 1 : ldb, C, ldc);
}

// ---- Crout decomposition --------------------------------------------------------------------------
// The n x n cells a (column by column) are decomposed in place, column after column: each
// column first receives the updates of the columns before it, in their order, then its
// pivot is chosen as the row with the largest scaled magnitude (a later row winning a tie),
// rows are exchanged across all columns, a pivot below 1e-100 becomes 1e-100, and the
// entries below the pivot are divided by it. The columns go in panels (right looking): a
// panel's columns take each other's updates by halves, one column at a time only within
// leaves of CroutLeaf columns, and once the panel is done its updates go to every cell right
// of it at once through the register tiles. Every
// cell still receives its updates one by one, in ascending order of the earlier column and
// with the same roundings as one column at a time.

enum TCroutResult { crDone, crSingular, crCancelled };

constexpr int32_t CroutBlock = 64;
// Columns (rows of U) below which a panel's halves stop going through the register tiles.
constexpr int32_t CroutLeaf = 16;

// Column aj receives the updates of columns k0..k1 - 1 (in that order): for each k,
// aj[i] -= a[k][i] * aj[k] for i > k, aj[k] being final by then. The rows up to k1 take
// theirs one by one; the rows below then run through all of them at once, several rows per
// vector (tiles::RowSub), every cell still seeing its updates one by one in ascending k.
void UpdateColumn(double* aj, const double* a, size_t ld, int32_t k0, int32_t k1, int32_t n) {
  for (int32_t i = k0 + 1; i < k1; ++i) {
    double v = aj[i];
    for (int32_t k = k0; k < i; ++k) v -= a[static_cast<size_t>(k) * ld + static_cast<size_t>(i)] * aj[k];
    aj[i] = v;
  }
  if (k1 > k0 && n > k1)
    tiles::RowSub(aj, a + k1, ld, static_cast<size_t>(k0), static_cast<size_t>(k1), aj + k1,
                  static_cast<size_t>(n - k1));
}

// Row j is exchanged with row Perm[j] for j = p0..p1 - 1 in turn, in the columns c0..c1 - 1.
// Several columns go side by side, so that their scattered rows are fetched together.
void ExchangeRows(double* a, size_t ld, const int32_t* Perm, int32_t c0, int32_t c1, int32_t p0, int32_t p1) {
  constexpr int32_t group = 8;
  int32_t c = c0;
  for (; c + group <= c1; c += group) {
    double* cc = a + static_cast<size_t>(c) * ld;
    for (int32_t j = p0; j < p1; ++j) {
      const size_t r = static_cast<size_t>(Perm[j]), s = static_cast<size_t>(j);
      if (r == s) continue;
      for (size_t g = 0; g < static_cast<size_t>(group); ++g) std::swap(cc[g * ld + r], cc[g * ld + s]);
    }
  }
  for (; c < c1; ++c) {
    double* cc = a + static_cast<size_t>(c) * ld;
    for (int32_t j = p0; j < p1; ++j) std::swap(cc[Perm[j]], cc[j]);
  }
}

// Rows r0..r1 - 1 of U (row i at urows + i * m, m columns), which have received the
// updates of the rows before r0, each less the rows above it from r0 on: row i -= L[i][k]
// row k for k = r0..i - 1 in turn, L[i][k] at lrows[i * w + k]. Halves go in turn
// (recursively, down to CroutLeaf rows): the lower half takes all of the upper half's
// rows at once through the register tiles, then the rows of a leaf take each other's
// through tiles::RowSub in chunks of columns that stay in the first-level cache.
void SolveRowsOfU(const double* lrows, size_t w, double* urows, size_t m, size_t r0, size_t r1) {
  if (r1 - r0 > static_cast<size_t>(CroutLeaf)) {
    const size_t mid = r0 + (r1 - r0) / 2 / 8 * 8;
    SolveRowsOfU(lrows, w, urows, m, r0, mid);
    // Column q of U as a row of C: C(q, i - mid) = U[i][q], less U[k][q] L[i][k].
    tiles::Gemm(static_cast<int32_t>(m), static_cast<int32_t>(r1 - mid), static_cast<int32_t>(mid - r0), urows + r0 * m,
                1, m, lrows + mid * w + r0, 1, w, urows + mid * m, m, true, true);
    SolveRowsOfU(lrows, w, urows, m, mid, r1);
    return;
  }
  constexpr size_t chunk = 128;
  for (size_t q0 = 0; q0 < m; q0 += chunk) {
    const size_t width = std::min(chunk, m - q0);
    for (size_t i = r0 + 1; i < r1; ++i) tiles::RowSub(lrows + i * w, urows + q0, m, r0, i, urows + i * m + q0, width);
  }
}

// The columns of one decomposition (Crout), with its row scales, row exchanges and parity;
// Singular tells whether a pivot fell below 1e-100.
struct TCroutPanel {
  double* a;
  int32_t n;
  double* Scale;
  int32_t* Perm;
  int32_t& Parity;
  tiles::TIsa Isa;
  bool Singular = false;
  double* col(int32_t j) const { return a + static_cast<size_t>(j) * static_cast<size_t>(n); }

  // Columns c0..c1 - 1 of the panel p0..p1 - 1, which have received the updates of the
  // panel's columns before c0, are factored over their rows c0..n - 1. Halves go in turn
  // (recursively, down to CroutLeaf columns): the left half is factored, the right half's
  // rows of U take the left half's updates one cell at a time, and its rows below them all
  // of the left half's updates at once through the register tiles (tiles::Gemm, in
  // ascending order of the earlier column). A row exchange is made at once across the
  // whole panel. Step is called before each column and cancels the work by returning false.
  template <typename TStep>
  bool Factor(int32_t p0, int32_t p1, int32_t c0, int32_t c1, TStep& Step) {
    if (c1 - c0 > CroutLeaf) {
      const int32_t mid = c0 + (c1 - c0) / 2 / 8 * 8;
      if (!Factor(p0, p1, c0, mid, Step)) return false;
      const size_t ld = static_cast<size_t>(n);
      for (int32_t j = mid; j < c1; ++j) UpdateColumn(col(j), a, ld, c0, mid, mid);
      if (n > mid)
        tiles::Gemm(n - mid, c1 - mid, mid - c0, col(c0) + mid, 1, ld, col(mid) + c0, 1, ld, col(mid) + mid, ld, true,
                    true);
      return Factor(p0, p1, mid, c1, Step);
    }
    for (int32_t j = c0; j < c1; ++j) {
      if (!Step()) return false;
      double* aj = col(j);
      UpdateColumn(aj, a, static_cast<size_t>(n), c0, j, n);
      // The last row of the largest scaled magnitude (a vector of rows at a time).
      const size_t found = tiles::LuPivot(Isa, aj + j, Scale + j, static_cast<size_t>(n - j));
      const int32_t imax = found < static_cast<size_t>(n - j) ? j + static_cast<int32_t>(found) : j;
      if (imax != j) {
        for (int32_t c = p0; c < p1; ++c) std::swap(col(c)[imax], col(c)[j]);
        Parity = -Parity;
        Scale[imax] = Scale[j];
      }
      Perm[j] = imax;
      if (std::fabs(aj[j]) < 1e-100) {
        aj[j] = 1e-100;
        Singular = true;
      }
      if (j + 1 < n) tiles::CrossDivide(Isa, aj + j + 1, static_cast<size_t>(n - j - 1), aj[j]);
    }
    return true;
  }
};

// Columns of the trailing update per block after the next panel: the block's columns stay
// in the second-level cache beside the pack of L from its update to its row exchanges.
constexpr int32_t CroutUpdateCols = 32;

// Doubles from a cache line on (every block of the work starts on one).
constexpr size_t WholeLines(size_t count) { return (count + 7) / 8 * 8; }

// The work block of Crout for n columns.
size_t CroutWork(int32_t n) {
  const size_t w = static_cast<size_t>(std::min(CroutBlock, n)), m = static_cast<size_t>(n);
  const size_t tall = static_cast<size_t>(tiles::TallestTile);
  return WholeLines(w * w) + 2 * WholeLines(w * m) + WholeLines(w * (m + tall)) +
         w * (static_cast<size_t>(std::max(CroutBlock, CroutUpdateCols)) + tall);
}

// The parts of Crout's work block: the panel's unit lower triangle (row i at lrows + i w),
// the rows of U right of the panel for this step and the next (row i at urows[s] + i m),
// and the packs of L and of a block of U (tiles::LuPackL, tiles::LuUpdate).
struct TCroutWork {
  double* lrows;
  double* urows[2];
  double* lpack;
  double* upack;
  TCroutWork(double* Work, int32_t n) {
    const size_t w = static_cast<size_t>(std::min(CroutBlock, n)), m = static_cast<size_t>(n);
    lrows = Work;
    urows[0] = lrows + WholeLines(w * w);
    urows[1] = urows[0] + WholeLines(w * m);
    lpack = urows[1] + WholeLines(w * m);
    upack = lpack + WholeLines(w * (m + static_cast<size_t>(tiles::TallestTile)));
  }
};

// The finished panel j0..j1 - 1 of Panel passes its updates to the columns j1..n - 1. With
// Exchanged they have received its row exchanges (Perm[j0..j1 - 1]) already, and the
// panel's rows of them (U) are in Work.urows[Slot]; otherwise they take the exchanges
// first and give U to the copy. The panel's own rows of those columns take the updates from that copy, laid out
// row by row, each row of U in turn less the rows above it through tiles::RowSub, every
// cell in ascending order; the rows below then take all the panel's updates through the
// register tiles (tiles::LuUpdate), L packed once, the copy of U serving as the right
// operand, a block of columns at a time. The first block is the next panel, which is
// factored as soon as it is up to date; every later block then takes the next panel's
// row exchanges at once, while its rows are still in the cache (they lie anywhere below
// the panel), and gives its rows of the next panel to the next step's copy of U
// (Work.urows[1 - Slot]), so that the next step finds both done. Without Whole the panel's rows of U
// stay in the copy only (no later step reads them). Work holds CroutWork(n) doubles.
// False when Step cancels the work.
template <typename TPanel, typename TStep>
bool UpdateTrailing(TPanel& Panel, int32_t j0, int32_t j1, bool Exchanged, bool Whole, const TCroutWork& Work, int Slot,
                    TStep& Step) {
  double* a = Panel.a;
  const int32_t n = Panel.n;
  const int32_t* Perm = Panel.Perm;
  const size_t ld = static_cast<size_t>(n), w = static_cast<size_t>(j1 - j0), m = static_cast<size_t>(n - j1);
  const size_t p0 = static_cast<size_t>(j0);
  double* lrows = Work.lrows;
  double* urows = Work.urows[Slot];
  double* nextU = Work.urows[1 - Slot];
  for (size_t i = 0; i < w; ++i)
    for (size_t k = 0; k < i; ++k) lrows[i * w + k] = a[(p0 + k) * ld + p0 + i];
  // Each column takes the panel's row exchanges, in the order they were found, and gives
  // its rows of the panel to the copy while it is at hand. The rows exchanged lie anywhere
  // below the panel: those of a later column are asked for ahead, so that their fetches
  // overlap.
  constexpr size_t ahead = 4;
  if (!Exchanged)
    for (size_t c = 0; c < m; ++c) {
      double* cc = a + (static_cast<size_t>(j1) + c) * ld;
      if (c + ahead < m)
        for (size_t j = p0; j < p0 + w; ++j) __builtin_prefetch(cc + ahead * ld + Perm[j], 1);
      for (size_t j = p0; j < p0 + w; ++j) std::swap(cc[Perm[j]], cc[j]);
      for (size_t i = 0; i < w; ++i) urows[i * m + c] = cc[p0 + i];
    }
  SolveRowsOfU(lrows, w, urows, m, 0, w);
  if (Whole)
    for (size_t c = 0; c < m; ++c) {
      double* dst = a + (static_cast<size_t>(j1) + c) * ld + p0;
      for (size_t i = 0; i < w; ++i) dst[i] = urows[i * m + c];
    }
  const tiles::TIsa isa = Panel.Isa;
  tiles::LuPackL(isa, a + p0 * ld + static_cast<size_t>(j1), ld, static_cast<int32_t>(m), static_cast<int32_t>(w),
                 Work.lpack);
  const int32_t j2 = std::min(j1 + CroutBlock, n);
  const size_t w2 = static_cast<size_t>(j2 - j1), m2 = static_cast<size_t>(n - j2);
  for (int32_t c0 = j1; c0 < n;) {
    const int32_t c1 = c0 == j1 ? j2 : std::min(c0 + CroutUpdateCols, n);
    tiles::LuUpdate(isa, Work.lpack, static_cast<int32_t>(m), static_cast<int32_t>(w), urows + (c0 - j1), m, c1 - c0,
                    a + static_cast<size_t>(c0) * ld + static_cast<size_t>(j1), ld, Work.upack);
    if (c0 == j1) {
      if (!Panel.Factor(j1, j2, j1, j2, Step)) return false;
    } else {
      ExchangeRows(a, ld, Perm, c0, c1, j1, j2);
      // Eight columns at a time, so that each row of the copy takes a whole line.
      constexpr size_t group = 8;
      size_t c = static_cast<size_t>(c0);
      for (; c + group <= static_cast<size_t>(c1); c += group) {
        const double* cc = a + c * ld + static_cast<size_t>(j1);
        double* dst = nextU + (c - static_cast<size_t>(j2));
        for (size_t i = 0; i < w2; ++i)
          for (size_t g = 0; g < group; ++g) dst[i * m2 + g] = cc[g * ld + i];
      }
      for (; c < static_cast<size_t>(c1); ++c) {
        const double* cc = a + c * ld + static_cast<size_t>(j1);
        double* dst = nextU + (c - static_cast<size_t>(j2));
        for (size_t i = 0; i < w2; ++i) dst[i * m2] = cc[i];
      }
    }
    c0 = c1;
  }
  return true;
}

// Scale is 1 / the largest magnitude of each row (changed as rows are exchanged); Perm[j]
// receives the row exchanged with row j; Parity flips with every exchange; Work holds
// CroutWork(n) doubles. Step is called before each column and cancels the work by returning
// false.
//
// A row exchange is made at once in the columns of the current panel; the columns right of
// it receive the exchanges of the panel after the previous panel's updates and before its
// own (block by block as the previous panel's updates leave them, see UpdateTrailing), and
// the columns of finished panels all later exchanges at the end. Every column sees the
// exchanges in the order they were found, so every cell sees the same rows in the same
// order as when each exchange is made across the whole matrix at once. Without Whole only
// U's diagonal and the parity come out right (all the determinant needs): L keeps its
// rows unexchanged and U's cells right of each panel stay in the work block.
template <typename TStep>
TCroutResult Crout(double* a, int32_t n, double* Scale, int32_t* Perm, int32_t& Parity, bool Whole, double* Work,
                   TStep&& Step) {
  const size_t ld = static_cast<size_t>(n);
  TCroutPanel panel{a, n, Scale, Perm, Parity, tiles::ActiveIsa()};
  // The first panel; each later one is factored within the previous one's trailing update.
  if (!panel.Factor(0, std::min(CroutBlock, n), 0, std::min(CroutBlock, n), Step)) return crCancelled;
  const TCroutWork work(Work, n);
  for (int32_t j0 = 0, slot = 0; j0 + CroutBlock < n; j0 += CroutBlock, slot = 1 - slot)
    if (!UpdateTrailing(panel, j0, j0 + CroutBlock, j0 > 0, Whole, work, slot, Step)) return crCancelled;
  // A finished panel is never read again: its columns take the exchanges of all later
  // panels now, column by column while the column is at hand.
  if (Whole)
    for (int32_t j0 = 0; j0 + CroutBlock < n; j0 += CroutBlock)
      ExchangeRows(a, ld, Perm, j0, j0 + CroutBlock, j0 + CroutBlock, n);
  return panel.Singular ? crSingular : crDone;
}

// 1 / the largest magnitude of each row of the n x n cells a; false when a row is all 0
// or a cell is not finite. With Copy the cells are copied there on the way (in part when
// the result is false).
bool RowScales(const double* a, int32_t n, std::vector<double>& Scale, double* Copy = nullptr) {
  std::vector<double> big(static_cast<size_t>(n), 0.0);
  const tiles::TIsa isa = tiles::ActiveIsa();
  // A NaN or an infinity makes every result of the elimination meaningless: the matrix is
  // refused as a singular one is. With Copy each column is measured and checked in the copy
  // just made, while it is in the cache.
  for (int32_t c = 0; c < n; ++c) {
    const size_t at = static_cast<size_t>(c) * static_cast<size_t>(n);
    if (Copy) std::copy_n(a + at, n, Copy + at);
    if (!tiles::LuScaleColumn(isa, Copy ? Copy + at : a + at, static_cast<size_t>(n), big.data())) return false;
  }
  Scale.resize(static_cast<size_t>(n));
  for (int32_t r = 0; r < n; ++r) {
    if (big[static_cast<size_t>(r)] == 0) return false;
    Scale[static_cast<size_t>(r)] = 1 / big[static_cast<size_t>(r)];
  }
  return true;
}

// One progress step of the long operations; false when the application asks to stop.
bool ProgressStep() {
  Qel_qelbase::AddProcStat(1);
  return !Qel_qelbase::AbortMathProc;
}

// ---- Eliminations that leave the range of a double ----
//
// Finite cells can still overflow in the elimination (rows near the largest double, or a
// sum of large terms). Every value the elimination forms reaches U's diagonal: an entry of
// L or U that is not finite makes each later term that uses it infinite or NaN (0 times
// infinity included), U's diagonal cell of its row or column takes such a term, and nothing
// brings an infinity back but a division by it, whose divisor lies on that diagonal. So a
// finite diagonal shows that nothing overflowed, and the factors are then used as they are,
// bit for bit. Otherwise the decomposition is made again on the rows scaled by powers of
// two to largest magnitudes in [0.5, 1): implicit row scaling picks the same pivots
// whatever the rows' scales, and every product, difference and quotient of the elimination
// scales with its row, so the factors of the scaled rows are those of the matrix itself,
// moved by powers of two; they are moved back at the end, where a value beyond the range
// is a failure and one below it is rounded once.

// Whether U's diagonal in the combined factors a (n x n, column by column) is finite.
bool DiagonalFinite(const double* a, size_t n) {
  for (size_t j = 0; j < n; ++j)
    if (!std::isfinite(a[j * n + j])) return false;
  return true;
}

// The row of the matrix that ends in each row of the factors after the exchanges Perm.
std::vector<int32_t> RowOrder(const int32_t* Perm, size_t n) {
  std::vector<int32_t> rows(n);
  std::iota(rows.begin(), rows.end(), 0);
  for (size_t j = 0; j < n; ++j) std::swap(rows[j], rows[static_cast<size_t>(Perm[j])]);
  return rows;
}

// The decomposition (Crout's, as RowScales and Crout make it, into a) of the n x n cells
// src with each row i scaled by 2^-Exponent[i], which brings its largest magnitude into
// [0.5, 1). src has no zero row and no cell that is not finite. crSingular also for a
// pivot below 1e-100 once moved back to its row's scale (the scaled pivot, tested against
// 1e-100 by Crout, refuses too a pivot below 1e-100 times up to twice its row's largest
// magnitude).
template <typename TStep>
TCroutResult CroutOfScaledRows(const double* src, int32_t n, double* a, std::vector<double>& Scale, int32_t* Perm,
                               int32_t& Parity, bool Whole, double* Work, TStep&& Step, std::vector<int>& Exponent) {
  const size_t m = static_cast<size_t>(n);
  std::vector<double> big(m, 0.0);
  for (size_t c = 0; c < m; ++c)
    for (size_t r = 0; r < m; ++r) big[r] = std::max(big[r], std::fabs(src[c * m + r]));
  Exponent.assign(m, 0);
  for (size_t r = 0; r < m; ++r) std::frexp(big[r], &Exponent[r]);
  for (size_t c = 0; c < m; ++c)
    for (size_t r = 0; r < m; ++r) a[c * m + r] = std::ldexp(src[c * m + r], -Exponent[r]);
  if (!RowScales(a, n, Scale)) return crSingular;
  Parity = 1;
  const TCroutResult result = Crout(a, n, Scale.data(), Perm, Parity, Whole, Work, Step);
  if (result != crDone) return result;
  const std::vector<int32_t> rows = RowOrder(Perm, m);
  for (size_t j = 0; j < m; ++j)
    if (std::fabs(std::ldexp(a[j * m + j], Exponent[static_cast<size_t>(rows[j])])) < 1e-100) return crSingular;
  return crDone;
}

// Parity times the product of U's diagonal in a (n x n, column by column) times
// 2^Exponent, rounded once: the partial product is kept as a fraction and a power of two,
// so that it neither overflows nor underflows on the way. Where the plain product stays in
// the normal range, its bits are the plain product's. Beyond the range: +-infinity.
double DiagonalProduct(int32_t Parity, const double* a, size_t n, long Exponent) {
  double fraction = Parity;
  long exponent = Exponent;
  for (size_t j = 0; j < n; ++j) {
    int e = 0;
    fraction = std::frexp(fraction * a[j * n + j], &e);
    exponent += e;
  }
  return std::ldexp(fraction, static_cast<int>(std::clamp(exponent, -4000L, 4000L)));
}

// ---- The steps of the inversion ----

// Rows of the forward substitution per block, and the pack of their factors (every
// instruction set packs at most SolveRows columns for SolveRows rows).
constexpr size_t SolveRows = 64;

// The work of one inversion of n x n cells, all reserved before anything is done (throws
// std::bad_alloc).
struct TInverseWork {
  explicit TInverseWork(size_t n)
      : Lu(tiles::TScratch::slWork, n * n),
        X(tiles::TScratch::slSolve, n * n),
        Pack(tiles::TScratch::slPack, std::max(CroutWork(static_cast<int32_t>(n)), SolveRows * n)),
        Scale(n),
        Perm(n),
        Diagonal(SolveRows * SolveRows) {}
  tiles::TScratch Lu, X, Pack;  // the factors, the solutions, and the packs of both steps
  std::vector<double> Scale;
  std::vector<int32_t> Perm;
  std::vector<double> Diagonal;  // a block's own factors, row by row (SolveRows apart)
};

// When the rows of a decomposition are scaled (CroutOfScaledRows).
enum TRescale {
  rsNever,     // the factors as the elimination leaves them, overflowed or not
  rsOverflow,  // when the elimination as it stands overflows
  rsAtOnce     // from the start
};

// Work.Lu := the LU decomposition of the n x n cells src, with its row exchanges in
// Work.Perm. Rows scaled as Rescale says, their exponents in Exponent, which stays empty
// otherwise. False when the matrix is singular or the application stops the work.
bool FactorForInverse(const double* src, size_t n, TInverseWork& Work, TRescale Rescale, std::vector<int>& Exponent) {
  const int32_t m = static_cast<int32_t>(n);
  int32_t parity = 1;
  if (Rescale != rsAtOnce) {
    if (!RowScales(src, m, Work.Scale, Work.Lu.data())) return false;
    const TCroutResult result =
        Crout(Work.Lu.data(), m, Work.Scale.data(), Work.Perm.data(), parity, true, Work.Pack.data(), ProgressStep);
    if (result == crCancelled) return false;
    if (Rescale == rsNever || DiagonalFinite(Work.Lu.data(), n)) return result == crDone;
  }
  return CroutOfScaledRows(src, m, Work.Lu.data(), Work.Scale, Work.Perm.data(), parity, true, Work.Pack.data(),
                           ProgressStep, Exponent) == crDone;
}

// The n x n cells a transposed in place, in square blocks, so that both sides of an
// exchange stay in the cache.
void TransposeInPlace(double* a, size_t n) {
  constexpr size_t tb = 32;
  for (size_t c0 = 0; c0 < n; c0 += tb)
    for (size_t r0 = c0; r0 < n; r0 += tb)
      for (size_t c = c0; c < std::min(c0 + tb, n); ++c)
        for (size_t r = std::max(r0, c + 1); r < std::min(r0 + tb, n); ++r) std::swap(a[c * n + r], a[r * n + c]);
}

// Row exchanges of the decomposition carry the unit vector e_j to e_pos[j]: column j of the
// inverse is the solution for e_pos[j], and the solution for e_q is column at[q].
struct TUnitColumns {
  std::vector<int32_t> At, Pos;
  explicit TUnitColumns(const std::vector<int32_t>& Perm) : At(Perm.size()), Pos(Perm.size()) {
    std::iota(At.begin(), At.end(), 0);
    for (size_t i = 0; i < At.size(); ++i) std::swap(At[i], At[static_cast<size_t>(Perm[i])]);
    for (size_t p = 0; p < At.size(); ++p) Pos[static_cast<size_t>(At[p])] = static_cast<int32_t>(p);
  }
};

// Whether every factor of L (below the diagonal of the columns of lu) is finite.
bool LowerFactorsFinite(const double* lu, size_t n) {
  for (size_t k = 0; k < n; ++k)
    for (size_t i = k + 1; i < n; ++i)
      if (!std::isfinite(lu[k * n + i])) return false;
  return true;
}

// Unit vectors solved together: the rows of the register tiles of both substitutions,
// read where they lie (tiles::GemmPacked), so a multiple of every set's tile rows. A chunk
// of 96 makes four 24-row tiles on the widest set and measured fastest at n = 500 and 1000;
// its block of solutions stays within a core's second-level cache up to n of about 1300,
// past which a chunk of 48 keeps it half as large.
size_t ChunkWidth(size_t n) { return n * 96 * sizeof(double) <= (size_t{1} << 20) ? 96 : 48; }

// The solutions for the unit vectors through the register tiles. X holds them by chunks,
// each chunk in a contiguous block of its own (row i of the chunk from q0 at
// x + q0 n + i width). Every cell of a row goes through the terms of the whole chunk: a term
// the plain loop skips meets a cell that is still +0 and a solution entry that is +0, and
// +0 - l * (+0) is +0 again for every finite l, so the bits are the plain loop's.

// Rows i0 .. i1 - 1 of the chunk from q0 (width unit vectors, block xb) := those of the
// unit vectors e_q.
void PlaceUnitRows(double* xb, size_t q0, size_t width, size_t i0, size_t i1) {
  std::fill(xb + i0 * width, xb + i1 * width, 0.0);
  for (size_t i = std::max(i0, q0); i < std::min(i1, q0 + width); ++i) xb[i * width + (i - q0)] = 1;
}

// The factors stay as the decomposition leaves them, column by column (cell (i, k) of L
// and U at lu[k n + i]), where a block's rows lie side by side. For the register tiles a
// block of rows of either triangle is packed from there as tiles::CrossPack packs columns
// (tile t of the pack's lanes at P + t lanes len, depth k at lanes k, lanes past the rows
// 0); its own factors are copied row by row into diag (rows SolveRows apart) for the rows
// within the block.

// Turned end for end, U becomes lower triangular: U'(a, b) = U(n - 1 - a, n - 1 - b), at
// lu[(n - 1 - b) n + (n - 1 - a)]. Turned selects U', else L.
inline double FactorAt(const double* lu, size_t n, bool Turned, size_t i, size_t k) {
  return Turned ? lu[(n - 1 - k) * n + (n - 1 - i)] : lu[k * n + i];
}

// Rows i0 .. i0 + rows - 1 of L or U' over the depths 0 .. len - 1 into the pack (Lanes
// the pack's lanes), and the block's own factors (depths i0 .. i0 + rows - 1) into diag.
// The columns go in ascending order of their place in memory, each asked for a few columns
// ahead: the prefetchers do not follow the stride of a column.
template <size_t Lanes>
void PackFactorRowsT(const double* lu, size_t n, bool Turned, size_t i0, size_t rows, size_t len, double* pack,
                     double* diag) {
  constexpr size_t ahead = 8;
  const size_t full = rows / Lanes, tail = rows % Lanes;
  // Column j0 + c holds the depth k = c of L, or k = len - 1 - c of U'; row i0 + r of the
  // block at seg[r], or seg[rows - 1 - r] for U'.
  const size_t j0 = Turned ? n - len : 0;
  const double* seg = lu + j0 * n + (Turned ? n - i0 - rows : i0);
  for (size_t c = 0; c < len; ++c, seg += n) {
    if (c + ahead < len)
      for (size_t u = 0; u < rows; u += 8) __builtin_prefetch(seg + ahead * n + u);
    double* dst = pack + (Turned ? len - 1 - c : c) * Lanes;
    if (Turned) {
      const double* top = seg + rows;  // row i0 + r at top[-1 - r]
      for (size_t t = 0; t < full; ++t, dst += Lanes * len, top -= Lanes)
        for (size_t l = 0; l < Lanes; ++l) dst[l] = top[-1 - static_cast<ptrdiff_t>(l)];
      for (size_t l = 0; tail > 0 && l < Lanes; ++l) dst[l] = l < tail ? top[-1 - static_cast<ptrdiff_t>(l)] : 0.0;
    } else {
      const double* src = seg;
      for (size_t t = 0; t < full; ++t, dst += Lanes * len, src += Lanes)
        for (size_t l = 0; l < Lanes; ++l) dst[l] = src[l];
      for (size_t l = 0; tail > 0 && l < Lanes; ++l) dst[l] = l < tail ? src[l] : 0.0;
    }
  }
  for (size_t r = 0; r < rows; ++r)
    for (size_t k = 0; k <= r; ++k) diag[r * SolveRows + k] = FactorAt(lu, n, Turned, i0 + r, i0 + k);
}

void PackFactorRows(tiles::TIsa isa, const double* lu, size_t n, bool Turned, size_t i0, size_t rows, size_t len,
                    double* pack, double* diag) {
  static_assert([] {
    for (const tiles::TShape& s : tiles::Shapes)
      if (s.TileCols != 4 && s.TileCols != 8) return false;
    return true;
  }());
  if (tiles::CrossLanes(isa) == 8)
    PackFactorRowsT<8>(lu, n, Turned, i0, rows, len, pack, diag);
  else
    PackFactorRowsT<4>(lu, n, Turned, i0, rows, len, pack, diag);
}

// Forward substitution by blocks of rows, for all chunks at once: a block first takes the
// terms of all rows above it through the register tiles (the rows of the chunk as the left
// operand, the block's rows of L packed once for every chunk), then its own rows' terms one
// row at a time. The leading zeros of e_q (rows above q) are skipped. Each block's rows of
// the unit vectors are put in just before it is solved, while they stay in the cache. Once
// a chunk's last block is in, its rows are turned end for end for the back substitution
// (the whole chunk is still in the second-level cache then).
void ForwardByBlocks(const double* lu, double* x, double* pack, double* diag, size_t n, size_t chunk) {
  const tiles::TIsa isa = tiles::ActiveIsa();
  for (size_t i0 = 0; i0 < n; i0 += SolveRows) {
    const size_t i1 = std::min(i0 + SolveRows, n), rows = i1 - i0;
    PackFactorRows(isa, lu, n, false, i0, rows, i0, pack, diag);
    for (size_t q0 = 0; q0 < n; q0 += chunk) {
      const size_t width = std::min(q0 + chunk, n) - q0;
      double* xb = x + q0 * n;
      PlaceUnitRows(xb, q0, width, i0, i1);
      if (q0 >= i1) continue;  // rows above the chunk's unit vectors stay 0
      if (q0 < i0)
        tiles::GemmPacked(isa, static_cast<int32_t>(width), static_cast<int32_t>(rows), static_cast<int32_t>(q0),
                          static_cast<int32_t>(i0), xb, 1, width, pack, static_cast<int32_t>(i0), xb + i0 * width,
                          width, true);
      const size_t k0 = std::max(i0, q0) - i0;
      double* xd = xb + i0 * width;
      for (size_t r = k0 + 1; r < rows; ++r)
        tiles::RowSub(diag + r * SolveRows, xd, width, k0, r, xd + r * width, width);
      if (i1 == n)
        for (size_t i = 0; i < n / 2; ++i)
          std::swap_ranges(xb + i * width, xb + (i + 1) * width, xb + (n - 1 - i) * width);
    }
  }
}

// The back substitution subtracts a row's terms from the far end (the last row's term
// first). Turned end for end, U becomes lower triangular (U') and the solutions' rows run
// the other way, so that this order is ascending again and the back substitution goes by
// blocks of rows as the forward one does.

// Whether v is NaN or infinite, by its bits (integer work that does not hold up a loop).
inline bool NotFinite(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  constexpr uint64_t exponent = 0x7ffULL << 52;
  return (bits & exponent) == exponent;
}

// The columns of the inverse (column at[q] the solution for e_q) from the chunk from q0
// (width unit vectors, block xb), whose rows run end for end, into cells (columns ld
// apart), in blocks of rows that stay in the first-level cache while their lanes go out.
// False when a value is not finite.
bool StoreChunk(const double* xb, size_t q0, size_t width, size_t n, const TUnitColumns& Units, double* cells,
                size_t ld) {
  bool bad = false;
  for (size_t r0 = 0; r0 < n; r0 += 64) {
    const size_t r1 = std::min(r0 + 64, n);
    for (size_t q = q0; q < q0 + width; ++q) {
      double* col = cells + static_cast<size_t>(Units.At[q]) * ld;
      const double* lane = xb + (n - 1) * width + (q - q0);  // row r at lane[-r width]
      for (size_t r = r0; r < r1; ++r) {
        const double v = lane[-static_cast<ptrdiff_t>(r * width)];
        col[r] = v;
        bad |= NotFinite(v);
      }
    }
  }
  return !bad;
}

// Back substitution on U' and the turned solutions x, by blocks of rows for all chunks at
// once: a block first takes the terms of all rows solved before it through the register
// tiles (the block's rows of U' packed once for every chunk), then its own rows one at a
// time, each divided by its diagonal as soon as its terms are in. One progress step per
// row, all of a block's before it starts; false when the application stops the work. In
// the last block no step is left, and each chunk goes into cells (StoreChunk) as soon as it
// is solved, while it is still in the second-level cache; Finite tells whether every value
// stored is finite.
bool BackByBlocks(const double* lu, double* x, double* pack, double* diag, size_t n, size_t chunk,
                  const TUnitColumns& Units, double* cells, size_t ld, bool& Finite) {
  Finite = true;
  const tiles::TIsa isa = tiles::ActiveIsa();
  for (size_t a0 = 0; a0 < n; a0 += SolveRows) {
    const size_t a1 = std::min(a0 + SolveRows, n), rows = a1 - a0;
    for (size_t a = a0; a < a1; ++a)
      if (!ProgressStep()) return false;
    PackFactorRows(isa, lu, n, true, a0, rows, a0, pack, diag);
    for (size_t q0 = 0; q0 < n; q0 += chunk) {
      const size_t width = std::min(q0 + chunk, n) - q0;
      double* xb = x + q0 * n;
      if (a0 > 0)
        tiles::GemmPacked(isa, static_cast<int32_t>(width), static_cast<int32_t>(rows), 0, static_cast<int32_t>(a0), xb,
                          1, width, pack, static_cast<int32_t>(a0), xb + a0 * width, width, true);
      double* xd = xb + a0 * width;
      for (size_t r = 0; r < rows; ++r) {
        double* xa = xd + r * width;
        tiles::RowSub(diag + r * SolveRows, xd, width, 0, r, xa, width);
        tiles::CrossDivide(isa, xa, width, diag[r * SolveRows + r]);
      }
      if (a1 == n && !StoreChunk(xb, q0, width, n, Units, cells, ld)) Finite = false;
    }
  }
  return true;
}

// The plain loops, for factors that are not all finite: X (row by row) := the solutions
// for the unit vectors e_q, a chunk of them at a time. Forward substitution skips the
// leading zeros of e_q (rows above q); back substitution subtracts from the far end (the
// last row's term first), then divides by the diagonal. False when the application stops
// the work.
bool SolvePlain(const double* lu, double* x, size_t n, size_t chunk) {
  std::fill_n(x, n * n, 0.0);
  for (size_t q0 = 0; q0 < n; q0 += chunk) {
    const size_t q1 = std::min(q0 + chunk, n);
    for (size_t q = q0; q < q1; ++q)
      if (!ProgressStep()) return false;
    for (size_t i = q0; i < n; ++i) {
      double* xi = x + i * n;
      if (i < q1) xi[i] = 1;
      const double* li = lu + i * n;
      for (size_t k = q0; k < i; ++k) {
        const double lik = li[k];
        const double* xk = x + k * n;
        const size_t qe = std::min(k + 1, q1);
        for (size_t q = q0; q < qe; ++q) xi[q] -= lik * xk[q];
      }
    }
    for (size_t i = n; i-- > 0;) {
      double* xi = x + i * n;
      const double* ui = lu + i * n;
      for (size_t k = n - 1; k > i; --k) {
        const double uik = ui[k];
        const double* xk = x + k * n;
        for (size_t q = q0; q < q1; ++q) xi[q] -= uik * xk[q];
      }
      const double d = ui[i];
      for (size_t q = q0; q < q1; ++q) xi[q] /= d;
    }
  }
  return true;
}

// Column j of the inverse (columns ld apart in cells) from column pos[j] of X; false when
// a value is not finite.
bool StorePlain(const double* x, size_t n, const TUnitColumns& Units, double* cells, size_t ld) {
  bool bad = false;
  for (size_t j = 0; j < n; ++j) {
    double* col = cells + j * ld;
    const size_t q = static_cast<size_t>(Units.Pos[j]);
    for (size_t r = 0; r < n; ++r) {
      col[r] = x[r * n + q];
      bad |= NotFinite(col[r]);
    }
  }
  return !bad;
}

// The inverse from the factors in Work into cells (columns ld apart), which change only
// once no progress step is left: the solutions for the unit vectors, by the register tiles
// when all factors of L are finite, else by the plain loops on the factors turned row by
// row. False when the application stops the work; Finite tells whether every value of the
// inverse is finite.
bool SolveUnitVectors(TInverseWork& Work, size_t n, double* cells, size_t ld, bool& Finite) {
  double* lu = Work.Lu.data();
  double* x = Work.X.data();
  const TUnitColumns units(Work.Perm);
  const size_t chunk = ChunkWidth(n);
  if (!LowerFactorsFinite(lu, n)) {
    TransposeInPlace(lu, n);
    if (!SolvePlain(lu, x, n, chunk)) return false;
    Finite = StorePlain(x, n, units, cells, ld);
    return true;
  }
  ForwardByBlocks(lu, x, Work.Pack.data(), Work.Diagonal.data(), n, chunk);
  return BackByBlocks(lu, x, Work.Pack.data(), Work.Diagonal.data(), n, chunk, units, cells, ld, Finite);
}

// The inverse of the n x n cells (columns ld apart) in place. The cells change only when it
// is complete and every value of it is finite: it is solved into Work.Lu (the factors are
// no longer read when the solutions are stored). A solve that overflows from factors that
// did not is made once more from the scaled rows (see CroutOfScaledRows): the inverse of
// the scaled rows is the inverse with column j moved by 2^Exponent[j], which is taken back.
// False when the matrix is singular, the application stops the work or the inverse has a
// value beyond the range of a double. Without Rescale nothing is made again, and an
// inverse that is not finite is stored as it is, with the result true.
bool InvertCells(double* cells, size_t n, size_t ld, TInverseWork& Work, bool Rescale) {
  std::vector<int> exponent;
  if (!FactorForInverse(cells, n, Work, Rescale ? rsOverflow : rsNever, exponent)) return false;
  double* inverse = Work.Lu.data();
  bool finite = true;
  if (!SolveUnitVectors(Work, n, inverse, n, finite)) return false;
  if (!Rescale) finite = true;
  if (exponent.empty() && !finite)
    if (!FactorForInverse(cells, n, Work, rsAtOnce, exponent) || !SolveUnitVectors(Work, n, inverse, n, finite))
      return false;
  if (!exponent.empty()) {
    bool bad = false;
    for (size_t j = 0; j < n; ++j)
      for (size_t r = 0; r < n; ++r) {
        double& v = inverse[j * n + r];
        v = std::ldexp(v, -exponent[j]);
        bad |= NotFinite(v);
      }
    finite = !bad;
  }
  if (!finite) return false;
  for (size_t j = 0; j < n; ++j) std::copy_n(inverse + j * n, n, cells + j * ld);
  return true;
}

// ---- The steps of the Cholesky decomposition ----

// The decomposition of the n x n cells (columns ld apart) in place. With 0-based indices,
// a[p][i] (p >= i) is cells[i * ld + p], and L[p][i] (p > i) goes to cells[p * ld + i],
// above the diagonal. Cell (i, p) of L is a[p][i] less the dot product of rows i and p of
// L left of column i, summed in index order from 0.
//
// The rows of L are packed once, as their columns are found, into tiles of a few rows
// (tiles::CholDots). For a block of columns i0 .. i1 - 1, the part of every dot product
// left of the block is formed first through the register tiles, every (p, i) in a sum of
// its own; each group of CholGroup columns of the block then adds the terms of the block's
// earlier columns the same way, its own terms one by one, and finds its columns of L for
// all rows p at once, a row in each vector lane (tiles::CholColumns). Every sum thus takes
// the plain loop's terms in the plain loop's order.
class TCholesky {
 public:
  static constexpr int32_t Block = 32;  // columns per block, a multiple of CholGroup
  static constexpr int32_t G = tiles::CholGroup;
  std::vector<double> Diag;  // L's diagonal

  TCholesky(double* Cells, size_t Ld, int32_t N)
      : Diag(static_cast<size_t>(N)),
        FCells(Cells),
        FLd(Ld),
        FN(N),
        FIsa(tiles::ActiveIsa()),
        FLanes(tiles::CrossLanes(FIsa)),
        FPack(tiles::TScratch::slPack, std::max<size_t>(tiles::CholPackSize(FIsa, static_cast<size_t>(N)), 1)),
        FWork(tiles::TScratch::slWork, std::max<size_t>(Block * static_cast<size_t>(N), 1)) {}

  // The columns i0 .. min(i0 + Block, n) - 1 of L; false at a pivot that is not positive
  // (the columns before it are then completed for every row and left above the
  // diagonal, as the plain loop leaves them).
  bool FactorBlock(int32_t i0) {
    const int32_t i1 = std::min(i0 + Block, FN);
    const size_t w = static_cast<size_t>(FN - i0);  // C: cell (p, i) at C[(p - i0) + (i - i0) * w]
    double* C = FWork.data();
    // The first block has no earlier columns: its sums start from 0.
    if (i0 > 0)
      tiles::CholDots(FIsa, FPack.data(), i0, FN, i0, i1 - i0, 0, i0, C, w, true);
    else
      std::fill_n(C, static_cast<size_t>(i1 - i0) * w, 0.0);
    for (int32_t s0 = i0; s0 < i1; s0 += G) {
      const int32_t s1 = std::min(s0 + G, i1);
      double* cs = C + static_cast<size_t>(s0 - i0) * (w + 1);  // cell (s0, s0)
      if (s0 > i0) tiles::CholDots(FIsa, FPack.data(), s0, FN, s0, s1 - s0, i0, s0, cs, w);
      if (!FactorGroup(i0, s0, s1, cs, w)) return false;
    }
    StoreColumns(static_cast<size_t>(i0), static_cast<size_t>(i1));
    return true;
  }

  // L (n x n, columns ld apart, above the diagonal left as it is) from the pack, where each
  // column of L lies in runs of a tile's rows.
  void WriteFactor(double* L, size_t ld) const {
    const size_t un = static_cast<size_t>(FN);
    for (size_t i = 0; i < un; ++i) L[i * ld + i] = Diag[i];
    for (size_t i0 = 0; i0 < un; i0 += G) {
      const size_t i1 = std::min(i0 + G, un);
      for (size_t p0 = i0 / FLanes * FLanes; p0 < un; p0 += FLanes) {
        const size_t count = std::min(FLanes, un - p0);
        const double* src = &Packed(p0, i0);  // the tile of rows p0 .., from column i0 on
        for (size_t i = i0; i < i1; ++i, src += FLanes) {
          double* dst = L + i * ld + p0;
          for (size_t l = p0 > i ? 0 : i + 1 - p0; l < count; ++l) dst[l] = src[l];
        }
      }
    }
  }

 private:
  double* const FCells;
  const size_t FLd;
  const int32_t FN;
  const tiles::TIsa FIsa;
  const size_t FLanes;
  tiles::TScratch FPack, FWork;

  double& Packed(size_t p, size_t k) const {
    return FPack.data()[tiles::CholTileAt(FLanes, p / FLanes) + k * FLanes + p % FLanes];
  }

  // The columns k0 .. k1 - 1 of L, from the pack into the cells above the diagonal. Each
  // row goes to a column of its own, whose lines are asked for a few rows ahead so that
  // their fetches overlap.
  void StoreColumns(size_t k0, size_t k1) {
    constexpr size_t ahead = 4, line = 8;
    for (size_t p = k0 + 1; p < static_cast<size_t>(FN); ++p) {
      if (p + ahead < static_cast<size_t>(FN))
        for (size_t k = k0; k < std::min(k1, p + ahead); k += line)
          __builtin_prefetch(FCells + (p + ahead) * FLd + k, 1);
      double* dst = FCells + p * FLd;
      const double* src = &Packed(p, 0);
      for (size_t k = k0, ke = std::min(k1, p); k < ke; ++k) dst[k] = src[k * FLanes];
    }
  }

  // The group of columns s0 .. s1 - 1 of the block from i0, whose sums so far start at cs
  // (cell (s0, s0), columns w apart): its own triangle one cell after the other, then its
  // columns for every row below it. False at a pivot that is not positive.
  bool FactorGroup(int32_t i0, int32_t s0, int32_t s1, double* cs, size_t w) {
    const int32_t g = s1 - s0;
    double* const d = Diag.data();
    const double* a = FCells + static_cast<size_t>(s0) * FLd + static_cast<size_t>(s1);  // a[s1][s0]
    double lik[G * G];  // lik[G (p - s0) + k - s0] = L[p][k]
    for (int32_t i = s0; i < s1; ++i)
      for (int32_t p = i; p < s1; ++p) {
        double dot = cs[static_cast<size_t>(p - s0) + static_cast<size_t>(i - s0) * w];
        for (int32_t k = s0; k < i; ++k) dot += lik[G * (i - s0) + k - s0] * lik[G * (p - s0) + k - s0];
        const double sum = FCells[static_cast<size_t>(i) * FLd + static_cast<size_t>(p)] - dot;
        if (p == i) {
          if (!(sum > 0)) {
            if (i > s0 && s1 < FN)
              tiles::CholColumns(FIsa, cs + g, w, a, FLd, lik, d + s0, i - s0, s1, FN, FPack.data(), s0);
            StoreColumns(static_cast<size_t>(i0), static_cast<size_t>(i));
            return false;
          }
          d[static_cast<size_t>(i)] = std::sqrt(sum);
        } else {
          const double l = sum / d[static_cast<size_t>(i)];
          lik[G * (p - s0) + i - s0] = l;
          Packed(static_cast<size_t>(p), static_cast<size_t>(i)) = l;
        }
      }
    if (s1 < FN) tiles::CholColumns(FIsa, cs + g, w, a, FLd, lik, d + s0, g, s1, FN, FPack.data(), s0);
    return true;
  }
};

}  // namespace

// ---- Scalar and element-wise arithmetic ---------------------------------------------------------

void TMatrix::SMult(double Scalar) {
  double* x = Cells();
  for (size_t i = 0, n = CellCount(); i < n; ++i) x[i] *= Scalar;
  Changed();
}

void TMatrix::SAdd(double Scalar) {
  double* x = Cells();
  for (size_t i = 0, n = CellCount(); i < n; ++i) x[i] += Scalar;
  Changed();
}

bool TMatrix::Add(const TMatrix* MatB) {
  if (MatB == nullptr || MatB->NrOfColumns() != FNCol || MatB->NrOfRows() != FNRow) return false;
  double* x = Cells();
  const double* y = MatB->Cells();
  for (size_t i = 0, n = CellCount(); i < n; ++i) x[i] += y[i];
  Changed();
  return true;
}

bool TMatrix::Subtract(const TMatrix* MatB) {
  if (MatB == nullptr || MatB->NrOfColumns() != FNCol || MatB->NrOfRows() != FNRow) return false;
  double* x = Cells();
  const double* y = MatB->Cells();
  for (size_t i = 0, n = CellCount(); i < n; ++i) x[i] -= y[i];
  Changed();
  return true;
}

// ---- Products ------------------------------------------------------------------------------------

void TMatrix::StoreProduct(TMatrix* MatRes, bool Aliased, int32_t NCols, int32_t NRows,
                           const std::function<void(double*)>& Kernel) {
  try {
    if (!Aliased && !MatRes->OnChange) {
      MatRes->Resize(NCols, NRows);
      if (MatRes->CellCount() > 0) Kernel(MatRes->Cells());
    } else {
      std::vector<double> work(static_cast<size_t>(NCols) * static_cast<size_t>(NRows));
      if (!work.empty()) Kernel(work.data());
      MatRes->StoreResult(work.data(), NCols, NRows);
    }
  } catch (const std::bad_alloc&) {
    Error("not enough memory on heap");
  }
}

bool TMatrix::Multiply(const TMatrix* MatB, TMatrix* MatRes) {
  if (MatB == nullptr || MatRes == nullptr || FNCol != MatB->NrOfRows()) return false;
  const int32_t m = FNRow, k = FNCol, p = MatB->NrOfColumns();
  StoreProduct(MatRes, MatRes == this || MatRes == MatB, p, m, [&](double* C) {
    Gemm(false, false, m, p, k, Cells(), static_cast<size_t>(m), MatB->Cells(), static_cast<size_t>(k), C,
         static_cast<size_t>(m));
  });
  Changed();
  return true;
}

bool TMatrix::MultiplyTransposed(const TMatrix* MatB, TMatrix* MatRes) {
  if (MatB == nullptr || MatRes == nullptr || FNCol != MatB->NrOfColumns()) return false;
  const int32_t m = FNRow, k = FNCol, p = MatB->NrOfRows();
  StoreProduct(MatRes, MatRes == this || MatRes == MatB, p, m, [&](double* C) {
    Gemm(false, true, m, p, k, Cells(), static_cast<size_t>(m), MatB->Cells(), static_cast<size_t>(p), C,
         static_cast<size_t>(m));
  });
  Changed();
  return true;
}

bool TMatrix::TransposeAndMultiply(const TMatrix* MatB, TMatrix* MatRes) {
  if (MatB == nullptr || MatRes == nullptr || FNRow != MatB->NrOfRows()) return false;
  const int32_t n = FNCol, k = FNRow, p = MatB->NrOfColumns();
  StoreProduct(MatRes, MatRes == this || MatRes == MatB, p, n, [&](double* C) {
    Gemm(true, false, n, p, k, Cells(), static_cast<size_t>(k), MatB->Cells(), static_cast<size_t>(k), C,
         static_cast<size_t>(n));
  });
  Changed();
  return true;
}

bool TMatrix::EMult(const TMatrix* MatB, TMatrix* MatRes) {
  if (MatB == nullptr || MatRes == nullptr || MatB->NrOfColumns() != FNCol || MatB->NrOfRows() != FNRow) return false;
  StoreProduct(MatRes, MatRes == this || MatRes == MatB, FNCol, FNRow, [&](double* C) {
    const double* x = Cells();
    const double* y = MatB->Cells();
    for (size_t i = 0, n = CellCount(); i < n; ++i) C[i] = x[i] * y[i];
  });
  Changed();
  return true;
}

bool TMatrix::Multiply(const TVector* VecB, TVector* VecRes) {
  if (VecB == nullptr || VecRes == nullptr || FNCol != VecB->NrOfElem()) return false;
  std::vector<double> b(static_cast<size_t>(FNCol)), res(static_cast<size_t>(FNRow), 0.0);
  for (int32_t c = 1; c <= FNCol; ++c) b[static_cast<size_t>(c - 1)] = VecB->GetVal(c);
  if (HasStorage())
    for (int32_t c = 1; c <= FNCol; ++c) {
      const double* col = Col(c);
      const double bc = b[static_cast<size_t>(c - 1)];
      for (int32_t r = 0; r < FNRow; ++r) res[static_cast<size_t>(r)] += col[r] * bc;
    }
  VecRes->SetNrOfElem(FNRow);
  for (int32_t r = 1; r <= FNRow; ++r) VecRes->SetVal(r, res[static_cast<size_t>(r - 1)]);
  Changed();
  return true;
}

bool TMatrix::TransposeAndMultiply(const TVector* VecB, TVector* VecRes) {
  if (VecB == nullptr || VecRes == nullptr || FNRow != VecB->NrOfElem()) return false;
  std::vector<double> b(static_cast<size_t>(FNRow)), res(static_cast<size_t>(FNCol), 0.0);
  for (int32_t r = 1; r <= FNRow; ++r) b[static_cast<size_t>(r - 1)] = VecB->GetVal(r);
  if (CellCount() > 0)
    detail::CrossDots(b.data(), Cells(), static_cast<size_t>(FNRow), static_cast<size_t>(FNCol),
                      static_cast<size_t>(FNRow), res.data());
  VecRes->SetNrOfElem(FNCol);
  for (int32_t c = 1; c <= FNCol; ++c) VecRes->SetVal(c, res[static_cast<size_t>(c - 1)]);
  Changed();
  return true;
}

// ---- Norms ---------------------------------------------------------------------------------------

double TMatrix::Norm(TNormType nt) const {
  switch (nt) {
    case ntColwise: {
      double best = 0;
      for (int32_t c = 1; c <= FNCol && CellCount() > 0; ++c) {
        double s = 0;
        for (int32_t r = 0; r < FNRow; ++r) s += std::fabs(Col(c)[r]);
        best = std::max(best, s);
      }
      return best;
    }
    case ntRowwise: {
      std::vector<double> sums(static_cast<size_t>(FNRow), 0.0);
      for (int32_t c = 1; c <= FNCol && CellCount() > 0; ++c)
        for (int32_t r = 0; r < FNRow; ++r) sums[static_cast<size_t>(r)] += std::fabs(Col(c)[r]);
      double best = 0;
      for (double s : sums) best = std::max(best, s);
      return best;
    }
    case ntFrobenius: {
      double s = 0;
      const double* x = Cells();
      for (size_t i = 0, n = CellCount(); i < n; ++i) s += x[i] * x[i];
      return std::sqrt(s);
    }
    case ntSpectral: {
      TMatrix copy, v;
      copy.Resize(FNCol, FNRow);
      if (CellCount() > 0) std::copy_n(Cells(), CellCount(), copy.Cells());
      v.Resize(FNCol, FNCol);
      TVector w;
      w.SetNrOfElem(FNCol);
      if (!SingValDecomp(&copy, &v, &w)) throw EQELMatrixError("near singular covariance matrix");
      double best = 0;
      for (int32_t i = 1; i <= w.NrOfElem(); ++i) best = std::max(best, w.GetVal(i));
      return best;
    }
  }
  return 0;
}

// ---- LU decomposition, determinant, inversion ----------------------------------------------------

bool TMatrix::LUdecomposition(TMatrix* MatL, TMatrix* MatU, int32_t& NumPerm) const {
  NumPerm = 1;
  if (FNCol != FNRow || MatL == nullptr || MatU == nullptr || MatL == MatU) return false;
  const int32_t n = FNCol;
  const size_t ld = static_cast<size_t>(n);
  // Read first when MatL or MatU is this matrix.
  std::vector<double> snapshot;
  const double* src = Cells();
  if (MatL == this || MatU == this) {
    snapshot.assign(Cells(), Cells() + CellCount());
    src = snapshot.data();
  }
  MatL->Resize(n, n);
  MatL->Fill(0);
  // MatU := a copy, as Clone makes it: cell by cell when a handler listens.
  MatU->Resize(n, n);
  if (MatU->OnChange) {
    for (int32_t c = 1; c <= n; ++c)
      for (int32_t r = 1; r <= n; ++r)
        MatU->SetVal(c, r, src[static_cast<size_t>(c - 1) * ld + static_cast<size_t>(r - 1)]);
  } else if (n > 0) {
    std::copy_n(src, ld * ld, MatU->Cells());
  }
  MatU->Changed();
  if (n == 0) return true;
  std::vector<double> scale;
  if (!RowScales(src, n, scale)) return false;
  std::vector<int32_t> perm(ld);
  double* u = MatU->Cells();
  const tiles::TScratch work(tiles::TScratch::slPack, CroutWork(n));
  const TCroutResult result = Crout(u, n, scale.data(), perm.data(), NumPerm, true, work.data(), [] { return true; });
  // L's cells below the diagonal come out of U's, where the elimination left them.
  const auto splitFactors = [&] {
    double* l = MatL->Cells();
    for (size_t c = 0; c < ld; ++c) {
      l[c * ld + c] = 1;
      for (size_t r = c + 1; r < ld; ++r) {
        l[c * ld + r] = u[c * ld + r];
        u[c * ld + r] = 0;
      }
    }
  };
  if (DiagonalFinite(u, ld)) {
    if (result != crDone) return false;
    splitFactors();
    return true;
  }
  // The elimination overflowed: the factors of the scaled rows, moved back row by row
  // (U's row j by the exponent of the matrix's row that ended there, L's cell (k, j) by
  // the difference of the exponents of rows j and k). MatU goes back to the copy when they
  // cannot be held.
  std::vector<int> exponent;
  bool held = CroutOfScaledRows(
                  src, n, u, scale, perm.data(), NumPerm, true, work.data(), [] { return true; }, exponent) == crDone;
  if (held) {
    const std::vector<int32_t> rows = RowOrder(perm.data(), ld);
    auto exponentAt = [&](size_t j) { return exponent[static_cast<size_t>(rows[j])]; };
    for (size_t c = 0; c < ld && held; ++c)
      for (size_t r = 0; r < ld; ++r) {
        double& v = u[c * ld + r];
        v = std::ldexp(v, r <= c ? exponentAt(r) : exponentAt(r) - exponentAt(c));
        if (!std::isfinite(v)) {
          held = false;
          break;
        }
      }
  }
  if (!held) {
    std::copy_n(src, ld * ld, u);
    NumPerm = 1;
    return false;
  }
  splitFactors();
  return true;
}

double TMatrix::Determinant() const {
  // U's diagonal and the parity as LUdecomposition finds them, without building L and U.
  if (FNCol != FNRow) return 0;
  const int32_t n = FNCol;
  if (n == 0) return 1;
  const tiles::TScratch block(tiles::TScratch::slWork, CellCount());
  double* a = block.data();
  std::vector<double> scale;
  if (!RowScales(Cells(), n, scale, a)) return 0;
  std::vector<int32_t> perm(static_cast<size_t>(n));
  int32_t parity = 1;
  const tiles::TScratch work(tiles::TScratch::slPack, CroutWork(n));
  const TCroutResult result = Crout(a, n, scale.data(), perm.data(), parity, false, work.data(), [] { return true; });
  const size_t m = static_cast<size_t>(n);
  if (DiagonalFinite(a, m)) return result == crDone ? DiagonalProduct(parity, a, m, 0) : 0;
  // The elimination overflowed: the determinant of the scaled rows, moved back by all
  // their exponents.
  std::vector<int> exponent;
  if (CroutOfScaledRows(
          Cells(), n, a, scale, perm.data(), parity, false, work.data(), [] { return true; }, exponent) != crDone)
    return 0;
  return DiagonalProduct(parity, a, m, std::accumulate(exponent.begin(), exponent.end(), 0L));
}

bool TMatrix::Invert() {
  if (FNCol != FNRow || CellCount() == 0) return false;
  const size_t n = static_cast<size_t>(FNCol);
  std::unique_ptr<TInverseWork> work;
  try {
    work = std::make_unique<TInverseWork>(n);
  } catch (const std::bad_alloc&) {
    Error("not enough memory on heap");
  }
  // The work runs on a copy; the cells change only when the inverse is complete.
  const bool result =
      !Qel_qelbase::AbortMathProc && InvertCells(Cells(), n, static_cast<size_t>(FStoreRows), *work, true);
  Changed();
  return result;
}

// ---- Cholesky decomposition and hat matrix ------------------------------------------------------

bool TMatrix::CholeskyDecomp(TMatrix* MatL) {
  RequireArg(MatL, "CholeskyDecomp");
  if (FNCol != FNRow) return false;
  const int32_t n = FNCol;
  TCholesky chol(Cells(), static_cast<size_t>(FStoreRows), n);
  for (int32_t i0 = 0; i0 < n; i0 += TCholesky::Block)
    if (!chol.FactorBlock(i0)) return false;
  MatL->Resize(n, n);
  if (MatL->OnChange) {
    for (int32_t i = 1; i <= n; ++i) {
      MatL->SetVal(i, i, chol.Diag[static_cast<size_t>(i - 1)]);
      for (int32_t p = i + 1; p <= n; ++p) MatL->SetVal(i, p, Cell(p, i));
    }
  } else {
    chol.WriteFactor(MatL->Cells(), static_cast<size_t>(MatL->FStoreRows));
  }
  return true;
}

bool TMatrix::CalcHatMatrix(TMatrix* HatMat) {
  RequireArg(HatMat, "CalcHatMatrix");
  TMatrix b, r1, r2;
  b.Clone(this);
  b.Transpose();
  b.Multiply(this, &r1);
  if (!r1.Invert()) return false;
  Multiply(&r1, &r2);
  r2.Multiply(&b, HatMat);
  return true;
}

// ---- Differences and balancing ---------------------------------------------------------------

void TMatrix::Diff(int32_t Order) {
  if (Order < 1 || Order > 10 || Order >= FNRow) return;
  const int32_t m = FNRow;
  for (int32_t pass = 0; pass < Order; ++pass)
    for (int32_t c = 1; c <= FNCol; ++c) {
      double* col = Col(c);
      for (int32_t r = 0; r + 1 < m; ++r) col[r] = col[r + 1] - col[r];
    }
  Resize(FNCol, m - Order);
}

bool TMatrix::Balance() {
  if (FNCol != FNRow) return false;
  const int32_t n = FNCol;
  const size_t ld = static_cast<size_t>(n);
  // Scaled on a copy: a degenerate index found late leaves the matrix as it was.
  std::vector<double> a(Cells(), Cells() + CellCount());
  double factor;
  do {
    factor = 0;
    for (size_t i = 0; i < ld; ++i) {
      double rsum = 0, csum = 0;
      for (size_t j = 0; j < ld; ++j)
        if (j != i) {
          rsum += std::fabs(a[j * ld + i]);
          csum += std::fabs(a[i * ld + j]);
        }
      if (csum == 0) continue;
      const double f = std::sqrt(rsum / csum);
      // A factor of 0 (a row without off-diagonal weight) or one that is not finite
      // cannot scale: the matrix is refused rather than divided by 0.
      if (!(f > 0) || !std::isfinite(f)) return false;
      if (f > factor) factor = f;
      for (size_t j = 0; j < ld; ++j)
        if (j != i) {
          a[j * ld + i] /= f;
          a[i * ld + j] *= f;
        }
    }
  } while (factor >= 1.05);
  std::copy(a.begin(), a.end(), Cells());
  return true;
}

// ---- Singular value decomposition ---------------------------------------------------------------

// The decomposition itself is private to this module (svd.cpp); this routine gives it the
// storage of both matrices when no handler listens to their writes.
bool SingValDecomp(TMatrix* A, TMatrix* V, TVector* W) {
  if (A == nullptr || V == nullptr) return detail::SingValDecomp(A, V, W, nullptr, nullptr);
  const bool plain = !A->OnChange && !V->OnChange && A != V;
  return detail::SingValDecomp(A, V, W, plain ? A->Cells() : nullptr, plain ? V->Cells() : nullptr);
}

}  // namespace Qel_matrix

namespace qelnumerics_internal {

bool InvertWithoutRescaling(double* Cells, size_t n) {
  if (n == 0 || Qel_qelbase::AbortMathProc) return false;
  Qel_matrix::TInverseWork work(n);
  return Qel_matrix::InvertCells(Cells, n, n, work, false);
}

}  // namespace qelnumerics_internal
