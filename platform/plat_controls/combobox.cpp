// The combo box and its dropped list.
#include <algorithm>

#include "platform/plat_controls/internal/surface.h"
#include "platform/plat_controls/internal/textedit.h"
#include "platform/plat_controls/stdctrls.h"

namespace plat {

namespace {
// ButtonWidth is the width of the drop button at the right edge. Paint, EditFace and MouseDown all
// use it, so they agree on where the button starts.
constexpr Integer ButtonWidth = 17;
// F4 is computed from F1, since the function key codes run on in order.
constexpr Word KeyF4 = VK_F1 + 3;

// The match is exact and case-sensitive. With duplicate items the first one wins, and no match
// gives -1.
Integer ExactIndex(const TStrings* Items, const String& S) {
  for (Integer i = 0; i < Items->Count(); ++i)
    if (Items->Strings(i) == S) return i;
  return -1;
}

// Lower folds only ASCII capitals; other bytes stay as they are.
char Lower(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

// The caret stops of the edit part's text, measured with the control's font.
ctl::TLineStops Stops(TCanvas* C, TFont* Font, const String& S) {
  // The canvas takes the control's font, so the measured stops match the text that Paint draws.
  C->Font()->Assign(Font);
  return ctl::MeasureLine(S, 0, static_cast<Integer>(S.size()),
                          [&](const String& Piece) { return C->TextWidth(Piece); });
}
}  // namespace

// The dropped list: a window on the combo box's form, right below the box, that shows
// DropDownCount rows at most (fewer where the desktop has less room for it) and scrolls to
// keep the highlighted row in view.
class TCustomComboBox::TComboList : public TCustomControl {
 public:
  explicit TComboList(TCustomComboBox* Combo) : TCustomControl(Combo), FCombo(Combo) {
    SetColor(clWindow);
    SetVisible(false);
  }
  // The host is told to drop the popup, so it keeps no pointer to a list that is being freed.
  ~TComboList() override {
    if (ctl::Host().Windows != nullptr) ctl::Host().Windows->HidePopup(this);
  }
  String ClassName() const override { return "TComboList"; }

  // TopIndex is the item shown in the first row. ScrollInView and the wheel change it, and
  // ItemsChanged resets it.
  Integer TopIndex = 0;

  // The rows it is made for, and those that its height shows whole.
  Integer Rows() const { return std::max(1, std::min(FCombo->FDropDownCount, FCombo->Items()->Count())); }
  // The 2 pixels of the frame are left out: a height of 50 with rows of 16 shows 3 whole rows.
  Integer ShownRows() const { return std::clamp((Height() - 2) / FCombo->FItemHeight, 1, Rows()); }
  // Y is counted below the 1-pixel frame. With rows of 16 and TopIndex 5, Y = 40 is shown row 2,
  // which is item 7. Above the frame, below the shown rows or past the last item the result is -1.
  Integer RowAt(Integer Y) const {
    const Integer shown = (Y - 1) / FCombo->FItemHeight;
    const Integer row = TopIndex + shown;
    return Y < 1 || shown >= ShownRows() || row >= FCombo->Items()->Count() ? -1 : row;
  }
  // The list scrolls only as far as needed: with TopIndex 0, 4 rows shown and Index 6, TopIndex
  // becomes 3.
  void ScrollInView(Integer Index) {
    if (Index < 0) return;
    if (Index < TopIndex)
      TopIndex = Index;
    else if (Index >= TopIndex + ShownRows())
      TopIndex = Index - ShownRows() + 1;
    Invalidate();
  }

 protected:
  // FDrawCanvas points at the list's canvas while the rows are drawn, and it is put back
  // afterwards, also when drawing throws.
  void Paint() override {
    TCanvas* c = Canvas();
    c->Brush()->SetColor(clWindow);
    c->Pen()->SetColor(clWindowFrame);
    c->Rectangle(ClientRect());
    TCanvas* saved = FCombo->FDrawCanvas;
    FCombo->FDrawCanvas = c;
    try {
      for (Integer i = 0; i < ShownRows() && TopIndex + i < FCombo->Items()->Count(); ++i) {
        const Integer index = TopIndex + i;
        const TRect r{1, 1 + i * FCombo->FItemHeight, Width() - 1, 1 + (i + 1) * FCombo->FItemHeight};
        TOwnerDrawState state;
        // The highlight follows FListIndex, the row the mouse or the keys point at, which is not
        // yet the choice.
        if (index == FCombo->FListIndex) state = state.Include(odSelected).Include(odFocused);
        FCombo->PrepareItem(state);
        FCombo->DrawItem(index, r, state);
      }
    } catch (...) {
      FCombo->FDrawCanvas = saved;
      throw;
    }
    FCombo->FDrawCanvas = saved;
  }
  // Hovering moves only the highlight, and nothing is chosen until the click.
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override {
    const Integer row = RowAt(Y);
    if (row >= 0 && row != FCombo->FListIndex) {
      FCombo->FListIndex = row;
      Invalidate();
    }
    TCustomControl::MouseMove(Shift, X, Y);
  }
  // Click gets no position, so the release point is kept here, before the base class handles the
  // message and leads to Click.
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_LBUTTONUP) FReleaseY = GetYLParam(Message.LParam);
    TCustomControl::WndProc(Message);
  }
  // A click chooses the row it was released on and closes the list.
  void Click() override {
    TCustomControl::Click();
    const Integer row = RowAt(FReleaseY);
    FCombo->SetDroppedDown(false);
    if (row >= 0) FCombo->UserChoose(row);
  }
  // Each WHEEL_DELTA of turn moves one row. last keeps the final page full: with 10 items and 4
  // rows shown, TopIndex stops at 6.
  bool DoMouseWheel(TShiftState, Integer WheelDelta, TPoint) override {
    const Integer last = std::max(0, FCombo->Items()->Count() - ShownRows());
    TopIndex = std::clamp(TopIndex - WheelDelta / WHEEL_DELTA, 0, last);
    Invalidate();
    return true;
  }

 private:
  TCustomComboBox* FCombo;
  Integer FReleaseY = -1;
};

// FDrawCanvas starts on the box's own canvas, and every change to the items goes through
// ItemsChanged.
TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TCustomControl(AOwner), FItems(std::make_unique<TStringList>()), FEdit(std::make_unique<ctl::TTextEditor>()) {
  FDrawCanvas = TCustomControl::Canvas();
  SetBounds(0, 0, 145, 21);
  SetColor(clWindow);
  SetTabStop(true);
  FItems->OnChange = [this](TObject*) { ItemsChanged(); };
}

TCustomComboBox::~TCustomComboBox() {
  // The list lives on the form; it goes with the combo box.
  delete FList;
}

// PlaceList registers for this notification. When the list is freed elsewhere, the pointer is
// cleared and the box no longer counts as dropped.
void TCustomComboBox::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent == FList) {
    FList = nullptr;
    FDroppedDown = false;
  }
  TCustomControl::Notification(AComponent, Operation);
}

TCustomControl* TCustomComboBox::ListWindow() const { return FList; }

// Switching to a list style keeps the choice only where the text is an item. Otherwise ItemIndex
// becomes -1 and the text is emptied.
void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  if (IsListStyle()) SetItemIndex(ExactIndex(FItems.get(), Text()));
  Invalidate();
}

// An index out of range chooses nothing and empties the text: 5 with 3 items gives -1. The
// highlight follows the choice.
void TCustomComboBox::SetItemIndex(Integer Value) {
  if (Value < -1 || Value >= FItems->Count()) Value = -1;
  FItemIndex = Value;
  StoreText(Value >= 0 ? FItems->Strings(Value) : String());
  FListIndex = Value;
  if (FList != nullptr) FList->ScrollInView(Value);
  Invalidate();
}

String TCustomComboBox::Text() const { return FEdit->Text(); }

// The caret is put after the last character, with no selection.
void TCustomComboBox::StoreText(const String& Value) {
  FEdit->SetText(Value);
  FEdit->SetSelStart(static_cast<Integer>(Value.size()));
}

// In the list styles the text must be an item, or nothing is chosen. In the edit styles any text
// stays, and the index is that of an exact match or -1.
void TCustomComboBox::SetText(const String& Value) {
  const Integer index = ExactIndex(FItems.get(), Value);
  if (IsListStyle()) {
    SetItemIndex(index);
    return;
  }
  StoreText(Value);
  FItemIndex = index;
  FListIndex = index;
  Invalidate();
}

void TCustomComboBox::SetItemHeight(Integer Value) {
  // The height is at least 1 because ShownRows and RowAt divide by it.
  FItemHeight = std::max(Value, 1);
  Invalidate();
}

void TCustomComboBox::SetSorted(bool Value) {
  FSorted = Value;
  FItems->SetSorted(Value);
}

// In the edit styles a chosen text that is no longer an item stays as typed text. In the list
// styles it is cleared.
void TCustomComboBox::ItemsChanged() {
  // A choice stays on its text where that is still there; no choice stays none.
  if (FItemIndex >= 0) {
    FItemIndex = ExactIndex(FItems.get(), Text());
    if (FItemIndex < 0 && IsListStyle()) StoreText("");
  }
  FListIndex = FItemIndex;
  if (FList != nullptr) {
    FList->TopIndex = 0;
    // The list is placed again so that its height follows the new count.
    if (FDroppedDown) PlaceList();
  }
  Invalidate();
}

// Root gives the top window and the box's offset in it, which puts the list under the box. Without
// a window above the box, nothing is placed.
void TCustomComboBox::PlaceList() {
  TPoint offset;
  auto* root = dynamic_cast<TWinControl*>(Root(&offset));
  if (root == nullptr || root == this) return;
  if (FList == nullptr) {
    FList = new TComboList(this);
    FList->FreeNotification(this);
  }
  // The height is the rows plus the 2-pixel frame: 5 rows of 16 give 82.
  const Integer h = FList->Rows() * FItemHeight + 2;
  if (ctl::Host().Windows != nullptr) {
    // On the desktop the list is a window of its own below the box, not cut off by the form.
    const TPoint at = ClientToScreen({0, Height()});
    FList->SetParent(nullptr);
    FList->SetBounds(at.X, at.Y, Width(), h);
    FList->ScrollInView(FListIndex);
    FList->Show();
    // When the host closes the popup, for example by a click elsewhere, the box closes up through
    // SetDroppedDown.
    ctl::Host().Windows->ShowPopup(FList, at, [this] { SetDroppedDown(false); });
    // The desktop may have given it fewer rows.
    FList->ScrollInView(FListIndex);
    return;
  }
  FList->SetParent(root);
  // On top of the form's other windows.
  FList->SetBounds(offset.X, offset.Y + Height(), Width(), h);
  FList->ScrollInView(FListIndex);
  FList->Show();
}

// OnDropDown runs before the list is sized, so a handler can still fill the items. The highlight
// starts on the present choice.
void TCustomComboBox::SetDroppedDown(bool Value) {
  if (Value == FDroppedDown) return;
  if (Value) {
    DropDown();
    FDroppedDown = true;
    FListIndex = FItemIndex;
    PlaceList();
    if (FList != nullptr) {
      // Later windows lie above earlier ones: the list moves to the end.
      TWinControl* parent = FList->Parent();
      FList->SetParent(nullptr);
      FList->SetParent(parent);
    }
  } else {
    // The flag is cleared first, so a closing popup that calls back here returns at once.
    FDroppedDown = false;
    if (FList != nullptr) FList->Hide();
    if (FList != nullptr && ctl::Host().Windows != nullptr) ctl::Host().Windows->HidePopup(FList);
    CloseUp();
  }
  Invalidate();
}

void TCustomComboBox::DropDown() {
  if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

void TCustomComboBox::Change() {
  if (OnChange) OnChange(this);
}

void TCustomComboBox::Select() {
  if (OnSelect) OnSelect(this);
}

// Choosing the present item again does nothing unless the text was edited away from it. In that
// case the item's text comes back and the events fire, in the order Click, Select, Change.
void TCustomComboBox::UserChoose(Integer Index) {
  if (Index < 0 || Index >= FItems->Count() || (Index == FItemIndex && Text() == FItems->Strings(Index))) return;
  SetItemIndex(Index);
  Click();
  Select();
  Change();
}

// PrepareItem sets the brush and font that DrawItem, or an OnDrawItem handler, paints with. A
// selected item gets the highlight colours.
void TCustomComboBox::PrepareItem(TOwnerDrawState State) {
  TCanvas* c = Canvas();
  c->Font()->Assign(Font());
  c->Brush()->SetStyle(bsSolid);
  c->Pen()->SetColor(clBlack);
  if (State.Contains(odSelected)) {
    c->Brush()->SetColor(clHighlight);
    c->Font()->SetColor(clHighlightText);
  } else {
    c->Brush()->SetColor(Color());
  }
}

// An owner-draw style with a handler replaces the default drawing. Otherwise the text is centred:
// a row of 16 with text 13 high puts it 1 pixel below the top.
void TCustomComboBox::DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State) {
  if (IsOwnerDraw() && OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  TCanvas* c = Canvas();
  c->FillRect(Rect);
  if (Index >= 0 && Index < FItems->Count())
    c->TextRect(Rect, Rect.Left + 2, Rect.Top + (Rect.Height() - c->TextHeight("Ag")) / 2, FItems->Strings(Index));
}

void TCustomComboBox::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->Pen()->SetColor(clBtnShadow);
  c->Rectangle(ClientRect());
  // The button with its arrow.
  const TRect button{Width() - ButtonWidth - 1, 1, Width() - 1, Height() - 1};
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(button);
  c->Brush()->SetColor(Enabled() ? clBtnText : clGrayText);
  c->Pen()->SetColor(Enabled() ? clBtnText : clGrayText);
  // The arrow is a triangle 6 pixels wide, centred on the button.
  const Integer cx = (button.Left + button.Right) / 2, cy = Height() / 2;
  const TPoint arrow[3] = {{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}};
  c->Polygon(arrow);
  const TRect face = EditFace();
  // While the list is dropped, the face shows no focus, and the highlight lives in the list.
  const bool focused = Focused() && !FDroppedDown;
  // In these styles the face shows the chosen item, drawn like a row of the list but with
  // odComboBoxEdit.
  if (IsOwnerDraw() || IsListStyle()) {
    TOwnerDrawState state = TOwnerDrawState().Include(odComboBoxEdit);
    if (focused) state = state.Include(odSelected).Include(odFocused);
    if (!Enabled()) state = state.Include(odDisabled);
    PrepareItem(state);
    if (FItemIndex >= 0)
      DrawItem(FItemIndex, face, state);
    else
      c->FillRect(face);
    return;
  }
  // The scroll is updated first, so the caret that is drawn below is in view.
  ShowCaret();
  const String& text = FEdit->Text();
  const ctl::TLineStops stops = Stops(c, Font(), text);
  const Integer left = face.Left + 1 - FScrollX;
  if (!Enabled()) c->Font()->SetColor(clGrayText);
  c->Brush()->SetColor(Color());
  const Integer h = c->TextHeight("Ag");
  const Integer top = face.Top + (face.Height() - h) / 2;
  c->TextRect(face, left, top, text);
  if (!Focused()) return;
  const Integer s0 = FEdit->SelStart(), s1 = s0 + FEdit->SelLength();
  if (s1 > s0) {
    // The selection, drawn again in the highlight colours.
    const Integer x0 = left + stops.XOf(s0), x1 = left + stops.XOf(s1);
    c->Brush()->SetColor(clHighlight);
    c->Font()->SetColor(clHighlightText);
    c->TextRect(ctl::Intersect(TRect{x0, top, x1, top + h}, face), x0, top, FEdit->SelText());
    return;
  }
  const Integer x = left + stops.XOf(FEdit->Caret());
  c->Pen()->SetColor(Font()->Color());
  c->MoveTo(x, face.Top + 1);
  c->LineTo(x, face.Bottom - 1);
}

TRect TCustomComboBox::EditFace() const { return {2, 2, Width() - ButtonWidth - 2, Height() - 2}; }

// The caret is kept in a view 2 pixels narrower than the face.
void TCustomComboBox::ShowCaret() {
  const ctl::TLineStops stops = Stops(TCustomControl::Canvas(), Font(), FEdit->Text());
  FScrollX = ctl::ScrollToShow(FScrollX, stops.XOf(FEdit->Caret()), EditFace().Width() - 2, stops.Width());
}

// X becomes a position in the text: with the face at left 2 and FScrollX 10, X = 30 is 30 - (3 -
// 10) = 37 pixels into the text.
Integer TCustomComboBox::EditPosAt(Integer X) {
  ShowCaret();
  return Stops(TCustomControl::Canvas(), Font(), FEdit->Text()).Nearest(X - (EditFace().Left + 1 - FScrollX));
}

Integer TCustomComboBox::EditCharAt(Integer X) {
  ShowCaret();
  return Stops(TCustomControl::Canvas(), Font(), FEdit->Text()).CharAt(X - (EditFace().Left + 1 - FScrollX));
}

void TCustomComboBox::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    // The box asks for arrows and characters, so dialog navigation does not take them.
    case WM_GETDLGCODE:
      Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      return;
    case WM_LBUTTONUP:
      // A click on the box only drops the list: OnClick stands for a choice.
      MouseUp(mbLeft, KeysToShiftState(Message.WParam), GetXLParam(Message.LParam), GetYLParam(Message.LParam));
      return;
    case CN_KEYDOWN:
      // Enter and Esc close a dropped list and go no further (not to the form either).
      if (FDroppedDown && (Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE)) {
        const Integer chosen = FListIndex;
        SetDroppedDown(false);
        if (Message.WParam == VK_RETURN) UserChoose(chosen);
        Message.Result = 1;
        return;
      }
      break;
    default:
      break;
  }
  TCustomControl::WndProc(Message);
}

// F4 and Alt+Down toggle the list. While it is dropped, Up and Down only move the highlight; while
// it is closed, they choose at once.
void TCustomComboBox::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  const Integer count = FItems->Count();
  switch (Key) {
    case KeyF4:
      SetDroppedDown(!FDroppedDown);
      break;
    case VK_UP:
    case VK_DOWN: {
      if (Key == VK_DOWN && Shift.Contains(ssAlt)) {
        SetDroppedDown(!FDroppedDown);
        break;
      }
      const Integer step = Key == VK_UP ? -1 : 1;
      if (count == 0) break;
      if (FDroppedDown) {
        // With no highlight, Up starts at the last item: with 5 items it goes to 4.
        FListIndex = std::clamp(FListIndex < 0 ? (step > 0 ? 0 : count - 1) : FListIndex + step, 0, count - 1);
        if (FList != nullptr) FList->ScrollInView(FListIndex);
      } else {
        // With no choice, Up and Down both choose item 0, and the choice stops at the ends without
        // wrapping.
        UserChoose(std::clamp(FItemIndex < 0 ? 0 : FItemIndex + step, 0, count - 1));
      }
      break;
    }
    case VK_HOME:
    case VK_END:
      if (IsListStyle()) {
        if (count > 0) UserChoose(Key == VK_HOME ? 0 : count - 1);
        break;
      }
      [[fallthrough]];
    default: {
      // In the list styles other keys are left unhandled and Key is not cleared.
      if (IsListStyle()) return;
      // The edit part's keys, as an edit's.
      const Integer start = FEdit->SelStart(), length = FEdit->SelLength(), caret = FEdit->Caret();
      const ctl::TTextEditor::TResult r = FEdit->KeyDown(Key, Shift);
      // A change of text runs Typed. A move of the caret or the selection alone only repaints.
      if (r.Changed)
        Typed();
      else if (start != FEdit->SelStart() || length != FEdit->SelLength() || caret != FEdit->Caret())
        Invalidate();
      // Keys the editor did not use keep their value, so others can still act on them.
      if (!r.Handled) return;
      break;
    }
  }
  Key = 0;
}

// Typing an item's exact text chooses it, but only Change fires, not Click or Select.
void TCustomComboBox::Typed() {
  FItemIndex = ExactIndex(FItems.get(), Text());
  FListIndex = FItemIndex;
  Invalidate();
  Change();
}

void TCustomComboBox::KeyPress(char& Key) {
  TCustomControl::KeyPress(Key);
  const unsigned char k = static_cast<unsigned char>(Key);
  if (k == 0) return;
  if (!IsListStyle()) {
    if (FEdit->Char(k).Changed) Typed();
    return;
  }
  // Control characters do not search.
  if (k < 32) return;
  // The next item, after the present one and round, that begins with the letter.
  const Integer count = FItems->Count();
  for (Integer step = 1; step <= count; ++step) {
    // The search wraps around: with 4 items and item 2 chosen it tries 3, 0, 1 and then 2 itself.
    // With no choice it tries 0 to 3.
    const Integer i = ((FItemIndex < 0 ? -1 : FItemIndex) + step) % count;
    const String item = FItems->Strings(i);
    if (!item.empty() && Lower(item[0]) == Lower(Key)) {
      if (FDroppedDown) {
        FListIndex = i;
        if (FList != nullptr) FList->ScrollInView(i);
      } else {
        UserChoose(i);
      }
      break;
    }
  }
}

void TCustomComboBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft) {
    const bool hadFocus = Focused();
    // Focus comes first, so a click that gives focus does not extend a selection.
    if (!hadFocus && CanFocus()) SetFocus();
    // The button drops the list in every style, the face too in the list styles.
    if (IsListStyle() || X >= Width() - ButtonWidth - 1) {
      SetDroppedDown(!FDroppedDown);
    } else if (Shift.Contains(ssDouble)) {
      // A double click in the edit part selects the word under the mouse.
      const auto [a, b] = ctl::WordAt(FEdit->Text(), EditCharAt(X));
      FEdit->Select(a, b);
      Invalidate();
    } else {
      // The edit part: the caret goes where the mouse is, a drag selects.
      FEdit->MoveCaret(EditPosAt(X), Shift.Contains(ssShift) && hadFocus);
      FDragging = true;
      Invalidate();
    }
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomComboBox::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  // The drag lasts while the left button is held. The first move without it ends the drag.
  if (FDragging && Shift.Contains(ssLeft) && !IsListStyle()) {
    FEdit->MoveCaret(EditPosAt(X), true);
    Invalidate();
  } else {
    FDragging = false;
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

// Leaving the box closes the list and ends any drag.
void TCustomComboBox::DoExit() {
  FDragging = false;
  FEdit->ForgetTyping();
  SetDroppedDown(false);
  Invalidate();
  TCustomControl::DoExit();
}

}  // namespace plat
