// TUnivSaveDialog: asks for the name of a file to save, through the platform's file-save
// dialog (answered by the host's hook, see platform/plat_dialogs.h) or through the
// application's OnFileSelect, and applies the application's policies around the choice:
// a forbidden folder tree and a question before an existing file is overwritten.
//
// Settings come in Parameters, in XML attribute syntax (values in double quotes, or plain
// words):
//   filter="Text files|*.txt|All files|*.*" ext="txt" caption="Save report" initialdir="/data"
// filter: display names and masks in turn, separated by "|"; ext: an extension (without
// ".") every chosen name receives; caption: the dialog's title; initialdir: the folder
// shown first.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/plat_dialogs.h"
#include "platform/plat_types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_filesys {

// Replaces the platform dialog. SelectedFileName holds FileName on entry; UserAction is
// mrCancel on entry.
using TOnFileSelectEvent = std::function<void(plat::TObject* Sender, const plat::String& Parameters,
                                              plat::TModalResult& UserAction, plat::String& SelectedFileName)>;
// Tells whether the file exists when the platform dialog is not used (FileDoesExist is
// false on entry).
using TOnFileCheckEvent = std::function<void(plat::TObject* Sender, const plat::String& FileName, bool& FileDoesExist)>;
// Asks before an existing file is overwritten (OverwriteReply is mrNo on entry).
using TOnOverwriteEvent =
    std::function<void(plat::TObject* Sender, const plat::String& FileName, plat::TModalResult& OverwriteReply)>;
// Asks when the chosen folder is forbidden (ForbiddenDirReply is mrYes on entry).
using TOnForbiddenDirEvent =
    std::function<void(plat::TObject* Sender, const plat::String& Path, plat::TModalResult& ForbiddenDirReply)>;

class TUnivSaveDialog : public plat::TCommonDialog {
 public:
  explicit TUnivSaveDialog(plat::TComponent* AOwner = nullptr);
  plat::String ClassName() const override { return "TUnivSaveDialog"; }

  // Runs the dialog until a name is confirmed (true: FileName holds it) or the user gives
  // up (false: FileName and FilterIndex as they were). After the choice:
  //   - a name in a forbidden folder goes to OnForbiddenDir: mrYes accepts it, mrCancel
  //     gives up, any other reply asks again; without OnForbiddenDir it is refused (false);
  //   - an existing file goes to OnOverwrite: mrYes accepts, mrNo asks again, mrCancel
  //     gives up, any other reply raises EQELFileSysError.
  // Raises EQELFileSysError when the platform dialog fails, when OnFileSelect is missing
  // without the platform dialog, and when a file exists but OnOverwrite is missing.
  bool Execute() override;

  // True when Path is not empty and its canonical form begins with the canonical form of
  // ForbiddenDir, compared without case (A-Z); an empty ForbiddenDir forbids nothing.
  bool IsForbiddenDir(const plat::String& Path) const;

  // The attribute's value in Parameters; empty when absent.
  plat::String ExtractParamAsString(const plat::String& ParName) const;
  // The value read as a decimal integer from its first character. Raises
  // EQELFileSysError when the attribute is absent or empty.
  plat::Integer ExtractParamAsInt(const plat::String& ParName) const;
  // The value read as a real with optional exponent, "." or "," as separator. Raises as
  // ExtractParamAsInt.
  double ExtractParamAsDouble(const plat::String& ParName) const;

  // The platform dialog's handler for a change of file type: the name in the edit field
  // (or the dialog's file name) gets the extension of the new mask, unless it is ".*".
  void SaveDiagTypeChange(plat::TObject* Sender);

  // Properties.
  const plat::String& Parameters() const { return FParams; }
  void SetParameters(const plat::String& Value) { FParams = Value; }
  bool UseStandardDialog() const { return FUseStdDiag; }
  void SetUseStandardDialog(bool Value) { FUseStdDiag = Value; }
  const plat::String& FileName() const { return FFileName; }
  void SetFileName(const plat::String& Value) { FFileName = Value; }
  plat::Integer FilterIndex() const { return FFilterIndex; }
  void SetFilterIndex(plat::Integer Value) { FFilterIndex = Value; }
  const plat::String& ForbiddenDir() const { return FForbiddenDir; }
  void SetForbiddenDir(const plat::String& Value) { FForbiddenDir = Value; }
  uintptr_t ParentWnd() const { return FParentWnd; }
  void SetParentWnd(uintptr_t Value) { FParentWnd = Value; }

  TOnFileSelectEvent OnFileSelect;
  TOnFileCheckEvent OnFileCheck;
  TOnOverwriteEvent OnOverwrite;
  TOnForbiddenDirEvent OnForbiddenDir;

 private:
  // Shows the platform dialog opening on Chosen and Index; both updated when confirmed.
  QEL_HIDDEN plat::TModalResult RunStandardDialog(plat::String& Chosen, plat::Integer& Index);
  [[noreturn]] QEL_HIDDEN void Fail(const plat::String& Reason) const;

  plat::String FParams;
  plat::String FFileName;
  uintptr_t FParentWnd = 0;
  bool FUseStdDiag = true;
  plat::Integer FFilterIndex = 1;
  plat::String FForbiddenDir;
  plat::TFileSaveDialog* SDiag = nullptr;
};

}  // namespace Qel_filesys

QEL_API_END
