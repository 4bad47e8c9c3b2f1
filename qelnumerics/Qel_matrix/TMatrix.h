// TMatrix: a component holding a rectangular table of Doubles, indexed (column, row) from 1.
// Included by qelnumerics/Qel_matrix.h.
//
// Storage. The cells lie in one contiguous block, column by column: cell (c, r) at
// (c - 1) * rows + (r - 1). Columns come first because the work that dominates goes down
// columns: the threaded cross-product (one column of the result per worker, each cell a
// dot product of two columns), the products and decompositions, the column statistics and
// the keys of the row sorts all run over contiguous memory this way. The block holds
// max(1, columns) x max(1, rows) cells after construction and Resize, so a 0 x n matrix
// keeps a spare column that shows again when the matrix grows back (Assign and Transpose
// size it exactly). Cells that lie in both the old and the new shape keep their values
// across a size change; new cells are 0.
//
// Windows. A column range (LowCol, HighCol) and a row range follow MakeValidColRange and
// MakeValidRowRange: both bounds 0 mean the whole dimension, otherwise each bound is
// clamped into 1..size and a reversed pair exchanged; on a dimension of size 0 every
// range is empty. Each routine keeps one argument order, either (LowCol, HighCol, LowRow,
// HighRow) or corner to corner (LowCol, LowRow, HighCol, HighRow), as its declaration says.
//
// Events. SetVal fires OnChange once per call; bulk operations write the storage directly
// and fire once at the end, as each routine says. Reads fire nothing.
//
// Arguments. A routine given a null matrix or vector where it needs one raises
// EQELMatrixError with the component message "missing argument in <routine>", unless its
// description names another answer (the products, Square, LUdecomposition and
// SingValDecomp return false).
#pragma once

#include <array>
#include <cstddef>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/plat_classes.h"
#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_matrix/Qel_matrix_base.h"
#include "qelnumerics/Qel_matrix/matfiles.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_vector {
class TVector;
class TIntVector;
}  // namespace Qel_vector

namespace Qel_matrix {

class TMat3D;
class TMatSq1ColThread;
class TMatrix;
class TIntMatrix;
bool SingValDecomp(TMatrix* A, TMatrix* V, Qel_vector::TVector* W);

namespace internal {
struct QEL_HIDDEN TSquareSteps;  // the steps of Square (square.cpp)

// A window of a matrix's cells: Cols columns of Rows contiguous cells, Stride cells apart.
struct TCellWindow {
  const double* First = nullptr;
  size_t Stride = 0;
  int32_t Cols = 0;
  int32_t Rows = 0;
  size_t Count() const { return static_cast<size_t>(Cols) * static_cast<size_t>(Rows); }
  std::span<const double> Column(int32_t i) const {
    return {First + static_cast<size_t>(i) * Stride, static_cast<size_t>(Rows)};
  }
};
}  // namespace internal

class TMatrix : public plat::TComponent {
 public:
  // ---- Construction and copying ----

  // A 1 x 1 matrix holding 0, DataID empty, Precision 15 and -1. Raises EQELMatrixError
  // "not enough memory on heap" when the storage cannot be had.
  explicit TMatrix(plat::TComponent* AOwner = nullptr);
  ~TMatrix() override;

  plat::String ClassName() const override { return "TMatrix"; }

  // From another TMatrix: sizes, DataID, every cell (storage sized exactly), both
  // Precision values and the handlers OnChange, OnSortExchange and OnCalcDistance; fires
  // nothing. Other sources go to the platform's Assign (EConvertError).
  void Assign(plat::TPersistent* Source) override;
  // Resizes to MatSource's size, copies every cell with SetVal (columns outer), then
  // fires once more. DataID, Precision and handlers stay.
  void Clone(const TMatrix* MatSource);

  // ---- Size ----

  int32_t NrOfColumns() const { return FNCol; }
  int32_t NrOfRows() const { return FNRow; }
  // Writers of NrOfColumns and NrOfRows: Resize with the other count kept (negative counts
  // become 0).
  void SetNCols(int32_t Nc);
  void SetNRows(int32_t Nr);
  void SetNrOfColumns(int32_t Nc) { SetNCols(Nc); }
  void SetNrOfRows(int32_t Nr) { SetNRows(Nr); }
  // New shape (negative counts become 0): true without an event when both counts are the
  // current ones, otherwise fires and gives true. Raises EQELMatrixError "not enough memory
  // on heap", with the matrix unchanged, when the storage cannot be had.
  bool Resize(int32_t Nc, int32_t Nr);
  // Resize, then every cell := 0 (also when the size was unchanged).
  bool ResizeAndClear(int32_t Nc, int32_t Nr);
  // Removes a column (the following ones move left) or a row; fires. False, with nothing
  // changed, outside 1..count or when only one column (row) is left.
  bool RemoveColumn(int32_t col);
  bool RemoveRow(int32_t row);

  // ---- Elements ----

  // The cell (Nc, Nr); 0 outside the matrix.
  double GetVal(int32_t Nc, int32_t Nr) const { return Inside(Nc, Nr) ? Cell(Nc, Nr) : 0.0; }
  // Stores Value and fires; ignored, firing nothing, outside the matrix.
  void SetVal(int32_t Nc, int32_t Nr, double Value);
  double Elem(int32_t Nc, int32_t Nr) const { return GetVal(Nc, Nr); }
  void SetElem(int32_t Nc, int32_t Nr, double Value) { SetVal(Nc, Nr, Value); }
  // Read-only view of column Nc's NrOfRows cells (index 0 is row 1), for loops that read
  // whole columns; empty outside the matrix. Valid until the matrix is resized.
  std::span<const double> ColumnData(int32_t Nc) const {
    if (Nc < 1 || Nc > FNCol || !HasStorage()) return {};
    return {Col(Nc), static_cast<size_t>(FNRow)};
  }

  // Two stored settings for the application: index 2 or more addresses the second,
  // anything else the first; writes are clamped into -1..25.
  int32_t GetFPrecis(int32_t ix) const { return FPrecis[ix > 1 ? 1 : 0]; }
  void SetFPrecis(int32_t ix, int32_t value);
  int32_t Precision(int32_t ix) const { return GetFPrecis(ix); }
  void SetPrecision(int32_t ix, int32_t value) { SetFPrecis(ix, value); }

  const std::string& DataID() const { return FDataID; }
  void SetDataID(const std::string& Value) { FDataID = Value; }

  // ---- Events ----

  // Calls OnChange(this) when assigned.
  void Changed();
  // Calls OnSortExchange(this, ...) when assigned.
  void SortExchange(uint8_t ExchgWhat, int32_t index1, int32_t index2, int32_t first, int32_t last);
  // Calls OnPercentDone(this, Percent) when assigned; nothing in the library calls it.
  void PercDone(plat::TObject* Sender, int32_t Percent);

  // ---- Ranges ----

  // The range convention above; an empty range comes back as (1, 0).
  void MakeValidColRange(int32_t& LowCol, int32_t& HighCol) const;
  void MakeValidRowRange(int32_t& LowRow, int32_t& HighRow) const;

  // ---- Fills (write the storage, fire once; a matrix without storage fires nothing) ----

  void Fill(double value);
  void Fill(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, double value);
  // Cells (i, i) for i = 1..min(columns, rows).
  void FillDiag(double value);
  // RangeLow + u * (RangeHigh - RangeLow), u from the platform's Random, drawn columns
  // outer, rows inner (a fixed seed gives a fixed matrix; the generator is not reseeded).
  void FillRandomUniform(double RangeLow, double RangeHigh);
  void FillRandomUniform(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, double RangeLow,
                         double RangeHigh);
  // Mean + StdDev * Qel_math1::GRandom(), in the same order.
  void FillRandomGauss(double Mean, double StdDev);
  void FillRandomGauss(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, double Mean, double StdDev);

  // ---- Copies to vectors (never resized) ----

  // Fills DestVec with 0, then writes the cells (FirstCol..LastCol, Row) to elements 1, 2...
  // with its SetVal; the column range is cut to DestVec's length, Row clamped into the
  // matrix.
  void CopyRowToVec(Qel_vector::TVector* DestVec, int32_t Row, int32_t FirstCol, int32_t LastCol) const;
  // The same down column Col over FirstRow..LastRow.
  void CopyColToVec(Qel_vector::TVector* DestVec, int32_t Col, int32_t FirstRow, int32_t LastRow) const;

  // ---- Copies into the matrix (cell by cell with SetVal; targets outside are skipped) ----

  // Copies MatSource's window so that its cell (SourceColLo, SourceRowLo) lands on
  // (DestCol, DestRow), then fires. Each source bound is clamped into the source (0 becomes
  // 1: (0, 0, 0, 0) is the cell (1, 1)) and reversed pairs exchanged. MatSource may be
  // this matrix: the window is read before anything is written.
  void CopyFrom(const TMatrix* MatSource, int32_t SourceColLo, int32_t SourceRowLo, int32_t SourceColHi,
                int32_t SourceRowHi, int32_t DestCol, int32_t DestRow);
  // The same from layer SourceLayer of a TMat3D (clamped into 1..NrOfLayers), read with
  // its GetVal.
  void CopyFrom(const TMat3D* MatSource, int32_t SourceColLo, int32_t SourceRowLo, int32_t SourceColHi,
                int32_t SourceRowHi, int32_t SourceLayer, int32_t DestCol, int32_t DestRow);
  // The same from a TIntMatrix of either mode, each cell read with its GetVal.
  void CopyFrom(const TIntMatrix* MatSource, int32_t SourceColLo, int32_t SourceRowLo, int32_t SourceColHi,
                int32_t SourceRowHi, int32_t DestCol, int32_t DestRow);
  // Elements Source1stElem..SourceLastElem (the vector's range convention) along row DestRow
  // from DestCol (dimX) or down column DestCol from DestRow (dimY); dimL and dimT copy
  // nothing. Fires at the end in every case.
  void CopyFromVec(Qel_qelbase::TDims Dim, const Qel_vector::TVector* VecSource, int32_t Source1stElem,
                   int32_t SourceLastElem, int32_t DestCol, int32_t DestRow);
  // The dimY form.
  void CopyFromVec(const Qel_vector::TVector* VecSource, int32_t Source1stElem, int32_t SourceLastElem, int32_t DestCol,
                   int32_t DestRow);
  // SrcArray[i][j] to the cell (Col + i, Row + j), the inner length read from SrcArray[0];
  // a shorter sub-array gives only the values it has. No final event.
  void CopyFromArray(const Qel_qelbase::TDouble2DArray& SrcArray, int32_t Col, int32_t Row);
  void CopyFromArray(const Qel_qelbase::TInt2DArray& SrcArray, int32_t Col, int32_t Row);

  // ---- Copies to arrays (no event) ----

  // DestArray becomes the window, DestArray[c - LowCol][r - LowRow] = cell (c, r).
  void CopyToArray(Qel_qelbase::TDouble2DArray& DestArray, int32_t LowCol, int32_t HighCol, int32_t LowRow,
                   int32_t HighRow) const;
  // The same rounded to Integers, halves to even; values beyond the Integer range are
  // clamped, NaN becomes 2147483647.
  void CopyToArray(Qel_qelbase::TInt2DArray& DestArray, int32_t LowCol, int32_t HighCol, int32_t LowRow,
                   int32_t HighRow) const;

  // The checksum text of the cells, columns outer, rows inner: 64 hexadecimal digits.
  std::string CRCofData() const;

  // ---- Counting, extremes, sums (no event) ----

  // Number of cells of the window with RangeLow <= x <= RangeHigh.
  int32_t CountValues(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, double RangeLow,
                      double RangeHigh) const;
  // Smallest and largest cell of the window, starting from its first cell; an empty window
  // gives 1.7e38 and -1.7e38.
  void MinMax(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Minimum, double& Maximum) const;
  double Sum(int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR) const;
  // Sum of the diagonal of a square matrix with cells; otherwise 0.
  double Trace() const;
  // ResultArray[c - 1][r - 1] := cell (c, r) > Threshold; returns the number of true cells.
  int32_t Dichotomize(double Threshold, Qel_qelbase::TBool2DArray& ResultArray) const;

  // ---- Moments (no event) ----

  // Mean and the variance (sum of squares - sum^2 / n) / (n - 1), 0 where rounding makes
  // it negative, 1 for fewer than 3 cells; both 0 without storage. An empty window ends in
  // plat::EInvalidOp (0 / 0). Where the sum or the squares leave the range (cells near the
  // largest Double, beyond about 1e154 or below about 1e-146), both are those of the cells
  // moved by a power of two, moved back: the variance of cells moved by 2^e is the one of
  // the unmoved cells moved by 4^e (infinite where that overflows).
  void MeanVar(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Mean, double& Variance) const;
  // exp(mean of ln x); 0 when a cell is 0. A negative cell raises EQELMatrixError "negative
  // argument passed to GeometricMean".
  double GeometricMean(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const;
  // n / sum of 1/x. A cell of 0 or less raises EQELMatrixError "negative or zero argument
  // passed to HarmonicMean".
  double HarmonicMean(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const;
  // Moment skewness and excess kurtosis about the mean (0 and 0 below 2 cells; the raw
  // third and fourth sums when the cells show no spread).
  void SkewKurt(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Skewness,
                double& Kurtosis) const;
  // The same with small-sample corrections; 0 and 0 below 4 cells.
  void SkewKurtSample(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Skewness,
                      double& Kurtosis) const;
  // Pearson correlation of the cells of the two matrices paired by position; 0 below 3
  // cells or without spread. Raises EQELMatrixError "matrices do not match" when the sizes
  // differ.
  double Correlate(const TMatrix* OtherMat) const;

  // ---- Order statistics and histogram (no event) ----
  // The window is copied; a copy that cannot be had raises EQELMatrixError "not enough
  // memory on heap".

  // Quartiles at the 1-based positions (n + 1) p of the sorted window, interpolated
  // (Qel_math1::SortArray, which adds to ProcStat); false, with outputs 0, without storage.
  bool Quartiles(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Q1, double& Q2,
                 double& Q3) const;
  // The value of 0-based rank round((n - 1) * prob / 100) (halves to even) of the window,
  // prob clamped into 0..100: 0 gives the smallest, 100 the largest cell, no
  // interpolation. 0 for an empty window or without storage; NaN for a NaN prob.
  double Percentile(double prob, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const;
  // The same from SampleSize cells drawn with replacement after reseeding the platform's
  // generator from the clock; 0 when prob falls among the sampled zeros. SampleSize 0, or
  // at least the window's size, gives the plain Percentile; a negative one raises
  // EQELMatrixError "not enough memory on heap".
  double Percentile(double prob, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                    int32_t SampleSize) const;
  // Counts the window into Histo, which gets round(|LastBin - FirstBin| / BinWidth) + 1
  // bins (resized when needed, cleared; counts written with its SetVal). Bin k holds
  // [FirstBin + (k - 1) BinWidth, FirstBin + k BinWidth); cells below FirstBin count in
  // Underflow, cells beyond the last bin (NaN included) in Overflow; MaxCnt is the largest
  // bin count. False, with nothing touched, for a BinWidth of 0 or less, bounds that are
  // not finite or more than 500 bins.
  bool Histogram(int32_t LoX, int32_t LoY, int32_t HiX, int32_t HiY, double FirstBin, double LastBin, double BinWidth,
                 Qel_vector::TIntVector* Histo, int32_t& Underflow, int32_t& Overflow, int32_t& MaxCnt) const;

  // ---- Per-column and per-row transformations ----
  // Optional result vectors may be null; they are written with their SetVal.

  // Column means (dimX, Means sized to the column count) or row means (dimY); dimL and
  // dimT do nothing. No event.
  void MeanVec(Qel_qelbase::TDims Dim, Qel_vector::TVector* Means) const;
  // Subtracts each column's (row's) mean (MeanVar) from its cells and stores it in Means,
  // which is sized to the columns (rows); fires.
  void MeanCenterColumns(Qel_vector::TVector* Means);
  void MeanCenterRows(Qel_vector::TVector* Means);
  // Each column (row) with variance > 0 becomes (x - mean) / stddev; Means and StdDevs
  // receive the values when given (not resized); fires. The mean and the deviation are
  // MeanVar's where its variance fits a Double well, else those of the cells moved by a power
  // of two and moved back: right wherever they are finite Doubles (cells near 1e160 or
  // 1e-170 too), and the standardised cells the same at every such scale.
  void StandardizeColumns(Qel_vector::TVector* Means, Qel_vector::TVector* StdDevs);
  void StandardizeRows(Qel_vector::TVector* Means, Qel_vector::TVector* StdDevs);
  // With m the column's (row's) median and d = |m - Percentile(RefQuant)|: when d > 0
  // every cell := (x - m) / d; Medians and QuantDiffs receive m and d when given (not
  // resized); fires.
  void QNormalizeColumns(double RefQuant, Qel_vector::TVector* Medians, Qel_vector::TVector* QuantDiffs);
  void QNormalizeRows(double RefQuant, Qel_vector::TVector* Medians, Qel_vector::TVector* QuantDiffs);
  // One value per row (orVert) or column (orHoriz) into DestVec (sized to match): the
  // minimum, maximum, sum or mean of its cells. No event.
  void EdgeVector(Qel_qelbase::TOrientation Orient, Qel_qelbase::TEdgeOp EdgeOp, Qel_vector::TVector* DestVec) const;

  // ---- Search (no event) ----

  // The cell of the window nearest to Value (the first, columns outer, on ties); 0, 0 when
  // no distance is below 1.7e308.
  void Find(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, double Value, int32_t& ColIx,
            int32_t& RowIx) const;
  // Binary search down a column sorted ascending (or descending): the row of an equal cell
  // met on the way, else of the nearer neighbour (the lower row only when strictly nearer).
  // 0 for a column outside the matrix or a matrix without rows.
  int32_t FindInSortedColumn(int32_t Col, bool ColIsAscending, double Value) const;

  // ---- Reordering (fire once at the end) ----

  // Comb sort of the rows LowRow..HighRow by the cells of column SortColIx, exchanging the
  // columns LowCol..HighCol (and the key column); each exchange calls SortExchange with
  // ExchgWhat 2, the two rows, LowCol and HighCol. Nothing for a key column outside the
  // matrix; a window of one row returns without event.
  void SortRows(int32_t SortColIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow);
  // The same for the columns LowCol..HighCol by row SortRowIx (ExchgWhat 1, the two
  // columns, LowRow and HighRow).
  void SortCols(int32_t SortRowIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow);
  // Column i and column NrOfColumns + 1 - i (row i and row NrOfRows + 1 - i) change places.
  void MirrorColumns();
  void MirrorRows();
  // Two columns (rows) change places; nothing unless both lie in the matrix.
  void ExchangeColumns(int32_t c1, int32_t c2);
  void ExchangeRows(int32_t r1, int32_t r2);
  // Cell (c, r) moves to (r, c) and the two counts change places; true. Raises
  // EQELMatrixError "not enough memory on heap" (matrix unchanged) when memory runs out.
  bool Transpose();

  // ---- Scalar and element-wise arithmetic (in place, fire) ----

  void SMult(double Scalar);
  void SAdd(double Scalar);
  // Cell by cell x + MatB's cell (x - MatB's cell); false, nothing changed, for a null
  // MatB or other sizes.
  bool Add(const TMatrix* MatB);
  bool Subtract(const TMatrix* MatB);

  // ---- Products ----
  // False, nothing changed, for a null argument or sizes that do not fit. The result is
  // resized, written cell by cell (its OnChange fires per cell when it has a handler) and
  // then this matrix fires. The result may be one of the operands.

  // MatRes := Self · MatB (MatB's rows = Self's columns).
  bool Multiply(const TMatrix* MatB, TMatrix* MatRes) const;
  // MatRes := Self · MatBᵀ (MatB's columns = Self's columns).
  bool MultiplyTransposed(const TMatrix* MatB, TMatrix* MatRes) const;
  // MatRes := Selfᵀ · MatB (MatB's rows = Self's rows).
  bool TransposeAndMultiply(const TMatrix* MatB, TMatrix* MatRes) const;
  // MatRes := the cell-by-cell product (same sizes).
  bool EMult(const TMatrix* MatB, TMatrix* MatRes) const;
  // VecRes := Self · VecB (VecB's length = Self's columns; VecRes sized to the rows).
  bool Multiply(const Qel_vector::TVector* VecB, Qel_vector::TVector* VecRes) const;
  // VecRes := Selfᵀ · VecB (VecB's length = Self's rows; VecRes sized to the columns).
  bool TransposeAndMultiply(const Qel_vector::TVector* VecB, Qel_vector::TVector* VecRes) const;

  // ---- Decompositions and derived values ----

  // Largest absolute column sum, largest absolute row sum, largest singular value or
  // Frobenius norm. ntSpectral raises EQELMatrixError "near singular covariance matrix"
  // when the decomposition fails or is cancelled.
  double Norm(TNormType nt) const;
  // Values beyond the range. The decomposition, the determinant and the inversion never
  // succeed with a result that is not finite or that an overflow on the way made wrong.
  // Cells that are NaN or infinite are refused as a zero row is. When finite cells make
  // the elimination overflow (rows near the largest double), it is made again on the rows
  // scaled by powers of two to largest magnitudes in [0.5, 1), which picks the same pivots,
  // and the results are moved back to the matrix's own scale: they are the results of the
  // same arithmetic with an unbounded exponent, rounded once where they fall below the
  // normal range. A result that does not fit in a double then fails, as described with
  // each routine; and in such a rescaled elimination a pivot below 1e-100 of its row's
  // largest magnitude (times up to 2) counts as one below 1e-100 as well. Every elimination
  // that does not overflow is used as it stands, bit for bit.

  // Crout decomposition with implicit row scaling and partial pivoting of a square matrix:
  // MatU := a copy (Clone) decomposed so that MatL · MatU is Self with its rows permuted,
  // MatL unit lower triangular; NumPerm is +1 or -1 by the parity of the exchanges. False
  // for a non-square matrix or a null MatL or MatU (nothing changed), for a zero row or a
  // cell that is not finite (MatL zero, MatU the copy) or a pivot below 1e-100 (MatL zero,
  // MatU the combined factors, the pivot replaced by 1e-100). An elimination that
  // overflows gives the factors through scaled rows (see above); when they do not fit in
  // doubles, or a pivot is found below 1e-100 that way, the result is false with MatL zero,
  // MatU the copy and NumPerm 1.
  bool LUdecomposition(TMatrix* MatL, TMatrix* MatU, int32_t& NumPerm) const;
  // NumPerm times the product of U's diagonal, as LUdecomposition finds them (through
  // scaled rows when the elimination overflows, even where U itself does not fit), the
  // product rounded once: its partial products never overflow or underflow, and a
  // determinant beyond the range of a double is +-infinity with its sign. 0 when the
  // decomposition fails for a zero row, a cell that is not finite or a pivot below 1e-100
  // (also for a non-square matrix).
  double Determinant() const;
  // Inverts a square matrix in place. False, with the cells unchanged, for a non-square or
  // empty matrix, a zero row, a cell that is not finite, a pivot below 1e-100, an inverse
  // with a value beyond the range of a double, or cancellation (AbortMathProc tested
  // before each step). An elimination or solve that overflows is made again through
  // scaled rows (see above), whose inverse, moved back, is the result. Adds 1 to ProcStat
  // per column in each of the two passes (2n on success; the passes made again count
  // too, up to 4n) and fires after its work (not for a non-square or empty matrix). Raises
  // EQELMatrixError "not enough memory on heap" when the work space cannot be had.
  bool Invert();
  // Cholesky decomposition of a symmetric positive definite matrix, reading its lower
  // triangle: MatL receives L on and below the diagonal (cells above are not written); the
  // factors below the diagonal are also stored in this matrix's strict upper triangle
  // (cell (p, i) holds L[p, i]) without an event. False for a non-square or not positive
  // definite matrix (MatL unchanged).
  bool CholeskyDecomp(TMatrix* MatL);
  // HatMat := X (XᵀX)⁻¹ Xᵀ for X = this matrix (rows x rows); the result of the inversion,
  // HatMat untouched on failure. This matrix fires once (the product X · (XᵀX)⁻¹).
  bool CalcHatMatrix(TMatrix* HatMat) const;
  // Order-th differences down every column (Order passes of x[r] := x[r + 1] - x[r]), then
  // Order fewer rows (fires). Nothing unless 1 <= Order <= 10 and Order < rows.
  void Diff(int32_t Order);
  // Diagonal similarity scaling of a square matrix until no factor reaches 1.05; fires
  // nothing. False, with the matrix unchanged, for a non-square matrix or a row whose
  // off-diagonal cells are all 0 while its column's are not (a factor of 0).
  bool Balance();

  // ---- Cross-product with worker threads ----

  // MatRes := XᵀX / Norm for X = this matrix (n x n; cell (i, j) the sum over the rows of
  // column i times column j). Work is spread over up to NThreads worker threads, one column
  // of the result each (the calling thread computes alone below 2), while the calling
  // thread waits, calls MathFeedBackProc each time it wakes and stops handing out columns
  // when AbortMathProc is set. ProcStat grows by 1 per finished column. MatRes is resized
  // (fires when the size changes); its cells are written without events. False for a null
  // MatRes or MatRes = this (nothing changed), on cancellation (cells not reached keep
  // their values) or when a worker fails.
  bool Square(TMatrix* MatRes, double Norm, int32_t NThreads) const;
  // The same with one thread per processor (plat::CPUCount).
  bool Square(TMatrix* MatRes, double Norm) const;

  // ---- Row distances ----

  // The measure between rows obj1 and obj2 over all columns (cells outside read 0): the
  // Jaccard coefficient Sxy / (Sxx + Syy - Sxy) and the Dice coefficient 2 Sxy / (Sxx + Syy),
  // both 0 for two rows of zeros, the Manhattan, Euclidean and squared Euclidean distances,
  // or OnCalcDistance's answer (0 without a handler).
  double DistanceOfObjects(Qel_qelbase::TDistMode Mode, int32_t obj1, int32_t obj2) const;
  // Fills DMat (rows x rows, sized by the caller) with the measure of every pair, the
  // diagonal 0, through its SetVal; each pair computed once (Row1 < Row2). -2 when DMat's
  // column count is not this matrix's row count, -1 when DMat is not square (nothing
  // written), 0 done. DMat may be this matrix.
  int32_t CalcDistMat(Qel_qelbase::TDistMode Mode, TMatrix* DMat) const;

  // ---- Binary matrix files (qelnumerics/Qel_matrix/matfiles.h) ----

  // Reads the header record of FName into the outputs, whatever it holds, and tells whether
  // it is the header of a TMatrix file (no layers or time slots, Doubles) whose data the
  // file holds. The matrix does not change. A file that cannot be opened or read raises
  // plat::EInOutError.
  bool ReadBinaryHeader(const std::string& FName, int32_t& NrColumns, int32_t& NrRows, std::string& DataID,
                        int32_t& Format) const;

  // ---- Event handlers ----

  plat::TNotifyEvent OnChange;
  Qel_qelbase::TSortExchgEvent OnSortExchange;
  TOnCalcDistanceEvent OnCalcDistance;
  Qel_qelbase::TOnPercentDoneEvent OnPercentDone;

 protected:
  // Copies into a TMatrix Dest (Dest->Assign(this)); other classes go to the platform.
  void AssignTo(plat::TPersistent* Dest) override;

  // One child tag of a matrix XML element (the tag, its attribute text, its content): the
  // count tags "numcols" and "numrows" announce the sizes, which the matrix takes as Resize
  // does at the first cell (or at the end tag when no cell comes; at once when FirstCell is
  // not set), beyond MatXmlCellLimit only as far as the cells given bear them out (the
  // cells wait until they do), raising EQELMatrixError "matrix element too large" for
  // counts they never bear out (see HandleMatXmlTag); a cell tag stores its value with
  // SetVal at (ix, iy) and clears FirstCell. 1 for the end
  // tag, -1 for an unknown tag, 0 otherwise. The caller sets FirstCell before the tags of an
  // element and passes the count tags before the first cell.
  int32_t ProcessXmlTag(TMatXmlTag xmlTag, const std::string& attr, const std::string& cont);
  bool FirstCell = false;    // state of the XML tag handler
  TMatXmlCounts FXmlCounts;  // counts announced before the first cell

 private:
  friend struct internal::TSquareSteps;
  friend class TMat4D;  // its layer reductions write the cells from worker threads
  friend bool SingValDecomp(TMatrix* A, TMatrix* V, Qel_vector::TVector* W);

  // ---- Storage interface: everything outside Qel_matrix_storage.cpp goes through it ----

  bool HasStorage() const { return FStoreCols > 0; }
  bool Inside(int32_t Nc, int32_t Nr) const { return Nc >= 1 && Nc <= FNCol && Nr >= 1 && Nr <= FNRow; }
  // Column c (1-based, inside the matrix): NrOfRows contiguous cells.
  double* Col(int32_t c) { return FMat.data() + static_cast<size_t>(c - 1) * static_cast<size_t>(FStoreRows); }
  const double* Col(int32_t c) const {
    return FMat.data() + static_cast<size_t>(c - 1) * static_cast<size_t>(FStoreRows);
  }
  double& Cell(int32_t c, int32_t r) { return Col(c)[r - 1]; }
  double Cell(int32_t c, int32_t r) const { return Col(c)[r - 1]; }
  // Number of visible cells; they are the first ones of the block, contiguous.
  size_t CellCount() const { return static_cast<size_t>(FNCol) * static_cast<size_t>(FNRow); }
  double* Cells() { return FMat.data(); }
  const double* Cells() const { return FMat.data(); }
  // Replaces the storage by Cells (NCols x NRows, column by column) and sets the counts;
  // fires nothing.
  QEL_HIDDEN void AdoptCells(std::vector<double>&& NewCells, int32_t NCols, int32_t NRows);
  // Writes Values (NCols x NRows, column by column) into this matrix after Resize: cell by
  // cell with SetVal when an OnChange handler listens, as one copy otherwise.
  QEL_HIDDEN void StoreResult(const double* Values, int32_t NCols, int32_t NRows);

  // Raises EQELMatrixError with the component message of Reason.
  [[noreturn]] QEL_HIDDEN void Error(const std::string& Reason) const;
  // Raises the error of a missing argument unless Arg is given.
  QEL_HIDDEN void RequireArg(const void* Arg, const char* Routine) const;

  // The window after the range convention; no cells when it is empty or there is no
  // storage.
  QEL_HIDDEN internal::TCellWindow Window(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow) const;
  // The window's cells in one array, columns outer; raises "not enough memory on heap"
  // when it cannot be had.
  QEL_HIDDEN std::vector<double> WindowCopy(const internal::TCellWindow& W) const;
  // Resizes MatRes to NCols x NRows and lets Kernel write the cells (column by column):
  // straight into MatRes's storage, or, when MatRes is an operand (Aliased) or has an
  // OnChange handler, into a work block stored afterwards with StoreResult.
  QEL_HIDDEN void StoreProduct(TMatrix* MatRes, bool Aliased, int32_t NCols, int32_t NRows,
                               const std::function<void(double*)>& Kernel) const;

  int32_t FNCol = 1;
  int32_t FNRow = 1;
  std::string FDataID;
  std::array<int32_t, 2> FPrecis{15, -1};
  std::vector<double> FMat;
  int32_t FStoreCols = 1;
  int32_t FStoreRows = 1;
};

// ---- Free copy routines ----

// A becomes M's window (columns LowCol..HighCol, rows LowRow..HighRow, used as given):
// A[c - LowCol][r - LowRow] := M's GetVal(c, r), 0 outside M; a reversed bound gives an
// empty dimension. Raises EQELMatrixError "CopyMatrixToArray: matrix not assigned" for a
// null M.
void CopyMatrixToArray(const TMatrix* M, Qel_qelbase::TDouble2DArray& A, int32_t LowCol, int32_t HighCol,
                       int32_t LowRow, int32_t HighRow);
// M is resized to (High1 - Low1 + 1) x (High2 - Low2 + 1) and cell (i - Low1 + 1,
// j - Low2 + 1) := A[i][j][k] through SetVal. Raises EQELMatrixError "CopyArr3DLayerToMatrix:
// index out of range" (nothing changed) unless the indexes lie inside A, Low1 <= High1 and
// Low2 <= High2, and "CopyArr3DLayerToMatrix: matrix not assigned" for a null M.
void CopyArr3DLayerToMatrix(const Qel_qelbase::TDouble3DArray& A, TMatrix* M, int32_t Low1, int32_t High1, int32_t Low2,
                            int32_t High2, int32_t k);
// D := A[Low1..High1][Low2..High2][k]. Raises EQELMatrixError "CopyArr3DLayerToArr2D: index
// out of range" (D unchanged) on the same conditions.
void CopyArr3DLayerToArr2D(const Qel_qelbase::TDouble3DArray& A, Qel_qelbase::TDouble2DArray& D, int32_t Low1,
                           int32_t High1, int32_t Low2, int32_t High2, int32_t k);

}  // namespace Qel_matrix

QEL_API_END
