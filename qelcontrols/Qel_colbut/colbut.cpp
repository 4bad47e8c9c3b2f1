/*
 * Keeps a panel's colour in step with the mouse and an optional colour dialog. WndProc lightens
 * the colour when the mouse enters and restores FBakColor when it leaves. Click opens the dialog,
 * and the picked colour becomes both the current and the saved colour.
 */
#include "qelcontrols/Qel_colbut/TColorButton.h"

#include "qelcore/Qel_qelcolors.h"

using namespace plat;

namespace Qel_colbut {

TColorButton::TColorButton(TComponent* AOwner) : TCustomPanel(AOwner) { SetParentBackground(false); }

TColorButton::~TColorButton() {
  if (FColorDialog != nullptr) FColorDialog->RemoveFreeNotification(this);
}

void TColorButton::SetColorDialog(TColorDialog* Value) {
  if (Value == FColorDialog) return;
  if (FColorDialog != nullptr) FColorDialog->RemoveFreeNotification(this);
  FColorDialog = Value;
  if (Value != nullptr) Value->FreeNotification(this);
}

void TColorButton::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomPanel::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FColorDialog) FColorDialog = nullptr;
}

void TColorButton::WndProc(TMessage& Message) {
  TCustomPanel::WndProc(Message);
  if (Message.Msg == CM_MOUSEENTER) {
    FBakColor = Color();
    double h = 0, s = 0, l = 0;
    Qel_qelcolors::ColorToHSL(ColorToRGB(Color()), h, s, l);
    // Lightness up to 0.3 gains 0.2 (0.2 becomes 0.4); higher lightness moves halfway towards 1
    // (0.6 becomes 0.8).
    l = l <= 0.3 ? l + 0.2 : (l + 1) / 2;
    if (l > 1) l = 1;
    SetColor(Qel_qelcolors::HSLtoColor(h, s, l));
  } else if (Message.Msg == CM_MOUSELEAVE) {
    SetColor(FBakColor);
  }
}

void TColorButton::Click() {
  TCustomPanel::Click();
  if (FColorDialog == nullptr) return;
  FColorDialog->SetColor(Color());
  if (!FColorDialog->Execute()) return;
  SetColor(FColorDialog->Color());
  // Saving the picked colour means the restore on mouse leave brings back this colour, not the one
  // shown before the click.
  FBakColor = FColorDialog->Color();
  if (ParentBackground())
    Font()->SetColor(clWindowText);
  else
    Font()->SetColor(Qel_qelcolors::ColorToGray(Color()) <= 96 ? clWhite : clBlack);
  if (OnChange) OnChange(this);
}

}  // namespace Qel_colbut
