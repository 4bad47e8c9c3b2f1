// The private timer window of the controls that tick on their own (the caret of the numeric
// entry field, the auto-increment of the progress bar, the scrolling of the dot-matrix
// display, the repeat of the auto-repeat button): a hidden message window made at
// construction and released at destruction (which ends its timer), with one timer of
// identifier 1.
//
// Every WM_TIMER runs the tick handler, whatever its identifier; an exception the handler
// raises is handed to Application()->HandleException and goes no further. Every other
// message gets DefWindowProcW's answer. Start first kills the timer, then sets it; when
// the platform has no timer left, the control's own exception E is raised with the
// component message "no timer available".
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/plat_controls/forms.h"
#include "platform/plat_controls/windows.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_TEST_API_BEGIN

namespace qelcontrols_internal {

class TTimerWindow {
 public:
  explicit TTimerWindow(std::function<void()> OnTick)
      : FOnTick(std::move(OnTick)), FHandle(plat::AllocateHWnd([this](plat::TMessage& M) { WndProc(M); })) {}
  ~TTimerWindow() { plat::DeallocateHWnd(FHandle); }
  TTimerWindow(const TTimerWindow&) = delete;
  TTimerWindow& operator=(const TTimerWindow&) = delete;

  plat::HWND Handle() const { return FHandle; }

  // Restarts the timer with Interval milliseconds; raises E with the component message "no
  // timer available" of Component when the platform refuses it.
  template <typename E>
  void Start(plat::Cardinal Interval, const plat::TComponent* Component) {
    Stop();
    if (plat::SetTimer(FHandle, TimerID, Interval) == 0)
      throw E(Qel_qelbase::ComponentMessage(Component, "no timer available"));
  }
  void Stop() { plat::KillTimer(FHandle, TimerID); }

 private:
  static constexpr plat::UINT_PTR TimerID = 1;

  void WndProc(plat::TMessage& M) {
    if (M.Msg != plat::WM_TIMER) {
      M.Result = plat::DefWindowProcW(FHandle, M.Msg, M.WParam, M.LParam);
      return;
    }
    try {
      if (FOnTick) FOnTick();
    } catch (...) {
      plat::Application()->HandleException(nullptr);
    }
  }

  std::function<void()> FOnTick;
  plat::HWND FHandle;
};

}  // namespace qelcontrols_internal

QEL_TEST_API_END
