// TIntMatrix: counting, search, sums, moments, order statistics and edge vectors.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <span>

#include "platform/plat_math.h"
#include "platform/plat_random.h"
#include "qelcore/Qel_univconst.h"
#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_matrix/internal/ranges.h"
#include "qelnumerics/Qel_matrix/internal/dense_columns.h"
#include "qelnumerics/Qel_vector.h"
#include "qelnumerics/internal/moments.h"

namespace Qel_matrix {

using internal::PercentileRank;

using Qel_vector::TVector;
using qelnumerics_internal::TShiftedSums;

namespace {

// The starting best distance lies above any gap between two 32-bit integers, so the first column
// with a nearest value always takes the lead.
constexpr double MaxDouble = static_cast<double>(Qel_univconst::uc_MaxDouble);

uint32_t U(int32_t x) { return static_cast<uint32_t>(x); }
int32_t I(uint32_t x) { return static_cast<int32_t>(x); }

// Number of cells of a window (valid, or empty when Valid is false).
int64_t CellsOf(bool Valid, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow) {
  // The product is taken in 64 bits, so large windows do not overflow. A window of columns 2..4
  // and rows 1..5 gives 3 × 5 = 15.
  return Valid ? int64_t{HighCol - LowCol + 1} * (HighRow - LowRow + 1) : 0;
}

// The third and fourth moment sums and the spread of n values about their mean, and
// from them moment skewness and excess kurtosis as the Integer matrix defines them.
struct TMomentSums {
  // S1..S4 are sums of the deviations d and their powers. The weight times counts one deviation as
  // that many equal ones, which lets unstored zeros be added in a single call.
  double S1 = 0, S2 = 0, S3 = 0, S4 = 0;
  void Add(double d, double times = 1) {
    const double d2 = d * d;
    S1 += times * d;
    S2 += times * d2;
    S3 += times * (d2 * d);
    S4 += times * (d2 * d2);
  }
  // With fewer than two values, or a zero spread, Skewness and Kurtosis come back as the raw sums
  // S3 and S4.
  void Finish(int64_t n, double& Skewness, double& Kurtosis) const {
    Skewness = S3;
    Kurtosis = S4;
    if (n < 2) return;
    const double dn = static_cast<double>(n);
    const double s = std::sqrt((S2 - S1 * S1 / dn) / (dn - 1));
    if (s != 0) {
      // The moments are divided by n, while s uses n - 1. For the values 1, 2, 3: d = -1, 0, 1, so
      // S2 = 2, S3 = 0, S4 = 2 and s = 1, giving skewness 0 and kurtosis 2/3 - 3 ≈ -2.33.
      Skewness = S3 / dn / (s * s * s);
      Kurtosis = S4 / dn / (s * s * s * s) - 3;
    }
  }
};

}  // namespace

// ---- Counting -----------------------------------------------------------------------------------

int32_t TIntMatrix::CountValues(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t RangeLow,
                                int32_t RangeHigh) const {
  // Both ends of the range count. A RangeLow above RangeHigh counts nothing, and a sparse matrix
  // gives 0.
  if (!IsDense() || !ValidWindow(LowCol, HighCol, LowRow, HighRow)) return 0;
  int32_t count = 0;
  for (int32_t c = LowCol; c <= HighCol; ++c)
    for (int32_t r = LowRow; r <= HighRow; ++r) {
      const int32_t v = Cell(c, r);
      // The comparison adds 0 or 1, with no branch.
      count += RangeLow <= v && v <= RangeHigh;
    }
  return count;
}

int32_t TIntMatrix::CountMaskedZeros(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                                     uint32_t Bitmask) const {
  if (!IsDense() || !ValidWindow(LowCol, HighCol, LowRow, HighRow)) return 0;
  int32_t count = 0;
  for (int32_t c = LowCol; c <= HighCol; ++c)
    for (int32_t r = LowRow; r <= HighRow; ++r) count += (U(Cell(c, r)) & Bitmask) == 0;
  return count;
}

// A sparse matrix clears ResultArray and reports 0.
int32_t TIntMatrix::Dichotomize(int32_t Threshold, Qel_qelbase::TBool2DArray& ResultArray) const {
  if (!IsDense()) {
    ResultArray.clear();
    return 0;
  }
  return internal::DichotomizeColumns([this](int32_t c) { return Col(c); }, FNCol, FNRow, Threshold, ResultArray);
}

void TIntMatrix::MeanVec(Qel_qelbase::TDims Dim, TVector* Means) const {
  if (Means == nullptr || !IsDense()) return;
  // A line with no cells gets the mean 0 instead of a division by zero.
  auto mean = [](double s, int32_t n) { return n > 0 ? s / n : 0.0; };
  // dimX gives one mean per column and dimY one per row; any other Dim leaves Means untouched.
  if (Dim == Qel_qelbase::dimX) {
    Means->SetNrOfElem(FNCol);
    for (int32_t c = 1; c <= FNCol; ++c) {
      double s = 0;
      for (int32_t r = 0; r < FNRow; ++r) s += Col(c)[r];
      Means->SetVal(c, mean(s, FNRow));
    }
  } else if (Dim == Qel_qelbase::dimY) {
    Means->SetNrOfElem(FNRow);
    // Row sums are gathered in a buffer so that each column is walked contiguously. std::max keeps
    // a negative count from turning into a huge size.
    std::vector<double> sums(static_cast<size_t>(std::max(FNRow, 0)), 0.0);
    for (int32_t c = 1; c <= FNCol; ++c)
      for (int32_t r = 0; r < FNRow; ++r) sums[static_cast<size_t>(r)] += Col(c)[r];
    for (int32_t r = 1; r <= FNRow; ++r) Means->SetVal(r, mean(sums[static_cast<size_t>(r - 1)], FNCol));
  }
}

// ---- Search -------------------------------------------------------------------------------------

void TIntMatrix::Find(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t Value, int32_t& ColIx,
                      int32_t& RowIx) const {
  // The pair 0, 0 is the answer for a sparse matrix, an empty window, or no match.
  ColIx = 0;
  RowIx = 0;
  if (!IsDense() || !ValidWindow(LowCol, HighCol, LowRow, HighRow)) return;
  double best = MaxDouble;
  for (int32_t c = LowCol; c <= HighCol; ++c) {
    const std::span<const int32_t> col(Col(c) + (LowRow - 1), static_cast<size_t>(HighRow - LowRow + 1));
    // A negative at means the column gave no position and is skipped.
    const int64_t at = Qel_vector::FindNearest(col, Value);
    // Strictly nearer only: ties keep the earlier column.
    if (at >= 0 && Qel_vector::AbsDiff(col[static_cast<size_t>(at)], Value) < best) {
      best = Qel_vector::AbsDiff(col[static_cast<size_t>(at)], Value);
      ColIx = c;
      // The offset within the window slice is turned back into a matrix row; with LowRow = 5 and
      // at = 2 the row is 7.
      RowIx = LowRow + static_cast<int32_t>(at);
    }
  }
}

// An invalid column or a matrix without rows gives 0. Otherwise the position found in the column
// is shifted by one to a row number.
int32_t TIntMatrix::FindInSortedColumn(int32_t Col, bool ColIsAscending, int32_t Value) const {
  if (!IsDense() || Col < 1 || Col > FNCol || FNRow < 1) return 0;
  const std::span<const int32_t> column(this->Col(Col), static_cast<size_t>(FNRow));
  return static_cast<int32_t>(Qel_vector::FindInSorted(column, ColIsAscending, Value)) + 1;
}

// ---- Sums and extremes --------------------------------------------------------------------------

int32_t TIntMatrix::Sum(int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR) const {
  // This works in both storage modes. The sparse path visits only stored entries, since the other
  // cells add 0, and the total wraps like the integer arithmetic: 2147483647 + 1 returns
  // -2147483648.
  if (!ValidWindow(LoC, HiC, LoR, HiR)) return 0;
  uint32_t s = 0;
  if (IsDense()) {
    for (int32_t c = LoC; c <= HiC; ++c)
      for (int32_t r = LoR; r <= HiR; ++r) s += U(Cell(c, r));
  } else {
    ForEachEntryIn(LoC, HiC, LoR, HiR, [&](const TSpMatElemInt& e) { s += U(e.value); });
  }
  return I(s);
}

int32_t TIntMatrix::Trace() const {
  uint32_t s = 0;
  if (IsDense()) {
    // A dense matrix that is not square, or is empty, gives 0. A sparse matrix is checked on its
    // bounding box, and every stored entry on the diagonal is added.
    if (FNCol != FNRow || FNCol == 0) return 0;
    for (int32_t i = 1; i <= FNCol; ++i) s += U(Cell(i, i));
  } else {
    if (FSparseHighCol != FSparseHighRow) return 0;
    for (const TSpMatElemInt& e : SpMat)
      if (e.colidx == e.rowidx) s += U(e.value);
  }
  return I(s);
}

void TIntMatrix::MinMax(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, int32_t& Minimum,
                        int32_t& Maximum) const {
  // These starting values come back unchanged for an invalid window, and for a sparse window with
  // no stored entries.
  Minimum = 2147483647;
  Maximum = -2147483647;
  if (!ValidWindow(LowCol, HighCol, LowRow, HighRow)) return;
  bool first = true;
  auto take = [&](int32_t v) {
    // From the first cell, so that -2147483648 counts as a maximum too.
    if (first) {
      Minimum = Maximum = v;
      first = false;
    }
    Minimum = std::min(Minimum, v);
    Maximum = std::max(Maximum, v);
  };
  if (IsDense()) {
    for (int32_t c = LowCol; c <= HighCol; ++c)
      for (int32_t r = LowRow; r <= HighRow; ++r) take(Cell(c, r));
  } else {
    // Only stored entries are taken, so unstored zeros inside the window do not affect Minimum or
    // Maximum.
    ForEachEntryIn(LowCol, HighCol, LowRow, HighRow, [&](const TSpMatElemInt& e) { take(e.value); });
  }
}

// ---- Moments ------------------------------------------------------------------------------------

void TIntMatrix::MeanVar(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Mean,
                         double& Variance) const {
  Mean = 0;
  Variance = 0;
  const bool valid = ValidWindow(LowCol, HighCol, LowRow, HighRow);
  const int64_t n = CellsOf(valid, LowCol, HighCol, LowRow, HighRow);
  if (n == 0) return;
  TShiftedSums sums;
  if (IsDense()) {
    for (int32_t c = LowCol; c <= HighCol; ++c)
      for (int32_t r = LowRow; r <= HighRow; ++r) sums.Add(Cell(c, r));
  } else {
    // Counting the stored entries first gives the number of unstored zeros as n - stored.
    int64_t stored = 0;
    ForEachEntryIn(LowCol, HighCol, LowRow, HighRow, [&](const TSpMatElemInt&) { ++stored; });
    // The unstored cells, all 0, in one step: their sums about a shift of 0 are all 0. When
    // they are the majority the mean lies nearer to 0 than to any stored value, so 0 is the
    // shift; otherwise the first stored value is.
    TShiftedSums zeros;
    zeros.n = n - stored;
    if (zeros.n >= stored) sums = zeros;
    ForEachEntryIn(LowCol, HighCol, LowRow, HighRow, [&](const TSpMatElemInt& e) { sums.Add(e.value); });
    if (zeros.n < stored) sums.Merge(zeros);
  }
  Mean = sums.Mean();
  Variance = sums.Variance();
}

// A negative cell throws through Error. Any zero makes the result 0 after the scan. For the values
// 2 and 8, the log sum ln 16 divided by 2 gives exp(ln 4) = 4.
double TIntMatrix::GeometricMean(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const {
  if (!IsDense() || !ValidWindow(LowCol, HighCol, LowRow, HighRow)) return 0;
  double s = 0;
  bool zero = false;
  for (int32_t c = LowCol; c <= HighCol; ++c)
    for (int32_t r = LowRow; r <= HighRow; ++r) {
      const int32_t x = Cell(c, r);
      if (x < 0) Error("negative argument passed to GeometricMean");
      if (x == 0)
        zero = true;
      else
        s += std::log(static_cast<double>(x));
    }
  if (zero) return 0;
  // Dividing by the row count and then the column count divides by the cell count without forming
  // an integer product.
  return std::exp(s / (HighRow - LowRow + 1) / (HighCol - LowCol + 1));
}

// A cell of zero or below throws. The result is the cell count over the sum of reciprocals: for 1,
// 2, 4 it is 3 / 1.75 ≈ 1.714.
double TIntMatrix::HarmonicMean(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const {
  if (!IsDense() || !ValidWindow(LowCol, HighCol, LowRow, HighRow)) return 0;
  double s = 0;
  for (int32_t c = LowCol; c <= HighCol; ++c)
    for (int32_t r = LowRow; r <= HighRow; ++r) {
      const int32_t x = Cell(c, r);
      if (x <= 0) Error("negative or zero argument passed to HarmonicMean");
      s += 1 / static_cast<double>(x);
    }
  return static_cast<double>(CellsOf(true, LowCol, HighCol, LowRow, HighRow)) / s;
}

// The first pass finds the mean m; the second sums powers of the deviations from m. In sparse mode
// the unstored cells enter as n - stored copies of the deviation -m.
void TIntMatrix::SkewKurt(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Skewness,
                          double& Kurtosis) const {
  Skewness = 0;
  Kurtosis = 0;
  const bool valid = ValidWindow(LowCol, HighCol, LowRow, HighRow);
  const int64_t n = CellsOf(valid, LowCol, HighCol, LowRow, HighRow);
  if (n == 0) return;
  double total = 0;
  if (IsDense()) {
    for (int32_t c = LowCol; c <= HighCol; ++c)
      for (int32_t r = LowRow; r <= HighRow; ++r) total += Cell(c, r);
  } else {
    ForEachEntryIn(LowCol, HighCol, LowRow, HighRow, [&](const TSpMatElemInt& e) { total += e.value; });
  }
  const double m = total / static_cast<double>(n);
  TMomentSums sums;
  if (IsDense()) {
    for (int32_t c = LowCol; c <= HighCol; ++c)
      for (int32_t r = LowRow; r <= HighRow; ++r) sums.Add(Cell(c, r) - m);
  } else {
    int64_t stored = 0;
    ForEachEntryIn(LowCol, HighCol, LowRow, HighRow, [&](const TSpMatElemInt& e) {
      sums.Add(e.value - m);
      ++stored;
    });
    sums.Add(-m, static_cast<double>(n - stored));  // the unstored zeros in one step
  }
  sums.Finish(n, Skewness, Kurtosis);
}

// SkewKurt makes its own copies of the bounds valid, so the window is validated again here to get
// the same n. The population values g1 and g2 are then converted using n, and fewer than four
// cells give zeros.
void TIntMatrix::SkewKurtSample(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Skewness,
                                double& Kurtosis) const {
  double g1, g2;
  SkewKurt(LowCol, LowRow, HighCol, HighRow, g1, g2);
  const bool valid = ValidWindow(LowCol, HighCol, LowRow, HighRow);
  const int64_t n = CellsOf(valid, LowCol, HighCol, LowRow, HighRow);
  if (n < 4) {
    Skewness = 0;
    Kurtosis = 0;
    return;
  }
  Qel_vector::SampleSkewKurt(g1, g2, n, Skewness, Kurtosis);
}

// ---- Order statistics ---------------------------------------------------------------------------

bool TIntMatrix::Quartiles(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Q1, double& Q2,
                           double& Q3) const {
  // False comes back only for a sparse matrix; an invalid window returns true with all three
  // quartiles at 0.
  Q1 = Q2 = Q3 = 0;
  if (!IsDense()) return false;
  if (!ValidWindow(LowCol, HighCol, LowRow, HighRow)) return true;
  std::vector<int32_t> values;
  try {
    values.reserve(static_cast<size_t>(CellsOf(true, LowCol, HighCol, LowRow, HighRow)));
  } catch (const std::bad_alloc&) {
    Error("not enough memory on heap");
  }
  // Each column's window slice is contiguous, running from Col(c) + LowRow - 1 up to, but not
  // including, Col(c) + HighRow.
  for (int32_t c = LowCol; c <= HighCol; ++c) values.insert(values.end(), Col(c) + (LowRow - 1), Col(c) + HighRow);
  Qel_math1::SortArray(std::span<int32_t>(values), true);
  Qel_vector::QuartilesOfSorted(std::span<const int32_t>(values), Q1, Q2, Q3);
  return true;
}

double TIntMatrix::Percentile(double prob, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const {
  // A NaN probability returns NaN before any check. Other values are clamped, so 150 acts as 100
  // and -5 as 0.
  if (std::isnan(prob)) return std::numeric_limits<double>::quiet_NaN();
  prob = std::clamp(prob, 0.0, 100.0);
  if (!IsDense() || !ValidWindow(LowCol, HighCol, LowRow, HighRow)) return 0;
  std::vector<double> values;
  try {
    values.reserve(static_cast<size_t>(CellsOf(true, LowCol, HighCol, LowRow, HighRow)));
  } catch (const std::bad_alloc&) {
    Error("not enough memory on heap");
  }
  for (int32_t c = LowCol; c <= HighCol; ++c) values.insert(values.end(), Col(c) + (LowRow - 1), Col(c) + HighRow);
  const int32_t n = static_cast<int32_t>(values.size());
  // QuickSelect picks the value of rank PercentileRank(prob, n) among the indexes 0..n-1 of the
  // copied cells.
  return Qel_math1::QuickSelect(values, PercentileRank(prob, n), 0, n - 1);
}

double TIntMatrix::Percentile(double prob, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                              int32_t SampleSize) const {
  if (std::isnan(prob)) return std::numeric_limits<double>::quiet_NaN();
  prob = std::clamp(prob, 0.0, 100.0);
  // ValidWindow adjusts its arguments in place, so it works on copies; the untouched bounds go to
  // the full Percentile, which validates them itself.
  int32_t lc = LowCol, hc = HighCol, lr = LowRow, hr = HighRow;
  if (!IsDense() || !ValidWindow(lc, hc, lr, hr)) return 0;
  const int64_t n = CellsOf(true, lc, hc, lr, hr);
  // A SampleSize of 0 or below, or one at least as large as the cell count, uses every cell.
  if (SampleSize <= 0 || SampleSize >= n) return Percentile(prob, LowCol, LowRow, HighCol, HighRow);
  std::vector<double> sample;
  try {
    sample.resize(static_cast<size_t>(SampleSize));
  } catch (const std::bad_alloc&) {
    Error("not enough memory on heap");
  }
  // The generator is reseeded on each call, and every draw picks a column and a row independently,
  // so a cell may be drawn more than once and repeated calls may differ.
  plat::Randomize();
  for (double& x : sample) {
    const int32_t c = lc + plat::Random(hc - lc + 1);
    const int32_t r = lr + plat::Random(hr - lr + 1);
    x = Cell(c, r);
  }
  return Qel_math1::QuickSelect(sample, PercentileRank(prob, SampleSize), 0, SampleSize - 1);
}

// ---- Edge vectors -------------------------------------------------------------------------------

void TIntMatrix::EdgeVector(Qel_qelbase::TOrientation Orient, Qel_qelbase::TEdgeOp EdgeOp, TVector* DestVec) const {
  if (DestVec == nullptr || !IsDense()) return;
  // orVert gives one value per row, reduced across the columns; any other orientation gives one
  // value per column.
  const bool perRow = Orient == Qel_qelbase::orVert;
  const int32_t lines = perRow ? FNRow : FNCol;   // values to produce
  const int32_t across = perRow ? FNCol : FNRow;  // cells reduced into each
  DestVec->SetNrOfElem(lines);
  const std::vector<double> acc =
      internal::EdgeValues(EdgeOp, perRow, FNCol, FNRow, lines, [this](int32_t c) { return Col(c); });
  for (int32_t i = 1; i <= lines; ++i) {
    double v = acc[static_cast<size_t>(i - 1)];
    // For eopMean the accumulated value is divided by the number of cells reduced, or becomes 0
    // when there are none. For example, a row sum of 6 over 3 columns gives 2.
    if (EdgeOp == Qel_qelbase::eopMean) v = across > 0 ? v / across : 0;
    DestVec->SetVal(i, v);
  }
}

}  // namespace Qel_matrix
