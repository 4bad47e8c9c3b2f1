/*
 * Drives a form in tests without real input devices. Creating a driver switches to the test clock
 * and shows the form, and destroying it restores the clock. Mouse methods keep the pointer
 * position and the buttons held in the driver and in the key state. They pick a target (the
 * capture control if it is on this form, else the control under the point) and Perform the
 * messages on it directly. Key methods send the CN_ message first and the WM_ message only if the
 * first one is unhandled, to the focused control of this form or else to the form. Paint repaints
 * marked areas and flushes the surface, so its pixels can be read.
 */
#include "platform/plat_controls/testhost.h"

#include <cctype>

#include "platform/controls/surface.h"
#include "platform/plat_graphics/images.h"

namespace plat {

using ctl::Host;

namespace {
// Indexed by a TMouseButton value in MouseDown and MouseUp; each table lists the left, right and
// middle entries in the same order.
constexpr Word ButtonKey[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
constexpr Cardinal DownMsg[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
constexpr Cardinal UpMsg[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
}  // namespace

THostDriver::THostDriver(TCustomForm* Form) : FForm(Form), FWasTestClock(UsingTestClock()) {
  UseTestClock(true);
  FForm->HandleNeeded();
  FForm->Show();
}

// Releases every button and modifier and drops this form's controls from the host's capture and
// mouse tracking, so a later driver starts clean.
THostDriver::~THostDriver() {
  for (Word key : ButtonKey) SetKeyState(key, false);
  for (Word key : {VK_SHIFT, VK_CONTROL, VK_MENU}) SetKeyState(key, false);
  TPoint offset;
  if (Host().Capture != nullptr && Host().Capture->Root(&offset) == FForm) Host().Capture = nullptr;
  if (Host().MouseControl != nullptr && Host().MouseControl->Root(&offset) == FForm) Host().MouseControl = nullptr;
  if (!FWasTestClock) UseTestClock(false);
}

// Every top-level control's marked area is repainted, then the pending canvas is flushed, so the
// bitmap holds all drawing so far. The returned pointer is the form's own surface bitmap.
TBitmap* THostDriver::Paint() {
  ctl::PaintMarked();
  ctl::TSurface* s = FForm->RootSurface();
  s->Flush();
  return &s->Bitmap;
}

TColor THostDriver::Pixel(Integer X, Integer Y) {
  TBitmap* b = Paint();
  if (X < 0 || Y < 0 || X >= b->Width() || Y >= b->Height()) return -1;
  return static_cast<TColor>(b->ScanLine(Y)[X]);
}

void THostDriver::SaveToPng(const String& FileName) {
  TPngImage png;
  png.Assign(Paint());
  png.SaveToFile(FileName);
}

// The modifiers come from the keyboard state; the button bits are replaced by the buttons the
// driver holds.
WPARAM THostDriver::MouseKeys() const {
  WPARAM keys = ShiftStateToKeys(KeyboardStateToShiftState());
  // The buttons as this driver holds them (the keyboard state follows them).
  keys &= ~(MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
  if (FButtons[mbLeft]) keys |= MK_LBUTTON;
  if (FButtons[mbRight]) keys |= MK_RBUTTON;
  if (FButtons[mbMiddle]) keys |= MK_MBUTTON;
  return keys;
}

// Capture on another form is ignored. Local is FormPos minus the target's offset within the form.
TControl* THostDriver::Target(TPoint FormPos, TPoint& Local) {
  TPoint offset;
  TControl* c = Host().Capture;
  if (c == nullptr || c->Root(&offset) != FForm) {
    c = FForm->ControlAtPos(FormPos);
    c->Root(&offset);
  }
  Local = {FormPos.X - offset.X, FormPos.Y - offset.Y};
  return c;
}

void THostDriver::TrackMouse(TControl* Control) {
  TControl* old = Host().MouseControl;
  // MouseControl is updated before the leave message is sent. Enter is sent only if no leave
  // handler has changed it since.
  if (old == Control) return;
  Host().MouseControl = Control;
  if (old != nullptr) old->Perform(CM_MOUSELEAVE, 0, 0);
  if (Control != nullptr && Host().MouseControl == Control) Control->Perform(CM_MOUSEENTER, 0, 0);
}

void THostDriver::Deliver(Cardinal Msg, TPoint FormPos, WPARAM Extra) {
  TPoint local;
  TControl* target = Target(FormPos, local);
  target->Perform(Msg, MouseKeys() | Extra, PointToLParam(local));
}

void THostDriver::MouseMove(Integer X, Integer Y) {
  FMousePos = {X, Y};
  // A point outside the client area tracks no control, but the move is still delivered, so a
  // captured drag sees it.
  TrackMouse(ctl::Contains(FForm->ClientRect(), FMousePos) ? FForm->ControlAtPos(FMousePos) : nullptr);
  Deliver(WM_MOUSEMOVE, FMousePos);
}

void THostDriver::MouseDown(TMouseButton Button, Integer X, Integer Y) {
  // A move comes first when the position changed or nothing is tracked, so enter and move precede
  // the press.
  if (FMousePos != TPoint{X, Y} || Host().MouseControl == nullptr) MouseMove(X, Y);
  FButtons[Button] = true;
  SetKeyState(ButtonKey[Button], true);
  TPoint local;
  TControl* target = Target(FMousePos, local);
  // Capture is set before the down message, so later moves and the release reach this control.
  SetCaptureControl(target);
  target->Perform(DownMsg[Button], MouseKeys(), PointToLParam(local));
}

void THostDriver::MouseUp(TMouseButton Button, Integer X, Integer Y) {
  if (FMousePos != TPoint{X, Y}) MouseMove(X, Y);
  FButtons[Button] = false;
  SetKeyState(ButtonKey[Button], false);
  Deliver(UpMsg[Button], FMousePos);
  // Capture is released only once all buttons are up.
  if (!FButtons[mbLeft] && !FButtons[mbRight] && !FButtons[mbMiddle]) {
    TPoint offset;
    if (Host().Capture != nullptr && Host().Capture->Root(&offset) == FForm) Host().Capture = nullptr;
  }
}

void THostDriver::Click(Integer X, Integer Y, TMouseButton Button) {
  MouseMove(X, Y);
  MouseDown(Button, X, Y);
  MouseUp(Button, X, Y);
}

// A full click comes first, then a second press sent as WM_LBUTTONDBLCLK, then the release: the
// down, up, double-click, up order of Windows.
void THostDriver::DoubleClick(Integer X, Integer Y) {
  Click(X, Y);
  FButtons[mbLeft] = true;
  SetKeyState(VK_LBUTTON, true);
  TPoint local;
  TControl* target = Target(FMousePos, local);
  SetCaptureControl(target);
  target->Perform(WM_LBUTTONDBLCLK, MouseKeys(), PointToLParam(local));
  MouseUp(mbLeft, X, Y);
}

void THostDriver::Wheel(Integer Delta, Integer X, Integer Y) {
  if (FMousePos != TPoint{X, Y}) MouseMove(X, Y);
  TPoint local;
  TControl* target = Target(FMousePos, local);
  // The delta goes in the high word as 16 bits (-120 becomes 0xFF88). The point is in screen
  // coordinates.
  const WPARAM w = MouseKeys() | (static_cast<WPARAM>(static_cast<uint16_t>(Delta)) << 16);
  target->Perform(WM_MOUSEWHEEL, w, PointToLParam(FForm->ClientToScreen(FMousePos)));
}

void THostDriver::MouseLeaveForm() { TrackMouse(nullptr); }

TWinControl* THostDriver::KeyTarget() const {
  TWinControl* f = FindFocusedControl();
  TPoint offset;
  return f != nullptr && f->Root(&offset) == FForm ? f : FForm;
}

void THostDriver::KeyDown(Word Key, char Ch) {
  SetKeyState(Key, true);
  TWinControl* target = KeyTarget();
  // A nonzero CN_KEYDOWN result means the key was handled, so neither WM_KEYDOWN nor the character
  // is sent.
  if (target->Perform(CN_KEYDOWN, Key, 0) != 0) return;
  target->Perform(WM_KEYDOWN, Key, 0);
  if (Ch == 0) return;
  // The target is looked up again, since the key may have moved focus.
  target = KeyTarget();
  const WPARAM ch = static_cast<unsigned char>(Ch);
  if (target->Perform(CN_CHAR, ch, 0) == 0) target->Perform(WM_CHAR, ch, 0);
}

void THostDriver::KeyUp(Word Key) {
  SetKeyState(Key, false);
  TWinControl* target = KeyTarget();
  if (target->Perform(CN_KEYUP, Key, 0) == 0) target->Perform(WM_KEYUP, Key, 0);
}

void THostDriver::Press(Word Key, char Ch) {
  KeyDown(Key, Ch);
  KeyUp(Key);
}

void THostDriver::Type(const String& Text) {
  for (char c : Text) {
    const unsigned char u = static_cast<unsigned char>(c);
    Word key = 0;
    // Letters and digits map to their uppercase virtual key, and a few punctuation marks to their
    // own keys. Any other character is sent as a bare character, with no key down or up.
    if (std::isalnum(u) && u < 128) key = static_cast<Word>(std::toupper(u));
    else if (c == ' ') key = VK_SPACE;
    else if (c == '.') key = VK_OEM_PERIOD;
    else if (c == ',') key = VK_OEM_COMMA;
    else if (c == '-') key = VK_OEM_MINUS;
    else if (c == '+') key = VK_OEM_PLUS;
    if (key != 0) {
      Press(key, c);
      continue;
    }
    TWinControl* target = KeyTarget();
    if (target->Perform(CN_CHAR, u, 0) == 0) target->Perform(WM_CHAR, u, 0);
  }
}

void THostDriver::Advance(Int64 Milliseconds) {
  AdvanceTestClock(Milliseconds);
  ctl::PaintMarked();
}

}  // namespace plat
