// The grid's in-place editors: the plain one-line editor and the one with a pick list.
#include <algorithm>

#include "platform/plat_controls/internal/surface.h"
#include "platform/plat_controls/internal/textedit.h"
#include "platform/plat_controls/grids.h"

namespace plat {

namespace {
// The caret stops of the editor's text, measured with the canvas's font.
ctl::TLineStops Stops(TCanvas* C, const String& S) {
  // Measures the whole string from byte 0, so each stop's X is relative to the start of the text
  // and not to the control. Callers add the 2-pixel margin and FScrollX themselves.
  return ctl::MeasureLine(S, 0, static_cast<Integer>(S.size()),
                          [&](const String& Piece) { return C->TextWidth(Piece); });
}
}  // namespace

// FEdit holds the text, the caret and the selection. This control measures, paints and routes keys
// and mouse around it.
TInplaceEdit::TInplaceEdit(TComponent* AOwner) : TCustomControl(AOwner), FEdit(std::make_unique<ctl::TTextEditor>()) {
  // The owner is taken as the grid. With any other owner FGrid stays null, and the navigation
  // keys, Enter, Esc and the commit on exit go nowhere.
  FGrid = dynamic_cast<TCustomGrid*>(AOwner);
  // Kept out of the tab order, so Tab moves between cells through the grid rather than onto the
  // editor.
  SetTabStop(false);
  SetColor(clWindow);
}

TInplaceEdit::~TInplaceEdit() = default;

const String& TInplaceEdit::Text() const { return FEdit->Text(); }
Integer TInplaceEdit::SelStart() const { return FEdit->SelStart(); }
Integer TInplaceEdit::SelLength() const { return FEdit->SelLength(); }

// The caret goes to the end: SetText("abc") leaves SelStart at 3. Modified is cleared, so a text
// left untouched is not handed on as an edit.
void TInplaceEdit::SetText(const String& Value) {
  FEdit->SetText(Value);
  FEdit->SetSelStart(static_cast<Integer>(Value.size()));
  FModified = false;
  Invalidate();
}

// The text is cleared first and the value then fed in as typing, so an unfinished trailing
// character waits for the next typed bytes. Modified is set last because SetText cleared it.
void TInplaceEdit::TypeText(const String& Value) {
  SetText("");
  FEdit->Type(Value);
  FModified = true;
}

void TInplaceEdit::SetSelStart(Integer Value) {
  FEdit->SetSelStart(Value);
  Invalidate();
}

// The font is assigned first so the stops match what Paint draws. The visible width leaves out the
// button and the 2-pixel margin on each side.
void TInplaceEdit::ShowCaret() {
  Canvas()->Font()->Assign(Font());
  const ctl::TLineStops stops = Stops(Canvas(), FEdit->Text());
  FScrollX = ctl::ScrollToShow(FScrollX, stops.XOf(FEdit->Caret()), Width() - ButtonWidth() - 4, stops.Width());
}

// Turns a control X into a text X: minus the 2-pixel margin, plus the scroll. With X 50 and
// FScrollX 30, that is 78 pixels into the text.
Integer TInplaceEdit::PosAt(Integer X) {
  ShowCaret();
  return Stops(Canvas(), FEdit->Text()).Nearest(X - 2 + FScrollX);
}

// Uses the same mapping as PosAt but gives the character under the point rather than the nearest
// gap, as the double-click word selection needs.
Integer TInplaceEdit::CharAt(Integer X) {
  ShowCaret();
  return Stops(Canvas(), FEdit->Text()).CharAt(X - 2 + FScrollX);
}

void TInplaceEdit::Paint() {
  // Brings FScrollX up to date before the text origin is worked out from it.
  ShowCaret();
  TCanvas* cv = Canvas();
  cv->Font()->Assign(Font());
  const String& t = FEdit->Text();
  const ctl::TLineStops stops = Stops(cv, t);
  // The text origin is the margin shifted by the scroll. With FScrollX 30 the text starts at -28,
  // and TextRect cuts off its head.
  const Integer left = 2 - FScrollX;
  cv->Brush()->SetStyle(bsSolid);
  cv->Brush()->SetColor(Color());
  // The text is clipped to the area left of the button.
  const TRect text{0, 0, Width() - ButtonWidth(), Height()};
  cv->TextRect(text, left, 1, t);
  // The selection or the caret is drawn only while focused; an unfocused editor shows plain text.
  if (Focused() && FEdit->SelLength() > 0) {
    // The selection, drawn again in the highlight colours.
    const Integer s0 = FEdit->SelStart(), s1 = s0 + FEdit->SelLength();
    const Integer x0 = left + stops.XOf(s0), x1 = left + stops.XOf(s1);
    cv->Brush()->SetColor(clHighlight);
    cv->Font()->SetColor(clHighlightText);
    // The highlight rectangle is one line high and is intersected with the text area, so a
    // selection past the right edge never paints over the button.
    cv->TextRect(ctl::Intersect(TRect{x0, 1, x1, 1 + cv->TextHeight("Ag")}, text), x0, 1, FEdit->SelText());
  } else if (Focused()) {
    const Integer x = left + stops.XOf(FEdit->Caret());
    cv->Pen()->SetColor(cv->Font()->Color());
    cv->MoveTo(x, 1);
    // Goes down to at least y 2, so a very short editor still shows a stroke.
    cv->LineTo(x, std::max<Integer>(2, Height() - 1));
  }
  PaintButton();
}

void TInplaceEdit::KeyDown(Word& Key, TShiftState Shift) {
  // The base runs first; if it zeroed Key, case 0 ends the handling.
  TCustomControl::KeyDown(Key, Shift);
  switch (Key) {
    case 0:
      return;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_TAB:
      // Moving to another cell is the grid's business (it commits the text first).
      if (FGrid != nullptr) FGrid->KeyDown(Key, Shift);
      return;
    default:
      break;
  }
  // A snapshot of the selection, so that a key which only moves the caret still repaints.
  const Integer start = FEdit->SelStart(), length = FEdit->SelLength(), caret = FEdit->Caret();
  const ctl::TTextEditor::TResult r = FEdit->KeyDown(Key, Shift);
  if (r.Changed) FModified = true;
  if (r.Changed || start != FEdit->SelStart() || length != FEdit->SelLength() || caret != FEdit->Caret()) Invalidate();
  // A key the text editor used is zeroed so nothing else acts on it.
  if (r.Handled) Key = 0;
}

void TInplaceEdit::KeyPress(char& Key) {
  TCustomControl::KeyPress(Key);
  // Enter and Esc (27) go to the grid to commit or drop the edit. Key is then zeroed so they are
  // not also taken as characters.
  if (Key == '\r' || Key == 27) {
    if (FGrid != nullptr) FGrid->KeyPress(Key);
    Key = 0;
  } else if (Key != 0 && FEdit->Char(static_cast<unsigned char>(Key)).Changed) {
    FModified = true;
    Invalidate();
  }
}

void TInplaceEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Clicks on the button area are left to a descendant's MouseDown.
  if (Button == mbLeft && X < Width() - ButtonWidth()) {
    const bool hadFocus = Focused();
    // Focus is read before SetFocus, so a Shift+click that first gives the focus only places the
    // caret.
    if (!hadFocus && CanFocus()) SetFocus();
    if (Shift.Contains(ssDouble)) {
      const auto [a, b] = ctl::WordAt(FEdit->Text(), CharAt(X));
      FEdit->Select(a, b);
    } else {
      FEdit->MoveCaret(PosAt(X), Shift.Contains(ssShift) && hadFocus);
    }
    // A double-click does not start a drag, so a following move cannot shrink the word it
    // selected.
    FDragging = !Shift.Contains(ssDouble);
    Invalidate();
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TInplaceEdit::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  // Any move without the left button ends the drag, so a missed release cannot leave it running.
  if (FDragging && Shift.Contains(ssLeft)) {
    FEdit->MoveCaret(PosAt(X), true);
    Invalidate();
  } else {
    FDragging = false;
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TInplaceEdit::DoExit() {
  FDragging = false;
  FEdit->ForgetTyping();
  TCustomControl::DoExit();
  // Losing the focus commits the edit (unless the grid is closing it already).
  if (FGrid != nullptr) FGrid->HideEditor();
}

void TInplaceEdit::WndProc(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    // The editor wants Tab exactly when the grid asks for it. Arrows and characters are always
    // wanted, and Tab then reaches KeyDown, which hands it to the grid.
    LRESULT grid = FGrid != nullptr ? FGrid->Perform(WM_GETDLGCODE, 0, 0) : 0;
    Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (grid & DLGC_WANTTAB);
    return;
  }
  TCustomControl::WndProc(Message);
}

// ---- the pick list ---------------------------------------------------------------------------

// The dropped list: a child of the grid under the editor's cell. It never takes the focus;
// the editor keeps the keys and chooses through it.
class TInplaceEditList::TPickListBox : public TCustomControl {
 public:
  explicit TPickListBox(TInplaceEditList* AEditor) : TCustomControl(nullptr), FEditor(AEditor) { SetColor(clWindow); }
  // Unhooks from the editor so its FListBox does not point at a freed box, and withdraws the box
  // from the host's popups.
  ~TPickListBox() override {
    if (FEditor != nullptr) FEditor->FListBox = nullptr;
    if (ctl::Host().Windows != nullptr) ctl::Host().Windows->HidePopup(this);
  }
  Integer ItemHeight() {
    Canvas()->Font()->Assign(Font());
    // One line per item: the text height plus 2 pixels, so 15-pixel text gives 17.
    return Canvas()->TextHeight("Ag") + 2;
  }
  Integer TopIndex = 0;
  TInplaceEditList* FEditor;

 protected:
  void Paint() override {
    TCanvas* cv = Canvas();
    const Integer ih = ItemHeight();
    TStrings* items = FEditor->PickList();
    for (Integer i = TopIndex; i < items->Count(); ++i) {
      // Below a 1-pixel border, item i sits at 1+(i-TopIndex)*ih. The loop stops at the first item
      // that starts below the bottom.
      const Integer y = 1 + (i - TopIndex) * ih;
      if (y >= Height()) break;
      const bool chosen = i == FEditor->ItemIndex();
      cv->Font()->Assign(Font());
      cv->Font()->SetColor(chosen ? clHighlightText : clWindowText);
      cv->Brush()->SetColor(chosen ? clHighlight : clWindow);
      cv->TextRect({1, y, Width() - 1, y + ih}, 3, y + 1, items->Strings(i));
    }
    cv->Brush()->SetColor(clBlack);
    cv->FrameRect(ClientRect());
  }
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    // The inverse of Paint's layout; max guards the division. With Y 40, ih 17 and TopIndex 2,
    // this gives 2+39/17 = 4.
    const Integer i = TopIndex + (Y - 1) / std::max<Integer>(1, ItemHeight());
    // A click below the last item is ignored; a hit closes the list and takes that line.
    if (i >= 0 && i < FEditor->PickList()->Count()) {
      FEditor->FItemIndex = i;
      FEditor->CloseUp(true);
    }
  }
};

TInplaceEditList::TInplaceEditList(TComponent* AOwner)
    : TInplaceEdit(AOwner), FPickList(std::make_unique<TStringList>()) {}

// FEditor is cleared first so the box's destructor does not write into this editor while it is
// being destroyed.
TInplaceEditList::~TInplaceEditList() {
  if (FListBox != nullptr) {
    FListBox->FEditor = nullptr;
    delete FListBox;
  }
}

void TInplaceEditList::SetEditStyle(TEditStyle Value) {
  if (Value == FEditStyle) return;
  // An open list is closed without taking its choice before the style changes.
  if (FListVisible) CloseUp(false);
  FEditStyle = Value;
  Invalidate();
}

Integer TInplaceEditList::ButtonWidth() const {
  // The button is 16 pixels wide at most, and never more than half the editor, so a narrow editor
  // keeps room for text.
  return FEditStyle == esSimple ? 0 : std::min<Integer>(16, Width() / 2);
}

void TInplaceEditList::PaintButton() {
  const Integer bw = ButtonWidth();
  if (bw == 0) return;
  TCanvas* cv = Canvas();
  const TRect b{Width() - bw, 0, Width(), Height()};
  cv->Brush()->SetColor(clBtnFace);
  cv->FillRect(b);
  cv->Brush()->SetColor(clBtnShadow);
  cv->FrameRect(b);
  // A small downward triangle in the middle of the button.
  const Integer cx = b.Left + bw / 2, cy = Height() / 2;
  cv->Pen()->SetColor(clBlack);
  // Four rows that narrow by two pixels each, from y cy-1 down, form the triangle.
  for (Integer i = 0; i < 4; ++i) {
    cv->MoveTo(cx - 3 + i, cy - 1 + i);
    cv->LineTo(cx + 4 - i, cy - 1 + i);
  }
}

void TInplaceEditList::DropDown() {
  // Drops only with the pick-list style, only when closed, and only with a grid to name the cell.
  if (FEditStyle != esPickList || FListVisible || FGrid == nullptr) return;
  // The list is refilled on every drop so it follows the current cell. The choice starts on the
  // line equal to the text, or -1 when none is.
  FPickList->Clear();
  if (OnGetPickListitems) OnGetPickListitems(FGrid->Col(), FGrid->Row(), FPickList.get());
  FItemIndex = FPickList->IndexOf(Text());
  const bool desktop = ctl::Host().Windows != nullptr;
  if (FListBox == nullptr) {
    // Made once and then reused.
    FListBox = new TPickListBox(this);
    FListBox->SetParent(FGrid);
  }
  if (desktop) {
    // On the desktop the list is a window of its own below the cell, not cut off by the grid.
    FListBox->SetParent(nullptr);
    FListBox->SetFont(FGrid->Font());
  }
  const Integer ih = FListBox->ItemHeight();
  // One row at least, even for an empty list. With 20 items and DropDownRows 8: 8 rows, and h =
  // 8*ih + 2 for the border.
  const Integer rows = std::max<Integer>(1, std::min(FDropDownRows, FPickList->Count()));
  const Integer h = rows * ih + 2;
  Integer top = Top() + Height();
  // Opens below the cell unless it would pass the grid's bottom and there is room above.
  if (top + h > FGrid->ClientHeight() && Top() - h >= 0) top = Top() - h;
  // Shows the choice without empty rows at the end. With 20 items, 8 rows and choice 17:
  // min(17,12) = 12. With no choice, 0.
  FListBox->TopIndex = std::max<Integer>(0, std::min(FItemIndex, FPickList->Count() - rows));
  if (desktop) {
    // On the desktop it is placed at the screen point of the editor's bottom-left. Dismissing it
    // through the host closes it without taking the choice.
    const TPoint at = ClientToScreen({0, Height()});
    FListBox->SetBounds(at.X, at.Y, std::max<Integer>(Width(), 40), h);
    FListBox->Show();
    FListVisible = true;
    ctl::Host().Windows->ShowPopup(FListBox, at, [this] { CloseUp(false); });
    return;
  }
  FListBox->SetBounds(Left(), top, std::max<Integer>(Width(), 40), h);
  FListBox->Show();
  FListVisible = true;
  FListBox->Invalidate();
}

void TInplaceEditList::CloseUp(bool Accept) {
  if (!FListVisible) return;
  // The flag is cleared first, so a nested CloseUp returns at once.
  FListVisible = false;
  if (FListBox != nullptr) FListBox->Hide();
  if (FListBox != nullptr && ctl::Host().Windows != nullptr) ctl::Host().Windows->HidePopup(FListBox);
  // The chosen line goes in through TypeText, so it counts as modified and is committed like typed
  // text.
  if (Accept && FItemIndex >= 0 && FItemIndex < FPickList->Count()) TypeText(FPickList->Strings(FItemIndex));
}

void TInplaceEditList::KeyDown(Word& Key, TShiftState Shift) {
  // F4 or Alt+Down toggles the list; closing it this way takes the choice.
  if (FEditStyle == esPickList && (Key == VK_F1 + 3 || (Key == VK_DOWN && Shift.Contains(ssAlt)))) {
    if (FListVisible)
      CloseUp(true);
    else
      DropDown();
    Key = 0;
    return;
  }
  if (FListVisible && (Key == VK_UP || Key == VK_DOWN)) {
    const Integer n = FPickList->Count();
    if (n > 0) {
      // Clamped to the list: from -1, both Down and Up give 0.
      FItemIndex = std::max<Integer>(0, std::min<Integer>(n - 1, FItemIndex + (Key == VK_DOWN ? 1 : -1)));
      const Integer rows = std::max<Integer>(1, std::min(FDropDownRows, n));
      // TopIndex moves only as far as needed to keep the choice among the shown rows.
      if (FItemIndex < FListBox->TopIndex) FListBox->TopIndex = FItemIndex;
      if (FItemIndex >= FListBox->TopIndex + rows) FListBox->TopIndex = FItemIndex - rows + 1;
      FListBox->Invalidate();
    }
    Key = 0;
    return;
  }
  TInplaceEdit::KeyDown(Key, Shift);
}

void TInplaceEditList::KeyPress(char& Key) {
  // While the list is dropped, Enter takes the choice and Esc closes without it; neither reaches
  // the grid.
  if (FListVisible && (Key == '\r' || Key == 27)) {
    CloseUp(Key == '\r');
    Key = 0;
    return;
  }
  TInplaceEdit::KeyPress(Key);
}

void TInplaceEditList::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TInplaceEdit::MouseDown(Button, Shift, X, Y);
  // After the base has placed the focus, a click on the button toggles the list. Closing it this
  // way leaves the choice untaken.
  if (Button == mbLeft && ButtonWidth() > 0 && X >= Width() - ButtonWidth()) {
    if (FListVisible)
      CloseUp(false);
    else
      DropDown();
  }
}

void TInplaceEditList::DoExit() {
  // The list closes without its choice before the base commits, so an untaken choice never reaches
  // the text.
  CloseUp(false);
  TInplaceEdit::DoExit();
}

}  // namespace plat
