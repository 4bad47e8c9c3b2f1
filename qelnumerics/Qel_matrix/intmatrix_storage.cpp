// TIntMatrix: both storage modes, element access, size, transposition, mode changes,
// copies and fills; TMatrix's copy from a TIntMatrix.
#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_matrix/internal/ranges.h"
#include "qelnumerics/Qel_vector.h"
#include "qelnumerics/internal/crc.h"

namespace Qel_matrix {

using internal::MakeValidRange;

using Qel_qelbase::ComponentMessage;
using Qel_qelbase::TInt2DArray;
using Qel_vector::TIntVector;

namespace {

constexpr int32_t MaxInt = std::numeric_limits<int32_t>::max();

// The most columns the column index of a sparse list of n entries may span: a few per
// entry, so that its memory stays of the order of the list's.
size_t IndexColumnsFor(size_t n) { return 4 * n + 4096; }

// (column, row) order of the sparse list.
bool Before(const TSpMatElemInt& e, int32_t Nc, int32_t Nr) {
  // One comparison of (column, row) as a 64-bit key; indexes are never negative.
  auto key = [](int32_t c, int32_t r) { return (uint64_t{static_cast<uint32_t>(c)} << 32) | static_cast<uint32_t>(r); };
  return key(e.colidx, e.rowidx) < key(Nc, Nr);
}

// The source window of the copies: both bounds clamped into 1..Size, 0 meaning 1, never
// the whole range; empty for a size of 0.
void MakeSourceRange(int32_t& Low, int32_t& High, int32_t Size) {
  if (Size <= 0) {
    Low = 1;
    High = 0;
    return;
  }
  Low = std::clamp(Low, 1, Size);
  High = std::clamp(High, 1, Size);
  if (High < Low) std::swap(Low, High);
}

// The window of Src (ranges already made valid) read into Cols x Rows values, column by
// column, so that the source may be the target of the copy.
template <typename TSource>
std::vector<int32_t> ReadWindow(const TSource& Src, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow) {
  std::vector<int32_t> values;
  if (HighCol < LowCol || HighRow < LowRow) return values;
  values.reserve(static_cast<size_t>(HighCol - LowCol + 1) * static_cast<size_t>(HighRow - LowRow + 1));
  for (int32_t c = LowCol; c <= HighCol; ++c)
    for (int32_t r = LowRow; r <= HighRow; ++r) values.push_back(Src.GetVal(c, r));
  return values;
}

}  // namespace

// ---- Construction ---------------------------------------------------------------------------

TIntMatrix::TIntMatrix(plat::TComponent* AOwner) : TComponent(AOwner) { FMat = NewBlock(1, 1); }

TIntMatrix* TIntMatrix::CreateSparse(plat::TComponent* AOwner, int32_t AllocBy) {
  auto* m = new TIntMatrix(AOwner);
  m->FMat.clear();
  m->FMat.shrink_to_fit();
  m->FIsSparse = true;
  m->FAllocBy = std::max(AllocBy, 1);
  m->FNumAllocated = m->FAllocBy;
  m->EmptyBox();
  m->RebuildColumnIndex();
  m->FNCol = 0;
  m->FNRow = 0;
  return m;
}

TIntMatrix::~TIntMatrix() = default;

void TIntMatrix::Error(const std::string& Reason) const { throw EQELMatrixError(ComponentMessage(this, Reason)); }

std::vector<int32_t> TIntMatrix::NewBlock(int32_t Cols, int32_t Rows) const {
  try {
    return std::vector<int32_t>(static_cast<size_t>(Cols) * static_cast<size_t>(Rows), 0);
  } catch (const std::bad_alloc&) {
    Error("not enough memory on heap");
  } catch (const std::length_error&) {
    Error("not enough memory on heap");
  }
}

void TIntMatrix::AdoptCells(std::vector<int32_t>&& Cells, int32_t StoreCols, int32_t StoreRows, int32_t Nc,
                            int32_t Nr) {
  FMat = std::move(Cells);
  FStoreCols = StoreCols;
  FStoreRows = StoreRows;
  FNCol = Nc;
  FNRow = Nr;
}

// ---- Events -----------------------------------------------------------------------------------

void TIntMatrix::Changed() {
  if (OnChange) OnChange(this);
}

void TIntMatrix::SortExchange(uint8_t ExchgWhat, int32_t index1, int32_t index2, int32_t first, int32_t last) {
  if (OnSortExchange) OnSortExchange(this, ExchgWhat, index1, index2, first, last);
}

void TIntMatrix::PercDone(plat::TObject*, int32_t Percent) {
  if (OnPercentDone) OnPercentDone(this, Percent);
}

// ---- Sparse list ------------------------------------------------------------------------------

size_t TIntMatrix::LowerEntry(int32_t Nc, int32_t Nr) const {
  if (!FIndexed) return LowerEntryInList(Nc, Nr);
  if (Nc < 1) return 0;
  const size_t cols = FColStart.size() - 1;  // columns 0 .. cols - 1 have runs
  if (static_cast<size_t>(Nc) >= cols) return SpMat.size();
  // Bisection of the rows within the column's run.
  const TSpMatElemInt* base = SpMat.data() + FColStart[static_cast<size_t>(Nc)];
  size_t n = FColStart[static_cast<size_t>(Nc) + 1] - FColStart[static_cast<size_t>(Nc)];
  while (n > 0) {
    const size_t half = n / 2;
    if (base[half].rowidx < Nr) {
      base += half + 1;
      n -= half + 1;
    } else {
      n = half;
    }
  }
  return static_cast<size_t>(base - SpMat.data());
}

void TIntMatrix::RebuildColumnIndex() {
  FColStart.clear();
  FIndexed = false;
  const size_t n = SpMat.size();
  const size_t cols = n == 0 ? 0 : static_cast<size_t>(SpMat.back().colidx) + 1;
  if (cols > IndexColumnsFor(n) || n > std::numeric_limits<uint32_t>::max()) return;
  try {
    FColStart.assign(cols + 1, 0);
  } catch (const std::bad_alloc&) {
    return;  // reads bisect the whole list
  }
  for (const TSpMatElemInt& e : SpMat) ++FColStart[static_cast<size_t>(e.colidx) + 1];
  for (size_t c = 1; c <= cols; ++c) FColStart[c] += FColStart[c - 1];
  FIndexed = true;
}

void TIntMatrix::IndexInserted(int32_t Nc, size_t At) {
  const size_t n = SpMat.size();
  if (!FIndexed) {
    // Tried again whenever the list doubles: a fill that began far out may come within reach.
    if ((n & (n - 1)) == 0) RebuildColumnIndex();
    return;
  }
  const size_t c = static_cast<size_t>(Nc);
  if (At + 1 == n && c + 1 >= FColStart.size() - 1) {
    // Appended: the columns up to Nc start where the list ended.
    if (c + 2 > IndexColumnsFor(n) || n > std::numeric_limits<uint32_t>::max()) {
      FColStart.clear();
      FIndexed = false;
      return;
    }
    try {
      while (FColStart.size() < c + 2) FColStart.push_back(static_cast<uint32_t>(n - 1));
    } catch (const std::bad_alloc&) {
      FColStart.clear();
      FIndexed = false;
      return;
    }
    FColStart[c + 1] = static_cast<uint32_t>(n);
    return;
  }
  for (size_t k = c + 1; k < FColStart.size(); ++k) ++FColStart[k];
}

size_t TIntMatrix::LowerEntryInList(int32_t Nc, int32_t Nr) const {
  const TSpMatElemInt* base = SpMat.data();
  size_t n = SpMat.size();
  // Bisection. On a list larger than the caches, predicted branches let the processor
  // fetch ahead along its guess; within the caches a step without a branch on the
  // comparison is faster, as random lookups would mispredict half of the time.
  if (n > 65536)
    return static_cast<size_t>(
        std::partition_point(SpMat.begin(), SpMat.end(), [=](const TSpMatElemInt& e) { return Before(e, Nc, Nr); }) -
        SpMat.begin());
  if (n == 0) return 0;
  while (n > 1) {
    const size_t half = n / 2;
    base = Before(base[half - 1], Nc, Nr) ? base + half : base;
    n -= half;
  }
  return static_cast<size_t>(base - SpMat.data()) + (Before(*base, Nc, Nr) ? 1 : 0);
}

void TIntMatrix::EmptyBox() {
  FSparseLowCol = MaxInt;
  FSparseLowRow = MaxInt;
  FSparseHighCol = 1;
  FSparseHighRow = 1;
}

void TIntMatrix::MakeRoomForOne() {
  if (static_cast<int64_t>(SpMat.size()) < FNumAllocated) return;
  const int64_t room = int64_t{FNumAllocated} + FAllocBy;
  if (room > MaxInt) Error("not enough memory on heap");
  FNumAllocated = static_cast<int32_t>(room);
}

// ---- Elements ---------------------------------------------------------------------------------

int32_t TIntMatrix::SparseVal(int32_t Nc, int32_t Nr) const {
  if (!InBox(Nc, Nr)) return 0;
  if (FIndexed) {
    const size_t c = static_cast<size_t>(Nc);
    const size_t n = SpMat.size();
    if (c + 1 >= FColStart.size() || n == 0) return 0;
    const TSpMatElemInt* const list = SpMat.data();
    const size_t at = FColStart[c], stop = FColStart[c + 1];
    if (stop - at <= 4) {
      // A run of a few entries, of varying number, as in most columns of a sparse matrix:
      // four probes and no branch. Rows are unique within a column, so at most one probe
      // inside the run hits, and its value is or-ed in; probes past the list read its last
      // entry and count for nothing.
      uint32_t v = 0;
      for (size_t t = 0; t < 4; ++t) {
        const TSpMatElemInt& e = list[std::min(at + t, n - 1)];
        const uint32_t hit = static_cast<uint32_t>(at + t < stop) & static_cast<uint32_t>(e.rowidx == Nr);
        v |= static_cast<uint32_t>(e.value) & (0u - hit);
      }
      return static_cast<int32_t>(v);
    }
    // Bisection of the column's run, without a branch on the comparison (a conditional
    // move), as the rows of random reads would mispredict half of the time.
    const TSpMatElemInt* base = list + at;
    const TSpMatElemInt* const end = list + stop;
    size_t len = stop - at;
    while (len > 1) {
      const size_t half = len / 2;
      base = base[half].rowidx < Nr ? base + half : base;
      len -= half;
    }
    base += base->rowidx < Nr ? 1 : 0;
    return base != end && base->rowidx == Nr ? base->value : 0;
  }
  const size_t i = LowerEntry(Nc, Nr);
  return i < SpMat.size() && SpMat[i].colidx == Nc && SpMat[i].rowidx == Nr ? SpMat[i].value : 0;
}

void TIntMatrix::SetVal(int32_t Nc, int32_t Nr, int32_t Value) {
  if (IsDense()) {
    if (!Inside(Nc, Nr)) return;
    Cell(Nc, Nr) = Value;
    Changed();
    return;
  }
  if (Nr >= 1 && FIndexed) {
    // The common fill: an entry after the last one, into memory already taken and room
    // left, the column index kept. A few stores; every other case takes the general way
    // below, which gives the same entries, index, bounding box and counts.
    const size_t n = SpMat.size();
    const size_t c = static_cast<size_t>(Nc);
    if (n != 0 && n < SpMat.capacity() && static_cast<int64_t>(n) < FNumAllocated && c + 2 >= FColStart.size()) {
      // Field by field: the last call stored them one by one, and a load across both would
      // wait for the stores to reach the cache.
      const int32_t lastCol = SpMat.back().colidx;
      const int32_t lastRow = SpMat.back().rowidx;
      const bool sameColumn = Nc == lastCol && Nr > lastRow && c + 2 == FColStart.size();
      if (sameColumn || (Nc > lastCol && c + 2 <= FColStart.capacity() && c + 2 <= IndexColumnsFor(n + 1))) {
        SpMat.push_back(TSpMatElemInt{Nc, Nr, Value});
        FColStart.resize(c + 2, static_cast<uint32_t>(n));  // the columns opened up to Nc
        FColStart[c + 1] = static_cast<uint32_t>(n + 1);
        // The high column moves with every column opened; the other bounds seldom, so they
        // are written only when they move, one at a time (the next call reads them back,
        // which a store of all four as one vector would delay).
        FSparseHighCol = std::max(FSparseHighCol, Nc);
        if (Nc < FSparseLowCol) FSparseLowCol = Nc;
        if (Nr < FSparseLowRow) FSparseLowRow = Nr;
        if (Nr > FSparseHighRow) FSparseHighRow = Nr;
        FNCol = FSparseHighCol;
        FNRow = FSparseHighRow;
        if (OnChange) OnChange(this);
        return;
      }
    }
  }
  // Apart, so that the common fill above pays for none of its setting up.
  const auto generalWrite = [ this, Nc, Nr, Value ]() __attribute__((noinline)) {
    if (Nc < 1 || Nr < 1) return;
    const size_t n = SpMat.size();
    // Writing in (column, row) order appends: no search.
    const bool append = n == 0 || Before(SpMat.back(), Nc, Nr);
    const size_t i = append ? n : LowerEntry(Nc, Nr);
    if (!append && SpMat[i].colidx == Nc && SpMat[i].rowidx == Nr) {
      SpMat[i].value = Value;
    } else {
      if (static_cast<int64_t>(n) >= FNumAllocated) MakeRoomForOne();
      try {
        if (n == SpMat.capacity()) {
          // Memory is taken for the room up to a bound, beyond which it doubles as it fills.
          constexpr size_t kTakenRoom = size_t{1} << 16;
          SpMat.reserve(std::max(2 * n, std::min(static_cast<size_t>(FNumAllocated), kTakenRoom)));
        }
        if (append)
          SpMat.push_back(TSpMatElemInt{Nc, Nr, Value});
        else
          SpMat.insert(SpMat.begin() + static_cast<std::ptrdiff_t>(i), TSpMatElemInt{Nc, Nr, Value});
      } catch (const std::bad_alloc&) {
        Error("not enough memory on heap");
      } catch (const std::length_error&) {
        Error("not enough memory on heap");
      }
      // The list never outgrows its room, which stays below 2^31. Appending to the last
      // column or opening new ones while the index has room: a few stores.
      const size_t need = static_cast<size_t>(Nc) + 2;
      if (FIndexed && append && need >= FColStart.size() && need <= FColStart.capacity() &&
          need <= IndexColumnsFor(n + 1)) {
        FColStart.resize(need, static_cast<uint32_t>(n));
        FColStart.back() = static_cast<uint32_t>(n + 1);
      } else {
        IndexInserted(Nc, i);
      }
      FSparseLowCol = std::min(FSparseLowCol, Nc);
      FSparseHighCol = std::max(FSparseHighCol, Nc);
      FSparseLowRow = std::min(FSparseLowRow, Nr);
      FSparseHighRow = std::max(FSparseHighRow, Nr);
      FNCol = FSparseHighCol;
      FNRow = FSparseHighRow;
    }
    Changed();
  };
  generalWrite();
}

// ---- Ranges -----------------------------------------------------------------------------------

void TIntMatrix::MakeValidColRange(int32_t& LowCol, int32_t& HighCol) const { MakeValidRange(LowCol, HighCol, FNCol); }

void TIntMatrix::MakeValidRowRange(int32_t& LowRow, int32_t& HighRow) const { MakeValidRange(LowRow, HighRow, FNRow); }

bool TIntMatrix::ValidWindow(int32_t& LowCol, int32_t& HighCol, int32_t& LowRow, int32_t& HighRow) const {
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  return LowCol >= 1 && LowRow >= 1 && LowCol <= HighCol && LowRow <= HighRow;
}

// ---- Size -------------------------------------------------------------------------------------

bool TIntMatrix::Resize(int32_t Nc, int32_t Nr) {
  if (Nc == FNCol && Nr == FNRow) return false;
  Nc = std::max(Nc, 0);
  Nr = std::max(Nr, 0);
  if (!IsDense()) {
    FNCol = Nc;
    FNRow = Nr;
    FSparseHighCol = std::min(FSparseHighCol, Nc);
    FSparseHighRow = std::min(FSparseHighRow, Nr);
    FSparseLowCol = std::min(FSparseLowCol, FSparseHighCol);
    FSparseLowRow = std::min(FSparseLowRow, FSparseHighRow);
    std::erase_if(SpMat, [=](const TSpMatElemInt& e) { return e.colidx > Nc || e.rowidx > Nr; });
    RebuildColumnIndex();
    return false;
  }
  const int32_t storeCols = std::max(Nc, 1), storeRows = std::max(Nr, 1);
  if (storeCols != FStoreCols || storeRows != FStoreRows) {
    std::vector<int32_t> cells = NewBlock(storeCols, storeRows);
    const int32_t keepCols = std::min(storeCols, FStoreCols);
    const size_t keepRows = static_cast<size_t>(std::min(storeRows, FStoreRows));
    for (int32_t c = 1; c <= keepCols; ++c)
      std::copy_n(Col(c), keepRows, cells.data() + static_cast<size_t>(c - 1) * static_cast<size_t>(storeRows));
    AdoptCells(std::move(cells), storeCols, storeRows, Nc, Nr);
  } else {
    FNCol = Nc;
    FNRow = Nr;
  }
  Changed();
  return true;
}

void TIntMatrix::SetNCols(int32_t Nc) { Resize(std::max(Nc, 0), FNRow); }

void TIntMatrix::SetNRows(int32_t Nr) { Resize(FNCol, std::max(Nr, 0)); }

bool TIntMatrix::ResizeAndClear(int32_t Nc, int32_t Nr) {
  const bool result = Resize(Nc, Nr);
  if (result) Fill(0);
  return result;
}

bool TIntMatrix::RemoveColumn(int32_t col) {
  if (!IsDense() || col < 1 || col > FNCol || FNCol <= 1) return false;
  for (int32_t c = col; c < FNCol; ++c) std::copy_n(Col(c + 1), FNRow, Col(c));
  Resize(FNCol - 1, FNRow);
  return true;
}

bool TIntMatrix::RemoveRow(int32_t row) {
  if (!IsDense() || row < 1 || row > FNRow || FNRow <= 1) return false;
  for (int32_t c = 1; c <= FNCol; ++c) std::copy(Col(c) + row, Col(c) + FNRow, Col(c) + row - 1);
  Resize(FNCol, FNRow - 1);
  return true;
}

bool TIntMatrix::Transpose() {
  if (IsDense()) {
    const int32_t nc = FNCol, nr = FNRow;
    std::vector<int32_t> cells = NewBlock(std::max(nr, 1), std::max(nc, 1));
    const size_t stride = static_cast<size_t>(std::max(nc, 1));
    // Tile by tile, so that both the reads and the writes stay in cache.
    constexpr int32_t tile = 64;
    for (int32_t c0 = 1; c0 <= nc; c0 += tile)
      for (int32_t r0 = 1; r0 <= nr; r0 += tile) {
        const int32_t c1 = std::min(c0 + tile - 1, nc), r1 = std::min(r0 + tile - 1, nr);
        for (int32_t c = c0; c <= c1; ++c) {
          const int32_t* col = Col(c);
          for (int32_t r = r0; r <= r1; ++r)
            cells[static_cast<size_t>(r - 1) * stride + static_cast<size_t>(c - 1)] = col[r - 1];
        }
      }
    AdoptCells(std::move(cells), std::max(nr, 1), std::max(nc, 1), nr, nc);
  } else {
    for (TSpMatElemInt& e : SpMat) std::swap(e.colidx, e.rowidx);
    std::swap(FSparseLowCol, FSparseLowRow);
    std::swap(FSparseHighCol, FSparseHighRow);
    std::swap(FNCol, FNRow);
    // Positions are unique, so any sort gives the one (column, row) order.
    std::sort(SpMat.begin(), SpMat.end(),
              [](const TSpMatElemInt& a, const TSpMatElemInt& b) { return Before(a, b.colidx, b.rowidx); });
    RebuildColumnIndex();
  }
  Changed();
  return true;
}

// ---- Mode changes -----------------------------------------------------------------------------

void TIntMatrix::SparseToArray() {
  if (IsDense()) return;
  const int32_t nc = FSparseHighCol, nr = FSparseHighRow;
  std::vector<int32_t> cells = NewBlock(std::max(nc, 1), std::max(nr, 1));
  const size_t stride = static_cast<size_t>(std::max(nr, 1));
  for (const TSpMatElemInt& e : SpMat)
    cells[static_cast<size_t>(e.colidx - 1) * stride + static_cast<size_t>(e.rowidx - 1)] = e.value;
  FIsSparse = false;
  AdoptCells(std::move(cells), std::max(nc, 1), std::max(nr, 1), nc, nr);
  SpMat.clear();
  SpMat.shrink_to_fit();
  FColStart.clear();
  FColStart.shrink_to_fit();
  FIndexed = false;
  FNumAllocated = 0;
}

void TIntMatrix::ArrayToSparse(int32_t AllocBy) {
  if (!IsDense()) return;
  std::vector<TSpMatElemInt> list;
  const int32_t step = std::max(AllocBy, 1);
  int64_t room = step;
  int32_t lowCol = MaxInt, highCol = 1, lowRow = MaxInt, highRow = 1;
  try {
    for (int32_t c = 1; c <= FNCol; ++c) {
      const int32_t* col = Col(c);
      for (int32_t r = 1; r <= FNRow; ++r) {
        // The room grows before a cell is examined whenever the list is full.
        if (static_cast<int64_t>(list.size()) == room) room += step;
        if (col[r - 1] == 0) continue;
        list.push_back(TSpMatElemInt{c, r, col[r - 1]});
        lowCol = std::min(lowCol, c);
        highCol = std::max(highCol, c);
        lowRow = std::min(lowRow, r);
        highRow = std::max(highRow, r);
      }
    }
  } catch (const std::bad_alloc&) {
    Error("not enough memory on heap");
  }
  if (room > MaxInt) Error("not enough memory on heap");
  FIsSparse = true;
  FAllocBy = step;
  FNumAllocated = static_cast<int32_t>(room);
  SpMat = std::move(list);
  RebuildColumnIndex();
  FSparseLowCol = lowCol;
  FSparseHighCol = highCol;
  FSparseLowRow = lowRow;
  FSparseHighRow = highRow;
  FMat.clear();
  FMat.shrink_to_fit();
  FStoreCols = FStoreRows = 0;
}

// ---- Copies -----------------------------------------------------------------------------------

void TIntMatrix::Clone(const TIntMatrix* MatSource) {
  if (MatSource == nullptr || MatSource->FIsSparse != FIsSparse) return;
  if (IsDense()) {
    Resize(MatSource->FNCol, MatSource->FNRow);
    if (OnChange) {
      for (int32_t c = 1; c <= FNCol; ++c)
        for (int32_t r = 1; r <= FNRow; ++r) SetVal(c, r, MatSource->Cell(c, r));
    } else {
      for (int32_t c = 1; c <= FNCol; ++c) std::copy_n(MatSource->Col(c), FNRow, Col(c));
    }
  } else if (MatSource != this) {
    try {
      SpMat = MatSource->SpMat;
    } catch (const std::bad_alloc&) {
      Error("not enough memory on heap");
    }
    RebuildColumnIndex();
    FAllocBy = MatSource->FAllocBy;
    FNumAllocated = MatSource->FNumAllocated;
    FSparseLowCol = MatSource->FSparseLowCol;
    FSparseHighCol = MatSource->FSparseHighCol;
    FSparseLowRow = MatSource->FSparseLowRow;
    FSparseHighRow = MatSource->FSparseHighRow;
    FNCol = MatSource->FNCol;
    FNRow = MatSource->FNRow;
  }
  Changed();
}

void TIntMatrix::CopyFrom(const TIntMatrix* MatSource, int32_t SourceColLo, int32_t SourceRowLo, int32_t SourceColHi,
                          int32_t SourceRowHi, int32_t DestCol, int32_t DestRow) {
  if (MatSource == nullptr) return;
  MakeSourceRange(SourceColLo, SourceColHi, MatSource->FNCol);
  MakeSourceRange(SourceRowLo, SourceRowHi, MatSource->FNRow);
  const std::vector<int32_t> window = ReadWindow(*MatSource, SourceColLo, SourceColHi, SourceRowLo, SourceRowHi);
  size_t k = 0;
  for (int32_t c = SourceColLo; c <= SourceColHi; ++c)
    for (int32_t r = SourceRowLo; r <= SourceRowHi; ++r)
      SetVal(DestCol + (c - SourceColLo), DestRow + (r - SourceRowLo), window[k++]);
  Changed();
}

void TMatrix::CopyFrom(const TIntMatrix* MatSource, int32_t SourceColLo, int32_t SourceRowLo, int32_t SourceColHi,
                       int32_t SourceRowHi, int32_t DestCol, int32_t DestRow) {
  RequireArg(MatSource, "CopyFrom");
  MakeSourceRange(SourceColLo, SourceColHi, MatSource->NrOfColumns());
  MakeSourceRange(SourceRowLo, SourceRowHi, MatSource->NrOfRows());
  const std::vector<int32_t> window = ReadWindow(*MatSource, SourceColLo, SourceColHi, SourceRowLo, SourceRowHi);
  size_t k = 0;
  for (int32_t c = SourceColLo; c <= SourceColHi; ++c)
    for (int32_t r = SourceRowLo; r <= SourceRowHi; ++r)
      SetVal(DestCol + (c - SourceColLo), DestRow + (r - SourceRowLo), static_cast<double>(window[k++]));
  Changed();
}

void TIntMatrix::CopyRowToVec(TIntVector* DestVec, int32_t Row, int32_t FirstCol, int32_t LastCol) const {
  if (DestVec == nullptr) return;
  MakeValidColRange(FirstCol, LastCol);
  LastCol = std::min(LastCol, FirstCol + DestVec->NrOfElem() - 1);
  Row = std::clamp(Row, 1, std::max(FNRow, 1));
  DestVec->Fill(0);
  for (int32_t c = FirstCol; c <= LastCol; ++c) DestVec->SetVal(c - FirstCol + 1, GetVal(c, Row));
}

void TIntMatrix::CopyColToVec(TIntVector* DestVec, int32_t Col, int32_t FirstRow, int32_t LastRow) const {
  if (DestVec == nullptr) return;
  MakeValidRowRange(FirstRow, LastRow);
  LastRow = std::min(LastRow, FirstRow + DestVec->NrOfElem() - 1);
  Col = std::clamp(Col, 1, std::max(FNCol, 1));
  DestVec->Fill(0);
  for (int32_t r = FirstRow; r <= LastRow; ++r) DestVec->SetVal(r - FirstRow + 1, GetVal(Col, r));
}

void TIntMatrix::CopyToArray(TInt2DArray& DestArray, int32_t LowCol, int32_t HighCol, int32_t LowRow,
                             int32_t HighRow) const {
  const bool cells = ValidWindow(LowCol, HighCol, LowRow, HighRow);
  const int32_t cols = cells ? HighCol - LowCol + 1 : 0, rows = cells ? HighRow - LowRow + 1 : 0;
  try {
    DestArray.assign(static_cast<size_t>(cols), Qel_qelbase::TIntArray(static_cast<size_t>(rows), 0));
  } catch (const std::bad_alloc&) {
    Error("not enough memory on heap");
  } catch (const std::length_error&) {
    Error("not enough memory on heap");
  }
  if (cols == 0 || rows == 0) return;
  if (IsDense()) {
    for (int32_t c = LowCol; c <= HighCol; ++c)
      std::copy_n(Col(c) + (LowRow - 1), rows, DestArray[static_cast<size_t>(c - LowCol)].data());
  } else {
    ForEachEntryIn(LowCol, HighCol, LowRow, HighRow, [&](const TSpMatElemInt& e) {
      DestArray[static_cast<size_t>(e.colidx - LowCol)][static_cast<size_t>(e.rowidx - LowRow)] = e.value;
    });
  }
}

void TIntMatrix::CopyFromArray(const TInt2DArray& SrcArray, int32_t Col, int32_t Row) {
  if (SrcArray.empty()) return;
  const size_t inner = SrcArray[0].size();
  for (size_t i = 0; i < SrcArray.size(); ++i) {
    const size_t n = std::min(inner, SrcArray[i].size());
    for (size_t j = 0; j < n; ++j) SetVal(Col + static_cast<int32_t>(i), Row + static_cast<int32_t>(j), SrcArray[i][j]);
  }
}

std::string TIntMatrix::CRCofData() const {
  return qelnumerics_internal::CRCofValues<int32_t>([this](auto&& Feed) {
    if (IsDense()) {
      for (int32_t c = 1; c <= FNCol; ++c)
        for (int32_t r = 0; r < FNRow; ++r) Feed(Col(c)[r]);
      return;
    }
    // The entries, not the cells: a sparse matrix may span far more cells than it stores.
    for (const TSpMatElemInt& e : SpMat) {
      Feed(e.colidx);
      Feed(e.rowidx);
      Feed(e.value);
    }
  });
}

// ---- Fills ------------------------------------------------------------------------------------

void TIntMatrix::Fill(int32_t value) {
  if (IsDense()) {
    if (FMat.empty()) return;
    for (int32_t c = 1; c <= FNCol; ++c) std::fill_n(Col(c), FNRow, value);
  } else if (value != 0) {
    for (TSpMatElemInt& e : SpMat) e.value = value;
  } else {
    SpMat.clear();
    SpMat.shrink_to_fit();
    RebuildColumnIndex();
    FNumAllocated = FAllocBy;
    EmptyBox();
  }
  Changed();
}

void TIntMatrix::Fill(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t value) {
  if (!IsDense()) return;
  if (ValidWindow(LowCol, HighCol, LowRow, HighRow))
    for (int32_t c = LowCol; c <= HighCol; ++c) std::fill(Col(c) + (LowRow - 1), Col(c) + HighRow, value);
  Changed();
}

void TIntMatrix::FillDiag(int32_t value) {
  if (!IsDense()) return;
  const int32_t n = std::min(FNCol, FNRow);
  for (int32_t i = 1; i <= n; ++i) Cell(i, i) = value;
  Changed();
}

}  // namespace Qel_matrix
