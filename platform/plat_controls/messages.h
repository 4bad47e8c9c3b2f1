// Window messages: their numbers, the record that carries one, the packing of mouse
// positions and key flags, the virtual-key codes and the shift state.
//
// Numbers below $0400 are the host's window messages; CN_ messages are the notifications
// the host sends a control before the plain message (CN_KEYDOWN before WM_KEYDOWN), and
// CM_ messages are the control layer's own.
#pragma once

#include <cstdint>

#include "platform/plat_types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// One message: its number, two parameters and the result the receiver leaves.
struct TMessage {
  Cardinal Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

inline constexpr Cardinal WM_NULL = 0x0000;
inline constexpr Cardinal WM_SIZE = 0x0005;       // LParam: client width | height << 16
inline constexpr Cardinal WM_SETFOCUS = 0x0007;   // WParam: the control that lost the focus
inline constexpr Cardinal WM_KILLFOCUS = 0x0008;  // WParam: the control that gets it
inline constexpr Cardinal WM_PAINT = 0x000F;
inline constexpr Cardinal WM_NEXTDLGCTL = 0x0028;   // WParam 0: next control, else previous
inline constexpr Cardinal WM_CONTEXTMENU = 0x007B;  // LParam: screen position
inline constexpr Cardinal WM_GETDLGCODE = 0x0087;   // Result: DLGC_ flags
inline constexpr Cardinal WM_KEYDOWN = 0x0100;      // WParam: virtual-key code
inline constexpr Cardinal WM_KEYUP = 0x0101;
inline constexpr Cardinal WM_CHAR = 0x0102;       // WParam: the character
inline constexpr Cardinal WM_TIMER = 0x0113;      // WParam: timer identifier
inline constexpr Cardinal WM_MOUSEMOVE = 0x0200;  // WParam: MK_ flags; LParam: x | y << 16
inline constexpr Cardinal WM_LBUTTONDOWN = 0x0201;
inline constexpr Cardinal WM_LBUTTONUP = 0x0202;
inline constexpr Cardinal WM_LBUTTONDBLCLK = 0x0203;
inline constexpr Cardinal WM_RBUTTONDOWN = 0x0204;
inline constexpr Cardinal WM_RBUTTONUP = 0x0205;
inline constexpr Cardinal WM_RBUTTONDBLCLK = 0x0206;
inline constexpr Cardinal WM_MBUTTONDOWN = 0x0207;
inline constexpr Cardinal WM_MBUTTONUP = 0x0208;
inline constexpr Cardinal WM_MBUTTONDBLCLK = 0x0209;
inline constexpr Cardinal WM_MOUSEWHEEL = 0x020A;  // WParam: MK_ flags | delta << 16
inline constexpr Cardinal WM_USER = 0x0400;

inline constexpr Cardinal CM_BASE = 0xB000;
inline constexpr Cardinal CM_MOUSEENTER = CM_BASE + 19;
inline constexpr Cardinal CM_MOUSELEAVE = CM_BASE + 20;
// Broadcast by a parent to its controls: WParam a button group, LParam the button.
inline constexpr Cardinal CM_BUTTONPRESSED = CM_BASE + 24;
inline constexpr Cardinal CM_ENABLEDCHANGED = CM_BASE + 12;
inline constexpr Cardinal CM_VISIBLECHANGED = CM_BASE + 11;

inline constexpr Cardinal CN_BASE = 0xBC00;
inline constexpr Cardinal CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
inline constexpr Cardinal CN_KEYUP = CN_BASE + WM_KEYUP;
inline constexpr Cardinal CN_CHAR = CN_BASE + WM_CHAR;

// Answers to WM_GETDLGCODE: the keys a control wants for itself instead of letting the
// form use them to move the focus.
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;

// Key flags of the mouse messages.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;

inline constexpr Integer WHEEL_DELTA = 120;

// Virtual-key codes; letters and digits are their upper-case ASCII codes ('A', '0').
inline constexpr Word VK_LBUTTON = 0x01;
inline constexpr Word VK_RBUTTON = 0x02;
inline constexpr Word VK_MBUTTON = 0x04;
inline constexpr Word VK_BACK = 0x08;
inline constexpr Word VK_TAB = 0x09;
inline constexpr Word VK_RETURN = 0x0D;
inline constexpr Word VK_SHIFT = 0x10;
inline constexpr Word VK_CONTROL = 0x11;
inline constexpr Word VK_MENU = 0x12;  // Alt
inline constexpr Word VK_ESCAPE = 0x1B;
inline constexpr Word VK_SPACE = 0x20;
inline constexpr Word VK_PRIOR = 0x21;
inline constexpr Word VK_NEXT = 0x22;
inline constexpr Word VK_END = 0x23;
inline constexpr Word VK_HOME = 0x24;
inline constexpr Word VK_LEFT = 0x25;
inline constexpr Word VK_UP = 0x26;
inline constexpr Word VK_RIGHT = 0x27;
inline constexpr Word VK_DOWN = 0x28;
inline constexpr Word VK_INSERT = 0x2D;
inline constexpr Word VK_DELETE = 0x2E;
inline constexpr Word VK_APPS = 0x5D;  // the context-menu key
inline constexpr Word VK_NUMPAD0 = 0x60;
inline constexpr Word VK_NUMPAD9 = 0x69;
inline constexpr Word VK_MULTIPLY = 0x6A;
inline constexpr Word VK_ADD = 0x6B;
inline constexpr Word VK_SUBTRACT = 0x6D;
inline constexpr Word VK_DECIMAL = 0x6E;
inline constexpr Word VK_DIVIDE = 0x6F;
inline constexpr Word VK_F1 = 0x70;
inline constexpr Word VK_F10 = 0x79;
inline constexpr Word VK_F12 = 0x7B;
inline constexpr Word VK_OEM_PLUS = 0xBB;
inline constexpr Word VK_OEM_COMMA = 0xBC;
inline constexpr Word VK_OEM_MINUS = 0xBD;
inline constexpr Word VK_OEM_PERIOD = 0xBE;

// Mouse positions travel as two signed 16-bit halves of LParam.
constexpr LPARAM MakeLParam(Integer Lo, Integer Hi) {
  return static_cast<LPARAM>(
      static_cast<int32_t>((static_cast<uint32_t>(Lo) & 0xFFFFu) | (static_cast<uint32_t>(Hi) << 16)));
}
constexpr LPARAM PointToLParam(TPoint P) { return MakeLParam(P.X, P.Y); }
constexpr Integer GetXLParam(LPARAM L) { return static_cast<int16_t>(static_cast<uint32_t>(L) & 0xFFFFu); }
constexpr Integer GetYLParam(LPARAM L) { return static_cast<int16_t>((static_cast<uint32_t>(L) >> 16) & 0xFFFFu); }
constexpr TPoint LParamToPoint(LPARAM L) { return {GetXLParam(L), GetYLParam(L)}; }
// The signed wheel distance in the high half of a WM_MOUSEWHEEL WParam.
constexpr Integer GetWheelDelta(WPARAM W) { return static_cast<int16_t>((W >> 16) & 0xFFFFu); }

enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = Set<TShiftStateItem>;
enum TMouseButton { mbLeft, mbRight, mbMiddle };

// The shift state of a mouse message's key flags (buttons, Shift, Ctrl).
TShiftState KeysToShiftState(WPARAM Keys);
// The key flags of a shift state (Alt and Double have none).
WPARAM ShiftStateToKeys(TShiftState Shift);

}  // namespace plat

QEL_API_END
