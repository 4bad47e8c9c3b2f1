// The table editor keeps Tab and Shift+Tab for its grid; Ctrl+Tab and Ctrl+Shift+Tab move
// the focus to the form's next and previous control, also while a cell is being edited.
#include <gtest/gtest.h>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_ntabed.h"
#include "tests/platform/controls_helpers.h"

using namespace plat;
using controls_helpers::CtrlTab;
using Qel_ntabed::TNTabEd;

namespace {

struct TFocusForm {
  TForm form;
  TEdit* before = new TEdit(&form);
  TNTabEd* ed = new TNTabEd(&form);
  TEdit* after = new TEdit(&form);
  TFocusForm() {
    form.SetBounds(0, 0, 420, 260);
    before->SetParent(&form);
    before->SetBounds(10, 5, 100, 21);
    ed->SetParent(&form);
    ed->SetBounds(0, 30, 420, 190);
    after->SetParent(&form);
    after->SetBounds(10, 230, 100, 21);
  }
};

TEST(NTabEdFocus, TabStaysInTheEditorAndCtrlTabMovesOn) {
  TFocusForm f;
  THostDriver host(&f.form);
  f.ed->SetFocus();
  host.Press(VK_TAB);
  EXPECT_TRUE(f.ed->Focused());
  host.KeyDown(VK_SHIFT);
  host.Press(VK_TAB);
  host.KeyUp(VK_SHIFT);
  EXPECT_TRUE(f.ed->Focused());

  CtrlTab(host, false);
  EXPECT_TRUE(f.after->Focused());
  CtrlTab(host, true);
  EXPECT_TRUE(f.ed->Focused());
  CtrlTab(host, true);
  EXPECT_TRUE(f.before->Focused());
  host.Press(VK_TAB);  // an edit lets Tab move the focus into the editor
  EXPECT_TRUE(f.ed->Focused());
}

// A value typed into a cell is stored when Ctrl+Tab takes the focus away, either way.
TEST(NTabEdFocus, CtrlTabFromACellBeingEditedStoresTheValue) {
  TFocusForm f;
  f.ed->SetAutoAdvance(false);
  THostDriver host(&f.form);
  f.ed->SetFocus();
  const TGridRect cell = f.ed->Selection();
  host.Type("7");
  ASSERT_TRUE(f.ed->EditorMode());
  CtrlTab(host, false);
  EXPECT_TRUE(f.after->Focused());
  EXPECT_FALSE(f.ed->EditorMode());
  EXPECT_EQ(f.ed->Elem(cell.Left - 1, cell.Top), 7.0);

  f.ed->SetFocus();
  host.Type("8");
  ASSERT_TRUE(f.ed->EditorMode());
  CtrlTab(host, true);
  EXPECT_TRUE(f.before->Focused());  // past the editor that holds the cell's edit
  EXPECT_EQ(f.ed->Elem(cell.Left - 1, cell.Top), 8.0);
}

}  // namespace
