// Compiled into the platform and into the desktop host (see router.h).
#include "platform/plat_controls/internal/router.h"

namespace plat::ctl {

namespace {
// Each of the four tables is indexed by the TMouseButton value, the same index FButtons uses, so
// the entries must stay in left, right, middle order.
constexpr Word ButtonKey[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
constexpr Cardinal DownMsg[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
constexpr Cardinal DoubleMsg[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
constexpr Cardinal UpMsg[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
}  // namespace

// Only a control whose root is this router's FRoot counts; null never does, so a capture or mouse
// control left by another top-level control is ignored.
bool TInputRouter::Owns(TControl* Control) const { return Control != nullptr && Control->Root() == FRoot; }

WPARAM TInputRouter::MouseKeys() const {
  WPARAM keys = ShiftStateToKeys(KeyboardStateToShiftState());
  // The buttons as this router holds them (the keyboard state follows them).
  keys &= ~(MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
  if (FButtons[mbLeft]) keys |= MK_LBUTTON;
  if (FButtons[mbRight]) keys |= MK_RBUTTON;
  if (FButtons[mbMiddle]) keys |= MK_MBUTTON;
  return keys;
}

// A capture inside the root takes every mouse message; otherwise the control under Pos does. Local
// is Pos minus the offset Root() reports: with an offset of (10, 20), Pos (15, 25) becomes Local
// (5, 5).
TControl* TInputRouter::Target(TPoint Pos, TPoint& Local) {
  TPoint offset;
  TControl* c = FState.Capture;
  if (!Owns(c)) {
    c = FRoot->ControlAtPos(Pos);
    c->Root(&offset);
  } else {
    c->Root(&offset);
  }
  Local = {Pos.X - offset.X, Pos.Y - offset.Y};
  return c;
}

// MouseControl changes before CM_MOUSELEAVE is sent; CM_MOUSEENTER goes out only if the leave
// handler did not move MouseControl elsewhere.
void TInputRouter::TrackMouse(TControl* Control) {
  TControl* old = FState.MouseControl;
  if (old == Control) return;
  FState.MouseControl = Control;
  if (old != nullptr) old->Perform(CM_MOUSELEAVE, 0, 0);
  if (Control != nullptr && FState.MouseControl == Control) Control->Perform(CM_MOUSEENTER, 0, 0);
}

void TInputRouter::Deliver(Cardinal Msg, TPoint Pos) {
  TPoint local;
  TControl* target = Target(Pos, local);
  target->Perform(Msg, MouseKeys(), PointToLParam(local));
}

// Outside the client rectangle nothing is under the mouse, so the old control gets its leave; the
// move itself is still delivered, to a capture or to ControlAtPos.
void TInputRouter::MouseMove(Integer X, Integer Y) {
  FMousePos = {X, Y};
  TrackMouse(Contains(FRoot->ClientRect(), FMousePos) ? FRoot->ControlAtPos(FMousePos) : nullptr);
  Deliver(WM_MOUSEMOVE, FMousePos);
}

void TInputRouter::MouseDown(TMouseButton Button, Integer X, Integer Y, bool Double) {
  // A press at a new point, or while the tracked control lies outside this root, first runs
  // MouseMove so that the position and enter/leave are current.
  if (FMousePos != TPoint{X, Y} || !Owns(FState.MouseControl)) MouseMove(X, Y);
  FButtons[Button] = true;
  SetKeyState(ButtonKey[Button], true);
  TPoint local;
  TControl* target = Target(FMousePos, local);
  // The pressed control captures the mouse, so later moves and the release reach it even outside
  // its bounds.
  SetCaptureControl(target);
  target->Perform(Double ? DoubleMsg[Button] : DownMsg[Button], MouseKeys(), PointToLParam(local));
}

void TInputRouter::MouseUp(TMouseButton Button, Integer X, Integer Y) {
  if (FMousePos != TPoint{X, Y}) MouseMove(X, Y);
  FButtons[Button] = false;
  SetKeyState(ButtonKey[Button], false);
  Deliver(UpMsg[Button], FMousePos);
  // The capture ends only once no button is held, and only when it belongs to this root.
  if (!FButtons[mbLeft] && !FButtons[mbRight] && !FButtons[mbMiddle] && Owns(FState.Capture)) FState.Capture = nullptr;
}

void TInputRouter::Wheel(Integer Delta, Integer X, Integer Y) {
  if (FMousePos != TPoint{X, Y}) MouseMove(X, Y);
  TPoint local;
  TControl* target = Target(FMousePos, local);
  // The delta goes into the high 16 bits as a 16-bit two's complement value: -120 becomes 0xFF88.
  // Unlike the other mouse messages, the position is in screen coordinates.
  const WPARAM w = MouseKeys() | (static_cast<WPARAM>(static_cast<uint16_t>(Delta)) << 16);
  target->Perform(WM_MOUSEWHEEL, w, PointToLParam(FRoot->ClientToScreen(FMousePos)));
}

void TInputRouter::MouseLeave() {
  if (Owns(FState.MouseControl)) TrackMouse(nullptr);
}

void TInputRouter::ReleaseMouse() {
  for (int b = 0; b < 3; ++b) {
    if (FButtons[b]) SetKeyState(ButtonKey[b], false);
    FButtons[b] = false;
  }
  if (Owns(FState.Capture)) FState.Capture = nullptr;
}

TWinControl* TInputRouter::KeyTarget() const {
  TWinControl* f = FindFocusedControl();
  return Owns(f) ? f : FRoot;
}

// A nonzero result from CN_KEYDOWN means the key was consumed, and no WM_KEYDOWN follows.
bool TInputRouter::KeyDown(Word Key) {
  SetKeyState(Key, true);
  TWinControl* target = KeyTarget();
  if (target->Perform(CN_KEYDOWN, Key, 0) != 0) return true;
  target->Perform(WM_KEYDOWN, Key, 0);
  return false;
}

void TInputRouter::KeyUp(Word Key) {
  SetKeyState(Key, false);
  TWinControl* target = KeyTarget();
  if (target->Perform(CN_KEYUP, Key, 0) == 0) target->Perform(WM_KEYUP, Key, 0);
}

void TInputRouter::Char(unsigned char Ch) {
  TWinControl* target = KeyTarget();
  if (target->Perform(CN_CHAR, Ch, 0) == 0) target->Perform(WM_CHAR, Ch, 0);
}

}  // namespace plat::ctl
