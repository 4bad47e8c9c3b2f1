// Forms and the application object.
//
// A form is a top-level windowed control: it owns the surface its controls draw on, keeps
// its active control and may see every key before its controls (KeyPreview). Nothing here
// waits for a person: ShowModal hands the form to Application()->OnShowModal, which
// answers it at once by acting on its controls as a person would (and so sets
// ModalResult); with no hook, or no answer, the form reports mrCancel.
#pragma once

#include <exception>

#include "platform/plat_controls/controls.h"
#include "platform/plat_dialogs.h"  // TModalResult and the mr* replies

namespace plat {

class TCustomForm : public TWinControl {
 public:
  // A hidden form of 320 x 240 in the button-face colour.
  explicit TCustomForm(TComponent* AOwner = nullptr);
  ~TCustomForm() override;
  String ClassName() const override { return "TCustomForm"; }

  TCanvas* Canvas() const { return FCanvas.get(); }
  const String& Caption() const { return FCaption; }
  void SetCaption(const String& Value) { FCaption = Value; }

  // The form's handlers of OnKeyDown, OnKeyPress and OnKeyUp run before those of the
  // focused control, and may consume the key by setting it to 0.
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool Value) { FKeyPreview = Value; }

  // The control that has the focus, or gets it when the form is shown. On a showing form
  // the control set takes the focus at once, and one that cannot take it raises
  // EInvalidOperation ("Cannot focus a disabled or invisible window").
  TWinControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* Control);

  // Set by the form's buttons (or the host's answer) to end a modal showing.
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  // Shows the form modally without blocking (see above); hides it again and returns
  // ModalResult (mrCancel when nothing set one).
  virtual TModalResult ShowModal();
  bool Modal() const { return FModal; }
  // Showing the form gives the focus to its ActiveControl.
  void SetVisible(bool Value) override;
  // Ends a modal showing with mrCancel; otherwise hides the form.
  void Close();

  TNotifyEvent OnPaint;

 protected:
  // Fires OnPaint; the form draws nothing else itself.
  virtual void Paint();
  void PaintWindow() override { Paint(); }
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TControl;
  friend class TWinControl;
  std::unique_ptr<TControlCanvas> FCanvas;
  String FCaption;
  bool FKeyPreview = false;
  TWinControl* FActiveControl = nullptr;
  TModalResult FModalResult = mrNone;
  bool FModal = false;
};

class TForm : public TCustomForm {
 public:
  using TCustomForm::TCustomForm;
  String ClassName() const override { return "TForm"; }
};

using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;

// The application: message processing and the last resort for exceptions.
class TApplication : public TComponent {
 public:
  explicit TApplication(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  String ClassName() const override { return "TApplication"; }

  // Handles what is waiting: the timers that are due and the repainting of every marked
  // control. Exceptions of handlers go to HandleException.
  void ProcessMessages();
  // Called inside a catch block (with the exception being handled): passes it to
  // OnException, or, without a handler, to ShowException. Exceptions that are not
  // std::exception are passed on as "Unknown exception".
  void HandleException(TObject* Sender);
  // The host has no message boxes: writes the message to the standard error stream.
  void ShowException(const std::exception& E);

  TExceptionEvent OnException;
  // The host's answer to a modal form (see above).
  std::function<void(TCustomForm* Form)> OnShowModal;
  // The host's answer to a popup menu opened at screen point Pos.
  std::function<void(TPopupMenu* Menu, TPoint Pos)> OnPopupMenu;
};

// The process's application object.
TApplication* Application();

}  // namespace plat
