// The report-list grid driven by mouse and keys: the grid/data mapping with 0 to 2 header
// lines, selection modes, check boxes, header sorting, column order and widths, in-place
// editing, rows removed after sorting, password masking and the painted pixels.
#include <gtest/gtest.h>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_replist.h"

using namespace plat;
using Qel_replist::cmBox;
using Qel_replist::cmRadio;
using Qel_replist::TReportListView;

namespace {

// A 420 x 260 form filled by a list of 3 columns and 8 rows "r<row>c<col>".
struct ListForm {
  TForm form;
  // The view is created with the form as owner and parent and sized to fill it; the fixture keeps
  // only this pointer and never deletes it.
  TReportListView* v;
  // Each cell text names its own data row and column, so a test can tell which stored cell a
  // position shows after sorting or reordering; row 2, column 3 holds "r2c3".
  explicit ListForm(int rows = 8, int cols = 3) {
    form.SetBounds(0, 0, 420, 260);
    v = new TReportListView(&form);
    v->SetParent(&form);
    v->SetBounds(0, 0, 420, 260);
    v->SetNrOfColumns(cols);
    v->SetNrOfRows(rows);
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= cols; ++c) v->SetElem(c, r, "r" + std::to_string(r) + "c" + std::to_string(c));
  }
  // The middle of the cell showing data column c (display position) and data row r.
  TPoint At(int pos, int r) const {
    // CellRect takes 0-based grid coordinates. Display position pos is grid column pos - 1, and
    // data row r is grid row r + FixedRows() - 1, so data row 3 is grid row 2, 3 or 4 with 0, 1 or
    // 2 header lines.
    const TRect rc = v->CellRect(pos - 1, r + v->FixedRows() - 1);
    // The point is 30 pixels in from the left edge, away from the spot 8 pixels in where the
    // check-box test clicks.
    return {rc.Left + 30, (rc.Top + rc.Bottom) / 2};
  }
  TPoint Head(int pos) const {
    // Grid row FixedRows() - 1 is the lowest header line, which holds the column headers; with no
    // header line it would be -1.
    const TRect rc = v->CellRect(pos - 1, v->FixedRows() - 1);
    return {(rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2};
  }
};

// Asks RowSelected for rows 1 to NrOfRows and lists the selected ones in ascending order; an empty
// list means nothing is selected.
std::vector<int> SelectedRows(TReportListView* v) {
  std::vector<int> out;
  for (int r = 1; r <= v->NrOfRows(); ++r)
    if (v->RowSelected(r)) out.push_back(r);
  return out;
}

}  // namespace

TEST(ReportListView, ANewListShowsFiveColumnsFourRowsAndShadedFirstRow) {
  TForm form;
  form.SetBounds(0, 0, 400, 200);
  auto* v = new TReportListView(&form);
  v->SetParent(&form);
  v->SetBounds(0, 0, 400, 200);
  THostDriver d(&form);
  // RowCount counts grid rows: the 4 data rows plus the one column-header line give 5.
  EXPECT_EQ(v->NrOfColumns(), 5);
  EXPECT_EQ(v->NrOfRows(), 4);
  EXPECT_EQ(v->Header(5), "C-5");
  EXPECT_EQ(v->RowCount(), 5);
  EXPECT_EQ(v->FixedRows(), 1);
  d.Paint();
  // Grid rows 1 and 2 are data rows 1 and 2. The default pattern shades the first and not the
  // second, and pattern 0 removes the shading.
  const TRect r1 = v->CellRect(2, 1), r2 = v->CellRect(2, 2);
  EXPECT_EQ(d.Pixel(r1.Left + 40, r1.Top + 5), ColorToRGB(v->ColorBkgdShaded()));
  EXPECT_EQ(d.Pixel(r2.Left + 40, r2.Top + 5), ColorToRGB(v->ColorBkgdNormal()));
  v->SetRowColPattern(0);
  d.Paint();
  EXPECT_EQ(d.Pixel(r1.Left + 40, r1.Top + 5), ColorToRGB(v->ColorBkgdNormal()));
  // The common-header height is clamped: 3 comes back as 8 and 500 as 127.
  v->SetCommonHeaderHeight(3);
  EXPECT_EQ(v->CommonHeaderHeight(), 8);
  v->SetCommonHeaderHeight(500);
  EXPECT_EQ(v->CommonHeaderHeight(), 127);
}

TEST(ReportListView, HeaderLinesMoveTheDataRowsAndMouseCellFollows) {
  // h is the number of header lines: none, the column headers alone, or the common header above
  // them as well.
  for (int h = 0; h <= 2; ++h) {
    ListForm f;
    f.v->SetColumnHeadersVisible(h >= 1);
    f.v->SetCommonHeaderVisible(h == 2);
    EXPECT_EQ(f.v->FixedRows(), h);
    EXPECT_EQ(f.v->CountHeadRows(), h);
    EXPECT_EQ(f.v->RowCount(), h + 8);
    const TPoint p = f.At(1, 3);
    // MouseCell reports data rows, not grid rows, so the middle of data row 3 gives Y = 3 for
    // every h.
    EXPECT_EQ(f.v->MouseCell(p.X, p.Y).Y, 3) << h;
    THostDriver d(&f.form);
    d.Click(p.X, p.Y);
    EXPECT_EQ(SelectedRows(f.v), std::vector<int>{3}) << h;
    if (h == 2) {
      // With both header lines, y = 5 lies in the common header, reported as row -2, and y = 30
      // lies in the column-header line, reported as row -1.
      EXPECT_EQ(f.v->MouseCell(10, 5).Y, -2);
      EXPECT_EQ(f.v->MouseCell(10, 30).Y, -1);
    }
  }
}

TEST(ReportListView, SelectionModesByClicks) {
  ListForm f;
  THostDriver d(&f.form);
  auto click = [&](int r) {
    const TPoint p = f.At(2, r);
    d.Click(p.X, p.Y);
  };
  // In the default mode a click replaces the selection, so row 3 is dropped when row 5 is clicked.
  click(3);
  click(5);
  EXPECT_EQ(SelectedRows(f.v), std::vector<int>{5});
  EXPECT_EQ(f.v->NumSelectedRows(), 1);

  // Mode 2 allows several rows. Shift extends from row 2 to the clicked row 5, Control toggles row
  // 3, and a plain click starts over with row 7 alone.
  f.v->SetRowSelectMode(2);
  click(2);
  d.KeyDown(VK_SHIFT);
  click(5);
  d.KeyUp(VK_SHIFT);
  EXPECT_EQ(SelectedRows(f.v), (std::vector<int>{2, 3, 4, 5}));
  d.KeyDown(VK_CONTROL);
  click(3);
  d.KeyUp(VK_CONTROL);
  EXPECT_EQ(SelectedRows(f.v), (std::vector<int>{2, 4, 5}));
  click(7);
  EXPECT_EQ(SelectedRows(f.v), std::vector<int>{7});

  // Without Control for multi-selection a plain click toggles its row: from {7}, clicking 1 gives
  // {1, 7}, and clicking 7 again leaves {1}.
  f.v->SetUseCtrlForMultiSel(false);
  click(1);
  click(7);
  EXPECT_EQ(SelectedRows(f.v), std::vector<int>{1});

  // Mode 0 clears the existing selection, and clicks then select nothing.
  f.v->SetRowSelectMode(0);
  EXPECT_TRUE(SelectedRows(f.v).empty());
  click(4);
  EXPECT_TRUE(SelectedRows(f.v).empty());
}

TEST(ReportListView, ShiftClickFromADisabledAnchorSpreadsOnlyTheSelectedBit) {
  ListForm f;
  THostDriver d(&f.form);
  f.v->SetRowSelectMode(2);
  // Row 2 is disabled before it becomes the Shift anchor. The range 2 to 5 is still selected, and
  // the enabled flags of all four rows stay as they were.
  f.v->SetRowEnabled(2, false);
  const TPoint a = f.At(2, 2), b = f.At(2, 5);
  d.Click(a.X, a.Y);
  d.KeyDown(VK_SHIFT);
  d.Click(b.X, b.Y);
  d.KeyUp(VK_SHIFT);
  EXPECT_EQ(SelectedRows(f.v), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_FALSE(f.v->RowEnabled(2));
  for (int r = 3; r <= 5; ++r) EXPECT_TRUE(f.v->RowEnabled(r)) << r;
  // The lowest selected row is disabled: no first selected row.
  EXPECT_EQ(f.v->FirstSelectedRow(), 0);
}

TEST(ReportListView, CheckBoxesAndRadiosToggleByClicks) {
  ListForm f;
  THostDriver d(&f.form);
  f.v->SetColumnCheckMode(1, cmRadio);
  f.v->SetColumnCheckMode(2, cmBox);
  bool seen = true;
  // This handler writes false into its bool, yet the radio click on row 4 below still moves the
  // mark from row 2 to row 4.
  f.v->OnBeforeCheckedChange = [](TObject*, bool& s, int, int) { s = false; };
  f.v->OnCheckedChange = [&](TObject*, bool& s, int, int) { seen = s; };
  auto box = [&](int pos, int r) {
    // The click lands 8 pixels in from the cell's left and top edges, on the mark.
    const TRect rc = f.v->CellRect(pos - 1, r + f.v->FixedRows() - 1);
    d.Click(rc.Left + 8, rc.Top + 8);
  };
  f.v->SetElemChecked(1, 2, true);
  box(1, 4);
  EXPECT_TRUE(f.v->ElemChecked(1, 4));
  EXPECT_FALSE(f.v->ElemChecked(1, 2));
  f.v->OnBeforeCheckedChange = nullptr;
  box(2, 3);
  EXPECT_TRUE(f.v->ElemChecked(2, 3));
  EXPECT_FALSE(seen);  // receives the negated state
  // A second click on the same box clears it again.
  box(2, 3);
  EXPECT_FALSE(f.v->ElemChecked(2, 3));
  // Read-only marks do not toggle.
  f.v->SetCheckMarksReadOnly(true);
  box(2, 3);
  EXPECT_FALSE(f.v->ElemChecked(2, 3));
  // Writing to a row outside the list changes nothing.
  f.v->SetElemChecked(2, 1, true);
  f.v->SetElemChecked(2, 99, false);
  f.v->SetElemChecked(2, 0, false);
  EXPECT_TRUE(f.v->ElemChecked(2, 1));
  f.v->SetElemChecked(1, 99, true);
  EXPECT_TRUE(f.v->ElemChecked(1, 4));  // the radio column keeps its mark
  // The tick is drawn in the text colour inside the box.
  f.v->SetCheckMarksReadOnly(false);
  f.v->SetRowColPattern(0);
  d.Paint();
  // Grid cell (1, 1) is the box column at data row 1, which SetElemChecked(2, 1, true) checked
  // above. With the pattern off, the box edge 4 pixels in is drawn in clBtnShadow.
  const TRect rc = f.v->CellRect(1, 1);
  EXPECT_EQ(d.Pixel(rc.Left + 6, rc.Top + 8), ColorToRGB(f.v->ColorText()));
  EXPECT_EQ(d.Pixel(rc.Left + 4, rc.Top + 8), ColorToRGB(clBtnShadow));
}

TEST(ReportListView, HeaderClicksSortAndBordersDoNot) {
  ListForm f;
  THostDriver d(&f.form);
  const TPoint r3 = f.At(1, 3);
  // Row 3 is selected before sorting. In the descending order 8, 7, 6, 5, 4, 3, 2, 1 it comes
  // sixth, which is what the Selection check below expects.
  d.Click(r3.X, r3.Y);
  // Grid cell (1, 0) is the header of data column 2. A press 2 pixels left of its right edge is on
  // the border, so nothing is sorted.
  const TRect hc = f.v->CellRect(1, 0);
  d.Click(hc.Right - 2, hc.Top + 5);
  EXPECT_EQ(f.v->LastSortColumn(), -1);
  // A click in the middle sorts column 2 with LastSortOrder false and r8c2 first. A second click
  // flips the order to true and puts r1c2 first.
  d.Click((hc.Left + hc.Right) / 2, hc.Top + 5);
  EXPECT_EQ(f.v->LastSortColumn(), 2);
  EXPECT_FALSE(f.v->LastSortOrder());
  EXPECT_EQ(f.v->Elem(2, 1), "r8c2");
  // The platform selection follows the row that was selected: r3 now shows as row 6.
  EXPECT_EQ(f.v->Selection().Top, 6 + f.v->FixedRows() - 1);
  d.Click((hc.Left + hc.Right) / 2, hc.Top + 5);
  EXPECT_TRUE(f.v->LastSortOrder());
  EXPECT_EQ(f.v->Elem(2, 1), "r1c2");
}

TEST(ReportListView, ColumnOrderGovernsWidthsSortAndEditing) {
  ListForm f;
  THostDriver d(&f.form);
  // Display position i shows data column ColumnOrder(i), so {3, 1, 2} puts data column 3 first. An
  // order of the wrong length, or one naming a column out of range, is refused with false, and the
  // previous order stays.
  EXPECT_TRUE(f.v->SetColumnOrder({3, 1, 2}));
  EXPECT_EQ(f.v->ColumnOrder(1), 3);
  EXPECT_FALSE(f.v->SetColumnOrder({1, 2}));
  EXPECT_FALSE(f.v->SetColumnOrder({3, 5, 2}));
  EXPECT_EQ(f.v->ColumnOrder(3), 2);
  f.v->SetColumnOrder({3, 1, 2});
  // Widths are set per data column. Data column 3 is displayed first, so grid column 0 becomes 90
  // wide.
  f.v->SetColWidths(3, 90);
  EXPECT_EQ(f.v->CellRect(0, 1).Width(), 90);
  EXPECT_EQ(f.v->ColWidths(3), 90);
  // A header click at display position 1 sorts data column 3.
  const TPoint h = f.Head(1);
  d.Click(h.X, h.Y);
  EXPECT_EQ(f.v->LastSortColumn(), 3);
  // UnSort comes before the drag, so a LastSortColumn of -1 after the drag shows that the drag did
  // not sort.
  f.v->UnSort();
  // Sizing a column at its header border changes the width of the data column shown.
  const TRect hc = f.v->CellRect(1, 0);
  d.MouseMove(hc.Right, hc.Top + 5);
  d.MouseDown(mbLeft, hc.Right, hc.Top + 5);
  d.MouseMove(hc.Right + 20, hc.Top + 5);
  d.MouseUp(mbLeft, hc.Right + 20, hc.Top + 5);
  EXPECT_EQ(f.v->ColWidths(1), hc.Width() + 20);
  EXPECT_EQ(f.v->LastSortColumn(), -1);
  // In-place editing writes the data column shown.
  f.v->SetColumnEditable(1, true);
  const TPoint p = f.At(2, 4);
  d.Click(p.X, p.Y);
  d.Type("xy");
  d.Press(VK_RETURN, '\r');
  EXPECT_EQ(f.v->Elem(1, 4), "xy");
  EXPECT_EQ(f.v->Elem(2, 4), "r4c2");
}

TEST(ReportListView, RemoveRowTakesTheDisplayedRowAfterSorting) {
  ListForm f(3);
  f.v->Sort(1, -1, false);  // r3, r2, r1
  // RemoveRow(1) removes the first displayed row, r3, not the first stored one, r1, and leaves r2
  // and r1.
  f.v->RemoveRow(1);
  ASSERT_EQ(f.v->NrOfRows(), 2);
  EXPECT_EQ(f.v->Elem(1, 1), "r2c1");
  EXPECT_EQ(f.v->Elem(1, 2), "r1c1");
  ListForm g(1);
  // Removing the only row, which is selected, leaves NrOfRows at 0 while the grid keeps one row
  // under the header (RowCount 2). A row added afterwards is unselected and empty.
  g.v->SetRowSelect(1, true);
  g.v->RemoveRow(1);
  EXPECT_EQ(g.v->NrOfRows(), 0);
  EXPECT_EQ(g.v->RowCount(), 2);
  g.v->SetNrOfRows(1);
  EXPECT_FALSE(g.v->RowSelected(1));
  EXPECT_EQ(g.v->Elem(1, 1), "");
}

TEST(ReportListView, PasswordColumnsNeverShowInTheClear) {
  ListForm f(2);
  f.v->SetColumnIsPwd(2, true);
  f.v->SetElem(2, 1, "secret");
  // The copied text must not contain "secret" but must contain a run of six asterisks.
  f.v->CopyToClipBoard(1, 1, 3, 1, false, true);
  const std::string clip = Clipboard()->AsText();
  EXPECT_EQ(clip.find("secret"), std::string::npos);
  EXPECT_NE(clip.find("******"), std::string::npos);
  // AsNumber on the password cell must throw. Its message must start with the class prefix (rfind
  // at position 0 tests a prefix) and must not hold the cell text.
  try {
    f.v->AsNumber(2, 1);
    FAIL();
  } catch (const Qel_dstruct::EQELDStructError& e) {
    EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos);
    EXPECT_EQ(std::string(e.what()).rfind("Class TReportListView: invalid numeric string: [", 0), 0u);
  }
}

TEST(ReportListView, WheelDoesNotScrollWithoutAHandler) {
  ListForm f(40);
  THostDriver d(&f.form);
  // A delta of -120 is a downward turn. With no OnMouseWheelDown handler, the top row stays at 1.
  d.Wheel(-120, 100, 100);
  EXPECT_EQ(f.v->TopRow(), 1);
  // The handler scrolls the list itself and sets its flag, so one turn moves TopRow from 1 to 4.
  f.v->OnMouseWheelDown = [&](TObject*, TShiftState, TPoint, bool& h) {
    f.v->SetTopRow(f.v->TopRow() + 3);
    h = true;
  };
  d.Wheel(-120, 100, 100);
  EXPECT_EQ(f.v->TopRow(), 4);
}

TEST(ReportListView, EmptyMessageAndIndicatorArePainted) {
  ListForm f(0);
  f.v->SetEmptyMessage("No data|yet");
  THostDriver d(&f.form);
  d.Paint();
  // Counts the pixels in the empty-message colour from y = 30 down; more than 20 means the message
  // was drawn.
  int inked = 0;
  for (int y = 30; y < 260; ++y)
    for (int x = 0; x < 420; ++x) inked += d.Pixel(x, y) == ColorToRGB(f.v->ColorEmptyMsg());
  EXPECT_GT(inked, 20);
  // The indicator lies on the line above data row 3 with 0, 1 and 2 header lines and when
  // scrolled by one row.
  for (int h = 0; h <= 2; ++h)
    for (int top = 1; top <= 2; ++top) {
      ListForm g(20);
      g.v->SetColumnHeadersVisible(h >= 1);
      g.v->SetCommonHeaderVisible(h == 2);
      g.v->SetTopRow(top);
      ASSERT_EQ(g.v->TopRow(), top);
      g.v->SetInterRowIndicatorPos(3);
      THostDriver e(&g.form);
      e.Paint();
      // The indicator for position 3 is expected on the pixel row just above grid row 3 + h - 1,
      // where data row 3 is, and not 8 pixels lower.
      const int y = g.v->CellRect(0, 3 + h - 1).Top - 1;
      EXPECT_EQ(e.Pixel(200, y), ColorToRGB(g.v->InterRowIndicatorColor())) << h << " " << top;
      EXPECT_NE(e.Pixel(200, y + 8), ColorToRGB(g.v->InterRowIndicatorColor())) << h << " " << top;
      // Only one of the six combinations is saved as a picture.
      if (h == 2 && top == 1) e.SaveToPng("replist_view.png");
    }
}

TEST(ReportListView, ArrowKeysSelectTheRowInEveryMode) {
  ListForm f;
  THostDriver d(&f.form);
  // In mode 0 a click selects nothing. Once the view has focus, Down still selects exactly one row
  // and is reported once to OnCursorKeyAction.
  f.v->SetRowSelectMode(0);
  std::vector<Word> keys;
  f.v->OnCursorKeyAction = [&](TObject*, Word k) { keys.push_back(k); };
  const TPoint p = f.At(1, 2);
  d.Click(p.X, p.Y);
  EXPECT_TRUE(SelectedRows(f.v).empty());
  f.v->SetFocus();
  d.Press(VK_DOWN);
  EXPECT_EQ(SelectedRows(f.v).size(), 1u);
  EXPECT_EQ(keys, std::vector<Word>{VK_DOWN});
}

TEST(ReportListView, CommonHeaderSpansTheColumnsAndDoubleClicksThereAreNotReported) {
  ListForm f;
  f.v->SetCommonHeaderVisible(true);
  f.v->SetColorCommonHd(static_cast<TColor>(0x00FFFF));
  int dbl = 0;
  f.v->OnDblClick = [&](TObject*) { ++dbl; };
  THostDriver d(&f.form);
  d.Paint();
  // Grid row 0 is the common header. Its colour is expected 3 pixels inside the last column, with
  // black on that cell's right edge.
  const TRect last = f.v->CellRect(2, 0);
  // The band runs across the grid columns to the right edge of the last one.
  EXPECT_EQ(d.Pixel(last.Left + 3, last.Top + 3), ColorToRGB(static_cast<TColor>(0x00FFFF)));
  EXPECT_EQ(d.Pixel(last.Right, last.Top + 5), ColorToRGB(clBlack));
  // Grid row 1 is now the column-header line. A double click there must not reach OnDblClick,
  // while one on a data cell is reported once.
  const TRect hc = f.v->CellRect(1, 1);
  d.MouseMove(hc.Left + 20, hc.Top + 5);
  d.DoubleClick(hc.Left + 20, hc.Top + 5);
  EXPECT_EQ(dbl, 0);
  const TPoint p = f.At(1, 2);
  d.MouseMove(p.X, p.Y);
  d.DoubleClick(p.X, p.Y);
  EXPECT_EQ(dbl, 1);
}

TEST(ReportListView, TheInPlaceEditorMasksPasswordColumns) {
  ListForm f;
  f.v->SetColumnIsPwd(2, true);
  f.v->SetColumnEditable(2, true);
  THostDriver d(&f.form);
  const TPoint p = f.At(2, 2);
  d.Click(p.X, p.Y);
  d.Type("ab");
  TInplaceEdit* ed = f.v->InplaceEditor();
  ASSERT_NE(ed, nullptr);
  ASSERT_TRUE(f.v->EditorMode());
  EXPECT_EQ(ed->Text(), "ab");
  d.Paint();
  // The painted editor holds ink of the mask, never of the typed letters.
  auto shows = [&](const std::string& text) {
    // Draws text into a bitmap the size of the editor, using the editor's font and colour. It then
    // compares each non-background pixel in the first 14 columns with the screen, and is true only
    // if there is ink and all of it matches.
    TBitmap ref;
    ref.SetWidth(ed->Width());
    ref.SetHeight(ed->Height());
    TCanvas* cv = ref.Canvas();
    cv->Font()->Assign(ed->Font());
    cv->Brush()->SetColor(ed->Color());
    cv->FillRect({0, 0, ed->Width(), ed->Height()});
    cv->TextOut(2, 1, text);
    // The editor's screen origin minus the form's gives its position in the form, which is what
    // d.Pixel takes.
    const TPoint o = ed->ClientToScreen({0, 0});
    const TPoint fo = f.form.ClientToScreen({0, 0});
    int same = 0, inked = 0;
    for (int y = 0; y < ed->Height(); ++y)
      for (int x = 0; x < 14; ++x) {
        const TColor want = ColorToRGB(cv->Pixels(x, y));
        if (want == ColorToRGB(ed->Color())) continue;
        ++inked;
        same += d.Pixel(o.X - fo.X + x, o.Y - fo.Y + y) == want;
      }
    return inked > 0 && same == inked;
  };
  // The mask "**" must match the painted editor and "ab" must not, even though Text() holds the
  // typed letters and Return stores "ab".
  EXPECT_TRUE(shows("**"));
  EXPECT_FALSE(shows("ab"));
  d.Press(VK_RETURN, '\r');
  EXPECT_EQ(f.v->Elem(2, 2), "ab");
}

TEST(ReportListView, ReleasingTheButtonRightOfTheGridClearsAMultiSelection) {
  ListForm f;
  // The wider form puts x = 470 on the form but right of the 420-wide grid.
  f.form.SetBounds(0, 0, 520, 260);
  THostDriver d(&f.form);
  f.v->SetRowSelectMode(2);
  f.v->SelectAllRows();
  const TPoint p = f.At(2, 2);
  // With every row selected in mode 2, a press in row 2 that is dragged to x = 470 and released
  // there clears the whole selection.
  d.MouseDown(mbLeft, p.X, p.Y);
  d.MouseMove(470, p.Y);
  d.MouseUp(mbLeft, 470, p.Y);
  EXPECT_EQ(f.v->NumSelectedRows(), 0);
}
