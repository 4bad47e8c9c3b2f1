// TNTabEd: marking cells, and the data and heading commands of the popup menus.
#include <algorithm>

#include "qelcontrols/Qel_ntabed/TNTabEd.h"

namespace Qel_ntabed {

using namespace plat;

namespace {
// Marks cells of the table with two state bits, type A and type B, and carries out the data and
// heading commands of the popup menus. Selections are turned into 1-based data coordinates by
// subtracting FColOffset and FRowOffset, and back by adding them. Each marking command changes
// cell states in the table, then repaints once and raises OnCellStateChanged; the data commands
// run inside a TQuietTable so the table's OnChange handler stays off while cells are rewritten.
// The heading commands act on LastClickedCell, the cell MouseDown recorded.
constexpr uint8_t MarkA = 0x40;
constexpr uint8_t MarkB = 0x80;
}  // namespace

TRect TNTabEd::SelectedRange() const {
  const TGridRect sel = Selection();
  // Example with both offsets 1: grid columns 3..4 and rows 2..5 become data columns 2..3 and rows
  // 1..4; heading cells in the selection give values of 0 or less.
  return {sel.Left - FColOffset, sel.Top - FRowOffset, sel.Right - FColOffset, sel.Bottom - FRowOffset};
}

void TNTabEd::SelectData(int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
  SetSelection({c1 + FColOffset, r1 + FRowOffset, c2 + FColOffset, r2 + FRowOffset});
}

void TNTabEd::MarkCells(TRect Range, uint8_t Bit, bool Value) {
  FInternSuppPaint = true;
  // The range is clipped to the table, so ranges reaching into the headings or past an edge mark
  // only the cells inside. Bit may hold several bits, as UnMarkAllElems passes both marks.
  for (int32_t r = std::max(Range.Top, 1); r <= std::min(Range.Bottom, Data->NrOfRows()); ++r)
    for (int32_t c = std::max(Range.Left, 1); c <= std::min(Range.Right, Data->NrOfColumns()); ++c) {
      const uint8_t s = Data->GetCellState(c, r);
      Data->SetCellState(c, r, Value ? s | Bit : s & ~Bit);
    }
  FInternSuppPaint = false;
  Invalidate();
  ChangedCellStates();
}

// Each handler picks a range, a mark bit and whether to set or clear it.
void TNTabEd::PopupMenuClickMarkARange(TObject*) { MarkCells(SelectedRange(), MarkA, true); }
void TNTabEd::PopupMenuClickMarkAColumn(TObject*) { MarkCells(ColumnsOf(SelectedRange()), MarkA, true); }
void TNTabEd::PopupMenuClickMarkARow(TObject*) { MarkCells(RowsOf(SelectedRange()), MarkA, true); }
void TNTabEd::PopupMenuClickMarkAAll(TObject*) { MarkCells(AllCells(), MarkA, true); }
void TNTabEd::PopupMenuClickMarkBRange(TObject*) { MarkCells(SelectedRange(), MarkB, true); }
void TNTabEd::PopupMenuClickMarkBColumn(TObject*) { MarkCells(ColumnsOf(SelectedRange()), MarkB, true); }
void TNTabEd::PopupMenuClickMarkBRow(TObject*) { MarkCells(RowsOf(SelectedRange()), MarkB, true); }
void TNTabEd::PopupMenuClickMarkBAll(TObject*) { MarkCells(AllCells(), MarkB, true); }
void TNTabEd::PopupMenuClickUnMarkARange(TObject*) { MarkCells(SelectedRange(), MarkA, false); }
void TNTabEd::PopupMenuClickUnMarkAColumn(TObject*) { MarkCells(ColumnsOf(SelectedRange()), MarkA, false); }
void TNTabEd::PopupMenuClickUnMarkARow(TObject*) { MarkCells(RowsOf(SelectedRange()), MarkA, false); }
void TNTabEd::PopupMenuClickUnMarkAAll(TObject*) { MarkCells(AllCells(), MarkA, false); }
void TNTabEd::PopupMenuClickUnMarkBRange(TObject*) { MarkCells(SelectedRange(), MarkB, false); }
void TNTabEd::PopupMenuClickUnMarkBColumn(TObject*) { MarkCells(ColumnsOf(SelectedRange()), MarkB, false); }
void TNTabEd::PopupMenuClickUnMarkBRow(TObject*) { MarkCells(RowsOf(SelectedRange()), MarkB, false); }
void TNTabEd::PopupMenuClickUnMarkBAll(TObject*) { MarkCells(AllCells(), MarkB, false); }

void TNTabEd::MarkAllElemsA() { MarkCells(AllCells(), MarkA, true); }
void TNTabEd::MarkAllElemsB() { MarkCells(AllCells(), MarkB, true); }
void TNTabEd::UnMarkAllElems() { MarkCells(AllCells(), MarkA | MarkB, false); }

void TNTabEd::PopupMenuClickUnMarkAll(TObject*) {
  // Unlike the other unmark commands, this leaves the work to the table's UnmarkAllCells.
  Data->UnmarkAllCells();
  Invalidate();
  ChangedCellStates();
}

void TNTabEd::InvertCellStates(uint8_t StateMask) {
  Data->InvertCellStates(StateMask);
  Invalidate();
  ChangedCellStates();
}

void TNTabEd::ExchangeMarkings() {
  Data->ExchangeMarkings();
  Invalidate();
  ChangedCellStates();
}

bool TNTabEd::IfRowMarked(int32_t row) const {
  // True when any cell of the row carries mark A or B; rows outside the table are false.
  return row >= 1 && row <= Data->NrOfRows() && Data->IfRowHasCellState(row, MarkA | MarkB);
}

bool TNTabEd::IfColumnMarked(int32_t col) const {
  return col >= 1 && col <= Data->NrOfColumns() && Data->IfColHasCellState(col, MarkA | MarkB);
}

bool TNTabEd::IfAnyMarked() const {
  // Stops at the first row with a mark.
  for (int32_t r = 1; r <= Data->NrOfRows(); ++r)
    if (IfRowMarked(r)) return true;
  return false;
}

int32_t TNTabEd::NrOfMarkedDataA() const {
  int32_t n = 0;
  // Counts mark A cells row by row over the whole table.
  for (int32_t r = 1; r <= Data->NrOfRows(); ++r) n += Data->CountMarkedCellsInRow(r, MarkA);
  return n;
}

int32_t TNTabEd::NrOfMarkedDataB() const {
  int32_t n = 0;
  for (int32_t r = 1; r <= Data->NrOfRows(); ++r) n += Data->CountMarkedCellsInRow(r, MarkB);
  return n;
}

// ---- data commands ----------------------------------------------------------------------

TNTabEd::TQuietTable::TQuietTable(TNTabEd& Ed)
    : FEd(Ed), FHandler(std::move(Ed.Data->OnChange)), FWasQuiet(Ed.FInternSuppPaint) {
  // The table's OnChange is moved out and nulled and the paint flag forced on; the destructor puts
  // both back, also when a command throws.
  FEd.Data->OnChange = nullptr;
  FEd.FInternSuppPaint = true;
}

TNTabEd::TQuietTable::~TQuietTable() {
  FEd.Data->OnChange = std::move(FHandler);
  FEd.FInternSuppPaint = FWasQuiet;
}

void TNTabEd::PopupMenuClickClear(TObject* Sender) {
  {
    TQuietTable quiet(*this);
    if (OnClear) {
      // An OnClear handler replaces the default clearing, which zeroes both value and state of
      // every selected cell.
      OnClear(Sender);
    } else {
      const TRect rg = SelectedRange();
      for (int32_t r = rg.Top; r <= rg.Bottom; ++r)
        for (int32_t c = rg.Left; c <= rg.Right; ++c) {
          Data->SetElem(c, r, 0.0);
          Data->SetCellState(c, r, 0);
        }
    }
  }
  // Repaint and events come after the quiet scope, so the table's handler is back in place and
  // each event fires once.
  Invalidate();
  ChangedData();
  ChangedCellStates();
}

void TNTabEd::PopupMenuClickEmptyCells(TObject*) {
  {
    TQuietTable quiet(*this);
    const TRect rg = SelectedRange();
    for (int32_t r = rg.Top; r <= rg.Bottom; ++r)
      for (int32_t c = rg.Left; c <= rg.Right; ++c) Data->SetCellState(c, r, Data->GetCellState(c, r) ^ 0x02);
  }
  Invalidate();
  ChangedCellStates();
}

void TNTabEd::PopupMenuClickSelAll(TObject*) {
  SelectData(1, 1, Data->NrOfColumns(), Data->NrOfRows());
  Invalidate();
  ChangedSelection();
}

void TNTabEd::SetDataReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  if (Value) {
    // The editor is hidden before editing is switched off, so no open cell editor is left behind.
    HideEditor();
    SetOptions(Options() - TGridOptions{goEditing});
  } else {
    SetOptions(Options() + TGridOptions{goEditing});
  }
}

void TNTabEd::PopupMenuClickEdit(TObject*) {
  SetDataReadOnly(!FReadOnly);
  ChangedSetup();
}

// ---- heading commands -----------------------------------------------------------------------

void TNTabEd::PopupMenuClickSelectCol(TObject*) {
  // LastClickedCell is the heading cell MouseDown recorded before the menu opened.
  const int32_t c = LastClickedCell.X - FColOffset;
  SelectData(c, 1, c, Data->NrOfRows());
  Invalidate();
  ChangedSelection();
}

void TNTabEd::PopupMenuClickSelectRow(TObject*) {
  const int32_t r = LastClickedCell.Y - FRowOffset;
  SelectData(1, r, Data->NrOfColumns(), r);
  Invalidate();
  ChangedSelection();
}

void TNTabEd::PopupMenuClickInsertCol(TObject*) {
  const int32_t c = LastClickedCell.X - FColOffset;
  // The table's OnChange is detached while the column is inserted and named, and is put back on
  // both the normal and the throwing path.
  auto handler = std::move(Data->OnChange);
  Data->OnChange = nullptr;
  try {
    const int32_t before = Data->NrOfColumns();
    InsertColumn(c);
    // Only a column that was really added is named; InsertColumn ignores an index out of range.
    if (Data->NrOfColumns() > before) Data->SetColName(c, "(...)");
  } catch (...) {
    Data->OnChange = std::move(handler);
    throw;
  }
  Data->OnChange = std::move(handler);
}

void TNTabEd::PopupMenuClickInsertRow(TObject*) {
  const int32_t r = LastClickedCell.Y - FRowOffset;
  auto handler = std::move(Data->OnChange);
  Data->OnChange = nullptr;
  try {
    const int32_t before = Data->NrOfRows();
    InsertRow(r);
    if (Data->NrOfRows() > before) Data->SetRowName(r, "(...)");
  } catch (...) {
    Data->OnChange = std::move(handler);
    throw;
  }
  Data->OnChange = std::move(handler);
}

void TNTabEd::PopupMenuClickDeleteCol(TObject*) {
  RemoveColumn(LastClickedCell.X - FColOffset);
  // OnChangeSetup is raised even when RemoveColumn refused.
  ChangedSetup();
}

void TNTabEd::PopupMenuClickDeleteRow(TObject*) {
  RemoveRow(LastClickedCell.Y - FRowOffset);
  ChangedSetup();
}

}  // namespace Qel_ntabed
