// Crout's LU decomposition with implicit row scaling and partial pivoting, shared by the
// matrix module's LU decomposition, determinant and inversion.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

#include "qelnumerics/internal/crout.h"
#include "qelnumerics/internal/tiles.h"

namespace qelnumerics_internal {

// ---- Crout decomposition --------------------------------------------------------------------------
// The n x n cells a (column by column) are decomposed in place, column after column: each
// column first receives the updates of the columns before it, in their order, then its
// pivot is chosen as the row with the largest scaled magnitude (a later row winning a tie),
// rows are exchanged across all columns, a pivot below TinyPivot becomes TinyPivot, and the
// entries below the pivot are divided by it. The columns go in panels (right looking): a
// panel's columns take each other's updates by halves, one column at a time only within
// leaves of CroutLeaf columns, and once the panel is done its updates go to every cell right
// of it at once through the register tiles. Every cell still receives its updates one by
// one, in ascending order of the earlier column and with the same roundings as one column
// at a time.

namespace {

// A pivot below this marks the matrix singular (and stands in its place, so that the
// decomposition can go on to its last column).
constexpr double TinyPivot = 1e-100;

constexpr int32_t CroutBlock = 64;
// Columns below which a panel's halves stop going through the register tiles.
constexpr int32_t CroutLeaf = 16;

// Column aj receives the updates of columns k0..k1 - 1 (in that order): for each k,
// aj[i] -= a[k][i] * aj[k] for i > k, aj[k] being final by then. The rows up to k1 take
// theirs one by one; the rows below then run through all of them at once, several rows per
// vector (tiles::RowSub), every cell still seeing its updates one by one in ascending k,
// each formed as the register tiles form a term.
void UpdateColumn(double* aj, const double* a, size_t ld, int32_t k0, int32_t k1, int32_t n) {
  for (int32_t i = k0 + 1; i < k1; ++i)
    tiles::RowSub(aj, a + i, ld, static_cast<size_t>(k0), static_cast<size_t>(i), aj + i, 1);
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
// Singular tells whether a pivot fell below TinyPivot.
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
      if (std::fabs(aj[j]) < TinyPivot) {
        aj[j] = TinyPivot;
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
// Columns of the copy of U solved at a time (UpdateTrailing): enough running sums for
// tiles::RowSub to keep the fused units busy, few enough to stay in the first-level cache.
constexpr size_t CroutSolveCols = 64;

// Doubles from a cache line on (every block of the work starts on one).
constexpr size_t WholeLines(size_t count) { return (count + 7) / 8 * 8; }

}  // namespace

// The work block of Crout for n columns.
size_t CroutWork(int32_t n) {
  const size_t w = static_cast<size_t>(std::min(CroutBlock, n)), m = static_cast<size_t>(n);
  const size_t tall = static_cast<size_t>(tiles::TallestTile);
  return WholeLines(w * w) + 2 * WholeLines(w * m) + 2 * WholeLines(w * (m + tall)) +
         w * (static_cast<size_t>(std::max(CroutBlock, CroutUpdateCols)) + tall);
}

namespace {

// The parts of Crout's work block: the panel's unit lower triangle (row i at lrows + i w),
// the rows of U right of the panel for this step and the next (row i at urows[s] + i m),
// and the packs of L and of a block of U (tiles::LuPackL, tiles::LuUpdate).
struct TCroutWork {
  double* lrows;
  double* urows[2];
  double* lpack[2];
  double* upack;
  TCroutWork(double* Work, int32_t n) {
    const size_t w = static_cast<size_t>(std::min(CroutBlock, n)), m = static_cast<size_t>(n);
    lrows = Work;
    urows[0] = lrows + WholeLines(w * w);
    urows[1] = urows[0] + WholeLines(w * m);
    lpack[0] = urows[1] + WholeLines(w * m);
    lpack[1] = lpack[0] + WholeLines(w * (m + static_cast<size_t>(tiles::TallestTile)));
    upack = lpack[1] + WholeLines(w * (m + static_cast<size_t>(tiles::TallestTile)));
  }
};

// The finished panel j0..j1 - 1 of Panel passes its updates to the columns j1..n - 1. With
// Exchanged they have received its row exchanges (Perm[j0..j1 - 1]) already, the panel's
// rows of them (U) are in Work.urows[Slot] and its L is packed in Work.lpack[Slot];
// otherwise they take the exchanges first and give U to the copy, and L is packed. Then:
//   1. The panel's own rows of those columns take the updates from that copy, laid out row
//      by row, each row of U in turn less the rows above it, every cell in ascending order
//      (the rows of L from Work.lrows), and with Whole go back in place. With vectors of up
//      to 4 doubles this is done 64 columns at a time as the rows come to the copy (in the
//      first step here, in later ones by the step before, 3.); with 8 here, on the whole
//      copy, its halves through the register tiles (SolveRowsOfU).
//   2. The rows below take all the panel's updates through the register tiles
//      (tiles::LuUpdate), L packed once, the copy of U serving as the right operand, a
//      block of columns at a time. The first block is the next panel, which is factored as
//      soon as it is up to date; its L goes to the next step's pack (Work.lpack[1 - Slot])
//      while its columns are in the cache.
//   3. Every later block then takes the next panel's row exchanges at once, while its rows
//      are still in the cache (they lie anywhere below the panel), and gives its rows of
//      the next panel to the next step's copy of U (Work.urows[1 - Slot]), so that the next
//      step finds them exchanged and copied (and, by 1., solved).
// Without Whole the panel's rows of U stay in the copy only (no later step reads them).
// Work holds CroutWork(n) doubles. False when Step cancels the work.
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
  // The unit lower triangle of panel p0 .. p0 + width - 1, row by row (row i at lrows + i width).
  const auto takeL = [&](size_t p0, size_t width) {
    for (size_t i = 0; i < width; ++i)
      for (size_t k = 0; k < i; ++k) lrows[i * width + k] = a[(p0 + k) * ld + p0 + i];
  };
  // With Whole, columns c0 .. c1 - 1 of the copy of U of panel p0 .. p0 + width - 1 (row i
  // at u + i ldu, column c0 first) go back in place.
  const auto putBack = [&](size_t p0, size_t width, const double* u, size_t ldu, size_t c0, size_t c1) {
    if (Whole)
      for (size_t c = c0; c < c1; ++c) {
        double* dst = a + c * ld + p0;
        for (size_t i = 0; i < width; ++i) dst[i] = u[i * ldu + (c - c0)];
      }
  };
  // Those columns solved: each row less the rows above it, every cell in ascending order,
  // while they are in the first-level cache.
  const auto solveU = [&](size_t p0, size_t width, double* u, size_t ldu, size_t c0, size_t c1) {
    for (size_t i = 1; i < width; ++i) tiles::RowSub(lrows + i * width, u, ldu, 0, i, u + i * ldu, c1 - c0);
    putBack(p0, width, u, ldu, c0, c1);
  };
  const tiles::TIsa isa = Panel.Isa;
  // Solving U's rows as they come to the copy (1.) took about 2 % off the determinant held
  // to AVX2; with vectors of 8 doubles, where tiles::RowSub (a vector read from the cache
  // for every fused multiply-add) falls further behind the register tiles, it added 1.5 %.
  const bool solveInPass = tiles::Shapes[isa].Width < 8;
  if (!Exchanged || !solveInPass) takeL(p0, w);
  if (!Exchanged) {
    // Each column takes the panel's row exchanges, in the order they were found, and gives
    // its rows of the panel to the copy while it is at hand. The rows exchanged lie anywhere
    // below the panel: those of a later column are asked for ahead, so that their fetches
    // overlap.
    constexpr size_t ahead = 4;
    for (size_t b0 = 0; b0 < m; b0 += CroutSolveCols) {
      const size_t b1 = std::min(b0 + CroutSolveCols, m);
      for (size_t c = b0; c < b1; ++c) {
        double* cc = a + (static_cast<size_t>(j1) + c) * ld;
        if (c + ahead < m)
          for (size_t j = p0; j < p0 + w; ++j) __builtin_prefetch(cc + ahead * ld + Perm[j], 1);
        for (size_t j = p0; j < p0 + w; ++j) std::swap(cc[Perm[j]], cc[j]);
        for (size_t i = 0; i < w; ++i) urows[i * m + c] = cc[p0 + i];
      }
      if (solveInPass) solveU(p0, w, urows + b0, m, static_cast<size_t>(j1) + b0, static_cast<size_t>(j1) + b1);
    }
  }
  if (!solveInPass) {
    SolveRowsOfU(lrows, w, urows, m, 0, w);
    putBack(p0, w, urows, m, static_cast<size_t>(j1), static_cast<size_t>(n));
  }
  if (!Exchanged)
    tiles::LuPackL(isa, a + p0 * ld + static_cast<size_t>(j1), ld, static_cast<int32_t>(m), static_cast<int32_t>(w),
                   Work.lpack[Slot]);
  const int32_t j2 = std::min(j1 + CroutBlock, n);
  const size_t w2 = static_cast<size_t>(j2 - j1), m2 = static_cast<size_t>(n - j2);
  size_t solved = static_cast<size_t>(j2);  // the next U's columns solved so far
  for (int32_t c0 = j1; c0 < n;) {
    const int32_t c1 = c0 == j1 ? j2 : std::min(c0 + CroutUpdateCols, n);
    tiles::LuUpdate(isa, Work.lpack[Slot], static_cast<int32_t>(m), static_cast<int32_t>(w), urows + (c0 - j1), m,
                    c1 - c0, a + static_cast<size_t>(c0) * ld + static_cast<size_t>(j1), ld, Work.upack);
    if (c0 == j1) {
      if (!Panel.Factor(j1, j2, j1, j2, Step)) return false;
      // The next panel's L, while its columns are in the second-level cache.
      if (solveInPass) takeL(static_cast<size_t>(j1), w2);
      tiles::LuPackL(isa, a + static_cast<size_t>(j1) * ld + static_cast<size_t>(j2), ld, static_cast<int32_t>(m2),
                     static_cast<int32_t>(w2), Work.lpack[1 - Slot]);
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
      if (solveInPass && (static_cast<size_t>(c1) - solved >= CroutSolveCols || c1 == n)) {
        solveU(static_cast<size_t>(j1), w2, nextU + (solved - static_cast<size_t>(j2)), m2, solved,
               static_cast<size_t>(c1));
        solved = static_cast<size_t>(c1);
      }
    }
    c0 = c1;
  }
  return true;
}

}  // namespace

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
TCroutResult Crout(double* a, int32_t n, double* Scale, int32_t* Perm, int32_t& Parity, bool Whole, double* Work,
                   TCroutStep Step) {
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
bool RowScales(const double* a, int32_t n, std::vector<double>& Scale, double* Copy) {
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

std::vector<int32_t> RowOrder(const int32_t* Perm, size_t n) {
  std::vector<int32_t> rows(n);
  std::iota(rows.begin(), rows.end(), 0);
  for (size_t j = 0; j < n; ++j) std::swap(rows[j], rows[static_cast<size_t>(Perm[j])]);
  return rows;
}

// The decomposition (Crout's, as RowScales and Crout make it, into a) of the n x n cells
// src with each row i scaled by 2^-Exponent[i], which brings its largest magnitude into
// [0.5, 1). src has no zero row and no cell that is not finite. crSingular also for a
// pivot below TinyPivot once moved back to its row's scale (the scaled pivot, tested against
// TinyPivot by Crout, refuses too a pivot below TinyPivot times up to twice its row's largest
// magnitude).
TCroutResult CroutOfScaledRows(const double* src, int32_t n, double* a, std::vector<double>& Scale, int32_t* Perm,
                               int32_t& Parity, bool Whole, double* Work, TCroutStep Step, std::vector<int>& Exponent) {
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
    if (std::fabs(std::ldexp(a[j * m + j], Exponent[static_cast<size_t>(rows[j])])) < TinyPivot) return crSingular;
  return crDone;
}

}  // namespace qelnumerics_internal
