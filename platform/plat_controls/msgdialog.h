// Message boxes: a small modal form with a text and its buttons.
//
// The form, captioned after its type ("Warning", "Error", "Information", "Confirm", or
// the application's "Message" for mtCustom), holds the label "Message" and the push
// buttons (TButton) "YesButton", "NoButton", "OKButton", "CancelButton", "AbortButton",
// "RetryButton" and "IgnoreButton" for the buttons asked for, in this order; a click ends
// the form with the button's reply (mrYes ...). The first button has the focus when the
// form opens; Tab, Shift+Tab and the arrow keys move it among the buttons, Enter or Space
// presses the focused one. Esc takes the Cancel button (else No, else OK, else the
// first); the window's close button cancels.
#pragma once

#include <memory>

#include "platform/plat_controls/forms.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore };
using TMsgDlgButtons = Set<TMsgDlgBtn>;

// The message form (see above), sized to its text; no buttons asked for gives OK.
std::unique_ptr<TForm> CreateMessageDialog(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);

// Asks the person: shows the message form modally (see TCustomForm::ShowModal: the host's
// OnShowModal answers it, else the desktop host shows it, starting first when a display
// is present) and returns the reply. With neither a hook nor a display, nobody can answer:
// the message goes to the standard error stream and the reply is mrCancel.
TModalResult MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);

}  // namespace plat

QEL_API_END
