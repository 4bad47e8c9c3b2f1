// TFolderTree: reading folders into the tree, selecting paths, creating and removing
// folders.
#include "qelcontrols/Qel_foldertree.h"

#include <vector>

#include "qelcore/Qel_filesys.h"

namespace Qel_foldertree {

using namespace plat;

namespace {

// Text of the root node and the current folder after Reset. PathOfNode relies on it ending in '/'
// so that no separator is doubled.
const String RootPath = "/";

// The levels of a path, empty ones (doubled separators) left out.
std::vector<String> Levels(const String& Path) {
  std::vector<String> parts;
  size_t start = 0;
  // The "<=" lets a last level without a trailing '/' be taken. "/usr//lib" gives "usr" and "lib":
  // the empty piece before the first '/' and the one between the doubled slashes are dropped.
  while (start <= Path.size()) {
    size_t end = Path.find('/', start);
    if (end == String::npos) end = Path.size();
    if (end > start) parts.push_back(Path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// An existing folder that is no symbolic link (the tree lists no links).
bool IsListedDir(const String& Path) {
  const Integer attr = FileGetAttr(Path);
  // FileGetAttr gives -1 for a path that does not exist.
  return attr != -1 && (attr & faDirectory) != 0 && (attr & faSymLink) == 0;
}

}  // namespace

TFolderTree::TFolderTree(TComponent* AOwner) : TCustomTreeView(AOwner), FColorBak(Color()) {
  SetMultiSelect(false);
  SetReadOnly(true);
  // Every expansion goes through ProcessExpanding, which replaces the placeholder child with the
  // real subfolders.
  OnExpanding = [this](TObject* Sender, TTreeNode* Node, bool& Allow) { ProcessExpanding(Sender, Node, Allow); };
  FUseOldStyle = true;
}

TFolderTree::~TFolderTree() = default;

void TFolderTree::Loaded() {
  TCustomTreeView::Loaded();
  // A black background becomes white, and the loaded colour is saved as the enabled colour for
  // SetEnabled.
  if (Color() == clBlack) TControl::SetColor(clWhite);
  FColorBak = Color();
  FullCollapse();
}

void TFolderTree::CreateWnd() {
  TCustomTreeView::CreateWnd();
  // Every new window rebuilds the tree with "/" as the current folder.
  Reset();
}

void TFolderTree::DirChanged(const String& Old) {
  // The folder is compared with the value saved before the change, so setting the same folder
  // again fires nothing.
  if (FDirectory != Old && OnDirChanged) OnDirChanged(this);
}

void TFolderTree::Reset() {
  const String old = FDirectory;
  FDirectory = RootPath;
  BuildMainTree();
  FullCollapse();
  DirChanged(old);
}

void TFolderTree::BuildMainTree() {
  Items()->Clear();
  TTreeNode* root = Items()->Add(nullptr, RootPath);
  Items()->AddChild(root, PlaceholderText);
}

String TFolderTree::PathOfNode(const TTreeNode* Node) const {
  if (Node == nullptr) return String();
  String path = Node->Text();
  for (const TTreeNode* p = Node->Parent(); p != nullptr; p = p->Parent()) {
    String above = p->Text();
    // A '/' is added only to a parent without one: node "lib" under "usr" under "/" gives
    // "/usr/lib/".
    if (above.empty() || above.back() != '/') above += '/';
    path = above + path;
  }
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// ---- reading folders -----------------------------------------------------------------------

void TFolderTree::LoadDirNamesAndSort(String Path, TStrings* List) {
  if (Path.empty() || Path.back() != '/') Path += '/';
  TSearchRec sr;
  // When the search finds nothing, List is left as it was; otherwise the new names follow the
  // lines already there, starting at first.
  if (FindFirst(Path + "*.*", faDirectory, sr) != 0) return;
  const Integer first = List->Count();
  do {
    if ((sr.Attr & faDirectory) != 0 && !sr.Name.empty() && sr.Name[0] != '.') List->Add(sr.Name);
  } while (FindNext(sr) == 0);
  FindClose(sr);

  for (Integer i = first; i < List->Count(); ++i) {
    TSearchRec sub;
    if (FindFirst(Path + List->Strings(i) + "/*.*", faDirectory, sub) == 0) {
      do {
        if ((sub.Attr & faDirectory) != 0 && !sub.Name.empty() && sub.Name[0] != '.') {
          // Object -1 marks a folder with at least one listed subfolder; the inner search stops at
          // the first one found.
          List->SetObjects(i, reinterpret_cast<TObject*>(static_cast<intptr_t>(-1)));
          break;
        }
      } while (FindNext(sub) == 0);
    }
    FindClose(sub);
  }

  // Exchange passes on the lower-case names; equal names keep their order.
  bool exchanged = true;
  // The exchange passes run over the whole list, including lines that were in it before this call.
  while (exchanged) {
    exchanged = false;
    for (Integer i = 0; i + 1 < List->Count(); ++i)
      if (LowerCase(List->Strings(i)) > LowerCase(List->Strings(i + 1))) {
        const String name = List->Strings(i);
        TObject* object = List->Objects(i);
        List->SetStrings(i, List->Strings(i + 1));
        List->SetObjects(i, List->Objects(i + 1));
        List->SetStrings(i + 1, name);
        List->SetObjects(i + 1, object);
        exchanged = true;
      }
  }
}

bool TFolderTree::GetSubDirs(const String& Path, TStrings* DirList) const {
  if (DirList == nullptr || !Qel_filesys::DirExists(Path)) return false;
  LoadDirNamesAndSort(Path, DirList);
  return DirList->Count() > 0;
}

bool TFolderTree::GetSubDirs(const TTreeNode* Node, TStrings* DirList) const {
  String path = PathOfNode(Node);
  // The root keeps its "/": without it no folder would be left.
  if (path.size() > 1) path.pop_back();
  return GetSubDirs(path, DirList);
}

void TFolderTree::ProcessExpanding(TObject*, TTreeNode* Node, bool& AllowExpansion) {
  AllowExpansion = true;
  // Expansion is always allowed; at design time nothing is read.
  if (Node == nullptr || ComponentState().Contains(csDesigning)) return;
  SetCursor(crHourGlass);
  if (Node->Data() != SubDirsRead) {
    TStringList names;
    GetSubDirs(Node, &names);
    Items()->BeginUpdate();
    // The placeholder is removed even when no subfolders are found. A node with none keeps no
    // children and its data stays unset, so it is read again on the next expansion.
    Node->DeleteChildren();
    if (names.Count() > 0) {
      Node->SetData(SubDirsRead);
      for (Integer i = 0; i < names.Count(); ++i) {
        TTreeNode* child = Items()->AddChild(Node, names.Strings(i));
        // Only children that have subfolders get a placeholder, so only those can be expanded.
        if (names.Objects(i) != nullptr) Items()->AddChild(child, PlaceholderText);
      }
    }
    Items()->EndUpdate();
  }
  SetCursor(crDefault);
}

// ---- selection -----------------------------------------------------------------------------

void TFolderTree::Change(TTreeNode* Node) {
  const String old = FDirectory;
  // Click runs before FDirectory is updated, then the base Change runs, and OnDirChanged fires
  // after both.
  Click();
  if (Selected() != nullptr) FDirectory = PathOfNode(Selected());
  TCustomTreeView::Change(Node);
  DirChanged(old);
}

bool TFolderTree::SelectPath(const String& Path) {
  // Only absolute paths lie below the root, and folders beginning with "." are never
  // listed, so such paths have no node.
  if (Path.empty() || Path[0] != '/') return false;
  const std::vector<String> levels = Levels(Path);
  String walked;
  for (const String& level : levels) {
    // Each level is checked on disk before the tree is touched, so a hidden, missing or linked
    // level fails before anything is rebuilt.
    if (level[0] == '.') return false;
    walked += "/" + level;
    if (!IsListedDir(walked)) return false;
  }
  if (!Qel_filesys::DirExists(Path)) return false;

  BuildMainTree();
  TTreeNode* node = Items()->GetFirstNode();
  bool allow = true;
  // Each node is expanded to create its children before they are searched. For "/usr/lib" the
  // prefixes "/usr/" and then "/usr/lib/" are matched against PathOfNode.
  ProcessExpanding(this, node, allow);
  String prefix = RootPath;
  for (const String& level : levels) {
    prefix += level + "/";
    TTreeNode* found = nullptr;
    for (TTreeNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling())
      if (PathOfNode(child) == prefix) {
        found = child;
        break;
      }
    // A folder that is not listed (a link, or one that went away meanwhile).
    if (found == nullptr) return false;
    node = found;
    ProcessExpanding(this, node, allow);
  }
  SetSelected(node);
  // Focus moves only when the control can take it.
  if (CanFocus()) SetFocus();
  return true;
}

bool TFolderTree::MakeSubFolder(const String& FolderName) {
  if (Selected() == nullptr) return false;
  for (char ch : FolderName) {
    const unsigned char u = static_cast<unsigned char>(ch);
    // Bytes 0 to 31 and the listed characters are rejected anywhere in the name.
    if (u <= 31 || ch == '"' || ch == '<' || ch == '>' || ch == '|') return false;
  }
  size_t first = FolderName.find_first_not_of('/');
  // Leading and trailing separators are stripped, so "//a/b/" gives "a/b"; a name made only of
  // separators fails.
  if (first == String::npos) return false;
  const size_t last = FolderName.find_last_not_of('/');
  const String name = FolderName.substr(first, last - first + 1);
  // Every level must name a folder inside the one before.
  size_t start = 0;
  while (true) {
    size_t end = name.find('/', start);
    if (end == String::npos) end = name.size();
    const String level = name.substr(start, end - start);
    // Splitting "a//b" gives an empty level, which fails.
    if (level.empty() || level == "." || level == "..") return false;
    if (end == name.size()) break;
    start = end + 1;
  }
  const String path = PathOfNode(Selected()) + name;
  // A level that exists already must be a folder of its own, not a link leading elsewhere.
  for (size_t slash = path.find('/', 1); slash != String::npos; slash = path.find('/', slash + 1)) {
    const String above = path.substr(0, slash);
    if (FileGetAttr(above) != -1 && !IsListedDir(above)) return false;
  }
  if (FileGetAttr(path) != -1 && !IsListedDir(path)) return false;
  if (!ForceDirectories(path)) return false;
  // The result of SelectPath is not used; true means only that the folder was created.
  SelectPath(path);
  return true;
}

bool TFolderTree::RemoveSelectedFolder() {
  TTreeNode* node = Selected();
  if (node == nullptr || node->Parent() == nullptr) return false;
  // The parent's path is taken before removal because the parent is selected afterwards.
  const String parent = PathOfNode(node->Parent());
  const bool removed = RemoveDir(PathOfNode(node));
  // Pending messages are handled after removal and before the tree is rebuilt.
  Application()->ProcessMessages();
  if (removed) SelectPath(parent);
  return removed;
}

bool TFolderTree::RefreshTree() {
  const String old = FDirectory;
  bool ok = SelectPath(FDirectory);
  // Walks up through ParentDir until a folder can be selected or no path remains.
  while (!ok && !FDirectory.empty()) {
    FDirectory = Qel_filesys::ParentDir(FDirectory);
    ok = SelectPath(FDirectory);
  }
  DirChanged(old);
  return ok;
}

// ---- colour --------------------------------------------------------------------------------

void TFolderTree::SetColor(TColor Value) {
  FColorBak = Value;
  TControl::SetColor(Value);
}

void TFolderTree::SetEnabled(bool Value) {
  // TControl::SetColor is called directly so that FColorBak keeps the enabled colour while
  // clBtnFace is shown.
  TControl::SetColor(Value ? FColorBak : clBtnFace);
  TCustomTreeView::SetEnabled(Value);
}

}  // namespace Qel_foldertree
