// Internal to the controls: the routing of a person's input to the controls of one
// top-level control, shared by the test driver and the desktop host (see THostDriver for
// the rules). Compiled into the platform and into the desktop host, a library of its own;
// exported only in the tests' builds.
#pragma once

#include "platform/plat_controls/controls.h"
#include "platform/plat_controls/internal/surface.h"
#include "platform/plat_export.h"

QEL_TEST_API_BEGIN

namespace plat::ctl {

class TInputRouter {
 public:
  // State: the host's input state (Host(), which the desktop host reaches through its link).
  TInputRouter(TWinControl* Root, THostState& State) : FRoot(Root), FState(State) {}

  TWinControl* Root() const { return FRoot; }
  TPoint MousePos() const { return FMousePos; }
  bool ButtonDown(TMouseButton Button) const { return FButtons[Button]; }

  void MouseMove(Integer X, Integer Y);
  // Double: the press is the second of a double click (WM_xBUTTONDBLCLK).
  void MouseDown(TMouseButton Button, Integer X, Integer Y, bool Double = false);
  void MouseUp(TMouseButton Button, Integer X, Integer Y);
  void Wheel(Integer Delta, Integer X, Integer Y);
  void MouseLeave();
  // Lets go of every button held and of a capture inside the root, without messages.
  void ReleaseMouse();

  // CN_KEYDOWN, and WM_KEYDOWN when that leaves 0; true when CN_KEYDOWN consumed the key.
  bool KeyDown(Word Key);
  void KeyUp(Word Key);
  // CN_CHAR, and WM_CHAR when that leaves 0, to the focused control.
  void Char(unsigned char Ch);

  // The focused control inside the root, else the root.
  TWinControl* KeyTarget() const;

 private:
  void Deliver(Cardinal Msg, TPoint Pos);
  TControl* Target(TPoint Pos, TPoint& Local);
  void TrackMouse(TControl* Control);
  WPARAM MouseKeys() const;
  bool Owns(TControl* Control) const;

  TWinControl* FRoot;
  THostState& FState;
  TPoint FMousePos;
  bool FButtons[3] = {false, false, false};
};

}  // namespace plat::ctl

QEL_TEST_API_END
