// TIntMatrix: element-wise arithmetic, matrix and vector products, sorting, mirroring and
// exchanges. Integer arithmetic wraps around at 32 bits, done in unsigned arithmetic;
// since that is exact modulo 2^32, the products may sum their terms in any order.
#include <algorithm>
#include <new>
#include <span>
#include <stdexcept>

#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_matrix/internal/dense_columns.h"
#include "qelnumerics/Qel_vector.h"

namespace Qel_matrix {

using Qel_vector::TIntVector;

namespace {

uint32_t U(int32_t x) { return static_cast<uint32_t>(x); }
int32_t I(uint32_t x) { return static_cast<int32_t>(x); }

// acc[i] += b * x[i] for i < n, wrapping.
void AddScaled(uint32_t* acc, uint32_t b, const int32_t* x, size_t n) {
  // A zero weight adds nothing to any term, so the whole pass over x is skipped; the sums are
  // unchanged.
  if (b == 0) return;
  for (size_t i = 0; i < n; ++i) acc[i] += b * U(x[i]);
}

// Sum of x[i] * y[i] for i < n, wrapping; four running sums for the vector units.
uint32_t Dot(const int32_t* x, const int32_t* y, size_t n) {
  // Terms i, i+1, i+2, i+3 go to s[0..3] and the leftovers go to s[0]; for n = 6, terms 4 and 5
  // join s[0]. Because the sums are exact modulo 2^32, this regrouping gives the same result as a
  // single running sum.
  uint32_t s[4] = {0, 0, 0, 0};
  size_t i = 0;
  for (; i + 4 <= n; i += 4)
    for (size_t k = 0; k < 4; ++k) s[k] += U(x[i + k]) * U(y[i + k]);
  for (; i < n; ++i) s[0] += U(x[i]) * U(y[i]);
  return s[0] + s[1] + s[2] + s[3];
}

// A work block of n Integers, or "not enough memory on heap" from M.
template <typename T>
std::vector<T> WorkBlock(size_t n, const plat::TComponent* Owner) {
  // The block is zero-filled because AddScaled accumulates into it. Both allocation failure and a
  // size beyond max_size fall through the empty handlers to the single throw below, which names
  // Owner in the message.
  try {
    return std::vector<T>(n, T{0});
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  throw EQELMatrixError(Qel_qelbase::ComponentMessage(Owner, "not enough memory on heap"));
}

}  // namespace

// ---- Element-wise arithmetic --------------------------------------------------------------------

bool TIntMatrix::Add(const TIntMatrix* MatB) {
  // Self must be dense. A sparse MatB is accepted when its bounding box fits inside Self, and only
  // its stored entries are added, since its other cells are 0. A dense MatB must match the size
  // exactly.
  if (MatB == nullptr || !IsDense()) return false;
  if (!MatB->IsDense()) {
    if (MatB->FSparseHighCol > FNCol || MatB->FSparseHighRow > FNRow) return false;
    for (const TSpMatElemInt& e : MatB->SpMat) Cell(e.colidx, e.rowidx) = I(U(Cell(e.colidx, e.rowidx)) + U(e.value));
  } else {
    if (MatB->FNCol != FNCol || MatB->FNRow != FNRow) return false;
    for (int32_t c = 1; c <= FNCol; ++c) {
      int32_t* a = Col(c);
      const int32_t* b = MatB->Col(c);
      for (int32_t r = 0; r < FNRow; ++r) a[r] = I(U(a[r]) + U(b[r]));
    }
  }
  // OnChange fires once, after every cell has been written.
  Changed();
  return true;
}

bool TIntMatrix::Subtract(const TIntMatrix* MatB) {
  // Unlike Add, this refuses a sparse MatB as well as a sparse Self.
  if (MatB == nullptr || !IsDense() || !MatB->IsDense()) return false;
  if (MatB->FNCol != FNCol || MatB->FNRow != FNRow) return false;
  for (int32_t c = 1; c <= FNCol; ++c) {
    int32_t* a = Col(c);
    const int32_t* b = MatB->Col(c);
    for (int32_t r = 0; r < FNRow; ++r) a[r] = I(U(a[r]) - U(b[r]));
  }
  Changed();
  return true;
}

// On a sparse matrix nothing is changed and OnChange does not fire; the same holds for SAdd.
void TIntMatrix::SMult(int32_t Scalar) {
  if (!IsDense()) return;
  for (int32_t c = 1; c <= FNCol; ++c)
    for (int32_t r = 0; r < FNRow; ++r) Col(c)[r] = I(U(Col(c)[r]) * U(Scalar));
  Changed();
}

void TIntMatrix::SAdd(int32_t Scalar) {
  if (!IsDense()) return;
  for (int32_t c = 1; c <= FNCol; ++c)
    for (int32_t r = 0; r < FNRow; ++r) Col(c)[r] = I(U(Col(c)[r]) + U(Scalar));
  Changed();
}

// ---- Products -----------------------------------------------------------------------------------
// The products read this matrix only, yet fire its OnChange at the end as they always have.

void TIntMatrix::StoreResult(TIntMatrix* MatRes, const std::vector<uint32_t>& Values, int32_t NCols, int32_t NRows,
                             bool RowByRow) {
  // Values is column-major with NRows per column, so cell (c, r) sits at (c-1)*NRows + (r-1). For
  // example, with NRows = 3, cell (2, 1) is at index 3.
  MatRes->Resize(NCols, NRows);
  auto value = [&](int32_t c, int32_t r) {
    return I(Values[static_cast<size_t>(c - 1) * static_cast<size_t>(NRows) + static_cast<size_t>(r - 1)]);
  };
  // Direct cell writes are used only for a dense target without an OnChange handler. Otherwise
  // every cell goes through SetVal, and RowByRow fixes the order in which those writes, and any
  // events they raise, arrive.
  if (MatRes->IsDense() && !MatRes->OnChange) {
    for (int32_t c = 1; c <= NCols; ++c)
      for (int32_t r = 1; r <= NRows; ++r) MatRes->Cell(c, r) = value(c, r);
  } else if (RowByRow) {
    for (int32_t r = 1; r <= NRows; ++r)
      for (int32_t c = 1; c <= NCols; ++c) MatRes->SetVal(c, r, value(c, r));
  } else {
    for (int32_t c = 1; c <= NCols; ++c)
      for (int32_t r = 1; r <= NRows; ++r) MatRes->SetVal(c, r, value(c, r));
  }
}

// Self · MatB needs Self's column count to equal MatB's row count. For example, 2 rows × 3 columns
// times 3 rows × 4 columns gives 2 rows × 4 columns.
bool TIntMatrix::Multiply(const TIntMatrix* MatB, TIntMatrix* MatRes) const {
  if (MatB == nullptr || MatRes == nullptr || !IsDense() || !MatB->IsDense()) return false;
  if (FNCol != MatB->FNRow) return false;
  const int32_t nc = MatB->FNCol, nr = FNRow;
  const size_t rows = static_cast<size_t>(nr);
  // The whole product is built in res before StoreResult resizes or writes MatRes, so MatRes may
  // be Self or MatB.
  std::vector<uint32_t> res = WorkBlock<uint32_t>(static_cast<size_t>(nc) * rows, this);
  // Column c of the result gathers the columns of Self weighted by column c of MatB.
  for (int32_t c = 1; c <= nc; ++c)
    for (int32_t j = 1; j <= FNCol; ++j) AddScaled(res.data() + (c - 1) * rows, U(MatB->Cell(c, j)), Col(j), rows);
  StoreResult(MatRes, res, nc, nr, true);
  const_cast<TIntMatrix*>(this)->Changed();
  return true;
}

// Self · MatBᵀ needs equal column counts and gives FNRow rows by MatB->FNRow columns.
// MatB->Cell(j, c) is the entry at row j, column c of MatBᵀ.
bool TIntMatrix::MultiplyTransposed(const TIntMatrix* MatB, TIntMatrix* MatRes) const {
  if (MatB == nullptr || MatRes == nullptr || !IsDense() || !MatB->IsDense()) return false;
  if (FNCol != MatB->FNCol) return false;
  const int32_t nc = MatB->FNRow, nr = FNRow;
  const size_t rows = static_cast<size_t>(nr);
  std::vector<uint32_t> res = WorkBlock<uint32_t>(static_cast<size_t>(nc) * rows, this);
  for (int32_t c = 1; c <= nc; ++c)
    for (int32_t j = 1; j <= FNCol; ++j) AddScaled(res.data() + (c - 1) * rows, U(MatB->Cell(j, c)), Col(j), rows);
  StoreResult(MatRes, res, nc, nr, true);
  const_cast<TIntMatrix*>(this)->Changed();
  return true;
}

// Selfᵀ · MatB needs equal row counts and gives FNCol rows by MatB->FNCol columns. Cell (c, r) is
// the dot product of Self's column r with MatB's column c.
bool TIntMatrix::TransposeAndMultiply(const TIntMatrix* MatB, TIntMatrix* MatRes) const {
  if (MatB == nullptr || MatRes == nullptr || !IsDense() || !MatB->IsDense()) return false;
  if (FNRow != MatB->FNRow) return false;
  const int32_t nc = MatB->FNCol, nr = FNCol;
  const size_t len = static_cast<size_t>(FNRow);
  std::vector<uint32_t> res = WorkBlock<uint32_t>(static_cast<size_t>(nc) * static_cast<size_t>(nr), this);
  // Each cell is the dot product of two contiguous columns.
  for (int32_t c = 1; c <= nc; ++c)
    for (int32_t r = 1; r <= nr; ++r)
      res[static_cast<size_t>(c - 1) * static_cast<size_t>(nr) + static_cast<size_t>(r - 1)] =
          Dot(Col(r), MatB->Col(c), len);
  StoreResult(MatRes, res, nc, nr, true);
  const_cast<TIntMatrix*>(this)->Changed();
  return true;
}

// The element-wise product needs equal shapes; its result is stored column by column, the only
// product here that passes false for RowByRow.
bool TIntMatrix::EMult(const TIntMatrix* MatB, TIntMatrix* MatRes) const {
  if (MatB == nullptr || MatRes == nullptr || !IsDense() || !MatB->IsDense()) return false;
  if (FNCol != MatB->FNCol || FNRow != MatB->FNRow) return false;
  const size_t rows = static_cast<size_t>(FNRow);
  std::vector<uint32_t> res = WorkBlock<uint32_t>(static_cast<size_t>(FNCol) * rows, this);
  for (int32_t c = 1; c <= FNCol; ++c) {
    const int32_t* a = Col(c);
    const int32_t* b = MatB->Col(c);
    uint32_t* out = res.data() + static_cast<size_t>(c - 1) * rows;
    for (size_t r = 0; r < rows; ++r) out[r] = U(a[r]) * U(b[r]);
  }
  StoreResult(MatRes, res, FNCol, FNRow, false);
  const_cast<TIntMatrix*>(this)->Changed();
  return true;
}

// Each weight VecB(j) scales column j of Self into res, giving FNRow values. Since all reads
// finish before VecRes is resized, VecRes may be VecB.
bool TIntMatrix::Multiply(const TIntVector* VecB, TIntVector* VecRes) const {
  if (VecB == nullptr || VecRes == nullptr || !IsDense()) return false;
  if (FNCol != VecB->NrOfElem()) return false;
  const size_t rows = static_cast<size_t>(FNRow);
  std::vector<uint32_t> res = WorkBlock<uint32_t>(rows, this);
  for (int32_t j = 1; j <= FNCol; ++j) AddScaled(res.data(), U(VecB->GetVal(j)), Col(j), rows);
  VecRes->SetNrOfElem(FNRow);
  for (int32_t r = 1; r <= FNRow; ++r) VecRes->SetVal(r, I(res[static_cast<size_t>(r - 1)]));
  const_cast<TIntMatrix*>(this)->Changed();
  return true;
}

bool TIntMatrix::TransposeAndMultiply(const TIntVector* VecB, TIntVector* VecRes) const {
  if (VecB == nullptr || VecRes == nullptr || !IsDense()) return false;
  if (FNRow != VecB->NrOfElem()) return false;
  // VecB is copied into a contiguous block so that Dot reads two plain arrays; the copy also lets
  // VecRes be VecB.
  std::vector<int32_t> b = WorkBlock<int32_t>(static_cast<size_t>(FNRow), this);
  for (int32_t j = 1; j <= FNRow; ++j) b[static_cast<size_t>(j - 1)] = VecB->GetVal(j);
  std::vector<uint32_t> res = WorkBlock<uint32_t>(static_cast<size_t>(FNCol), this);
  for (int32_t c = 1; c <= FNCol; ++c) res[static_cast<size_t>(c - 1)] = Dot(b.data(), Col(c), b.size());
  VecRes->SetNrOfElem(FNCol);
  for (int32_t c = 1; c <= FNCol; ++c) VecRes->SetVal(c, I(res[static_cast<size_t>(c - 1)]));
  const_cast<TIntMatrix*>(this)->Changed();
  return true;
}

// ---- Reordering ---------------------------------------------------------------------------------

void TIntMatrix::SortRows(int32_t SortColIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                          int32_t HighRow) {
  // ValidWindow may move the window bounds, and at least two rows are needed. Each row exchange is
  // reported through SortExchange with code 2 and the window's adjusted column bounds.
  if (!IsDense() || SortColIx < 1 || SortColIx > FNCol) return;
  if (!ValidWindow(LowCol, HighCol, LowRow, HighRow) || HighRow - LowRow <= 0) return;
  // The key column is sorted as a run of values; every exchange is repeated in the other
  // columns of the window.
  internal::SortRowsByColumn<int32_t>([this](int32_t c) { return Col(c); }, SortColIx, Ascending, LowCol, LowRow,
                                      HighCol, HighRow, static_cast<bool>(OnSortExchange),
                                      [&](int32_t r1, int32_t r2) { SortExchange(2, r1, r2, LowCol, HighCol); });
  Changed();
}

void TIntMatrix::SortCols(int32_t SortRowIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                          int32_t HighRow) {
  // This mirrors SortRows: the key row must lie in 1..FNRow, at least two columns are needed, and
  // exchanges are reported with code 1 and the adjusted row bounds.
  if (!IsDense() || SortRowIx < 1 || SortRowIx > FNRow) return;
  if (!ValidWindow(LowCol, HighCol, LowRow, HighRow) || HighCol - LowCol <= 0) return;
  internal::SortColumnsByRow<int32_t>([this](int32_t c) { return Col(c); }, SortRowIx, Ascending, LowCol, LowRow,
                                      HighCol, HighRow,
                                      [&](int32_t c1, int32_t c2) { SortExchange(1, c1, c2, LowRow, HighRow); });
  Changed();
}

// Only dense matrices are mirrored; a sparse one is left as it is and OnChange does not fire.
void TIntMatrix::MirrorColumns() {
  if (!IsDense()) return;
  internal::MirrorColumns([this](int32_t c) { return Col(c); }, FNCol, FNRow);
  Changed();
}

void TIntMatrix::MirrorRows() {
  if (!IsDense()) return;
  internal::MirrorRows([this](int32_t c) { return Col(c); }, FNCol, FNRow);
  Changed();
}

void TIntMatrix::ExchangeColumns(int32_t c1, int32_t c2) {
  if (!IsDense() || c1 < 1 || c1 > FNCol || c2 < 1 || c2 > FNCol) return;
  // Equal indexes skip the swap, but OnChange still fires.
  if (c1 != c2) std::swap_ranges(Col(c1), Col(c1) + FNRow, Col(c2));
  Changed();
}

void TIntMatrix::ExchangeRows(int32_t r1, int32_t r2) {
  if (!IsDense() || r1 < 1 || r1 > FNRow || r2 < 1 || r2 > FNRow) return;
  // Storage is column-major, so a row exchange swaps one cell in each column.
  for (int32_t c = 1; c <= FNCol; ++c) std::swap(Cell(c, r1), Cell(c, r2));
  Changed();
}

}  // namespace Qel_matrix
