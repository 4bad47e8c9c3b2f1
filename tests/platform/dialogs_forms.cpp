// The forms of the common dialogs, driven headless: the file-save form, the message box and
// the colour dialog, shown by the dialogs when no hook answers and a window host runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/plat_controls.h"
#include "platform/plat_files.h"
#include "tests/shared/script_host_helpers.h"

namespace {

using namespace plat;
using namespace script_host;
namespace fs = std::filesystem;

// Looks up a named component of Form and casts it to T; a failed lookup, or a component of another
// type, gives nullptr, which is recorded as a non-fatal failure carrying the name while the test
// goes on with the null pointer.
template <class T>
T* Find(TCustomForm* Form, const char* Name) {
  auto* c = dynamic_cast<T*>(Form->FindComponent(Name));
  EXPECT_NE(c, nullptr) << Name;
  return c;
}

// The child of Parent that shows Text.
TTreeNode* Child(TTreeNode* Parent, const String& Text) {
  // Walks only the direct children through the sibling chain, so a deeper node with the same text
  // is never found; the first match wins and nullptr means none.
  for (TTreeNode* c = Parent->getFirstChild(); c != nullptr; c = c->getNextSibling())
    if (c->Text() == Text) return c;
  return nullptr;
}

// The click point is 150 pixels right of the node rectangle's left edge and halfway down its
// height, passed through OnForm before THostDriver clicks there.
void ClickNode(THostDriver& Person, TTreeView* Tree, TTreeNode* Node) {
  const TRect r = Tree->NodeRect(Node);
  const TPoint p = OnForm(Tree, {r.Left + 150, r.Top + r.Height() / 2});
  Person.Click(p.X, p.Y);
}

// Control is held only around the A, so the text that follows is typed with no modifier down; the
// tests use this to replace a field's whole content rather than add to it.
void SelectAllAndType(THostDriver& Person, const String& Text) {
  Person.KeyDown(VK_CONTROL);
  Person.Press('A');
  Person.KeyUp(VK_CONTROL);
  Person.Type(Text);
}

// root/ a.txt b.csv c.txt .hidden.txt sub/d.txt sub2/ .secret/
class SaveForm : public ::testing::Test {
 protected:
  // Each test starts from a newly built tree under the test output folder, with any earlier one
  // removed first, so the layout described above holds at the start; every file gets one byte.
  void SetUp() override {
    root = String(QEL_TEST_OUT_DIR) + "/savedlg/";
    fs::remove_all(root);
    fs::create_directories(root + "sub");
    fs::create_directories(root + "sub2");
    fs::create_directories(root + ".secret");
    for (const char* f : {"a.txt", "b.csv", "c.txt", ".hidden.txt", "sub/d.txt"}) std::ofstream(root + f) << "x";
    dialog.Title = "Save results";
    // FileTypeIndex counts from 1, so 1 starts the dialog on "Text files", and the tests expect 2
    // once "Tables" is picked.
    dialog.FileTypes = {{"Text files", "*.txt"}, {"Tables", "*.csv;*.tsv"}, {"All files", "*.*"}};
    dialog.FileTypeIndex = 1;
    dialog.FileName = root + "a.txt";
    // The caller's type-change handler gives the name the new type's extension.
    dialog.OnTypeChange = [this](TObject*) {
      // The extension is the four characters after the mask's leading star: "*.txt" gives ".txt",
      // "*.csv;*.tsv" gives ".csv" and "*.*" gives ".*", which is left alone. So "report.txt"
      // becomes "report.csv" when Tables is chosen, and an empty name stays empty.
      const String ext = dialog.FileTypes[dialog.FileTypeIndex - 1].FileMask.substr(1, 4);
      if (ext != ".*" && !dialog.EditText().empty()) dialog.SetEditText(ChangeFileExt(dialog.EditText(), ext));
    };
  }
  void TearDown() override { fs::remove_all(root); }

  String root;
  TFileSaveDialog dialog;
  // Execute shows its form through this host: Person plays the user on the shown form, and Shown
  // counts the forms shown.
  TScriptHost host;
};

TEST_F(SaveForm, ChangesFolderTypesANameAndReturnsTheFullPath) {
  host.Person = [&](TCustomForm* form) {
    auto* save = dynamic_cast<TFileSaveForm*>(form);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(form->Caption(), "Save results");
    EXPECT_EQ(Find<TLabel>(form, "FolderLabel")->Caption(), root);
    EXPECT_EQ(Find<TEdit>(form, "NameEdit")->Text(), "a.txt");
    // Hidden files, other types and folders are left out.
    EXPECT_EQ(save->Files(), (std::vector<String>{"a.txt", "c.txt"}));
    auto* tree = Find<TTreeView>(form, "FolderTree");
    TTreeNode* here = tree->Selected();
    ASSERT_NE(here, nullptr);
    EXPECT_NE(Child(here, "sub"), nullptr);
    EXPECT_EQ(Child(here, ".secret"), nullptr);

    THostDriver person(form);
    // The folder shown is expanded; Right goes to its first folder.
    ClickNode(person, tree, here);
    person.Press(VK_RIGHT);
    EXPECT_EQ(dialog.Folder(), root + "sub/");
    EXPECT_EQ(save->Files(), std::vector<String>{"d.txt"});

    ClickOn(person, Find<TEdit>(form, "NameEdit"));
    SelectAllAndType(person, "report.txt");
    // The second type through the dropped list; its Enter stays with the list.
    auto* types = Find<TComboBox>(form, "TypeCombo");
    ClickOn(person, types);
    ASSERT_TRUE(types->DroppedDown());
    person.Press(VK_DOWN);
    // This Enter is taken by the open list, closing it on "Tables"; ModalResult staying mrNone
    // shows the form was not confirmed. The type change runs OnTypeChange, and the list empties as
    // sub holds no csv or tsv file.
    person.Press(VK_RETURN, '\r');
    EXPECT_EQ(form->ModalResult(), mrNone);
    EXPECT_EQ(types->Text(), "Tables");
    EXPECT_EQ(Find<TEdit>(form, "NameEdit")->Text(), "report.csv");
    EXPECT_TRUE(save->Files().empty());
    // With the list closed, the second Enter confirms: Execute yields the folder sub joined to
    // report.csv and type index 2.
    person.Paint();
    person.Press(VK_RETURN, '\r');
  };
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(host.Shown, 1);
  EXPECT_EQ(dialog.FileName, root + "sub/report.csv");
  EXPECT_EQ(dialog.FileTypeIndex, 2u);
  // report.csv was only named, not written.
  EXPECT_FALSE(dialog.ChosenFileExists());
}

TEST_F(SaveForm, UpButtonFileClicksAndTypedFolders) {
  dialog.FileName = root + "sub/new.txt";
  host.Person = [&](TCustomForm* form) {
    THostDriver person(form);
    auto* save = static_cast<TFileSaveForm*>(form);
    auto* name = Find<TEdit>(form, "NameEdit");
    EXPECT_EQ(save->Files(), std::vector<String>{"d.txt"});
    ClickOn(person, Find<TButton>(form, "UpButton"));
    EXPECT_EQ(dialog.Folder(), root);
    EXPECT_EQ(save->Files(), (std::vector<String>{"a.txt", "c.txt"}));

    // A typed folder name opens that folder and stays in the dialog; so does an empty name.
    ClickOn(person, name);
    // A name that matches a folder in the shown folder opens that folder on Enter instead of
    // confirming, and clears the name field.
    SelectAllAndType(person, "sub2");
    person.Press(VK_RETURN, '\r');
    EXPECT_EQ(form->ModalResult(), mrNone);
    EXPECT_EQ(dialog.Folder(), root + "sub2/");
    EXPECT_EQ(name->Text(), "");
    ClickOn(person, Find<TButton>(form, "OKButton"));
    EXPECT_EQ(form->ModalResult(), mrNone);

    ClickOn(person, Find<TButton>(form, "UpButton"));
    // A click on a file takes its name; a double click confirms it.
    auto* list = Find<TDrawGrid>(form, "FileList");
    // Row 1 of column 0 is the second of root's two listed files, c.txt; the point is 10 pixels in
    // and 5 down from that cell's corner.
    const TRect second = list->CellRect(0, 1);
    const TPoint p = OnForm(list, {second.Left + 10, second.Top + 5});
    person.Click(p.X, p.Y);
    EXPECT_EQ(name->Text(), "c.txt");
    // The double click on the same cell confirms c.txt, an existing file.
    person.DoubleClick(p.X, p.Y);
  };
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, root + "c.txt");
  EXPECT_TRUE(dialog.ChosenFileExists());
}

TEST_F(SaveForm, CancelLeavesTheNameAsItWas) {
  // Three ways out: Escape, the Cancel button and closing the form; each run first types "other",
  // so typed text kept on cancel would show in FileName.
  const std::vector<std::function<void(THostDriver&)>> cancels = {
      [](THostDriver& p) { p.Press(VK_ESCAPE, 27); },
      [](THostDriver& p) { ClickOn(p, Find<TButton>(p.Form(), "CancelButton")); },
      [](THostDriver& p) { p.Form()->Close(); },
  };
  for (const auto& cancel : cancels) {
    host.Person = [&](TCustomForm* form) {
      THostDriver person(form);
      person.Type("other");
      cancel(person);
    };
    // Every cancel makes Execute false, leaves FileName at root + a.txt and sets no extended error
    // code.
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, root + "a.txt");
    EXPECT_EQ(CommDlgExtendedError(), 0u);
  }
}

TEST_F(SaveForm, FoldersThatCannotBeReadDoNoHarm) {
  // A file posing as the initial folder.
  dialog.FileName = "";
  // With FileName empty the dialog starts from DefaultFolder, here a regular file.
  dialog.DefaultFolder = root + "a.txt";
  host.Person = [&](TCustomForm* form) {
    auto* save = static_cast<TFileSaveForm*>(form);
    auto* tree = Find<TTreeView>(form, "FolderTree");
    // An unreadable start folder gives an empty list, a tree node with " (cannot be read)" added
    // and a label of the path, a slash and " cannot be read".
    EXPECT_TRUE(save->FolderUnreadable());
    EXPECT_TRUE(save->Files().empty());
    EXPECT_EQ(tree->Selected()->Text(), "a.txt (cannot be read)");
    EXPECT_EQ(Find<TLabel>(form, "FolderLabel")->Caption(), root + "a.txt/ cannot be read");
    THostDriver person(form);
    person.Paint();
    // Up from the unreadable path reaches root, which reads normally and clears the flag.
    ClickOn(person, Find<TButton>(form, "UpButton"));
    EXPECT_FALSE(save->FolderUnreadable());
    EXPECT_EQ(save->Files(), (std::vector<String>{"a.txt", "c.txt"}));

    // A folder that vanishes after it was listed: selecting and expanding it is harmless.
    TTreeNode* gone = Child(tree->Selected(), "sub2");
    ASSERT_NE(gone, nullptr);
    fs::remove(root + "sub2");
    // Click root's node, Right to its first folder sub, Down to sub2; reaching the vanished folder
    // marks it unreadable and renames its node.
    ClickNode(person, tree, tree->Selected());
    person.Press(VK_RIGHT);
    person.Press(VK_DOWN);
    EXPECT_EQ(tree->Selected(), gone);
    EXPECT_TRUE(save->FolderUnreadable());
    EXPECT_EQ(gone->Text(), "sub2 (cannot be read)");
    person.Press(VK_RIGHT);
    // Right on the unreadable node adds no children.
    EXPECT_EQ(gone->Count(), 0);
    person.Paint();
    // Saving into it is the caller's affair: the dialog returns the path.
    ClickOn(person, Find<TEdit>(form, "NameEdit"));
    person.Type("x.txt");
    // Enter returns the path inside the vanished sub2 as typed; the dialog does not require the
    // folder to exist.
    person.Press(VK_RETURN, '\r');
  };
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, root + "sub2/x.txt");
}

TEST_F(SaveForm, TheHookKeepsPrecedence) {
  // A hook that returns true answers for the dialog: no form is shown and the edit text it set is
  // joined to the folder of the start name, root.
  FileSaveDialogHook = [](TFileSaveDialog* D, Cardinal&) {
    D->SetEditText("hooked.txt");
    return true;
  };
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(host.Shown, 0);
  EXPECT_EQ(dialog.FileName, root + "hooked.txt");
}

TEST(SaveFormWithoutHost, IsNotShown) {
  TFileSaveDialog dialog;
  dialog.FileName = "/tmp/x.txt";
  // Without a TScriptHost Execute returns false and FileName keeps its value.
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, "/tmp/x.txt");
}

// ---- message boxes ----

TEST(MessageDlg, ButtonsKeysAndReplies) {
  TScriptHost host;
  // With Yes, No and Cancel there is no OK button; clicking No makes MessageDlg return mrNo.
  host.Person = [](TCustomForm* form) {
    EXPECT_EQ(form->Caption(), "Confirm");
    EXPECT_EQ(Find<TLabel>(form, "Message")->Caption(), "Overwrite /tmp/a.txt?");
    EXPECT_EQ(form->FindComponent("OKButton"), nullptr);
    THostDriver person(form);
    ClickOn(person, Find<TButton>(form, "NoButton"));
  };
  EXPECT_EQ(MessageDlg("Overwrite /tmp/a.txt?", mtConfirmation, {mbYes, mbNo, mbCancel}), mrNo);

  struct TCase {
    TMsgDlgButtons Buttons;
    Word Key;
    char Ch;
    TModalResult Reply;
  };
  // In these rows Enter gives the first button; Escape gives Cancel when shown, else No when
  // shown, else the first button; an empty set still gets OK, which Enter returns.
  const TCase cases[] = {
      {{mbYes, mbNo, mbCancel}, VK_RETURN, '\r', mrYes},
      {{mbYes, mbNo, mbCancel}, VK_ESCAPE, 27, mrCancel},
      {{mbYes, mbNo}, VK_ESCAPE, 27, mrNo},
      {{mbOK}, VK_ESCAPE, 27, mrOk},
      {{}, VK_RETURN, '\r', mrOk},
      {{mbRetry, mbIgnore}, VK_ESCAPE, 27, mrRetry},
  };
  for (const TCase& c : cases) {
    host.Person = [&](TCustomForm* form) { THostDriver(form).Press(c.Key, c.Ch); };
    EXPECT_EQ(MessageDlg("?", mtWarning, c.Buttons), c.Reply) << c.Key << " " << c.Buttons.Bits();
  }
}

TEST(MessageDlg, LongTextsWrapAndNobodyAnswersWithoutAHost) {
  String words;
  for (int i = 0; i < 60; ++i) words += "word ";
  // CreateMessageDialog builds the form without showing it, so its layout can be measured; the
  // returned owner frees it at the end of the test.
  auto form = CreateMessageDialog(words, mtInformation, {mbOK});
  auto* text = Find<TLabel>(form.get(), "Message");
  // The label is at most 420 wide and taller than 2 × TextHeight("Ag") − 1, that is at least two
  // lines for the 300 characters; the form must reach the label's right edge.
  EXPECT_LE(text->Width(), 420);
  EXPECT_GT(text->Height(), 2 * text->Canvas()->TextHeight("Ag") - 1);
  EXPECT_GE(form->Width(), text->Left() + text->Width());

  testing::internal::CaptureStderr();
  // With no host MessageDlg returns mrCancel and writes the text and a newline to standard error.
  EXPECT_EQ(MessageDlg("Nobody here", mtWarning, {mbYes, mbNo}), mrCancel);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Nobody here\n");
}

TEST(ShowException, MessageBoxWithAHostStandardErrorWithout) {
  const Exception error("Cannot save: disk full");
  {
    // The host lives only in this block, so the second half runs without one.
    TScriptHost host;
    String seen;
    host.Person = [&](TCustomForm* form) {
      EXPECT_EQ(form->Caption(), "Error");
      seen = Find<TLabel>(form, "Message")->Caption();
      THostDriver person(form);
      ClickOn(person, Find<TButton>(form, "OKButton"));
    };
    testing::internal::CaptureStderr();
    Application()->ShowException(error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(seen, "Cannot save: disk full");
  }
  // Without the host a modal hook sees nothing: the message goes to standard error.
  int hooked = 0;
  Application()->OnShowModal = [&](TCustomForm*) { ++hooked; };
  testing::internal::CaptureStderr();
  Application()->ShowException(error);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot save: disk full\n");
  EXPECT_EQ(hooked, 0);
  // OnShowModal belongs to Application, so it is cleared before the test ends.
  Application()->OnShowModal = nullptr;
}

// ---- the colour dialog ----

TEST(ColorDialogWithHost, OpensModallyAndReturnsTheClickedSwatch) {
  TScriptHost host;
  TColorDialog dialog;
  host.Person = [&](TCustomForm* form) {
    THostDriver person(form);
    ClickOn(person, Find<TControl>(form, "Swatch21"));
    ClickOn(person, Find<TControl>(form, "OKButton"));
  };
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(host.Shown, 1);
  // The colour returned is the swatch's, taken from BasicColor with the same index as the name.
  EXPECT_EQ(dialog.Color(), TColorDialog::BasicColor(21));
}

// A part typed out of 0..255 refuses OK, by its button and by Enter, and says why; the
// colour returned is always the one the parts show.
TEST(ColorDialogWithHost, RefusesOKWhileAPartIsOutOfRange) {
  struct Case {
    const char* typed[3];  // typed into red, green and blue; nullptr leaves the part
  };
  // Red alone out of range, red out with green in range, and blue alone out.
  const Case cases[] = {{{"300", nullptr, nullptr}}, {{"256", "128", nullptr}}, {{nullptr, nullptr, "999"}}};
  const int start[3] = {10, 20, 30};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed[0] ? c.typed[0] : c.typed[2]);
    TScriptHost host;
    TColorDialog dialog;
    // The start colour packs red in the low byte, green in the next and blue in the third: 10 | 20
    // << 8 | 30 << 16 = 1971210.
    dialog.SetColor(static_cast<TColor>(start[0] | start[1] << 8 | start[2] << 16));
    int want[3];
    host.Person = [&](TCustomForm* form) {
      THostDriver person(form);
      TEdit* parts[3] = {Find<TEdit>(form, "RedEdit"), Find<TEdit>(form, "GreenEdit"), Find<TEdit>(form, "BlueEdit")};
      auto* ok = Find<TButton>(form, "OKButton");
      auto* hint = Find<TControl>(form, "RangeHint");
      ASSERT_NE(ok, nullptr);
      // A missing hint was already reported by Find; it then counts as not shown instead of being
      // dereferenced.
      auto hintShown = [&] { return hint != nullptr && hint->Visible(); };
      EXPECT_TRUE(ok->Enabled());
      EXPECT_FALSE(hintShown());
      for (int k = 0; k < 3; ++k) {
        if (c.typed[k] != nullptr) {
          parts[k]->SetFocus();
          SelectAllAndType(person, c.typed[k]);
        }
      }
      EXPECT_FALSE(ok->Enabled());
      EXPECT_TRUE(hintShown());
      // Both ways of confirming are tried while a part is out of range; each must leave
      // ModalResult at mrNone.
      ClickOn(person, ok);
      EXPECT_EQ(form->ModalResult(), mrNone);
      person.Press(VK_RETURN, '\r');
      EXPECT_EQ(form->ModalResult(), mrNone);
      // Putting the parts right lets OK through with what they show.
      for (int k = 0; k < 3; ++k) {
        want[k] = start[k];
        if (c.typed[k] == nullptr) continue;
        want[k] = std::stoi(c.typed[k]);
        if (want[k] <= 255) continue;
        parts[k]->SetFocus();
        SelectAllAndType(person, "200");
        want[k] = 200;
      }
      EXPECT_TRUE(ok->Enabled());
      EXPECT_FALSE(hintShown());
      ClickOn(person, ok);
    };
    ASSERT_TRUE(dialog.Execute());
    // Packed as at the start: the third case gives 10 | 20 << 8 | 200 << 16.
    EXPECT_EQ(dialog.Color(), static_cast<TColor>(want[0] | want[1] << 8 | want[2] << 16));
  }
}

}  // namespace
