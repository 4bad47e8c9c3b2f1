// TDataTable: statistics of ranges, standardisation and centring, covariance,
// contingency tables and summaries of attributes and scales.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <vector>

#include "qelcore/Qel_qelbase.h"
#include "qelcore/Qel_univconst.h"
#include "qelnumerics/internal/moments.h"
#include "qelnumerics/internal/tiles.h"
#include "qelnumerics/Qel_datatable.h"
#include "qelnumerics/Qel_datatable/internal/detail.h"
#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"

using namespace plat;
using namespace Qel_datatable::internal;
using Qel_matrix::EQELMatrixError;
using Qel_matrix::TMatrix;
using Qel_qelbase::ComponentMessage;
using Qel_vector::TVector;

namespace Qel_datatable {

// Which cells a statistic reads: the columns (numeric ones or all) and the cells (number
// cells, or number cells marked by a mask).
struct internal::TCellSelection {
  // When set, a column whose scale IsNumericScale rejects is skipped entirely.
  bool NumericColumnsOnly;
  // When set, cells are chosen by Mask through IsMarkedState instead of by the number-state test.
  bool Marked;
  uint8_t Mask;
  bool Column(TMScaleType t) const { return !NumericColumnsOnly || IsNumericScale(t); }
  // In marked mode the cell test is IsMarkedState alone; the number test is not added here.
  bool Cell(uint8_t State) const { return Marked ? IsMarkedState(State, Mask) : IsNumberState(State); }
};

namespace {

// This is the start value of a running minimum, and its negative is the start of the maximum.
// Callers get these two values back when no cell was read.
constexpr double NoMinimum = static_cast<double>(Qel_univconst::uc_MaxReal);

// NumCells takes number cells of numeric columns. ValidCells takes number cells of every column.
// MarkedNumCells takes marked cells of numeric columns.
constexpr TCellSelection NumCells{true, false, 0};
constexpr TCellSelection ValidCells{false, false, 0};
constexpr TCellSelection MarkedNumCells(uint8_t Mask) { return {true, true, Mask}; }

// Mean and variance of shifted sums: variance 1 below three values, never negative.
void MeanVarFromSums(const qelnumerics_internal::TShiftedSums& Sums, double& Mean, double& Variance) {
  // Both values come straight from the shifted sums, so the rules for small counts live in
  // TShiftedSums.
  Mean = Sums.Mean();
  Variance = Sums.Variance();
}

// The output vectors are optional: a null vector is skipped, and the statistic is still computed.
void SetIfGiven(TVector* Vec, int32_t Ix, double Value) {
  if (Vec) Vec->SetVal(Ix, Value);
}

}  // namespace

// Feeds every selected cell of the range to Acc(column, value), column by column, row by
// row, and gives Acc back. The accumulator travels by value so that its sums stay in
// registers.
template <typename TAcc>
TAcc TDataTable::VisitCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                            const internal::TCellSelection& Sel, TAcc Acc) const {
  // The bounds are taken by value, so clamping changes only this call's copies.
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  const TMatrix& values = *NumericData;
  const auto rows = static_cast<size_t>(FNrOfRows);
  for (int32_t c = LowCol; c <= HighCol; ++c) {
    // The column filter looks at the column's scale type in FVType.
    if (!Sel.Column(FVType[static_cast<size_t>(c - 1)].MScaleType)) continue;
    // FCState is stored column by column with FNrOfRows bytes per column, so column c's states
    // start (c-1)*FNrOfRows bytes in.
    const uint8_t* states = FCState.data() + static_cast<size_t>(c - 1) * rows;
    const std::span<const double> cells = values.ColumnData(c);
    // The table's own matrix always matches its counts; a foreign one resized behind the
    // table's back reads 0 outside, as GetVal does.
    const auto inside = std::min<int64_t>(HighRow, static_cast<int64_t>(cells.size()));
    // r is shared by the three loops below. The run path advances it up to inside, the per-cell
    // loop finishes any rows below inside, and the last loop covers rows past the matrix's column.
    int32_t r = LowRow;
    // The path is chosen at compile time. Only an accumulator with AddRun, here TMeanVarSums, is
    // fed whole runs; the others get one call per cell.
    if constexpr (requires { Acc.AddRun(cells.data(), size_t{0}); }) {
      // Runs of selected cells go to the accumulator whole. Without a mask a number cell
      // has its two low state bits clear, so eight states are tested at once.
      while (r <= inside) {
        // start is the first row of the run being gathered.
        const int32_t start = r;
        if (!Sel.Marked) {
          // The mask keeps bits 0 and 1 of each of eight bytes. While a whole block of eight
          // states has those bits clear, the run grows by eight rows at once. memcpy reads the
          // eight bytes without an aligned load.
          constexpr uint64_t lowBits = 0x0303030303030303ull;
          for (uint64_t w; r + 7 <= inside && (std::memcpy(&w, states + (r - 1), 8), (w & lowBits) == 0);) r += 8;
        }
        while (r <= inside && Sel.Cell(states[r - 1])) ++r;
        // If row start is not selected, the run is empty (count 0), and the next loop then skips
        // the unselected rows.
        Acc.AddRun(cells.data() + (start - 1), static_cast<size_t>(r - start));
        while (r <= inside && !Sel.Cell(states[r - 1])) ++r;
      }
    }
    // Accumulators without AddRun read every row here. For AddRun accumulators r is already past
    // inside, so this loop does nothing.
    for (; r <= inside; ++r)
      if (Sel.Cell(states[r - 1])) Acc(c, cells[static_cast<size_t>(r - 1)]);
    // Selected rows beyond the matrix's column but inside the range are fed the value 0, so they
    // still count.
    for (; r <= HighRow; ++r)
      if (Sel.Cell(states[r - 1])) Acc(c, 0.0);
  }
  // The accumulator goes back by value, and each caller reads its fields.
  return Acc;
}

namespace {

// Values are ignored: the result is the number of selected cells.
struct TCount {
  int32_t n = 0;
  void operator()(int32_t, double) { ++n; }
};

// Count, sum and raw sum of squares (the public sums), and the shifted sums behind the
// variance.
struct TSums {
  qelnumerics_internal::TShiftedSums Sums;
  // q is the raw sum of x*x, not taken about the mean. SumOfSquared... returns this value.
  double q = 0;
  void operator()(int32_t, double x) {
    Sums.Add(x);
    q += x * x;
  }
  // The count is taken from the shifted sums and narrowed to int32_t.
  int32_t n() const { return static_cast<int32_t>(Sums.n); }
};

// Running extremes start from the first value compared, so values beyond 1.7e38 count
// too; with no value the start values stand. A NaN is counted but compares with nothing,
// as it would against the start values. With RoundIn set, values of nominal and ordinal
// columns are rounded first.
// Count, plain sum and shifted sums alone (mean and variance), taken in runs.
struct TMeanVarSums {
  // This accumulator has no squares sum, so it can take whole runs through AddRun.
  qelnumerics_internal::TShiftedSums Sums;
  void operator()(int32_t, double x) { Sums.Add(x); }
  void AddRun(const double* x, size_t count) { Sums.AddRun(x, count); }
  int32_t n() const { return static_cast<int32_t>(Sums.n); }
};

struct TExtremes {
  // The table whose scale types decide the rounding. When null, no value is rounded.
  const TDataTable* RoundIn = nullptr;
  int32_t n = 0;
  bool Started = false;
  double Min = NoMinimum;
  double Max = -NoMinimum;
  void operator()(int32_t c, double x) {
    ++n;
    // A NaN has already been counted by the ++n above, but it never moves the extremes.
    if (std::isnan(x)) return;
    // The rounding is half to even: 2.5 becomes 2 and 3.5 becomes 4.
    if (RoundIn && IsCategoricalScale(RoundIn->GetMScaleType(c))) x = RoundHalfEven(x);
    if (!Started) {
      Started = true;
      Min = Max = x;
    } else if (x < Min) {
      Min = x;
    } else if (x > Max) {
      Max = x;
    }
  }
};

// Only positive values are counted and logged. A zero or a negative value only sets its flag.
struct TLogSum {
  int32_t n = 0;
  double SumLn = 0;
  bool Zero = false;
  bool Negative = false;
  void operator()(int32_t, double x) {
    if (x < 0)
      Negative = true;
    else if (x == 0)
      Zero = true;
    else {
      SumLn += std::log(x);
      ++n;
    }
  }
};

// Every value is counted and inverted, including non-positive ones. The caller throws when
// NotPositive is set, so that sum is never returned.
struct TInverseSum {
  int32_t n = 0;
  double SumInv = 0;
  bool NotPositive = false;
  void operator()(int32_t, double x) {
    if (x <= 0) NotPositive = true;
    SumInv += 1 / x;
    ++n;
  }
};

// Values arrive column by column in visiting order. CollectCells sorts them afterwards.
struct TCollect {
  std::vector<double> Values;
  void operator()(int32_t, double x) { Values.push_back(x); }
};

}  // namespace

// ---- Counts, sums, extremes, means -----------------------------------------------------

int32_t TDataTable::CountNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const {
  // Number cells of numeric columns only. Rows past a smaller matrix still count, because they are
  // visited as 0.
  return VisitCells(LowCol, LowRow, HighCol, HighRow, NumCells, TCount{}).n;
}

int32_t TDataTable::CountValidCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const {
  // Number cells of every column, whatever its scale.
  return VisitCells(LowCol, LowRow, HighCol, HighRow, ValidCells, TCount{}).n;
}

namespace {
// A cell counts when any bit of Bits is set in its state. The ranges must already be valid, and
// the layout is NrOfRows states per column.
int32_t CountStateBits(const std::vector<uint8_t>& states, int32_t LowCol, int32_t HighCol, int32_t LowRow,
                       int32_t HighRow, int32_t NrOfRows, uint8_t Bits) {
  int32_t n = 0;
  for (int32_t c = LowCol; c <= HighCol; ++c) {
    const uint8_t* col = states.data() + static_cast<size_t>(c - 1) * static_cast<size_t>(NrOfRows);
    // The comparison adds 0 or 1 to the count.
    for (int32_t r = LowRow; r <= HighRow; ++r) n += (col[r - 1] & Bits) != 0;
  }
  return n;
}
}  // namespace

int32_t TDataTable::CountEmptyCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const {
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  // Empty cells are counted in every column of the range, whatever its scale.
  return CountStateBits(FCState, LowCol, HighCol, LowRow, HighRow, FNrOfRows, csEmpty);
}

int32_t TDataTable::CountImputedCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const {
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  return CountStateBits(FCState, LowCol, HighCol, LowRow, HighRow, FNrOfRows, csImputed);
}

double TDataTable::SumOfNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                 int32_t& NumData) const {
  // NumData receives the count, and the result is the plain sum kept in the shifted sums.
  const TSums sums = VisitCells(LowCol, LowRow, HighCol, HighRow, NumCells, TSums{});
  NumData = sums.n();
  return sums.Sums.Sum;
}

double TDataTable::SumOfMarkedCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, uint8_t CellState,
                                    int32_t& NumData) const {
  const TSums sums = VisitCells(LowCol, LowRow, HighCol, HighRow, MarkedNumCells(CellState), TSums{});
  NumData = sums.n();
  return sums.Sums.Sum;
}

double TDataTable::SumOfSquaredNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                        int32_t& NumData) const {
  // The result is the raw sum of squares, not the sum of squares about the mean.
  const TSums sums = VisitCells(LowCol, LowRow, HighCol, HighRow, NumCells, TSums{});
  NumData = sums.n();
  return sums.q;
}

double TDataTable::SumOfSquaredMarkedCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                           uint8_t CellState, int32_t& NumData) const {
  const TSums sums = VisitCells(LowCol, LowRow, HighCol, HighRow, MarkedNumCells(CellState), TSums{});
  NumData = sums.n();
  return sums.q;
}

int32_t TDataTable::MinMaxOfNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Minimum,
                                     double& Maximum) const {
  // With no cell selected, Minimum is NoMinimum, Maximum is -NoMinimum and the count is 0.
  const TExtremes e = VisitCells(LowCol, LowRow, HighCol, HighRow, NumCells, TExtremes{});
  Minimum = e.Min;
  Maximum = e.Max;
  return e.n;
}

int32_t TDataTable::MinMaxOfMarkedCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                        uint8_t CellState, double& Minimum, double& Maximum) const {
  // Marked cells of every column are read, unlike the other marked statistics, which skip
  // non-numeric columns.
  const TExtremes e = VisitCells(LowCol, LowRow, HighCol, HighRow, TCellSelection{false, true, CellState}, TExtremes{});
  Minimum = e.Min;
  Maximum = e.Max;
  return e.n;
}

int32_t TDataTable::MinMaxOfValidCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                       double& Minimum, double& Maximum) const {
  // Nominal and ordinal values are rounded before they are compared, so 2.5 in a nominal column
  // counts as 2.
  TExtremes rounding;
  rounding.RoundIn = this;
  const TExtremes e = VisitCells(LowCol, LowRow, HighCol, HighRow, ValidCells, rounding);
  Minimum = e.Min;
  Maximum = e.Max;
  return e.n;
}

int32_t TDataTable::MeanVarOfNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Mean,
                                      double& Variance) const {
  // Mean and variance are gathered in runs through TMeanVarSums.
  const TMeanVarSums sums = VisitCells(LowCol, LowRow, HighCol, HighRow, NumCells, TMeanVarSums{});
  MeanVarFromSums(sums.Sums, Mean, Variance);
  return sums.n();
}

int32_t TDataTable::MeanVarOfMarkedCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                         uint8_t CellState, double& Mean, double& Variance) const {
  const TMeanVarSums sums = VisitCells(LowCol, LowRow, HighCol, HighRow, MarkedNumCells(CellState), TMeanVarSums{});
  MeanVarFromSums(sums.Sums, Mean, Variance);
  return sums.n();
}

double TDataTable::GeometricMeanOfNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                           int32_t& NumData) const {
  const TLogSum sums = VisitCells(LowCol, LowRow, HighCol, HighRow, NumCells, TLogSum{});
  // Any negative value throws before NumData is set. A zero gives a result of 0, while NumData
  // still counts only the positive values.
  if (sums.Negative) throw EQELMatrixError(ComponentMessage(this, "negative argument passed to GeometricMean"));
  NumData = sums.n;
  if (sums.Zero || sums.n == 0) return 0;
  // The mean is taken as exp of the mean logarithm: 1 and 4 give exp((0 + ln 4) / 2) = 2.
  return std::exp(sums.SumLn / sums.n);
}

double TDataTable::HarmonicMeanOfNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                          int32_t& NumData) const {
  const TInverseSum sums = VisitCells(LowCol, LowRow, HighCol, HighRow, NumCells, TInverseSum{});
  // Any zero or negative value throws. Otherwise the result is n / Σ(1/x): 1 and 3 give 2 / (1 +
  // 1/3) = 1.5.
  if (sums.NotPositive)
    throw EQELMatrixError(ComponentMessage(this, "negative or zero argument passed to HarmonicMean"));
  NumData = sums.n;
  return sums.n > 0 ? sums.n / sums.SumInv : 0;
}

// ---- Order statistics ------------------------------------------------------------------

std::vector<double> TDataTable::CollectCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                             bool Marked, uint8_t CellState) const {
  // Only numeric columns are read. Marked chooses between masked cells and plain number cells.
  std::vector<double> values =
      VisitCells(LowCol, LowRow, HighCol, HighRow, TCellSelection{true, Marked, CellState}, TCollect{}).Values;
  // The values are sorted ascending, because both the quartile rule and the percentile rule read
  // sorted values.
  Qel_math1::SortArray(std::span<double>(values), true);
  return values;
}

namespace {
// The vector's rules on ascending values, with the table's results for no value.
void QuartilesOfSorted(const std::vector<double>& x, double& Q1, double& Q2, double& Q3) {
  if (x.empty())
    Q1 = Q2 = Q3 = 0;
  else
    Qel_vector::QuartilesOfSorted(std::span<const double>(x), Q1, Q2, Q3);
}

double PercentileOfSorted(const std::vector<double>& x, double prob) {
  return x.empty() ? 0 : Qel_vector::PercentileOfSorted(std::span<const double>(x), prob);
}
}  // namespace

// This always returns true. A failed allocation is reported through RaiseOutOfMemory instead of by
// the result.
bool TDataTable::QuartilesOfNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Q1,
                                     double& Q2, double& Q3, int32_t& NumData) const {
  return QuartilesOfCells(LowCol, LowRow, HighCol, HighRow, false, 0, Q1, Q2, Q3, NumData);
}

bool TDataTable::QuartilesOfMarkedCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Q1,
                                        double& Q2, double& Q3, uint8_t CellState, int32_t& NumData) const {
  return QuartilesOfCells(LowCol, LowRow, HighCol, HighRow, true, CellState, Q1, Q2, Q3, NumData);
}

bool TDataTable::QuartilesOfCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, bool Marked,
                                  uint8_t CellState, double& Q1, double& Q2, double& Q3, int32_t& NumData) const {
  std::vector<double> x;
  try {
    x = CollectCells(LowCol, LowRow, HighCol, HighRow, Marked, CellState);
  } catch (const std::bad_alloc&) {
    RaiseOutOfMemory();
  }
  NumData = static_cast<int32_t>(x.size());
  QuartilesOfSorted(x, Q1, Q2, Q3);
  return true;
}

double TDataTable::PercentileOfNumCells(double prob, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                        int32_t& NumData) const {
  return PercentileOfCells(prob, LowCol, LowRow, HighCol, HighRow, false, 0, NumData);
}

double TDataTable::PercentileOfMarkedCells(double prob, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                                           int32_t HighRow, uint8_t CellState, int32_t& NumData) const {
  return PercentileOfCells(prob, LowCol, LowRow, HighCol, HighRow, true, CellState, NumData);
}

double TDataTable::PercentileOfCells(double prob, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                     bool Marked, uint8_t CellState, int32_t& NumData) const {
  std::vector<double> x;
  try {
    x = CollectCells(LowCol, LowRow, HighCol, HighRow, Marked, CellState);
  } catch (const std::bad_alloc&) {
    // Unlike the quartiles, a failed allocation here is reported as EQELMatrixError.
    throw EQELMatrixError(ComponentMessage(this, "not enough memory on heap"));
  }
  NumData = static_cast<int32_t>(x.size());
  return PercentileOfSorted(x, prob);
}

// ---- Copies and fills ------------------------------------------------------------------

int32_t TDataTable::CopyCellsToVector(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                      uint8_t CellState, TVector* DestVect) const {
  // With no destination, nothing is counted or changed and the result is 0.
  if (!DestVect) return 0;
  // 255 takes every number cell. Any other value takes number cells whose state shares a bit with
  // CellState.
  const bool all = CellState == 255;
  auto wanted = [&](uint8_t s) { return IsNumberState(s) && (all || (s & CellState) != 0); };
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  // The cells are counted first, so the vector is resized once to the exact count.
  int32_t n = 0;
  for (int32_t c = LowCol; c <= HighCol; ++c)
    for (int32_t r = LowRow; r <= HighRow; ++r)
      if (wanted(FCState[CellIndex(c, r)])) ++n;
  // When nothing matches, the vector is still sized to the whole range (columns 1..2 by rows 1..5
  // gives 10), and the result is 0.
  if (n == 0) {
    DestVect->Resize((HighCol - LowCol + 1) * (HighRow - LowRow + 1));
    return 0;
  }
  DestVect->Resize(n);
  int32_t ix = 0;
  for (int32_t c = LowCol; c <= HighCol; ++c)
    for (int32_t r = LowRow; r <= HighRow; ++r)
      if (wanted(FCState[CellIndex(c, r)])) DestVect->SetVal(++ix, StoredValue(c, r));
  return n;
}

// Every cell of the table whose state shares a bit with StateMask is overwritten, whatever its
// column's scale or its number state. States are left unchanged.
int32_t TDataTable::FillMarkedCells(double Value, uint8_t StateMask) {
  int32_t n = 0;
  for (int32_t c = 1; c <= FNrOfCols; ++c)
    for (int32_t r = 1; r <= FNrOfRows; ++r)
      if (FCState[CellIndex(c, r)] & StateMask) {
        NumericData->SetVal(c, r, Value);
        ++n;
      }
  // A change is announced only when at least one cell was written.
  if (n > 0) ChangedData();
  return n;
}

// ---- Standardisation and centring ------------------------------------------------------

void TDataTable::StandardizeNumCellColumns(TVector* Means, TVector* StdDevs) {
  // This is set only when a value is written, so a table whose columns all have variance 0
  // announces nothing.
  bool changed = false;
  for (int32_t c = 1; c <= FNrOfCols; ++c) {
    if (!IsNumericColumn(c)) continue;
    double m, v;
    // m and v are taken from number cells only. Cells that are not number cells neither count nor
    // change below.
    MeanVarOfNumCells(c, 0, c, 0, m, v);
    const double sd = std::sqrt(v);
    // Only a positive variance rescales the column. With m 4 and sd 2, a value of 6 becomes 1,
    // while a constant column keeps its values.
    if (v > 0)
      for (int32_t r = 1; r <= FNrOfRows; ++r)
        if (IsNumberState(FCState[CellIndex(c, r)])) {
          NumericData->SetVal(c, r, (StoredValue(c, r) - m) / sd);
          changed = true;
        }
    // Every numeric column gets entries, including ones that were left unscaled. Non-numeric
    // columns get none.
    SetIfGiven(Means, c, m);
    SetIfGiven(StdDevs, c, sd);
  }
  if (changed) ChangedData();
}

void TDataTable::StandardizeNumCellRows(TVector* Means, TVector* StdDevs) {
  // A row mixes every column, so a single categorical column refuses the whole call before
  // anything changes.
  if (!ListOfCategorialVars().empty())
    throw EQELDataTableError("standardization of rows is not possible with nominal or ordinal variables");
  for (int32_t r = 1; r <= FNrOfRows; ++r) {
    double m, v;
    // MeanVarOfNumCells reads only the numeric columns of the row.
    MeanVarOfNumCells(0, r, 0, r, m, v);
    const double sd = std::sqrt(v);
    if (v > 0)
      for (int32_t c = 1; c <= FNrOfCols; ++c)
        if (IsNumberState(FCState[CellIndex(c, r)])) NumericData->SetVal(c, r, (StoredValue(c, r) - m) / sd);
    SetIfGiven(Means, r, m);
    SetIfGiven(StdDevs, r, sd);
  }
  // The change is announced even when no row was rescaled.
  ChangedData();
}

void TDataTable::MeanCenterNumCellColumns(TVector* Means) {
  for (int32_t c = 1; c <= FNrOfCols; ++c) {
    if (!IsNumericColumn(c)) continue;
    double m, v;
    // Only the mean is used. A constant column becomes all zeros.
    MeanVarOfNumCells(c, 0, c, 0, m, v);
    for (int32_t r = 1; r <= FNrOfRows; ++r)
      if (IsNumberState(FCState[CellIndex(c, r)])) NumericData->SetVal(c, r, StoredValue(c, r) - m);
    SetIfGiven(Means, c, m);
  }
  ChangedData();
}

void TDataTable::MeanCenterNumCellRows(TVector* Means) {
  if (!ListOfCategorialVars().empty())
    throw EQELDataTableError("mean centering of rows is not possible with nominal or ordinal variables");
  for (int32_t r = 1; r <= FNrOfRows; ++r) {
    double m, v;
    MeanVarOfNumCells(0, r, 0, r, m, v);
    for (int32_t c = 1; c <= FNrOfCols; ++c)
      if (IsNumberState(FCState[CellIndex(c, r)])) NumericData->SetVal(c, r, StoredValue(c, r) - m);
    SetIfGiven(Means, r, m);
  }
  ChangedData();
}

// ---- Covariance ------------------------------------------------------------------------

namespace {
// The value of a correlation coefficient from the sums of n pairs; 0 when it is not
// defined.
double Correlation(const qelnumerics_internal::TShiftedPairSums& Pairs) {
  // Two pairs or fewer give 0. The clamp keeps a coefficient that rounds just past ±1 within
  // range.
  if (Pairs.n <= 2) return 0;
  return std::clamp(Qel_vector::PearsonFromSums(Pairs), -1.0, 1.0);
}

// The sum is divided by n − 1, and n below 2 gives 0: a sum of 8 over 5 pairs gives 2.
double PerPair(double sum, int32_t n) { return n >= 2 ? sum / (n - 1) : 0; }

// Σ (a - Da)(b - Db) over n pairs from the sums of a*b, a and b: the products about the
// rounded means, corrected by the mean residuals Da and Db of the two columns.
double CorrectedProducts(double Sab, double Sa, double Sb, int32_t n, double Da, double Db) {
  // For a = 1, 3 and b = 1, 3 (Sab 10, Sa = Sb = 4, Da = Db = 2): 10 − 8 − 8 + 8 = 2, which equals
  // Σ(a−2)(b−2) = 1 + 1.
  return Sab - Db * Sa - Da * Sb + n * Da * Db;
}
}  // namespace

bool TDataTable::CalcCovar(TMatrix* CovarMat, int32_t LoC, int32_t HiC, int32_t LoR, int32_t HiR, int32_t Mode) const {
  // The abort flag is cleared on entry. If it is set during the loops, they stop and the result is
  // false.
  Qel_qelbase::AbortMathProc = false;
  if (!CovarMat) return false;
  // The window is used as given (no range rule): cells outside the table are refused
  // rather than read. A reversed window selects nothing and so reads nothing.
  if (HiC >= LoC && (LoC < 1 || HiC > FNrOfCols)) return false;
  const int32_t m = HiC >= LoC ? HiC - LoC + 1 : 0;
  if (LoR <= HiR && (LoR < 1 || HiR > FNrOfRows)) return false;
  // The target must be at least m by m. Only its top-left m by m block is written.
  if (CovarMat->NrOfColumns() < m || CovarMat->NrOfRows() < m) return false;

  const TMatrix& values = *NumericData;
  // A foreign matrix smaller than the table reads 0 outside, as GetVal does.
  auto cell = [](std::span<const double> col, int32_t r) {
    // r is 1-based, so r ≤ size means col[r-1] exists.
    return static_cast<size_t>(r) <= col.size() ? col[static_cast<size_t>(r - 1)] : 0.0;
  };

  // Modes 0 and 1 over a window of numbers only take their cross products through the
  // register tiles: each pair still summed over the rows in ascending order of
  // (x - mi) * (y - mj), as the loop at the end sums it. The columns must lie evenly apart
  // in the matrix and hold every row of the window (a foreign matrix may not).
  namespace tiles = qelnumerics_internal::tiles;
  const size_t um = static_cast<size_t>(m);
  const int32_t len = HiR - LoR + 1;
  const double* first = nullptr;
  size_t stride = 0;
  // The tiled path is tried only for modes 0 and 1 with at least one column and one row.
  bool dense = (Mode == 0 || Mode == 1) && m > 0 && LoR <= HiR;
  if (dense) {
    first = values.ColumnData(LoC).data();
    // stride is the distance in doubles from the start of column LoC to the start of column LoC+1.
    // Each later column is checked to begin exactly k strides from the first.
    stride = m > 1 ? static_cast<size_t>(values.ColumnData(LoC + 1).data() - first) : 0;
  }
  for (int32_t c = LoC; c <= HiC && dense; ++c) {
    const uint8_t* sc = FCState.data() + CellIndex(c, 1);
    uint8_t bits = 0;  // a number cell has its two low state bits clear
    // The states of the window's rows are OR-ed together, so a single non-number cell shows up in
    // the low bits.
    for (int32_t r = LoR; r <= HiR; ++r) bits |= sc[r - 1];
    const std::span<const double> col = values.ColumnData(c);
    // The path stays dense only while every column passes, and the loop stops at the first one
    // that fails.
    dense = (bits & 3) == 0 && col.size() >= static_cast<size_t>(HiR) &&
            col.data() == first + static_cast<size_t>(c - LoC) * stride;
  }

  // Mode 1 centres by the rounded mean and corrects the products by the mean residual
  // (residual sum / count) of each column: at a large mean the mean's rounding, squared
  // and n times, would otherwise swamp the spread.
  std::vector<double> means(um, 0.0), residualSums(um, 0.0), residuals(um, 0.0);
  // The m by m block of cross products is allocated up front. If allocation fails, the code falls
  // back to the loop at the end.
  if (dense) {
    std::vector<double> dots;
    try {
      dots.resize(um * um);
    } catch (const std::bad_alloc&) {
      dense = false;  // the loop at the end needs no copies
    }
    if (dense && Mode == 1) {
      // The means and the residual sums of a window of numbers, as the loop below forms
      // them: the plain sum of each column over its rows in order, divided by the count;
      // the residuals are summed on the cross products' own pass.
      std::vector<const double*> cols(um);
      // Each pointer is set to row LoR of column LoC+c; the −1 converts the 1-based row.
      for (size_t c = 0; c < um; ++c) cols[c] = first + (LoR - 1) + c * stride;
      // The plain column sums are divided by the row count: 2, 4, 9 give 15 / 3 = 5.
      qelnumerics_internal::ColumnSums(cols.data(), static_cast<size_t>(len), um, means.data());
      for (double& mean : means) {
        mean /= static_cast<double>(len);
        // One progress step is recorded per column, as the general path also does.
        Qel_qelbase::AddProcStat(1);
      }
    }
    // In mode 1 the tiles centre by the means and also fill the residual sums. In mode 0 the means
    // pointer is null, so the products stay uncentred.
    if (dense) try {
        // dots[c + j * m] (0-based, j >= c) := sum over the rows of centred c times centred j.
        tiles::CrossProducts(first + (LoR - 1), stride, static_cast<size_t>(len), um,
                             Mode == 1 ? means.data() : nullptr, dots.data(),
                             Mode == 1 ? residualSums.data() : nullptr);
      } catch (const std::bad_alloc&) {
        dense = false;
      }
    if (dense) {
      // The residual of a column is its mean of (x − mean), which is nonzero only through
      // rounding.
      for (size_t k = 0; k < um; ++k) residuals[k] = residualSums[k] / len;
      for (int32_t i = 1; i <= m && !Qel_qelbase::AbortMathProc; ++i) {
        Qel_qelbase::AddProcStat(1);
        for (int32_t j = 1; j <= i; ++j) {
          // Only entries with j ≤ i are read. dots[(j−1) + (i−1)*m] is the lower-triangle entry
          // described above.
          double sum = dots[static_cast<size_t>(j - 1) + static_cast<size_t>(i - 1) * um];
          if (Mode == 1) {
            const size_t a = static_cast<size_t>(i - 1), b = static_cast<size_t>(j - 1);
            // In mode 0 no correction is made, so the result is the raw Σxy / (n − 1), not a
            // centred covariance.
            sum = CorrectedProducts(sum, residualSums[a], residualSums[b], len, residuals[a], residuals[b]);
          }
          const double value = PerPair(sum, len);
          // Both halves are written, so the result is symmetric.
          CovarMat->SetVal(j, i, value);
          CovarMat->SetVal(i, j, value);
        }
      }
      return !Qel_qelbase::AbortMathProc;
    }
    // After a failed allocation the means and residual sums start again from zero, so the general
    // path gives mode 0 its uncentred form.
    std::fill(means.begin(), means.end(), 0.0);
    std::fill(residualSums.begin(), residualSums.end(), 0.0);
  }

  if (Mode > 0)
    for (int32_t i = 1; i <= m; ++i) {
      const size_t k = static_cast<size_t>(i - 1);
      double variance;
      // The mean is taken over the column's own number cells in rows LoR..HiR, not only over rows
      // where the partner column also holds a number.
      const int32_t count = MeanVarOfNumCells(LoC + i - 1, LoR, LoC + i - 1, HiR, means[k], variance);
      Qel_qelbase::AddProcStat(1);
      // Only mode 1 needs the residuals. A column without any number cell keeps residual 0.
      if (Mode != 1 || count == 0) continue;
      const uint8_t* sc = FCState.data() + CellIndex(LoC + i - 1, 1);
      const std::span<const double> col = values.ColumnData(LoC + i - 1);
      const double mean = means[k];
      double off = 0;
      for (int32_t r = LoR; r <= HiR; ++r)
        if (IsNumberState(sc[r - 1])) off += cell(col, r) - mean;
      residualSums[k] = off;
      residuals[k] = off / count;
    }

  // Each product term as the cross products' register tiles form it (fused or not).
  const tiles::TIsa isa = tiles::ActiveIsa();
  for (int32_t i = 1; i <= m && !Qel_qelbase::AbortMathProc; ++i) {
    Qel_qelbase::AddProcStat(1);
    const int32_t ci = LoC + i - 1;
    const uint8_t* si = FCState.data() + CellIndex(ci, 1);
    for (int32_t j = 1; j <= i; ++j) {
      const int32_t cj = LoC + j - 1;
      const uint8_t* sj = FCState.data() + CellIndex(cj, 1);
      const double mi = means[static_cast<size_t>(i - 1)];
      const double mj = means[static_cast<size_t>(j - 1)];
      const std::span<const double> xi = values.ColumnData(ci), xj = values.ColumnData(cj);
      int32_t n = 0;
      double sxy = 0, sx = 0, sy = 0, sd = 0;
      qelnumerics_internal::TShiftedPairSums pairs;
      // One loop per mode, so the mode's test stays out of the row loop.
      auto sum = [&](auto mode) {
        for (int32_t r = LoR; r <= HiR; ++r) {
          // A row counts only when both cells hold numbers, so n can differ from one column pair
          // to the next.
          if (!IsNumberState(si[r - 1]) || !IsNumberState(sj[r - 1])) continue;
          const double x = cell(xi, r);
          const double y = cell(xj, r);
          ++n;
          if constexpr (mode == 0) {
            // Mode 0 sums raw products. sx and sy stay 0, so the correction below leaves sxy
            // unchanged.
            sxy = tiles::MulAdd(isa, sxy, x, y);
          } else if constexpr (mode == 1) {
            // Mode 1 sums centred products, plus this pair's own residual sums for the correction.
            sxy = tiles::MulAdd(isa, sxy, x - mi, y - mj);
            sx += x - mi;
            sy += y - mj;
          } else if constexpr (mode == 2) {
            // Modes 2 and 3 share the pair sums; mode 3 squares the coefficient afterwards.
            pairs.Add(x, y);
          } else {
            // Mode 4 sums squared differences, and PerPair divides by n − 1: x = 1, 2 and y = 0, 0
            // give 5 / 1 = 5.
            sd += (x - y) * (x - y);
          }
        }
      };
      switch (Mode) {
        case 0:
          sum(std::integral_constant<int, 0>{});
          break;
        case 1:
          sum(std::integral_constant<int, 1>{});
          break;
        case 2:
        case 3:
          sum(std::integral_constant<int, 2>{});
          break;
        case 4:
          sum(std::integral_constant<int, 4>{});
          break;
        // Any other mode leaves value 0, so every entry of the block is written as 0.
        default:
          break;
      }
      double value = 0;
      switch (Mode) {
        case 0:
        case 1:
          value = PerPair(CorrectedProducts(sxy, sx, sy, n, residuals[static_cast<size_t>(i - 1)],
                                            residuals[static_cast<size_t>(j - 1)]),
                          n);
          break;
        case 2:
          // The diagonal is set to 1 whatever the data.
          value = i == j ? 1 : Correlation(pairs);
          break;
        case 3:
          value = i == j ? 1 : std::pow(Correlation(pairs), 2);
          break;
        case 4:
          value = PerPair(sd, n);
          break;
        default:
          break;
      }
      CovarMat->SetVal(j, i, value);
      CovarMat->SetVal(i, j, value);
    }
  }
  return !Qel_qelbase::AbortMathProc;
}

// ---- Categories ------------------------------------------------------------------------

int32_t TDataTable::CreateContingencyTable(int32_t Col1, int32_t Col2, int32_t LowRow, int32_t HighRow,
                                           Qel_qelbase::TInt2DArray& ContTab) const {
  // The result is −1 for a column outside the table, −2 for a column that is not categorical, −3
  // when some row holds a value outside the categories, and 0 otherwise.
  if (!ColInTable(Col1) || !ColInTable(Col2)) return -1;
  if (!IsCategorical(Col1) || !IsCategorical(Col2)) return -2;
  MakeValidRowRange(LowRow, HighRow);
  constexpr auto side = static_cast<size_t>(MaxNominalIDs) + 1;
  // The table starts as a (MaxNominalIDs+1)-square of zeros and is trimmed below to the categories
  // seen plus the margins.
  ContTab.assign(side, Qel_qelbase::TIntArray(side, 0));
  bool bad = false;
  int32_t maxA = 0, maxB = 0;
  for (int32_t r = LowRow; r <= HighRow; ++r) {
    // A category of 0 marks a value that is not a category. The value is tested before the state,
    // so such a row sets bad even when its cell is not a number.
    const int32_t a = CategoryOf(StoredValue(Col1, r));
    const int32_t b = CategoryOf(StoredValue(Col2, r));
    if (a == 0 || b == 0) {
      bad = true;
    } else if (IsNumberState(FCState[CellIndex(Col1, r)]) && IsNumberState(FCState[CellIndex(Col2, r)])) {
      ++ContTab[static_cast<size_t>(a - 1)][static_cast<size_t>(b - 1)];
      maxA = std::max(maxA, a);
      maxB = std::max(maxB, b);
    }
  }
  const auto A = static_cast<size_t>(maxA);
  const auto B = static_cast<size_t>(maxB);
  // The table is trimmed to (maxA+1) by (maxB+1). With categories up to 2 and 3 it becomes 3 by 4,
  // and ContTab[2][3] holds the grand total.
  ContTab.resize(A + 1);
  for (auto& row : ContTab) {
    row.resize(B + 1);
    // The margin column is cleared before the sums are added into it.
    row[B] = 0;
  }
  // The margin row is cleared before the sums are added into it.
  std::fill(ContTab[A].begin(), ContTab[A].end(), 0);
  for (size_t j = 0; j < A; ++j)
    for (size_t k = 0; k < B; ++k) {
      const int32_t v = ContTab[j][k];
      ContTab[j][B] += v;
      ContTab[A][k] += v;
      ContTab[A][B] += v;
    }
  return bad ? -3 : 0;
}

// The result is −1 for a column outside the table, and 0 for a column that is not categorical,
// with OrdList left untouched. Otherwise it is the number of rows whose value is not a category,
// and OrdList[k−1] counts category k. Cell states are not consulted.
int32_t TDataTable::ScanForCatValues(int32_t ACol, int32_t LowRow, int32_t HighRow,
                                     Qel_qelbase::TIntArray& OrdList) const {
  if (!ColInTable(ACol)) return -1;
  if (!IsCategorical(ACol)) return 0;
  MakeValidRowRange(LowRow, HighRow);
  OrdList.assign(static_cast<size_t>(MaxNominalIDs), 0);
  int32_t outside = 0;
  for (int32_t r = LowRow; r <= HighRow; ++r) {
    const int32_t k = CategoryOf(StoredValue(ACol, r));
    if (k == 0)
      ++outside;
    else
      ++OrdList[static_cast<size_t>(k - 1)];
  }
  return outside;
}

// The result is true only when the stored values of all rows take exactly two distinct values,
// which are returned in ascending order. States are ignored: 3, 1, 3, 1 give v1 = 1 and v2 = 3.
bool TDataTable::CheckDichotomousColumn(int32_t col, double& v1, double& v2) const {
  v1 = 0;
  v2 = 0;
  if (!ColInTable(col) || FNrOfRows < 2) return false;
  v1 = StoredValue(col, 1);
  bool haveSecond = false;
  for (int32_t r = 2; r <= FNrOfRows; ++r) {
    const double x = StoredValue(col, r);
    if (x == v1 || (haveSecond && x == v2)) continue;
    // A third distinct value means the column is not dichotomous.
    if (haveSecond) return false;
    v2 = x;
    haveSecond = true;
  }
  // When every row holds one value, the result is false; v1 keeps that value and v2 stays 0.
  if (!haveSecond) return false;
  if (v2 < v1) std::swap(v1, v2);
  return true;
}

// ---- Attributes and scales -------------------------------------------------------------

namespace {
// Distinct attribute values within 0..255 are counted, and values outside that range are ignored:
// 1, 3, 1, 300 give 2.
int32_t AttribLevels(const std::vector<int32_t>& atts) {
  std::array<bool, 256> seen{};
  int32_t n = 0;
  for (const int32_t a : atts)
    if (a >= 0 && a <= 255 && !seen[static_cast<size_t>(a)]) {
      seen[static_cast<size_t>(a)] = true;
      ++n;
    }
  return n;
}

// The extreme attribute of positions Low..High (1-based) and the first position holding it.
template <typename TBetter>
int32_t ExtremeAttrib(const std::vector<int32_t>& atts, int32_t Low, int32_t High, int32_t& Pos, TBetter better) {
  // better is strict, so a tie keeps the first position: maxima of 5, 7, 7 give 7 at the second
  // position.
  Pos = Low;
  int32_t best = atts[static_cast<size_t>(Low - 1)];
  for (int32_t i = Low + 1; i <= High; ++i)
    if (better(atts[static_cast<size_t>(i - 1)], best)) {
      best = atts[static_cast<size_t>(i - 1)];
      Pos = i;
    }
  return best;
}
}  // namespace

// Levels are counted over all rows or columns, not over a range.
int32_t TDataTable::RowAttribLevels() const { return AttribLevels(FRowAtt); }
int32_t TDataTable::ColAttribLevels() const { return AttribLevels(FColAtt); }

// The range is made valid first; Row receives the first row holding the largest attribute.
int32_t TDataTable::MaxRowAttrib(int32_t FirstRow, int32_t LastRow, int32_t& Row) const {
  MakeValidRowRange(FirstRow, LastRow);
  return ExtremeAttrib(FRowAtt, FirstRow, LastRow, Row, std::greater<int32_t>());
}

int32_t TDataTable::MinRowAttrib(int32_t FirstRow, int32_t LastRow, int32_t& Row) const {
  MakeValidRowRange(FirstRow, LastRow);
  return ExtremeAttrib(FRowAtt, FirstRow, LastRow, Row, std::less<int32_t>());
}

int32_t TDataTable::MaxColAttrib(int32_t FirstCol, int32_t LastCol, int32_t& Col) const {
  MakeValidColRange(FirstCol, LastCol);
  return ExtremeAttrib(FColAtt, FirstCol, LastCol, Col, std::greater<int32_t>());
}

int32_t TDataTable::MinColAttrib(int32_t FirstCol, int32_t LastCol, int32_t& Col) const {
  MakeValidColRange(FirstCol, LastCol);
  return ExtremeAttrib(FColAtt, FirstCol, LastCol, Col, std::less<int32_t>());
}

// The scale types are compared in enum order, starting from stNominal: nominal and interval
// columns give interval. An empty range returns the start value.
TMScaleType TDataTable::FindHighestMLevel(int32_t FirstCol, int32_t LastCol) const {
  MakeValidColRange(FirstCol, LastCol);
  TMScaleType level = stNominal;
  for (int32_t c = FirstCol; c <= LastCol; ++c) level = std::max(level, FVType[static_cast<size_t>(c - 1)].MScaleType);
  return level;
}

TMScaleType TDataTable::FindLowestMLevel(int32_t FirstCol, int32_t LastCol) const {
  MakeValidColRange(FirstCol, LastCol);
  // The lowest level is searched the same way, starting from stRatio.
  TMScaleType level = stRatio;
  for (int32_t c = FirstCol; c <= LastCol; ++c) level = std::min(level, FVType[static_cast<size_t>(c - 1)].MScaleType);
  return level;
}

}  // namespace Qel_datatable
