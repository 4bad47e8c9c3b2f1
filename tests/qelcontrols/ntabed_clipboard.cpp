// The table editor's marks, data commands and clipboard: Copy, Paste, Extract from
// Clipboard and the clipboard's matrix size.
#include <gtest/gtest.h>

#include "platform/plat_controls.h"
#include "platform/plat_graphics.h"
#include "qelcontrols/Qel_ntabed.h"
#include "qelcore/Qel_stringl.h"

using namespace plat;
using Qel_ntabed::TNTabEd;

namespace {

// An editor of 4 x 5 cells holding 10 * column + row, on a form of 420 x 220.
struct Editor {
  TForm form;
  TNTabEd* ed;
  Editor() {
    form.SetBounds(0, 0, 420, 220);
    ed = new TNTabEd(&form);
    ed->SetParent(&form);
    ed->SetAlign(alClient);
    ed->Redimension(4, 5);
    // Cell (c, r) holds 10 * c + r, so (2, 1) is 21 and (3, 4) is 34.
    for (int c = 1; c <= 4; ++c)
      for (int r = 1; r <= 5; ++r) ed->SetElem(c, r, 10 * c + r);
  }
  // Selects the data block (c1, r1)-(c2, r2).
  void Select(int c1, int r1, int c2, int r2) { ed->SetSelection({c1 + 1, r1, c2 + 1, r2}); }
  // The inverse of Select: grid columns shift back by one, rows are kept.
  TRect SelectedData() const {
    const TGridRect s = ed->Selection();
    return {s.Left - 1, s.Top, s.Right - 1, s.Bottom};
  }
};

}  // namespace

TEST(NTabEdClipboard, CopyWritesBlankTabAndCrLfSeparatedCellsAndFillsTheBuffer) {
  Editor e;
  TNTabEd& ed = *e.ed;
  ed.SetElem(1, 1, 1);
  ed.SetElem(2, 1, 2);
  ed.SetElem(1, 2, 3);
  ed.SetElem(2, 2, 4);
  ed.SetPrecision(1, 2);
  ed.SetPrecision(2, 2);
  // Without full precision each column's own precision applies, here 2 decimals.
  ed.SetClipboardUseFullPrec(false);
  e.Select(1, 1, 2, 2);
  // Nothing has been copied yet, so CopyAvailable is still false.
  EXPECT_FALSE(ed.CopyAvailable());
  ed.PopupMenuClickCopy(nullptr);
  // Each row starts with a blank, cells are separated by tabs, and every row, the last included,
  // ends in CR LF.
  EXPECT_EQ(Clipboard()->AsText(), " 1.00\t2.00\r\n 3.00\t4.00\r\n");
  EXPECT_TRUE(ed.CopyAvailable());
  // The copy buffer holds the 2 x 2 block itself, indexed from 1 within the block.
  EXPECT_EQ(ed.CopyBuffer()->NrOfColumns(), 2);
  EXPECT_EQ(ed.CopyBuffer()->GetElem(2, 2), 4);

  // Cells that are no number read "####"; full precision writes the scientific form.
  ed.SetIsEmpty(2, 1, true);
  // (2, 1) gets the empty bit 0x02 and (1, 2) the invalid bit 0x01; both print "####".
  ed.Data->SetCellState(1, 2, 0x01);
  ed.SetClipboardUseFullPrec(true);
  ed.PopupMenuClickCopy(nullptr);
  // strff with 22 and -1 gives the full-precision text expected for 1 and 4.
  const std::string one = Qel_stringl::strff(1.0, 22, -1);
  EXPECT_EQ(Clipboard()->AsText(), " " + one + "\t####\r\n ####\t" + Qel_stringl::strff(4.0, 22, -1) + "\r\n");
  // The buffer keeps cell states too: the empty bit of (2, 1) is copied.
  EXPECT_EQ(ed.CopyBuffer()->GetCellState(2, 1), 0x02);
}

TEST(NTabEdClipboard, ClipMatrixSizeCountsLinesAtAnyLineBreak) {
  Editor e;
  struct Case {
    const char* text;
    bool found;
    int cols, rows;
  };
  // Columns are the widest line's count; empty lines count only between numbers, not before the
  // first or after the last, and a lone CR breaks lines as LF and CR LF do. "1,5" is one number,
  // exponents and signs are read, and text with no number reports false with 1 x 1.
  const Case cases[] = {
      {"1 2 3", true, 3, 1},
      {"1 2 3\r\n", true, 3, 1},
      {"1 2\n3 4\n", true, 2, 2},
      {"1\r2\r3", true, 1, 3},
      {"1 2\r\n3\r\n\r\n", true, 2, 2},
      {"\n\n1 2", true, 2, 1},
      {"1\n\n2", true, 1, 3},
      {"1,5", true, 1, 1},
      {"a;b - .", false, 1, 1},
      {"", false, 1, 1},
      {"1e3\t-2.5\t+.5", true, 3, 1},
  };
  for (const Case& c : cases) {
    Clipboard()->SetAsText(c.text);
    // The outputs start at -9 to show they are written even when nothing is found.
    int32_t cols = -9, rows = -9;
    EXPECT_EQ(e.ed->GetClipMatrixSize(cols, rows), c.found) << c.text;
    EXPECT_EQ(cols, c.cols) << c.text;
    EXPECT_EQ(rows, c.rows) << c.text;
  }
  Clipboard()->Clear();
  // An empty clipboard also reports false, with a 1 x 1 size.
  int32_t cols = 0, rows = 0;
  EXPECT_FALSE(e.ed->GetClipMatrixSize(cols, rows));
  EXPECT_EQ(cols * rows, 1);

  // The editor's own Copy measures as many rows as it copied.
  e.Select(2, 2, 4, 5);
  // The 3 x 4 block copied ends in CR LF, which adds no row to the count.
  e.ed->PopupMenuClickCopy(nullptr);
  EXPECT_TRUE(e.ed->GetClipMatrixSize(cols, rows));
  EXPECT_EQ(cols, 3);
  EXPECT_EQ(rows, 4);
}

TEST(NTabEdClipboard, ExtractWritesNumbersLineByLineAndClearsInvalidAndEmptyBits) {
  Editor e;
  TNTabEd& ed = *e.ed;
  int changes = 0, pastes = 0;
  ed.OnChange = [&](TObject*) { ++changes; };
  ed.OnPaste = [&](TObject*) { ++pastes; };
  // 0x03 is the invalid and empty bits, 0x40 mark A.
  ed.Data->SetCellState(2, 1, 0x03 | 0x40);
  // "1;2" written from the single selected cell fills two cells of row 1.
  Clipboard()->SetAsText("1;2");
  e.Select(1, 1, 1, 1);
  ed.PopupMenuClickExtClip(nullptr);
  EXPECT_EQ(ed.Elem(1, 1), 1);
  EXPECT_EQ(ed.Elem(2, 1), 2);
  EXPECT_EQ(ed.CellState(2, 1), 0x40);  // shows and counts again; the mark stays
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(pastes, 1);
  // The selection becomes the block actually written.
  EXPECT_EQ(e.SelectedData(), (TRect{1, 1, 2, 1}));

  struct Case {
    const char* text;
    TRect block;
  };
  // The selection is 2 columns by 3 rows from (2, 2), yet the written block follows the clipboard:
  // 2 x 2 for the first text, one column of three rows for the last.
  const Case cases[] = {{"5 6\n7 8", {2, 2, 3, 3}}, {"5,5\t6\r\n7 8\r\n", {2, 2, 4, 3}}, {"5\r6\r7", {2, 2, 2, 4}}};
  for (const Case& c : cases) {
    Editor f;
    Clipboard()->SetAsText(c.text);
    f.Select(2, 2, 3, 4);
    f.ed->PopupMenuClickExtClip(nullptr);
    EXPECT_EQ(f.SelectedData(), c.block) << c.text;
    EXPECT_EQ(f.ed->Elem(2, 2), 5) << c.text;
    EXPECT_EQ(f.ed->Elem(2, 1), 21) << c.text;  // outside the block: untouched
  }
  // A single selected cell takes the whole 2 x 2 clipboard block from (2, 2).
  Editor g;
  Clipboard()->SetAsText("5 6\n7 8");
  g.Select(2, 2, 2, 2);
  g.ed->PopupMenuClickExtClip(nullptr);
  EXPECT_EQ(g.ed->Elem(3, 3), 8);
  EXPECT_EQ(g.ed->Elem(3, 2), 6);

  // Past the table's edge nothing is written; an empty clipboard changes nothing.
  Editor h;
  Clipboard()->SetAsText("1 2 3\n4 5 6");
  // Three columns from column 3 of a four-column table, two rows from the last row: only (3, 5)
  // and (4, 5) exist and are written, and the table does not grow.
  h.Select(3, 5, 3, 5);
  h.ed->PopupMenuClickExtClip(nullptr);
  EXPECT_EQ(h.ed->Elem(3, 5), 1);
  EXPECT_EQ(h.ed->Elem(4, 5), 2);
  EXPECT_EQ(h.ed->NrOfColumns(), 4);
  Clipboard()->Clear();
  h.ed->PopupMenuClickExtClip(nullptr);
  EXPECT_EQ(h.ed->Elem(3, 5), 1);
}

TEST(NTabEdClipboard, CopyPasteAndExtractRoundTrip) {
  Editor e;
  TNTabEd& ed = *e.ed;
  int pastes = 0, stateReports = 0;
  ed.OnPaste = [&](TObject*) { ++pastes; };
  ed.OnCellStateChanged = [&](TObject*) { ++stateReports; };
  // With nothing copied, Paste writes nothing and raises no OnPaste.
  ed.PopupMenuClickPaste(nullptr);  // nothing copied yet
  EXPECT_EQ(pastes, 0);
  // The copied block carries mark A at (1, 2) and 0.125 at (2, 2).
  ed.SetElemMarkedA(1, 2, true);
  ed.SetElem(2, 2, 0.125);
  e.Select(1, 1, 2, 2);
  ed.PopupMenuClickCopy(nullptr);
  e.Select(3, 4, 3, 4);
  stateReports = 0;
  // The whole 2 x 2 buffer lands from (3, 4): its (1, 1) value 11 goes to (3, 4), 0.125 to (4, 5)
  // and the mark to (3, 5), with one paste report and one cell-state report.
  ed.PopupMenuClickPaste(nullptr);
  EXPECT_EQ(ed.Elem(3, 4), 11);
  EXPECT_EQ(ed.Elem(4, 5), 0.125);
  EXPECT_TRUE(ed.ElemMarkedA(3, 5));
  EXPECT_EQ(pastes, 1);
  EXPECT_EQ(stateReports, 1);
  EXPECT_EQ(e.SelectedData(), (TRect{3, 4, 4, 5}));

  // The copied text read back with Extract gives the same numbers at full precision.
  Editor f;
  // The clipboard is shared: a fresh editor reads the text copied from e, and its one selected
  // cell grows to the 2 x 2 block.
  f.Select(1, 1, 1, 1);
  f.ed->PopupMenuClickExtClip(nullptr);
  EXPECT_EQ(f.ed->Elem(1, 1), 11);
  EXPECT_EQ(f.ed->Elem(2, 2), 0.125);
  EXPECT_EQ(f.SelectedData(), (TRect{1, 1, 2, 2}));
}

TEST(NTabEdMarks, MarkingCommandsCoverRangesColumnsRowsAndAll) {
  Editor e;
  TNTabEd& ed = *e.ed;
  int reports = 0;
  ed.OnCellStateChanged = [&](TObject*) { ++reports; };
  e.Select(2, 2, 3, 3);
  // A range mark covers the 2 x 2 selection with one report.
  ed.PopupMenuClickMarkARange(nullptr);
  EXPECT_EQ(ed.NrOfMarkedDataA(), 4);
  EXPECT_EQ(reports, 1);
  // Column commands cover every row of the selected columns: B on columns 2 and 3, 10 cells.
  ed.PopupMenuClickMarkBColumn(nullptr);
  EXPECT_EQ(ed.NrOfMarkedDataB(), 10);
  // Row commands cover every column of the selected rows, removing B from the four cells where
  // rows 2 and 3 cross columns 2 and 3.
  ed.PopupMenuClickUnMarkBRow(nullptr);
  EXPECT_EQ(ed.NrOfMarkedDataB(), 6);
  EXPECT_TRUE(ed.ElemMarkedB(2, 1));
  EXPECT_FALSE(ed.ElemMarkedB(2, 2));
  // A on rows 2 and 3 across all four columns gives 8.
  ed.PopupMenuClickMarkARow(nullptr);
  EXPECT_EQ(ed.NrOfMarkedDataA(), 8);
  ed.PopupMenuClickUnMarkAColumn(nullptr);
  EXPECT_EQ(ed.NrOfMarkedDataA(), 4);  // columns 1 and 4 of rows 2 and 3
  EXPECT_TRUE(ed.IfRowMarked(2));
  EXPECT_TRUE(ed.IfRowMarked(4));   // mark B of columns 2 and 3 outside rows 2 and 3
  EXPECT_FALSE(ed.IfRowMarked(9));  // outside
  // Column 0 lies outside the data; column 4 keeps A in rows 2 and 3.
  EXPECT_FALSE(ed.IfColumnMarked(0));
  EXPECT_TRUE(ed.IfColumnMarked(4));
  ed.PopupMenuClickMarkBAll(nullptr);
  EXPECT_EQ(ed.NrOfMarkedDataB(), 20);
  ed.PopupMenuClickUnMarkBAll(nullptr);
  // With B cleared, the A range removal finds nothing in columns 2 and 3, so the exchange moves
  // the four A marks of columns 1 and 4 to B.
  ed.PopupMenuClickUnMarkARange(nullptr);
  ed.ExchangeMarkings();
  EXPECT_EQ(ed.NrOfMarkedDataB(), 4);
  EXPECT_EQ(ed.NrOfMarkedDataA(), 0);
  ed.MarkAllElemsA();
  EXPECT_EQ(ed.NrOfMarkedDataA(), 20);
  // Inverting bit 0x40 in every cell turns 20 A marks into none.
  ed.InvertCellStates(0x40);
  EXPECT_EQ(ed.NrOfMarkedDataA(), 0);
  ed.MarkAllElemsB();
  // Unmarking all clears A and B together.
  ed.PopupMenuClickMarkAAll(nullptr);
  ed.UnMarkAllElems();
  EXPECT_FALSE(ed.IfAnyMarked());
  ed.PopupMenuClickMarkAAll(nullptr);
  EXPECT_TRUE(ed.IfAnyMarked());
  ed.PopupMenuClickUnMarkAll(nullptr);
  EXPECT_FALSE(ed.IfAnyMarked());
  // The data are not touched by marking.
  EXPECT_EQ(ed.Elem(3, 4), 34);
}

TEST(NTabEdMarks, ClearEmptyStateSelectAndHeadingCommands) {
  Editor e;
  TNTabEd& ed = *e.ed;
  int changes = 0, tableChanges = 0;
  ed.OnChange = [&](TObject*) { ++changes; };
  ed.SetElemMarkedA(2, 2, true);
  e.Select(2, 2, 3, 2);
  TObject* cleared = nullptr;
  // With OnClear set, the command calls it with its own Sender, and the data stay as they were.
  ed.OnClear = [&](TObject* Sender) { cleared = Sender; };
  ed.PopupMenuClickClear(&e.form);
  EXPECT_EQ(cleared, &e.form);
  EXPECT_EQ(ed.Elem(2, 2), 22);  // OnClear does the clearing
  ed.OnClear = nullptr;
  changes = 0;
  // Without a handler the selected cells (2, 2) and (3, 2) become 0 with a cleared state, (4, 2)
  // outside keeps 42, and one change is announced.
  ed.PopupMenuClickClear(nullptr);
  EXPECT_EQ(ed.Elem(2, 2), 0);
  EXPECT_EQ(ed.CellState(2, 2), 0);
  EXPECT_EQ(ed.Elem(3, 2), 0);
  EXPECT_EQ(ed.Elem(4, 2), 42);
  EXPECT_EQ(changes, 1);
  // The command toggles: the first call empties the selection, the second undoes it, as (3, 2)
  // shows.
  ed.PopupMenuClickEmptyCells(nullptr);
  EXPECT_TRUE(ed.IsEmpty(2, 2));
  ed.PopupMenuClickEmptyCells(nullptr);
  EXPECT_FALSE(ed.IsEmpty(3, 2));
  ed.PopupMenuClickSelAll(nullptr);
  EXPECT_EQ(e.SelectedData(), (TRect{1, 1, 4, 5}));

  int setups = 0;
  ed.OnChangeSetup = [&](TObject*) { ++setups; };
  // Edit toggles read-only together with goEditing; the first toggle announces one setup change.
  ed.PopupMenuClickEdit(nullptr);
  EXPECT_TRUE(ed.DataReadOnly());
  EXPECT_FALSE(ed.Options().Contains(goEditing));
  EXPECT_EQ(setups, 1);
  ed.PopupMenuClickEdit(nullptr);
  EXPECT_FALSE(ed.DataReadOnly());
  EXPECT_TRUE(ed.Options().Contains(goEditing));

  // The heading commands work on the cell clicked last.
  Qel_ntabed::LastClickedCell = {3 + 1, 0};  // heading of data column 3
  // Selecting the clicked column covers all five rows of data column 3.
  ed.PopupMenuClickSelectCol(nullptr);
  EXPECT_EQ(e.SelectedData(), (TRect{3, 1, 3, 5}));
  ed.Data->OnChange = [&](TObject*) { ++tableChanges; };
  // Insert puts a column named "(...)" before column 3, shifting its values to column 4; the
  // table's OnChange is not called during the insert and is still assigned afterwards.
  ed.PopupMenuClickInsertCol(nullptr);
  EXPECT_EQ(ed.NrOfColumns(), 5);
  EXPECT_EQ(ed.ColName(3), "(...)");
  EXPECT_EQ(ed.Elem(4, 1), 31);
  EXPECT_EQ(tableChanges, 0);
  ASSERT_TRUE(ed.Data->OnChange);  // put back afterwards
  // Delete removes column 3, the inserted one, so 31 is back in column 3.
  ed.PopupMenuClickDeleteCol(nullptr);
  EXPECT_EQ(ed.NrOfColumns(), 4);
  EXPECT_EQ(ed.Elem(3, 1), 31);
  // Grid column 0 and row 2 name the heading of data row 2, which the row commands use the same
  // way.
  Qel_ntabed::LastClickedCell = {0, 2};  // heading of data row 2
  const std::string name2 = ed.RowName(2);
  ed.PopupMenuClickSelectRow(nullptr);
  EXPECT_EQ(e.SelectedData(), (TRect{1, 2, 4, 2}));
  // The inserted row takes position 2 and the name "(...)"; deleting it brings the old name back.
  ed.PopupMenuClickInsertRow(nullptr);
  EXPECT_EQ(ed.RowName(2), "(...)");
  EXPECT_EQ(ed.NrOfRows(), 6);
  ed.PopupMenuClickDeleteRow(nullptr);
  EXPECT_EQ(ed.NrOfRows(), 5);
  EXPECT_EQ(ed.RowName(2), name2);
}
