// The common dialogs on the desktop host's screen (an Xvfb of the test's own): with no hook,
// Execute opens the dialog's form as a modal window, and a person working through the X test
// extension from a second thread answers it. The places to click come from a headless twin
// of each form, made before the dialog opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/plat_controls/internal/surface.h"
#include "platform/plat_controls.h"
#include "platform/plat_files.h"

#include "tests/shared/desktop_helpers.h"  // last: the X headers' macros

using namespace plat;
using namespace desktop_helpers;

namespace {

namespace fs = std::filesystem;

struct TSpot {
  int X = 0;
  int Y = 0;
};

// The middle of Control (or of Rect inside it) in its form's coordinates.
TSpot SpotOf(const TControl* Control, TRect Rect = {}) {
  TPoint offset;
  Control->Root(&offset);
  if (Rect.Width() == 0) Rect = {0, 0, Control->Width(), Control->Height()};
  return {offset.X + (Rect.Left + Rect.Right) / 2, offset.Y + (Rect.Top + Rect.Bottom) / 2};
}

// The dialog's window shows the form's picture (the form's face in its top left corner).
bool ShowsPicture(TPerson& P, Window W) {
  return WaitUntil([&] { return P.Pixel(W, 2, 2) == static_cast<uint32_t>(ColorToRGB(clBtnFace)); });
}

class DesktopDialogs : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (HasFatalFailure()) return;
    ctl::OpenDesktopHost();
    root = String(QEL_TEST_OUT_DIR) + "/desktop_dialogs/";
    fs::remove_all(root);
    fs::create_directories(root + "sub");
    for (const char* f : {"a.txt", "b.csv", "sub/d.txt"}) std::ofstream(root + f) << "x";
    dialog.Title = "Save results";
    dialog.FileTypes = {{"Text files", "*.txt"}, {"Tables", "*.csv"}};
    dialog.FileTypeIndex = 1;
    dialog.FileName = root;
    dialog.OnTypeChange = [this](TObject*) {
      const String ext = dialog.FileTypes[dialog.FileTypeIndex - 1].FileMask.substr(1);
      if (!dialog.EditText().empty()) dialog.SetEditText(ChangeFileExt(dialog.EditText(), ext));
    };
  }
  void TearDown() override { fs::remove_all(root); }

  // Runs Execute on this thread while Act plays the person on another; a person who
  // fails closes what is open, so that the modal loop ends.
  template <class TDialog>
  bool ExecuteWith(TDialog& Dialog, const std::string& Title, const std::function<void(TPerson&, Window)>& Act) {
    return AnswerWith<bool>([&] { return Dialog.Execute(); }, Title, Act);
  }
  // As ExecuteWith for any call that opens a modal window titled Title and returns its answer.
  template <class TAnswer>
  TAnswer AnswerWith(const std::function<TAnswer()>& Ask, const std::string& Title,
                     const std::function<void(TPerson&, Window)>& Act) {
    std::vector<std::string> failures;
    std::thread person([&] {
      TPerson p;
      const Window w = p.Meet(Title, failures, "the dialog");
      if (w == 0) return;
      // The person acts on what the dialog shows, with the keyboard at the dialog.
      if (!ShowsPicture(p, w)) failures.push_back("the dialog never showed its picture");
      if (!p.WaitForKeyboard(w)) failures.push_back("the dialog never got the keyboard");
      Act(p, w);
      if (!WaitUntil([&] { return p.Find(Title) == 0; })) {
        failures.push_back("the dialog stayed open");
        p.Key(XK_Escape);
      }
    });
    const TAnswer answer = Ask();
    person.join();
    for (const std::string& f : failures) ADD_FAILURE() << f;
    return answer;
  }

  String root;
  TFileSaveDialog dialog;
};

// Where the person clicks on the save form, found on a headless twin of it.
struct TSaveSpots {
  TSpot Here, Edit, Combo, Up;
  int ListTop = 0, ItemHeight = 0;
  explicit TSaveSpots(const TFileSaveDialog& Dialog, const String& Folder) {
    TFileSaveDialog copy;
    copy.FileTypes = Dialog.FileTypes;
    copy.SetFolder(Folder);
    TFileSaveForm twin(&copy);
    auto* tree = static_cast<TTreeView*>(twin.FindComponent("FolderTree"));
    // At the row's right end: its middle may hold the node's expand button, as deep as the
    // folder sits (the test's folder is as deep as the build folder's path).
    const TRect row = tree->NodeRect(tree->Selected());
    Here = SpotOf(tree, TRect{row.Right - 4, row.Top, row.Right - 2, row.Bottom});
    Edit = SpotOf(static_cast<TControl*>(twin.FindComponent("NameEdit")));
    auto* combo = static_cast<TComboBox*>(twin.FindComponent("TypeCombo"));
    Combo = SpotOf(combo);
    ListTop = combo->Top() + combo->Height();
    ItemHeight = combo->ItemHeight();
    Up = SpotOf(static_cast<TControl*>(twin.FindComponent("UpButton")));
  }
};

TEST_F(DesktopDialogs, SaveDialogChangesFolderTypeAndName) {
  const TSaveSpots at(dialog, root);
  const bool confirmed = ExecuteWith(dialog, "Save results", [&](TPerson& p, Window w) {
    // Into the first folder below the one shown.
    p.Click(w, at.Here.X, at.Here.Y);
    p.Key(XK_Right);
    p.Click(w, at.Edit.X, at.Edit.Y);
    p.Type("report.txt");
    // The second file type from the dropped list.
    const int row = at.ListTop + 1 + at.ItemHeight + at.ItemHeight / 2;
    const uint32_t before = p.Pixel(w, at.Combo.X, row);
    p.Click(w, at.Combo.X, at.Combo.Y);
    WaitUntil([&] { return p.Pixel(w, at.Combo.X, row) != before; });
    p.Click(w, at.Combo.X, row);
    WaitUntil([&] { return p.Pixel(w, at.Combo.X, row) == before; });
    p.Key(XK_Return);
  });
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(dialog.FileName, root + "sub/report.csv");
  EXPECT_EQ(dialog.FileTypeIndex, 2u);
  EXPECT_FALSE(dialog.ChosenFileExists());
}

TEST_F(DesktopDialogs, SaveDialogCancelAndAnUnreadableFolder) {
  dialog.FileName = root + "a.txt";
  EXPECT_FALSE(ExecuteWith(dialog, "Save results", [](TPerson& p, Window) { p.Key(XK_Escape); }));
  EXPECT_EQ(dialog.FileName, root + "a.txt");

  // A file posing as the folder to open: the dialog shows it as unreadable and goes on.
  dialog.FileName = "";
  dialog.DefaultFolder = root + "a.txt";
  const TSaveSpots at(dialog, root + "a.txt/");
  const bool confirmed = ExecuteWith(dialog, "Save results", [&](TPerson& p, Window w) {
    p.Click(w, at.Up.X, at.Up.Y);
    p.Click(w, at.Edit.X, at.Edit.Y);
    p.Type("new.txt");
    p.Key(XK_Return);
  });
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(dialog.FileName, root + "new.txt");
}

TEST_F(DesktopDialogs, ColorDialogReturnsTheClickedSwatch) {
  TColorDialog colors;
  TSpot swatch, ok;
  {
    // The twin: the dialog's form as a hook sees it.
    Application()->OnShowModal = [&](TCustomForm* form) {
      swatch = SpotOf(static_cast<TControl*>(form->FindComponent("Swatch13")));
      ok = SpotOf(static_cast<TControl*>(form->FindComponent("OKButton")));
    };
    colors.Execute();
    Application()->OnShowModal = nullptr;
  }
  const bool confirmed = ExecuteWith(colors, "Color", [&](TPerson& p, Window w) {
    p.Click(w, swatch.X, swatch.Y);
    p.Click(w, ok.X, ok.Y);
  });
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(colors.Color(), TColorDialog::BasicColor(13));
}

TEST_F(DesktopDialogs, ExceptionsShowInAMessageBox) {
  TSpot ok;
  {
    auto twin = CreateMessageDialog("Cannot save: disk full", mtError, {mbOK});
    ok = SpotOf(static_cast<TControl*>(twin->FindComponent("OKButton")));
  }
  std::vector<std::string> failures;
  std::thread person([&] {
    TPerson p;
    const Window w = p.WaitFor("Error");
    if (w == 0) return failures.push_back("the message box never showed");
    if (!ShowsPicture(p, w)) failures.push_back("the message box never showed its picture");
    p.Click(w, ok.X, ok.Y);
    if (!WaitUntil([&] { return p.Find("Error") == 0; })) {
      failures.push_back("the message box stayed open");
      p.Key(XK_Escape);
    }
  });
  testing::internal::CaptureStderr();
  Application()->ShowException(Exception("Cannot save: disk full"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  person.join();
  for (const std::string& f : failures) ADD_FAILURE() << f;
}

// The keyboard answers a message box as a person expects: the first button has the focus
// (drawn with a dark frame), Tab, Shift+Tab and the arrows move it among the buttons, Enter
// or Space presses the focused one, Esc is Cancel.
TEST_F(DesktopDialogs, MessageBoxButtonsByKeys) {
  TRect yes, no;
  {
    auto twin = CreateMessageDialog("Save the changes?", mtConfirmation, {mbYes, mbNo, mbCancel});
    yes = static_cast<TControl*>(twin->FindComponent("YesButton"))->BoundsRect();
    no = static_cast<TControl*>(twin->FindComponent("NoButton"))->BoundsRect();
  }
  const uint32_t frame = static_cast<uint32_t>(ColorToRGB(clWindowFrame));
  struct TCase {
    const char* Keys;  // R right, L left, T Tab, S Shift+Tab, E Enter, _ Space, X Esc
    TModalResult Reply;
  };
  for (const TCase& c : {TCase{"E", mrYes}, TCase{"TE", mrNo}, TCase{"RE", mrNo}, TCase{"RRL_", mrNo},
                         TCase{"SE", mrCancel}, TCase{"RRE", mrCancel}, TCase{"TX", mrCancel}}) {
    SCOPED_TRACE(c.Keys);
    const TModalResult reply = AnswerWith<TModalResult>(
        [] {
          return MessageDlg("Save the changes?", mtConfirmation, {mbYes, mbNo, mbCancel});
        },
        "Confirm",
        [&](TPerson& p, Window w) {
          if (std::string(c.Keys) == "E") {
            // The focus frame: on Yes at the start, on No after Right.
            const int y = (yes.Top + yes.Bottom) / 2;
            if (!WaitUntil([&] { return p.Pixel(w, yes.Left, y) == frame; }))
              ADD_FAILURE() << "Yes is not drawn focused";
            if (p.Pixel(w, no.Left, y) == frame) ADD_FAILURE() << "No is drawn focused";
            p.Key(XK_Right);
            if (!WaitUntil([&] { return p.Pixel(w, no.Left, y) == frame && p.Pixel(w, yes.Left, y) != frame; }))
              ADD_FAILURE() << "the focus frame did not move to No";
            p.Key(XK_Left);
            WaitUntil([&] { return p.Pixel(w, yes.Left, y) == frame; });
          }
          for (const char* k = c.Keys; *k != 0; ++k) {
            switch (*k) {
              case 'R':
                p.Key(XK_Right);
                break;
              case 'L':
                p.Key(XK_Left);
                break;
              case 'T':
                p.Key(XK_Tab);
                break;
              case 'S':
                p.KeyWith(XK_Shift_L, XK_Tab);
                break;
              case 'E':
                p.Key(XK_Return);
                break;
              case '_':
                p.Key(XK_space);
                break;
              case 'X':
                p.Key(XK_Escape);
                break;
            }
          }
        });
    EXPECT_EQ(reply, c.Reply);
  }
}

// Tab and Shift+Tab walk over the fields and buttons of the save and colour dialogs; Space
// or Enter presses the focused button.
TEST_F(DesktopDialogs, DialogFieldsAndButtonsByKeys) {
  dialog.FileName = root;
  // From the name: the type, OK; Space presses it.
  EXPECT_TRUE(ExecuteWith(dialog, "Save results", [](TPerson& p, Window) {
    p.Type("k.txt");
    p.Key(XK_Tab);
    p.Key(XK_Tab);
    p.Key(XK_space);
  }));
  EXPECT_EQ(dialog.FileName, root + "k.txt");
  // ... and Cancel after it; Enter presses it although the name would do for OK.
  dialog.FileName = root;
  EXPECT_FALSE(ExecuteWith(dialog, "Save results", [](TPerson& p, Window) {
    p.Type("m.txt");
    for (int i = 0; i < 3; ++i) p.Key(XK_Tab);
    p.Key(XK_Return);
  }));
  EXPECT_EQ(dialog.FileName, root);

  TColorDialog colors;
  colors.SetColor(clBlack);
  // Shift+Tab from the first part goes round to Cancel.
  EXPECT_FALSE(ExecuteWith(colors, "Color", [](TPerson& p, Window) {
    p.Type("200");
    p.KeyWith(XK_Shift_L, XK_Tab);
    p.Key(XK_Return);
  }));
  // Red, green, blue, then OK.
  EXPECT_TRUE(ExecuteWith(colors, "Color", [](TPerson& p, Window) {
    p.Type("200");
    for (int i = 0; i < 3; ++i) p.Key(XK_Tab);
    p.Key(XK_space);
  }));
  EXPECT_EQ(colors.Color(), static_cast<TColor>(200));
}

}  // namespace
