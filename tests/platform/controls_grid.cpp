// The grid: geometry and scrolling, counts, selection by keys, mouse and wheel, painting
// with draw states, and the in-place editors (commit on Enter, move and focus loss; Esc;
// the pick list).
#include <gtest/gtest.h>

#include <map>

#include "platform/plat_controls.h"

using namespace plat;

namespace {

// A draw grid whose cells hold texts, edited through the events; it logs every commit.
class TTextGrid : public TDrawGrid {
 public:
  explicit TTextGrid(TComponent* AOwner) : TDrawGrid(AOwner) {
    OnGetEditText = [this](TObject*, Integer c, Integer r, String& v) { v = Cells[{c, r}]; };
    OnSetEditText = [this](TObject*, Integer c, Integer r, const String& v) {
      Cells[{c, r}] = v;
      Commits.push_back(std::to_string(c) + "," + std::to_string(r) + "=" + v);
    };
  }
  std::map<std::pair<Integer, Integer>, String> Cells;
  std::vector<String> Commits;
  std::vector<String> Choices{"red", "green", "blue"};
  bool PickLists = false;
  // Asks for Tab in WM_GETDLGCODE, as a descendant may without goTabs.
  bool WantTab = false;

 protected:
  void WndProc(TMessage& Message) override {
    TDrawGrid::WndProc(Message);
    if (Message.Msg == WM_GETDLGCODE && WantTab) Message.Result |= DLGC_WANTTAB;
  }
  TEditStyle GetEditStyle(Integer, Integer) override { return PickLists ? esPickList : esSimple; }
  TInplaceEdit* CreateEditor() override {
    auto* e = new TInplaceEditList(this);
    e->OnGetPickListitems = [this](Integer, Integer, TStrings* Items) {
      for (const String& s : Choices) Items->Add(s);
    };
    return e;
  }
};

// A form of 300 x 200 holding a 5 x 5 grid of 64 x 24 cells at (0, 0, 250, 120) and a
// second focusable grid to take the focus away.
struct GridForm {
  TForm form;
  TTextGrid* grid;
  TTextGrid* other;
  GridForm() {
    form.SetBounds(0, 0, 300, 200);
    grid = new TTextGrid(&form);
    grid->SetParent(&form);
    grid->SetBounds(0, 0, 250, 120);
    other = new TTextGrid(&form);
    other->SetParent(&form);
    other->SetBounds(0, 150, 100, 50);
  }
};

}  // namespace

TEST(Grid, CellRectsAndHitTestsFollowWidthsHeightsAndScrolling) {
  GridForm f;
  TTextGrid& g = *f.grid;
  EXPECT_EQ(g.ColCount(), 5);
  EXPECT_EQ(g.RowCount(), 5);
  EXPECT_EQ(g.CellRect(0, 0), (TRect{0, 0, 64, 24}));
  EXPECT_EQ(g.CellRect(2, 1), (TRect{130, 25, 194, 49}));
  g.SetColWidths(1, 30);
  EXPECT_EQ(g.CellRect(2, 1), (TRect{96, 25, 160, 49}));
  EXPECT_EQ(g.MouseCoord(95, 30), (TGridCoord{1, 1}));  // the grid line belongs to the cell before it
  EXPECT_EQ(g.MouseCoord(96, 30), (TGridCoord{2, 1}));
  EXPECT_EQ(g.MouseCoord(-1, 30), (TGridCoord{-1, -1}));
  EXPECT_EQ(g.VisibleColCount(), 3);  // 65 + 31 + 65 + 65 <= 250 < 65 + 31 + 65 + 65 + 64
  g.SetLeftCol(3);
  EXPECT_EQ(g.LeftCol(), 3);
  g.SetLeftCol(4);
  EXPECT_EQ(g.LeftCol(), 3);  // no further than a full last page
  g.SetColCount(8);
  g.SetLeftCol(3);
  EXPECT_EQ(g.LeftCol(), 3);
  EXPECT_EQ(g.CellRect(1, 1), (TRect{0, 0, 0, 0}));
  EXPECT_EQ(g.CellRect(3, 1).Left, 65);
  EXPECT_EQ(g.CellRect(0, 1).Left, 0);  // fixed columns stay
  g.SetLeftCol(99);                     // columns 6 and 7 fill the 185 pixels right of the fixed column
  EXPECT_EQ(g.LeftCol(), 6);
  g.SetLeftCol(-5);
  EXPECT_EQ(g.LeftCol(), 1);
}

TEST(Grid, CountsKeepFixedCellsCurrentCellAndSizesConsistent) {
  GridForm f;
  TTextGrid& g = *f.grid;
  EXPECT_THROW(g.SetFixedCols(5), EInvalidGridOperation);
  g.SetColCount(8);
  g.SetFixedCols(2);
  g.SetCol(7);
  EXPECT_EQ(g.Col(), 7);
  EXPECT_GT(g.LeftCol(), 2);  // scrolled to show column 7
  g.SetColCount(4);
  EXPECT_EQ(g.Col(), 3);
  EXPECT_EQ(g.FixedCols(), 2);
  g.SetColCount(2);
  EXPECT_EQ(g.FixedCols(), 1);  // fixed columns give way to the count
  EXPECT_EQ(g.Col(), 1);
  g.SetRowCount(9);
  EXPECT_EQ(g.RowHeights(8), 24);
  g.SetDefaultRowHeight(30);
  EXPECT_EQ(g.RowHeights(8), 30);
  EXPECT_EQ(g.ColWidths(-1), 64);  // outside: the default
}

TEST(Grid, KeysMoveTheCurrentCellAndSpreadTheSelection) {
  GridForm f;
  THostDriver d(&f.form);
  TTextGrid& g = *f.grid;
  g.SetRowCount(20);
  g.SetOptions(g.Options() + TGridOptions{goTabs});
  g.SetFocus();
  struct Step {
    Word key;
    bool shift;
    Integer col, row;
    TGridRect sel;
  };
  const Step steps[] = {
      {VK_RIGHT, false, 2, 1, {2, 1, 2, 1}}, {VK_DOWN, true, 2, 2, {2, 1, 2, 2}}, {VK_RIGHT, true, 3, 2, {2, 1, 3, 2}},
      {VK_LEFT, false, 2, 2, {2, 2, 2, 2}},  {VK_UP, false, 2, 1, {2, 1, 2, 1}},  {VK_UP, false, 2, 1, {2, 1, 2, 1}},
      {VK_END, false, 4, 1, {4, 1, 4, 1}},   {VK_TAB, false, 1, 2, {1, 2, 1, 2}}, {VK_HOME, false, 1, 2, {1, 2, 1, 2}},
      {VK_NEXT, false, 1, 5, {1, 5, 1, 5}},
  };
  for (const Step& s : steps) {
    if (s.shift) d.KeyDown(VK_SHIFT);
    d.Press(s.key);
    if (s.shift) d.KeyUp(VK_SHIFT);
    EXPECT_EQ(g.Col(), s.col) << s.key;
    EXPECT_EQ(g.Row(), s.row) << s.key;
    EXPECT_EQ(g.Selection(), s.sel) << s.key;
  }
  EXPECT_EQ(g.TopRow(), 3);  // three rows fit below the fixed one: row 5 scrolled into view
  d.Wheel(-WHEEL_DELTA, 100, 60);
  EXPECT_EQ(g.Row(), 6);
  d.Wheel(WHEEL_DELTA, 100, 60);
  EXPECT_EQ(g.Row(), 5);
}

// A grid that asks for Tab moves on with it, from its cells and from its editor (which
// commits first); one that does not lets Tab move the focus to the next control.
TEST(Grid, TabMovesToTheNextCellWhenTheGridAsksForIt) {
  struct Case {
    const char* what;
    bool goTabsOn, wantTab;
    bool moves;
  };
  const Case cases[] = {{"goTabs", true, false, true},
                        {"asked for by a descendant", false, true, true},
                        {"not asked for", false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GridForm f;
    THostDriver d(&f.form);
    TTextGrid& g = *f.grid;
    g.WantTab = c.wantTab;
    g.SetOptions(g.Options() + TGridOptions{goEditing} + (c.goTabsOn ? TGridOptions{goTabs} : TGridOptions{}));
    g.SetFocus();
    d.Press(VK_TAB);
    if (!c.moves) {
      EXPECT_TRUE(f.other->Focused());
      EXPECT_EQ(g.Col(), 1);
      continue;
    }
    EXPECT_TRUE(g.Focused());
    EXPECT_EQ(g.Col(), 2);
    d.Type("x");
    ASSERT_TRUE(g.EditorMode());
    d.Press(VK_TAB);
    EXPECT_EQ(g.Commits, std::vector<String>{"2,1=x"});
    EXPECT_EQ(g.Col(), 3);
    EXPECT_TRUE(g.Focused());
    d.KeyDown(VK_SHIFT);
    d.Press(VK_TAB);
    d.KeyUp(VK_SHIFT);
    EXPECT_EQ(g.Col(), 2);
  }
}

TEST(Grid, MouseSelectsAndDragsARange) {
  GridForm f;
  THostDriver d(&f.form);
  TTextGrid& g = *f.grid;
  d.Click(140, 30);
  EXPECT_EQ(g.Col(), 2);
  EXPECT_EQ(g.Row(), 1);
  EXPECT_TRUE(g.Focused());
  d.MouseDown(mbLeft, 70, 30);
  d.MouseMove(140, 60);
  d.MouseUp(mbLeft, 140, 60);
  EXPECT_EQ(g.Selection(), (TGridRect{1, 1, 2, 2}));
  d.Click(10, 10);  // a fixed cell leaves the selection alone
  EXPECT_EQ(g.Selection(), (TGridRect{1, 1, 2, 2}));
}

TEST(Grid, PaintingGivesEachCellItsDrawStateAndColours) {
  GridForm f;
  THostDriver d(&f.form);
  TTextGrid& g = *f.grid;
  std::map<std::pair<Integer, Integer>, TGridDrawState> states;
  g.OnDrawCell = [&](TObject*, Integer c, Integer r, TRect, TGridDrawState s) { states[{c, r}] = s; };
  g.SetFixedColor(clYellow);
  g.SetFocus();
  g.SetSelection({1, 1, 2, 2});
  d.Paint();
  EXPECT_EQ(states[std::make_pair(0, 0)], (TGridDrawState{gdFixed}));
  EXPECT_EQ(states[std::make_pair(1, 1)], (TGridDrawState{gdSelected}));
  EXPECT_EQ(states[std::make_pair(2, 2)], (TGridDrawState{gdFocused}));
  EXPECT_EQ(states[std::make_pair(3, 3)], TGridDrawState{});
  EXPECT_EQ(d.Pixel(10, 10), ColorToRGB(clYellow));
  EXPECT_EQ(d.Pixel(80, 35), ColorToRGB(clHighlight));
  EXPECT_EQ(d.Pixel(210, 85), ColorToRGB(clWindow));
  EXPECT_EQ(d.Pixel(64, 35), ColorToRGB(clBlack));    // fixed vertical line
  EXPECT_EQ(d.Pixel(210, 74), ColorToRGB(clSilver));  // a line between scrollable cells
}

TEST(Grid, TheEditorCommitsOnEnterMoveAndFocusLossNotPerKeystroke) {
  GridForm f;
  THostDriver d(&f.form);
  TTextGrid& g = *f.grid;
  g.SetOptions(g.Options() + TGridOptions{goEditing});
  g.Cells[{1, 1}] = "old";
  g.SetFocus();
  d.Type("12");
  ASSERT_TRUE(g.EditorMode());
  EXPECT_EQ(g.InplaceEditor()->Text(), "12");  // a typed key replaces the text
  EXPECT_TRUE(g.Commits.empty());
  d.Press(VK_RETURN, '\r');
  EXPECT_FALSE(g.EditorMode());
  EXPECT_EQ(g.Commits, std::vector<String>{"1,1=12"});
  EXPECT_TRUE(g.Focused());

  // F2 opens on the old text; the caret keys edit inside it; Down commits and moves.
  d.Press(VK_F1 + 1);
  EXPECT_EQ(g.InplaceEditor()->Text(), "12");
  d.Press(VK_HOME);
  d.Type("x");
  d.Press(VK_DELETE);
  d.Press(VK_DOWN);
  EXPECT_EQ(g.Row(), 2);
  EXPECT_EQ(g.Commits.back(), "1,1=x2");

  // Esc drops the text; an unchanged text is not handed back.
  d.Type("zz");
  d.Press(VK_ESCAPE, 27);
  EXPECT_FALSE(g.EditorMode());
  d.Press(VK_F1 + 1);
  d.Press(VK_UP);
  EXPECT_EQ(g.Commits.size(), 2u);

  // Losing the focus commits.
  d.Type("7");
  f.other->SetFocus();
  EXPECT_FALSE(g.EditorMode());
  EXPECT_EQ(g.Commits.back(), "1,1=7");

  // A click on the current cell opens the editor; a click elsewhere commits and moves.
  d.Click(80, 30);
  d.Click(80, 30);
  ASSERT_TRUE(g.EditorMode());
  d.Type("5");
  d.Click(140, 30);
  EXPECT_EQ(g.Commits.back(), "1,1=75");
  EXPECT_EQ(g.Col(), 2);
}

TEST(Grid, ThePickListDropsChoosesAndCommits) {
  GridForm f;
  THostDriver d(&f.form);
  TTextGrid& g = *f.grid;
  g.PickLists = true;
  g.SetOptions(g.Options() + TGridOptions{goEditing});
  g.Cells[{1, 1}] = "green";
  g.SetFocus();
  d.Press(VK_F1 + 1);
  auto* e = dynamic_cast<TInplaceEditList*>(g.InplaceEditor());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->EditStyle(), esPickList);
  d.KeyDown(VK_MENU);
  d.Press(VK_DOWN);
  d.KeyUp(VK_MENU);
  ASSERT_TRUE(e->ListVisible());
  EXPECT_EQ(e->ItemIndex(), 1);  // the current text is chosen
  d.Press(VK_DOWN);
  d.Press(VK_RETURN, '\r');  // takes the choice, keeps editing
  EXPECT_FALSE(e->ListVisible());
  EXPECT_EQ(e->Text(), "blue");
  EXPECT_TRUE(g.Commits.empty());
  d.Press(VK_RETURN, '\r');
  EXPECT_EQ(g.Commits, std::vector<String>{"1,1=blue"});

  // A click on the button drops the list, a click on a line takes it.
  d.Press(VK_F1 + 1);
  const TRect cell = g.CellRect(1, 1);
  d.Click(cell.Right - 3, cell.Top + 5);
  ASSERT_TRUE(e->ListVisible());
  d.Paint();
  d.SaveToPng(QEL_TEST_OUT_DIR "/grid_picklist.png");
  d.Click(cell.Left + 10, cell.Bottom + 3);  // the first line
  EXPECT_EQ(e->Text(), "red");
  d.Press(VK_DOWN);
  EXPECT_EQ(g.Commits.back(), "1,1=red");
}

TEST(Grid, DraggingTheLinesBetweenFixedCellsSizesColumnsAndRows) {
  GridForm f;
  THostDriver d(&f.form);
  TTextGrid& g = *f.grid;
  // Without the options the line is an ordinary place to click.
  d.MouseDown(mbLeft, 64, 10);
  d.MouseMove(90, 10);
  d.MouseUp(mbLeft, 90, 10);
  EXPECT_EQ(g.ColWidths(0), 64);

  g.SetOptions(g.Options() + TGridOptions{goColSizing, goRowSizing});
  d.MouseMove(129, 10);  // the line right of column 1 (x = 129), inside the fixed row
  EXPECT_EQ(g.Cursor(), crSizeWE);
  d.MouseMove(100, 10);
  EXPECT_EQ(g.Cursor(), crDefault);
  d.MouseDown(mbLeft, 129, 10);
  EXPECT_TRUE(g.Sizing());
  d.MouseMove(150, 40);
  EXPECT_EQ(g.ColWidths(1), 85);
  d.MouseMove(0, 40);
  EXPECT_EQ(g.ColWidths(1), 1);  // never below one pixel
  d.MouseMove(100, 40);
  d.MouseUp(mbLeft, 100, 40);
  EXPECT_FALSE(g.Sizing());
  EXPECT_EQ(g.ColWidths(1), 35);
  EXPECT_EQ(g.Selection(), (TGridRect{1, 1, 1, 1}));  // the drag selected nothing
  d.MouseMove(110, 60);
  EXPECT_EQ(g.ColWidths(1), 35);

  // Rows: on the lines inside the fixed column; a line between scrollable cells sizes nothing.
  d.MouseDown(mbLeft, 10, 49);  // the line under row 1 (y = 49)
  d.MouseMove(10, 70);
  d.MouseUp(mbLeft, 10, 70);
  EXPECT_EQ(g.RowHeights(1), 45);
  d.MouseDown(mbLeft, 80, 24);  // the line under the fixed row, but not inside the fixed column
  d.MouseMove(80, 40);
  d.MouseUp(mbLeft, 80, 40);
  EXPECT_EQ(g.RowHeights(0), 24);
  d.MouseDown(mbLeft, 150, 81);  // below the fixed row: no column sizing
  d.MouseUp(mbLeft, 150, 81);
  EXPECT_EQ(g.ColWidths(2), 64);
}

TEST(Grid, DrawingStylesPaintTheFixedCells) {
  GridForm f;
  THostDriver d(&f.form);
  TTextGrid& g = *f.grid;
  g.SetFixedColor(clYellow);
  EXPECT_EQ(g.DrawingStyle(), gdsClassic);
  d.Paint();
  EXPECT_EQ(d.Pixel(0, 0), ColorToRGB(clYellow));
  EXPECT_EQ(d.Pixel(63, 23), ColorToRGB(clYellow));

  g.SetDrawingStyle(gdsThemed);
  d.Paint();
  EXPECT_EQ(d.Pixel(0, 10), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(d.Pixel(10, 0), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(d.Pixel(63, 10), ColorToRGB(clBtnShadow));
  EXPECT_EQ(d.Pixel(10, 23), ColorToRGB(clBtnShadow));
  EXPECT_EQ(d.Pixel(10, 10), ColorToRGB(clYellow));
  EXPECT_EQ(d.Pixel(100, 40), ColorToRGB(clWindow));  // scrollable cells keep Color

  g.SetDrawingStyle(gdsGradient);
  g.SetGradientStartColor(0x000000);
  g.SetGradientEndColor(0x0000FF);  // black to red over the 24 rows of a cell
  d.Paint();
  EXPECT_EQ(d.Pixel(10, 0), 0x000000);
  EXPECT_EQ(d.Pixel(10, 23), 0x0000FF);
  EXPECT_EQ(d.Pixel(10, 11), 0x000000 | (255 * 11 / 23));
  EXPECT_EQ(d.Pixel(10, 25), 0x000000);  // the next fixed cell starts again at the top colour
  EXPECT_EQ(d.Pixel(100, 40), ColorToRGB(clWindow));
}
