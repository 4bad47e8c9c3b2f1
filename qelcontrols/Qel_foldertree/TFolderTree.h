// TFolderTree: the folders of the file system as a tree that reads a node's subfolders
// when the node is first expanded; the selected node's path is the current folder.
//
// On Linux the tree has one root, "/", and "/" separates the levels: Directory ends with
// "/" ("/" itself after Reset, which runs whenever the window is made). Paths are matched
// as the file system compares them, so case counts. Folders whose names begin with "."
// are not listed and cannot be selected; symbolic links are not followed. OldTreeStyle is
// kept for the application but changes nothing on screen (there are no window themes).
// The busy cursor while a node is read is the control's own Cursor (the platform's
// screen keeps no cursor).
#pragma once

#include "platform/plat_controls.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_foldertree {

// The data value of a node whose subfolders have been read.
inline void* const SubDirsRead = reinterpret_cast<void*>(static_cast<uintptr_t>(0xA5F016EDu));
// The text of the placeholder child of a node whose subfolders are not read yet.
inline constexpr const char* PlaceholderText = "Child";

class TFolderTree : public plat::TCustomTreeView {
 public:
  explicit TFolderTree(plat::TComponent* AOwner = nullptr);
  ~TFolderTree() override;
  plat::String ClassName() const override { return "TFolderTree"; }

  // The current folder, with a trailing "/"; empty until the first Reset.
  const plat::String& Directory() const { return FDirectory; }

  // Current folder "/", the tree rebuilt and collapsed; OnDirChanged when it changed.
  void Reset();
  // Removes every node and adds the root "/" with its placeholder.
  void BuildMainTree();
  // The folder of a node, with a trailing "/".
  plat::String PathOfNode(const plat::TTreeNode* Node) const;
  // False when Path is no existing folder; otherwise its subfolders (sorted without regard
  // to case, each with object -1 when it has subfolders itself) are added to DirList and
  // the result tells whether DirList holds any line.
  bool GetSubDirs(const plat::String& Path, plat::TStrings* DirList) const;
  bool GetSubDirs(const plat::TTreeNode* Node, plat::TStrings* DirList) const;
  // Rebuilds the tree and selects the node of the folder Path. False, with nothing
  // changed, when Path is no existing folder the tree can reach (relative, or with a
  // level that begins with ".").
  bool SelectPath(const plat::String& Path);
  // Creates FolderName (levels separated by "/") inside the selected folder and selects
  // it. False when nothing is selected, when the name holds a control character, '"',
  // '<', '>' or '|', when a level is empty, "." or "..", or when creating fails.
  bool MakeSubFolder(const plat::String& FolderName);
  // Removes the selected folder when it is empty and selects its parent; false when
  // nothing or the root is selected, or when removing fails.
  bool RemoveSelectedFolder();
  // Selects the current folder again after reading the tree afresh, or its nearest
  // existing ancestor; OnDirChanged when the current folder changed.
  bool RefreshTree();

  bool OldTreeStyle() const { return FUseOldStyle; }
  void SetOldTreeStyle(bool Value) { FUseOldStyle = Value; }
  // Writing stores the colour shown while the tree is enabled.
  void SetColor(plat::TColor Value);
  // Disabled, the tree shows clBtnFace; enabled, its own colour again.
  void SetEnabled(bool Value) override;

  plat::TNotifyEvent OnDirChanged;

  // The expanding handler: reads the node's subfolders when they are not read yet.
  void ProcessExpanding(plat::TObject* Sender, plat::TTreeNode* Node, bool& AllowExpansion);

 protected:
  void Loaded() override;
  void CreateWnd() override;
  void Change(plat::TTreeNode* Node) override;

 private:
  QEL_HIDDEN static void LoadDirNamesAndSort(plat::String Path, plat::TStrings* List);
  QEL_HIDDEN void DirChanged(const plat::String& Old);

  plat::String FDirectory;
  bool FUseOldStyle = true;
  plat::TColor FColorBak;
};

}  // namespace Qel_foldertree

QEL_API_END
