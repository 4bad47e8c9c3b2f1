#include "platform/plat_controls/windows.h"

#include <algorithm>
#include <array>
#include <map>

#include "platform/plat_controls/internal/surface.h"
#include "platform/plat_threads.h"

namespace plat {

TShiftState KeysToShiftState(WPARAM Keys) {
  TShiftState s;
  if (Keys & MK_SHIFT) s.Include(ssShift);
  if (Keys & MK_CONTROL) s.Include(ssCtrl);
  if (Keys & MK_LBUTTON) s.Include(ssLeft);
  if (Keys & MK_RBUTTON) s.Include(ssRight);
  if (Keys & MK_MBUTTON) s.Include(ssMiddle);
  return s;
}

WPARAM ShiftStateToKeys(TShiftState Shift) {
  WPARAM k = 0;
  if (Shift.Contains(ssShift)) k |= MK_SHIFT;
  if (Shift.Contains(ssCtrl)) k |= MK_CONTROL;
  if (Shift.Contains(ssLeft)) k |= MK_LBUTTON;
  if (Shift.Contains(ssRight)) k |= MK_RBUTTON;
  if (Shift.Contains(ssMiddle)) k |= MK_MBUTTON;
  return k;
}

namespace {

struct TTimer {
  HWND Wnd;
  UINT_PTR Id;
  Int64 Interval;
  Int64 Due;
  uint64_t Order;  // ties of equal due times fire in the order the timers were started
};

// All of it belongs to the user-interface thread, as the host's windows do.
struct TWindowState {
  std::map<HWND, TWndMethod> Windows;
  HWND NextHandle = 1;
  std::vector<TTimer> Timers;
  uint64_t NextOrder = 0;
  Integer FailingSetTimers = 0;
  bool TestClock = false;
  Int64 TestNow = 0;
  std::array<bool, 256> Keys{};
  std::vector<Cardinal> Beeps;
};

// Never freed: controls that the application frees at the end of the process (after the
// static objects made later than it are gone) still take their windows out of it.
TWindowState& State() {
  static TWindowState* state = new TWindowState;
  return *state;
}

std::vector<TTimer>::iterator FindTimer(HWND Wnd, UINT_PTR Id) {
  auto& t = State().Timers;
  return std::find_if(t.begin(), t.end(), [&](const TTimer& x) { return x.Wnd == Wnd && x.Id == Id; });
}

// The timer due first at or before Limit, by due time and then start order.
TTimer* FirstDue(Int64 Limit) {
  TTimer* best = nullptr;
  for (TTimer& t : State().Timers)
    if (t.Due <= Limit && (best == nullptr || t.Due < best->Due || (t.Due == best->Due && t.Order < best->Order)))
      best = &t;
  return best;
}

// Sends WM_TIMER for the timer and schedules its next period from Now.
void Fire(TTimer& Timer, Int64 Now) {
  Timer.Due = Now + Timer.Interval;
  Timer.Order = State().NextOrder++;
  const HWND wnd = Timer.Wnd;
  const UINT_PTR id = Timer.Id;
  SendMessage(wnd, WM_TIMER, id, 0);
}

}  // namespace

HWND AllocateHWnd(TWndMethod Method) {
  TWindowState& s = State();
  const HWND h = s.NextHandle++;
  s.Windows.emplace(h, std::move(Method));
  return h;
}

void DeallocateHWnd(HWND Wnd) {
  TWindowState& s = State();
  if (s.Windows.erase(Wnd) == 0) return;
  std::erase_if(s.Timers, [&](const TTimer& t) { return t.Wnd == Wnd; });
}

bool IsWindow(HWND Wnd) { return State().Windows.count(Wnd) != 0; }

LRESULT SendMessage(HWND Wnd, Cardinal Msg, WPARAM WParam, LPARAM LParam) {
  auto it = State().Windows.find(Wnd);
  if (it == State().Windows.end() || !it->second) return 0;
  // A copy: the handler may free its own window.
  TWndMethod method = it->second;
  TMessage m{Msg, WParam, LParam, 0};
  method(m);
  return m.Result;
}

LRESULT DefWindowProcW(HWND, Cardinal, WPARAM, LPARAM) { return 0; }

UINT_PTR SetTimer(HWND Wnd, UINT_PTR IDEvent, Cardinal Elapse, void* TimerFunc) {
  TWindowState& s = State();
  if (s.FailingSetTimers > 0) {
    --s.FailingSetTimers;
    return 0;
  }
  if (!IsWindow(Wnd) || IDEvent == 0 || TimerFunc != nullptr) return 0;
  const Int64 interval = std::max<Int64>(Elapse, 1);
  const Int64 due = TimerClock() + interval;
  auto it = FindTimer(Wnd, IDEvent);
  if (it != s.Timers.end()) {
    it->Interval = interval;
    it->Due = due;
    it->Order = s.NextOrder++;
  } else {
    s.Timers.push_back({Wnd, IDEvent, interval, due, s.NextOrder++});
  }
  return IDEvent;
}

bool KillTimer(HWND Wnd, UINT_PTR IDEvent) {
  auto it = FindTimer(Wnd, IDEvent);
  if (it == State().Timers.end()) return false;
  State().Timers.erase(it);
  return true;
}

void SimulateSetTimerFailures(Integer Count) { State().FailingSetTimers = std::max(Count, 0); }

Int64 TimerClock() { return State().TestClock ? State().TestNow : GetTickCount64(); }

void UseTestClock(bool Value) {
  TWindowState& s = State();
  if (Value == s.TestClock) return;
  // The timers keep their remaining time across the switch.
  const Int64 before = TimerClock();
  s.TestClock = Value;
  s.TestNow = 0;
  const Int64 shift = TimerClock() - before;
  for (TTimer& t : s.Timers) t.Due += shift;
}

bool UsingTestClock() { return State().TestClock; }

Int64 ctl::NextTimerDue() {
  Int64 due = -1;
  for (const TTimer& t : State().Timers)
    if (due < 0 || t.Due < due) due = t.Due;
  return due;
}

void AdvanceTestClock(Int64 Milliseconds) {
  TWindowState& s = State();
  if (!s.TestClock) throw EInvalidOperation("The test clock is not in use");
  const Int64 target = s.TestNow + std::max<Int64>(Milliseconds, 0);
  while (TTimer* t = FirstDue(target)) {
    s.TestNow = std::max(s.TestNow, t->Due);
    Fire(*t, s.TestNow);
  }
  s.TestNow = target;
}

void DeliverDueTimers() {
  const Int64 now = TimerClock();
  // Each due timer fires once: its next due time lies after now.
  while (TTimer* t = FirstDue(now)) Fire(*t, now);
}

SmallInt GetKeyState(Integer VirtKey) {
  if (VirtKey < 0 || VirtKey > 255) return 0;
  return State().Keys[static_cast<size_t>(VirtKey)] ? static_cast<SmallInt>(-128) : 0;
}

void SetKeyState(Integer VirtKey, bool Down) {
  if (VirtKey < 0 || VirtKey > 255) return;
  State().Keys[static_cast<size_t>(VirtKey)] = Down;
}

TShiftState KeyboardStateToShiftState() {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  if (GetKeyState(VK_LBUTTON) < 0) s.Include(ssLeft);
  if (GetKeyState(VK_RBUTTON) < 0) s.Include(ssRight);
  if (GetKeyState(VK_MBUTTON) < 0) s.Include(ssMiddle);
  return s;
}

bool MessageBeep(Cardinal uType) {
  State().Beeps.push_back(uType);
  return true;
}

const std::vector<Cardinal>& BeepLog() { return State().Beeps; }
void ClearBeepLog() { State().Beeps.clear(); }

}  // namespace plat
