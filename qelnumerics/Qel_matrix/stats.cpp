// TMatrix: statistics, search, sorting, mirroring and transposition.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <new>
#include <span>

#include "platform/plat_math.h"
#include "platform/plat_random.h"
#include "qelcore/Qel_univconst.h"
#include "qelnumerics/internal/elemw.h"
#include "qelnumerics/internal/moments.h"
#include "qelnumerics/internal/runstats.h"
#include "qelnumerics/internal/scaled.h"
#include "qelnumerics/internal/tiles.h"
#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_matrix/internal/ranges.h"
#include "qelnumerics/Qel_matrix/internal/dense_columns.h"
#include "qelnumerics/Qel_vector.h"

namespace Qel_matrix {

using internal::PercentileRank;

using namespace plat;
using internal::TCellWindow;
using Qel_vector::TIntVector;
using Qel_vector::TVector;

namespace {

constexpr double MaxReal = static_cast<double>(Qel_univconst::uc_MaxReal);
constexpr double MaxDouble = static_cast<double>(Qel_univconst::uc_MaxDouble);

// Columns shorter than this take runstats::ShortMinMax.
constexpr size_t ShortRun = 64;

// The window of rows LowRow..HighRow of column LowCol = HighCol when these lie in the matrix
// as given, which is what a loop over the columns asks for, without the general range rules
// (which leave such bounds as they are); no columns otherwise.
[[gnu::always_inline]] inline TCellWindow GivenColumn(const TMatrix& m, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                                                      int32_t HighRow) {
  TCellWindow w;
  if (LowCol != HighCol || LowRow < 1 || HighRow < LowRow || HighRow > m.NrOfRows()) return w;
  const std::span<const double> col = m.ColumnData(LowCol);  // empty outside the matrix or without storage
  if (col.empty()) return w;
  w.First = col.data() + (LowRow - 1);
  w.Cols = 1;
  w.Rows = HighRow - LowRow + 1;
  return w;
}

// MinMax of a window that is not a short column, from its first cell (so that cells beyond
// the start values still count).
[[gnu::noinline]] void MinMaxOfWindow(const TCellWindow& w, double& Minimum, double& Maximum) {
  const double first = w.First[0];
  double lo = first, hi = first;
  for (int32_t i = 0; i < w.Cols; ++i) {
    const std::span<const double> col = w.Column(i);
    if (col.size() < ShortRun) {
      const qelnumerics_internal::runstats::TSumPair e =
          qelnumerics_internal::runstats::ShortMinMax(col.data(), col.size(), lo, hi);
      lo = e[0];
      hi = e[1];
    } else {
      qelnumerics_internal::elemw::MinMax(col.data(), col.size(), lo, hi);
    }
  }
  // The lanes keep either of two equal values, which only shows for +0 and -0: a scan in
  // order from the first cell keeps the first zero it meets.
  if (first != 0 && (lo == 0 || hi == 0)) {
    double zero = 0;
    bool found = false;
    for (int32_t i = 0; i < w.Cols && !found; ++i)
      for (const double x : w.Column(i))
        if (x == 0) {
          zero = x;
          found = true;
          break;
        }
    if (lo == 0) lo = zero;
    if (hi == 0) hi = zero;
  }
  Minimum = lo;
  Maximum = hi;
}

// The sums of MeanVar over a window of any shape: Sum plain, S and Q about its first cell.
[[gnu::noinline]] void ShiftedSumsOfWindow(const TCellWindow& w, double& Sum, double& S, double& Q) {
  double acc[3] = {0, 0, 0};
  for (int32_t i = 0; i < w.Cols; ++i) {
    const std::span<const double> col = w.Column(i);
    qelnumerics_internal::runstats::AddShifted(col.data(), col.size(), w.First[0], acc);
  }
  Sum = acc[0];
  S = acc[1];
  Q = acc[2];
}

// Calls f(x) for every cell of the window, columns outer.
template <typename F>
void ForEachCell(const TCellWindow& w, F&& f) {
  for (int32_t i = 0; i < w.Cols; ++i)
    for (double x : w.Column(i)) f(x);
}

}  // namespace

// ---- Counting, extremes, sums -------------------------------------------------------------------

int32_t TMatrix::CountValues(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, double RangeLow,
                             double RangeHigh) const {
  int32_t count = 0;
  ForEachCell(Window(LowCol, HighCol, LowRow, HighRow), [&](double x) {
    if (RangeLow <= x && x <= RangeHigh) ++count;
  });
  return count;
}

void TMatrix::MinMax(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Minimum,
                     double& Maximum) const {
  const TCellWindow given = GivenColumn(*this, LowCol, LowRow, HighCol, HighRow);
  // A short column at once; a zero for an extreme takes the general way, which finds the
  // zero a scan keeps.
  if (given.Cols == 1 && static_cast<size_t>(given.Rows) < ShortRun) {
    const double first = given.First[0];
    const qelnumerics_internal::runstats::TSumPair e =
        qelnumerics_internal::runstats::ShortMinMax(given.First, static_cast<size_t>(given.Rows), first, first);
    if (first == 0 || (e[0] != 0 && e[1] != 0)) {
      Minimum = e[0];
      Maximum = e[1];
      return;
    }
  }
  Minimum = MaxReal;
  Maximum = -MaxReal;
  const TCellWindow w = given.Cols == 1 ? given : Window(LowCol, HighCol, LowRow, HighRow);
  if (w.Count() > 0) MinMaxOfWindow(w, Minimum, Maximum);
}

double TMatrix::Sum(int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR) const {
  double s = 0;
  ForEachCell(Window(LoC, HiC, LoR, HiR), [&](double x) { s += x; });
  return s;
}

double TMatrix::Trace() const {
  if (FNCol != FNRow || FNCol == 0 || !HasStorage()) return 0;
  double s = 0;
  for (int32_t i = 1; i <= FNCol; ++i) s += Cell(i, i);
  return s;
}

int32_t TMatrix::Dichotomize(double Threshold, Qel_qelbase::TBool2DArray& ResultArray) const {
  if (!HasStorage()) {
    ResultArray.assign(static_cast<size_t>(FNCol), Qel_qelbase::TBoolArray(static_cast<size_t>(FNRow)));
    return 0;
  }
  return internal::DichotomizeColumns([this](int32_t c) { return Col(c); }, FNCol, FNRow, Threshold, ResultArray);
}

// ---- Moments ------------------------------------------------------------------------------------

void TMatrix::MeanVar(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Mean,
                      double& Variance) const {
  Mean = 0;
  Variance = 0;
  if (!HasStorage()) return;
  // The sums about the first cell, each in the order of the cells, as TShiftedSums::AddRun
  // forms them, and the mean and variance from them.
  const TCellWindow given = GivenColumn(*this, LowCol, LowRow, HighCol, HighRow);
  double sum, s, q;
  int64_t n;
  if (given.Cols == 1) {
    n = given.Rows;
    const qelnumerics_internal::runstats::TSumPair sq =
        qelnumerics_internal::runstats::ShiftedRun(given.First, static_cast<size_t>(given.Rows), sum);
    s = sq[0];
    q = sq[1];
  } else {
    const TCellWindow w = Window(LowCol, HighCol, LowRow, HighRow);
    if (w.Count() == 0) throw EInvalidOp("Invalid floating point operation");
    n = static_cast<int64_t>(w.Count());
    ShiftedSumsOfWindow(w, sum, s, q);
  }
  Mean = sum / static_cast<double>(n);
  Variance = qelnumerics_internal::VarianceFromSums(s, q, n);
  // Cells whose sum or squares left the range (near the largest Double, beyond about 1e154
  // or below about 1e-146): both again from the cells moved by a power of two, moved back
  // (the variance by twice the power, to infinity where it overflows).
  const bool meanFits = std::isfinite(Mean) && (Mean == 0 || std::fabs(Mean) >= DBL_MIN);
  if (meanFits && (n < 3 || qelnumerics_internal::scaled::Fits(Variance) || (s == 0 && q == 0))) return;
  const std::vector<double> cells = WindowCopy(given.Cols == 1 ? given : Window(LowCol, HighCol, LowRow, HighRow));
  const qelnumerics_internal::TSpread sp = qelnumerics_internal::Spread(
      cells.size(), [&cells](size_t i) { return cells[i]; }, Mean, Variance);
  Mean = sp.Mean;
  if (n >= 3) Variance = std::ldexp(sp.MovedVariance, 2 * sp.Exp);
}

double TMatrix::GeometricMean(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const {
  if (!HasStorage()) return 0;
  const TCellWindow w = Window(LowCol, HighCol, LowRow, HighRow);
  double s = 0;
  bool zero = false;
  ForEachCell(w, [&](double x) {
    if (x < 0) Error("negative argument passed to GeometricMean");
    if (x == 0)
      zero = true;
    else
      s += std::log(x);
  });
  if (zero) return 0;
  return std::exp(s / w.Rows / w.Cols);
}

double TMatrix::HarmonicMean(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const {
  if (!HasStorage()) return 0;
  const TCellWindow w = Window(LowCol, HighCol, LowRow, HighRow);
  // The reciprocals of cells below 2^-1024 overflow: they are taken of the cells moved by the
  // power of two of the largest, the mean moved back.
  double top = 0;
  ForEachCell(w, [&](double x) {
    if (x <= 0) Error("negative or zero argument passed to HarmonicMean");
    top = std::max(top, x);
  });
  const int e = qelnumerics_internal::scaled::ExponentOf(top);
  double s = 0;
  ForEachCell(w, [&](double x) { s += 1 / qelnumerics_internal::scaled::Moved(x, -e); });
  return std::ldexp(static_cast<double>(w.Count()) / s, e);
}

namespace {

// Moment skewness and excess kurtosis of a window; n gets its cell count.
void SkewKurtOfWindow(const TCellWindow& w, double& Skewness, double& Kurtosis, int64_t& n) {
  Skewness = 0;
  Kurtosis = 0;
  n = static_cast<int64_t>(w.Count());
  if (n < 2) return;
  // The fourth powers leave the range from cells near 2^+-256 on: the moments are taken of
  // the cells moved by the power of two that brings the largest to [1, 2). Moving by a power
  // of two is exact, so that the bits are those of the plain sums wherever these fit.
  double top = 0;
  ForEachCell(w, [&](double x) { top = std::max(top, std::fabs(x)); });
  const int e = qelnumerics_internal::scaled::ExponentOf(top);
  double s = 0;
  ForEachCell(w, [&](double x) { s += qelnumerics_internal::scaled::Moved(x, -e); });
  const double dn = static_cast<double>(n);
  const double mean = s / dn;
  double s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  ForEachCell(w, [&](double x) {
    const double d = qelnumerics_internal::scaled::Moved(x, -e) - mean;
    const double d2 = d * d;
    s1 += d;
    s2 += d2;
    s3 += d2 * d;
    s4 += d2 * d2;
  });
  Skewness = std::ldexp(s3, 3 * e);
  Kurtosis = std::ldexp(s4, 4 * e);
  const double sd = std::sqrt((s2 - s1 * s1 / dn) / (dn - 1));
  if (sd != 0) {
    Skewness = s3 / dn / (sd * sd * sd);
    Kurtosis = s4 / dn / (sd * sd * sd * sd) - 3;
  }
}

}  // namespace

void TMatrix::SkewKurt(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Skewness,
                       double& Kurtosis) const {
  int64_t n;
  SkewKurtOfWindow(Window(LowCol, HighCol, LowRow, HighRow), Skewness, Kurtosis, n);
}

void TMatrix::SkewKurtSample(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Skewness,
                             double& Kurtosis) const {
  int64_t n;
  double g1, g2;
  SkewKurtOfWindow(Window(LowCol, HighCol, LowRow, HighRow), g1, g2, n);
  if (n < 4) {
    Skewness = 0;
    Kurtosis = 0;
    return;
  }
  Qel_vector::SampleSkewKurt(g1, g2, n, Skewness, Kurtosis);
}

double TMatrix::Correlate(const TMatrix* OtherMat) const {
  RequireArg(OtherMat, "Correlate");
  if (OtherMat->FNCol != FNCol || OtherMat->FNRow != FNRow) Error("matrices do not match");
  // Each matrix moved by the power of two that brings its largest cell to [1, 2): the sums of
  // squares and products stay in the range, and the correlation, which neither scale
  // changes, keeps the plain bits wherever they fitted.
  const auto exponent = [](const TMatrix& m) {
    double top = 0;
    for (int32_t c = 1; c <= m.FNCol; ++c)
      for (int32_t r = 1; r <= m.FNRow; ++r) top = std::max(top, std::fabs(m.GetVal(c, r)));
    return qelnumerics_internal::scaled::ExponentOf(top);
  };
  const int ex = exponent(*this), ey = exponent(*OtherMat);
  qelnumerics_internal::TShiftedPairSums sums;
  for (int32_t c = 1; c <= FNCol; ++c)
    for (int32_t r = 1; r <= FNRow; ++r)
      sums.Add(qelnumerics_internal::scaled::Moved(GetVal(c, r), -ex),
               qelnumerics_internal::scaled::Moved(OtherMat->GetVal(c, r), -ey));
  if (sums.n < 3) return 0;
  return Qel_vector::PearsonFromSums(sums);
}

// ---- Order statistics and histogram -----------------------------------------------------------------

bool TMatrix::Quartiles(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Q1, double& Q2,
                        double& Q3) const {
  Q1 = Q2 = Q3 = 0;
  if (!HasStorage()) return false;
  std::vector<double> values = WindowCopy(Window(LowCol, HighCol, LowRow, HighRow));
  Qel_math1::SortArray(std::span<double>(values), true);
  if (!values.empty()) Qel_vector::QuartilesOfSorted(std::span<const double>(values), Q1, Q2, Q3);
  return true;
}

double TMatrix::Percentile(double prob, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const {
  if (std::isnan(prob)) return std::numeric_limits<double>::quiet_NaN();
  prob = std::clamp(prob, 0.0, 100.0);
  if (!HasStorage()) return 0;
  std::vector<double> values = WindowCopy(Window(LowCol, HighCol, LowRow, HighRow));
  if (values.empty()) return 0;
  const int32_t n = static_cast<int32_t>(values.size());
  return Qel_math1::QuickSelect(values, PercentileRank(prob, n), 0, n - 1);
}

double TMatrix::Percentile(double prob, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                           int32_t SampleSize) const {
  if (std::isnan(prob)) return std::numeric_limits<double>::quiet_NaN();
  prob = std::clamp(prob, 0.0, 100.0);
  if (!HasStorage()) return 0;
  const TCellWindow w = Window(LowCol, HighCol, LowRow, HighRow);
  const int64_t n = static_cast<int64_t>(w.Count());
  if (SampleSize == 0 || n <= SampleSize) return Percentile(prob, LowCol, LowRow, HighCol, HighRow);
  if (SampleSize < 0) Error("not enough memory on heap");
  std::vector<double> sample;
  try {
    sample.resize(static_cast<size_t>(SampleSize));
  } catch (const std::bad_alloc&) {
    Error("not enough memory on heap");
  }
  plat::Randomize();
  int32_t zeros = 0, negatives = 0;
  for (double& x : sample) {
    const int32_t i = plat::Random(w.Cols);
    const int32_t j = plat::Random(w.Rows);
    x = w.Column(i)[static_cast<size_t>(j)];
    if (x == 0) ++zeros;
    if (x < 0) ++negatives;
  }
  const double p = prob / 100;
  const double size = SampleSize;
  // The percentile falls among the zeros.
  if (negatives / size < p && p < (zeros + negatives) / size) return 0;
  return Qel_math1::QuickSelect(sample, PercentileRank(prob, SampleSize), 0, SampleSize - 1);
}

bool TMatrix::Histogram(int32_t LoX, int32_t LoY, int32_t HiX, int32_t HiY, double FirstBin, double LastBin,
                        double BinWidth, TIntVector* Histo, int32_t& Underflow, int32_t& Overflow,
                        int32_t& MaxCnt) const {
  RequireArg(Histo, "Histogram");
  const int32_t bins = Qel_vector::HistogramBinCount(FirstBin, LastBin, BinWidth, 500);
  if (bins == 0) return false;
  if (bins != Histo->NrOfElem()) Histo->Resize(bins);
  Histo->Clear();
  Underflow = Overflow = MaxCnt = 0;
  ForEachCell(Window(LoX, HiX, LoY, HiY), [&](double x) {
    const int64_t bin = Qel_vector::HistogramBin(x, FirstBin, LastBin, BinWidth);
    if (bin == 0) {
      ++Underflow;
    } else if (bin < 0 || bin > bins) {
      ++Overflow;  // also the values a rounded-down bin count leaves beyond the last bin
    } else {
      const int32_t ix = static_cast<int32_t>(bin);
      const int32_t count = Histo->GetVal(ix) + 1;
      Histo->SetVal(ix, count);
      if (count > MaxCnt) MaxCnt = count;
    }
  });
  return true;
}

// ---- Per-column and per-row transformations ------------------------------------------------------

void TMatrix::MeanVec(Qel_qelbase::TDims Dim, TVector* Means) const {
  RequireArg(Means, "MeanVec");
  if (Dim == Qel_qelbase::dimX) {
    Means->SetNrOfElem(FNCol);
    // A sum near the largest Double overflows though the mean fits: scaled::Mean takes it
    // again from the values moved by a power of two (the plain sum's bits otherwise).
    for (int32_t c = 1; c <= FNCol; ++c)
      Means->SetVal(c, qelnumerics_internal::scaled::Mean(
                           static_cast<size_t>(FNRow), [&](size_t r) { return Cell(c, static_cast<int32_t>(r) + 1); }));
  } else if (Dim == Qel_qelbase::dimY) {
    Means->SetNrOfElem(FNRow);
    std::vector<double> sums(static_cast<size_t>(FNRow), 0.0);
    for (int32_t c = 1; c <= FNCol; ++c) {
      const double* col = Col(c);
      for (int32_t r = 0; r < FNRow; ++r) sums[static_cast<size_t>(r)] += col[r];
    }
    for (int32_t r = 1; r <= FNRow; ++r) Means->SetVal(r, sums[static_cast<size_t>(r - 1)] / FNCol);
  }
}

void TMatrix::MeanCenterColumns(TVector* Means) {
  if (Means != nullptr) Means->SetNrOfElem(FNCol);
  for (int32_t c = 1; c <= FNCol; ++c) {
    double mean, variance;
    MeanVar(c, 1, c, FNRow, mean, variance);
    double* col = Col(c);
    for (int32_t r = 0; r < FNRow; ++r) col[r] -= mean;
    if (Means != nullptr) Means->SetVal(c, mean);
  }
  Changed();
}

void TMatrix::MeanCenterRows(TVector* Means) {
  if (Means != nullptr) Means->SetNrOfElem(FNRow);
  for (int32_t r = 1; r <= FNRow; ++r) {
    double mean, variance;
    MeanVar(1, r, FNCol, r, mean, variance);
    for (int32_t c = 1; c <= FNCol; ++c) Cell(c, r) -= mean;
    if (Means != nullptr) Means->SetVal(r, mean);
  }
  Changed();
}

void TMatrix::StandardizeColumns(TVector* Means, TVector* StdDevs) {
  for (int32_t c = 1; c <= FNCol; ++c) {
    double mean, variance;
    MeanVar(c, 1, c, FNRow, mean, variance);
    double* col = Col(c);
    const qelnumerics_internal::TSpread sp = qelnumerics_internal::Spread(
        static_cast<size_t>(HasStorage() ? FNRow : 0), [col](size_t i) { return col[i]; }, mean, variance);
    if (sp.MovedDeviation > 0)
      for (int32_t r = 0; r < FNRow; ++r) col[r] = sp.Standardized(col[r]);
    if (Means != nullptr) Means->SetVal(c, sp.Mean);
    if (StdDevs != nullptr) StdDevs->SetVal(c, sp.Deviation);
  }
  Changed();
}

void TMatrix::StandardizeRows(TVector* Means, TVector* StdDevs) {
  for (int32_t r = 1; r <= FNRow; ++r) {
    double mean, variance;
    MeanVar(1, r, FNCol, r, mean, variance);
    const qelnumerics_internal::TSpread sp = qelnumerics_internal::Spread(
        static_cast<size_t>(HasStorage() ? FNCol : 0),
        [this, r](size_t i) { return Cell(static_cast<int32_t>(i) + 1, r); }, mean, variance);
    if (sp.MovedDeviation > 0)
      for (int32_t c = 1; c <= FNCol; ++c) Cell(c, r) = sp.Standardized(Cell(c, r));
    if (Means != nullptr) Means->SetVal(r, sp.Mean);
    if (StdDevs != nullptr) StdDevs->SetVal(r, sp.Deviation);
  }
  Changed();
}

void TMatrix::QNormalizeColumns(double RefQuant, TVector* Medians, TVector* QuantDiffs) {
  for (int32_t c = 1; c <= FNCol; ++c) {
    const double q = Percentile(RefQuant, c, 1, c, FNRow);
    const double m = Percentile(50, c, 1, c, FNRow);
    const double d = std::fabs(m - q);
    if (d > 0) {
      double* col = Col(c);
      for (int32_t r = 0; r < FNRow; ++r) col[r] = (col[r] - m) / d;
    }
    if (Medians != nullptr) Medians->SetVal(c, m);
    if (QuantDiffs != nullptr) QuantDiffs->SetVal(c, d);
  }
  Changed();
}

void TMatrix::QNormalizeRows(double RefQuant, TVector* Medians, TVector* QuantDiffs) {
  for (int32_t r = 1; r <= FNRow; ++r) {
    const double q = Percentile(RefQuant, 1, r, FNCol, r);
    const double m = Percentile(50, 1, r, FNCol, r);
    const double d = std::fabs(m - q);
    if (d > 0)
      for (int32_t c = 1; c <= FNCol; ++c) Cell(c, r) = (Cell(c, r) - m) / d;
    if (Medians != nullptr) Medians->SetVal(r, m);
    if (QuantDiffs != nullptr) QuantDiffs->SetVal(r, d);
  }
  Changed();
}

void TMatrix::EdgeVector(Qel_qelbase::TOrientation Orient, Qel_qelbase::TEdgeOp EdgeOp, TVector* DestVec) const {
  RequireArg(DestVec, "EdgeVector");
  const bool perRow = Orient == Qel_qelbase::orVert;
  const int32_t lines = perRow ? FNRow : FNCol;   // values to produce
  const int32_t across = perRow ? FNCol : FNRow;  // cells reduced into each
  DestVec->SetNrOfElem(lines);
  const std::vector<double> acc = internal::EdgeValues(EdgeOp, perRow, HasStorage() ? FNCol : 0, FNRow, lines,
                                                       [this](int32_t c) { return Col(c); });
  for (int32_t i = 1; i <= lines; ++i) {
    double v = acc[static_cast<size_t>(i - 1)];
    if (EdgeOp == Qel_qelbase::eopMean) v /= across;
    DestVec->SetVal(i, v);
  }
}

// ---- Search -------------------------------------------------------------------------------------------

void TMatrix::Find(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, double Value, int32_t& ColIx,
                   int32_t& RowIx) const {
  ColIx = 0;
  RowIx = 0;
  const TCellWindow w = Window(LowCol, HighCol, LowRow, HighRow);
  if (w.Count() == 0) return;
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  double best = MaxDouble;
  for (int32_t i = 0; i < w.Cols; ++i) {
    const auto col = w.Column(i);
    const int64_t at = Qel_vector::FindNearest(col, Value);
    // Strictly nearer only: ties keep the earlier column.
    if (at >= 0 && std::fabs(col[static_cast<size_t>(at)] - Value) < best) {
      best = std::fabs(col[static_cast<size_t>(at)] - Value);
      ColIx = LowCol + i;
      RowIx = LowRow + static_cast<int32_t>(at);
    }
  }
}

int32_t TMatrix::FindInSortedColumn(int32_t Col, bool ColIsAscending, double Value) const {
  if (Col < 1 || Col > FNCol || FNRow < 1 || !HasStorage()) return 0;
  const std::span<const double> column(this->Col(Col), static_cast<size_t>(FNRow));
  return static_cast<int32_t>(Qel_vector::FindInSorted(column, ColIsAscending, Value)) + 1;
}

// ---- Reordering ---------------------------------------------------------------------------------------

void TMatrix::SortRows(int32_t SortColIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                       int32_t HighRow) {
  if (SortColIx < 1 || SortColIx > FNCol || !HasStorage()) return;
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  if (HighRow - LowRow <= 0) return;
  // The key column is sorted as a run of values; every exchange is repeated in the other
  // columns of the window.
  internal::SortRowsByColumn<double>([this](int32_t c) { return Col(c); }, SortColIx, Ascending, LowCol, LowRow,
                                     HighCol, HighRow, static_cast<bool>(OnSortExchange),
                                     [&](int32_t r1, int32_t r2) { SortExchange(2, r1, r2, LowCol, HighCol); });
  Changed();
}

void TMatrix::SortCols(int32_t SortRowIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                       int32_t HighRow) {
  if (SortRowIx < 1 || SortRowIx > FNRow || !HasStorage()) return;
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  if (HighCol - LowCol <= 0) return;
  internal::SortColumnsByRow<double>([this](int32_t c) { return Col(c); }, SortRowIx, Ascending, LowCol, LowRow,
                                     HighCol, HighRow,
                                     [&](int32_t c1, int32_t c2) { SortExchange(1, c1, c2, LowRow, HighRow); });
  Changed();
}

void TMatrix::MirrorColumns() {
  if (!HasStorage()) return;
  internal::MirrorColumns([this](int32_t c) { return Col(c); }, FNCol, FNRow);
  Changed();
}

void TMatrix::MirrorRows() {
  if (!HasStorage()) return;
  internal::MirrorRows([this](int32_t c) { return Col(c); }, FNCol, FNRow);
  Changed();
}

void TMatrix::ExchangeColumns(int32_t c1, int32_t c2) {
  if (c1 < 1 || c1 > FNCol || c2 < 1 || c2 > FNCol || !HasStorage()) return;
  if (c1 != c2) std::swap_ranges(Col(c1), Col(c1) + FNRow, Col(c2));
  Changed();
}

void TMatrix::ExchangeRows(int32_t r1, int32_t r2) {
  if (r1 < 1 || r1 > FNRow || r2 < 1 || r2 > FNRow || !HasStorage()) return;
  for (int32_t c = 1; c <= FNCol; ++c) std::swap(Cell(c, r1), Cell(c, r2));
  Changed();
}

bool TMatrix::Transpose() {
  const int32_t nc = FNCol, nr = FNRow;
  // The cells a transposition gives up serve the thread's next one (up to the dense
  // kernels' limit of kept work space), so that repeated transpositions do not fault
  // fresh pages in.
  thread_local std::vector<double> spare;
  std::vector<double> cells;
  cells.swap(spare);
  try {
    if (cells.capacity() < CellCount()) std::vector<double>().swap(cells);
    cells.resize(CellCount());
  } catch (const std::bad_alloc&) {
    Error("not enough memory on heap");
  }
  // Block by block, so that both the reads and the writes stay in cache.
  if (HasStorage() && nc > 0 && nr > 0)
    qelnumerics_internal::elemw::Transpose(Col(1), static_cast<size_t>(FStoreRows), static_cast<size_t>(nr),
                                           static_cast<size_t>(nc), cells.data(), static_cast<size_t>(nc));
  std::vector<double> old = std::move(FMat);
  AdoptCells(std::move(cells), nr, nc);
  if (old.capacity() * sizeof(double) <= qelnumerics_internal::tiles::KeptScratchLimit) spare = std::move(old);
  Changed();
  return true;
}

}  // namespace Qel_matrix
