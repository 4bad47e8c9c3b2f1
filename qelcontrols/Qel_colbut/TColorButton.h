// TColorButton: a panel that shows a colour, lightens while the mouse is over it and, with
// a colour dialog assigned, lets the user pick a new colour by clicking it.
//
// A confirmed colour also becomes the colour the button returns to when the mouse leaves
// (the colour picked while hovering is not lost), and the caption turns white on dark
// colours (grey level up to 96), black on others, or clWindowText with ParentBackground.
#pragma once

#include "platform/plat_controls.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_colbut {

class TColorButton : public plat::TCustomPanel {
 public:
  // No dialog, ParentBackground off.
  explicit TColorButton(plat::TComponent* AOwner = nullptr);
  ~TColorButton() override;
  plat::String ClassName() const override { return "TColorButton"; }

  // The dialog opened by a click; not owned (cleared when it is freed).
  plat::TColorDialog* ColorDialog() const { return FColorDialog; }
  void SetColorDialog(plat::TColorDialog* Value);

  // Fired after a colour was picked through the dialog.
  plat::TNotifyEvent OnChange;

 protected:
  void Click() override;
  void WndProc(plat::TMessage& Message) override;
  void Notification(plat::TComponent* AComponent, plat::TOperation Operation) override;

 private:
  plat::TColor FBakColor = plat::clBtnFace;
  plat::TColorDialog* FColorDialog = nullptr;
};

}  // namespace Qel_colbut

QEL_API_END
