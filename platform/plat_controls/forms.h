// Forms and the application object.
//
// A form is a top-level windowed control: it owns the surface its controls draw on, keeps
// its active control and may see every key before its controls (KeyPreview).
//
// Headless, nothing waits for a person: ShowModal hands the form to
// Application()->OnShowModal, which answers it at once by acting on its controls as a
// person would (and so sets ModalResult); with no hook, or no answer, the form reports
// mrCancel. With the desktop host running (Application()->Run, or Initialize on a
// machine with a display) every visible form is a window of the screen that shows the
// form's picture, and ShowModal without a hook waits for the person.
#pragma once

#include <exception>

#include "platform/plat_controls/controls.h"
#include "platform/plat_dialogs.h"  // TModalResult and the mr* replies
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

// Where the desktop host opens a form's window: where the form's bounds put it
// (poDesigned), or centred over the form that opens it, the active one, and over the
// screen when none shows (poOwnerFormCenter, as the library's dialogs open).
enum TPosition { poDesigned, poOwnerFormCenter };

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

  // See TPosition: applied each time the window opens; poDesigned by default.
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }

  // The control that has the focus, or gets it when the form is shown. On a showing form
  // the control set takes the focus at once, and one that cannot take it raises
  // EInvalidOperation ("Cannot focus a disabled or invisible window").
  TWinControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* Control);

  // Set by the form's buttons (or the host's answer) to end a modal showing.
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  // Shows the form modally (see above): through the hook when there is one, else in a
  // modal window of the desktop host (the other windows take no input; the host starts
  // here when a display is present and Run has not started it yet) until ModalResult is
  // set or the form closes. The window is a dialog of the form that opened it. Hides the
  // form again, gives the focus back to the control that had it before (that form's
  // ActiveControl; it is not entered anew, OnEnter does not fire) and returns ModalResult
  // (mrCancel when nothing set one).
  virtual TModalResult ShowModal();
  bool Modal() const { return FModal; }
  // Showing the form gives the focus to its ActiveControl.
  void SetVisible(bool Value) override;
  // Ends a modal showing with mrCancel; otherwise hides the form. The close button of
  // the form's window comes here.
  void Close();
  // Shows the form and puts its window above the others, with the keyboard.
  void BringToFront();
  // Gives the form's window the keyboard (and the focus to its ActiveControl).
  void SetFocus() override;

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
  TPosition FPosition = poDesigned;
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

// The application: the forms of the program, its message loop and the last resort for
// exceptions.
//
// A program shows its forms with
//   Application()->Initialize();
//   Application()->CreateForm(MainForm);   // the first form made this way is MainForm
//   Application()->Run();
// Run opens the desktop host, shows MainForm and handles the person's input, the timers
// and the repainting until MainForm closes (or a handler calls Terminate), then returns.
// The application owns the forms made so and frees them when the program ends: main need
// not delete them.
class TApplication : public TComponent {
 public:
  explicit TApplication(TComponent* AOwner = nullptr);
  ~TApplication() override;
  String ClassName() const override { return "TApplication"; }

  // Prepares the application for Run (clears Terminated).
  void Initialize();
  // Makes a form of class TFormClass owned by the application into Reference; the first
  // form made so becomes MainForm.
  template <class TFormClass>
  void CreateForm(TFormClass*& Reference) {
    Reference = new TFormClass(this);
    if (FMainForm == nullptr) {
      FMainForm = Reference;
      FMainForm->FreeNotification(this);
    }
  }
  TCustomForm* MainForm() const { return FMainForm; }
  // Runs the message loop (see above). Raises Exception("no display available") without a
  // display (neither DISPLAY nor WAYLAND_DISPLAY set, or none that opens). A display that
  // goes away while the loop runs ends the process with a message and status 1.
  void Run();
  // Ends Run (and every modal loop) once the present handler returns.
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }

  // Handles what is waiting: the desktop host's events, the timers that are due and the
  // repainting of every marked control. Exceptions of handlers go to HandleException.
  void ProcessMessages();
  // Called inside a catch block (with the exception being handled): passes it to
  // OnException, or, without a handler, to ShowException. Exceptions that are not
  // std::exception are passed on as "Unknown exception".
  void HandleException(TObject* Sender);
  // With the desktop host running, shows the message in a message box (MessageDlg with
  // mtError and OK); otherwise writes it to the standard error stream.
  void ShowException(const std::exception& E);

  TExceptionEvent OnException;
  // The host's answer to a modal form (see above).
  std::function<void(TCustomForm* Form)> OnShowModal;
  // The host's answer to a popup menu opened at screen point Pos.
  std::function<void(TPopupMenu* Menu, TPoint Pos)> OnPopupMenu;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TCustomForm* FMainForm = nullptr;
  bool FTerminated = false;
};

// The process's application object.
TApplication* Application();

}  // namespace plat

QEL_API_END
