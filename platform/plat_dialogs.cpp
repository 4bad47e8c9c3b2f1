#include "platform/plat_dialogs.h"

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
  String folder = ExtractFilePath(FileName).empty() ? IncludeTrailingPathDelimiter(DefaultFolder)
                                                    : ExtractFilePath(FileName);
  Cardinal error = 0;
  bool confirmed = FileSaveDialogHook ? FileSaveDialogHook(this, error) : false;
  FParentWnd = 0;
  if (confirmed && !FEditText.empty()) {
    LastDialogError = 0;
    bool hasFolder = FEditText.find(PathDelim) != String::npos;
    FileName = hasFolder ? FEditText : folder + FEditText;
    return true;
  }
  LastDialogError = confirmed ? 0 : error;
  return false;
}

void TFileSaveDialog::SelectFileType(Cardinal Index) {
  FileTypeIndex = Index;
  if (OnTypeChange) OnTypeChange(this);
}

}  // namespace plat
