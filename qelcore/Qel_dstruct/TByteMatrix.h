// TByteMatrix: a 1-based matrix of bytes with access to single bits of a cell.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/plat_classes.h"
#include "qelcore/Qel_dstruct/Qel_dstruct_base.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_dstruct {

// Cells (ix, iy) for 1 <= ix <= NrOfColumns and 1 <= iy <= NrOfRows; reads outside give
// DefaultValue (or False), writes outside are ignored and fire nothing. Bit ixBit (0..7) of
// a cell is the bit of value 1 shl ixBit.
class TByteMatrix : public plat::TComponent {
 public:
  // A 1 x 1 matrix holding 0, DefaultValue 0. Raises EQELDStructError with the component
  // message "not enough memory on heap" when the storage cannot be had.
  explicit TByteMatrix(plat::TComponent* AOwner = nullptr);

  plat::String ClassName() const override { return "TByteMatrix"; }

  // From another TByteMatrix: counts, DefaultValue, cells and the OnChange handler;
  // fires nothing. Other sources go to the platform's Assign.
  void Assign(plat::TPersistent* Source) override;

  // What reads outside the matrix return.
  uint8_t DefaultValue() const { return FDefaultVal; }
  void SetDefaultValue(uint8_t Value) { FDefaultVal = Value; }

  int32_t NrOfColumns() const { return FNrCols; }
  int32_t NrOfRows() const { return FNrRows; }
  // Resize with the other count unchanged; a count of 0 or less is taken as 1.
  void SetNrCols(int32_t NrColumns);
  void SetNrRows(int32_t NrRows);
  void SetNrOfColumns(int32_t NrColumns) { SetNrCols(NrColumns); }
  void SetNrOfRows(int32_t NrRows) { SetNrRows(NrRows); }

  // New shape keeping the cells that lie in both; new cells are 0. False, with nothing
  // changed and no event, when both counts are the current ones or either is 0 or less;
  // otherwise fires OnChange and returns True. Raises EQELDStructError with the component
  // message "not enough memory on heap" (nothing changed) when the storage cannot be had.
  bool Resize(int32_t NrColumns, int32_t NrRows);

  uint8_t Byte(int32_t ix, int32_t iy) const { return GetByte(ix, iy); }
  uint8_t GetByte(int32_t ix, int32_t iy) const;
  // Writes a cell and fires OnChange.
  void SetByte(int32_t ix, int32_t iy, uint8_t value);

  // Bit ixBit of GetByte(ix, iy) (so of DefaultValue outside); False for ixBit outside 0..7.
  bool Bit(int32_t ix, int32_t iy, int32_t ixBit) const { return GetBit(ix, iy, ixBit); }
  bool GetBit(int32_t ix, int32_t iy, int32_t ixBit) const;
  // Sets or clears a bit of a cell and fires OnChange.
  void SetBit(int32_t ix, int32_t iy, int32_t ixBit, bool value);
  // Inverts a bit of a cell and fires OnChange.
  void ToggleBit(int32_t col, int32_t row, int32_t ixBit);

  // Every cell := value; fires OnChange.
  void Fill(uint8_t value);
  // Column i exchanges its cells with column NrOfColumns + 1 - i; fires OnChange.
  void MirrorColumns();
  // Row i exchanges its cells with row NrOfRows + 1 - i; fires OnChange.
  void MirrorRows();
  // Every cell becomes the TLogicOp result of itself and the same cell of
  // SecondByteMatrix; nothing unless both have the same counts. Fires nothing.
  void CombineWith(const TByteMatrix* SecondByteMatrix, TLogicOp Operation);

  // Calls OnChange(this) when assigned.
  void Changed();

  plat::TNotifyEvent OnChange;

 protected:
  void AssignTo(plat::TPersistent* Dest) override;

 private:
  bool Inside(int32_t ix, int32_t iy) const { return ix >= 1 && ix <= FNrCols && iy >= 1 && iy <= FNrRows; }
  // Cells column by column: (ix, iy) at (ix - 1) * NrOfRows + iy - 1.
  size_t At(int32_t ix, int32_t iy) const {
    return static_cast<size_t>(ix - 1) * static_cast<size_t>(FNrRows) + static_cast<size_t>(iy - 1);
  }

  int32_t FNrCols = 1;
  int32_t FNrRows = 1;
  std::vector<uint8_t> FByteMat;
  uint8_t FDefaultVal = 0;
};

}  // namespace Qel_dstruct

QEL_API_END
