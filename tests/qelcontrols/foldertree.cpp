// The folder tree on a scratch folder of its own: expanding by clicks, selecting paths,
// creating and removing folders, and reading the tree afresh.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_foldertree.h"

using namespace plat;
using Qel_foldertree::TFolderTree;
namespace fs = std::filesystem;

namespace {

// A 320 by 400 form filled by the tree, counting OnDirChanged calls, with a scratch folder made by
// mkdtemp under the canonical test output folder.
struct TreeForm {
  TForm form;
  TFolderTree* tree;
  String scratch;  // with a trailing "/"
  int dirChanges = 0;
  TreeForm() {
    form.SetBounds(0, 0, 320, 400);
    tree = new TFolderTree(&form);
    tree->SetParent(&form);
    tree->SetBounds(0, 0, 320, 400);
    tree->OnDirChanged = [this](TObject*) { ++dirChanges; };
    // A fresh folder, its path spelled without links, so that the tree can reach it.
    std::string templ = fs::canonical(QEL_TEST_OUT_DIR).string() + "/foldertreeXXXXXX";
    // mkdtemp fills in the XXXXXX in place; on failure scratch stays empty, which Reachable and
    // the destructor check.
    if (mkdtemp(templ.data()) != nullptr) scratch = templ + "/";
  }
  ~TreeForm() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!scratch.empty()) fs::remove_all(scratch, ec);
  }
  bool Reachable() const {
    if (scratch.empty()) return false;
    // The tree does not reach folders whose names start with a dot, so a path holding "/." is
    // unreachable.
    return scratch.find("/.") == String::npos;
  }
  void MakeDirs(std::initializer_list<const char*> names) {
    // create_directories makes every missing level, so "Banana/inner" makes both folders.
    for (const char* n : names) fs::create_directories(scratch + n);
  }
  std::vector<String> ChildTexts(TTreeNode* node) {
    std::vector<String> texts;
    // Collects the texts of the direct children in tree order.
    for (TTreeNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling()) texts.push_back(c->Text());
    return texts;
  }
  TTreeNode* Child(TTreeNode* node, const String& text) {
    for (TTreeNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling())
      if (c->Text() == text) return c;
    return nullptr;
  }
};

// GTEST_SKIP returns from the test body, so nothing after it runs.
#define REQUIRE_SCRATCH(f) \
  if (!(f).Reachable()) GTEST_SKIP() << "the build folder lies below a hidden or unwritable folder"

}  // namespace

TEST(FolderTree, StartsAtTheRootWithAPlaceholder) {
  TreeForm f;
  THostDriver d(&f.form);
  TFolderTree& t = *f.tree;
  EXPECT_EQ(t.Directory(), "/");
  // The construction itself reports one change, to "/".
  EXPECT_EQ(f.dirChanges, 1);
  // The root and a "Child" placeholder, which marks the root as expandable before anything is
  // read.
  ASSERT_EQ(t.Items()->Count(), 2);
  TTreeNode* root = t.Items()->GetFirstNode();
  EXPECT_EQ(root->Text(), "/");
  EXPECT_EQ(root->getFirstChild()->Text(), "Child");
  EXPECT_FALSE(root->Expanded());
  EXPECT_EQ(t.PathOfNode(root), "/");
  EXPECT_TRUE(t.OldTreeStyle());
  EXPECT_TRUE(t.ReadOnly());
  // Expanding the root reads "/", which always holds folders.
  root->Expand(false);
  EXPECT_TRUE(root->Expanded());
  // Reading replaces the placeholder with real folders and marks the root SubDirsRead.
  EXPECT_EQ(root->Data(), Qel_foldertree::SubDirsRead);
  EXPECT_NE(f.Child(root, "tmp"), nullptr);
  EXPECT_EQ(f.Child(root, "Child"), nullptr);
  // Reset rebuilds the root and placeholder without a new change event, the folder being still
  // "/".
  t.Reset();
  EXPECT_EQ(t.Items()->Count(), 2);
  EXPECT_EQ(f.dirChanges, 1);  // still "/"
}

TEST(FolderTree, ListsVisibleFoldersSortedAndExpandsByClicks) {
  TreeForm f;
  REQUIRE_SCRATCH(f);
  THostDriver d(&f.form);
  TFolderTree& t = *f.tree;
  f.MakeDirs({"cherry", "Banana/inner", "apple", ".hidden/x", "A"});
  std::ofstream(f.scratch + "file.txt") << "not a folder";

  TStringList list;
  list.Add("kept");
  // GetSubDirs appends to the list and sorts it all case-insensitively, the earlier "kept"
  // included; hidden folders and files are skipped.
  EXPECT_TRUE(t.GetSubDirs(f.scratch, &list));
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(list.Strings(0), "A");  // equal in lower case: byte order stays
  EXPECT_EQ(list.Strings(1), "apple");
  EXPECT_EQ(list.Strings(2), "Banana");
  EXPECT_EQ(list.Strings(3), "cherry");
  EXPECT_EQ(list.Strings(4), "kept");
  // A folder that has subfolders carries a non-null object, an empty one null.
  EXPECT_NE(list.Objects(2), nullptr);
  EXPECT_EQ(list.Objects(1), nullptr);
  list.Clear();
  // False for an empty folder, a missing path or a file.
  EXPECT_FALSE(t.GetSubDirs(f.scratch + "cherry", &list));
  EXPECT_FALSE(t.GetSubDirs(f.scratch + "missing", &list));
  EXPECT_FALSE(t.GetSubDirs(f.scratch + "file.txt", &list));

  ASSERT_TRUE(t.SelectPath(f.scratch));
  EXPECT_EQ(t.Directory(), f.scratch);
  TTreeNode* node = t.Selected();
  ASSERT_NE(node, nullptr);
  // Selecting reads the node's children; Banana gets a placeholder, and apple, which is empty,
  // none.
  EXPECT_EQ(f.ChildTexts(node), (std::vector<String>{"A", "apple", "Banana", "cherry"}));
  EXPECT_EQ(f.ChildTexts(f.Child(node, "Banana")), (std::vector<String>{"Child"}));
  EXPECT_TRUE(f.ChildTexts(f.Child(node, "apple")).empty());

  // The selected folder is read but closed; a double click opens it, another one opens
  // Banana and reads its folder.
  EXPECT_FALSE(node->Expanded());
  TRect sr = t.NodeRect(node);
  ASSERT_GT(sr.Bottom, 0);
  d.DoubleClick(sr.Right - 20, (sr.Top + sr.Bottom) / 2);
  EXPECT_TRUE(node->Expanded());
  TTreeNode* banana = f.Child(node, "Banana");
  // The machine's own folders above may push it below the view: the wheel brings it up.
  for (int turns = 0; turns < 100 && t.NodeRect(banana).Bottom + 3 * t.ItemHeight() > t.Height(); ++turns)
    d.Wheel(-WHEEL_DELTA, 10, 10);
  TRect r = t.NodeRect(banana);
  ASSERT_GT(r.Bottom, 0);
  d.DoubleClick(r.Right - 20, (r.Top + r.Bottom) / 2);
  EXPECT_TRUE(banana->Expanded());
  EXPECT_EQ(f.ChildTexts(banana), (std::vector<String>{"inner"}));
  // A click on a node selects it and makes its path the current folder.
  const int before = f.dirChanges;
  TTreeNode* inner = banana->getFirstChild();
  r = t.NodeRect(inner);
  // A single click selects the node, sets Directory with a trailing "/" and reports one change.
  d.Click(r.Right - 10, (r.Top + r.Bottom) / 2);
  EXPECT_EQ(t.Selected(), inner);
  EXPECT_EQ(t.Directory(), f.scratch + "Banana/inner/");
  EXPECT_EQ(f.dirChanges, before + 1);
  d.SaveToPng(QEL_TEST_OUT_DIR "/foldertree.png");
}

TEST(FolderTree, SelectPathRefusesWhatTheTreeCannotReach) {
  TreeForm f;
  REQUIRE_SCRATCH(f);
  THostDriver d(&f.form);
  TFolderTree& t = *f.tree;
  f.MakeDirs({"a/b", ".hidden/deep", "A"});
  ASSERT_TRUE(t.SelectPath(f.scratch + "a/b"));
  const String dir = t.Directory();
  EXPECT_EQ(dir, f.scratch + "a/b/");
  // Hidden folders, "." and ".." parts, missing and relative paths and the empty string all fail
  // and leave Directory as it was.
  for (const String& p : {f.scratch + ".hidden", f.scratch + ".hidden/deep/", f.scratch + "a/./b", f.scratch + "a/../a",
                          f.scratch + "missing", String("relative/path"), String()}) {
    EXPECT_FALSE(t.SelectPath(p)) << p;
    EXPECT_EQ(t.Directory(), dir);
  }
  // Case counts: "A" and "a" are different folders.
  ASSERT_TRUE(t.SelectPath(f.scratch + "A"));
  EXPECT_EQ(t.Selected()->Text(), "A");
  ASSERT_TRUE(t.SelectPath(f.scratch + "a/"));
  EXPECT_EQ(t.Selected()->Text(), "a");
  // Names match with case, so "B" does not find "b".
  EXPECT_FALSE(t.SelectPath(f.scratch + "a/B"));
  ASSERT_TRUE(t.SelectPath("/"));
  EXPECT_EQ(t.Selected(), t.Items()->GetFirstNode());

  // A link to a folder is not listed: selecting through it fails and changes nothing.
  fs::create_directory_symlink(f.scratch + "a", f.scratch + "link");
  ASSERT_TRUE(t.SelectPath(f.scratch + "A"));
  const Integer nodes = t.Items()->Count();
  TTreeNode* selected = t.Selected();
  // The link is not followed, and the node count shows no partial expansion was left behind.
  EXPECT_FALSE(t.SelectPath(f.scratch + "link/b"));
  EXPECT_EQ(t.Selected(), selected);
  EXPECT_EQ(t.Items()->Count(), nodes);
  ASSERT_TRUE(t.SelectPath(f.scratch));
  EXPECT_FALSE(t.MakeSubFolder("link/new"));
  EXPECT_FALSE(fs::exists(f.scratch + "a/new"));
}

TEST(FolderTree, MakesNestedFoldersOnlyInsideTheSelectedOne) {
  TreeForm f;
  REQUIRE_SCRATCH(f);
  THostDriver d(&f.form);
  TFolderTree& t = *f.tree;
  f.MakeDirs({"x", "A"});
  t.Items()->Clear();
  // With no node selected there is no folder to create in.
  EXPECT_FALSE(t.MakeSubFolder("nothing selected"));
  ASSERT_TRUE(t.SelectPath(f.scratch + "x"));
  // Creates each level, then selects the deepest new folder.
  EXPECT_TRUE(t.MakeSubFolder("a/b"));
  EXPECT_TRUE(fs::is_directory(f.scratch + "x/a/b"));
  EXPECT_EQ(t.Directory(), f.scratch + "x/a/b/");
  EXPECT_EQ(t.Selected()->Text(), "b");

  ASSERT_TRUE(t.SelectPath(f.scratch + "x"));
  for (const char* bad :
       {"p|q", "p<q", "p>q", "p\"q", "p\tq", "..", "../escape", "a/../../escape", "a//b", ".", "", "/"}) {
    EXPECT_FALSE(t.MakeSubFolder(bad)) << bad;
    EXPECT_EQ(t.Directory(), f.scratch + "x/");
  }
  EXPECT_FALSE(fs::exists(f.scratch + "escape"));
  EXPECT_FALSE(fs::exists(f.scratch + "x/p|q"));
  // Leading and trailing slashes are dropped, so "/c/" makes x/c.
  EXPECT_TRUE(t.MakeSubFolder("/c/"));
  EXPECT_EQ(t.Directory(), f.scratch + "x/c/");

  // Making "a" next to "A" selects the new "a".
  ASSERT_TRUE(t.SelectPath(f.scratch));
  // The new "a" is selected by exact name although "A" exists beside it.
  EXPECT_TRUE(t.MakeSubFolder("a"));
  EXPECT_EQ(t.Selected()->Text(), "a");
  EXPECT_EQ(t.Directory(), f.scratch + "a/");
  EXPECT_TRUE(fs::is_directory(f.scratch + "A"));
}

TEST(FolderTree, RemovesOnlyEmptyFolders) {
  TreeForm f;
  REQUIRE_SCRATCH(f);
  THostDriver d(&f.form);
  TFolderTree& t = *f.tree;
  f.MakeDirs({"A", "a", "full/sub"});
  ASSERT_TRUE(t.SelectPath("/"));
  // The root is never removed.
  EXPECT_FALSE(t.RemoveSelectedFolder());  // the root

  ASSERT_TRUE(t.SelectPath(f.scratch + "full"));
  const Integer nodes = t.Items()->Count();
  // A non-empty folder stays, with the tree and Directory unchanged.
  EXPECT_FALSE(t.RemoveSelectedFolder());
  EXPECT_TRUE(fs::is_directory(f.scratch + "full/sub"));
  EXPECT_EQ(t.Items()->Count(), nodes);
  EXPECT_EQ(t.Directory(), f.scratch + "full/");

  ASSERT_TRUE(t.SelectPath(f.scratch + "a"));
  // An empty folder is removed, and the selection moves to its parent, reread without it.
  EXPECT_TRUE(t.RemoveSelectedFolder());
  EXPECT_FALSE(fs::exists(f.scratch + "a"));
  EXPECT_TRUE(fs::is_directory(f.scratch + "A"));
  EXPECT_EQ(t.Directory(), f.scratch);
  EXPECT_EQ(f.ChildTexts(t.Selected()), (std::vector<String>{"A", "full"}));
}

TEST(FolderTree, RefreshFallsBackToTheNearestExistingFolder) {
  TreeForm f;
  REQUIRE_SCRATCH(f);
  THostDriver d(&f.form);
  TFolderTree& t = *f.tree;
  f.MakeDirs({"p/q/r", "p/other"});
  ASSERT_TRUE(t.SelectPath(f.scratch + "p/q/r"));
  f.dirChanges = 0;
  // With the selection still present, refreshing keeps it and reports no change.
  EXPECT_TRUE(t.RefreshTree());
  EXPECT_EQ(t.Directory(), f.scratch + "p/q/r/");
  EXPECT_EQ(f.dirChanges, 0);

  fs::remove_all(f.scratch + "p/q");
  // With p/q gone the selection falls back to p, the nearest existing folder, with one change
  // event and freshly read children.
  EXPECT_TRUE(t.RefreshTree());
  EXPECT_EQ(t.Directory(), f.scratch + "p/");
  EXPECT_EQ(f.dirChanges, 1);
  EXPECT_EQ(f.ChildTexts(t.Selected()), (std::vector<String>{"other"}));
}

TEST(FolderTree, ColourFollowsEnabled) {
  TFolderTree t;
  t.SetColor(0x112233);
  t.SetEnabled(false);
  // Disabled, the tree shows clBtnFace; enabling restores the colour set before.
  EXPECT_EQ(t.Color(), clBtnFace);
  EXPECT_FALSE(t.Enabled());
  t.SetEnabled(true);
  EXPECT_EQ(t.Color(), 0x112233);
  t.SetOldTreeStyle(false);
  EXPECT_FALSE(t.OldTreeStyle());
}
