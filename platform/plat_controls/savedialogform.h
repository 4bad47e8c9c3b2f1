// The form of the file-save dialog: what TFileSaveDialog::Execute shows on the screen when
// no hook answers it and the desktop host runs. It works on the dialog while it is open:
// the folder shown is the dialog's Folder, the name edit is its EditText, and a change of
// the file type goes through SelectFileType (so the dialog's OnTypeChange may rewrite the
// name). Its controls, by name:
//   "FolderLabel"   the folder shown, or the note that it cannot be read;
//   "FolderTree"    the folders of the file system from "/"; selecting one shows it and
//                   expands it; a folder is listed when it is first expanded; one that
//                   cannot be read (or is gone) shows " (cannot be read)" after its name
//                   and lists nothing;
//   "FileList"      the files of the folder shown that match the selected file type, in
//                   byte order (hidden files and folders left out); a click puts the name
//                   into the edit, a double click also confirms;
//   "NameEdit"      the file name;
//   "TypeCombo"     the file types (a drop-down list of their display names);
//   "UpButton"      shows the folder above;
//   "OKButton", "CancelButton".
// The buttons are push buttons (TButton): Tab and Shift+Tab move the focus over them and
// the fields, Enter or Space presses the focused button; Enter elsewhere is OK.
// OK with an empty name does nothing; a name that is an existing folder (alone
// or below the folder shown) shows that folder and clears the edit; any other name ends
// the form with mrOk, a relative name with a folder part taken below the folder shown.
// Cancel, Esc and the window's close button end it with mrCancel. Symbolic links to
// folders are not followed.
#pragma once

#include <map>
#include <vector>

#include "platform/plat_controls/comctrls.h"
#include "platform/plat_controls/extctrls.h"
#include "platform/plat_controls/forms.h"
#include "platform/plat_controls/grids.h"
#include "platform/plat_controls/stdctrls.h"
#include "platform/plat_dialogs.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

class TFileSaveForm : public TForm {
 public:
  // The form for Dialog, captioned with its Title ("Save As" when empty), opened on its
  // Folder with its EditText in the edit and its FileTypeIndex chosen.
  explicit TFileSaveForm(TFileSaveDialog* Dialog, TComponent* AOwner = nullptr);
  String ClassName() const override { return "TFileSaveForm"; }

  // Shows Path (a folder): selects it in the tree, listing the folders on the way.
  void ShowFolder(const String& Path);
  // The files listed for the folder shown.
  const std::vector<String>& Files() const { return FFiles; }
  // The folder shown could not be read.
  bool FolderUnreadable() const { return FUnreadable; }

 protected:
  void KeyPress(char& Key) override;

 private:
  struct TFolderNode {
    String Path;  // ends in "/"
    String Name;  // the text shown for a readable folder
    bool Listed = false;
    bool Unreadable = false;
  };

  QEL_HIDDEN TTreeNode* AddFolderNode(TTreeNode* Parent, const String& Name, const String& Path);
  // Lists the subfolders of Node once; false when its folder cannot be read.
  QEL_HIDDEN bool ListFolder(TTreeNode* Node);
  QEL_HIDDEN void MarkUnreadable(TTreeNode* Node);
  QEL_HIDDEN void FolderSelected(TTreeNode* Node);
  QEL_HIDDEN void ListFiles();
  QEL_HIDDEN void TypeChanged();
  QEL_HIDDEN void Confirm();
  String Mask() const;

  TFileSaveDialog* FDialog;
  TLabel* FFolderLabel = nullptr;
  TTreeView* FTree = nullptr;
  TDrawGrid* FList = nullptr;
  TEdit* FNameEdit = nullptr;
  TComboBox* FTypeCombo = nullptr;
  std::map<const TTreeNode*, TFolderNode> FNodes;
  std::vector<String> FFiles;
  bool FUnreadable = false;
  Integer FPickedRow = -1;  // the file row the person picked, -1 for none
  bool FFilling = false;    // the list is being refilled (its selection is not the person's)
};

}  // namespace plat

QEL_API_END
