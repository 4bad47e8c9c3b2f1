// The table editor keeps Tab and Shift+Tab for its grid, where they move to the next and
// previous cell; Ctrl+Tab and Ctrl+Shift+Tab move the focus to the form's next and previous
// control, also while a cell is being edited.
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

TEST(NTabEdFocus, TabMovesToTheNextCellAndCtrlTabToTheNextControl) {
  TFocusForm f;
  THostDriver host(&f.form);
  f.ed->SetFocus();
  // Data cells are grid columns 2 to 4 and rows 1 to 4; Tab goes row by row and round.
  struct Step {
    const char* what;
    bool shift;
    const char* typed;  // typed into the cell first, or nullptr
    int col, row;
  };
  const Step steps[] = {
      {"next cell", false, nullptr, 3, 1},
      {"next cell", false, nullptr, 4, 1},
      {"the next row's first cell", false, nullptr, 2, 2},
      {"back to the row above", true, nullptr, 4, 1},
      {"from a cell being edited", false, "7", 2, 2},
      {"back from a cell being edited", true, "8", 4, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.typed != nullptr) {
      host.Type(s.typed);
      ASSERT_TRUE(f.ed->EditorMode());
    }
    if (s.shift) host.KeyDown(VK_SHIFT);
    host.Press(VK_TAB);
    if (s.shift) host.KeyUp(VK_SHIFT);
    EXPECT_EQ(f.ed->Col(), s.col);
    EXPECT_EQ(f.ed->Row(), s.row);
    EXPECT_FALSE(f.ed->EditorMode());
    EXPECT_TRUE(f.ed->Focused());
  }
  EXPECT_EQ(f.ed->Elem(3, 1), 7.0);  // stored when Tab left the cell
  EXPECT_EQ(f.ed->Elem(1, 2), 8.0);

  // From the last cell round to the first and back; a locked cell lets Tab move on.
  f.ed->Data->SetCellState(3, 4, Qel_ntabed::csLocked);
  f.ed->SetSelection({4, 4, 4, 4});
  host.Press(VK_TAB);
  EXPECT_EQ(f.ed->Selection(), (TGridRect{2, 1, 2, 1}));
  host.KeyDown(VK_SHIFT);
  host.Press(VK_TAB);
  host.KeyUp(VK_SHIFT);
  EXPECT_EQ(f.ed->Selection(), (TGridRect{4, 4, 4, 4}));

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
