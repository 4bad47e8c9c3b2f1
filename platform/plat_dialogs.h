// The platform's common dialogs. The host application answers a dialog through a hook (a
// test answers it by script). With no hook installed and the desktop host running (or a
// display present, where it starts), the dialog is a modal form on the screen, centred
// over the active window (plat_controls/savedialogform.cpp, which holds the dialogs' code); with neither,
// nothing waits for a person: the dialog reports "cancelled", and its error code is 0, as
// for a user who closed it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/plat_classes.h"
#include "platform/plat_types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

// Replies of modal dialogs and message boxes.
using TModalResult = Integer;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;

// Base of the dialog components: Execute shows the dialog and tells whether the user
// confirmed it.
class TCommonDialog : public TComponent {
 public:
  using TComponent::TComponent;
  String ClassName() const override { return "TCommonDialog"; }
  virtual bool Execute() = 0;
};

class TFileSaveDialog;

// The host's answer to a file-save dialog. It plays the user: it reads the dialog's
// settings, may select another file type (SelectFileType, which fires OnTypeChange as the
// dialog would) and type a name (SetEditText), and returns true to confirm or false to
// cancel. A failure of the dialog itself is reported by setting ErrorCode (0 on entry).
using TFileSaveDialogHook = std::function<bool(TFileSaveDialog* Dialog, Cardinal& ErrorCode)>;

// The hook that answers every file-save dialog of the process; empty: every dialog is
// cancelled. Process-wide and unlocked: dialogs run on the user-interface thread.
inline TFileSaveDialogHook FileSaveDialogHook;

// The error code of the last common dialog that was not confirmed (0 after a plain
// cancellation or a confirmed dialog).
Cardinal CommDlgExtendedError();

// One file type of a file dialog: a name to show and a mask such as "*.txt".
struct TFileTypeItem {
  String DisplayName;
  String FileMask;
};

// The file-save dialog. While it is open, the edit field holds the name being typed; it
// starts as the name part of FileName. The dialog shows the folder of FileName, or
// DefaultFolder when FileName has none. Confirming a non-empty edit field sets FileName
// to it, joined to the folder shown when the typed name has no folder of its own.
// Cancelling leaves FileName as it was.
class TFileSaveDialog : public TCommonDialog {
 public:
  using TCommonDialog::TCommonDialog;
  String ClassName() const override { return "TFileSaveDialog"; }

  std::vector<TFileTypeItem> FileTypes;
  Cardinal FileTypeIndex = 1;  // 1-based
  String Title;
  String DefaultFolder;
  String FileName;
  TNotifyEvent OnTypeChange;

  bool Execute() override { return Execute(0); }
  bool Execute(uintptr_t ParentWnd);

  // The parent window passed to the running Execute (0 when none).
  uintptr_t ParentWnd() const { return FParentWnd; }
  // The folder the open dialog shows (ending in "/", or empty for the current folder);
  // the person may move to another.
  const String& Folder() const { return FFolder; }
  void SetFolder(const String& Value) { FFolder = Value; }
  // The edit field of the open dialog.
  const String& EditText() const { return FEditText; }
  void SetEditText(const String& Value) { FEditText = Value; }
  // Selects the file type Index (1-based) as a user would, firing OnTypeChange.
  void SelectFileType(Cardinal Index);
  // After a confirmed Execute: FileName named an existing file when the dialog closed
  // (what a caller asks before overwriting it).
  bool ChosenFileExists() const { return FChosenFileExists; }

 private:
  String FFolder;
  String FEditText;
  bool FChosenFileExists = false;
  uintptr_t FParentWnd = 0;
};

}  // namespace plat

QEL_API_END
