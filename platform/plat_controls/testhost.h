// The headless host's input and a driver for tests and examples.
//
// A THostDriver stands for the person at the screen of one form: it delivers mouse and
// key events through the same routing a real event loop uses, moves the test clock and
// shows the form's pixels.
//
// Mouse routing: positions are in the form's coordinates. The event goes to the control
// that captures the mouse, else to the control under the point (TWinControl::ControlAtPos:
// visible and enabled, the deepest, windowed above graphic, later above earlier), with
// the position in that control's coordinates and the key flags (MK_) in WParam. When the
// control under the mouse changes, the old one gets CM_MOUSELEAVE and the new one
// CM_MOUSEENTER (this follows the pointer, also while another control captures the
// mouse). A button press captures the mouse for the control pressed until every button is
// up again. A double click arrives as press, release, WM_LBUTTONDBLCLK and release. (The
// controls' default handling of a right-button release asks for WM_CONTEXTMENU.)
//
// Exceptions raised by the handlers pass to the caller of the driver, so that a test sees
// them.
//
// Key routing: keys go to the focused control (the form when none has the focus) as
// CN_KEYDOWN and, when that leaves result 0, WM_KEYDOWN and the character's WM_CHAR (after
// CN_CHAR); releases as CN_KEYUP and WM_KEYUP. Shift, Ctrl and Alt stay held between
// their KeyDown and KeyUp and make up the shift state of later events.
#pragma once

#include <memory>

#include "platform/plat_controls/forms.h"
#include "platform/plat_export.h"

// The router the driver holds stays inside the library (see controls.h).
QEL_TEST_API_BEGIN
namespace plat::ctl {
class TInputRouter;
}  // namespace plat::ctl
QEL_TEST_API_END

QEL_API_BEGIN

namespace plat {

class THostDriver {
 public:
  // Drives Form: shows it and switches to the test clock for the driver's lifetime (the
  // clock starts at 0 unless a test clock was already in use, which then goes on).
  explicit THostDriver(TCustomForm* Form);
  ~THostDriver();
  THostDriver(const THostDriver&) = delete;
  THostDriver& operator=(const THostDriver&) = delete;

  TCustomForm* Form() const { return FForm; }

  // Repaints what is marked and returns the form's picture (owned by the form; valid
  // until the form is resized or freed).
  TBitmap* Paint();
  // The colour of the form's pixel (x, y) after Paint(); -1 outside.
  TColor Pixel(Integer X, Integer Y);
  // Paint() and save the picture as a PNG file.
  void SaveToPng(const String& FileName);

  void MouseMove(Integer X, Integer Y);
  void MouseDown(TMouseButton Button, Integer X, Integer Y);
  void MouseUp(TMouseButton Button, Integer X, Integer Y);
  // Press and release at (X, Y), after moving there.
  void Click(Integer X, Integer Y, TMouseButton Button = mbLeft);
  void DoubleClick(Integer X, Integer Y);
  // One turn of the wheel is WHEEL_DELTA (120); positive away from the user.
  void Wheel(Integer Delta, Integer X, Integer Y);
  // The mouse leaves the form: the control under it gets CM_MOUSELEAVE.
  void MouseLeaveForm();

  // A key press: CN_KEYDOWN / WM_KEYDOWN, WM_CHAR of Ch when Ch is not 0 and the key was
  // not consumed; the key stays held until KeyUp.
  void KeyDown(Word Key, char Ch = 0);
  void KeyUp(Word Key);
  // KeyDown and KeyUp.
  void Press(Word Key, char Ch = 0);
  // Presses the key of each character (letters and digits their own code, blank, '.',
  // ',', '-' and '+' theirs, other characters only WM_CHAR), without Shift.
  void Type(const String& Text);

  // Moves the test clock on (delivering the timers due), then repaints.
  void Advance(Int64 Milliseconds);

 private:
  TCustomForm* FForm;
  bool FWasTestClock;
  std::unique_ptr<ctl::TInputRouter> FRouter;
};

}  // namespace plat

QEL_API_END
