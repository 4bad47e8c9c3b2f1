// The report-list grid's shape: inserting and removing rows and columns, per-column flags,
// widths fitted to the content, reading cells through OnReadCell, Assign, scrolling to a
// row, and what the painting shows for disabled, selected, password and long cells.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_replist.h"

using namespace plat;
using Qel_replist::TReportListView;

namespace {

struct ListForm {
  TForm form;
  TReportListView* v;
  // Text and colours of each painted data cell, by data column and row.
  struct Shown {
    std::string text;
    TColor fg = 0, bg = 0;
  };
  std::map<std::pair<int, int>, Shown> shown;
  // Defaults to 5 rows of 3 columns, with each cell reading "r<row>c<col>".
  explicit ListForm(int rows = 5, int cols = 3) {
    form.SetBounds(0, 0, 420, 260);
    v = new TReportListView(&form);
    v->SetParent(&form);
    v->SetBounds(0, 0, 420, 260);
    v->SetNrOfColumns(cols);
    v->SetNrOfRows(rows);
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= cols; ++c) v->SetElem(c, r, "r" + std::to_string(r) + "c" + std::to_string(c));
  }
  // Installs an OnBeforeRenderCell hook that records each cell's text and colours as it is about
  // to be drawn, repaints, and returns the entry for (c, r). The map is cleared on each call, so
  // the reference holds only until the next one. A cell that was not painted yields an empty entry
  // with zero colours.
  const Shown& At(THostDriver& d, int c, int r) {
    v->OnBeforeRenderCell = [this](TObject*, int32_t c, int32_t r, TColor&, TColor& bg, TColor& fg, TFontStyles&,
                                   std::string& t) {
      shown[{c, r}] = {t, fg, bg};
    };
    shown.clear();
    d.Paint();
    return shown[{c, r}];
  }
};

// Whether grid cell (ACol, ARow) shows Text as a plain left-aligned cell on the normal
// background.
bool ShowsText(THostDriver& d, TReportListView* v, int ACol, int ARow, const std::string& text) {
  // Builds the expected cell in a bitmap: the normal background, with the text in the view's font
  // and text colour, clipped to {4, 2, width - 6, height} and drawn at (4, 1). It then repaints
  // and requires every pixel of the cell to match.
  const TRect rc = v->CellRect(ACol, ARow);
  TBitmap ref;
  ref.SetWidth(rc.Width());
  ref.SetHeight(rc.Height());
  TCanvas* cv = ref.Canvas();
  cv->Font()->Assign(v->Font());
  cv->Font()->SetColor(v->ColorText());
  cv->Brush()->SetColor(v->ColorBkgdNormal());
  cv->FillRect({0, 0, rc.Width(), rc.Height()});
  cv->Brush()->SetStyle(bsClear);
  cv->TextRect({4, 2, rc.Width() - 6, rc.Height()}, 4, 1, text);
  d.Paint();
  for (int y = 0; y < rc.Height(); ++y)
    for (int x = 0; x < rc.Width(); ++x)
      if (d.Pixel(rc.Left + x, rc.Top + y) != ColorToRGB(cv->Pixels(x, y))) return false;
  return true;
}

}  // namespace

TEST(ReportListViewColumns, InsertAndRemoveKeepTheColumnFlagsInStep) {
  ListForm f(2);
  f.v->SetHeader(1, "A");
  f.v->SetHeader(2, "B");
  f.v->SetHeader(3, "C");
  f.v->SetColAlignment(2, taRightJustify);
  f.v->SetColAlignment(3, taCenter);
  // Inserting at 2 shifts B and C to 3 and 4. The new column gets left alignment and an empty
  // header, and InsertColumn returns its number.
  EXPECT_EQ(f.v->InsertColumn(2), 2);
  EXPECT_EQ(f.v->NrOfColumns(), 4);
  EXPECT_EQ(f.v->ColCount(), 4);
  const TAlignment want[] = {taLeftJustify, taLeftJustify, taRightJustify, taCenter};
  const char* names[] = {"A", "", "B", "C"};
  for (int c = 1; c <= 4; ++c) {
    EXPECT_EQ(f.v->ColumnAlignment(c), want[c - 1]) << c;
    EXPECT_EQ(f.v->Header(c), names[c - 1]) << c;
  }
  // A position past the end appends and returns the new number 5; position 0 inserts nothing and
  // returns 0.
  EXPECT_EQ(f.v->InsertColumn(9), 5);
  EXPECT_EQ(f.v->InsertColumn(0), 0);
  EXPECT_EQ(f.v->NrOfColumns(), 5);
  // The columns now read A, "", B, C, "". Removing column 3 drops B, so the centred C becomes
  // column 3.
  f.v->RemoveColumn(3);
  EXPECT_EQ(f.v->NrOfColumns(), 4);
  EXPECT_EQ(f.v->ColumnAlignment(3), taCenter);
  EXPECT_EQ(f.v->Header(3), "C");

  ListForm g(2, 1);
  // Removing the only column leaves NrOfColumns at 0 while the grid keeps one column, and the
  // stored cell reads empty.
  g.v->RemoveColumn(1);
  EXPECT_EQ(g.v->NrOfColumns(), 0);
  EXPECT_EQ(g.v->ColCount(), 1);
  EXPECT_EQ(g.v->Data()->Elem(1, 1), "");
}

TEST(ReportListViewColumns, InsertRowResetsSortSettingsAndAppendsBeyondTheEnd) {
  ListForm f(5);
  // InsertRow on a sorted list clears the sort, and a position past the end appends, so 99 becomes
  // row 6.
  f.v->Sort(1, -1, true);
  EXPECT_EQ(f.v->InsertRow(99), 6);
  EXPECT_EQ(f.v->NrOfRows(), 6);
  EXPECT_EQ(f.v->LastSortColumn(), -1);
  // Inserting at 2 adds an empty row and moves r2 to row 3. 7 data rows plus one header line give
  // RowCount 8, and RemoveEmptyRows drops the two added rows.
  EXPECT_EQ(f.v->InsertRow(2), 2);
  EXPECT_EQ(f.v->Elem(1, 2), "");
  EXPECT_EQ(f.v->Elem(1, 3), "r2c1");
  EXPECT_EQ(f.v->RowCount(), 8);
  f.v->RemoveEmptyRows();
  EXPECT_EQ(f.v->NrOfRows(), 5);
}

TEST(ReportListViewColumns, WidthsFitTheContent) {
  ListForm f(2);
  f.v->SetHeader(3, "");
  for (int r = 1; r <= 2; ++r) f.v->SetElem(3, r, "");
  // A column that is empty throughout, header included, measures 10, and AutoColWidth applies that
  // width. With a fourth argument of 5, column 1 becomes 5 wide. Column 0 reads width 0.
  EXPECT_EQ(f.v->DetermineMaxColWidth(3, true), 10);
  f.v->AutoColWidth(3, true, 0);
  EXPECT_EQ(f.v->ColWidths(3), 10);
  f.v->AutoColWidth(1, true, 0, 5);
  EXPECT_EQ(f.v->ColWidths(1), 5);
  EXPECT_EQ(f.v->ColWidths(0), 0);
  // When columns 1 and 2 already take 600 pixels, ExpandColWidth leaves column 3 at 16. With 200
  // taken and a second argument of 20, column 3 gets the rest of the client width less 20; a
  // client 400 wide would give 180.
  f.v->SetColWidths(1, 300);
  f.v->SetColWidths(2, 300);
  f.v->ExpandColWidth(3, 0);
  EXPECT_EQ(f.v->ColWidths(3), 16);
  f.v->SetColWidths(1, 100);
  f.v->SetColWidths(2, 100);
  f.v->ExpandColWidth(3, 20);
  EXPECT_EQ(f.v->ColWidths(3), f.v->ClientWidth() - 20 - 200);
  // A double click on a header border fits the column left of it.
  THostDriver d(&f.form);
  // Grid column 0 shows data column 1. A double click 3 pixels inside its right header border sets
  // that column to its measured width.
  const TRect hc = f.v->CellRect(0, 0);
  d.MouseMove(hc.Right - 3, hc.Top + 5);
  d.DoubleClick(hc.Right - 3, hc.Top + 5);
  EXPECT_EQ(f.v->ColWidths(1), f.v->DetermineMaxColWidth(1, true));
}

TEST(ReportListViewColumns, ReadCellHookChangesOnlyTheReadText) {
  ListForm f(2);
  // The hook upper-cases the text read through Elem, while the data under Data() keeps the
  // lower-case text.
  f.v->OnReadCell = [](TObject*, int32_t, int32_t, std::string& t) {
    for (char& ch : t) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  };
  EXPECT_EQ(f.v->Elem(1, 1), "R1C1");
  EXPECT_EQ(f.v->Data()->Elem(1, 1), "r1c1");
}

TEST(ReportListViewColumns, AssignCopiesRowsOrderAndSelection) {
  ListForm a(4), b(1, 1);
  // Assign copies the sorted order (r4 first after the descending sort), the column order, the
  // selection and the password flags, and grows b from 1 x 1 to 4 x 3.
  a.v->Sort(1, -1, false);
  a.v->SetColumnOrder({2, 3, 1});
  a.v->SetRowSelect(2, true);
  a.v->SetColumnIsPwd(3, true);
  b.v->Assign(a.v);
  EXPECT_EQ(b.v->NrOfRows(), 4);
  EXPECT_EQ(b.v->NrOfColumns(), 3);
  EXPECT_EQ(b.v->ColCount(), 3);
  EXPECT_EQ(b.v->Elem(1, 1), "r4c1");
  EXPECT_EQ(b.v->ColumnOrder(1), 2);
  EXPECT_TRUE(b.v->RowSelected(2));
  EXPECT_TRUE(b.v->ColumnIsPwd(3));
  int changes = 0;
  // b has its own data afterwards: one SetElem fires b's OnChange once and leaves a unchanged.
  b.v->OnChange = [&](TObject*) { ++changes; };
  b.v->SetElem(1, 1, "new");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(a.v->Elem(1, 1), "r4c1");
}

TEST(ReportListViewColumns, CenterScrollAndSelectSelectsAndScrolls) {
  ListForm f(60);
  // Row 30 becomes the only selected row and is scrolled to the middle; with 10 visible rows,
  // TopRow would be 30 - 5 = 25.
  f.v->CenterScrollAndSelect(30);
  EXPECT_EQ(f.v->FirstSelectedRow(), 30);
  EXPECT_EQ(f.v->NumSelectedRows(), 1);
  const int v = f.v->VisibleRowCount();
  EXPECT_EQ(f.v->TopRow(), 30 - v / 2);
  f.v->SetCommonHeaderVisible(true);
  // Row 60 cannot be centred, so the list scrolls only until it is the bottom row, and the
  // platform selection is on its grid row.
  f.v->CenterScrollAndSelect(60);
  EXPECT_EQ(f.v->TopRow(), 60 - f.v->VisibleRowCount() + 1);
  EXPECT_EQ(f.v->Selection().Top, 60 + f.v->FixedRows() - 1);
}

TEST(ReportListViewColumns, PaintedCellsShowStateTextAndCuts) {
  ListForm f(4);
  THostDriver d(&f.form);
  f.v->SetRowEnabled(2, false);
  f.v->SetRowSelect(2, true);
  f.v->SetHighLightRow(2);
  // Disabled colours take precedence over both selection and highlighting in row 2.
  auto s = f.At(d, 1, 2);
  EXPECT_EQ(s.bg, f.v->ColorDisabledBkgd());
  EXPECT_EQ(s.fg, f.v->ColorDisabledText());
  f.v->SetRowSelect(3, true);
  EXPECT_EQ(f.At(d, 1, 3).bg, f.v->ColorSelectedRow());
  f.v->SetHighLightRow(4);
  f.v->SetHighLightBold(true);
  EXPECT_EQ(f.At(d, 2, 4).bg, f.v->ColorHigh());
  f.v->SetColumnIsPwd(2, true);
  // The mask is six asterisks even though the stored "r1c2" has four characters.
  EXPECT_EQ(f.At(d, 2, 1).text, "******");
  // A text wider than its column is drawn cut, ending in "..." after at least one character.
  f.v->OnBeforeRenderCell = nullptr;
  // The pattern is turned off so that row 1 has the normal background that ShowsText draws.
  f.v->SetRowColPattern(0);
  f.v->SetElem(1, 1, "a rather long text that cannot fit");
  const std::string full = "a rather long text that cannot fit";
  f.v->SetColWidths(1, 120);
  TBitmap m;
  m.Canvas()->Font()->Assign(f.v->Font());
  // The expected cut scales the 34 characters by the room left, 120 - 9 pixels, over the width of
  // the text after its first character, and subtracts 4. If that width were 222 pixels, the ratio
  // 0.5 would give round(34 * 0.5 - 4) = 13 characters.
  const double ratio = (120.0 - 9) / m.Canvas()->TextWidth(full.substr(1));
  const int n = static_cast<int>(std::nearbyint(full.size() * ratio - 4));
  EXPECT_TRUE(ShowsText(d, f.v, 0, 1, full.substr(0, n) + "..."));
  EXPECT_FALSE(ShowsText(d, f.v, 0, 1, full));
  // At 12 pixels the text still keeps its first character before the dots.
  f.v->SetColWidths(1, 12);
  EXPECT_TRUE(ShowsText(d, f.v, 0, 1, "a..."));
}

TEST(ReportListViewColumns, SortArrowAndEmptyBoxesArePainted) {
  ListForm f(3);
  f.v->SetRowColPattern(0);
  f.v->Sort(1, -1, true);
  THostDriver d(&f.form);
  d.Paint();
  // The ascending arrow: a white line ending at its right foot.
  const TRect hc = f.v->CellRect(0, 0);
  // After the ascending sort on column 1, the search region of that header, from 20 pixels in to 4
  // pixels short of the right edge, must hold both white and 0x808080 pixels.
  bool white = false, grey = false;
  for (int y = hc.Top; y < hc.Bottom; ++y)
    for (int x = hc.Left + 20; x < hc.Right - 4; ++x) {
      white |= d.Pixel(x, y) == ColorToRGB(clWhite);
      grey |= d.Pixel(x, y) == ColorToRGB(static_cast<TColor>(0x808080));
    }
  EXPECT_TRUE(white);
  EXPECT_TRUE(grey);
  // A check cell that holds only its mark shows a box only with ShowEmptyCheckBoxes.
  f.v->SetColumnCheckMode(2, Qel_replist::cmBox);
  f.v->SetElem(2, 1, "");
  d.Paint();
  // By default the empty box column shows its box edge in clBtnShadow 4 pixels in. With
  // ShowEmptyCheckBoxes off, the same pixel shows the normal background.
  const TRect rc = f.v->CellRect(1, 1);
  EXPECT_EQ(d.Pixel(rc.Left + 4, rc.Top + 8), ColorToRGB(clBtnShadow));
  f.v->SetShowEmptyCheckBoxes(false);
  d.Paint();
  EXPECT_EQ(d.Pixel(rc.Left + 4, rc.Top + 8), ColorToRGB(f.v->ColorBkgdNormal()));
}
