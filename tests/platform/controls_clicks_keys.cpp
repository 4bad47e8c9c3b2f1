// Clicks and keys as a person gives them: every press and release is a click (a double
// click adds OnDblClick), the keyboard moves through open menus and opens a control's
// context menu, and Ctrl+Tab leaves a control that keeps Tab for itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/plat_controls.h"
#include "tests/platform/controls_helpers.h"

using namespace plat;
using controls_helpers::CtrlTab;

namespace {

using Log = std::vector<std::string>;

class ClicksAndKeys : public ::testing::Test {
 protected:
  void TearDown() override { Application()->OnPopupMenu = nullptr; }
};

// ---- every press-release pair clicks ----

struct TClickForm {
  TForm form;
  TSpeedButton* button = new TSpeedButton(&form);
  TPanel* panel = new TPanel(&form);
  TLabel* label = new TLabel(&form);
  TEdit* edit = new TEdit(&form);
  TClickForm() {
    form.SetBounds(0, 0, 300, 200);
    button->SetParent(&form);
    button->SetBounds(10, 10, 60, 25);
    panel->SetParent(&form);
    panel->SetBounds(100, 10, 60, 40);
    label->SetParent(&form);
    label->SetAutoSize(false);
    label->SetBounds(10, 80, 60, 20);
    label->SetCaption("label");
    edit->SetParent(&form);
    edit->SetBounds(100, 80, 100, 21);
  }
};

// Four clicks in a row reach the control as the host delivers them: a press, then the
// press of a double click, and again; each of the four releases is a click.
TEST_F(ClicksAndKeys, EveryPressAndReleaseClicksAndADoubleClickAddsOnDblClick) {
  TClickForm f;
  THostDriver host(&f.form);
  struct TCase {
    const char* name;
    TControl* control;
    TPoint at;
  };
  for (const TCase& c : {TCase{"speed button", f.button, {30, 20}}, TCase{"panel", f.panel, {130, 30}},
                         TCase{"label", f.label, {30, 90}}, TCase{"edit", f.edit, {150, 90}}}) {
    Log log;
    c.control->OnClick = [&](TObject*) { log.push_back("click"); };
    c.control->OnDblClick = [&](TObject*) { log.push_back("dblclick"); };
    host.DoubleClick(c.at.X, c.at.Y);
    host.DoubleClick(c.at.X, c.at.Y);
    EXPECT_EQ(log, (Log{"click", "dblclick", "click", "click", "dblclick", "click"})) << c.name;
    // A press released outside the control is still no click.
    log.clear();
    host.MouseDown(mbLeft, c.at.X, c.at.Y);
    host.MouseUp(mbLeft, 290, 190);
    EXPECT_TRUE(log.empty()) << c.name;
  }
}

// A speed button of a group that may be all up toggles on every click, the second one of a
// double click too.
TEST_F(ClicksAndKeys, AGroupedSpeedButtonTogglesOnBothClicksOfADoubleClick) {
  TClickForm f;
  f.button->SetGroupIndex(1);
  f.button->SetAllowAllUp(true);
  THostDriver host(&f.form);
  host.Click(30, 20);
  EXPECT_TRUE(f.button->Down());
  host.DoubleClick(30, 20);  // two more clicks
  EXPECT_TRUE(f.button->Down());
  host.DoubleClick(30, 20);
  EXPECT_TRUE(f.button->Down());
  host.Click(30, 20);
  EXPECT_FALSE(f.button->Down());
}

// ---- the context-menu key and Shift+F10 ----

struct TMenuForm {
  TForm form;
  TEdit* edit = new TEdit(&form);
  TEdit* plain = new TEdit(&form);  // has no menu of its own
  TPopupMenu* editMenu = new TPopupMenu(&form);
  TPopupMenu* formMenu = new TPopupMenu(&form);
  TMenuForm() {
    form.SetBounds(100, 50, 300, 200);
    edit->SetParent(&form);
    edit->SetBounds(20, 30, 100, 21);
    edit->SetPopupMenu(editMenu);
    plain->SetParent(&form);
    plain->SetBounds(20, 80, 100, 21);
    form.SetPopupMenu(formMenu);
    for (TPopupMenu* m : {editMenu, formMenu}) {
      auto* item = new TMenuItem(&form);
      item->SetCaption("Item");
      m->Items()->Add(item);
    }
  }
};

TEST_F(ClicksAndKeys, TheContextMenuKeyAndShiftF10OpenTheFocusedControlsMenuAtTheControl) {
  TMenuForm f;
  THostDriver host(&f.form);
  std::vector<std::pair<TPopupMenu*, TPoint>> opened;
  Application()->OnPopupMenu = [&](TPopupMenu* m, TPoint p) { opened.emplace_back(m, p); };
  std::vector<TPoint> asked;
  f.edit->OnContextPopup = [&](TObject*, TPoint p, bool&) { asked.push_back(p); };
  f.edit->SetFocus();

  host.Press(VK_APPS);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].first, f.editMenu);
  EXPECT_EQ(opened[0].second, f.edit->ClientToScreen({0, 0}));
  EXPECT_EQ(f.editMenu->PopupComponent(), f.edit);
  EXPECT_EQ(asked, (std::vector<TPoint>{{-1, -1}}));  // no mouse point applies

  host.KeyDown(VK_SHIFT);
  host.Press(VK_F10);
  host.KeyUp(VK_SHIFT);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1].first, f.editMenu);

  // F10 alone, Ctrl+Shift+F10 and a context key the control took for itself open nothing.
  host.Press(VK_F10);
  host.KeyDown(VK_CONTROL);
  host.KeyDown(VK_SHIFT);
  host.Press(VK_F10);
  host.KeyUp(VK_SHIFT);
  host.KeyUp(VK_CONTROL);
  f.edit->OnKeyDown = [](TObject*, Word& Key, TShiftState) {
    if (Key == VK_APPS) Key = 0;
  };
  host.Press(VK_APPS);
  EXPECT_EQ(opened.size(), 2u);

  // A control without a menu passes the request to its parent, whose menu opens at the parent.
  f.plain->SetFocus();
  host.Press(VK_APPS);
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[2].first, f.formMenu);
  EXPECT_EQ(opened[2].second, f.form.ClientToScreen({0, 0}));

  // A right click still opens the menu at the pointer.
  host.Click(30, 40, mbRight);
  ASSERT_EQ(opened.size(), 4u);
  EXPECT_EQ(opened[3].second, f.form.ClientToScreen({30, 40}));
  EXPECT_EQ(asked.back(), (TPoint{10, 10}));
}

// ---- keys in an open menu ----

struct TSubmenus {
  TPopupMenu menu;
  TMenuItem* first = Add(menu.Items(), "First");
  TMenuItem* sub = Add(menu.Items(), "More");
  TMenuItem* x = Add(sub, "X");
  TMenuItem* y = Add(sub, "Y");
  TMenuItem* line = Add(menu.Items(), "-");
  TMenuItem* off = Add(menu.Items(), "Off");
  TMenuItem* offChild = Add(off, "Inside");
  TMenuItem* last = Add(menu.Items(), "Last");
  Log clicks;
  TSubmenus() {
    off->SetEnabled(false);
    for (TMenuItem* i : {first, x, y, offChild, last}) {
      const String caption = i->Caption();
      i->OnClick = [this, caption](TObject*) { clicks.push_back(caption); };
    }
  }
  static TMenuItem* Add(TMenuItem* Parent, const char* Caption) {
    auto* item = new TMenuItem;
    item->SetCaption(Caption);
    Parent->Add(item);
    return item;
  }
};

TEST_F(ClicksAndKeys, RightAndEnterOpenASubmenuAndLeftClosesIt) {
  TSubmenus m;
  Log seen;
  // Where the keyboard is: the highlighted row of each open level.
  auto where = [&] {
    std::string s;
    for (Integer i = 0; i < m.menu.LevelCount(); ++i) {
      TMenuItem* hot = m.menu.LevelHot(i);
      s += (i > 0 ? ">" : "") + (hot != nullptr ? hot->Caption() : std::string("-"));
    }
    return s;
  };
  Application()->OnPopupMenu = [&](TPopupMenu* pm, TPoint) {
    seen.push_back(where());
    for (Word key : {VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_LEFT, VK_RETURN, VK_ESCAPE, VK_RIGHT, VK_DOWN}) {
      pm->KeyDown(key);
      seen.push_back(where());
    }
    EXPECT_EQ(pm->LevelItems(1), m.sub);
    pm->KeyDown(VK_RETURN);
    seen.push_back(where());
  };
  m.menu.Popup(0, 0);
  EXPECT_EQ(seen, (Log{"-", "First", "More", "More>X", "More>Y", "More", "More>X", "More", "More>X", "More>Y", ""}));
  EXPECT_EQ(m.clicks, Log{"Y"});
  EXPECT_EQ(m.menu.LevelCount(), 0);  // closed
}

TEST_F(ClicksAndKeys, MenuKeysSkipLinesPassDisabledSubmenusAndEscClosesLevelByLevel) {
  TSubmenus m;
  Application()->OnPopupMenu = [&](TPopupMenu* pm, TPoint) {
    pm->KeyDown(VK_UP);  // round to the last row
    EXPECT_EQ(pm->LevelHot(0), m.last);
    pm->KeyDown(VK_UP);
    EXPECT_EQ(pm->LevelHot(0), m.off);
    pm->KeyDown(VK_RIGHT);  // a disabled submenu stays shut
    pm->KeyDown(VK_RETURN);
    EXPECT_EQ(pm->LevelCount(), 1);
    pm->KeyDown(VK_UP);  // over the line
    EXPECT_EQ(pm->LevelHot(0), m.sub);
    pm->KeyDown(VK_LEFT);  // the top level stays
    EXPECT_EQ(pm->LevelCount(), 1);
    // The pointer on a submenu's row opens it with nothing highlighted: the keys stay in
    // the level above, and moving there closes the submenu.
    pm->HotTrack(0, m.sub);
    EXPECT_EQ(pm->LevelCount(), 2);
    EXPECT_EQ(pm->LevelHot(1), nullptr);
    pm->KeyDown(VK_DOWN);
    EXPECT_EQ(pm->LevelHot(0), m.off);
    EXPECT_EQ(pm->LevelCount(), 1);
    // Esc closes the submenu, then the menu.
    pm->HotTrack(0, m.sub);
    pm->KeyDown(VK_RIGHT);
    EXPECT_EQ(pm->LevelHot(1), m.x);
    pm->KeyDown(VK_ESCAPE);
    EXPECT_EQ(pm->LevelCount(), 1);
    pm->KeyDown(VK_ESCAPE);
    EXPECT_EQ(pm->LevelCount(), 0);
    pm->KeyDown(VK_DOWN);  // a closed menu takes no keys
    EXPECT_EQ(pm->LevelCount(), 0);
  };
  m.menu.Popup(0, 0);
  EXPECT_TRUE(m.clicks.empty());
  // Enter on a plain row chooses it.
  Application()->OnPopupMenu = [&](TPopupMenu* pm, TPoint) {
    pm->KeyDown(VK_DOWN);
    pm->KeyDown(VK_RETURN);
  };
  m.menu.Popup(0, 0);
  EXPECT_EQ(m.clicks, Log{"First"});
  EXPECT_EQ(m.menu.LevelCount(), 0);
}

// ---- Ctrl+Tab out of a control that keeps Tab ----

struct TTabForm {
  TForm form;
  TEdit* before = new TEdit(&form);
  TDrawGrid* grid = new TDrawGrid(&form);
  TMemo* memo = new TMemo(&form);
  TEdit* after = new TEdit(&form);
  String cell;
  TTabForm() {
    form.SetBounds(0, 0, 400, 300);
    before->SetParent(&form);
    before->SetBounds(10, 10, 100, 21);
    grid->SetParent(&form);
    grid->SetBounds(10, 40, 250, 120);
    grid->SetOptions(grid->Options() + TGridOptions{goTabs, goEditing});
    grid->OnGetEditText = [this](TObject*, Integer, Integer, String& v) { v = cell; };
    grid->OnSetEditText = [this](TObject*, Integer, Integer, const String& v) { cell = v; };
    memo->SetParent(&form);
    memo->SetBounds(10, 170, 200, 60);
    memo->SetWantTabs(true);
    after->SetParent(&form);
    after->SetBounds(10, 240, 100, 21);
  }
};

TEST_F(ClicksAndKeys, CtrlTabMovesTheFocusOutOfControlsThatWantTab) {
  TTabForm f;
  THostDriver host(&f.form);
  f.grid->SetFocus();
  const Integer col = f.grid->Col();
  host.Press(VK_TAB);  // the grid's own: the next cell
  EXPECT_TRUE(f.grid->Focused());
  EXPECT_EQ(f.grid->Col(), col + 1);
  CtrlTab(host, false);
  EXPECT_TRUE(f.memo->Focused());
  EXPECT_EQ(f.grid->Col(), col + 1);
  host.Press(VK_TAB, '\t');  // the memo's own: a tab character
  EXPECT_TRUE(f.memo->Focused());
  EXPECT_EQ(f.memo->Text(), "\t");
  CtrlTab(host, false);
  EXPECT_TRUE(f.after->Focused());
  CtrlTab(host, true);
  EXPECT_TRUE(f.memo->Focused());
  CtrlTab(host, true);
  EXPECT_TRUE(f.grid->Focused());
  CtrlTab(host, true);
  EXPECT_TRUE(f.before->Focused());
  // Ctrl+Tab also leaves a control that lets Tab move the focus.
  CtrlTab(host, false);
  EXPECT_TRUE(f.grid->Focused());
  EXPECT_EQ(f.memo->Text(), "\t");
}

// From the grid's in-place editor, Ctrl+Shift+Tab passes over the grid that holds it, and
// the text typed is kept.
TEST_F(ClicksAndKeys, CtrlShiftTabFromTheInplaceEditorLeavesTheGrid) {
  TTabForm f;
  THostDriver host(&f.form);
  f.grid->SetFocus();
  host.Press(VK_F1 + 1);  // F2
  ASSERT_TRUE(f.grid->EditorMode());
  host.Type("42");
  CtrlTab(host, true);
  EXPECT_TRUE(f.before->Focused());
  EXPECT_FALSE(f.grid->EditorMode());
  EXPECT_EQ(f.cell, "42");
  // And forward from the editor: the control after the grid.
  f.grid->SetFocus();
  host.Press(VK_F1 + 1);
  ASSERT_TRUE(f.grid->EditorMode());
  CtrlTab(host, false);
  EXPECT_TRUE(f.memo->Focused());
}

}  // namespace
