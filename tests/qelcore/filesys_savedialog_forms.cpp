// TUnivSaveDialog with no hook while a window host runs: the platform dialog's form and the
// caller's overwrite question (a message box) are answered by a scripted person.
#include <gtest/gtest.h>

#include "tests/shared/script_host_helpers.h"
#include "tests/qelcore/filesys_helpers.h"
#include "qelcore/Qel_filesys.h"

namespace {

using namespace plat;
using namespace script_host;

TEST(SaveDialogForms, OverwriteQuestionAsksAgainAndTheTypeRewritesTheName) {
  filesys_test::ScratchDir dir("savedialog_forms");
  std::ofstream(dir / "old.txt") << "x";
  TScriptHost host;
  Qel_filesys::TUnivSaveDialog dialog;
  dialog.SetParameters("filter=\"Text files|*.txt|Tables|*.csv\" caption=\"Save report\" initialdir=\"" + dir.Path() +
                       "\"");
  std::vector<String> questions;
  dialog.OnOverwrite = [&](TObject*, const String& FileName, TModalResult& Reply) {
    questions.push_back(FileName);
    Reply = MessageDlg("Overwrite " + ExtractFileName(FileName) + "?", mtConfirmation, {mbYes, mbNo, mbCancel});
  };
  std::vector<String> shown;
  host.Person = [&](TCustomForm* form) {
    shown.push_back(form->Caption());
    THostDriver person(form);
    auto* edit = dynamic_cast<TEdit*>(form->FindComponent("NameEdit"));
    switch (shown.size()) {
      case 1:  // an existing file
        person.Type("old.txt");
        person.Press(VK_RETURN, '\r');
        break;
      case 2:  // not this one
        EXPECT_EQ(dynamic_cast<TLabel*>(form->FindComponent("Message"))->Caption(), "Overwrite old.txt?");
        ClickOn(person, static_cast<TControl*>(form->FindComponent("NoButton")));
        break;
      case 3: {  // the dialog again, on the name given; the other type rewrites it
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->Text(), "old.txt");
        auto* types = static_cast<TComboBox*>(form->FindComponent("TypeCombo"));
        ClickOn(person, types);
        person.Press(VK_DOWN);
        person.Press(VK_RETURN, '\r');
        EXPECT_EQ(edit->Text(), "old.csv");
        person.Press(VK_RETURN, '\r');
        break;
      }
      default:
        ADD_FAILURE() << "shown once more: " << form->Caption();
    }
  };
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(shown, (std::vector<String>{"Save report", "Confirm", "Save report"}));
  EXPECT_EQ(questions, std::vector<String>{dir / "old.txt"});
  EXPECT_EQ(dialog.FileName(), dir / "old.csv");
  EXPECT_EQ(dialog.FilterIndex(), 2);
}

}  // namespace
