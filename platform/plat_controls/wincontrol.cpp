/*
 * Implements windowed controls: each keeps all its children in FControls, for painting and hit
 * testing, and its windowed children also in FTabList, for tab order. Its private window handle is
 * made on demand, and the windowed children get theirs at the same time. The keyboard focus is the
 * host's Focused field, which SetFocus, ChangeFocus and SelectNext move, sending WM_KILLFOCUS to
 * the old control before WM_SETFOCUS reaches the new one. Tab arrives as CN_KEYDOWN and goes to
 * the root's SelectNext, which walks the depth-first tab list; PaintControl fills the control's
 * area, then paints graphic children before windowed ones.
 */
#include <algorithm>

#include "platform/plat_controls/internal/surface.h"
#include "platform/plat_controls/forms.h"

namespace plat {

using ctl::Host;

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  FAligning = true;  // no layout while the children go
  // Each child leaves FControls in its own destructor.
  while (!FControls.empty()) {
    TControl* child = FControls.back();
    delete child;
    // If the child's destructor left its pointer at the back, popping it here stops the loop from
    // deleting the same pointer again.
    if (!FControls.empty() && FControls.back() == child) FControls.pop_back();
  }
  // The handle goes last, after every child is gone; DeallocateHWnd also ends any timers running
  // on it.
  if (FHandle != 0) DeallocateHWnd(FHandle);
}

TControl* TWinControl::Controls(Integer Index) const {
  // With three children, Index 3 or -1 raises EListError and does not read the vector.
  if (Index < 0 || Index >= ControlCount())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FControls[static_cast<size_t>(Index)];
}

void TWinControl::InsertControl(TControl* AControl) {
  // Appended last, so a new child paints above its older siblings; a windowed child also takes the
  // last tab position.
  FControls.push_back(AControl);
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) FTabList.push_back(w);
}

void TWinControl::RemoveControl(TControl* AControl) {
  // Every occurrence goes from both lists; a control that is not a child changes nothing.
  std::erase(FControls, AControl);
  FTabList.erase(std::remove_if(FTabList.begin(), FTabList.end(),
                                [&](TWinControl* w) { return static_cast<TControl*>(w) == AControl; }),
                 FTabList.end());
}

TControl* TWinControl::ControlAtPos(TPoint P) {
  // Windowed children lie above graphic ones; among each kind the later lies on top.
  for (int pass = 0; pass < 2; ++pass) {
    for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
      TControl* c = *it;
      auto* w = dynamic_cast<TWinControl*>(c);
      if ((pass == 0) != (w != nullptr)) continue;
      if (!c->Visible() || !c->Enabled() || !ctl::Contains(c->BoundsRect(), P)) continue;
      // P is in this control's coordinates, so it is shifted into the child's before recursing: P
      // (30,20) on a child at Left 10, Top 5 becomes (20,15). The deepest hit control is returned,
      // or this when no child covers P.
      return w != nullptr ? w->ControlAtPos({P.X - c->Left(), P.Y - c->Top()}) : c;
    }
  }
  return this;
}

void TWinControl::Broadcast(TMessage& Message) {
  const std::vector<TControl*> controls = FControls;
  for (TControl* c : controls) {
    if (std::find(FControls.begin(), FControls.end(), c) == FControls.end()) continue;
    c->WndProc(Message);
    // The first child that sets a nonzero Result ends the broadcast for the rest.
    if (Message.Result != 0) break;
  }
}

HWND TWinControl::Handle() {
  if (FHandle == 0) {
    // FHandle is set before CreateWnd and the children run, so calls to Handle() made from them
    // return it and do not allocate a second window.
    FHandle = AllocateHWnd([this](TMessage& m) { WndProc(m); });
    CreateWnd();
    // Child windows come into being with their parent's.
    const std::vector<TWinControl*> children = FTabList;
    // Only windowed children, which are the ones in FTabList, get handles; the copy keeps the loop
    // valid if creating a child changes the list.
    for (TWinControl* w : children) w->HandleNeeded();
  }
  return FHandle;
}

bool TWinControl::CanFocus() const {
  // Focusable only when this control and every ancestor up to the root are visible and enabled.
  for (const TControl* c = this; c != nullptr; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

namespace {
void ChangeFocus(TWinControl* Control) {
  TWinControl* old = Host().Focused;
  // Refocusing the focused control sends no messages.
  if (old == Control) return;
  Host().Focused = Control;
  // Focused already names the new control, so the old control's handler sees it there; asking for
  // the new control's Handle may create it.
  if (old != nullptr) old->Perform(WM_KILLFOCUS, Control != nullptr ? Control->Handle() : 0, 0);
  // The old control's handler may have moved the focus on already.
  if (Control != nullptr && Host().Focused == Control)
    Control->Perform(WM_SETFOCUS, old != nullptr ? old->Handle() : 0, 0);
}
}  // namespace

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  // The form remembers this control as its active one; a form focusing itself changes nothing
  // there.
  if (TCustomForm* form = GetParentForm(this); form != nullptr && form != this) form->FActiveControl = this;
  // The handle must exist before ChangeFocus passes it in WM_KILLFOCUS.
  HandleNeeded();
  ChangeFocus(this);
}

bool TWinControl::Focused() const { return Host().Focused == this; }

Integer TWinControl::TabOrder() const {
  // -1 when the control has no parent or is missing from the parent's tab list.
  if (Parent() == nullptr) return -1;
  const auto& list = Parent()->FTabList;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<Integer>(it - list.begin());
}

void TWinControl::SetTabOrder(Integer Value) {
  if (Value < 0 || Parent() == nullptr) return;
  auto& list = Parent()->FTabList;
  std::erase(list, this);
  // The index counts among the other controls once this one is removed; a value past the end, such
  // as 10 among 3, clamps to 3, the last place.
  const size_t at = std::min(static_cast<size_t>(Value), list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), this);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) const {
  // Depth first, each child followed by all its descendants; List is appended to, not cleared.
  for (TWinControl* w : FTabList) {
    List.push_back(w);
    w->GetTabOrderList(List);
  }
}

namespace {
bool Holds(const TWinControl* Container, const TControl* Control) {
  // True only for a proper ancestor; a control does not hold itself.
  for (const TControl* p = Control->Parent(); p != nullptr; p = p->Parent())
    if (p == Container) return true;
  return false;
}
}  // namespace

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  const Integer n = static_cast<Integer>(list.size());
  if (n == 0) return;
  auto it = std::find(list.begin(), list.end(), CurControl);
  // When CurControl is not in the list, the start sits just outside the direction of travel, so
  // the first step lands on index 0 going forward or n-1 going backward.
  Integer start = it == list.end() ? (GoForward ? n - 1 : 0) : static_cast<Integer>(it - list.begin());
  for (Integer step = 1; step <= n; ++step) {
    // Adding n before the second modulo keeps the index from going negative: start 0, step 1
    // backward, n 3 gives (-1 % 3 + 3) % 3 = 2.
    const Integer i = ((GoForward ? start + step : start - step) % n + n) % n;
    TWinControl* c = list[static_cast<size_t>(i)];
    // Coming back to the current control ends the search without moving the focus.
    if (c == CurControl) break;
    // A container of the current control is skipped, so Tab never moves the focus up into its own
    // parent group.
    if (CurControl != nullptr && Holds(c, CurControl)) continue;
    if (c->CanFocus() && (c->TabStop() || !CheckTabStop)) {
      c->SetFocus();
      return;
    }
  }
}

bool TWinControl::PreviewKey(Cardinal Msg, Word& Key, TShiftState Shift) {
  TCustomForm* form = GetParentForm(this);
  // Only a form with KeyPreview sees the key first; a form previewing its own keys is excluded.
  if (form == nullptr || form == this || !form->KeyPreview()) return false;
  TWinControl* f = form;
  if (Msg == WM_KEYDOWN)
    f->KeyDown(Key, Shift);
  else
    f->KeyUp(Key, Shift);
  // True when the form's handler set Key to 0, which consumes the key.
  return Key == 0;
}

void TWinControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CN_KEYDOWN: {
      // Dialog keys: Tab moves the focus unless the control wants it; Ctrl+Tab moves it out
      // of one that does, as in dialogs.
      const TShiftState shift = KeyboardStateToShiftState();
      // Result 0 leaves the key to the control; 1 marks it used as a dialog key.
      Message.Result = 0;
      if (Message.WParam == VK_TAB && !shift.Contains(ssAlt) &&
          (shift.Contains(ssCtrl) || (Perform(WM_GETDLGCODE, 0, 0) & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) == 0)) {
        if (TWinControl* top = dynamic_cast<TWinControl*>(Root()); top != nullptr) {
          // Shift+Tab moves backward; the search runs over the root's whole tab list.
          top->SelectNext(this, !shift.Contains(ssShift), true);
          Message.Result = 1;
        }
      }
      break;
    }
    case CN_KEYUP:
    case CN_CHAR:
      // These are never dialog keys here.
      Message.Result = 0;
      break;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      Word key = static_cast<Word>(Message.WParam);
      const TShiftState shift = KeyboardStateToShiftState();
      if (PreviewKey(Message.Msg, key, shift)) break;
      if (Message.Msg == WM_KEYUP) {
        KeyUp(key, shift);
        break;
      }
      KeyDown(key, shift);
      // The keyboard's way to the context menu; no mouse point applies (-1, -1).
      const bool plain = !shift.Contains(ssCtrl) && !shift.Contains(ssAlt);
      // Tested after KeyDown, so a handler that sets Key to 0 suppresses the menu.
      if (plain && (key == VK_APPS || (key == VK_F10 && shift.Contains(ssShift))))
        Perform(WM_CONTEXTMENU, 0, MakeLParam(-1, -1));
      break;
    }
    case WM_CHAR: {
      char key = static_cast<char>(Message.WParam);
      TCustomForm* form = GetParentForm(this);
      if (form != nullptr && form != this && form->KeyPreview()) {
        static_cast<TWinControl*>(form)->KeyPress(key);
        // A key set to 0 by the form's handler never reaches this control's KeyPress.
        if (key == 0) break;
      }
      KeyPress(key);
      break;
    }
    case WM_SETFOCUS:
      // When the focus comes back, only a repaint happens, and OnEnter does not fire again.
      if (Host().FocusReturning)
        Invalidate();
      else
        DoEnter();
      break;
    case WM_KILLFOCUS:
      DoExit();
      break;
    case WM_GETDLGCODE:
      // Wanting no special keys means Tab moves the focus out of a plain control.
      Message.Result = 0;
      break;
    case WM_NEXTDLGCTL:
      if (TWinControl* top = dynamic_cast<TWinControl*>(Root())) {
        TWinControl* current = Host().Focused != nullptr ? Host().Focused : this;
        // WParam 0 moves forward and any other value backward, starting from whichever control
        // holds the focus.
        top->SelectNext(current, Message.WParam == 0, true);
      }
      break;
    default:
      TControl::WndProc(Message);
      break;
  }
}

void TWinControl::KeyDown(Word& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(Word& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TWinControl::PaintControl(const TRect& Clip) {
  TPoint origin;
  TRect visible;
  std::vector<TRect> excluded;
  // SurfaceOf reports the control's origin on the surface, its visible rectangle, and the
  // rectangles to leave unfilled.
  ctl::TSurface* s = SurfaceOf(origin, visible, &excluded);
  if (s == nullptr) return;
  const TRect area = ctl::Intersect(visible, Clip);
  if (ctl::IsEmpty(area)) return;
  HandleNeeded();
  s->Fill(area, excluded, Color());
  {
    // The clip is in the control's own coordinates: area (110,50)-(150,80) with origin (100,40)
    // becomes (10,10)-(50,40); the braces end it before the children paint.
    ctl::TPaintClip clip(this, ctl::Offset(area, {-origin.X, -origin.Y}));
    PaintWindow();
  }
  // Graphic controls first, as they lie below the windowed ones.
  const std::vector<TControl*> controls = FControls;
  for (int pass = 0; pass < 2; ++pass)
    for (TControl* c : controls) {
      if ((pass == 0) == (dynamic_cast<TWinControl*>(c) != nullptr)) continue;
      // Skips children removed by an earlier child's painting, and hidden ones; each child clips
      // against the same Clip.
      if (std::find(FControls.begin(), FControls.end(), c) == FControls.end() || !c->Visible()) continue;
      c->PaintControl(Clip);
    }
}

// ---- TCustomControl ----

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner), FCanvas(std::make_unique<TControlCanvas>(this)) {}

TCustomControl::~TCustomControl() = default;

}  // namespace plat
