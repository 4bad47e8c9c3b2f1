// The mark selector driven through the host: layout, hover highlight and picking.
#include <gtest/gtest.h>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_marksel.h"

using namespace plat;
using namespace Qel_marksel;

namespace {

// MarkForm places a default 236 x 178 selector at (10, 10), so driver coordinates add 10 to
// control coordinates.
struct MarkForm {
  TForm form;
  TMarkSel* ms;
  MarkForm() {
    form.SetBounds(0, 0, 256, 198);
    ms = new TMarkSel(&form);
    ms->SetParent(&form);
    ms->SetLeft(10);
    ms->SetTop(10);
  }
  // Grid returns a mark's centre in control coordinates. For a mark that is not shown, the test
  // fails and (-1, -1) is returned.
  TPoint Grid(int mark) {
    TPoint p{-1, -1};
    EXPECT_TRUE(ms->MarkCoords(mark, p)) << mark;
    return p;
  }
};

}  // namespace

TEST(MarkSel, DefaultGridPoints) {
  MarkForm f;
  THostDriver d(&f.form);
  d.Paint();
  d.SaveToPng(std::string(QEL_TEST_OUT_DIR) + "/marksel_default.png");
  EXPECT_EQ(f.ms->Width(), 236);
  EXPECT_EQ(f.ms->Height(), 178);
  // The cells are 29 pixels apart and the first centre is at 14; with 8 columns, mark 9 sits in
  // row 1, column 1.
  EXPECT_EQ(f.Grid(9), (TPoint{14 + 29, 14 + 29}));
  EXPECT_EQ(f.Grid(0), (TPoint{14, 14}));
  // Mark 47 is row 5, column 7, the last of the 48 cells in the 8 x 6 grid.
  EXPECT_EQ(f.Grid(47), (TPoint{14 + 7 * 29, 14 + 5 * 29}));
  TPoint p;
  EXPECT_FALSE(f.ms->MarkCoords(48, p));  // beyond the sixth row: not shown
  // Mark 0 is a cross from (4, 4) to (DH + 1, DV + 1); background elsewhere.
  EXPECT_EQ(d.Pixel(10 + 10, 10 + 10), clBlack);
  EXPECT_EQ(d.Pixel(10 + 10, 10 + 20), ColorToRGB(clBtnFace));
}

TEST(MarkSel, HidingAMarkMovesTheFollowingOnesBack) {
  MarkForm f;
  THostDriver d(&f.form);
  d.Paint();
  const TPoint five = f.Grid(5), six = f.Grid(6);
  // Hiding mark 5 shifts each later mark back one cell, so mark 48 moves into the last cell.
  f.ms->SetMarkVisible(5, false);
  EXPECT_FALSE(f.ms->MarkVisible(5));
  TPoint p;
  EXPECT_FALSE(f.ms->MarkCoords(5, p));
  EXPECT_EQ(f.Grid(6), five);
  EXPECT_EQ(f.Grid(7), six);
  EXPECT_EQ(f.Grid(48), (TPoint{14 + 7 * 29, 14 + 5 * 29}));
  // Hiding mark 0 has no effect, and a negative index reads mark 0.
  f.ms->SetMarkVisible(0, false);
  EXPECT_TRUE(f.ms->MarkVisible(0));
  EXPECT_TRUE(f.ms->MarkVisible(-4));  // reads mark 0
  f.ms->SetSelected(52);
  f.ms->SetSelected(-2);
  EXPECT_EQ(f.ms->Selected(), -1);
  // A column count of 0 and a row count of 52 both leave the grid at 8 x 6.
  f.ms->SetNrOfColumns(0);
  f.ms->SetNrOfRows(52);
  EXPECT_EQ(f.ms->NrOfColumns(), 8);
  EXPECT_EQ(f.ms->NrOfRows(), 6);
}

TEST(MarkSel, HoverHighlightsTheNearestMarkAndRestoresTheOldOne) {
  MarkForm f;
  THostDriver d(&f.form);
  d.Paint();
  const TColor face = ColorToRGB(clBtnFace);
  // Mark 9: centre (45, 45), highlight rectangle (33, 33) .. (58, 58).
  d.MouseMove(10 + 40, 10 + 47);
  EXPECT_EQ(f.ms->HighlightedMark(), 9);
  d.Paint();
  EXPECT_EQ(d.Pixel(10 + 33, 10 + 33), clRed);
  EXPECT_EQ(d.Pixel(10 + 58, 10 + 58), clRed);
  EXPECT_EQ(d.Pixel(10 + 59, 10 + 59), face);
  EXPECT_EQ(d.Pixel(10 + 32, 10 + 33), face);
  d.SaveToPng(std::string(QEL_TEST_OUT_DIR) + "/marksel_hover.png");
  // The nearest centre to (74, 45) is mark 10's (72, 43).
  d.MouseMove(10 + 74, 10 + 45);  // mark 10
  EXPECT_EQ(f.ms->HighlightedMark(), 10);
  d.Paint();
  // Moving the highlight repaints the old mark's box in the face colour.
  EXPECT_EQ(d.Pixel(10 + 33, 10 + 33), face);
  EXPECT_EQ(d.Pixel(10 + 62, 10 + 33), clRed);
}

TEST(MarkSel, ClickPicksTheNearestShownMark) {
  MarkForm f;
  std::vector<std::array<int, 3>> clicks, dbl;
  // The handler receives control-relative x and y together with the picked mark.
  f.ms->OnMarkClick = [&](TObject* s, int x, int y, int m) {
    EXPECT_EQ(s, f.ms);
    clicks.push_back({x, y, m});
  };
  f.ms->OnMarkDblClick = [&](TObject*, int x, int y, int m) { dbl.push_back({x, y, m}); };
  THostDriver d(&f.form);
  d.Paint();
  d.Click(10 + 72, 10 + 43);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0], (std::array<int, 3>{72, 43, 10}));
  EXPECT_EQ(f.ms->Selected(), 10);
  d.Paint();
  // Mark 10 is selected and highlighted: the highlight covers the selection's inside.
  EXPECT_EQ(d.Pixel(10 + 70, 10 + 36), clRed);
  d.MouseMove(10 + 150, 10 + 150);
  d.Paint();
  // Highlight gone: the selection shows white with its navy outline.
  EXPECT_EQ(d.Pixel(10 + 70, 10 + 36), clWhite);
  EXPECT_EQ(d.Pixel(10 + 61, 10 + 36), clNavy);
  d.SaveToPng(std::string(QEL_TEST_OUT_DIR) + "/marksel_selected.png");
  // Double-clicking on mark 0's centre fires one double-click event, and its two releases also
  // raise click events.
  d.DoubleClick(10 + 14, 10 + 14);
  ASSERT_EQ(dbl.size(), 1u);
  EXPECT_EQ(dbl[0][2], 0);
  // A release at (-1, -1) is ignored.
  f.ms->Perform(WM_LBUTTONUP, 0, MakeLParam(-1, -1));
  EXPECT_EQ(clicks.size(), 3u);  // the double click's two releases
  EXPECT_EQ(f.ms->Selected(), 0);
}

TEST(MarkSel, MarksOutsideTheControlAreNeverPicked) {
  MarkForm f;
  // With one row, the click at the bottom of column 0 is nearest to mark 0.
  f.ms->SetNrOfRows(1);  // marks 8 and on lie below the control
  THostDriver d(&f.form);
  d.Paint();
  TPoint p;
  EXPECT_FALSE(f.ms->MarkCoords(8, p));
  d.Click(10 + 14, 10 + 177);
  EXPECT_EQ(f.ms->Selected(), 0);
  // With every mark but 0 hidden, every click picks 0.
  f.ms->SetNrOfRows(6);
  // HideAllMarks leaves mark 0 shown, so clicks at both the far corner and the top pick it.
  f.ms->HideAllMarks();
  for (TPoint at : {TPoint{10 + 200, 10 + 150}, TPoint{10 + 100, 10 + 20}}) {
    f.ms->SetSelected(-1);
    d.Click(at.X, at.Y);
    EXPECT_EQ(f.ms->Selected(), 0);
  }
  f.ms->ShowAllMarks();
  EXPECT_EQ(f.Grid(47), (TPoint{14 + 7 * 29, 14 + 5 * 29}));
}

TEST(MarkSel, DisabledDrawsGreyOnSilver) {
  MarkForm f;
  f.ms->SetSelected(9);
  f.ms->SetEnabled(false);
  THostDriver d(&f.form);
  d.Paint();
  d.SaveToPng(std::string(QEL_TEST_OUT_DIR) + "/marksel_disabled.png");
  // The disabled background is silver at the left edge.
  EXPECT_EQ(d.Pixel(10 + 3, 10 + 100), 0xC0C0C0);
  EXPECT_EQ(d.Pixel(10 + 10, 10 + 10), 0x808080);  // the cross
  EXPECT_EQ(d.Pixel(10 + 34, 10 + 34), 0xDEDEDE);  // inside the selected mark's box
  int grey = 0;
  for (int y = 0; y < 178; ++y)
    for (int x = 60; x < 236; ++x) grey += d.Pixel(10 + x, 10 + y) == 0x808080;
  EXPECT_GT(grey, 100);
}
