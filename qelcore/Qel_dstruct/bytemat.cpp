/*
 * Holds a grid of FNrCols by FNrRows bytes in one vector, laid out column by column. Each column
 * is a contiguous run of FNrRows bytes, starting at At(ix, 1). Reads outside the grid return
 * FDefaultVal and writes there are ignored. Resize, the setters, Fill and both mirror operations
 * end by calling Changed, which fires OnChange. CombineWith and Assign change cells without it.
 */
#include <algorithm>
#include <new>
#include <stdexcept>

#include "qelcore/Qel_dstruct/TByteMatrix.h"
#include "qelcore/Qel_qelbase.h"

namespace Qel_dstruct {

using namespace plat;

TByteMatrix::TByteMatrix(TComponent* AOwner) : TComponent(AOwner) {
  try {
    // A single zero byte is the initial storage.
    FByteMat.assign(1, 0);
  } catch (const std::bad_alloc&) {
    throw EQELDStructError(Qel_qelbase::ComponentMessage(this, "not enough memory on heap"));
  }
}

void TByteMatrix::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TByteMatrix*>(Source);
  if (src == nullptr) {
    TComponent::Assign(Source);
    return;
  }
  if (src == this) return;
  // The cells are copied first and then swapped in, so a failed allocation leaves this matrix
  // unchanged. The OnChange handler is copied too, and no change event fires.
  std::vector<uint8_t> cells = src->FByteMat;
  FByteMat.swap(cells);
  FNrCols = src->FNrCols;
  FNrRows = src->FNrRows;
  FDefaultVal = src->FDefaultVal;
  OnChange = src->OnChange;
}

void TByteMatrix::AssignTo(TPersistent* Dest) {
  if (auto* dst = dynamic_cast<TByteMatrix*>(Dest)) {
    dst->Assign(this);
    return;
  }
  TComponent::AssignTo(Dest);
}

void TByteMatrix::Changed() {
  if (OnChange) OnChange(this);
}

bool TByteMatrix::Resize(int32_t NrColumns, int32_t NrRows) {
  // An unchanged size or a non-positive dimension returns false with no change and no event.
  if ((NrColumns == FNrCols && NrRows == FNrRows) || NrColumns <= 0 || NrRows <= 0) return false;
  std::vector<uint8_t> cells;
  try {
    // The product is computed in size_t, so large dimensions do not wrap at 32 bits. An impossible
    // size surfaces as length_error or bad_alloc, and both are reported the same way.
    cells.assign(static_cast<size_t>(NrColumns) * static_cast<size_t>(NrRows), 0);
  } catch (const std::bad_alloc&) {
    throw EQELDStructError(Qel_qelbase::ComponentMessage(this, "not enough memory on heap"));
  } catch (const std::length_error&) {
    throw EQELDStructError(Qel_qelbase::ComponentMessage(this, "not enough memory on heap"));
  }
  // Only the overlap survives. For example, going from 4x3 to 2x5 keeps columns 1-2 with their 3
  // rows, and the new cells are zero.
  const int32_t keepCols = std::min(NrColumns, FNrCols);
  const auto keepRows = static_cast<size_t>(std::min(NrRows, FNrRows));
  for (int32_t ix = 1; ix <= keepCols; ++ix)
    std::copy_n(FByteMat.begin() + static_cast<ptrdiff_t>(At(ix, 1)), keepRows,
                cells.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(ix - 1) * static_cast<size_t>(NrRows)));
  FByteMat.swap(cells);
  FNrCols = NrColumns;
  FNrRows = NrRows;
  Changed();
  return true;
}

// Values below 1 are raised to 1, so these setters never hit Resize's rejection of non-positive
// sizes; they only no-op when the size is unchanged.
void TByteMatrix::SetNrCols(int32_t NrColumns) { Resize(std::max(NrColumns, 1), FNrRows); }

void TByteMatrix::SetNrRows(int32_t NrRows) { Resize(FNrCols, std::max(NrRows, 1)); }

uint8_t TByteMatrix::GetByte(int32_t ix, int32_t iy) const {
  // Outside the grid the read returns FDefaultVal, not an exception.
  return Inside(ix, iy) ? FByteMat[At(ix, iy)] : FDefaultVal;
}

void TByteMatrix::SetByte(int32_t ix, int32_t iy, uint8_t value) {
  if (!Inside(ix, iy)) return;
  FByteMat[At(ix, iy)] = value;
  Changed();
}

bool TByteMatrix::GetBit(int32_t ix, int32_t iy, int32_t ixBit) const {
  // Bit 0 is the least significant. For a cell outside the grid the bit comes from FDefaultVal.
  if (ixBit < 0 || ixBit > 7) return false;
  return (GetByte(ix, iy) >> ixBit) & 1u;
}

void TByteMatrix::SetBit(int32_t ix, int32_t iy, int32_t ixBit, bool value) {
  if (!Inside(ix, iy) || ixBit < 0 || ixBit > 7) return;
  uint8_t& b = FByteMat[At(ix, iy)];
  const auto mask = static_cast<uint8_t>(1u << ixBit);
  b = value ? static_cast<uint8_t>(b | mask) : static_cast<uint8_t>(b & ~mask);
  Changed();
}

void TByteMatrix::ToggleBit(int32_t col, int32_t row, int32_t ixBit) {
  if (!Inside(col, row) || ixBit < 0 || ixBit > 7) return;
  FByteMat[At(col, row)] ^= static_cast<uint8_t>(1u << ixBit);
  Changed();
}

void TByteMatrix::Fill(uint8_t value) {
  std::fill(FByteMat.begin(), FByteMat.end(), value);
  Changed();
}

void TByteMatrix::MirrorColumns() {
  const auto rows = static_cast<ptrdiff_t>(FNrRows);
  // Whole columns are swapped in pairs. With 5 columns, 1 swaps with 5 and 2 with 4, and column 3
  // stays.
  for (int32_t i = 1; i <= FNrCols / 2; ++i) {
    auto a = FByteMat.begin() + static_cast<ptrdiff_t>(At(i, 1));
    auto b = FByteMat.begin() + static_cast<ptrdiff_t>(At(FNrCols + 1 - i, 1));
    std::swap_ranges(a, a + rows, b);
  }
  Changed();
}

void TByteMatrix::MirrorRows() {
  for (int32_t ix = 1; ix <= FNrCols; ++ix) {
    auto first = FByteMat.begin() + static_cast<ptrdiff_t>(At(ix, 1));
    // Reversing each column's contiguous run flips the rows top to bottom.
    std::reverse(first, first + FNrRows);
  }
  Changed();
}

void TByteMatrix::CombineWith(const TByteMatrix* SecondByteMatrix, TLogicOp Operation) {
  // Matrices of different dimensions are silently left unchanged.
  if (SecondByteMatrix == nullptr || SecondByteMatrix->FNrCols != FNrCols || SecondByteMatrix->FNrRows != FNrRows)
    return;
  for (size_t i = 0; i < FByteMat.size(); ++i)
    FByteMat[i] = LogicOpResult(FByteMat[i], SecondByteMatrix->FByteMat[i], Operation);
}

}  // namespace Qel_dstruct
