// TUnivSaveDialog.
#include "platform/plat_filesystem.h"
#include "platform/plat_sysutils.h"
#include "qelcore/Qel_filesys.h"
#include "qelcore/Qel_streams.h"
#include "qelcore/Qel_stringl.h"

using namespace plat;

namespace Qel_filesys {

TUnivSaveDialog::TUnivSaveDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}

// The message is built by ComponentMessage from this dialog and Reason, and raised as
// EQELFileSysError.
void TUnivSaveDialog::Fail(const String& Reason) const {
  throw EQELFileSysError(Qel_qelbase::ComponentMessage(this, Reason));
}

bool TUnivSaveDialog::Execute() {
  // The choice is kept apart until it is confirmed, so that giving up leaves FileName and
  // FilterIndex as they were; a dialog shown again opens on the previous choice.
  String chosen = FFileName;
  Integer index = FFilterIndex;
  // Each pass shows the dialog again on the latest choice. Only a pass that clears both the folder
  // check and the overwrite check stores the choice and returns true.
  for (;;) {
    TModalResult reply = mrCancel;
    if (FUseStdDiag) {
      reply = RunStandardDialog(chosen, index);
    } else {
      // With the standard dialog off, a missing OnFileSelect raises.
      if (!OnFileSelect) Fail("File select dialog is not assigned");
      String selected = chosen;
      OnFileSelect(this, FParams, reply, selected);
      // The handler works on a copy, so a reply other than mrOk leaves the choice untouched.
      if (reply == mrOk) chosen = selected;
    }
    if (reply != mrOk) return false;

    // The folder is taken from the expanded name, but the handler is given the folder of the name
    // as it stands.
    if (IsForbiddenDir(ExtractFilePath(ExpandFileName(chosen)))) {
      // Without a handler nobody can allow the folder.
      if (!OnForbiddenDir) return false;
      // A handler that leaves the answer unset allows the folder; any answer other than yes or
      // cancel shows the dialog again.
      TModalResult answer = mrYes;
      OnForbiddenDir(this, ExtractFilePath(chosen), answer);
      if (answer == mrCancel) return false;
      if (answer != mrYes) continue;
    }

    bool exists = false;
    // Only the standard dialog checks the disk. Otherwise only OnFileCheck can report a clash, and
    // without it the file counts as new.
    if (FUseStdDiag)
      exists = FileExists(chosen);
    else if (OnFileCheck)
      OnFileCheck(this, chosen, exists);
    if (exists) {
      if (!OnOverwrite) Fail("Overwrite dialog is not assigned");
      // A handler that leaves the answer unset shows the dialog again.
      TModalResult answer = mrNo;
      OnOverwrite(this, chosen, answer);
      if (answer == mrCancel) return false;
      if (answer == mrNo) continue;
      if (answer != mrYes) Fail("Invalid reply argument from overwrite dialog");
    }
    FFileName = chosen;
    FFilterIndex = index;
    return true;
  }
}

TModalResult TUnivSaveDialog::RunStandardDialog(String& Chosen, Integer& Index) {
  TFileSaveDialog dialog(nullptr);
  Qel_stringl::TOpenStringArray parts;
  // The filter parameter splits on '|' into description and mask pairs; an unpaired last part is
  // dropped.
  Integer count = Qel_stringl::Tokenize(ExtractParamAsString("filter"), "|", parts);
  for (Integer i = 0; i + 1 < count; i += 2) dialog.FileTypes.push_back({parts[i], parts[i + 1]});
  dialog.Title = ExtractParamAsString("caption");
  dialog.DefaultFolder = ExtractParamAsString("initialdir");
  dialog.FileTypeIndex = static_cast<Cardinal>(Index);
  dialog.FileName = Chosen;
  dialog.OnTypeChange = [this](TObject* Sender) { SaveDiagTypeChange(Sender); };

  // SDiag points at this dialog only during Execute, so SaveDiagTypeChange can reach it.
  SDiag = &dialog;
  bool confirmed = dialog.Execute(FParentWnd);
  SDiag = nullptr;
  if (!confirmed) {
    // A nonzero extended error raises; otherwise the dialog was cancelled.
    Cardinal error = CommDlgExtendedError();
    if (error != 0) Fail("Error in standard dialog (errnum = $" + IntToHex(static_cast<Integer>(error), 4) + ").");
    return mrCancel;
  }
  Chosen = dialog.FileName;
  Index = static_cast<Integer>(dialog.FileTypeIndex);
  String ext = ExtractParamAsString("ext");
  // An "ext" parameter forces the extension: "a.txt" with ext "csv" becomes "a.csv".
  if (!ext.empty()) Chosen = StripExtension(Chosen) + "." + ext;
  return mrOk;
}

bool TUnivSaveDialog::IsForbiddenDir(const String& Path) const {
  // An empty path, or no forbidden folder, forbids nothing. Otherwise the check is a case-folded
  // prefix test on both canonical paths.
  if (Path.empty() || FForbiddenDir.empty()) return false;
  // Canonical forms, so that ".." and links cannot lead around the forbidden tree.
  String path = LowerCase(CanonicalPath(Path));
  String forbidden = LowerCase(CanonicalPath(FForbiddenDir));
  return path.compare(0, forbidden.size(), forbidden) == 0;
}

String TUnivSaveDialog::ExtractParamAsString(const String& ParName) const {
  return Qel_streams::ScanForXMLAttrib(FParams, ParName);
}

Integer TUnivSaveDialog::ExtractParamAsInt(const String& ParName) const {
  // A missing parameter raises, and scanning starts at position 1 of the value.
  String value = ExtractParamAsString(ParName);
  if (value.empty()) Fail(ParName + " is not specified in property Parameters");
  int32_t position = 1;
  return Qel_stringl::ScanDecimal(value, position);
}

double TUnivSaveDialog::ExtractParamAsDouble(const String& ParName) const {
  String value = ExtractParamAsString(ParName);
  if (value.empty()) Fail(ParName + " is not specified in property Parameters");
  int32_t position = 1;
  return Qel_stringl::ScanFPNum(value, true, 3, position);
}

void TUnivSaveDialog::SaveDiagTypeChange(TObject* Sender) {
  // Falls back on SDiag when Sender is not a save dialog. FileTypeIndex is 1-based.
  auto* dialog = dynamic_cast<TFileSaveDialog*>(Sender);
  if (dialog == nullptr) dialog = SDiag;
  if (dialog == nullptr || dialog->FileTypeIndex < 1 || dialog->FileTypeIndex > dialog->FileTypes.size()) return;
  String ext = dialog->FileTypes[dialog->FileTypeIndex - 1].FileMask;
  // The first mask character is dropped, so "*.csv" gives ".csv" and "*.*" gives ".*", which
  // leaves the name unchanged.
  if (!ext.empty()) ext.erase(0, 1);
  if (ext == ".*") return;
  // The typed text is preferred, and the name is put back without its folder.
  String name = dialog->EditText().empty() ? dialog->FileName : dialog->EditText();
  if (name.empty()) return;
  dialog->SetEditText(ChangeFileExt(ExtractFileName(name), ext));
}

}  // namespace Qel_filesys
