// TReportListView: mouse and keyboard, and the check marks.
#include <algorithm>
#include <cmath>

#include "platform/plat_compiler.h"
#include "qelcontrols/Qel_replist.h"
#include "qelcontrols/Qel_replist/internal/painthold.h"

using namespace plat;

namespace Qel_replist {

// ---- Mouse and keyboard ----

void TReportListView::SetEditingOption(bool On) {
  TGridOptions o = Options();
  if (On)
    o.Include(goEditing);
  else
    o.Exclude(goEditing);
  // SetOptions is called only when the editing flag really changes, so MouseDown and SelectCell
  // can call this on every click and selection without touching the grid's options when nothing
  // differs.
  if (o != Options()) SetOptions(o);
}

void TReportListView::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomDrawGrid::MouseDown(Button, Shift, X, Y);
  // The base grid handles the click first. Only a left click strictly inside the control's area
  // goes on from here, and only while Sizing() is false.
  if (Button != mbLeft || X <= 0 || X >= Width() || Y <= 0 || Y >= Height()) return;
  if (Sizing()) return;
  const TGridCoord cell = MouseCoord(X, Y);
  // MouseCoord gives negative coordinates for a point that hits no cell, and such a click changes
  // nothing here.
  if (cell.X < 0 || cell.Y < 0) return;
  const int32_t c = DataColOfGrid(cell.X);
  if (cell.Y < FixedRows()) {
    // A click in the header rows only sorts. It must hit the column header row with sorting
    // enabled, and a click within 4 pixels of either cell edge is ignored; DblClick uses the same
    // 4-pixel margin to auto-size columns.
    if (cell.Y != ColumnHeaderGridRow() || !FSortEnabled) return;
    const TRect rc = CellRect(cell.X, cell.Y);
    if (X - rc.Left <= 4 || rc.Right - X <= 4) return;
    // Before sorting, the stored row shown at the top of the selection is remembered by its sort
    // order value p, so the selection can follow that row after the sort. p stays 0 when the
    // selection lies outside the data rows.
    const TGridRect sel = Selection();
    const int32_t t = DataRowOfGrid(sel.Top);
    const int32_t p = (t >= 1 && t <= NrOfRows()) ? FRLData->Strings->GetSortOrder(t) : 0;
    // One direction flag is shared by all columns in the data store, so each header click flips
    // it. Two clicks on one column sort both ways, and a click on another column goes on from the
    // current flag.
    FRLData->FSortToggle = !FRLData->FSortToggle;
    Sort(c, SecondarySortColumn(), FRLData->FSortToggle);
    if (p > 0) {
      // Finds the display row that now shows stored row p and turns it into a grid row. Data row r
      // sits at grid row r + FixedRows() - 1, so with one fixed row data row 5 is grid row 5, and
      // with two it is grid row 6.
      for (int32_t r = 1; r <= NrOfRows(); ++r)
        if (FRLData->Strings->GetSortOrder(r) == p) {
          const int32_t g = r + FixedRows() - 1;
          SetSelection(TGridRect{sel.Left, g, sel.Right, g});
          break;
        }
    }
    return;
  }
  PaintHold hold(this);
  int32_t r = DataRowOfGrid(cell.Y);
  // The editing option follows the clicked cell: it is on only when the cell's column is editable
  // and its row is enabled.
  SetEditingOption(GetColumnEditable(c) && GetRowEnabled(r));
  // Check toggle.
  if (c >= 1 && c <= NrOfColumns() && FRLData->IsCheckCol(c) && !FROCheckMarks && GetRowEnabled(r)) {
    const TRect rc = CellRect(cell.X, r + FixedRows() - 1);
    const std::string raw = RawCell(c, r);
    if (X - rc.Left < 18 && (raw.size() > 1 || FShowEmptyCBx)) {
      // State is the mark the cell will get. OnBeforeCheckedChange sees it before the cell is
      // written.
      bool State = !CheckedRaw(raw);
      if (OnBeforeCheckedChange) OnBeforeCheckedChange(this, State, c, r);
      // body is the cell's text without its one-character mark; it is empty for an empty raw cell.
      std::string body = raw.empty() ? std::string() : raw.substr(1);
      if (FRLData->GetColCheckMode(c) == cmRadio) {
        // In a radio column every mark of the column is cleared before the clicked row gets "X",
        // so at most one row of the column is checked.
        FRLData->SetAllCheckmarksOfCol(c, false);
        FRLData->Strings->SetString(c, r, "X" + body);
      } else {
        FRLData->Strings->SetString(c, r, (State ? "X" : " ") + body);
      }
      bool notState = !State;
      if (OnCheckedChange) OnCheckedChange(this, notState, c, r);
    }
  }
  // Row selection follows the top of the grid's current selection, not the clicked cell. Mode 1
  // keeps exactly one selected row; mode 2 allows many, with an anchor row.
  r = DataRowOfGrid(Selection().Top);
  if (FRowSelectMode == 1) {
    SetAllRowBits(TRLData::RowSelected, false);
    if (r >= 1 && r <= NrOfRows())
      FRLData->Strings->SetRowAttrib(r, FRLData->Strings->RowAttrib(r) | TRLData::RowSelected);
    ChangedSelection();
  } else if (FRowSelectMode == 2) {
    if (Shift.Contains(ssShift)) {
      // Only the anchor's selected bit spreads; each row keeps its own disabled bit.
      const bool sel = GetRowSelect(FSelectAnchor);
      // Shift covers the rows from the anchor to the current row, inclusive and in either
      // direction. For example, anchor 7 and row 3 touch rows 3 to 7, and rows outside 1..NrOfRows
      // are skipped.
      for (int32_t k = std::min(FSelectAnchor, r); k <= std::max(FSelectAnchor, r); ++k) {
        if (k < 1 || k > NrOfRows()) continue;
        const uint8_t a = FRLData->Strings->RowAttrib(k);
        FRLData->Strings->SetRowAttrib(k, sel ? (a | TRLData::RowSelected) : (a & ~TRLData::RowSelected));
      }
    } else {
      // A click without Shift moves the anchor, even when it lands outside the data rows.
      FSelectAnchor = r;
      if (r >= 1 && r <= NrOfRows()) {
        // With Ctrl held, or when Ctrl is not required for multi-selection, the click toggles this
        // row's selected bit. Otherwise the selection shrinks to this row alone.
        if (Shift.Contains(ssCtrl) || !FCtrlForMultiSel) {
          FRLData->Strings->SetRowAttrib(r, FRLData->Strings->RowAttrib(r) ^ TRLData::RowSelected);
        } else {
          SetAllRowBits(TRLData::RowSelected, false);
          FRLData->Strings->SetRowAttrib(r, FRLData->Strings->RowAttrib(r) | TRLData::RowSelected);
        }
      }
    }
    ChangedSelection();
  }
}

void TReportListView::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomDrawGrid::MouseUp(Button, Shift, X, Y);
  // Only multi-selection mode reacts. A release to the right of the control, or a left-button
  // release below it, clears the selected bit of every row.
  if (FRowSelectMode != 2) return;
  if (X > Width() || (Y > Height() && Button == mbLeft)) {
    {
      PaintHold hold(this);
      SetAllRowBits(TRLData::RowSelected, false);
    }
    ChangedSelection();
  }
}

void TReportListView::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  // The pointer position is stored for DblClick, which receives no coordinates.
  FLastMousePosX = X;
  FLastMousePosY = Y;
  TCustomDrawGrid::MouseMove(Shift, X, Y);
}

void TReportListView::DblClick() {
  const int32_t hr = ColumnHeaderGridRow();
  const TGridCoord cell = MouseCoord(FLastMousePosX, FLastMousePosY);
  // A double click on the column header row within 4 pixels of a cell edge auto-sizes the column
  // on that side of the edge: the left half means this grid column, the right half the next one.
  if (hr >= 0 && cell.Y == hr && cell.X >= 0) {
    const TRect rc = CellRect(cell.X, cell.Y);
    if (FLastMousePosX - rc.Left <= 4 || rc.Right - FLastMousePosX <= 4) {
      int32_t k = FLastMousePosX < (rc.Left + rc.Right) / 2 ? cell.X : cell.X + 1;
      while (k > 1 && GetColWidths(GetColOrder(k)) <= 0) --k;
      if (k >= 1 && k <= NrOfColumns()) AutoColWidth(GetColOrder(k), true, 0);
    }
    // Other double clicks on the header row are swallowed; only those elsewhere reach the base
    // grid.
    return;
  }
  TCustomDrawGrid::DblClick();
}

bool TReportListView::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  // Only the application's handler can handle the wheel. With no handler assigned the result is
  // false.
  bool Handled = false;
  if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, Handled);
  return Handled;
}

bool TReportListView::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  bool Handled = false;
  if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, Handled);
  return Handled;
}

void TReportListView::KeyDown(Word& Key, TShiftState Shift) {
  // The platform grid consumes the cursor keys (sets Key to 0): look at the key pressed.
  const Word pressed = Key;
  TCustomDrawGrid::KeyDown(Key, Shift);
  // For a key in the cursor range (33..40), after the base grid has moved, the row selection is
  // reset to the single row at the top of the grid selection. CursorKeyAction and ChangedSelection
  // run only after the inner scope has closed.
  if (pressed >= 33 && pressed <= 40) {
    {
      PaintHold hold(this);
      SetAllRowBits(TRLData::RowSelected, false);
      const int32_t r = DataRowOfGrid(Selection().Top);
      if (r >= 1 && r <= NrOfRows())
        FRLData->Strings->SetRowAttrib(r, FRLData->Strings->RowAttrib(r) | TRLData::RowSelected);
    }
    CursorKeyAction(pressed);
    ChangedSelection();
  }
}

void TReportListView::KeyPress(char& Key) {
  TCustomDrawGrid::KeyPress(Key);
  // With auto-advance, Enter (13), or a key the base grid consumed to 0, is passed on as key 40
  // through KeyDown, so the cursor-key selection handling above runs.
  if (FAutoAdvance && (Key == 0 || Key == 13)) {
    Word down = 40;
    KeyDown(down, TShiftState{});
  }
}

bool TReportListView::SelectCell(Integer ACol, Integer ARow) {
  // Selecting a cell switches editing on only off grid row 0 and in an editable column.
  // OnSelectCell may then refuse the selection by clearing CanSelect.
  SetEditingOption(ARow != 0 && GetColumnEditable(DataColOfGrid(ACol)));
  bool CanSelect = true;
  if (OnSelectCell) OnSelectCell(this, ACol, ARow, CanSelect);
  return CanSelect;
}

namespace {
// The in-place editor of the list: in a password column it shows one "*" per character.
class TRLInplaceEdit : public TInplaceEdit {
 public:
  explicit TRLInplaceEdit(TReportListView* AOwner) : TInplaceEdit(AOwner), FView(AOwner) {}
  String ClassName() const override { return "TRLInplaceEdit"; }

 protected:
  void Paint() override {
    // Cells not in a password column paint as usual. In a password column the editor fills its
    // background and shows one asterisk per character of the text, so the text itself is never
    // drawn.
    if (!FView->ColumnIsPwd(FView->ColumnOrder(FView->Col() + 1))) {
      TInplaceEdit::Paint();
      return;
    }
    TCanvas* cv = Canvas();
    cv->Font()->Assign(Font());
    cv->Brush()->SetColor(Color());
    cv->Brush()->SetStyle(bsSolid);
    cv->FillRect(ClientRect());
    cv->TextOut(2, 1, std::string(Text().size(), '*'));
  }

 private:
  TReportListView* FView;
};
}  // namespace

// The editor shows exactly when goEditing is set, and MouseDown and SelectCell keep that option in
// step with the current cell.
bool TReportListView::CanEditShow() { return Options().Contains(goEditing); }

TInplaceEdit* TReportListView::CreateEditor() { return new TRLInplaceEdit(this); }

String TReportListView::GetEditText(Integer ACol, Integer ARow) {
  // In a check column the editor gets the text without its mark. OnGetEditText may replace the
  // text, and it receives the data row, not the grid row.
  const int32_t c = DataColOfGrid(ACol);
  const int32_t r = DataRowOfGrid(ARow);
  std::string v = RawCell(c, r);
  if (FRLData->IsCheckCol(c) && !v.empty()) v.erase(0, 1);
  if (OnGetEditText) OnGetEditText(this, ACol, r, v);
  return v;
}

// GCC 12 reports -Wrestrict inside std::string when "literal" + a temporary string is
// inlined: a false positive of that compiler, silenced here alone.
QEL_GCC_WARNING_OFF("-Wrestrict")
void TReportListView::SetEditText(Integer ACol, Integer ARow, const String& Value) {
  const int32_t c = DataColOfGrid(ACol);
  const int32_t r = DataRowOfGrid(ARow);
  // Writes only for data rows 1..NrOfRows and columns 0..NrOfColumns. A check cell keeps its
  // current mark and takes at most 254 text characters, so the raw cell stays within 255 like a
  // plain cell. OnSetEditText fires even when nothing was written.
  if (r >= 1 && r <= NrOfRows() && c >= 0 && c <= NrOfColumns()) {
    if (FRLData->IsCheckCol(c)) {
      const std::string raw = RawCell(c, r);
      FRLData->Strings->SetString(c, r, (CheckedRaw(raw) ? "X" : " ") + Value.substr(0, 254));
    } else {
      FRLData->Strings->SetString(c, r, Value.substr(0, 255));
    }
  }
  if (OnSetEditText) OnSetEditText(this, ACol, r, Value);
}
QEL_GCC_WARNING_ON

// ---- Check marks ----

std::string TReportListView::RawCell(int32_t c, int32_t r) const { return FRLData->RawCell(c, r); }

bool TReportListView::GetElemChecked(int32_t ACol, int32_t ARow) const {
  if (ACol < 1 || ACol > NrOfColumns()) return false;
  return FRLData->GetElemChecked(ACol, ARow);
}

void TReportListView::SetElemChecked(int32_t ACol, int32_t ARow, bool Value) {
  // Columns outside the list, and columns without marks, are left unchanged.
  if (ACol < 1 || ACol > NrOfColumns() || !FRLData->IsCheckCol(ACol)) return;
  // A row outside the list changes nothing, not even the other marks of a radio column.
  if (ARow < 1 || ARow > NrOfRows()) return;
  FRLData->SetElemChecked(ACol, ARow, Value);
}

void TReportListView::SetAllCheckmarksOfCol(int32_t Column, bool Checked) {
  SetAllCheckmarksOfCol(Column, Checked, false);
}
void TReportListView::SetAllCheckmarksOfCol(int32_t Column, bool Checked, bool AffectEnabledRowsOnly) {
  {
    // The store is changed inside the inner scope, and one Repaint follows once that scope has
    // closed.
    PaintHold hold(this);
    FRLData->SetAllCheckmarksOfColIntern(Column, Checked, AffectEnabledRowsOnly);
  }
  Repaint();
}
void TReportListView::InvertAllCheckmarksOfCol(int32_t Column) { InvertAllCheckmarksOfCol(Column, false); }
void TReportListView::InvertAllCheckmarksOfCol(int32_t Column, bool AffectEnabledRowsOnly) {
  {
    PaintHold hold(this);
    FRLData->InvertAllCheckmarksOfColIntern(Column, AffectEnabledRowsOnly);
  }
  Repaint();
}

int32_t TReportListView::CountCheckedElemsInCol(int32_t Column) const {
  if (Column < 1 || Column > NrOfColumns()) return 0;
  int32_t n = 0;
  // Only enabled rows count here, while TRLData::CountCheckedElemsInCol counts every row.
  for (int32_t r = 1; r <= NrOfRows(); ++r) n += (GetRowEnabled(r) && GetElemChecked(Column, r)) ? 1 : 0;
  return n;
}
int32_t TReportListView::CountCheckedElemsInRow(int32_t Row) const { return FRLData->CountCheckedElemsInRow(Row); }
int32_t TReportListView::FirstCheckedElemInCol(int32_t ColNr) const { return FRLData->FirstCheckedElemInCol(ColNr); }
int32_t TReportListView::FirstCheckedElemInRow(int32_t RowNr) const { return FRLData->FirstCheckedElemInRow(RowNr); }

}  // namespace Qel_replist
