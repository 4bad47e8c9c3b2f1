// TNTabEd: painting the cells, and the keyboard, mouse and editing path.
#include <cmath>

#include "platform/plat_math.h"
#include "platform/plat_sysutils.h"
#include "qelcontrols/Qel_ntabed/TNTabEd.h"
#include "qelcore/Qel_stringl.h"
#include "qelnumerics/Qel_math1.h"

namespace Qel_ntabed {

using namespace plat;
using Qel_datatable::stNominal;
using Qel_datatable::stOrdinal;

namespace {
// A categorical value as the integer it stands for; false when it is none (NaN, huge).
bool CategoryOf(double v, int64_t& k) {
  // Refuses NaN, infinities and magnitudes above 2147483647 and leaves k unset, so callers fall
  // back to numeric formatting; 1e12 in a nominal column is shown as a number, not a category.
  if (!std::isfinite(v) || std::fabs(v) > 2147483647.0) return false;
  k = plat::Round(v);
  return true;
}
}  // namespace

// Checks run in order: state bit 0x02 gives an empty cell and wins over bit 0x01, which shows
// "-nan-". Only then is the value read: as a category for nominal and ordinal columns, otherwise
// formatted to FNumWidth and the column's precision.
std::string TNTabEd::CellText(int32_t c, int32_t r) const {
  const uint8_t s = Data->GetCellState(c, r);
  if (s & 0x02) return std::string();
  if (s & 0x01) return "-nan-";
  const double v = Data->GetElem(c, r);
  const auto scale = Data->MScaleType(c);
  int64_t k;
  if ((scale == stNominal || scale == stOrdinal) && CategoryOf(v, k)) {
    // IDs are looked up only for 1..MaxNominalIDs. A k outside that range, or one with no ID,
    // falls through to "<scale name>:k", for example the scale name followed by ":0" for k = 0.
    if (k >= 1 && k <= Qel_datatable::MaxNominalIDs) {
      std::string id = Data->NominalID(c, static_cast<int32_t>(k));
      if (!id.empty()) return id;
    }
    return std::string(Qel_datatable::MScaleTypeNames[scale]) + ":" + std::to_string(k);
  }
  return Qel_stringl::FormatData(v, FNumWidth, Precision(c));
}

std::string TNTabEd::CursorText(int32_t ACol, int32_t ARow) const {
  // Converts grid coordinates to data coordinates by removing the fixed offsets; ACol 3, ARow 5
  // with offsets 1 and 1 reads "2:4".
  return std::to_string(ACol - FColOffset) + ":" + std::to_string(ARow - FRowOffset);
}

void TNTabEd::Paint() {
  // Painting is skipped entirely while the table is quiet. The row height is adjusted after the
  // base paint and only when it differs, so an unchanged height does not reset the default row
  // height again.
  if (Quiet()) return;
  TCustomGrid::Paint();
  if (FOptRowHeight) {
    const int32_t h = AutoRowHeight(-1, 2);
    if (h != TCustomGrid::DefaultRowHeight()) SetDefaultRowHeight(h);
  }
}

void TNTabEd::DrawCell(int32_t ACol, int32_t ARow, TRect ARect, TGridDrawState AState) {
  TCanvas* cv = Canvas();
  const TFontStyles normalStyle = Font()->Style();
  const TGridRect sel = Selection();
  // Data cells lie beyond both offsets; c and r are the 1-based column and row in Data.
  if (ACol > FColOffset && ARow > FRowOffset) {
    const int32_t c = ACol - FColOffset, r = ARow - FRowOffset;
    const uint8_t s = Data->GetCellState(c, r);
    std::string text = CellText(c, r);
    // The cursor cell of a range counts as selected too; a lone cursor cell does not.
    const bool inRange = ACol >= sel.Left && ACol <= sel.Right && ARow >= sel.Top && ARow <= sel.Bottom &&
                         (sel.Left != sel.Right || sel.Top != sel.Bottom);
    const bool selected = AState.Contains(gdSelected) || inRange;
    TColor fg = FColorNormal;
    // A mark in bit 0x40, 0x80 or both picks the text colour even in a selected cell; only
    // unmarked cells take the range-selection foreground. The background still follows the
    // selection.
    switch (s & 0xC0) {
      case 0x40:
        fg = FColorMarked1;
        break;
      case 0x80:
        fg = FColorMarked2;
        break;
      case 0xC0:
        fg = FColorMarkedBoth;
        break;
      default:
        fg = selected ? FColorRngSelFG : FColorNormal;
        break;
    }
    TFontStyles style = normalStyle;
    if ((s & 0xC0) != 0 && FBoldMarks) style.Include(fsBold);
    TColor bg = selected ? FColorRngSelBG : Color();
    // The handler sees the chosen text, colours and style and may change any of them before
    // drawing.
    if (OnBeforeRenderCell) OnBeforeRenderCell(this, c, r, text, fg, bg, style);
    cv->Font()->SetColor(fg);
    cv->Font()->SetStyle(style);
    cv->Brush()->SetStyle(bsSolid);
    cv->Brush()->SetColor(bg);
    cv->TextRect(ARect, ARect.Left + 2, ARect.Top + 1, text);
    // Restores the control's style so the next cell starts from it rather than from this cell's
    // bold.
    cv->Font()->SetStyle(normalStyle);
    return;
  }
  // Fixed cells: a 1-pixel border of the fixed colour stays round the heading.
  TRect rc = ARect;
  // Every fixed cell except the top-left corner shrinks by one pixel on each side, but only along
  // a dimension with positive size.
  if (!(ACol == 0 && ARow == 0)) {
    if (rc.Height() > 0) {
      ++rc.Top;
      --rc.Bottom;
    }
    if (rc.Width() > 0) {
      ++rc.Left;
      --rc.Right;
    }
  }
  const TGridCoord cursor{sel.Left, sel.Top};
  // The cursor is the selection's top-left; its row heading or column heading is highlighted when
  // it lies in the data area.
  const bool curHead = (ARow == cursor.Y && ARow > FRowOffset) || (ACol == cursor.X && ACol > FColOffset);
  // Themed and gradient headings keep the background the grid painted.
  cv->Brush()->SetStyle(DrawingStyle() == gdsClassic ? bsSolid : bsClear);
  cv->Brush()->SetColor(FixedColor());
  TFontStyles style = normalStyle;
  if (curHead && FBoldSelHeads) style.Include(fsBold);
  cv->Font()->SetColor(curHead ? FColorSelected : FColorNormal);
  cv->Font()->SetStyle(style);
  // The heading text keeps a 2-pixel margin on the right.
  TRect textRc{rc.Left, rc.Top, rc.Right - 2, rc.Bottom};
  std::string text;
  // Row headings show the row name in column 0 and the row attribute in other fixed columns. With
  // FRowOffset 1, row 1 holds column attributes. Other heading rows show column names, and fixed
  // column 1 carries the "Attrib" label.
  if (ARow > FRowOffset) {
    const int32_t r = ARow - FRowOffset;
    text = ACol == 0 ? Data->RowName(r) : std::to_string(Data->RowAttrib(r));
  } else if (ARow == 1 && FRowOffset == 1) {
    text = ACol > FColOffset ? std::to_string(Data->ColAttrib(ACol - FColOffset)) : ACol == 0 ? "Attribute" : "";
  } else if (ACol > FColOffset) {
    text = Data->ColName(ACol - FColOffset);
  } else if (ACol == 1) {
    text = "Attrib";
  } else {
    // The top-left cell: the cursor read-out, or the comment editor's label while it is open.
    cv->Font()->SetStyle(normalStyle);
    if (FCommentMMActive) {
      cv->Font()->SetColor(clWhite);
      cv->Brush()->SetStyle(bsSolid);
      cv->Brush()->SetColor(0x808000);
      cv->TextRect(rc, rc.Left + 3, rc.Top + 2, "Comment:");
      return;
    }
    cv->Font()->SetColor(FColorNormal);
    cv->Brush()->SetStyle(bsSolid);
    cv->Brush()->SetColor(clWindow);
    // The corner draws on the window colour, not the fixed colour, and is blank when the read-out
    // is off.
    cv->TextRect(rc, rc.Left + 3, rc.Top + 2, FShowCellCursor ? CursorText(cursor.X, cursor.Y) : std::string());
    return;
  }
  cv->TextRect(textRc, rc.Left + 2, rc.Top + 1, text);
  cv->Font()->SetStyle(normalStyle);
}

void TNTabEd::DisplayCellCursor(int32_t ACol, int32_t ARow) {
  // Nothing is drawn while the comment editor owns the corner, nor when column 0 has no width.
  if (!FShowCellCursor || FCommentMMActive) return;
  TCanvas* cv = Canvas();
  const TRect rc = CellRect(0, 0);
  if (rc.Width() <= 0) return;
  // Takes the control's font first, since the canvas may still hold the last cell's colour and
  // style.
  cv->Font()->Assign(Font());
  cv->Font()->SetColor(FColorNormal);
  cv->Brush()->SetStyle(bsSolid);
  cv->Brush()->SetColor(clWindow);
  // Drawn outside a repaint: the clip keeps the canvas from fetching the whole control.
  cv->SetClipRect(rc);
  cv->TextRect(rc, rc.Left + 3, rc.Top + 2, CursorText(ACol, ARow));
  cv->ResetClipRect();
}

// ---- selection reports and input -------------------------------------------------------------

void TNTabEd::ReportSelection() {
  const TGridRect sel = Selection();
  // FOldSel remembers the last reported rectangle, so ChangedSelection fires only on a real
  // change.
  if (sel != FOldSel) {
    FOldSel = sel;
    ChangedSelection();
  }
}

void TNTabEd::TopLeftChanged() {
  TCustomGrid::TopLeftChanged();
  ReportSelection();
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

void TNTabEd::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TCustomGrid::MouseMove(Shift, X, Y);
  ReportSelection();
}

void TNTabEd::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomGrid::MouseUp(Button, Shift, X, Y);
  // Editing is switched on or off for the clicked cell, so a locked cell or a read-only grid never
  // opens the in-place editor.
  LastClickedCell = MouseCoord(X, Y);
  const int32_t c = LastClickedCell.X - FColOffset, r = LastClickedCell.Y - FRowOffset;
  const bool locked = (Data->GetCellState(c, r) & csLocked) != 0;
  TGridOptions o = Options();
  if (locked || FReadOnly)
    o.Exclude(goEditing);
  else
    o.Include(goEditing);
  SetOptions(o);
}

bool TNTabEd::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  const bool r = TCustomGrid::DoMouseWheelDown(Shift, MousePos);
  // A wheel scroll can move the selection, so the read-out, the selection notification and a full
  // repaint follow unconditionally.
  DisplayCellCursor(Selection().Left, Selection().Top);
  ChangedSelection();
  Invalidate();
  return r;
}

bool TNTabEd::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  const bool r = TCustomGrid::DoMouseWheelUp(Shift, MousePos);
  DisplayCellCursor(Selection().Left, Selection().Top);
  ChangedSelection();
  Invalidate();
  return r;
}

void TNTabEd::WndProc(TMessage& Message) {
  TCustomGrid::WndProc(Message);
  // Adding DLGC_WANTTAB after the base handler lets Tab reach the grid instead of moving the
  // dialog focus.
  if (Message.Msg == WM_GETDLGCODE) Message.Result |= DLGC_WANTTAB;
}

bool TNTabEd::CursorCellLocked() const {
  const TGridRect sel = Selection();
  // The locked test uses the selection's top-left cell, converted to data coordinates.
  return (Data->GetCellState(sel.Left - FColOffset, sel.Top - FRowOffset) & csLocked) != 0;
}

void TNTabEd::KeyPress(char& Key) {
  TGridOptions o = Options();
  // For a locked cell or a read-only grid the key never reaches the base handler, so it cannot
  // start an edit.
  if (CursorCellLocked() || FReadOnly) {
    SetOptions(o - TGridOptions{goEditing});
    return;
  }
  SetOptions(o + TGridOptions{goEditing});
  // Recorded before the base handler runs, because that handler may close the editor on this key.
  const bool hadEditor = EditorMode();
  TCustomGrid::KeyPress(Key);
  // When the base handler leaves Key at 0 or Enter, the move goes through KeyDown, so the
  // selection report and repaint happen as for a real arrow key.
  if (FAutoAdvance && (Key == 0 || Key == '\r')) {
    Word k = FAutoAdvDir == Qel_qelbase::orVert ? VK_DOWN : VK_RIGHT;
    KeyDown(k, TShiftState{});
  }
  // Escape with an open editor turns editing off, so typing again must first pass the lock checks.
  if (Key == 27 && hadEditor) {
    SetOptions(Options() - TGridOptions{goEditing});
  }
}

void TNTabEd::KeyDown(Word& Key, TShiftState Shift) {
  // A locked cell refuses keys, but not those that move off it.
  const bool moves = Key == VK_RETURN || Key == VK_TAB || (Key >= VK_LEFT && Key <= VK_DOWN);
  if (CursorCellLocked() && Key != 0 && !moves) {
    SetOptions(Options() - TGridOptions{goEditing});
    Key = 0;
    return;
  }
  // The old selection is kept so its cells and headings are repainted along with the new ones.
  const TGridRect before = Selection();
  TCustomGrid::KeyDown(Key, Shift);
  ChangedSelection();
  DisplayCellCursor(Selection().Left, Selection().Top);
  InvalidateSelectionLook(before);
  InvalidateSelectionLook(Selection());
}

void TNTabEd::InvalidateSelectionLook(const TGridRect& Sel) {
  // The cells with their headings (bold at the cursor) and the corner's read-out.
  InvalidateCells(Sel);
  // Repaints the heading strips: fixed rows above the selected columns and fixed columns beside
  // the selected rows.
  InvalidateCells({Sel.Left, 0, Sel.Right, FixedRows() - 1});
  InvalidateCells({0, Sel.Top, FixedCols() - 1, Sel.Bottom});
  InvalidateCells({0, 0, 0, 0});
}

// ---- the editing path ---------------------------------------------------------------------------

String TNTabEd::GetEditText(int32_t ACol, int32_t ARow) {
  // Categories are given as the bare ID or integer k, without CellText's "<scale>:" prefix, so
  // SetEditText can parse the text back. OnGetEditText may still rewrite it.
  const int32_t c = ACol - FColOffset, r = ARow - FRowOffset;
  const auto scale = Data->MScaleType(c);
  const double v = Data->GetElem(c, r);
  std::string text;
  int64_t k;
  if ((scale == stNominal || scale == stOrdinal) && CategoryOf(v, k)) {
    if (k >= 1 && k <= Qel_datatable::MaxNominalIDs) text = Data->NominalID(c, static_cast<int32_t>(k));
    if (text.empty()) text = std::to_string(k);
  } else {
    text = Qel_stringl::FormatData(v, FNumWidth, Precision(c));
  }
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, text);
  return text;
}

void TNTabEd::SetEditText(int32_t ACol, int32_t ARow, const String& Value) {
  const int32_t c = ACol - FColOffset, r = ARow - FRowOffset;
  const auto scale = Data->MScaleType(c);
  auto accept = [&](double v) {
    Data->SetElem(c, r, v);
    Data->SetCellState(c, r, Data->GetCellState(c, r) & ~uint8_t{0x03});
  };
  auto refuse = [&] { Data->SetCellState(c, r, Data->GetCellState(c, r) | 0x01); };
  // A matching ID stores its ordinal and resets the state to 0, which clears the marks as well. A
  // decimal integer goes through accept, which clears only bits 0x03. Anything else sets bit 0x01
  // and keeps the old value.
  if (scale == stNominal || scale == stOrdinal) {
    const int32_t k = Data->OrdinalOfNominalID(c, Value, true);
    Integer n = 0;
    if (k > 0) {
      Data->SetElem(c, r, k);
      Data->SetCellState(c, r, 0);
    } else if (Qel_math1::IsValidDecInt(Value) && TryStrToInt(Value, n)) {
      accept(n);
    } else {
      refuse();
    }
  } else {
    // Commas become points and blanks are stripped before parsing, so " 3,5" is read as 3.5.
    const std::string text = Qel_stringl::StripLTBlanks(Qel_stringl::ReplaceCharInString(Value, ',', '.'));
    double v = 0;
    if (TryStrToFloat(text, v))
      accept(v);
    else
      refuse();
  }
  Invalidate();
  TCustomGrid::SetEditText(ACol, ARow, Value);
  if (OnSetEditText) OnSetEditText(this, ACol, ARow, Value);
}

// Nominal and ordinal columns edit through a pick list; others use a plain editor.
TEditStyle TNTabEd::GetEditStyle(int32_t ACol, int32_t) {
  const auto scale = Data->MScaleType(ACol - FColOffset);
  return scale == stNominal || scale == stOrdinal ? esPickList : esSimple;
}

// The list editor shows FDropdownCount rows and fetches its items per column when it drops down.
TInplaceEdit* TNTabEd::CreateEditor() {
  auto* e = new TInplaceEditList(this);
  e->SetDropDownRows(FDropdownCount);
  e->OnGetPickListitems = [this](int32_t ACol, int32_t, TStrings* Items) { ColumnsGetPickListItems(ACol, Items); };
  return e;
}

// The list is cleared first, so a column outside Data gets an empty list. Empty IDs are skipped,
// so with IDs only at 1 and 3 the list holds two items.
void TNTabEd::ColumnsGetPickListItems(int32_t ACol, TStrings* Items) {
  Items->Clear();
  const int32_t c = ACol - FColOffset;
  if (c < 1 || c > Data->NrOfColumns()) return;
  for (int32_t k = 1; k <= Qel_datatable::MaxNominalIDs; ++k) {
    const std::string id = Data->NominalID(c, k);
    if (!id.empty()) Items->Add(id);
  }
}

void TNTabEd::FontChanged() {
  TCustomGrid::FontChanged();
  // The canvas font is refreshed from the control, so the read-out and the cells draw with the new
  // font.
  Canvas()->Font()->Assign(Font());
  Invalidate();
}

}  // namespace Qel_ntabed
