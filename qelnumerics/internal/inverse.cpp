// The inversion of n x n cells by Crout's decomposition and blocked substitutions, which
// TMatrix::Invert and InvertArray share.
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
#include "qelnumerics/internal/crout.h"
#include "qelnumerics/internal/inverse.h"
#include "qelnumerics/internal/tiles.h"

namespace qelnumerics_internal {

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

namespace {

// One progress step of the long operations; false when the application asks to stop.
bool ProgressStep() {
  Qel_qelbase::AddProcStat(1);
  return !Qel_qelbase::AbortMathProc;
}

// ---- The steps of the inversion ----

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

// Unit vectors solved together: the rows of the register tiles of both substitutions,
// read where they lie (tiles::GemmPacked), so a multiple of every set's tile rows. A chunk
// of 96 makes four 24-row tiles on the widest set and measured fastest at n = 500 and 1000;
// while its block of solutions stays within a core's second-level cache (up to n of about
// 1300 for 1 MiB); past that a chunk of 48 keeps it half as large.
size_t ChunkWidth(size_t n) { return n * 96 * sizeof(double) <= tiles::MachineSizes().Level2 ? 96 : 48; }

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

// The exponent of v plus one: its sign bit is set only when v is not finite (all the
// exponent's bits set), so that the values of a loop can be checked by integer work.
inline uint64_t ExponentCarry(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return (bits & (0x7ffULL << 52)) + (1ULL << 52);
}

// Rows i0 .. i0 + rows - 1 of L or U' over the depths 0 .. len - 1 into the pack (Lanes
// the pack's lanes), and the block's own factors (depths i0 .. i0 + rows - 1) into diag.
// The columns go in ascending order of their place in memory, each asked for a few columns
// ahead: the prefetchers do not follow the stride of a column. For L, whether every factor
// of L read (below the diagonal) is finite.
template <size_t Lanes>
bool PackFactorRowsT(const double* lu, size_t n, bool Turned, size_t i0, size_t rows, size_t len, double* pack,
                     double* diag) {
  uint64_t carry = 0;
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
        for (size_t l = 0; l < Lanes; ++l) {
          dst[l] = src[l];
          carry |= ExponentCarry(src[l]);
        }
      for (size_t l = 0; l < tail; ++l) carry |= ExponentCarry(src[l]);
      for (size_t l = 0; tail > 0 && l < Lanes; ++l) dst[l] = l < tail ? src[l] : 0.0;
    }
  }
  for (size_t r = 0; r < rows; ++r)
    for (size_t k = 0; k <= r; ++k) {
      const double v = FactorAt(lu, n, Turned, i0 + r, i0 + k);
      diag[r * SolveRows + k] = v;
      if (!Turned && k < r) carry |= ExponentCarry(v);
    }
  return (carry >> 63) == 0;
}

bool PackFactorRows(tiles::TIsa isa, const double* lu, size_t n, bool Turned, size_t i0, size_t rows, size_t len,
                    double* pack, double* diag) {
  static_assert([] {
    for (const tiles::TShape& s : tiles::Shapes)
      if (s.TileCols != 4 && s.TileCols != 8) return false;
    return true;
  }());
  return tiles::CrossLanes(isa) == 8 ? PackFactorRowsT<8>(lu, n, Turned, i0, rows, len, pack, diag)
                                     : PackFactorRowsT<4>(lu, n, Turned, i0, rows, len, pack, diag);
}

// Whether v is NaN or infinite, by its bits (integer work that does not hold up a loop).
inline bool NotFinite(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  constexpr uint64_t exponent = 0x7ffULL << 52;
  return (bits & exponent) == exponent;
}

// Whether all count values from x are finite (ExponentCarry, a few values side by side).
bool AllFinite(const double* x, size_t count) {
  uint64_t carry[4] = {};
  size_t i = 0;
  for (; i + 4 <= count; i += 4)
    for (size_t l = 0; l < 4; ++l) carry[l] |= ExponentCarry(x[i + l]);
  for (; i < count; ++i) carry[0] |= ExponentCarry(x[i]);
  return ((carry[0] | carry[1] | carry[2] | carry[3]) >> 63) == 0;
}

// Forward substitution by blocks of rows, for all chunks at once: a block first takes the
// terms of all rows above it through the register tiles (the rows of the chunk as the left
// operand, the block's rows of L packed once for every chunk), then its own rows' terms one
// row at a time. The leading zeros of e_q (rows above q) are skipped. Each block's rows of
// the unit vectors are put in just before it is solved, while they stay in the cache. Once
// a chunk's last block is in, its rows are turned end for end for the back substitution
// (the whole chunk is still in the second-level cache then). False when a factor of L is
// not finite (the solutions are then of no use).
bool ForwardByBlocks(const double* lu, double* x, double* pack, double* diag, size_t n, size_t chunk) {
  const tiles::TIsa isa = tiles::ActiveIsa();
  bool finite = true;
  for (size_t i0 = 0; i0 < n; i0 += SolveRows) {
    const size_t i1 = std::min(i0 + SolveRows, n), rows = i1 - i0;
    finite &= PackFactorRows(isa, lu, n, false, i0, rows, i0, pack, diag);
    for (size_t q0 = 0; q0 < n; q0 += chunk) {
      const size_t width = std::min(q0 + chunk, n) - q0;
      double* xb = x + q0 * n;
      // Rows below the chunk's unit vectors start from the terms of the rows above them.
      const bool below = i0 >= q0 + width;
      if (!below) PlaceUnitRows(xb, q0, width, i0, i1);
      if (q0 >= i1) continue;  // rows above the chunk's unit vectors stay 0
      if (q0 < i0)
        tiles::GemmPacked(isa, static_cast<int32_t>(width), static_cast<int32_t>(rows), static_cast<int32_t>(q0),
                          static_cast<int32_t>(i0), xb, 1, width, pack, static_cast<int32_t>(i0), xb + i0 * width,
                          width, true, below);
      const size_t k0 = std::max(i0, q0) - i0;
      double* xd = xb + i0 * width;
      for (size_t r = k0 + 1; r < rows; ++r)
        tiles::RowSub(diag + r * SolveRows, xd, width, k0, r, xd + r * width, width);
      if (i1 == n)
        for (size_t i = 0; i < n / 2; ++i)
          std::swap_ranges(xb + i * width, xb + (i + 1) * width, xb + (n - 1 - i) * width);
    }
  }
  return finite;
}

// The back substitution subtracts a row's terms from the far end (the last row's term
// first). Turned end for end, U becomes lower triangular (U') and the solutions' rows run
// the other way, so that this order is ascending again and the back substitution goes by
// blocks of rows as the forward one does.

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
// is finite. With OnlyFinite the cells change only when every value is: each row is checked
// as soon as it is divided, and the chunks go into cells once all are solved.
bool BackByBlocks(const double* lu, double* x, double* pack, double* diag, size_t n, size_t chunk,
                  const TUnitColumns& Units, double* cells, size_t ld, bool OnlyFinite, bool& Finite) {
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
        if (OnlyFinite && !AllFinite(xa, width)) Finite = false;
      }
      if (a1 == n && !OnlyFinite && !StoreChunk(xb, q0, width, n, Units, cells, ld)) Finite = false;
    }
  }
  if (OnlyFinite && Finite)
    for (size_t q0 = 0; q0 < n; q0 += chunk)
      StoreChunk(x + q0 * n, q0, std::min(q0 + chunk, n) - q0, n, Units, cells, ld);
  return true;
}

// The plain loops, for factors that are not all finite: X (row by row) := the solutions
// for the unit vectors e_q, a chunk of them at a time, each term formed as the register
// tiles form it. Forward substitution skips the
// leading zeros of e_q (rows above q); back substitution subtracts from the far end (the
// last row's term first), then divides by the diagonal. False when the application stops
// the work.
bool SolvePlain(const double* lu, double* x, size_t n, size_t chunk) {
  const tiles::TIsa isa = tiles::ActiveIsa();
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
        for (size_t q = q0; q < qe; ++q) xi[q] = tiles::MulSub(isa, xi[q], lik, xk[q]);
      }
    }
    for (size_t i = n; i-- > 0;) {
      double* xi = x + i * n;
      const double* ui = lu + i * n;
      for (size_t k = n - 1; k > i; --k) {
        const double uik = ui[k];
        const double* xk = x + k * n;
        for (size_t q = q0; q < q1; ++q) xi[q] = tiles::MulSub(isa, xi[q], uik, xk[q]);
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
// once no progress step is left (with OnlyFinite, only when every value of the inverse is
// finite): the solutions for the unit vectors, by the register tiles when all factors of L
// are finite (which the forward substitution finds as it packs them), else by the plain
// loops on the factors turned row by row. False when the application stops the work;
// Finite tells whether every value of the inverse is finite.
bool SolveUnitVectors(TInverseWork& Work, size_t n, double* cells, size_t ld, bool OnlyFinite, bool& Finite) {
  double* lu = Work.Lu.data();
  double* x = Work.X.data();
  const TUnitColumns units(Work.Perm);
  const size_t chunk = ChunkWidth(n);
  if (!ForwardByBlocks(lu, x, Work.Pack.data(), Work.Diagonal.data(), n, chunk)) {
    TransposeInPlace(lu, n);
    if (!SolvePlain(lu, x, n, chunk)) return false;
    Finite =
        OnlyFinite ? AllFinite(x, n * n) && StorePlain(x, n, units, cells, ld) : StorePlain(x, n, units, cells, ld);
    return true;
  }
  return BackByBlocks(lu, x, Work.Pack.data(), Work.Diagonal.data(), n, chunk, units, cells, ld, OnlyFinite, Finite);
}

// Whether every cell of the n x n factors is finite. A factor that overflowed stays in them:
// once an infinity is divided into a quotient of 0 (an infinite pivot), the solutions no
// longer show it.
bool FactorsFinite(const double* lu, size_t n) {
  return std::none_of(lu, lu + n * n, [](double v) { return NotFinite(v); });
}

}  // namespace

void TInverseWorkDeleter::operator()(TInverseWork* Work) const { delete Work; }

TInverseWorkPtr ReserveInverseWork(size_t n) { return TInverseWorkPtr(new TInverseWork(n)); }

// The inverse of the n x n cells (columns ld apart) in place (the decomposition works on a
// copy). With Rescale the cells change only when it is complete and every value of it is
// finite. A solve that overflows from factors that did not is made once more from the
// scaled rows (see CroutOfScaledRows): the inverse of the scaled rows is the inverse with
// column j moved by 2^Exponent[j], which is taken back, in Work.Lu (the factors are no
// longer read when the solutions are stored) before it goes into the cells. irRefused when
// the matrix is singular or the application stops the work; irOverflow when the inverse
// has a value beyond the range of a double. Without Rescale nothing is made again: the
// elimination or solve that overflows ends in irOverflow, with the solutions stored as
// they came out.
TInverseResult InvertCells(double* cells, size_t n, size_t ld, TInverseWork& Work, bool Rescale) {
  std::vector<int> exponent;
  if (!FactorForInverse(cells, n, Work, Rescale ? rsOverflow : rsNever, exponent)) return irRefused;
  bool finite = true;
  if (!Rescale) {
    const bool factorsFinite = FactorsFinite(Work.Lu.data(), n);
    if (!SolveUnitVectors(Work, n, cells, ld, false, finite)) return irRefused;
    return factorsFinite && finite ? irDone : irOverflow;
  }
  if (exponent.empty()) {
    if (!SolveUnitVectors(Work, n, cells, ld, true, finite)) return irRefused;
    if (finite) return irDone;
    if (!FactorForInverse(cells, n, Work, rsAtOnce, exponent)) return irRefused;
  }
  double* inverse = Work.Lu.data();
  if (!SolveUnitVectors(Work, n, inverse, n, false, finite)) return irRefused;
  bool bad = false;
  for (size_t j = 0; j < n; ++j)
    for (size_t r = 0; r < n; ++r) {
      double& v = inverse[j * n + r];
      v = std::ldexp(v, -exponent[j]);
      bad |= NotFinite(v);
    }
  if (bad) return irOverflow;
  for (size_t j = 0; j < n; ++j) std::copy_n(inverse + j * n, n, cells + j * ld);
  return irDone;
}

TInverseResult InvertWithoutRescaling(double* Cells, size_t n) {
  if (n == 0 || Qel_qelbase::AbortMathProc) return irRefused;
  TInverseWork work(n);
  return InvertCells(Cells, n, n, work, false);
}

}  // namespace qelnumerics_internal
