// TIntMatrix: a component holding a matrix of 32-bit Integers, indexed (column, row) from
// 1, in one of two storage modes. Included by qelnumerics/Qel_matrix.h.
//
// Dense mode (the constructor). The cells lie in one contiguous block, column by column,
// cell (c, r) at (c - 1) * rows + (r - 1); the block holds max(1, columns) x max(1, rows)
// cells, so a matrix of size 0 in a dimension keeps one spare cell there. Writes outside
// the size are ignored.
//
// Sparse mode (CreateSparse, ArrayToSparse). Only written cells are stored, as entries
// (column, row, value) ordered by column, then row, with the start of each column's run
// beside them; a read tests the bounding box of the entries and then looks through its
// column's run: a run of up to four entries by four probes without a branch, a longer one
// by bisection (the whole list is bisected when the columns reach far beyond the number of
// entries, where that index is not kept). A write inserts or updates
// an entry (a written 0 is stored like any other value) and has no upper bound: it grows
// NrOfColumns and NrOfRows to the bounding box. Inserting moves the later entries, so
// filling in (column, row) order is the cheap order: a write after the last entry appends
// it without a search. The list has room for a number of entries that grows in steps of
// AllocBy; memory is taken for the room when the list needs more (at most 65,536 entries
// of it at once, and never less than twice the list), so a large step costs no more than
// that until it is used.
//
// Which operations work in which mode. Both modes: element access, the size, Transpose,
// Clone (between matrices of the same mode), the copies to and from vectors and arrays,
// CopyFrom, Fill(value), Sum, Trace, MinMax, MeanVar, SkewKurt, SkewKurtSample and
// CRCofData; Add takes a sparse operand into a dense matrix. Those that read a sparse
// window visit its entries, never each of its cells. Every other operation works
// on the dense storage: on a sparse matrix it does nothing, fires nothing and gives its
// neutral result (0, false, a 0 index), so callers convert with SparseToArray first.
//
// Windows. A column range (LowCol, HighCol) and a row range follow MakeValidColRange and
// MakeValidRowRange: both bounds 0 mean the whole dimension, otherwise each bound is
// clamped into 1..size and a reversed pair exchanged; on a dimension of size 0 every range
// is empty. Each routine keeps one argument order, as its declaration shows.
//
// Arithmetic. Integer sums and products wrap around at 32 bits; statistics accumulate in
// Double (variances about a shift, so that a large mean does not cancel the spread).
//
// Events. SetVal fires OnChange once per written cell; bulk operations fire once at the
// end, as each routine says. Reads fire nothing. Null arguments are answered as each
// routine says; nothing raises but a failed allocation ("not enough memory on heap") and
// the means that refuse their argument.
#pragma once

#include <cstdint>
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

// One stored entry of a sparse TIntMatrix.
struct TSpMatElemInt {
  int32_t colidx;
  int32_t rowidx;
  int32_t value;
};

class TIntMatrix : public plat::TComponent {
 public:
  // ---- Construction ----

  // A dense 1 x 1 matrix holding 0, DataID empty.
  explicit TIntMatrix(plat::TComponent* AOwner = nullptr);
  // A new sparse matrix: no entries, room for AllocBy entries (below 1 counts as 1), the
  // list growing by AllocBy entries at a time, size 0 x 0.
  static TIntMatrix* CreateSparse(plat::TComponent* AOwner, int32_t AllocBy);
  ~TIntMatrix() override;

  plat::String ClassName() const override { return "TIntMatrix"; }

  // ---- Size ----

  int32_t NrOfColumns() const { return FNCol; }
  int32_t NrOfRows() const { return FNRow; }
  // Writers of NrOfColumns and NrOfRows: Resize with the other count kept (negative
  // counts become 0).
  void SetNCols(int32_t Nc);
  void SetNRows(int32_t Nr);
  void SetNrOfColumns(int32_t Nc) { SetNCols(Nc); }
  void SetNrOfRows(int32_t Nr) { SetNRows(Nr); }
  // New shape, negative counts becoming 0. False, with nothing done, when both counts are
  // the current ones. Dense: cells inside both shapes are kept, new cells are 0; fires and
  // gives true. Sparse: sets the counts and drops the entries beyond them; false, no
  // event.
  bool Resize(int32_t Nc, int32_t Nr);
  // Resize, then every cell := 0 when Resize gave true (so an unchanged size or a sparse
  // matrix keeps its cells). Resize's result.
  bool ResizeAndClear(int32_t Nc, int32_t Nr);
  // Removes a column (the following ones move left) or a row through Resize, which fires.
  // False, with nothing changed, outside 1..count, when only one column (row) is left, or
  // on a sparse matrix.
  bool RemoveColumn(int32_t col);
  bool RemoveRow(int32_t row);
  // Cell (c, r) moves to (r, c) and the two counts change places (sparse: the entries, the
  // bounding box and the counts); fires; true.
  bool Transpose();

  // ---- Elements ----

  // The cell (Nc, Nr); 0 outside the matrix or where no entry is stored.
  int32_t GetVal(int32_t Nc, int32_t Nr) const {
    if (!FIsSparse) return Inside(Nc, Nr) ? Cell(Nc, Nr) : 0;
    return SparseVal(Nc, Nr);
  }
  // Dense: stores Value inside the size and fires, ignored outside. Sparse: ignored for an
  // index below 1, otherwise updates or inserts the entry and fires.
  void SetVal(int32_t Nc, int32_t Nr, int32_t Value);
  int32_t Elem(int32_t Nc, int32_t Nr) const { return GetVal(Nc, Nr); }
  void SetElem(int32_t Nc, int32_t Nr, int32_t Value) { SetVal(Nc, Nr, Value); }

  const std::string& DataID() const { return FDataID; }
  void SetDataID(const std::string& Value) { FDataID = Value; }

  // State of the matrix XML tag handler: its caller sets it before the tags of one
  // element. False at creation.
  bool FirstCell() const { return FFirstCell; }
  void SetFirstCell(bool Value) { FFirstCell = Value; }

  // ---- Binary matrix files (qelnumerics/Qel_matrix/matfiles.h) ----

  // Reads the header record of FName into the outputs, whatever it holds, and tells whether
  // it is the header of a TIntMatrix file (no layers or time slots, Integers: Format 2)
  // whose data the file holds. The matrix does not change. A file that cannot be opened or
  // read raises plat::EInOutError.
  bool ReadBinaryHeader(const std::string& FName, int32_t& NrColumns, int32_t& NrRows, std::string& DataID,
                        int32_t& Format) const;

  // ---- Events ----

  // Calls OnChange(this) when assigned.
  void Changed();

  // ---- Ranges ----

  // The range convention above; with a size of 0 a bound may end as 0 (an empty range).
  void MakeValidColRange(int32_t& LowCol, int32_t& HighCol) const;
  void MakeValidRowRange(int32_t& LowRow, int32_t& HighRow) const;

  // ---- Mode changes (no event) ----

  // Sparse to dense: the size becomes the bounding box's high column and row (1 x 1 for
  // no entries), unstored cells 0. Nothing when already dense.
  void SparseToArray();
  // Dense to sparse: every cell other than 0 becomes an entry, the list growing by AllocBy
  // (below 1 counts as 1); the size is kept. Nothing when already sparse.
  void ArrayToSparse(int32_t AllocBy);

  // ---- Copies ----

  // Makes this matrix a copy of MatSource's cells and size; nothing for a null source or
  // one in the other mode. Dense: Resize, every cell with SetVal, then fires once more.
  // Sparse: the list with its room and step, the bounding box and the size; fires.
  // DataID and the handlers stay.
  void Clone(const TIntMatrix* MatSource);
  // Copies MatSource's window cell by cell with SetVal (columns outer) so that its cell
  // (SourceColLo, SourceRowLo) lands on (DestCol, DestRow), then fires once more. Each
  // source bound is clamped into the source (0 becomes 1, never the whole range) and
  // reversed pairs exchanged. Nothing for a null source. MatSource may be this matrix:
  // the window is read before anything is written.
  void CopyFrom(const TIntMatrix* MatSource, int32_t SourceColLo, int32_t SourceRowLo, int32_t SourceColHi,
                int32_t SourceRowHi, int32_t DestCol, int32_t DestRow);
  // Fills DestVec with 0, then writes the cells (FirstCol..LastCol, Row) to its elements
  // 1, 2... with SetVal; the column range is cut to DestVec's length, Row clamped into the
  // matrix. DestVec is never resized; nothing for a null DestVec.
  void CopyRowToVec(Qel_vector::TIntVector* DestVec, int32_t Row, int32_t FirstCol, int32_t LastCol) const;
  // The same down column Col over FirstRow..LastRow.
  void CopyColToVec(Qel_vector::TIntVector* DestVec, int32_t Col, int32_t FirstRow, int32_t LastRow) const;
  // DestArray becomes the window, DestArray[c - LowCol][r - LowRow] = cell (c, r) (both
  // modes). No event.
  void CopyToArray(Qel_qelbase::TInt2DArray& DestArray, int32_t LowCol, int32_t HighCol, int32_t LowRow,
                   int32_t HighRow) const;
  // SrcArray[i][j] to cell (Col + i, Row + j) with SetVal, the inner length read from
  // SrcArray[0] (a shorter sub-array gives the values it has). No further event.
  void CopyFromArray(const Qel_qelbase::TInt2DArray& SrcArray, int32_t Col, int32_t Row);

  // The checksum text of the cells, columns outer, rows inner: 32 hexadecimal digits. A
  // sparse matrix gives that of its entries in order, each as its column, row and value.
  std::string CRCofData() const;

  // ---- Counting (dense; no event) ----

  // Number of cells v of the window with RangeLow <= v <= RangeHigh (bounds used as
  // given: a reversed pair counts nothing).
  int32_t CountValues(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t RangeLow,
                      int32_t RangeHigh) const;
  // Number of cells v of the window with (v and Bitmask) = 0.
  int32_t CountMaskedZeros(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, uint32_t Bitmask) const;
  // ResultArray[c - 1][r - 1] := cell (c, r) > Threshold over the whole matrix; returns the
  // number of true cells. A sparse matrix gives an empty array and 0.
  int32_t Dichotomize(int32_t Threshold, Qel_qelbase::TBool2DArray& ResultArray) const;
  // dimX: Means gets one element per column, the column's mean; dimY: one per row; dimL
  // and dimT: nothing. A line of no cells has mean 0. Nothing for a null Means.
  void MeanVec(Qel_qelbase::TDims Dim, Qel_vector::TVector* Means) const;

  // ---- Fills (fire once at the end) ----

  // Dense: every cell of the size := value. Sparse: value other than 0 replaces the value
  // of every entry (adding none); 0 empties the list (room back to one step, bounding box
  // empty, size kept).
  void Fill(int32_t value);
  // Dense: every cell of the window := value.
  void Fill(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t value);
  // Dense: cells (i, i) for i = 1..min(columns, rows) := value.
  void FillDiag(int32_t value);

  // ---- Search (dense; no event) ----

  // The cell of the window nearest to Value (the first, columns outer, on ties); 0, 0 for
  // an empty window.
  void Find(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t Value, int32_t& ColIx,
            int32_t& RowIx) const;
  // Binary search down a column sorted ascending (or descending): the row of an equal cell
  // met on the way, else of the nearer of the two rows that enclose Value (the higher on
  // ties). 0 for a column outside the matrix or a matrix without rows.
  int32_t FindInSortedColumn(int32_t Col, bool ColIsAscending, int32_t Value) const;

  // ---- Sums and statistics (no event) ----

  // Sum of the window's cells, wrapping at 32 bits (both modes).
  int32_t Sum(int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR) const;
  // Dense: the sum of the diagonal of a square matrix with cells, else 0. Sparse: when the
  // bounding box's high column equals its high row, the sum of the entries on the
  // diagonal, else 0.
  int32_t Trace() const;
  // Smallest and largest cell of the window, starting from its first cell (sparse: from
  // the entries inside it, unstored zeros not counted). A window without cells (entries)
  // gives 2147483647 and -2147483647.
  void MinMax(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, int32_t& Minimum,
              int32_t& Maximum) const;
  // Mean and the variance (sum of squares - sum^2 / n) / (n - 1) with sums taken about a
  // shift, 0 where rounding makes it negative, 1 for fewer than 3 cells (both modes;
  // unstored cells count as 0). An empty window gives 0 and 0.
  void MeanVar(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Mean, double& Variance) const;
  // exp(mean of ln x) of the window; 0 when a cell is 0 (the scan goes on). A negative cell
  // raises EQELMatrixError "negative argument passed to GeometricMean". Dense; 0 for an
  // empty window.
  double GeometricMean(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const;
  // n / sum of 1/x. A cell of 0 or less raises EQELMatrixError "negative or zero argument
  // passed to HarmonicMean". Dense; 0 for an empty window.
  double HarmonicMean(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const;
  // Moment skewness and excess kurtosis about the mean (both modes; unstored cells count
  // as 0); below 2 cells or without spread the raw third and fourth sums (then 0).
  void SkewKurt(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Skewness,
                double& Kurtosis) const;
  // The same with small-sample corrections; 0 and 0 below 4 cells.
  void SkewKurtSample(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Skewness,
                      double& Kurtosis) const;

  // ---- Order statistics (dense; no event) ----
  // The window is copied; a copy that cannot be had raises EQELMatrixError "not enough
  // memory on heap".

  // Quartiles at the 1-based positions (n + 1) p of the sorted window, interpolated
  // (Qel_math1::SortArray, which adds to ProcStat); true, with 0s for an empty window.
  bool Quartiles(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Q1, double& Q2,
                 double& Q3) const;
  // The value of 0-based rank round((n - 1) * prob / 100) (halves to even) of the window,
  // prob clamped into 0..100: 0 gives the smallest, 100 the largest cell, no
  // interpolation. 0 for an empty window; NaN for a NaN prob.
  double Percentile(double prob, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const;
  // The same from SampleSize cells drawn with replacement (column, then row) after
  // reseeding the platform's generator from the clock. A SampleSize of 0 or less, or not
  // below the window's size, gives the plain Percentile.
  double Percentile(double prob, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                    int32_t SampleSize) const;

  // ---- Arithmetic (true when done, then this matrix fires; false changes nothing) ----

  // Dense this matrix only. A sparse MatB adds its entries when its bounding box lies
  // within this matrix's size; a dense MatB must have the same size. False for a null
  // MatB.
  bool Add(const TIntMatrix* MatB);
  // Cell by cell x - MatB's cell; both dense and of the same size.
  bool Subtract(const TIntMatrix* MatB);
  // Every cell times (plus) Scalar; fires.
  void SMult(int32_t Scalar);
  void SAdd(int32_t Scalar);

  // ---- Products ----
  // Dense operands; false, nothing changed, for a null argument, a sparse operand or sizes
  // that do not fit. The result is resized and written element by element with its SetVal
  // (products row by row, EMult column by column), so its OnChange fires per element; then
  // this matrix fires. The result may be one of the operands: it is written after all
  // reading is done.

  // MatRes := Self · MatB (MatB's rows = Self's columns).
  bool Multiply(const TIntMatrix* MatB, TIntMatrix* MatRes) const;
  // MatRes := Self · MatBᵀ (MatB's columns = Self's columns).
  bool MultiplyTransposed(const TIntMatrix* MatB, TIntMatrix* MatRes) const;
  // MatRes := Selfᵀ · MatB (MatB's rows = Self's rows).
  bool TransposeAndMultiply(const TIntMatrix* MatB, TIntMatrix* MatRes) const;
  // MatRes := the cell-by-cell product (same sizes).
  bool EMult(const TIntMatrix* MatB, TIntMatrix* MatRes) const;
  // VecRes := Self · VecB (VecB's length = Self's columns; VecRes sized to the rows).
  bool Multiply(const Qel_vector::TIntVector* VecB, Qel_vector::TIntVector* VecRes) const;
  // VecRes := Selfᵀ · VecB (VecB's length = Self's rows; VecRes sized to the columns).
  bool TransposeAndMultiply(const Qel_vector::TIntVector* VecB, Qel_vector::TIntVector* VecRes) const;

  // ---- Reordering (dense; fire once at the end) ----

  // Comb sort of the rows LowRow..HighRow by the cells of column SortColIx, exchanging the
  // columns LowCol..HighCol (and the key column); each exchange fires OnSortExchange with
  // ExchgWhat 2, the two rows, LowCol and HighCol. Nothing for a key column outside the
  // matrix; a window of one row returns without event.
  void SortRows(int32_t SortColIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow);
  // The same for the columns LowCol..HighCol by row SortRowIx (ExchgWhat 1, the two
  // columns, LowRow and HighRow).
  void SortCols(int32_t SortRowIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow);
  // Column i and column NrOfColumns + 1 - i (row i and row NrOfRows + 1 - i) change places.
  void MirrorColumns();
  void MirrorRows();
  // Two columns (rows) change places; nothing, no event, unless both lie in the matrix.
  void ExchangeColumns(int32_t c1, int32_t c2);
  void ExchangeRows(int32_t r1, int32_t r2);
  // One value per row (orVert) or column (orHoriz) into DestVec (sized to match): the
  // minimum or maximum (from the first cell), sum or mean of its cells. No event; nothing
  // for a null DestVec.
  void EdgeVector(Qel_qelbase::TOrientation Orient, Qel_qelbase::TEdgeOp EdgeOp, Qel_vector::TVector* DestVec) const;

  // ---- Event handlers ----

  plat::TNotifyEvent OnChange;
  Qel_qelbase::TSortExchgEvent OnSortExchange;
  Qel_qelbase::TOnPercentDoneEvent OnPercentDone;

 protected:
  // One child tag of a matrix XML element (the tag, its attribute text, its content), as
  // TMatrix::ProcessXmlTag (a sparse matrix takes any counts, having no cells to
  // allocate); a cell tag stores its Integer value with SetVal at (ix, iy).
  int32_t ProcessXmlTag(TMatXmlTag xmlTag, const std::string& attr, const std::string& cont);

 private:
  friend struct TIntMatrixInspector;  // the tests' view of the sparse bookkeeping

  // Calls OnSortExchange(this, ...) when assigned.
  QEL_HIDDEN void SortExchange(uint8_t ExchgWhat, int32_t index1, int32_t index2, int32_t first, int32_t last);
  // Calls OnPercentDone(this, Percent) when assigned; nothing in the library calls it.
  QEL_HIDDEN void PercDone(plat::TObject* Sender, int32_t Percent);

  [[noreturn]] QEL_HIDDEN void Error(const std::string& Reason) const;
  // Makes the window valid; false when it holds no cell.
  QEL_HIDDEN bool ValidWindow(int32_t& LowCol, int32_t& HighCol, int32_t& LowRow, int32_t& HighRow) const;

  // ---- Dense storage ----

  bool IsDense() const { return !FIsSparse; }
  bool Inside(int32_t Nc, int32_t Nr) const { return Nc >= 1 && Nc <= FNCol && Nr >= 1 && Nr <= FNRow; }
  int32_t* Col(int32_t c) { return FMat.data() + static_cast<size_t>(c - 1) * static_cast<size_t>(FStoreRows); }
  const int32_t* Col(int32_t c) const {
    return FMat.data() + static_cast<size_t>(c - 1) * static_cast<size_t>(FStoreRows);
  }
  int32_t& Cell(int32_t c, int32_t r) { return Col(c)[r - 1]; }
  int32_t Cell(int32_t c, int32_t r) const { return Col(c)[r - 1]; }
  // Replaces the dense storage by Cells (NCols x NRows, column by column, at least one of
  // each) and sets the counts to Nc, Nr; fires nothing.
  QEL_HIDDEN void AdoptCells(std::vector<int32_t>&& Cells, int32_t StoreCols, int32_t StoreRows, int32_t Nc,
                             int32_t Nr);
  // A block of Cols x Rows zeros; raises "not enough memory on heap" when it cannot be had.
  QEL_HIDDEN std::vector<int32_t> NewBlock(int32_t Cols, int32_t Rows) const;
  // Resizes MatRes to NCols x NRows and writes Values (column by column, as unsigned
  // bits) into it: element by element with SetVal, row by row or column by column, when it
  // listens or is sparse; straight into its storage otherwise.
  QEL_HIDDEN static void StoreResult(TIntMatrix* MatRes, const std::vector<uint32_t>& Values, int32_t NCols,
                                     int32_t NRows, bool RowByRow);

  // ---- Sparse list ----

  // Index of the first entry at or after (Nc, Nr) in (column, row) order.
  size_t LowerEntry(int32_t Nc, int32_t Nr) const;
  // The same by bisection of the whole list.
  QEL_HIDDEN size_t LowerEntryInList(int32_t Nc, int32_t Nr) const;
  // The column index (FColStart) made again from the list; left out when the columns reach
  // too far beyond the entries.
  QEL_HIDDEN void RebuildColumnIndex();
  // Keeps the column index after the entry of column Nc went in at position At.
  QEL_HIDDEN void IndexInserted(int32_t Nc, size_t At);
  // GetVal of a sparse matrix.
  int32_t SparseVal(int32_t Nc, int32_t Nr) const;
  bool InBox(int32_t Nc, int32_t Nr) const {
    return Nc >= FSparseLowCol && Nc <= FSparseHighCol && Nr >= FSparseLowRow && Nr <= FSparseHighRow;
  }
  QEL_HIDDEN void EmptyBox();
  // Grows the room by one step when the list is full.
  QEL_HIDDEN void MakeRoomForOne();
  // Calls f(entry) for every entry inside the (already valid) window, columns outer.
  template <typename F>
  void ForEachEntryIn(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, F&& f) const;

  int32_t FNCol = 1;
  int32_t FNRow = 1;
  std::string FDataID;
  bool FIsSparse = false;
  int32_t FNumAllocated = 0;  // room of the list, in entries
  int32_t FAllocBy = 1;
  int32_t FSparseLowCol = 2147483647, FSparseHighCol = 1;
  int32_t FSparseLowRow = 2147483647, FSparseHighRow = 1;
  std::vector<TSpMatElemInt> SpMat;  // the entries in use, ordered
  // Where each column's run of entries starts: FColStart[c] is the number of entries of the
  // columns below c, for c up to one past the highest column stored (the last element is
  // the list's length). Kept only while FIndexed; reads without it bisect the whole list.
  std::vector<uint32_t> FColStart;
  bool FIndexed = false;
  std::vector<int32_t> FMat;  // dense cells, empty in sparse mode
  int32_t FStoreCols = 1;
  int32_t FStoreRows = 1;
  bool FFirstCell = false;
  TMatXmlCounts FXmlCounts;  // counts announced before the first cell
};

template <typename F>
void TIntMatrix::ForEachEntryIn(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, F&& f) const {
  if (LowCol < 1 || LowRow < 1 || HighCol < LowCol || HighRow < LowRow) return;
  // Each column of the window is one run of the ordered list: find its start and walk it.
  size_t i = LowerEntry(LowCol, LowRow);
  while (i < SpMat.size()) {
    const TSpMatElemInt& e = SpMat[i];
    if (e.colidx > HighCol) break;
    if (e.rowidx < LowRow) {
      i = LowerEntry(e.colidx, LowRow);
    } else if (e.rowidx > HighRow) {
      if (e.colidx == HighCol) break;
      i = LowerEntry(e.colidx + 1, LowRow);
    } else {
      f(e);
      ++i;
    }
  }
}

}  // namespace Qel_matrix

QEL_API_END
