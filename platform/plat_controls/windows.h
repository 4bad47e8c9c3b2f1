// Windows of the host without a picture: handles, private message windows, timers and the
// clock that drives them, the keyboard state and the beep.
//
// A handle names a window: every windowed control has one (made on demand), and
// AllocateHWnd makes a private message window whose only job is to receive messages, such
// as the WM_TIMER of a timer started on it. Everything here runs on the user-interface
// thread; nothing is locked.
//
// Timers are driven by a clock. The real clock is the monotonic one (GetTickCount64);
// Application()->ProcessMessages() delivers each timer that is due once (missed periods
// are not made up, as on the host). A test switches to the test clock, which stands still
// until AdvanceTestClock moves it; while it moves, every timer fires at each of its due
// times in the order of those times, as if the message loop had run all along.
#pragma once

#include <functional>
#include <vector>

#include "platform/plat_controls/messages.h"
#include "platform/plat_exceptions.h"
#include "platform/plat_types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

// An operation that the control layer does not allow in the present state (focusing a
// hidden control, moving the test clock while the real one runs...).
class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

// A window handle; 0 names no window.
using HWND = uintptr_t;
using UINT_PTR = uintptr_t;

// The procedure that receives a window's messages.
using TWndMethod = std::function<void(TMessage& Message)>;

// A private message window whose messages go to Method. Never returns 0.
HWND AllocateHWnd(TWndMethod Method);
// Releases a private window and ends its timers; 0 and unknown handles are ignored.
void DeallocateHWnd(HWND Wnd);
// True while Wnd names a window (private or a control's).
bool IsWindow(HWND Wnd);

// Sends a message to a window at once and returns its result (0 for an unknown window).
LRESULT SendMessage(HWND Wnd, Cardinal Msg, WPARAM WParam, LPARAM LParam);
// The default handling of a message the window does not handle itself: result 0.
LRESULT DefWindowProcW(HWND Wnd, Cardinal Msg, WPARAM WParam, LPARAM LParam);

// Starts (or restarts, with the same identifier) a timer on Wnd that sends WM_TIMER with
// WParam = IDEvent every Elapse milliseconds (at least 1) from now. Returns IDEvent, or 0
// when Wnd names no window, IDEvent is 0, or a failure was asked for with
// SimulateSetTimerFailures. There is no callback form: TimerFunc must be nullptr.
UINT_PTR SetTimer(HWND Wnd, UINT_PTR IDEvent, Cardinal Elapse, void* TimerFunc = nullptr);
// Stops the timer; false when there was none.
bool KillTimer(HWND Wnd, UINT_PTR IDEvent);
// Makes the next Count calls of SetTimer fail (test hook for the "no timer" paths).
void SimulateSetTimerFailures(Integer Count);

// Milliseconds of the clock that drives the timers.
Int64 TimerClock();
// Switches between the real clock and the test clock (which starts at 0 when switched on).
void UseTestClock(bool Value);
bool UsingTestClock();
// Moves the test clock on by Milliseconds, delivering every timer due on the way; raises
// EInvalidOperation when the test clock is not in use.
void AdvanceTestClock(Int64 Milliseconds);
// Delivers the timers that are due now (real or test clock); each fires once.
void DeliverDueTimers();

// State of a key as the last key messages of the host left it: negative while it is held.
SmallInt GetKeyState(Integer VirtKey);
// Recorded by the host when it delivers a key message (WM_KEYDOWN / WM_KEYUP).
void SetKeyState(Integer VirtKey, bool Down);
// Shift, Ctrl, Alt and the mouse buttons as the keyboard state holds them.
TShiftState KeyboardStateToShiftState();

// Sounds a beep; the headless host only records uType in the beep log.
bool MessageBeep(Cardinal uType);
// Types of the beeps since the last ClearBeepLog, oldest first.
const std::vector<Cardinal>& BeepLog();
void ClearBeepLog();

}  // namespace plat

QEL_API_END
