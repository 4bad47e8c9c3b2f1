// TDataTable: inserting, removing, exchanging and mirroring rows and columns.
#include <algorithm>
#include <utility>

#include "qelcore/Qel_dstruct.h"
#include "qelnumerics/Qel_datatable.h"
#include "qelnumerics/Qel_datatable/internal/detail.h"
#include "qelnumerics/Qel_matrix.h"

using namespace plat;
using namespace Qel_datatable::internal;

namespace Qel_datatable {

// ---- Insert and remove -----------------------------------------------------------------

void TDataTable::CopyRowBySetters(int32_t From, int32_t To) {
  // Every setter here fires its own notification unless the caller silences it. StoredValue moves
  // categorical values unrounded.
  SetRowAttrib(To, GetRowAttrib(From));
  SetRowName(To, GetRowName(From));
  for (int32_t c = 1; c <= FNrOfCols; ++c) {
    SetElem(c, To, StoredValue(c, From));
    SetCellState(c, To, GetCellState(c, From));
  }
}

void TDataTable::CopyColumnBySetters(int32_t From, int32_t To, bool WithIDs) {
  // The scale is set before the identifiers because SetNominalID stores a non-empty identifier
  // only in a column of nominal or ordinal scale.
  SetColAttrib(To, GetColAttrib(From));
  SetColName(To, GetColName(From));
  const TMScaleType scale = GetMScaleType(From);
  SetMScaleType(To, scale);
  // With WithIDs false, the target keeps the identifier slots it had.
  if (WithIDs) {
    // Read the slots directly: GetNominalID hides those of a column of another scale.
    const auto ids = FVType[static_cast<size_t>(From - 1)].IDs;
    for (int32_t k = 1; k <= MaxNominalIDs; ++k) SetNominalID(To, k, ids[static_cast<size_t>(k - 1)]);
  }
  for (int32_t r = 1; r <= FNrOfRows; ++r) {
    SetElem(To, r, StoredValue(From, r));
    SetCellState(To, r, GetCellState(From, r));
  }
}

void TDataTable::InsertRow(int32_t ix) {
  // ix may be FNrOfRows + 1, which appends a row.
  if (ix < 1 || ix > FNrOfRows + 1) return;
  {
    TMatrixHandlerPause pause(*this);
    // Grows first so that the last row exists, then shifts from the bottom up so each row is read
    // before it is overwritten. With 4 rows and ix 2, the table grows to 5, then copies 4→5, 3→4
    // and 2→3, and row 2 is cleared.
    SetNrRows(FNrOfRows + 1);
    for (int32_t r = FNrOfRows; r > ix; --r) CopyRowBySetters(r - 1, r);
    SetRowAttrib(ix, 0);
    // The inserted row gets an empty name, not the default name ResizeTable gives new rows.
    SetRowName(ix, "");
    for (int32_t c = 1; c <= FNrOfCols; ++c) {
      SetElem(c, ix, 0);
      SetCellState(c, ix, 0);
    }
  }
  ChangedSetup();
}

void TDataTable::RemoveRow(int32_t ix) {
  // The table never drops below one row.
  if (ix < 1 || ix > FNrOfRows || FNrOfRows < 2) return;
  {
    TMatrixHandlerPause pause(*this);
    // Shifts rows up first; the shrink then drops the now duplicated last row.
    for (int32_t r = ix; r < FNrOfRows; ++r) CopyRowBySetters(r + 1, r);
    SetNrRows(FNrOfRows - 1);
  }
  ChangedSetup();
}

void TDataTable::InsertColumn(int32_t ix) {
  if (ix < 1 || ix > FNrOfCols + 1) return;
  {
    TMatrixHandlerPause pause(*this);
    SetNrCols(FNrOfCols + 1);
    // WithIDs true, so every shifted column takes its identifier slots along.
    for (int32_t c = FNrOfCols; c > ix; --c) CopyColumnBySetters(c - 1, c, true);
    SetColAttrib(ix, 0);
    SetColName(ix, "");
    // The new column is interval-scaled with all identifier slots empty.
    SetMScaleType(ix, stInterval);
    for (int32_t k = 1; k <= MaxNominalIDs; ++k) SetNominalID(ix, k, "");
    for (int32_t r = 1; r <= FNrOfRows; ++r) {
      SetElem(ix, r, 0);
      SetCellState(ix, r, 0);
    }
  }
  ChangedSetup();
}

void TDataTable::RemoveColumn(int32_t ix) {
  if (ix < 1 || ix > FNrOfCols || FNrOfCols < 2) return;
  {
    TMatrixHandlerPause pause(*this);
    // Identifiers move only from categorical columns; a numeric source leaves the target's slots
    // as they were.
    for (int32_t c = ix; c < FNrOfCols; ++c) CopyColumnBySetters(c + 1, c, IsCategorical(c + 1));
    SetNrCols(FNrOfCols - 1);
  }
  ChangedSetup();
}

int32_t TDataTable::RemoveMarkedRows(int32_t FirstRow, int32_t LastRow, uint8_t CState) {
  // 0, 0 means all rows. Otherwise both ends must lie in the table, else the method returns -1. A
  // range with FirstRow > LastRow marks nothing and returns 0.
  if (FirstRow == 0 && LastRow == 0) {
    FirstRow = 1;
    LastRow = FNrOfRows;
  } else if (!RowInTable(FirstRow) || !RowInTable(LastRow)) {
    return -1;
  }
  Qel_dstruct::TBitFld marked;
  marked.SetSize(FNrOfRows);
  marked.Clear();
  int32_t count = 0;
  // A row is marked when any of its cells shares a bit with CState.
  for (int32_t r = FirstRow; r <= LastRow; ++r)
    if (IfRowHasCellState(r, CState)) {
      marked.SetBit(r, true);
      ++count;
    }
  // With no row marked, nothing changes and no event fires.
  if (count == 0) return 0;
  {
    // OnChange is silenced because SetElem would fire it once per cell. Names, attributes and
    // states are written directly, bypassing their setters.
    TSilencedEvent<TNotifyEvent> quiet(OnChange);
    TMatrixHandlerPause pause(*this);
    // This compacts in place: dest starts at the first marked row, and each later unmarked row
    // moves to dest. With rows 1..5 and 2 and 4 marked, row 3 moves to 2 and row 5 to 3; rows 4..5
    // are then cleared and the table resized to 3 rows.
    int32_t dest = marked.FirstTrueBit();
    for (int32_t r = dest + 1; r <= FNrOfRows; ++r) {
      if (marked.GetBit(r)) continue;
      FRowName[static_cast<size_t>(dest - 1)] = std::move(FRowName[static_cast<size_t>(r - 1)]);
      FRowAtt[static_cast<size_t>(dest - 1)] = FRowAtt[static_cast<size_t>(r - 1)];
      for (int32_t c = 1; c <= FNrOfCols; ++c) {
        SetElem(c, dest, StoredValue(c, r));
        FCState[CellIndex(c, dest)] = FCState[CellIndex(c, r)];
      }
      ++dest;
    }
    // The tail is cleared before the resize. When every row is marked, the one row Resize keeps is
    // already blank.
    for (int32_t r = dest; r <= FNrOfRows; ++r) {
      FRowName[static_cast<size_t>(r - 1)].clear();
      FRowAtt[static_cast<size_t>(r - 1)] = 0;
      for (int32_t c = 1; c <= FNrOfCols; ++c) {
        SetElem(c, r, 0);
        FCState[CellIndex(c, r)] = 0;
      }
    }
    // A table never has 0 rows: when every row goes, the first freed one stays.
    Resize(FNrOfCols, std::max(FNrOfRows - count, 1));
  }
  ChangedSetup();
  return count;
}

// ---- Exchange and mirror ---------------------------------------------------------------

void TDataTable::ExchangeColumns(int32_t c1, int32_t c2) {
  if (!ColInTable(c1) || !ColInTable(c2)) return;
  {
    TMatrixHandlerPause pause(*this);
    // The matrix swaps the values, and the setters swap attributes and names. FVType is swapped
    // whole, so scale and identifier slots follow their column. c1 == c2 swaps a column with
    // itself and changes nothing.
    NumericData->ExchangeColumns(c1, c2);
    const int32_t att1 = GetColAttrib(c1);
    const int32_t att2 = GetColAttrib(c2);
    SetColAttrib(c1, att2);
    SetColAttrib(c2, att1);
    const TDTNameStr name1 = GetColName(c1);
    const TDTNameStr name2 = GetColName(c2);
    SetColName(c1, name2);
    SetColName(c2, name1);
    std::swap(FVType[static_cast<size_t>(c1 - 1)], FVType[static_cast<size_t>(c2 - 1)]);
    for (int32_t r = 1; r <= FNrOfRows; ++r) {
      const uint8_t s1 = GetCellState(c1, r);
      const uint8_t s2 = GetCellState(c2, r);
      SetCellState(c1, r, s2);
      SetCellState(c2, r, s1);
    }
  }
  ChangedData();
  ChangedCellStates();
  ChangedAttrib();
  ChangedNames();
  ChangedSetup();
}

void TDataTable::ExchangeRows(int32_t r1, int32_t r2) {
  if (!RowInTable(r1) || !RowInTable(r2)) return;
  {
    TMatrixHandlerPause pause(*this);
    // Values move through the matrix, while names, attributes and each column's two states go
    // through the setters.
    NumericData->ExchangeRows(r1, r2);
    const int32_t att1 = GetRowAttrib(r1);
    const int32_t att2 = GetRowAttrib(r2);
    SetRowAttrib(r1, att2);
    SetRowAttrib(r2, att1);
    const TDTNameStr name1 = GetRowName(r1);
    const TDTNameStr name2 = GetRowName(r2);
    SetRowName(r1, name2);
    SetRowName(r2, name1);
    for (int32_t c = 1; c <= FNrOfCols; ++c) {
      const uint8_t s1 = GetCellState(c, r1);
      const uint8_t s2 = GetCellState(c, r2);
      SetCellState(c, r1, s2);
      SetCellState(c, r2, s1);
    }
  }
  ChangedData();
  ChangedCellStates();
  ChangedAttrib();
  ChangedNames();
  ChangedSetup();
}

void TDataTable::MirrorColumns() {
  {
    TMatrixHandlerPause pause(*this);
    // Pairs run from the outside inward, and an odd middle column stays put: with 5 columns, (5,1)
    // and (4,2) are exchanged. Each ExchangeColumns fires its five notifications, and these five
    // follow once more.
    for (int32_t lo = 1, hi = FNrOfCols; lo < hi; ++lo, --hi) ExchangeColumns(hi, lo);
  }
  ChangedData();
  ChangedCellStates();
  ChangedAttrib();
  ChangedNames();
  ChangedSetup();
}

void TDataTable::MirrorRows() {
  {
    TMatrixHandlerPause pause(*this);
    // Same pairing as MirrorColumns, over rows.
    for (int32_t lo = 1, hi = FNrOfRows; lo < hi; ++lo, --hi) ExchangeRows(lo, hi);
  }
  ChangedData();
  ChangedCellStates();
  ChangedAttrib();
  ChangedNames();
  ChangedSetup();
}

}  // namespace Qel_datatable
