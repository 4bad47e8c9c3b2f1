/*
 * Implements forms and the application object. Each form adds itself to the host's form list when
 * built and removes itself when destroyed. On removal it also tells the desktop host's window
 * layer, when one exists. ShowModal notes the form that holds the focus and shows this form. It
 * lets OnShowModal or the desktop host answer it, then hides it and hands the focus back through
 * GiveFocusBack. Forms track their ActiveControl, and the application its MainForm, through free
 * notifications, so both pointers are cleared when those components are freed. Application()
 * returns one static object whose Run loops on the host's events while MainForm stays visible.
 */
#include "platform/plat_controls/forms.h"

#include <algorithm>
#include <iostream>

#include "platform/plat_controls/internal/surface.h"
#include "platform/plat_controls/msgdialog.h"

namespace plat {

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner), FCanvas(std::make_unique<TControlCanvas>(this)) {
  // A form starts hidden; Show or ShowModal makes it visible.
  SetVisible(false);
  SetColor(clBtnFace);
  SetBounds(0, 0, 320, 240);
  // The destructor erases this entry again, so the host's form list holds only forms not yet
  // destroyed.
  ctl::Host().Forms.push_back(this);
}

TCustomForm::~TCustomForm() {
  std::erase(ctl::Host().Forms, this);
  // Windows is null when no desktop host was opened; then only the list entry is removed.
  if (ctl::Host().Windows != nullptr) ctl::Host().Windows->FormDestroyed(this);
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
  // Only a showing form checks focusability. On a hidden form any control may be stored, and it
  // takes the focus later in SetVisible or SetFocus.
  if (Control != nullptr && !Control->CanFocus() && Showing())
    throw EInvalidOperation("Cannot focus a disabled or invisible window");
  FActiveControl = Control;
  if (Control != nullptr) {
    // With this, Notification clears FActiveControl when the control is freed.
    Control->FreeNotification(this);
    if (Showing()) Control->SetFocus();
  }
}

void TCustomForm::SetVisible(bool Value) {
  TWinControl::SetVisible(Value);
  // The base SetVisible runs first, so the form is already showing when its control takes the
  // focus. A control that cannot take the focus stays ActiveControl without raising.
  if (Value && FActiveControl != nullptr && FActiveControl->CanFocus()) FActiveControl->SetFocus();
}

namespace {

// After a modal form: the form that had the focus before gets it back, on the control that
// had it (its ActiveControl, unless that went or cannot take the focus now).
void GiveFocusBack(TCustomForm* Form) {
  if (Form == nullptr || !ctl::FormExists(Form) || !Form->Showing()) return;
  TWinControl* control = Form->ActiveControl();
  if (control == nullptr || !control->CanFocus()) return;
  // The flag marks this SetFocus as a return rather than a new entry. It is cleared on both the
  // normal and the throwing path.
  ctl::Host().FocusReturning = true;
  try {
    control->SetFocus();
  } catch (...) {
    ctl::Host().FocusReturning = false;
    throw;
  }
  ctl::Host().FocusReturning = false;
}
}  // namespace

void ctl::FormActivated(TCustomForm* Form) {
  // Forms that were freed, are hidden or are disabled are ignored.
  if (Form == nullptr || !FormExists(Form) || !Form->Showing() || !Form->Enabled()) return;
  // Walks up from the focused control through its parents; if the form is among them, the focus is
  // already inside it and nothing changes.
  for (const TControl* c = Host().Focused; c != nullptr; c = c->Parent())
    if (c == Form) return;
  TWinControl* control = Form->ActiveControl();
  if (control != nullptr && control->CanFocus())
    GiveFocusBack(Form);
  else if (Host().Focused != nullptr)
    Form->SelectNext(nullptr, true, true);  // the keys would go to another form's control
}

TModalResult TCustomForm::ShowModal() {
  TWinControl* focused = FindFocusedControl();
  TCustomForm* opener = focused != nullptr ? GetParentForm(focused) : nullptr;
  // When this form itself holds the focus, there is no other form to give it back to.
  if (opener == this) opener = nullptr;
  FModal = true;
  // Reset so that a result left from an earlier showing cannot end this one at once.
  FModalResult = mrNone;
  try {
    Show();
    if (Application()->OnShowModal)
      Application()->OnShowModal(this);
    else if (ctl::TWindowHost* host = ctl::DesktopHostOnNeed())
      host->RunModal(this);
  } catch (...) {
    // On any exception the form still leaves the modal state, hides and returns the focus before
    // the exception passes on.
    FModal = false;
    Hide();
    GiveFocusBack(opener);
    throw;
  }
  if (FModalResult == mrNone) FModalResult = mrCancel;
  FModal = false;
  Hide();
  GiveFocusBack(opener);
  return FModalResult;
}

void TCustomForm::Close() {
  // In a modal showing Close only sets the result; the modal showing then ends and ShowModal hides
  // the form.
  if (FModal)
    FModalResult = mrCancel;
  else
    Hide();
}

void TCustomForm::BringToFront() {
  Show();
  if (ctl::Host().Windows != nullptr) ctl::Host().Windows->BringToFront(this);
}

void TCustomForm::SetFocus() {
  TWinControl::SetFocus();
  if (ctl::Host().Windows != nullptr) ctl::Host().Windows->BringToFront(this);
  if (FActiveControl != nullptr && FActiveControl->CanFocus()) FActiveControl->SetFocus();
}

void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent != nullptr && AComponent == FActiveControl) FActiveControl = nullptr;
  TWinControl::Notification(AComponent, Operation);
}

// ---- TApplication ----

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
  // The host's state outlives the forms the application frees.
  ctl::Host();
}

TApplication::~TApplication() = default;

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  // Cleared when MainForm is freed, which also ends Run's loop.
  if (Operation == opRemove && AComponent != nullptr && AComponent == FMainForm) FMainForm = nullptr;
  TComponent::Notification(AComponent, Operation);
}

void TApplication::Initialize() { FTerminated = false; }

void TApplication::Run() {
  // The host opens before the MainForm check, so Run without a main form still opens it and then
  // returns at once.
  ctl::TWindowHost* host = ctl::OpenDesktopHost();
  FTerminated = false;
  if (FMainForm == nullptr) return;
  // The loop waits on host events. It ends on Terminate, when MainForm is freed, or when MainForm
  // is hidden, for example by Close.
  FMainForm->Show();
  while (!FTerminated && FMainForm != nullptr && FMainForm->Visible()) host->HandleEvents(true);
}

void TApplication::ProcessMessages() {
  // Without a desktop host, only the timers and the repainting are handled.
  if (ctl::Host().Windows != nullptr)
    ctl::Host().Windows->HandleEvents(false);
  else
    ctl::DeliverTimersAndPaint();
}

void TApplication::HandleException(TObject* Sender) {
  std::exception_ptr e = std::current_exception();
  // Called outside a catch block there is no current exception, and nothing happens.
  if (!e) return;
  try {
    // Rethrowing sorts the exception into std::exception or anything else.
    std::rethrow_exception(e);
  } catch (const std::exception& error) {
    if (OnException)
      OnException(Sender, error);
    else
      ShowException(error);
  } catch (...) {
    // Other exceptions are wrapped, so OnException and ShowException always receive a
    // std::exception.
    const Exception error("Unknown exception");
    if (OnException)
      OnException(Sender, error);
    else
      ShowException(error);
  }
}

void TApplication::ShowException(const std::exception& E) {
  if (ctl::Host().Windows != nullptr) {
    try {
      MessageDlg(E.what(), mtError, {mbOK});
      return;
    } catch (...) {
      // A message box that cannot open leaves the message to the standard error stream.
    }
  }
  // Reached without a desktop host, or when the message box throws.
  std::cerr << E.what() << '\n';
}

TApplication* Application() {
  // A function-local static, constructed once on the first call and destroyed at program exit.
  static TApplication application;
  return &application;
}

}  // namespace plat
