/*
 * Runs the file-save dialog: Execute seeds the edit field and folder from FileName, lets the hook
 * or a modal form play the user, then turns a confirmed, non-empty edit field into FileName and
 * records the error code of a dialog that was not confirmed.
 */
#include "platform/plat_dialogs.h"

#include "platform/plat_controls/internal/surface.h"
#include "platform/plat_controls/savedialogform.h"
#include "platform/plat_files.h"

namespace plat {

namespace {
Cardinal LastDialogError = 0;
}  // namespace

Cardinal CommDlgExtendedError() { return LastDialogError; }

bool TFileSaveDialog::Execute(uintptr_t ParentWnd) {
  FParentWnd = ParentWnd;
  FEditText = ExtractFileName(FileName);
  // The dialog opens in the folder of the proposed name, else in the default folder.
  FFolder = ExtractFilePath(FileName).empty() ? IncludeTrailingPathDelimiter(DefaultFolder) : ExtractFilePath(FileName);
  FChosenFileExists = false;
  Cardinal error = 0;
  bool confirmed = false;
  try {
    if (FileSaveDialogHook) {
      confirmed = FileSaveDialogHook(this, error);
    } else if (ctl::DesktopHostOnNeed() != nullptr) {
      TFileSaveForm form(this);
      confirmed = form.ShowModal() == mrOk;
    }
  } catch (...) {
    // The parent window is cleared on every exit, so ParentWnd() reads 0 outside Execute.
    FParentWnd = 0;
    throw;
  }
  FParentWnd = 0;
  if (confirmed && !FEditText.empty()) {
    LastDialogError = 0;
    bool hasFolder = FEditText.find(PathDelim) != String::npos;
    // With folder "/home/a/", "b.txt" becomes "/home/a/b.txt"; "x/b.txt" stays as typed.
    FileName = hasFolder ? FEditText : FFolder + FEditText;
    FChosenFileExists = plat::FileExists(FileName);
    return true;
  }
  // A confirmed but empty edit field returns false with code 0, like a cancellation.
  LastDialogError = confirmed ? 0 : error;
  return false;
}

void TFileSaveDialog::SelectFileType(Cardinal Index) {
  FileTypeIndex = Index;
  if (OnTypeChange) OnTypeChange(this);
}

}  // namespace plat
