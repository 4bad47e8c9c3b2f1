// The table editor driven as a person drives it: typing into cells, moving with the keys
// and the wheel, and the table and painted pixels that result.
#include <gtest/gtest.h>

#include <map>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_ntabed.h"

using namespace plat;
using Qel_ntabed::TNTabEd;

namespace {

// A form of 420 x 200 with an editor filling it; every painted data cell's text and
// colours are recorded through OnBeforeRenderCell.
struct EditorForm {
  // The editor is created on the form and set to fill its 420 x 200.
  TForm form;
  TNTabEd* ed;
  struct Shown {
    std::string text;
    TColor fg = 0, bg = 0;
    TFontStyles style;
  };
  // Keyed by (column, row) as OnBeforeRenderCell passes them; data cell (2, 2) is painted in grid
  // cell (3, 2), so these are data coordinates.
  std::map<std::pair<int, int>, Shown> shown;
  EditorForm() {
    form.SetBounds(0, 0, 420, 200);
    ed = new TNTabEd(&form);
    ed->SetParent(&form);
    ed->SetBounds(0, 0, 420, 200);
    ed->OnBeforeRenderCell = [this](TObject*, int32_t c, int32_t r, std::string& t, TColor& fg, TColor& bg,
                                    TFontStyles& st) {
      shown[{c, r}] = {t, fg, bg, st};
    };
  }
  // Clearing, invalidating and painting make the map hold exactly the last paint; a cell that was
  // not painted is inserted by operator[] and comes back with empty text and zero colours.
  const Shown& At(THostDriver& d, int c, int r) {
    shown.clear();
    ed->Invalidate();
    d.Paint();
    return shown[{c, r}];
  }
};

// Whether the pixels of Rect show Text drawn as the editor draws its cursor read-out.
bool ShowsReadOut(THostDriver& d, TNTabEd* ed, const TRect& rc, const std::string& text) {
  // A reference bitmap of the rectangle's size gets the editor's font and normal colour on
  // clWindow, with the text at offset 3, 2; after a paint the editor's pixels must match it one by
  // one, and the first difference returns false.
  TBitmap ref;
  ref.SetWidth(rc.Width());
  ref.SetHeight(rc.Height());
  TCanvas* cv = ref.Canvas();
  cv->Font()->Assign(ed->Font());
  cv->Font()->SetColor(ed->ColorNormal());
  cv->Brush()->SetColor(clWindow);
  cv->TextRect({0, 0, rc.Width(), rc.Height()}, 3, 2, text);
  d.Paint();
  for (int y = 0; y < rc.Height(); ++y)
    for (int x = 0; x < rc.Width(); ++x)
      if (d.Pixel(rc.Left + x, rc.Top + y) != ColorToRGB(cv->Pixels(x, y))) return false;
  return true;
}

}  // namespace

TEST(NTabEd, ANewEditorShowsThreeByFourZerosWithTheAttributeColumn) {
  EditorForm f;
  THostDriver d(&f.form);
  TNTabEd& ed = *f.ed;
  // Three data columns and four data rows take 5 grid columns and 5 grid rows: two extra columns
  // while the attribute row is visible, one extra row.
  EXPECT_EQ(ed.NrOfColumns(), 3);
  EXPECT_EQ(ed.NrOfRows(), 4);
  EXPECT_EQ(ed.ColCount(), 5);
  EXPECT_EQ(ed.RowCount(), 5);
  EXPECT_TRUE(ed.AttribRowVisible());
  EXPECT_FALSE(ed.AttribColVisible());
  EXPECT_EQ(ed.ColWidths(0), 80);
  EXPECT_EQ(ed.ColWidths(-1), 32);
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(ed.Precision(c), 3);
  // Precision 3 turns the zero value into "0.000".
  EXPECT_EQ(f.At(d, 2, 3).text, "0.000");
  EXPECT_EQ(ed.ColName(2), ed.Data->ColName(2));
  // The read-out in grid cell (0, 0) gives the cursor as column:row.
  EXPECT_TRUE(ShowsReadOut(d, &ed, ed.CellRect(0, 0), "1:1"));
}

TEST(NTabEd, TypedNumbersReachTheTableWhenCommitted) {
  EditorForm f;
  THostDriver d(&f.form);
  TNTabEd& ed = *f.ed;
  int changes = 0;
  ed.OnChange = [&](TObject*) { ++changes; };
  // Focus is needed so the driver's keystrokes reach the editor.
  ed.SetFocus();
  ed.SetElem(1, 1, 4.0);
  changes = 0;
  // A comma is accepted as the decimal point: "1,5" is stored as 1.5.
  d.Type("1,5");
  EXPECT_EQ(ed.Elem(1, 1), 4.0);  // nothing before the commit
  EXPECT_EQ(changes, 0);
  d.Press(VK_RETURN, '\r');
  EXPECT_EQ(ed.Elem(1, 1), 1.5);
  EXPECT_GT(changes, 0);
  EXPECT_EQ(ed.Row(), 2);  // AutoAdvance moved down
  EXPECT_EQ(f.At(d, 1, 1).text, "1.500");

  // Text that is not a number stores 0.0 and sets bit 0 of the cell state, the invalid bit, which
  // paints as "-nan-".
  d.Type("abc");
  d.Press(VK_RETURN, '\r');
  EXPECT_EQ(ed.Elem(1, 2), 0.0);
  EXPECT_EQ(ed.CellState(1, 2) & 1, 1);
  EXPECT_EQ(f.At(d, 1, 2).text, "-nan-");
  // Back up to row 2; surrounding blanks are accepted, and the commit clears the invalid bit.
  d.Press(VK_UP);
  d.Type(" 2 ");
  d.Press(VK_DOWN);  // moving on commits too
  EXPECT_EQ(ed.Elem(1, 2), 2.0);
  EXPECT_TRUE(ed.IsNumber(1, 2));

  // A value typed into an empty cell shows: the empty bit goes with the invalid bit.
  ed.SetIsEmpty(2, 1, true);
  EXPECT_EQ(f.At(d, 2, 1).text, "");
  // Home, Page Up and Right reach data cell (2, 1) in this small table.
  d.Press(VK_HOME);
  d.Press(VK_PRIOR);
  d.Press(VK_RIGHT);
  d.Type("7");
  d.Press(VK_RETURN, '\r');
  EXPECT_FALSE(ed.IsEmpty(2, 1));
  EXPECT_EQ(f.At(d, 2, 1).text, "7.000");

  // Esc drops the text.
  d.Type("9");
  // After the Enter on (2, 1) the cursor is on (2, 2); Escape leaves it at 0 and closes the
  // in-place editor.
  d.Press(VK_ESCAPE, 27);
  EXPECT_EQ(ed.Elem(2, 2), 0.0);
  EXPECT_FALSE(ed.EditorMode());
}

TEST(NTabEd, NominalColumnsTakeIdentifiersAndIntegers) {
  EditorForm f;
  THostDriver d(&f.form);
  TNTabEd& ed = *f.ed;
  // Column 1 becomes nominal, with identifier 1 "red" and 2 "blue".
  ed.Data->SetMScaleType(1, Qel_datatable::stNominal);
  ed.Data->SetNominalID(1, 1, "red");
  ed.Data->SetNominalID(1, 2, "blue");
  ed.SetElemMarkedA(1, 1, true);
  ed.SetFocus();
  // Identifiers match regardless of case: "BLUE" stores 2, and the entry clears the A mark set
  // before.
  d.Type("BLUE");
  d.Press(VK_RETURN, '\r');
  EXPECT_EQ(ed.Elem(1, 1), 2.0);
  EXPECT_EQ(ed.CellState(1, 1), 0);  // the mark went with the entry
  EXPECT_EQ(f.At(d, 1, 1).text, "blue");

  // An integer with no identifier is stored as is and painted as "Nominal:7".
  d.Type("7");
  d.Press(VK_RETURN, '\r');
  EXPECT_EQ(ed.Elem(1, 2), 7.0);
  EXPECT_EQ(f.At(d, 1, 2).text, "Nominal:7");

  // Too large for 32 bits: an invalid entry, not an exception out of the key handler.
  d.Press(VK_UP);
  EXPECT_NO_THROW(d.Type("99999999999"));
  EXPECT_NO_THROW(d.Press(VK_RETURN, '\r'));
  EXPECT_EQ(ed.Elem(1, 2), 7.0);
  EXPECT_EQ(ed.CellState(1, 2) & 1, 1);
  EXPECT_EQ(f.At(d, 1, 2).text, "-nan-");

  // The editor of a nominal cell offers the identifiers in a pick list.
  d.Press(VK_UP);
  d.Press(VK_UP);
  // The two steps up from row 3 reach (1, 1), which holds "blue"; VK_F1 + 1 is F2, which opens the
  // in-place editor.
  d.Press(VK_F1 + 1);
  auto* e = dynamic_cast<TInplaceEditList*>(ed.InplaceEditor());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->EditStyle(), esPickList);
  EXPECT_EQ(e->Text(), "blue");
  // Alt+Down opens the pick list with both identifiers.
  d.KeyDown(VK_MENU);
  d.Press(VK_DOWN);
  d.KeyUp(VK_MENU);
  ASSERT_TRUE(e->ListVisible());
  EXPECT_EQ(e->PickList()->Count(), 2);
  // Up moves to "red"; the first Enter takes the item from the list, the second commits it as 1.
  d.Press(VK_UP);
  d.Press(VK_RETURN, '\r');
  d.Press(VK_RETURN, '\r');
  EXPECT_EQ(ed.Elem(1, 1), 1.0);
}

TEST(NTabEd, LockedCellsRefuseKeysButLetTheArrowsMoveOn) {
  EditorForm f;
  THostDriver d(&f.form);
  TNTabEd& ed = *f.ed;
  ed.Data->SetCellState(1, 1, Qel_ntabed::csLocked);
  ed.SetFocus();
  // A locked cell opens no editor and keeps its value, yet Down still moves to row 2, which takes
  // input normally.
  d.Type("5");
  EXPECT_FALSE(ed.EditorMode());
  EXPECT_EQ(ed.Elem(1, 1), 0.0);
  d.Press(VK_DOWN);
  EXPECT_EQ(ed.Row(), 2);
  d.Type("5");
  d.Press(VK_RETURN, '\r');
  EXPECT_EQ(ed.Elem(1, 2), 5.0);
  // Read-only refuses the whole table: the Enter above moved to row 3, which stays 0.
  ed.SetDataReadOnly(true);
  d.Type("6");
  d.Press(VK_RETURN, '\r');
  EXPECT_EQ(ed.Elem(1, 3), 0.0);
}

TEST(NTabEd, AttributeRowAndColumnShiftTheDataCells) {
  EditorForm f;
  THostDriver d(&f.form);
  TNTabEd& ed = *f.ed;
  ed.SetColWidths(1, 50);
  ed.SetColWidths(2, 70);
  // Hiding the attribute row removes one grid column and leaves one fixed column.
  ed.SetAttribRowVisible(false);
  EXPECT_EQ(ed.ColCount(), 4);
  EXPECT_EQ(ed.FixedCols(), 1);
  EXPECT_EQ(ed.ColWidths(1), 50);  // widths move with their columns
  EXPECT_EQ(ed.ColWidths(2), 70);
  // The width under index -1 is 0 while hidden and 32 while shown.
  EXPECT_EQ(ed.ColWidths(-1), 0);
  // The attribute column adds a second fixed row, pushing the data down one grid row.
  ed.SetAttribColVisible(true);
  EXPECT_EQ(ed.RowCount(), 6);
  EXPECT_EQ(ed.FixedRows(), 2);
  ed.SetElem(1, 1, 3.25);
  ed.SetFocus();
  d.KeyDown(VK_CONTROL);
  d.Press(VK_HOME);
  d.KeyUp(VK_CONTROL);
  EXPECT_EQ(ed.Row(), 2);  // data cell (1, 1) is grid cell (1, 2)
  EXPECT_EQ(ed.Col(), 1);
  EXPECT_EQ(f.At(d, 1, 1).text, "3.250");
  // The read-out stays in data coordinates: 1:1 although the grid row is 2.
  EXPECT_TRUE(ShowsReadOut(d, &ed, ed.CellRect(0, 0), "1:1"));
  ed.SetAttribRowVisible(true);
  EXPECT_EQ(ed.ColWidths(1), 50);
  EXPECT_EQ(ed.ColWidths(-1), 32);
  d.Press(VK_DOWN);
  EXPECT_TRUE(ShowsReadOut(d, &ed, ed.CellRect(0, 0), "1:2"));
}

TEST(NTabEd, PrecisionMarksAndSelectionColourTheDisplay) {
  EditorForm f;
  THostDriver d(&f.form);
  TNTabEd& ed = *f.ed;
  ed.SetElem(1, 1, 1.5);
  ed.SetElem(2, 1, 1.5);
  // Each of these precisions prints 1.5 in exponent form; requests above 10 are stored as 10, and
  // -1 is kept.
  for (int dp : {-1, 9, 10, 12}) {
    ed.SetPrecision(1, dp);
    EXPECT_EQ(ed.Precision(1), dp > 10 ? 10 : dp);
    EXPECT_NE(f.At(d, 1, 1).text.find_first_of("Ee"), std::string::npos) << dp;
  }
  ed.SetPrecision(1, 0);
  EXPECT_EQ(f.At(d, 1, 1).text, "2");  // halves to even
  // A column past the table reports precision 0.
  EXPECT_EQ(ed.Precision(9), 0);

  ed.SetElemMarkedA(2, 2, true);
  ed.SetElemMarkedB(2, 3, true);
  ed.SetElemMarkedA(2, 4, true);
  ed.SetElemMarkedB(2, 4, true);
  EXPECT_EQ(f.At(d, 2, 2).fg, ed.ColorMarkedA());
  // The map still holds the paint made for cell (2, 2), so its style is read without another
  // paint; mark A also makes the text bold.
  EXPECT_TRUE((f.shown[{2, 2}].style.Contains(fsBold)));
  EXPECT_EQ(f.At(d, 2, 3).fg, ed.ColorMarkedB());
  EXPECT_EQ(f.At(d, 2, 4).fg, ed.ColorMarkedBoth());
  EXPECT_EQ(f.At(d, 3, 3).fg, ed.ColorNormal());

  // The pixels: a marked cell's text is drawn in its colour.
  const TRect rc = ed.CellRect(2 + 1, 2);
  bool red = false;
  for (int y = rc.Top; y < rc.Bottom; ++y)
    for (int x = rc.Left; x < rc.Right; ++x) red = red || d.Pixel(x, y) == ColorToRGB(ed.ColorMarkedA());
  EXPECT_TRUE(red);

  // Grid columns 2 to 3 and rows 1 to 2 cover data cells (1, 1) to (2, 2), so (3, 3) is outside.
  ed.SetSelection({2, 1, 3, 2});
  EXPECT_EQ(f.At(d, 2, 2).bg, ed.ColorRangeSelBG());
  EXPECT_EQ(f.At(d, 1, 1).bg, ed.ColorRangeSelBG());
  EXPECT_EQ(f.At(d, 3, 3).bg, ed.Color());
  // A pixel just inside the bottom-left corner shows the background: grid (3, 3) is data (2, 3),
  // outside; grid (2, 2) is data (1, 2), inside.
  EXPECT_EQ(d.Pixel(ed.CellRect(3, 3).Left + 1, ed.CellRect(3, 3).Bottom - 2), ColorToRGB(ed.Color()));
  EXPECT_EQ(d.Pixel(ed.CellRect(2, 2).Left + 1, ed.CellRect(2, 2).Bottom - 2), ColorToRGB(ed.ColorRangeSelBG()));
}

TEST(NTabEd, ResizingFollowsTheTableAndKeepsDecimals) {
  EditorForm f;
  THostDriver d(&f.form);
  TNTabEd& ed = *f.ed;
  int setups = 0;
  ed.OnChangeSetup = [&](TObject*) { ++setups; };
  ed.SetPrecision(3, 5);
  // Five data columns take 7 grid columns; columns 4 and 5 copy column 3's 5 decimals, column 2
  // keeps 3.
  ed.SetNrOfColumns(5);
  EXPECT_EQ(ed.ColCount(), 7);
  EXPECT_EQ(ed.Precision(5), 5);  // new columns take the old last column's decimals
  EXPECT_EQ(ed.Precision(2), 3);
  ed.SetNrOfRows(30);
  EXPECT_EQ(ed.RowCount(), 31);
  EXPECT_EQ(setups, 0);  // the editor's own bulk work stays quiet
  // Resizing the table itself is followed by the editor: 2 columns and 3 rows give 4 x 4 grid
  // cells, and column 3's precision is gone.
  ed.Data->Resize(2, 3);
  EXPECT_EQ(ed.ColCount(), 4);
  EXPECT_EQ(ed.RowCount(), 4);
  EXPECT_EQ(ed.Precision(3), 0);
  // Growing again copies the decimals of column 2, then the last, to columns 3 and 4; by now a
  // setup change has been announced.
  ed.Redimension(4, 2);
  EXPECT_EQ(ed.ColCount(), 6);
  EXPECT_EQ(ed.Precision(4), 3);
  EXPECT_GT(setups, 0);

  // Of the two rows one is removed; removing again is refused.
  ed.RemoveRow(1);
  EXPECT_EQ(ed.NrOfRows(), 1);
  ed.RemoveRow(1);  // the last row stays
  EXPECT_EQ(ed.NrOfRows(), 1);
  ed.InsertRow(3);  // beyond count + 1: ignored
  EXPECT_EQ(ed.NrOfRows(), 1);
  // Row 2 is one past the count, which is accepted and appends.
  ed.InsertRow(2);
  EXPECT_EQ(ed.RowCount(), 3);
  // Clear restores the default names; a column past the table has an empty name.
  ed.Clear();
  EXPECT_EQ(ed.ColName(2), "C-2");
  EXPECT_EQ(ed.RowName(2), "R-2");
  EXPECT_EQ(ed.ColName(9), "");
}

TEST(NTabEd, TheWheelScrollsAndReportsTheSelection) {
  EditorForm f;
  THostDriver d(&f.form);
  TNTabEd& ed = *f.ed;
  ed.SetNrOfRows(40);
  int reports = 0;
  ed.OnSelectionChanged = [&](TObject*) { ++reports; };
  // Each notch down at a point inside the editor moves the cursor one row, from row 1 to row 13,
  // scrolling the top row and reporting the selection each time.
  for (int i = 0; i < 12; ++i) d.Wheel(-WHEEL_DELTA, 200, 100);
  EXPECT_EQ(ed.Row(), 13);
  EXPECT_GT(ed.TopRow(), 1);
  EXPECT_GE(reports, 12);
  // A top row beyond the table is held within its 40 rows.
  ed.SetTopRow(100);
  EXPECT_LE(ed.TopRow(), 40);
  // While painting is suppressed, a wheel notch reports no selection change.
  ed.SetSuppressPaint(true);
  reports = 0;
  d.Wheel(-WHEEL_DELTA, 200, 100);
  EXPECT_EQ(reports, 0);
  ed.SetSuppressPaint(false);
  d.SaveToPng(QEL_TEST_OUT_DIR "/ntabed.png");
}
