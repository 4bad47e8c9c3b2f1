// The file-save dialog and its form. The dialog's code lives here, beside the form that shows
// it on the screen, so that the dialogs' module stays below the control layer.
#include "platform/plat_controls/savedialogform.h"

#include <algorithm>

#include "platform/plat_controls/internal/surface.h"
#include "platform/plat_files.h"
#include "platform/plat_sysutils.h"

namespace plat {

namespace {
Cardinal LastDialogError = 0;  // of the last dialog that was not confirmed

constexpr Integer FormWidth = 520;
constexpr Integer FormHeight = 364;
constexpr Integer ListTop = 36;
constexpr Integer ListHeight = 220;
constexpr Integer TreeWidth = 190;

// The parts of a mask such as "*.txt;*.csv".
std::vector<String> MaskParts(const String& Mask) {
  std::vector<String> parts;
  size_t start = 0;
  // The <= lets the part after the last semicolon be read. Empty parts and spaces are dropped, so
  // "*.txt; ;*.csv" gives "*.txt" and "*.csv", and an empty mask gives none.
  while (start <= Mask.size()) {
    size_t end = Mask.find(';', start);
    if (end == String::npos) end = Mask.size();
    String part = Trim(Mask.substr(start, end - start));
    if (!part.empty()) parts.push_back(part);
    start = end + 1;
  }
  return parts;
}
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
  // Without a hook or a desktop host nothing is shown: the dialog is not confirmed and the error
  // stays 0.
  try {
    if (FileSaveDialogHook) {
      confirmed = FileSaveDialogHook(this, error);
    } else if (ctl::DesktopHostOnNeed() != nullptr) {
      TFileSaveForm form(this);
      confirmed = form.ShowModal() == mrOk;
    }
  } catch (...) {
    // FParentWnd is cleared whether the dialog ends normally or raises.
    FParentWnd = 0;
    throw;
  }
  FParentWnd = 0;
  if (confirmed && !FEditText.empty()) {
    LastDialogError = 0;
    // A name holding a path delimiter is used whole, since Confirm has already made relative ones
    // full; a bare name joins the folder, so "a.txt" in "/data/" becomes "/data/a.txt".
    bool hasFolder = FEditText.find(PathDelim) != String::npos;
    FileName = hasFolder ? FEditText : FFolder + FEditText;
    FChosenFileExists = plat::FileExists(FileName);
    return true;
  }
  // A confirmation with an empty name leaves error 0; a refusal reports the hook's error, or 0
  // without a hook.
  LastDialogError = confirmed ? 0 : error;
  return false;
}

void TFileSaveDialog::SelectFileType(Cardinal Index) {
  // FileTypeIndex counts from 1.
  FileTypeIndex = Index;
  if (OnTypeChange) OnTypeChange(this);
}

TFileSaveForm::TFileSaveForm(TFileSaveDialog* Dialog, TComponent* AOwner) : TForm(AOwner), FDialog(Dialog) {
  SetCaption(Dialog->Title.empty() ? String("Save As") : Dialog->Title);
  SetBounds(0, 0, FormWidth, FormHeight);
  SetKeyPreview(true);
  SetPosition(poOwnerFormCenter);

  auto label = [this](const char* Caption, Integer Left, Integer Top) {
    auto* l = new TLabel(this);
    l->SetParent(this);
    l->SetCaption(Caption);
    l->SetLeft(Left);
    l->SetTop(Top);
    return l;
  };
  auto button = [this](const char* Name, const char* Caption, Integer Left, Integer Top, Integer Width) {
    auto* b = new TButton(this);
    b->SetName(Name);
    b->SetCaption(Caption);
    b->SetParent(this);
    b->SetBounds(Left, Top, Width, 25);
    return b;
  };

  FFolderLabel = label("", 8, 12);
  FFolderLabel->SetName("FolderLabel");
  // Going up strips the trailing delimiter and takes the path part, so "/data/docs/" opens
  // "/data/"; at the root nothing happens.
  button("UpButton", "Up", FormWidth - 8 - 60, 6, 60)->OnClick = [this](TObject*) {
    const String folder = ExcludeTrailingPathDelimiter(FDialog->Folder());
    if (!folder.empty() && folder != "/") ShowFolder(ExtractFilePath(folder));
  };

  FTree = new TTreeView(this);
  FTree->SetName("FolderTree");
  FTree->SetParent(this);
  FTree->SetBounds(8, ListTop, TreeWidth, ListHeight);
  FTree->SetReadOnly(true);
  // A folder node opens only when its folder could be listed.
  FTree->OnExpanding = [this](TObject*, TTreeNode* Node, bool& Allow) { Allow = ListFolder(Node); };
  FTree->OnChange = [this](TObject*, TTreeNode* Node) { FolderSelected(Node); };

  FList = new TDrawGrid(this);
  FList->SetName("FileList");
  FList->SetParent(this);
  FList->SetBounds(8 + TreeWidth + 8, ListTop, FormWidth - TreeWidth - 24, ListHeight);
  FList->SetColCount(1);
  FList->SetFixedCols(0);
  FList->SetRowCount(1);
  FList->SetFixedRows(0);
  FList->SetOptions({});
  FList->SetDefaultRowHeight(18);
  FList->SetDefaultColWidth(FList->ClientWidth());
  FList->SetColor(clWindow);
  // Row FPickedRow is highlighted; with no files and an unreadable folder, the single row 0
  // carries the notice instead.
  FList->OnDrawCell = [this](TObject*, Integer, Integer ARow, TRect Rect, TGridDrawState) {
    TCanvas* c = FList->Canvas();
    c->Brush()->SetStyle(bsSolid);
    if (ARow == FPickedRow) {
      c->Brush()->SetColor(clHighlight);
      c->FillRect(Rect);
    }
    c->Brush()->SetStyle(bsClear);
    if (ARow < static_cast<Integer>(FFiles.size())) {
      c->Font()->SetColor(ARow == FPickedRow ? clHighlightText : clWindowText);
      c->TextOut(Rect.Left + 4, Rect.Top + 2, FFiles[ARow]);
    } else if (ARow == 0 && FUnreadable) {
      c->Font()->SetColor(clGrayText);
      c->TextOut(Rect.Left + 4, Rect.Top + 2, "This folder cannot be read.");
    }
  };
  auto pick = [this](Integer Row) {
    // FFilling ignores the cell changes ListFiles makes itself, so refilling the list never puts a
    // name in the edit box.
    if (FFilling || Row < 0 || Row >= static_cast<Integer>(FFiles.size())) return;
    FPickedRow = Row;
    FNameEdit->SetText(FFiles[Row]);
    FList->Invalidate();
  };
  FList->OnSelectCell = [pick](TObject*, Integer, Integer ARow, bool&) { pick(ARow); };
  FList->OnMouseDown = [this, pick](TObject*, TMouseButton Button, TShiftState, Integer X, Integer Y) {
    // MouseCoord gives the cell under the point, and its Y is the row.
    if (Button == mbLeft) pick(FList->MouseCoord(X, Y).Y);
  };
  FList->OnDblClick = [this](TObject*) {
    // A double click confirms only once a file has been picked.
    if (FPickedRow >= 0) Confirm();
  };

  const Integer editLeft = 100;
  const Integer editTop = ListTop + ListHeight + 10;
  label("File name:", 8, editTop + 3);
  FNameEdit = new TEdit(this);
  FNameEdit->SetName("NameEdit");
  FNameEdit->SetParent(this);
  FNameEdit->SetBounds(editLeft, editTop, FormWidth - editLeft - 8, 21);
  FNameEdit->SetText(Dialog->EditText());
  // Every edit goes straight to the dialog, so the dialog's edit text follows the box.
  FNameEdit->OnChange = [this](TObject*) { FDialog->SetEditText(FNameEdit->Text()); };

  label("Save as type:", 8, editTop + 31);
  FTypeCombo = new TComboBox(this);
  FTypeCombo->SetName("TypeCombo");
  FTypeCombo->SetParent(this);
  FTypeCombo->SetStyle(csDropDownList);
  FTypeCombo->SetBounds(editLeft, editTop + 28, FormWidth - editLeft - 8, 21);
  for (const TFileTypeItem& type : Dialog->FileTypes) FTypeCombo->Items()->Add(type.DisplayName);
  // FileTypeIndex is 1-based and the combo is 0-based; an out-of-range index sets no selection
  // here.
  const Integer index = static_cast<Integer>(Dialog->FileTypeIndex) - 1;
  if (index >= 0 && index < FTypeCombo->Items()->Count()) FTypeCombo->SetItemIndex(index);
  FTypeCombo->OnChange = [this](TObject*) { TypeChanged(); };

  const Integer buttonTop = FormHeight - 8 - 25;
  button("OKButton", "OK", FormWidth - 8 - 75 - 8 - 75, buttonTop, 75)->OnClick = [this](TObject*) { Confirm(); };
  button("CancelButton", "Cancel", FormWidth - 8 - 75, buttonTop, 75)->OnClick = [this](TObject*) {
    SetModalResult(mrCancel);
  };

  // The tree starts with the root alone; ShowFolder adds and lists the nodes down to the starting
  // folder, which is the current folder when the dialog has none.
  AddFolderNode(nullptr, "/", "/");
  ShowFolder(Dialog->Folder().empty() ? GetCurrentDir() : Dialog->Folder());
  SetActiveControl(FNameEdit);
}

TTreeNode* TFileSaveForm::AddFolderNode(TTreeNode* Parent, const String& Name, const String& Path) {
  TTreeNode* node = FTree->Items()->AddChild(Parent, Name);
  node->SetHasChildren(true);  // not known until the folder is listed
  // FNodes holds each node's path, with a trailing delimiter, and its plain name, which
  // MarkUnreadable uses to rebuild the node's text.
  FNodes[node] = TFolderNode{Path, Name};
  return node;
}

bool TFileSaveForm::ListFolder(TTreeNode* Node) {
  TFolderNode& info = FNodes.at(Node);
  // A folder is listed once; later calls give the stored outcome.
  if (info.Listed) return !info.Unreadable;
  TSearchRec found;
  const Integer rc = FindFirst(info.Path + "*", faDirectory, found);
  // A FindFirst result of 2 counts as a listed folder with no entries; any other non-zero result
  // marks the node unreadable.
  if (rc != 0 && rc != 2) {
    FindClose(found);
    MarkUnreadable(Node);
    return false;
  }
  info.Listed = true;
  const String path = info.Path;
  bool any = false;
  for (Integer r = rc; r == 0; r = FindNext(found)) {
    if ((found.Attr & faDirectory) == 0 || found.Name == "." || found.Name == "..") continue;
    AddFolderNode(Node, found.Name, path + found.Name + PathDelim);
    any = true;
  }
  FindClose(found);
  // With no subfolders, the node loses its expand button.
  if (!any) Node->SetHasChildren(false);
  return true;
}

void TFileSaveForm::MarkUnreadable(TTreeNode* Node) {
  TFolderNode& info = FNodes.at(Node);
  info.Listed = true;
  // Marking twice adds the suffix only once, and a node that already has children keeps its
  // button.
  if (info.Unreadable) return;
  info.Unreadable = true;
  Node->SetText(info.Name + " (cannot be read)");
  if (Node->Count() == 0) Node->SetHasChildren(false);
}

void TFileSaveForm::ShowFolder(const String& Path) {
  const String full = IncludeTrailingPathDelimiter(ExpandFileName(Path));
  TTreeNode* node = FTree->Items()->GetFirstNode();
  // Walks the path from the root one component at a time, starting past the leading delimiter:
  // "/data/docs" becomes "/data/docs/", then node "data" with path "/data/", then "docs" with
  // "/data/docs/". The walk stops at the first folder that cannot be listed, and that node is the
  // one selected.
  size_t start = 1;
  while (start < full.size() && ListFolder(node)) {
    const size_t end = full.find(PathDelim, start);
    const String name = full.substr(start, end - start);
    const String path = full.substr(0, end + 1);
    TTreeNode* child = nullptr;
    for (TTreeNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling())
      if (FNodes.at(c).Path == path) child = c;
    // A folder that is not listed (it is gone, or no folder) still gets its node, so
    // that the tree shows where the dialog stands; selecting it marks it unreadable.
    if (child == nullptr) child = AddFolderNode(node, name, path);
    node->SetExpanded(true);
    node = child;
    start = end + 1;
  }
  // Selecting the node that is already selected fires no change, so FolderSelected is called
  // directly.
  if (FTree->Selected() == node)
    FolderSelected(node);
  else
    FTree->SetSelected(node);
}

void TFileSaveForm::FolderSelected(TTreeNode* Node) {
  if (Node == nullptr) return;
  const String path = FNodes.at(Node).Path;
  // The folders inside show at once.
  if (ListFolder(Node)) Node->SetExpanded(true);
  FDialog->SetFolder(path);
  ListFiles();
  // A folder whose files cannot be read is marked on its node too, and the label says so.
  if (FUnreadable) MarkUnreadable(Node);
  FFolderLabel->SetCaption(FUnreadable ? path + " cannot be read" : path);
}

String TFileSaveForm::Mask() const {
  const Cardinal index = FDialog->FileTypeIndex;
  // Gives the selected type's mask, or every file when the index is out of range (0 after the
  // combo has no selection).
  if (index >= 1 && index <= FDialog->FileTypes.size()) return FDialog->FileTypes[index - 1].FileMask;
  return "*";
}

void TFileSaveForm::ListFiles() {
  FFilling = true;
  FFiles.clear();
  FPickedRow = -1;
  FUnreadable = false;
  for (const String& mask : MaskParts(Mask())) {
    TSearchRec found;
    const Integer rc = FindFirst(FDialog->Folder() + mask, 0, found);
    // Any search failure other than result 2 empties the list and stops at that mask.
    if (rc != 0 && rc != 2) FUnreadable = true;
    for (Integer r = rc; r == 0; r = FindNext(found)) FFiles.push_back(found.Name);
    FindClose(found);
    if (FUnreadable) break;
  }
  if (FUnreadable) FFiles.clear();
  // Sorting and removing neighbours drops names found by two overlapping parts, such as
  // "*.txt;*.t*".
  std::sort(FFiles.begin(), FFiles.end());
  FFiles.erase(std::unique(FFiles.begin(), FFiles.end()), FFiles.end());
  // The grid keeps at least one row, where the unreadable notice is drawn.
  FList->SetRowCount(std::max<Integer>(1, static_cast<Integer>(FFiles.size())));
  FList->SetRow(0);
  FList->SetTopRow(0);
  FList->Invalidate();
  FFilling = false;
}

void TFileSaveForm::TypeChanged() {
  FDialog->SelectFileType(static_cast<Cardinal>(FTypeCombo->ItemIndex() + 1));
  // The type-change handler may have rewritten the name.
  FNameEdit->SetText(FDialog->EditText());
  ListFiles();
}

void TFileSaveForm::Confirm() {
  const String name = FNameEdit->Text();
  if (name.empty()) return;
  const String full = name[0] == PathDelim ? name : FDialog->Folder() + name;
  // A name that is an existing folder opens that folder instead of being chosen, and the box is
  // cleared.
  if (DirectoryExists(full)) {
    ShowFolder(full);
    FNameEdit->SetText("");
    return;
  }
  // A relative name with a delimiter is expanded, so "sub/a.txt" in "/data/" becomes
  // "/data/sub/a.txt" and Execute takes it whole.
  if (name[0] != PathDelim && name.find(PathDelim) != String::npos) FNameEdit->SetText(ExpandFileName(full));
  SetModalResult(mrOk);
}

void TFileSaveForm::KeyPress(char& Key) {
  TForm::KeyPress(Key);
  // Enter confirms and Esc cancels; both keys are cleared so nothing else handles them.
  if (Key == '\r')
    Confirm();
  else if (Key == 27)
    SetModalResult(mrCancel);
  else
    return;
  Key = 0;
}

}  // namespace plat
