// The auto-repeat button.
#include <algorithm>

#include "qelcontrols/Qel_repsbut.h"
#include "qelcontrols/internal/timer_window.h"

using namespace plat;

namespace Qel_repsbut {

// The timer is created once and calls DoTimer on each tick; later code only stops and restarts it.
TRepSpeedButton::TRepSpeedButton(TComponent* AOwner)
    : TSpeedButton(AOwner), FTimer(std::make_unique<qelcontrols_internal::TTimerWindow>([this] { DoTimer(); })) {}

TRepSpeedButton::~TRepSpeedButton() { FTimer.reset(); }

void TRepSpeedButton::SetRepeatClickInterval(int32_t Value) {
  // Values below 10 are raised to 10, so 3 becomes 10, and the equality test compares the raised
  // value.
  Value = std::max(Value, 10);
  if (Value == FRepClickIv) return;
  FRepClickIv = Value;
  // UpdateTimer also clears FIsStart, so a change during a press skips whatever start delay is
  // left and continues at the new rate.
  if (!Designing()) UpdateTimer();
}

void TRepSpeedButton::SetStartClickInterval(int32_t Value) {
  Value = std::max(Value, 10);
  if (Value == FStartIv) return;
  FStartIv = Value;
  if (!Designing()) InitTimer();
}

void TRepSpeedButton::SetOnRepeatClick(TNotifyEvent Value) {
  FOnRepeatClick = std::move(Value);
  if (!Designing()) UpdateTimer();
}

void TRepSpeedButton::InitTimer() {
  FIsStart = true;
  FTimer->Stop();
  if (FStartIv > 0 && FRClickTimerEnabled) FTimer->Start<EQELRepSpeedButton>(static_cast<Cardinal>(FStartIv), this);
}

void TRepSpeedButton::UpdateTimer() {
  FIsStart = false;
  FTimer->Stop();
  if (FRepClickIv > 0 && FRClickTimerEnabled)
    FTimer->Start<EQELRepSpeedButton>(static_cast<Cardinal>(FRepClickIv), this);
}

void TRepSpeedButton::DoTimer() {
  // The first tick comes after the start delay and switches the timer to the repeat interval; with
  // the defaults, repeats fire 500, 700, 900 ms after the press.
  if (FIsStart) UpdateTimer();
  RepeatClickEvent();
  if (FOnRepeatClick) FOnRepeatClick(this);
}

void TRepSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // The base handling runs for every mouse button; only the left one starts repetition.
  TSpeedButton::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  FLeftWhileHeld = false;
  FRClickTimerEnabled = true;
  InitTimer();
}

void TRepSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TSpeedButton::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  FRClickTimerEnabled = false;
  // With the flag cleared, UpdateTimer only stops the timer.
  UpdateTimer();
}

void TRepSpeedButton::WndProc(TMessage& Message) {
  TSpeedButton::WndProc(Message);
  if (Message.Msg == CM_MOUSELEAVE) {
    // Leaving ends the press as a release would, and the press no longer makes a click.
    if (FRClickTimerEnabled) FLeftWhileHeld = true;
    // This runs on every leave, even with no press, where it only stops a timer that is already
    // stopped.
    MouseUp(mbLeft, TShiftState(), 0, 0);
  } else if (Message.Msg == WM_LBUTTONUP) {
    FLeftWhileHeld = false;  // the press that left is over; later clicks count
  }
}

void TRepSpeedButton::Click() {
  // Only the one click that ends a press which left the button is dropped; clearing the flag lets
  // the next click through.
  if (FLeftWhileHeld) {
    FLeftWhileHeld = false;
    return;
  }
  TSpeedButton::Click();
}

}  // namespace Qel_repsbut
