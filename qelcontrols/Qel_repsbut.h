// The auto-repeat button: a speed button that, while the left mouse button is held on it,
// fires OnRepeatClick after StartClickInterval and then every RepeatClickInterval, until
// the button is released or the mouse leaves it. The ordinary OnClick is unchanged, except
// that a press during which the mouse left the button ends in no click.
#pragma once

#include <memory>

#include "platform/plat_controls.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace qelcontrols_internal {
class TTimerWindow;
}

namespace Qel_repsbut {

class EQELRepSpeedButton : public Qel_qelbase::EQELError {
 public:
  using Qel_qelbase::EQELError::EQELError;
};

class TRepSpeedButton : public plat::TSpeedButton {
 public:
  explicit TRepSpeedButton(plat::TComponent* AOwner = nullptr);
  ~TRepSpeedButton() override;
  plat::String ClassName() const override { return "TRepSpeedButton"; }

  int32_t RepeatClickInterval() const { return FRepClickIv; }
  void SetRepeatClickInterval(int32_t Value);
  int32_t StartClickInterval() const { return FStartIv; }
  void SetStartClickInterval(int32_t Value);
  const plat::TNotifyEvent& OnRepeatClick() const { return FOnRepeatClick; }
  void SetOnRepeatClick(plat::TNotifyEvent Value);

  void Click() override;

 protected:
  void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int32_t X, int32_t Y) override;
  void WndProc(plat::TMessage& Message) override;
  // Runs on each repetition before OnRepeatClick; does nothing here.
  virtual void RepeatClickEvent() {}

 private:
  bool Designing() const { return ComponentState().Contains(plat::csDesigning); }
  QEL_HIDDEN void DoTimer();
  QEL_HIDDEN void InitTimer();
  QEL_HIDDEN void UpdateTimer();

  std::unique_ptr<qelcontrols_internal::TTimerWindow> FTimer;
  bool FRClickTimerEnabled = false;
  plat::TNotifyEvent FOnRepeatClick;
  int32_t FRepClickIv = 200;
  int32_t FStartIv = 500;
  bool FIsStart = true;
  bool FLeftWhileHeld = false;  // the mouse left during this press: no click at its end
};

}  // namespace Qel_repsbut

QEL_API_END
