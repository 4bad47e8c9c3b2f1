// TNTabEd: the built-in popup menus, opening them with the mouse, and the heading and
// comment editors.
#include <algorithm>
#include <cmath>

#include "platform/plat_math.h"
#include "platform/plat_sysutils.h"
#include "qelcontrols/Qel_ntabed/TNTabEd.h"
#include "qelcontrols/internal/resources.h"
#include "qelcore/Qel_stringl.h"

namespace Qel_ntabed {

using namespace plat;

namespace {

// Builds two popup menus, one for data cells and one for heading cells, and handles the mouse
// press that opens them together with the in-place heading and comment editors. Items are enabled
// from bit masks, bit k of FPopupDMask for data item k and bit k of FPopupHMask for heading item
// k, with read-only state and clipboard availability applied when a menu opens. MouseDown stores
// LastClickedCell, which the heading commands and the heading editor later read to find their row
// or column. The two editors are closed by Enter, which stores, or Esc, which drops, and also by a
// click on the table or by losing the keyboard.
constexpr size_t MaxCaption = 50;
// Background of the comment corner and the comment editor.
constexpr TColor CommentBack = 0x808000;

// Creates an item without owner, names it and appends it under Parent.
TMenuItem* AddItem(TMenuItem* Parent, const std::string& Name, const std::string& Caption) {
  auto* item = new TMenuItem(nullptr);
  item->SetName(Name);
  item->SetCaption(Caption);
  Parent->Add(item);
  return item;
}

// The cast keeps a negative mask from shifting in sign bits; example: Mask 0x21 gives 1 for k 0
// and 5.
bool Bit(int32_t Mask, int k) { return (static_cast<uint32_t>(Mask) >> k) & 1u; }

// Closed by its own keys, the heading or comment editor hands the keyboard to the table, as
// the cell editor does; closed by losing it, it leaves the keyboard where it went.
void GiveKeysBack(TNTabEd* Table, TWinControl* Editor) {
  // Only when the editor still has the keyboard, so a loss of focus elsewhere is not undone.
  if (Editor->Focused() && Table->CanFocus()) Table->SetFocus();
}

}  // namespace

void TNTabEd::BuildPopupMenus() {
  using Cmd = void (TNTabEd::*)(TObject*);
  auto bind = [this](TMenuItem* item, Cmd cmd) { item->OnClick = [this, cmd](TObject* S) { (this->*cmd)(S); }; };

  FPopupD = new TPopupMenu(nullptr);
  FPopupD->SetName("PopupDTAction");
  FPopupD->SetAlignment(paLeft);
  FPopupD->OnPopup = [this](TObject* S) { UpdateDataMenu(S); };
  static const char* const dCaptions[12] = {"Mark as type A", "Mark as type B",
                                            "Unmark type A",  "Unmark type B",
                                            "Unmark All",     "Clear",
                                            "Copy",           "Paste",
                                            "Data Read-Only", "Extract from Clipboard",
                                            "Select All",     "Toggle Empty State"};
  // Items 0 to 3 are submenu parents for mark A, mark B, unmark A and unmark B; they get no click
  // handler.
  for (int k = 0; k < 12; ++k) FDItems[k] = AddItem(FPopupD->Items(), "DIt" + std::to_string(k + 1), dCaptions[k]);
  static const char* const subNames[4] = {"M1It", "M2It", "U1It", "U2It"};
  static const char* const subCaptions[4] = {"Range", "Column", "Row", "All"};
  static const Cmd subCmds[4][4] = {{&TNTabEd::PopupMenuClickMarkARange, &TNTabEd::PopupMenuClickMarkAColumn,
                                     &TNTabEd::PopupMenuClickMarkARow, &TNTabEd::PopupMenuClickMarkAAll},
                                    {&TNTabEd::PopupMenuClickMarkBRange, &TNTabEd::PopupMenuClickMarkBColumn,
                                     &TNTabEd::PopupMenuClickMarkBRow, &TNTabEd::PopupMenuClickMarkBAll},
                                    {&TNTabEd::PopupMenuClickUnMarkARange, &TNTabEd::PopupMenuClickUnMarkAColumn,
                                     &TNTabEd::PopupMenuClickUnMarkARow, &TNTabEd::PopupMenuClickUnMarkAAll},
                                    {&TNTabEd::PopupMenuClickUnMarkBRange, &TNTabEd::PopupMenuClickUnMarkBColumn,
                                     &TNTabEd::PopupMenuClickUnMarkBRow, &TNTabEd::PopupMenuClickUnMarkBAll}};
  for (int m = 0; m < 4; ++m)
    for (int i = 0; i < 4; ++i) {
      FSubItems[m][i] = AddItem(FDItems[m], subNames[m] + std::to_string(i + 1), subCaptions[i]);
      bind(FSubItems[m][i], subCmds[m][i]);
    }
  static const Cmd dCmds[8] = {&TNTabEd::PopupMenuClickUnMarkAll, &TNTabEd::PopupMenuClickClear,
                               &TNTabEd::PopupMenuClickCopy,      &TNTabEd::PopupMenuClickPaste,
                               &TNTabEd::PopupMenuClickEdit,      &TNTabEd::PopupMenuClickExtClip,
                               &TNTabEd::PopupMenuClickSelAll,    &TNTabEd::PopupMenuClickEmptyCells};
  // Only items 4 to 11 take their state from the mask here; the submenu parents stay enabled until
  // SetPopupDMask is called.
  for (int k = 4; k < 12; ++k) {
    bind(FDItems[k], dCmds[k - 4]);
    FDItems[k]->SetEnabled(Bit(FPopupDMask, k));
  }
  // Paste stays off until UpdateDataMenu finds a copy available.
  FDItems[7]->SetEnabled(false);  // nothing to paste yet

  FPopupH = new TPopupMenu(nullptr);
  FPopupH->SetName("PopupHTAction");
  FPopupH->SetAlignment(paLeft);
  static const char* const hCaptions[5] = {"Edit Heading", "Change Precision", "Select..", "Insert..", "Delete.."};
  for (int k = 0; k < 5; ++k) FHItems[k] = AddItem(FPopupH->Items(), "HIt" + std::to_string(k + 1), hCaptions[k]);
  bind(FHItems[0], &TNTabEd::PopupMenuClickChangeID);
  bind(FHItems[1], &TNTabEd::PopupMenuClickPrecision);
  // Items 2 to 4 start with the column commands; OpenHeadingMenu rebinds them for the clicked
  // heading.
  bind(FHItems[2], &TNTabEd::PopupMenuClickSelectCol);
  bind(FHItems[3], &TNTabEd::PopupMenuClickInsertCol);
  bind(FHItems[4], &TNTabEd::PopupMenuClickDeleteCol);
}

// ---- masks and captions -------------------------------------------------------------------

void TNTabEd::SetPopupDMask(int32_t Value) {
  FPopupDMask = Value;
  // Unlike construction, this covers all 12 items including the submenu parents.
  for (int k = 0; k < 12; ++k) FDItems[k]->SetEnabled(Bit(Value, k));
  ChangedSetup();
}

void TNTabEd::SetPopupHMask(int32_t Value) {
  FPopupHMask = Value;
  for (int k = 0; k < 5; ++k) FHItems[k]->SetEnabled(Bit(Value, k));
  ChangedSetup();
}

std::string TNTabEd::PopupDCaptions(int32_t ix) const {
  // Indices are 1-based; captions come back cut to 50 characters.
  return ix >= 1 && ix <= 12 ? FDItems[ix - 1]->Caption().substr(0, MaxCaption) : std::string();
}

void TNTabEd::SetPopupDCaptions(int32_t ix, const std::string& Value) {
  if (ix >= 1 && ix <= 12) FDItems[ix - 1]->SetCaption(Value.substr(0, MaxCaption));
}

std::string TNTabEd::PopupHCaptions(int32_t ix) const {
  return ix >= 1 && ix <= 5 ? FHItems[ix - 1]->Caption().substr(0, MaxCaption) : std::string();
}

void TNTabEd::SetPopupHCaptions(int32_t ix, const std::string& Value) {
  if (ix >= 1 && ix <= 5) FHItems[ix - 1]->SetCaption(Value.substr(0, MaxCaption));
}

std::string TNTabEd::PopupMCaptions(int32_t ix) const {
  return ix >= 1 && ix <= 4 ? FSubItems[0][ix - 1]->Caption().substr(0, MaxCaption) : std::string();
}

void TNTabEd::SetPopupMCaptions(int32_t ix, const std::string& Value) {
  if (ix < 1 || ix > 4) return;
  // One caption goes to the same item of both mark submenus; the getter reads mark A's.
  for (int m : {0, 1}) FSubItems[m][ix - 1]->SetCaption(Value.substr(0, MaxCaption));
}

std::string TNTabEd::PopupUCaptions(int32_t ix) const {
  return ix >= 1 && ix <= 4 ? FSubItems[2][ix - 1]->Caption().substr(0, MaxCaption) : std::string();
}

void TNTabEd::SetPopupUCaptions(int32_t ix, const std::string& Value) {
  if (ix < 1 || ix > 4) return;
  for (int m : {2, 3}) FSubItems[m][ix - 1]->SetCaption(Value.substr(0, MaxCaption));
}

// ---- opening the menus ---------------------------------------------------------------------

void TNTabEd::UpdateDataMenu(TObject*) {
  // Paste needs a copy, mask bit 7 and an editable table.
  FDItems[7]->SetEnabled(FDataCopyAvail && Bit(FPopupDMask, 7) && !FReadOnly);
  // The mask still rules: a command the application took away stays away.
  FDItems[5]->SetEnabled(!FReadOnly && Bit(FPopupDMask, 5));
  FDItems[9]->SetEnabled(!FReadOnly && Bit(FPopupDMask, 9));
}

void TNTabEd::InvertCell(TGridCoord Cell) {
  const TRect rc = CellRect(Cell.X, Cell.Y);
  // A cell with no visible area is skipped.
  if (rc.Width() <= 0 || rc.Height() <= 0) return;
  TCanvas* cv = Canvas();
  const TPenMode mode = cv->Pen()->Mode();
  // The pen inverts what lies under the outline; the earlier pen mode is put back afterwards.
  cv->Pen()->SetMode(pmNot);
  cv->Brush()->SetStyle(bsSolid);
  cv->Rectangle(rc);
  cv->Pen()->SetMode(mode);
}

void TNTabEd::OpenHeadingMenu(TGridCoord Cell) {
  // A column heading lies right of the fixed columns; anything else reaching here is a row
  // heading.
  const bool colHead = Cell.X > FColOffset;
  // Precision only applies to columns; with the mask bit clear the item keeps the state
  // SetPopupHMask gave it.
  if (Bit(FPopupHMask, 1)) FHItems[1]->SetEnabled(colHead);
  FHItems[2]->SetEnabled(Bit(FPopupHMask, 2));
  FHItems[3]->SetEnabled(Bit(FPopupHMask, 3) && !FReadOnly);
  FHItems[4]->SetEnabled(Bit(FPopupHMask, 4) && !FReadOnly);
  using Cmd = void (TNTabEd::*)(TObject*);
  // Example: grid cell (3,0) with FColOffset 1 is a column heading, so items 2 to 4 become Select,
  // Insert and Delete Column.
  const Cmd cmds[3] = {colHead ? &TNTabEd::PopupMenuClickSelectCol : &TNTabEd::PopupMenuClickSelectRow,
                       colHead ? &TNTabEd::PopupMenuClickInsertCol : &TNTabEd::PopupMenuClickInsertRow,
                       colHead ? &TNTabEd::PopupMenuClickDeleteCol : &TNTabEd::PopupMenuClickDeleteRow};
  static const char* const verbs[3] = {"Select ", "Insert ", "Delete "};
  for (int i = 0; i < 3; ++i) {
    FHItems[2 + i]->SetCaption(std::string(verbs[i]) + (colHead ? "Column" : "Row"));
    const Cmd cmd = cmds[i];
    FHItems[2 + i]->OnClick = [this, cmd](TObject* S) { (this->*cmd)(S); };
  }
  FHeadCell = Cell;
  InvertCell(Cell);
  if (OnBeforePopup) OnBeforePopup(this, FPopupH);
  const TRect rc = CellRect(Cell.X, Cell.Y);
  // Kept so PopupMenuClickPrecision can reopen the menu at the same spot.
  FHeadPopupAt = ClientToScreen({rc.Left + 20, rc.Top + 20});
  FPopupH->SetPopupComponent(this);
  FPopupH->Popup(FHeadPopupAt.X, FHeadPopupAt.Y);
}

void TNTabEd::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (FCommentMMActive) {
    // While the comment editor is open a press only records the cell; menus and editing are not
    // handled.
    LastClickedCell = MouseCoord(X, Y);
    // The corner drops the comment as Esc does; it goes before the grid takes the
    // keyboard, whose loss would store it.
    if (LastClickedCell == TGridCoord{0, 0}) {
      char esc = 27;
      CommentKeyPress(FCommentMM, esc);
    }
    TCustomGrid::MouseDown(Button, Shift, X, Y);
    return;
  }
  // A press on the table closes the heading editor and keeps the typed heading, as losing
  // the keyboard does; the press then counts as usual, so the keys after it go to the table.
  if (FNameEdActive) {
    char enter = '\r';
    NameEdKeyPress(FNameEd, enter);
  }
  // The previous press point gives the cell clicked before this one.
  PrevClickedCell = MouseCoord(LastMousePoint.X, LastMousePoint.Y);
  LastClickedCell = MouseCoord(X, Y);
  // Moving to another cell turns editing off, so a first click only selects; a second click on the
  // same cell turns it back on further down.
  if (PrevClickedCell != LastClickedCell) SetOptions(Options() - TGridOptions{goEditing});
  TCustomGrid::MouseDown(Button, Shift, X, Y);
  Invalidate();
  // Presses on or beyond the border are ignored from here on and do not update LastMousePoint.
  if (X <= 0 || X >= Width() || Y <= 0 || Y >= Height()) return;
  LastMousePoint = {X, Y};
  const TGridCoord cell = LastClickedCell;
  if (cell.X < 0 || cell.Y < 0) return;
  // The built-in menus only open when no PopupMenu is assigned and FBlockIntPopup is off.
  const bool internalMenu = PopupMenu() == nullptr && !FBlockIntPopup;
  if (cell.X > FColOffset && cell.Y > FRowOffset) {
    const int32_t c = cell.X - FColOffset, r = cell.Y - FRowOffset;
    if (cell == PrevClickedCell && !FReadOnly) SetOptions(Options() + TGridOptions{goEditing});
    // Locked cells and a read-only table are never edited, whatever the click sequence.
    if ((Data->GetCellState(c, r) & csLocked) || FReadOnly) SetOptions(Options() - TGridOptions{goEditing});
    if (Button == mbRight && internalMenu) {
      TBitmap box;
      // The read-only item shows a ticked or an empty box for the current state.
      LoadBitmapResource(&box, qelcontrols_internal::ResourceModule, FReadOnly ? "CHECKEDBOX" : "EMPTYBOX");
      FDItems[8]->SetBitmap(&box);
      if (OnBeforePopup) OnBeforePopup(this, FPopupD);
      const TPoint at = ClientToScreen({X + 10, Y - 20});
      FPopupD->SetPopupComponent(this);
      FPopupD->Popup(at.X, at.Y);
    } else if (Button == mbLeft) {
      DisplayCellCursor(Selection().Left, Selection().Top);
    }
  } else if (cell == TGridCoord{0, 0}) {
    if (Button == mbRight && !FBlockIntPopup && FCommEdAllowed) OpenCommentEditor();
  } else if ((cell.X > FColOffset || cell.Y > FRowOffset) && Button == mbRight && internalMenu) {
    OpenHeadingMenu(cell);
  }
}

// ---- heading editor ---------------------------------------------------------------------------

void TNTabEd::PopupMenuClickChangeID(TObject*) {
  const TGridCoord cell = LastClickedCell;
  // A column heading is a data column in a heading row, where row 1 is the attribute row when
  // shown; a row heading is the mirror case.
  const bool colHead = cell.X > FColOffset && cell.Y >= 0 && cell.Y <= FRowOffset;
  const bool rowHead = cell.Y > FRowOffset && cell.X >= 0 && cell.X <= FColOffset;
  if ((!colHead && !rowHead) || FNameEd == nullptr) return;
  std::string text;
  if (colHead) {
    const int32_t c = cell.X - FColOffset;
    text = cell.Y == 1 ? std::to_string(ColAttrib(c)) : ColName(c);
  } else {
    const int32_t r = cell.Y - FRowOffset;
    text = cell.X == 1 ? std::to_string(RowAttrib(r)) : RowName(r);
  }
  const TRect rc = CellRect(cell.X, cell.Y);
  FNameEdCell = cell;
  // The editor keeps its size and is placed 30 and 5 in from the cell's corner.
  FNameEd->SetBounds(rc.Left + 30, rc.Top + 5, FNameEd->Width(), FNameEd->Height());
  FNameEd->SetText(text);
  FNameEd->Show();
  FNameEdActive = true;
  if (FNameEd->CanFocus()) FNameEd->SetFocus();
}

void TNTabEd::NameEdKeyPress(TObject*, char& Key) {
  // Any key but Enter or Esc goes on to the editor untouched.
  if (Key != '\r' && Key != 27) return;
  const bool store = Key == '\r';
  Key = 0;
  // Cleared before the keyboard moves, so the OnExit this may cause finds the editor closed and
  // does not store again.
  FNameEdActive = false;
  GiveKeysBack(this, FNameEd);
  FNameEd->Hide();
  Invalidate();
  if (!store) return;
  // The cell saved when the editor opened is used, since LastClickedCell may have changed since.
  const TGridCoord cell = FNameEdCell;
  const std::string text = FNameEd->Text();
  const bool colHead = cell.X > FColOffset;
  const bool attrib = colHead ? cell.Y == 1 : cell.X == 1;
  const int32_t ix = colHead ? cell.X - FColOffset : cell.Y - FRowOffset;
  if (!attrib) {
    // The name setters report ChangedHeading themselves.
    if (colHead)
      SetColName(ix, text);
    else
      SetRowName(ix, text);
    return;
  }
  double v = 0;
  // Text that is not a number, or is NaN, leaves the attribute as it was; valid values are clamped
  // to 0..255 and rounded, so "300" stores 255 and " 12.6" stores 13.
  if (!TryStrToFloat(Qel_stringl::StripLTBlanks(text), v) || std::isnan(v)) return;
  const auto a = static_cast<uint8_t>(plat::Round(std::clamp(v, 0.0, 255.0)));
  if (colHead)
    SetColAttrib(ix, a);
  else
    SetRowAttrib(ix, a);
  // Raised besides the ChangedAttrib the attribute setters raise.
  ChangedHeading();
}

// ---- precision ------------------------------------------------------------------------------------

void TNTabEd::PopupMenuClickPrecision(TObject*) {
  const int32_t c = LastClickedCell.X - FColOffset;
  if (c < 1 || c > Data->NrOfColumns()) return;
  const int32_t d = Precision(c);
  // Each click lowers the decimals by one and -1 wraps to 10: 3, 2, 1, 0, -1, 10, 9 and so on.
  SetPrecision(c, d < 0 ? 10 : d - 1);
  const TGridCoord cell = LastClickedCell;
  InvertCell(cell);
  // The heading menu reopens at its saved spot for further clicks, with the heading cell inverted
  // while it shows.
  FPopupH->Popup(FHeadPopupAt.X, FHeadPopupAt.Y);
  InvertCell(cell);
  ChangedLayout();
}

// ---- comment editor ----------------------------------------------------------------------------

void TNTabEd::DrawCommentCorner() {
  const TRect rc = CellRect(0, 0);
  // Nothing is painted while the corner cell has no width.
  if (rc.Width() <= 0) return;
  TCanvas* cv = Canvas();
  cv->Font()->Assign(Font());
  cv->Font()->SetColor(clWhite);
  cv->Brush()->SetStyle(bsSolid);
  cv->Brush()->SetColor(CommentBack);
  // While the comment editor is open the corner reads "Comment:" in white on the comment colour.
  cv->TextRect(rc, rc.Left + 3, rc.Top + 2, "Comment:");
}

void TNTabEd::OpenCommentEditor() {
  if (FCommentMM == nullptr) return;
  FCommentMMActive = true;
  DrawCommentCorner();
  const int32_t left = TCustomGrid::ColWidths(0);
  // The editor sits right of the row-name column at the top, 80 high, leaving 20 free at the
  // right.
  FCommentMM->SetBounds(left, 0, Width() - left - 20, 80);
  FCommentMM->SetText(Data->Comment());
  FCommentMM->Font()->SetColor(clWhite);
  FCommentMM->SetColor(CommentBack);
  FCommentMM->Show();
  if (FCommentMM->CanFocus()) FCommentMM->SetFocus();
}

void TNTabEd::CommentKeyPress(TObject*, char& Key) {
  if (Key != '\r' && Key != 27) return;
  const bool store = Key == '\r';
  // The key is consumed, so Enter closes the memo rather than starting a new line in it.
  Key = 0;
  FCommentMMActive = false;
  GiveKeysBack(this, FCommentMM);
  FCommentMM->Hide();
  Invalidate();
  // The memo keeps its text while hidden; SetComment strips control characters before storing it.
  if (store) SetComment(FCommentMM->Text());
  // The cell cursor is redrawn at the selection once the editor is gone.
  DisplayCellCursor(Selection().Left, Selection().Top);
}

}  // namespace Qel_ntabed
