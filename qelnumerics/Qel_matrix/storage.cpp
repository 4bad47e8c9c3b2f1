// TMatrix: storage, element access, events, ranges, fills, copies and the checksum; the
// free copy routines of the module.
#include <algorithm>
#include <cmath>
#include <new>
#include <span>
#include <stdexcept>

#include "platform/plat_math.h"
#include "platform/plat_random.h"
#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_matrix/internal/ranges.h"
#include "qelnumerics/internal/round.h"
#include "qelnumerics/Qel_vector.h"
#include "qelnumerics/internal/crc.h"

namespace Qel_matrix {

using internal::MakeValidRange;

using namespace plat;
using Qel_qelbase::ComponentMessage;
using Qel_qelbase::TDouble2DArray;
using Qel_qelbase::TDouble3DArray;
using Qel_qelbase::TInt2DArray;
using Qel_vector::TVector;

namespace {

// A block of Cols x Rows zeros; false when it cannot be had (too large or out of memory).
bool Allocate(std::vector<double>& Block, int32_t Cols, int32_t Rows) {
  // Assign zero-fills the block. The count is multiplied in size_t, so two large int32 sizes
  // cannot overflow before the request. A count the vector cannot hold throws length_error, and a
  // failed allocation throws bad_alloc; both are reported as false instead of escaping.
  try {
    Block.assign(static_cast<size_t>(Cols) * static_cast<size_t>(Rows), 0.0);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

}  // namespace

// ---- Construction and copying -------------------------------------------------------------

TMatrix::TMatrix(TComponent* AOwner) : TComponent(AOwner) {
  // A new matrix owns one zeroed cell. If even that cannot be had, construction ends in an
  // EQELMatrixError.
  if (!Allocate(FMat, 1, 1)) Error("not enough memory on heap");
}

TMatrix::~TMatrix() = default;

// Error never returns. It throws EQELMatrixError with the reason wrapped by ComponentMessage, so
// the callers below use it as an exit, for example after a failed Allocate.
void TMatrix::Error(const std::string& Reason) const { throw EQELMatrixError(ComponentMessage(this, Reason)); }

void TMatrix::RequireArg(const void* Arg, const char* Routine) const {
  // Gives, for example, "missing argument in Clone" when Clone receives a null source.
  if (Arg == nullptr) Error(std::string("missing argument in ") + Routine);
}

void TMatrix::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TMatrix*>(Source);
  // A source that is not a TMatrix is left to the base class's Assign.
  if (src == nullptr) {
    TComponent::Assign(Source);
    return;
  }
  // Assigning a matrix to itself changes nothing.
  if (src == this) return;
  const size_t count = static_cast<size_t>(src->FNCol) * static_cast<size_t>(src->FNRow);
  // The test compares the stored block's size with the source's logical cell count, not the two
  // shapes. A 3x4 source can therefore reuse the block of a 4x3 or 2x6 matrix. The stored shape is
  // then set to the source's, so the copied cells are read back in the source's layout.
  if (count > 0 && FMat.size() == count) {
    // A block of the same size is reused: a fresh one would cost a round of page faults.
    std::copy_n(src->Cells(), count, FMat.data());
    FNCol = FStoreCols = src->FNCol;
    FNRow = FStoreRows = src->FNRow;
  } else {
    std::vector<double> cells;
    if (!Allocate(cells, src->FNCol, src->FNRow)) Error("not enough memory on heap");
    if (!cells.empty()) std::copy_n(src->Cells(), cells.size(), cells.data());
    AdoptCells(std::move(cells), src->FNCol, src->FNRow);
  }
  // Besides the cells, the data ID, the precision pair and all three handlers are taken over.
  // Afterwards this matrix reports to the same handlers as the source.
  FDataID = src->FDataID;
  FPrecis = src->FPrecis;
  OnChange = src->OnChange;
  OnSortExchange = src->OnSortExchange;
  OnCalcDistance = src->OnCalcDistance;
}

void TMatrix::AssignTo(TPersistent* Dest) {
  // A matrix destination pulls the copy through its own Assign, so both directions share one path.
  if (auto* dst = dynamic_cast<TMatrix*>(Dest)) {
    dst->Assign(this);
    return;
  }
  TComponent::AssignTo(Dest);
}

void TMatrix::Clone(const TMatrix* MatSource) {
  RequireArg(MatSource, "Clone");
  // When the sizes already match, Resize keeps the current block. Each SetVal then fires OnChange
  // once per cell if a handler is set, and one more Changed follows the loop.
  Resize(MatSource->FNCol, MatSource->FNRow);
  for (int32_t c = 1; c <= FNCol; ++c)
    for (int32_t r = 1; r <= FNRow; ++r) SetVal(c, r, MatSource->Cell(c, r));
  Changed();
}

void TMatrix::AdoptCells(std::vector<double>&& NewCells, int32_t NCols, int32_t NRows) {
  // Takes ownership of the block. The stored and logical shapes are set equal, and the caller must
  // pass NCols*NRows cells laid out column by column. Transpose passes the shape with rows and
  // columns swapped.
  FMat = std::move(NewCells);
  FNCol = NCols;
  FNRow = NRows;
  FStoreCols = NCols;
  FStoreRows = NRows;
}

// ---- Size -------------------------------------------------------------------------------------

bool TMatrix::Resize(int32_t Nc, int32_t Nr) {
  // An unchanged shape returns at once without firing Changed. Negative sizes are clamped only
  // after this test.
  if (Nc == FNCol && Nr == FNRow) return true;
  Nc = std::max(Nc, 0);
  Nr = std::max(Nr, 0);
  // The stored block keeps at least one column and one row, so a matrix with zero columns still
  // owns cells.
  const int32_t storeCols = std::max(Nc, 1);
  const int32_t storeRows = std::max(Nr, 1);
  // A new block is allocated only when the stored shape changes. For example, going from 5x0 to
  // 5x1 keeps the 5x1 block and changes only FNRow.
  if (storeCols != FStoreCols || storeRows != FStoreRows) {
    std::vector<double> cells;
    if (!Allocate(cells, storeCols, storeRows)) Error("not enough memory on heap");
    const int32_t keepCols = std::min(storeCols, FStoreCols);
    const size_t keepRows = static_cast<size_t>(std::min(storeRows, FStoreRows));
    // Copies the top-left corner shared by the old and new blocks, column by column, because the
    // column stride changes. From a 3x4 store to a 2x6 store, two columns of four cells land at
    // offsets 0 and 6. The cells that are not copied stay zero from Allocate.
    for (int32_t c = 0; c < keepCols; ++c)
      std::copy_n(FMat.data() + static_cast<size_t>(c) * static_cast<size_t>(FStoreRows), keepRows,
                  cells.data() + static_cast<size_t>(c) * static_cast<size_t>(storeRows));
    FMat.swap(cells);
    FStoreCols = storeCols;
    FStoreRows = storeRows;
  }
  FNCol = Nc;
  FNRow = Nr;
  Changed();
  return true;
}

// Clamping here lets Resize's early test see 0. With FNCol at 0 and Nc at -3, Resize returns
// without firing Changed, instead of going on and firing it.
void TMatrix::SetNCols(int32_t Nc) { Resize(std::max(Nc, 0), FNRow); }

void TMatrix::SetNRows(int32_t Nr) { Resize(FNCol, std::max(Nr, 0)); }

bool TMatrix::ResizeAndClear(int32_t Nc, int32_t Nr) {
  // Resize either returns true or throws, so Fill(0) always follows. That Fill zeroes the whole
  // stored block and fires Changed a second time.
  const bool result = Resize(Nc, Nr);
  if (result) Fill(0);
  return result;
}

bool TMatrix::RemoveColumn(int32_t col) {
  // The only column, or an index outside 1..FNCol, is refused. Columns col+1..FNCol then shift one
  // place left: removing column 2 of four moves column 3 to 2 and column 4 to 3. Resize then drops
  // the last column.
  if (col < 1 || col > FNCol || FNCol <= 1) return false;
  for (int32_t c = col; c < FNCol; ++c) std::copy_n(Col(c + 1), FNRow, Col(c));
  Resize(FNCol - 1, FNRow);
  return true;
}

bool TMatrix::RemoveRow(int32_t row) {
  if (row < 1 || row > FNRow || FNRow <= 1) return false;
  for (int32_t c = 1; c <= FNCol; ++c) {
    double* col = Col(c);
    // Moves rows row+1..FNRow up by one inside each column. The destination starts before the
    // source, so the overlapping std::copy reads each cell before it is overwritten. With row 2 of
    // 5, cells 2..4 (zero-based) move to 1..3.
    std::copy(col + row, col + FNRow, col + row - 1);
  }
  Resize(FNCol, FNRow - 1);
  return true;
}

// ---- Elements and events ----------------------------------------------------------------------

void TMatrix::SetVal(int32_t Nc, int32_t Nr, double Value) {
  // Indices outside the matrix are dropped silently, and Changed does not fire for them.
  if (!Inside(Nc, Nr)) return;
  Cell(Nc, Nr) = Value;
  Changed();
}

// An ix above 1 selects slot 1; any other ix, including 0 or a negative one, selects slot 0. The
// value is clamped to -1..25, so ix 2 with value 30 stores 25 in slot 1.
void TMatrix::SetFPrecis(int32_t ix, int32_t value) { FPrecis[ix > 1 ? 1 : 0] = std::clamp(value, -1, 25); }

void TMatrix::Changed() {
  // Each of these three forwarders fires only when a handler is set. PercDone reports this matrix
  // as the sender, whatever sender it received.
  if (OnChange) OnChange(this);
}

void TMatrix::SortExchange(uint8_t ExchgWhat, int32_t index1, int32_t index2, int32_t first, int32_t last) {
  if (OnSortExchange) OnSortExchange(this, ExchgWhat, index1, index2, first, last);
}

void TMatrix::PercDone(TObject*, int32_t Percent) {
  if (OnPercentDone) OnPercentDone(this, Percent);
}

// Values holds NRows cells per column, column after column. With NRows 3, Values[4] is cell (2,
// 2), since (2-1)*3 + (2-1) = 4.
void TMatrix::StoreResult(const double* Values, int32_t NCols, int32_t NRows) {
  Resize(NCols, NRows);
  // With a change handler set, every cell goes through SetVal so the handler fires for each one.
  // Otherwise the block is copied in one pass, which relies on Resize having left the stored block
  // packed to NCols x NRows.
  if (OnChange) {
    for (int32_t c = 1; c <= NCols; ++c)
      for (int32_t r = 1; r <= NRows; ++r)
        SetVal(c, r, Values[static_cast<size_t>(c - 1) * static_cast<size_t>(NRows) + static_cast<size_t>(r - 1)]);
  } else if (CellCount() > 0) {
    std::copy_n(Values, CellCount(), Cells());
  }
}

// ---- Ranges -----------------------------------------------------------------------------------

namespace {

// The source window of CopyFrom: both bounds clamped, 0 meaning 1, never the whole range.
void MakeSourceRange(int32_t& Low, int32_t& High, int32_t Size) {
  // An empty source gives Low 1 and High 0, an empty window that copies nothing.
  if (Size <= 0) {
    Low = 1;
    High = 0;
    return;
  }
  // Both bounds are clamped into 1..Size and then put in order. On a size of 4, Low 5 and High 2
  // become 4 and 2, then 2..4.
  Low = std::clamp(Low, 1, Size);
  High = std::clamp(High, 1, Size);
  if (High < Low) std::swap(Low, High);
}

}  // namespace

// Bounds are checked against the logical column count, not the stored one.
void TMatrix::MakeValidColRange(int32_t& LowCol, int32_t& HighCol) const { MakeValidRange(LowCol, HighCol, FNCol); }

internal::TCellWindow TMatrix::Window(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow) const {
  internal::TCellWindow w;
  // Without storage, or with an empty range after validation, the default (empty) window is
  // returned.
  if (!HasStorage()) return w;
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  if (HighCol < LowCol || HighRow < LowRow) return w;
  // First points at cell (LowCol, LowRow), and Stride steps from one column's start to the next.
  // With 10 stored rows, cols 2..3 and rows 4..6 give First = Col(2)+3, Cols 2 and Rows 3.
  w.First = Col(LowCol) + (LowRow - 1);
  w.Stride = static_cast<size_t>(FStoreRows);
  w.Cols = HighCol - LowCol + 1;
  w.Rows = HighRow - LowRow + 1;
  return w;
}

std::vector<double> TMatrix::WindowCopy(const internal::TCellWindow& W) const {
  std::vector<double> values;
  try {
    // A failed allocation becomes the matrix's own error.
    values.resize(W.Count());
  } catch (const std::bad_alloc&) {
    Error("not enough memory on heap");
  }
  // Packs the window column after column. Every column has Rows cells, so in a 2x3 window column 1
  // fills 0..2 and column 2 fills 3..5.
  for (int32_t i = 0; i < W.Cols; ++i) {
    const auto col = W.Column(i);
    std::copy(col.begin(), col.end(),
              values.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(i) * col.size()));
  }
  return values;
}

void TMatrix::MakeValidRowRange(int32_t& LowRow, int32_t& HighRow) const { MakeValidRange(LowRow, HighRow, FNRow); }

// ---- Fills ------------------------------------------------------------------------------------

void TMatrix::Fill(double value) {
  if (!HasStorage()) return;
  // Covers the whole stored block, including cells beyond the logical size.
  std::fill(FMat.begin(), FMat.end(), value);
  Changed();
}

void TMatrix::Fill(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, double value) {
  if (!HasStorage()) return;
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  // Col(c)+LowRow-1 up to Col(c)+HighRow covers rows LowRow..HighRow of each column.
  for (int32_t c = LowCol; c <= HighCol; ++c) std::fill(Col(c) + LowRow - 1, Col(c) + HighRow, value);
  Changed();
}

void TMatrix::FillDiag(double value) {
  if (!HasStorage()) return;
  // Only the leading square of a non-square matrix gets its diagonal set.
  const int32_t n = std::min(FNCol, FNRow);
  for (int32_t i = 1; i <= n; ++i) Cell(i, i) = value;
  Changed();
}

void TMatrix::FillRandomUniform(double RangeLow, double RangeHigh) {
  // Passes 0 for every bound to the ranged overload.
  FillRandomUniform(0, 0, 0, 0, RangeLow, RangeHigh);
}

void TMatrix::FillRandomUniform(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, double RangeLow,
                                double RangeHigh) {
  if (!HasStorage()) return;
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  // A RangeHigh below RangeLow makes span negative, so the values then run downward from RangeLow.
  const double span = RangeHigh - RangeLow;
  for (int32_t c = LowCol; c <= HighCol; ++c)
    for (int32_t r = LowRow; r <= HighRow; ++r) Cell(c, r) = RangeLow + plat::Random() * span;
  Changed();
}

void TMatrix::FillRandomGauss(double Mean, double StdDev) { FillRandomGauss(0, 0, 0, 0, Mean, StdDev); }

void TMatrix::FillRandomGauss(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, double Mean,
                              double StdDev) {
  if (!HasStorage()) return;
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  for (int32_t c = LowCol; c <= HighCol; ++c)
    for (int32_t r = LowRow; r <= HighRow; ++r) Cell(c, r) = Mean + StdDev * Qel_math1::GRandom();
  Changed();
}

// ---- Copies to vectors ------------------------------------------------------------------------

void TMatrix::CopyRowToVec(TVector* DestVec, int32_t Row, int32_t FirstCol, int32_t LastCol) const {
  RequireArg(DestVec, "CopyRowToVec");
  MakeValidColRange(FirstCol, LastCol);
  // No more columns are copied than the vector has elements. With FirstCol 3, LastCol 10 and four
  // elements, columns 3..6 go to elements 1..4.
  LastCol = std::min(LastCol, FirstCol + DestVec->NrOfElem() - 1);
  // Zeroing first leaves 0 in every element past the copied run.
  DestVec->Fill(0);
  // The row is clamped into 1..FNRow, or to 1 when the matrix has no rows.
  Row = std::clamp(Row, 1, std::max(FNRow, 1));
  for (int32_t c = FirstCol; c <= LastCol; ++c) DestVec->SetVal(c - FirstCol + 1, GetVal(c, Row));
}

void TMatrix::CopyColToVec(TVector* DestVec, int32_t Col, int32_t FirstRow, int32_t LastRow) const {
  RequireArg(DestVec, "CopyColToVec");
  MakeValidRowRange(FirstRow, LastRow);
  // The same limits as CopyRowToVec, applied along a column.
  LastRow = std::min(LastRow, FirstRow + DestVec->NrOfElem() - 1);
  DestVec->Fill(0);
  Col = std::clamp(Col, 1, std::max(FNCol, 1));
  for (int32_t r = FirstRow; r <= LastRow; ++r) DestVec->SetVal(r - FirstRow + 1, GetVal(Col, r));
}

// ---- Copies into the matrix -------------------------------------------------------------------

void TMatrix::CopyFrom(const TMatrix* MatSource, int32_t SourceColLo, int32_t SourceRowLo, int32_t SourceColHi,
                       int32_t SourceRowHi, int32_t DestCol, int32_t DestRow) {
  RequireArg(MatSource, "CopyFrom");
  MakeSourceRange(SourceColLo, SourceColHi, MatSource->FNCol);
  MakeSourceRange(SourceRowLo, SourceRowHi, MatSource->FNRow);
  // Read first: the source may be this matrix and its window may overlap the target.
  TDouble2DArray window;
  MatSource->CopyToArray(window, SourceColLo, SourceColHi, SourceRowLo, SourceRowHi);
  // Each window[i] is one source column. SetVal drops any cell that lands outside this matrix, so
  // nothing is resized.
  for (size_t i = 0; i < window.size(); ++i)
    for (size_t j = 0; j < window[i].size(); ++j)
      SetVal(DestCol + static_cast<int32_t>(i), DestRow + static_cast<int32_t>(j), window[i][j]);
  Changed();
}

void TMatrix::CopyFromVec(Qel_qelbase::TDims Dim, const TVector* VecSource, int32_t Source1stElem,
                          int32_t SourceLastElem, int32_t DestCol, int32_t DestRow) {
  RequireArg(VecSource, "CopyFromVec");
  VecSource->MakeValidElemRange(Source1stElem, SourceLastElem);
  // A Dim other than dimX or dimY copies nothing, yet Changed still fires.
  if (Dim == Qel_qelbase::dimX || Dim == Qel_qelbase::dimY) {
    for (int32_t e = Source1stElem; e <= SourceLastElem; ++e) {
      const int32_t offset = e - Source1stElem;
      if (Dim == Qel_qelbase::dimX)
        SetVal(DestCol + offset, DestRow, VecSource->GetVal(e));
      else
        SetVal(DestCol, DestRow + offset, VecSource->GetVal(e));
    }
  }
  Changed();
}

void TMatrix::CopyFromVec(const TVector* VecSource, int32_t Source1stElem, int32_t SourceLastElem, int32_t DestCol,
                          int32_t DestRow) {
  // Uses dimY, so the run goes down one column from (DestCol, DestRow).
  CopyFromVec(Qel_qelbase::dimY, VecSource, Source1stElem, SourceLastElem, DestCol, DestRow);
}

namespace {

template <typename T>
void CopyArrayInto(TMatrix& M, const std::vector<std::vector<T>>& Src, int32_t Col, int32_t Row) {
  if (Src.empty()) return;
  // The first inner array fixes the length, and a shorter later one copies only its own cells.
  // Each outer entry becomes a column, and int values are converted to double.
  const size_t inner = Src[0].size();
  for (size_t i = 0; i < Src.size(); ++i) {
    const size_t n = std::min(inner, Src[i].size());
    for (size_t j = 0; j < n; ++j)
      M.SetVal(Col + static_cast<int32_t>(i), Row + static_cast<int32_t>(j), static_cast<double>(Src[i][j]));
  }
}

}  // namespace

void TMatrix::CopyFromArray(const TDouble2DArray& SrcArray, int32_t Col, int32_t Row) {
  CopyArrayInto(*this, SrcArray, Col, Row);
}

void TMatrix::CopyFromArray(const TInt2DArray& SrcArray, int32_t Col, int32_t Row) {
  CopyArrayInto(*this, SrcArray, Col, Row);
}

// ---- Copies to arrays -------------------------------------------------------------------------

void TMatrix::CopyToArray(TDouble2DArray& DestArray, int32_t LowCol, int32_t HighCol, int32_t LowRow,
                          int32_t HighRow) const {
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  const size_t rows = static_cast<size_t>(HighRow - LowRow + 1);
  // DestArray[c][r] holds one column per outer entry, the same layout CopyFromArray reads.
  DestArray.assign(static_cast<size_t>(HighCol - LowCol + 1), Qel_qelbase::TDoubleArray(rows));
  for (int32_t c = LowCol; c <= HighCol; ++c)
    std::copy_n(Col(c) + LowRow - 1, rows, DestArray[static_cast<size_t>(c - LowCol)].data());
}

void TMatrix::CopyToArray(TInt2DArray& DestArray, int32_t LowCol, int32_t HighCol, int32_t LowRow,
                          int32_t HighRow) const {
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  const size_t rows = static_cast<size_t>(HighRow - LowRow + 1);
  DestArray.assign(static_cast<size_t>(HighCol - LowCol + 1), Qel_qelbase::TIntArray(rows));
  // Each cell is rounded to an integer through ClampRoundToInt.
  for (int32_t c = LowCol; c <= HighCol; ++c)
    for (int32_t r = LowRow; r <= HighRow; ++r)
      DestArray[static_cast<size_t>(c - LowCol)][static_cast<size_t>(r - LowRow)] =
          qelnumerics_internal::ClampRoundToInt(Cell(c, r));
}

// ---- Checksum ---------------------------------------------------------------------------------

std::string TMatrix::CRCofData() const {
  // The checksum runs over the first CellCount cells of the raw block.
  return qelnumerics_internal::CRCofValues<double>(std::span<const double>(Cells(), CellCount()));
}

// ---- Free copy routines -----------------------------------------------------------------------

void CopyMatrixToArray(const TMatrix* M, TDouble2DArray& A, int32_t LowCol, int32_t HighCol, int32_t LowRow,
                       int32_t HighRow) {
  if (M == nullptr) throw EQELMatrixError("CopyMatrixToArray: matrix not assigned");
  // Sizes are formed in int64, so HighCol-LowCol+1 cannot overflow int32. Reversed bounds give 0,
  // an empty array.
  const int64_t cols = std::max<int64_t>(int64_t{HighCol} - LowCol + 1, 0);
  const int64_t rows = std::max<int64_t>(int64_t{HighRow} - LowRow + 1, 0);
  try {
    // Allocation failures of either kind become EQELMatrixError with the routine's name.
    A.assign(static_cast<size_t>(cols), Qel_qelbase::TDoubleArray(static_cast<size_t>(rows)));
  } catch (const std::bad_alloc&) {
    throw EQELMatrixError("CopyMatrixToArray: not enough memory on heap");
  } catch (const std::length_error&) {
    throw EQELMatrixError("CopyMatrixToArray: not enough memory on heap");
  }
  // The bounds are not fitted to the matrix. Each GetVal decides what an index outside it yields.
  for (int64_t i = 0; i < cols; ++i)
    for (int64_t j = 0; j < rows; ++j)
      A[static_cast<size_t>(i)][static_cast<size_t>(j)] =
          M->GetVal(static_cast<int32_t>(LowCol + i), static_cast<int32_t>(LowRow + j));
}

namespace {

// Whether A[Low1..High1][Low2..High2][k] all exist.
bool LayerWindowInside(const TDouble3DArray& A, int32_t Low1, int32_t High1, int32_t Low2, int32_t High2, int32_t k) {
  if (Low1 < 0 || Low2 < 0 || k < 0 || High1 < Low1 || High2 < Low2) return false;
  if (static_cast<size_t>(High1) >= A.size()) return false;
  // Every plane and every row are checked, because nested vectors can be ragged.
  for (int32_t i = Low1; i <= High1; ++i) {
    const auto& plane = A[static_cast<size_t>(i)];
    if (static_cast<size_t>(High2) >= plane.size()) return false;
    for (int32_t j = Low2; j <= High2; ++j)
      if (static_cast<size_t>(k) >= plane[static_cast<size_t>(j)].size()) return false;
  }
  return true;
}

}  // namespace

void CopyArr3DLayerToMatrix(const TDouble3DArray& A, TMatrix* M, int32_t Low1, int32_t High1, int32_t Low2,
                            int32_t High2, int32_t k) {
  if (M == nullptr) throw EQELMatrixError("CopyArr3DLayerToMatrix: matrix not assigned");
  if (!LayerWindowInside(A, Low1, High1, Low2, High2, k))
    throw EQELMatrixError("CopyArr3DLayerToMatrix: index out of range");
  // The matrix takes the window's shape, and zero-based A indices map to one-based cells. With
  // Low1 2 and High1 4 there are three columns, and A[2] becomes column 1.
  M->Resize(High1 - Low1 + 1, High2 - Low2 + 1);
  for (int32_t i = Low1; i <= High1; ++i)
    for (int32_t j = Low2; j <= High2; ++j)
      M->SetVal(i - Low1 + 1, j - Low2 + 1, A[static_cast<size_t>(i)][static_cast<size_t>(j)][static_cast<size_t>(k)]);
}

void CopyArr3DLayerToArr2D(const TDouble3DArray& A, TDouble2DArray& D, int32_t Low1, int32_t High1, int32_t Low2,
                           int32_t High2, int32_t k) {
  if (!LayerWindowInside(A, Low1, High1, Low2, High2, k))
    throw EQELMatrixError("CopyArr3DLayerToArr2D: index out of range");
  // D is zero-based, with one outer entry per first index and one inner entry per second index.
  D.assign(static_cast<size_t>(High1 - Low1 + 1), Qel_qelbase::TDoubleArray(static_cast<size_t>(High2 - Low2 + 1)));
  for (int32_t i = Low1; i <= High1; ++i)
    for (int32_t j = Low2; j <= High2; ++j)
      D[static_cast<size_t>(i - Low1)][static_cast<size_t>(j - Low2)] =
          A[static_cast<size_t>(i)][static_cast<size_t>(j)][static_cast<size_t>(k)];
}

}  // namespace Qel_matrix
