// Qel_math2: covariance, correlation and related matrices of a window of a TMatrix.
//
// Every cell is a sum over the rows of the window, taken in row order, of a product of
// two columns (centred or not) or of a squared difference. A column is centred by its
// mean and then by the mean of what that leaves: the Double nearest the mean can be an
// ulp or more off, and at a large mean that error squared, n times, swamps the spread
// (1e15 + k for k = 0..9 would give a variance of 9.184 for 9.167).
//
// The sums of all cells are formed together. Products of a window whose columns lie at one
// stride (a TMatrix's own columns over rows it holds) go through the dense kernels' cross
// products, which centre the columns as they pack them. Other windows and the squared
// differences go through in chunks of rows, packed four columns to a block with the
// centring applied, each 4 x 4 tile of cells keeping its sums in registers while a chunk
// passes. Either way each cell adds its terms one by one in row order, so the values are
// those of the plain double loop on every processor.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/internal/moments.h"
#include "qelnumerics/internal/scaled.h"
#include "qelnumerics/internal/tiles.h"

namespace Qel_math2 {

using Qel_matrix::TMatrix;

namespace {

enum TTerm { tmProduct, tmSquaredDifference };

// Sums of a 4 x 4 tile over Rows packed rows: a holds the four columns i of the tile, b
// the four columns j, each row as four consecutive values; s[4q + p] is the cell of
// column p of a and column q of b. With Fused each product term is one fused multiply-add,
// as the cross products' register tiles form it where they fuse.
template <TTerm Term, bool Fused = false>
void TileSums(const double* a, const double* b, size_t Rows, double* s) {
  double acc[16];
  std::copy_n(s, 16, acc);
  for (size_t r = 0; r < Rows; ++r, a += 4, b += 4)
    for (int q = 0; q < 4; ++q)
      for (int p = 0; p < 4; ++p) {
        if constexpr (Term == tmProduct) {
          acc[4 * q + p] = Fused ? std::fma(a[p], b[q], acc[4 * q + p]) : acc[4 * q + p] + a[p] * b[q];
        } else {
          const double d = a[p] - b[q];
          acc[4 * q + p] += d * d;
        }
      }
  std::copy_n(acc, 16, s);
}

// The window's columns and rows as used: cells outside the matrix read 0.
struct TWindow {
  const TMatrix* Data;
  int32_t LowCol, LowRow;
  int32_t Cols;  // w
  int64_t Rows;  // n
  // Column i (0-based) of the window; empty outside the matrix.
  std::span<const double> Column(int32_t i) const { return Data->ColumnData(LowCol + i); }
  // The first cell of the window in each column, when every column holds all the window's
  // rows; empty otherwise.
  std::vector<const double*> Inside() const {
    std::vector<const double*> first;
    if (LowRow < 1) return first;
    for (int32_t i = 0; i < Cols; ++i) {
      const std::span<const double> col = Column(i);
      if (LowRow - 1 + Rows > static_cast<int64_t>(col.size())) return {};
      first.push_back(col.data() + (LowRow - 1));
    }
    return first;
  }
  // The distance between the first cells of neighbouring columns, when First (from
  // Inside) steps through the columns evenly; -1 otherwise.
  static ptrdiff_t EvenStride(const std::vector<const double*>& First) {
    if (First.size() < 2) return 0;
    const ptrdiff_t stride = First[1] - First[0];
    for (size_t i = 2; i < First.size(); ++i)
      if (First[i] - First[i - 1] != stride) return -1;
    return stride >= 0 ? stride : -1;
  }
  // Cell (i, r) of the window (both 0-based) from its column.
  double Cell(std::span<const double> col, int64_t r) const {
    const int64_t row = LowRow + r;  // 1-based row of the matrix
    return row >= 1 && row <= static_cast<int64_t>(col.size()) ? col[static_cast<size_t>(row - 1)] : 0.0;
  }
};

// The sums of every cell (j <= i) of the window's columns, each value x of column i taken
// as (x - Center[i]) - Residual[i]; Sums[i * Cols + j] receives the cell (i, j). Stops
// between chunks of rows when AbortMathProc is set (the chunked path).
void CellSums(const TWindow& W, const std::vector<double>& Center, const std::vector<double>& Residual, TTerm Term,
              std::vector<double>& Sums) {
  const int32_t w = W.Cols;
  if (Term == tmProduct) {
    const std::vector<const double*> first = W.Inside();
    const ptrdiff_t stride = first.empty() ? -1 : TWindow::EvenStride(first);
    if (stride >= 0) {
      // dots[j + i w] (j <= i) := the sum over the rows of centred column j times centred i.
      const size_t uw = static_cast<size_t>(w);
      std::vector<double> dots(uw * uw);
      qelnumerics_internal::tiles::CrossProducts(first[0], static_cast<size_t>(stride), static_cast<size_t>(W.Rows), uw,
                                                 Center.data(), dots.data(), nullptr, Residual.data());
      Sums.assign(uw * uw, 0.0);
      for (size_t i = 0; i < uw; ++i)
        for (size_t j = 0; j <= i; ++j) Sums[i * uw + j] = dots[j + i * uw];
      return;
    }
  }
  const int32_t blocks = (w + 3) / 4;
  // A chunk of rows of all blocks fills about 256 KB, so it stays in cache while every
  // tile passes over it.
  const size_t chunk = std::clamp<size_t>(32768 / (4 * static_cast<size_t>(blocks)), 16, 4096);
  std::vector<double> packed(static_cast<size_t>(blocks) * 4 * chunk, 0.0);
  const size_t tiles = static_cast<size_t>(blocks) * (static_cast<size_t>(blocks) + 1) / 2;
  std::vector<double> acc(tiles * 16, 0.0);
  std::vector<std::span<const double>> cols(static_cast<size_t>(w));
  for (int32_t i = 0; i < w; ++i) cols[static_cast<size_t>(i)] = W.Column(i);
  const bool fused = qelnumerics_internal::tiles::Fused(qelnumerics_internal::tiles::ActiveIsa());

  for (int64_t r0 = 0; r0 < W.Rows && !Qel_qelbase::AbortMathProc; r0 += static_cast<int64_t>(chunk)) {
    const size_t rows = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(chunk), W.Rows - r0));
    for (int32_t i = 0; i < w; ++i) {
      double* dst = packed.data() + static_cast<size_t>(i / 4) * 4 * chunk + static_cast<size_t>(i % 4);
      const std::span<const double> col = cols[static_cast<size_t>(i)];
      const double center = Center[static_cast<size_t>(i)];
      const double residual = Residual[static_cast<size_t>(i)];
      const int64_t first = std::max<int64_t>(1, W.LowRow + r0);
      const int64_t last =
          std::min<int64_t>(static_cast<int64_t>(col.size()), W.LowRow + r0 + static_cast<int64_t>(rows) - 1);
      if (first == W.LowRow + r0 && last == W.LowRow + r0 + static_cast<int64_t>(rows) - 1) {
        const double* src = col.data() + (first - 1);
        for (size_t r = 0; r < rows; ++r) dst[4 * r] = (src[r] - center) - residual;
      } else {
        for (size_t r = 0; r < rows; ++r) dst[4 * r] = (W.Cell(col, r0 + static_cast<int64_t>(r)) - center) - residual;
      }
    }
    double* s = acc.data();
    for (int32_t bi = 0; bi < blocks; ++bi) {
      const double* a = packed.data() + static_cast<size_t>(bi) * 4 * chunk;
      for (int32_t bj = 0; bj <= bi; ++bj, s += 16) {
        const double* b = packed.data() + static_cast<size_t>(bj) * 4 * chunk;
        if (Term == tmProduct && fused)
          TileSums<tmProduct, true>(a, b, rows, s);
        else if (Term == tmProduct)
          TileSums<tmProduct>(a, b, rows, s);
        else
          TileSums<tmSquaredDifference>(a, b, rows, s);
      }
    }
  }

  Sums.assign(static_cast<size_t>(w) * static_cast<size_t>(w), 0.0);
  const double* s = acc.data();
  for (int32_t bi = 0; bi < blocks; ++bi)
    for (int32_t bj = 0; bj <= bi; ++bj, s += 16)
      for (int q = 0; q < 4; ++q)
        for (int p = 0; p < 4; ++p) {
          const int32_t i = 4 * bi + p, j = 4 * bj + q;
          if (i < w && j <= i)
            Sums[static_cast<size_t>(i) * static_cast<size_t>(w) + static_cast<size_t>(j)] = s[4 * q + p];
        }
}

// The correlation from the centred sums of a pair (Sxy) and of each column (Sxx, Syy):
// Sxy / sqrt(Sxx * Syy), within [-1, 1]. The root of the product keeps exactly linear
// columns at exactly 1 (sqrt(x * x) is x). The product is taken of the sums moved by the
// powers of four that bring each near 1, and its root moved back by their square roots: the
// product cannot leave the range, and since the sums of data moved by 2^e move by 4^e, the
// correlation is the same at every scale, bit for bit, and that of the plain product
// wherever it fitted. A zero root divides by 1e-38 (n - 1).
double CorrelationOfSums(double Sxy, double Sxx, double Syy, double Divisor) {
  double root = 0;
  if (Sxx != 0 && Syy != 0 && std::isfinite(Sxx) && std::isfinite(Syy)) {
    const int a = std::ilogb(Sxx) / 2, b = std::ilogb(Syy) / 2;
    root = std::ldexp(std::sqrt(std::ldexp(Sxx, -2 * a) * std::ldexp(Syy, -2 * b)), a + b);
  } else {
    root = std::sqrt(Sxx * Syy);
  }
  const double r = root == 0 ? Sxy / 1e-38 / Divisor : Sxy / root;
  return std::clamp(r, -1.0, 1.0);
}

// Mean[i] := the mean of column i of the window (the plain sum in row order over n) and,
// when Centred, Residual[i] := the mean of its values less that mean (n >= 2).
void Centres(const TWindow& W, bool Centred, std::vector<double>& Mean, std::vector<double>& Residual) {
  const double dn = static_cast<double>(W.Rows);
  const size_t uw = static_cast<size_t>(W.Cols), rows = static_cast<size_t>(W.Rows);
  const std::vector<const double*> cols = W.Inside();
  if (!cols.empty()) {
    // Columns that hold every row of the window go side by side.
    qelnumerics_internal::ColumnSums(cols.data(), rows, uw, Mean.data());
    for (double& m : Mean) m /= dn;
    if (Centred) {
      qelnumerics_internal::ColumnSums(cols.data(), rows, uw, Residual.data(), Mean.data());
      for (double& d : Residual) d /= dn;
    }
    return;
  }
  for (int32_t i = 0; i < W.Cols; ++i) {
    const std::span<const double> col = W.Column(i);
    double sum = 0;
    for (int64_t r = 0; r < W.Rows; ++r) sum += W.Cell(col, r);
    const double m = sum / dn;
    Mean[static_cast<size_t>(i)] = m;
    if (!Centred) continue;
    double off = 0;
    for (int64_t r = 0; r < W.Rows; ++r) off += W.Cell(col, r) - m;
    Residual[static_cast<size_t>(i)] = off / dn;
  }
}

// ---- Columns far from 1 ----
// The centred sums of squares and products overflow from values near 1e154 and lose their
// digits below about 1e-146 (and a column's sum overflows near the largest Double), though
// the correlations are ordinary numbers. The correlation does not change when a column is
// moved by a power of two, and the sums of moved columns are those of the columns moved,
// exactly, while nothing leaves the normal range; so where the plain sums show the range
// was left, every column is moved to bring its largest magnitude to [1, 2) and the sums are
// made again. Windows whose sums fit keep their bits.

// Whether column i of the window holds one value throughout.
bool ColumnConstant(const TWindow& W, int32_t i) {
  const std::span<const double> col = W.Column(i);
  const double first = W.Cell(col, 0);
  for (int64_t r = 1; r < W.Rows; ++r)
    if (!(W.Cell(col, r) == first)) return false;
  return true;
}

// Whether the correlations can be taken from Sums as they are: every diagonal sum of squares
// is one that no square left the range of (or the exact 0 of a constant column) and every
// other sum is finite.
bool CorrelationSumsFit(const TWindow& W, const std::vector<double>& Sums) {
  const size_t uw = static_cast<size_t>(W.Cols);
  for (size_t i = 0; i < uw; ++i) {
    for (size_t j = 0; j < i; ++j)
      if (!std::isfinite(Sums[i * uw + j])) return false;
    const double s = Sums[i * uw + i];
    const bool fits = s >= qelnumerics_internal::scaled::TinySum && s <= qelnumerics_internal::scaled::Largest;
    if (!fits && !(s == 0 && ColumnConstant(W, static_cast<int32_t>(i)))) return false;
  }
  return true;
}

// Sums := the sums of CellSums (Term, about the centres when Centred) over the window's
// columns moved by powers of two: each by the power that brings its largest magnitude to
// [1, 2) (Common false: the correlations, which no column's scale changes), or all by the
// one of the largest in the window (Common: the sums, worth 4^power times the returned
// value). Columns all 0 or holding a value that is not finite stay as they are; Sums is
// unchanged, and the power 0, when nothing moves.
int MovedSums(const TWindow& W, bool Common, bool Centred, TTerm Term, std::vector<double>& Sums) {
  if (W.Rows > INT32_MAX) return 0;
  const int32_t rows = static_cast<int32_t>(W.Rows);
  std::vector<int> power(static_cast<size_t>(W.Cols), 0);
  double largest = 0;
  bool moves = false;
  for (int32_t i = 0; i < W.Cols; ++i) {
    const std::span<const double> col = W.Column(i);
    double top = 0;
    for (int64_t r = 0; r < W.Rows; ++r) top = std::max(top, std::fabs(W.Cell(col, r)));
    if (!std::isfinite(top)) return 0;
    largest = std::max(largest, top);
    if (top == 0) continue;
    power[static_cast<size_t>(i)] = std::ilogb(top);
    moves |= power[static_cast<size_t>(i)] != 0;
  }
  const int common = largest == 0 ? 0 : std::ilogb(largest);
  if (Common) {
    std::fill(power.begin(), power.end(), common);
    moves = common != 0;
  }
  if (!moves) return 0;
  TMatrix moved;
  moved.Resize(W.Cols, rows);
  for (int32_t i = 0; i < W.Cols; ++i) {
    const std::span<const double> col = W.Column(i);
    for (int32_t r = 0; r < rows; ++r)
      moved.SetVal(i + 1, r + 1, std::ldexp(W.Cell(col, r), -power[static_cast<size_t>(i)]));
  }
  const TWindow mw{&moved, 1, 1, W.Cols, W.Rows};
  std::vector<double> mean(static_cast<size_t>(W.Cols), 0.0), residual(static_cast<size_t>(W.Cols), 0.0);
  if (Centred) Centres(mw, true, mean, residual);
  CellSums(mw, mean, residual, Term, Sums);
  return Common ? common : 0;
}

}  // namespace

bool CalcCovar(const TMatrix* Data, TMatrix* CovarMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
               int32_t Mode) {
  Qel_qelbase::AbortMathProc = false;
  if (Data == nullptr || CovarMat == nullptr) return false;
  if (LowCol == 0 && HighCol == 0) {
    LowCol = 1;
    HighCol = Data->NrOfColumns();
  }
  if (LowRow == 0 && HighRow == 0) {
    LowRow = 1;
    HighRow = Data->NrOfRows();
  }
  const int64_t w64 = static_cast<int64_t>(HighCol) - LowCol + 1;
  const int64_t n = static_cast<int64_t>(HighRow) - LowRow + 1;
  if (CovarMat->NrOfColumns() < w64 || CovarMat->NrOfRows() < w64) return false;
  const int32_t w = static_cast<int32_t>(std::max<int64_t>(w64, 0));
  const TWindow window{Data, LowCol, LowRow, w, std::max<int64_t>(n, 0)};

  try {
    // Each column's mean, then the mean of its residuals about that mean, the correction
    // for the mean's rounding.
    std::vector<double> mean(static_cast<size_t>(w), 0.0), residual(static_cast<size_t>(w), 0.0);
    const bool centred = Mode >= 1 && Mode <= 3;
    if (Mode > 0 && n >= 2) Centres(window, centred, mean, residual);
    if (Mode > 0)
      for (int64_t r = 0; r < window.Rows; ++r) Qel_qelbase::AddProcStat(1);

    std::vector<double> sums;
    int sumsExp = 0;
    if (w > 0 && n >= 2 && Mode >= 0 && Mode <= 4 && !Qel_qelbase::AbortMathProc) {
      const std::vector<double> none(static_cast<size_t>(w), 0.0);
      CellSums(window, centred ? mean : none, centred ? residual : none, Mode == 4 ? tmSquaredDifference : tmProduct,
               sums);
      if ((Mode == 2 || Mode == 3) && !Qel_qelbase::AbortMathProc && !CorrelationSumsFit(window, sums))
        MovedSums(window, false, true, tmProduct, sums);
      // Sums of products near the largest Double, or whose terms overflowed, are taken again of
      // the columns moved by one power of two; each cell is moved back after its division.
      if ((Mode == 0 || Mode == 1 || Mode == 4) && !Qel_qelbase::AbortMathProc &&
          !std::all_of(sums.begin(), sums.end(), [](double x) { return std::fabs(x) <= 0x1p1020; }))
        sumsExp = MovedSums(window, true, centred, Mode == 4 ? tmSquaredDifference : tmProduct, sums);
    }
    auto cell = [&](int32_t i, int32_t j) {  // 1-based, j <= i
      return sums[static_cast<size_t>(i - 1) * static_cast<size_t>(w) + static_cast<size_t>(j - 1)];
    };

    const double divisor = static_cast<double>(n) - 1;
    for (int32_t i = 1; i <= w; ++i) {
      if (Qel_qelbase::AbortMathProc) break;
      for (int32_t j = 1; j <= i; ++j) {
        Qel_qelbase::AddProcStat(static_cast<double>(n));
        double value = 0;
        if (!sums.empty()) {
          if (Mode == 2 || Mode == 3) {
            value = CorrelationOfSums(cell(i, j), cell(i, i), cell(j, j), divisor);
            if (Mode == 3) value *= value;
          } else {
            value = std::ldexp(cell(i, j) / divisor, 2 * sumsExp);
          }
        }
        CovarMat->SetVal(j, i, value);
        CovarMat->SetVal(i, j, CovarMat->GetVal(j, i));
        if (Mode == 2 && i == j) CovarMat->SetVal(i, i, 1.0);
      }
    }
  } catch (const std::bad_alloc&) {
    throw EQELMath2Error("CalcCovar: not enough memory");
  }
  return !Qel_qelbase::AbortMathProc;
}

}  // namespace Qel_math2
