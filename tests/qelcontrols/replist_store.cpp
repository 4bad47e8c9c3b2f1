// The report-list store: size, cells and check marks, column formats and defaults,
// columns and rows, sorting and copying.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "qelcontrols/Qel_replist.h"

using namespace Qel_replist;

namespace {

// A store with one column per entry of cols (raw cells, top to bottom).
void FillColumns(TRLData& d, const std::vector<std::vector<std::string>>& cols) {
  // The row count comes from cols[0], so cols must be non-empty and every column as long as the
  // first. Writing through Strings stores raw text and bypasses the store's check-mark handling.
  d.SetNrOfColumns(static_cast<int32_t>(cols.size()));
  d.SetNrOfRows(static_cast<int32_t>(cols[0].size()));
  for (size_t c = 0; c < cols.size(); ++c)
    for (size_t r = 0; r < cols[c].size(); ++r)
      d.Strings->SetElem(static_cast<int32_t>(c + 1), static_cast<int32_t>(r + 1), cols[c][r]);
}

// RawColumn reads the underlying grid directly, so in check columns each value still carries its
// leading mark character.
std::vector<std::string> RawColumn(const TRLData& d, int32_t c) {
  std::vector<std::string> v;
  for (int32_t r = 1; r <= d.NrOfRows(); ++r) v.push_back(d.Strings->Elem(c, r));
  return v;
}

// This reads through the store, which strips check marks and shows rows in sorted order.
std::vector<std::string> ElemColumn(const TRLData& d, int32_t c) {
  std::vector<std::string> v;
  for (int32_t r = 1; r <= d.NrOfRows(); ++r) v.push_back(d.Elem(c, r));
  return v;
}

using Strs = std::vector<std::string>;

}  // namespace

// A new store reports zero rows while its grid still holds one row. LastSortOrder starts true.
TEST(RLDataSize, NewStore) {
  TRLData d;
  EXPECT_EQ(d.NrOfColumns(), 1);
  EXPECT_EQ(d.NrOfRows(), 0);
  EXPECT_EQ(d.Header(1), "C-1");
  EXPECT_EQ(d.LastSortColumn(), -1);
  EXPECT_TRUE(d.LastSortOrder());
  EXPECT_EQ(d.CommonHeader(), "QEL Report Listview");
  EXPECT_EQ(d.ColumnCheckMode(1), cmNone);
  EXPECT_EQ(d.Strings->NrOfColumns(), 1);
  EXPECT_EQ(d.Strings->NrOfRows(), 1);
  EXPECT_EQ(d.Strings->AllocRowsBy(), 10);
  EXPECT_EQ(d.ClassName(), "TRLData");
}

// Growing keeps existing headers and formats and names each new column "C-<index>". A negative
// count is raised to one column.
TEST(RLDataSize, ColumnCountKeepsNamesAndNamesNewOnes) {
  TRLData d;
  d.SetHeader(1, "first");
  d.SetColumnFormat(1, "[i]");
  d.SetNrOfColumns(3);
  EXPECT_EQ(d.Header(1), "first");
  EXPECT_EQ(d.ColumnFormat(1), "[i]");
  EXPECT_EQ(d.Header(3), "C-3");
  d.SetNrOfColumns(-4);
  EXPECT_EQ(d.NrOfColumns(), 1);
  EXPECT_EQ(d.Strings->NrOfColumns(), 1);
  d.SetNrOfColumns(2);
  EXPECT_EQ(d.Header(2), "C-2");
}

// At zero rows the grid keeps one physical row but clears all of it: column 0, every cell, the row
// attributes and the check marks. Rows added later are therefore blank. A negative row count
// counts as zero.
TEST(RLDataSize, ZeroRowsClearsTheKeptRowFully) {
  TRLData d;
  FillColumns(d, {{"a", "b", "c"}, {"1", "2", "3"}});
  d.SetColCheckMode(2, cmBox);
  d.SetElemChecked(2, 1, true);
  d.Strings->SetElem(0, 1, "zero");
  d.Strings->SetRowAttrib(1, TRLData::RowSelected | TRLData::RowDisabled);
  d.SetNrOfRows(0);
  EXPECT_EQ(d.NrOfRows(), 0);
  EXPECT_EQ(d.Strings->NrOfRows(), 1);
  EXPECT_EQ(d.Elem(1, 1), "");  // outside the store now
  d.SetNrOfRows(3);
  for (int32_t r = 1; r <= 3; ++r) {
    for (int32_t c = 0; c <= 2; ++c) EXPECT_EQ(d.Strings->Elem(c, r), "") << c << "," << r;
    EXPECT_EQ(d.Strings->RowAttrib(r), 0);
    EXPECT_FALSE(d.ElemChecked(2, r));
  }
  d.SetNrOfRows(-2);
  EXPECT_EQ(d.NrOfRows(), 0);
}

// Writes outside the store are dropped and reads there give "" or cmNone. Column 0 is readable and
// writable but takes no check mode.
TEST(RLDataCells, OutsideIsIgnored) {
  TRLData d;
  FillColumns(d, {{"a", "b"}});
  d.SetElem(2, 1, "x");
  d.SetElem(1, 3, "x");
  d.SetElem(-1, 1, "x");
  EXPECT_EQ(d.Elem(2, 1), "");
  EXPECT_EQ(d.Elem(1, 0), "");
  EXPECT_FALSE(d.ElemChecked(1, 1));
  EXPECT_EQ(d.Header(0), "");
  EXPECT_EQ(d.ColumnCheckMode(5), cmNone);
  d.SetElem(0, 2, "zero");  // column 0 is a plain column
  EXPECT_EQ(d.Elem(0, 2), "zero");
  EXPECT_EQ(RawColumn(d, 1), (Strs{"a", "b"}));
}

// TRLData::SetElem replaces only the text after the mark, so the checked row keeps "X" and an
// empty cell gets a blank mark. A 300-character text is cut so the raw cell is 255 long: the mark
// plus 254 characters.
TEST(RLDataCells, CheckColumnKeepsMarkOnWrite) {
  TRLData d;
  FillColumns(d, {{"Xold", "", "?q"}});
  d.SetColCheckMode(1, cmBox);  // every non-empty cell gets a blank: " Xold", "", " ?q"
  d.SetElemChecked(1, 1, true);
  d.SetElem(1, 1, "new");
  d.SetElem(1, 2, "two");
  EXPECT_EQ(RawColumn(d, 1), (Strs{"Xnew", " two", " ?q"}));
  EXPECT_EQ(ElemColumn(d, 1), (Strs{"new", "two", "?q"}));
  // The mark plus 255 characters is cut to 255 in all.
  d.SetElem(1, 3, std::string(300, 'a'));
  EXPECT_EQ(d.Strings->Elem(1, 3).size(), 255u);
  EXPECT_EQ(d.Elem(1, 3).size(), 254u);
}

// Turning on check mode puts a blank mark before each non-empty cell and leaves empty ones empty.
// Box to radio clears every mark but leaves the blank, so "X" becomes " ". Turning the mode off
// strips the first character again.
TEST(RLDataCells, SwitchingCheckModeRewritesCells) {
  TRLData d;
  FillColumns(d, {{"a", "", "b"}});
  d.SetColCheckMode(1, cmBox);
  EXPECT_EQ(RawColumn(d, 1), (Strs{" a", "", " b"}));
  EXPECT_EQ(ElemColumn(d, 1), (Strs{"a", "", "b"}));
  EXPECT_EQ(d.CountCheckedElemsInCol(1), 0);
  EXPECT_TRUE(d.IsCheckedColumn(1));
  d.SetAllCheckmarksOfCol(1, true);
  d.SetColCheckMode(1, cmRadio);  // box to radio clears every mark
  EXPECT_EQ(RawColumn(d, 1), (Strs{" a", " ", " b"}));
  d.SetElemChecked(1, 3, true);
  d.SetColCheckMode(1, cmBox);  // radio to box keeps them
  EXPECT_EQ(RawColumn(d, 1), (Strs{" a", " ", "Xb"}));
  d.SetIsCheckedColumn(1, false);
  EXPECT_EQ(RawColumn(d, 1), (Strs{"a", "", "b"}));
}

// The mark rewrite runs with the grid's OnChange detached and reattaches it afterward, as the
// later SetElem shows.
TEST(RLDataCells, CheckModeChangeFiresNoChangeEventAndRestoresHandler) {
  TRLData d;
  FillColumns(d, {{"a", "b"}});
  int changes = 0;
  d.Strings->OnChange = [&](plat::TObject*) { ++changes; };
  d.SetColCheckMode(1, cmBox);
  EXPECT_EQ(changes, 0);
  d.SetElem(1, 1, "z");
  EXPECT_GT(changes, 0);
}

// Checking one row of a radio column clears the mark in every other row. Setting all marks to true
// and inverting have no effect there; only clearing them all works.
TEST(RLDataMarks, RadioColumnHoldsOneMark) {
  TRLData d;
  FillColumns(d, {{"a", "b", "c"}});
  d.SetColumnCheckMode(1, cmRadio);
  d.SetElemChecked(1, 1, true);
  d.SetElemChecked(1, 2, true);
  EXPECT_EQ(RawColumn(d, 1), (Strs{" a", "Xb", " c"}));
  EXPECT_EQ(d.FirstCheckedElemInCol(1), 2);
  d.SetAllCheckmarksOfCol(1, true);  // a radio column can only be cleared
  EXPECT_EQ(d.CountCheckedElemsInCol(1), 1);
  d.SetAllCheckmarksOfCol(1, false);
  EXPECT_EQ(d.CountCheckedElemsInCol(1), 0);
  d.InvertAllCheckmarksOfCol(1);  // box columns only
  EXPECT_EQ(d.CountCheckedElemsInCol(1), 0);
}

// Any mark other than a blank counts as checked, so "X" and "?" give 2. Inverting turns a blank
// into "X" and any other mark into a blank, and an empty cell gains "X".
TEST(RLDataMarks, InvertAndSetAll) {
  TRLData d;
  FillColumns(d, {{"", " x", "Xy", "?z"}});
  d.SetColCheckMode(1, cmBox);  // adds blanks: "", "  x", " Xy", " ?z"
  for (int32_t r = 1; r <= 4; ++r) d.Strings->SetElem(1, r, Strs{"", " x", "Xy", "?z"}[static_cast<size_t>(r - 1)]);
  EXPECT_EQ(d.CountCheckedElemsInCol(1), 2);  // any non-blank mark counts
  d.InvertAllCheckmarksOfCol(1);
  EXPECT_EQ(RawColumn(d, 1), (Strs{"X", "Xx", " y", "Xz"}));
  d.SetAllCheckmarksOfCol(1, false);
  EXPECT_EQ(RawColumn(d, 1), (Strs{" ", " x", " y", " z"}));
  d.SetAllCheckmarksOfCol(1, true);
  EXPECT_EQ(RawColumn(d, 1), (Strs{"X", "Xx", "Xy", "Xz"}));
}

// FirstCheckedElemIn... returns 0 when nothing is checked.
TEST(RLDataMarks, PlainColumnTextIsNeverTakenForAMark) {
  TRLData d;
  FillColumns(d, {{"abc", ""}});
  d.SetAllCheckmarksOfCol(1, false);
  d.SetAllCheckmarksOfCol(1, true);
  d.InvertAllCheckmarksOfCol(1);
  d.SetElemChecked(1, 1, true);
  EXPECT_EQ(RawColumn(d, 1), (Strs{"abc", ""}));
  EXPECT_EQ(d.CountCheckedElemsInCol(1), 0);
  EXPECT_EQ(d.FirstCheckedElemInCol(1), 0);
}

// Only check columns count. Columns 1 and 3 are plain, so row 1 counts only "Xa" in column 2, and
// row 3 has no cells and returns 0.
TEST(RLDataMarks, CountsAndFirstsOverRowsAndColumns) {
  TRLData d;
  FillColumns(d, {{"1", "2"}, {"Xa", " b"}, {"c", "d"}, {" e", "Xf"}});
  d.SetColCheckMode(2, cmBox);
  d.SetColCheckMode(4, cmBox);
  d.Strings->SetElem(2, 1, "Xa");
  d.Strings->SetElem(4, 2, "Xf");
  d.Strings->SetElem(4, 1, " e");
  d.Strings->SetElem(2, 2, " b");
  EXPECT_EQ(d.CountCheckedElemsInRow(1), 1);
  EXPECT_EQ(d.FirstCheckedElemInRow(1), 2);
  EXPECT_EQ(d.FirstCheckedElemInRow(2), 4);
  EXPECT_EQ(d.FirstCheckedElemInRow(3), 0);
  EXPECT_EQ(d.CountCheckedElemsInCol(3), 0);
  EXPECT_EQ(d.CountCheckedElemsInCol(4), 1);
  EXPECT_EQ(d.FirstCheckedElemInCol(4), 2);
}

// Surrounding blanks are trimmed and a comma is accepted as the decimal sign here, giving 3.5. An
// empty cell gives 0. Bad text raises an error that names [column,row] and the cell's text.
TEST(RLDataCells, AsNumber) {
  TRLData d;
  FillColumns(d, {{" 3,5 ", "", "", ""}, {"1", "2", "3", "abc"}});
  EXPECT_DOUBLE_EQ(d.AsNumber(1, 1), 3.5);
  EXPECT_EQ(d.AsNumber(1, 2), 0.0);
  try {
    d.AsNumber(2, 4);
    FAIL() << "no exception";
  } catch (const Qel_dstruct::EQELDStructError& e) {
    EXPECT_STREQ(e.what(), "Class TRLData: invalid numeric string: [2,4]: abc");
  }
  d.SetColCheckMode(1, cmBox);
  d.SetElemChecked(1, 1, true);
  EXPECT_DOUBLE_EQ(d.AsNumber(1, 1), 3.5);  // the mark is dropped
  d.Strings->SetElem(1, 1, "X7x");
  try {
    d.AsNumber(1, 1);
    FAIL() << "no exception";
  } catch (const Qel_dstruct::EQELDStructError& e) {
    // The mark is stripped before conversion, but the message quotes the raw cell including "X".
    EXPECT_STREQ(e.what(), "Class TRLData: invalid numeric string: [1,1]: X7x");  // raw cell
  }
}

// A format reads [kind], an optional [width], then the default text. List and choice kinds take
// the first "|" item. "rix<n>" stands for the row number: row 7 with rix3 gives "007", hex row 255
// gives "00FF", and for f and e, n gives the decimals (3 gives "3.00"). The #, unknown and empty
// formats give "".
TEST(RLDataFormats, DefaultValues) {
  struct Case {
    std::string format;
    int32_t row;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"[c]a|b|c", 1, "a"},
      {"[l:5][40]x|y", 1, "x"},
      {"[c]single", 1, "single"},
      {"[i][60]rix3", 7, "007"},
      {"[h]rix4", 255, "00FF"},
      {"[f]rix2", 3, "3.00"},
      {"[e]RIX1", 12, "12.0"},
      {"[i]42", 9, "42"},
      {"[dyyyy-MM-dd]2024-01-02", 1, "2024-01-02"},
      {"[#s]abc", 1, ""},
      {"abc", 1, "abc"},
      {"[s]", 1, ""},
      {"[q]abc", 1, ""},
      {"[s][20]text", 1, "text"},
      {"", 1, ""},
      {"]", 1, ""},
  };
  TRLData d;
  for (const auto& c : cases) {
    d.SetColumnFormat(1, c.format);
    EXPECT_EQ(d.DefaultValue(1, c.row), c.expected) << c.format;
  }
  EXPECT_EQ(d.DefaultValue(2, 1), "");  // outside the columns
}

// "$pwd$<n>" yields a fresh random text of n characters on each call. It is matched in any case
// and also works without a kind in brackets.
TEST(RLDataFormats, PasswordDefaultsDifferBetweenCalls) {
  TRLData d;
  d.SetColumnFormat(1, "[s]$pwd$8");
  std::set<std::string> seen;
  for (int i = 0; i < 5; ++i) {
    const std::string p = d.GetCellDefaultValue(1, 1);
    EXPECT_EQ(p.size(), 8u);
    seen.insert(p);
  }
  EXPECT_GT(seen.size(), 1u);
  d.SetColumnFormat(1, "$PWD$10");  // kind s without brackets, any case
  EXPECT_EQ(d.DefaultValue(1, 1).size(), 10u);
}

// Headers are cut to 50 characters and formats to 80. Headers beyond the column count are ignored.
TEST(RLDataColumns, NamesAndFormatsAreCut) {
  TRLData d;
  d.SetHeader(1, std::string(60, 'n'));
  d.SetColumnFormat(1, std::string(90, 'f'));
  EXPECT_EQ(d.Header(1).size(), 50u);
  EXPECT_EQ(d.ColumnFormat(1).size(), 80u);
  d.SetHeader(2, "ignored");
  EXPECT_EQ(d.Header(2), "");
}

// Case is ignored in both modes. false needs the whole name to match, true accepts a substring.
// With several matches, column 3 wins over column 1, and no match gives -1.
TEST(RLDataColumns, ColumnIndex) {
  TRLData d;
  d.SetNrOfColumns(3);
  d.SetHeader(1, "Name");
  d.SetHeader(2, "x");
  d.SetHeader(3, "NAME");
  EXPECT_EQ(d.ColumnIndex("name", false), 3);
  EXPECT_EQ(d.ColumnIndex("am", true), 3);
  EXPECT_EQ(d.ColumnIndex("am", false), -1);
  EXPECT_EQ(d.ColumnIndex("X", false), 2);
  EXPECT_EQ(d.ColumnIndex("zzz", true), -1);
}

// InsertColumn shifts the header, format, check mode and cells right and leaves the new column
// blank. An index past the last column does nothing, so it cannot append. RemoveColumn shifts
// everything left.
TEST(RLDataColumns, InsertAndRemoveMoveTheBookkeeping) {
  TRLData d;
  FillColumns(d, {{"a1", "a2"}, {"b1", "b2"}});
  d.SetHeader(1, "A");
  d.SetHeader(2, "B");
  d.SetColumnFormat(2, "[i]");
  d.SetColCheckMode(2, cmBox);
  d.InsertColumn(2);
  EXPECT_EQ(d.NrOfColumns(), 3);
  EXPECT_EQ(d.Header(2), "");
  EXPECT_EQ(d.Header(3), "B");
  EXPECT_EQ(d.ColumnFormat(3), "[i]");
  EXPECT_EQ(d.ColumnCheckMode(3), cmBox);
  EXPECT_EQ(ElemColumn(d, 3), (Strs{"b1", "b2"}));
  EXPECT_EQ(ElemColumn(d, 2), (Strs{"", ""}));
  d.InsertColumn(4);  // no appending
  EXPECT_EQ(d.NrOfColumns(), 3);
  d.RemoveColumn(1);
  EXPECT_EQ(d.NrOfColumns(), 2);
  EXPECT_EQ(d.Header(2), "B");
  EXPECT_EQ(ElemColumn(d, 2), (Strs{"b1", "b2"}));
}

// Removing the only column leaves zero columns and clears the cells but keeps the row count.
// Growing again restores the default names.
TEST(RLDataColumns, RemovingTheOnlyColumn) {
  TRLData d;
  FillColumns(d, {{"a", "b"}});
  d.SetHeader(1, "Only");
  d.RemoveColumn(1);
  EXPECT_EQ(d.NrOfColumns(), 0);
  EXPECT_EQ(d.Header(1), "");
  EXPECT_EQ(d.Strings->Elem(1, 1), "");
  EXPECT_EQ(d.Strings->Elem(1, 2), "");
  d.SetNrOfColumns(2);
  EXPECT_EQ(d.Header(1), "C-1");
  EXPECT_EQ(d.Header(2), "C-2");
  EXPECT_EQ(d.NrOfRows(), 2);
}

// Sort stores only a view order. InsertRow writes that order into the grid, so raw and shown rows
// agree and SortOrder becomes 1..n. Descending order puts the empty cell last, and RemoveRow(2)
// removes the second row as shown. UnSort resets the column to -1 and the order to false.
TEST(RLDataRows, SortingThenInsertAndRemove) {
  TRLData d;
  FillColumns(d, {{"c", "a", "b"}});
  d.Sort(1, -1, true);
  EXPECT_EQ(ElemColumn(d, 1), (Strs{"a", "b", "c"}));
  EXPECT_EQ(d.LastSortColumn(), 1);
  d.InsertRow(2);  // the sort becomes permanent, the new row appears at 2
  EXPECT_EQ(ElemColumn(d, 1), (Strs{"a", "", "b", "c"}));
  EXPECT_EQ(RawColumn(d, 1), ElemColumn(d, 1));
  for (int32_t r = 1; r <= 4; ++r) EXPECT_EQ(d.Strings->SortOrder(r), r);
  EXPECT_EQ(d.LastSortColumn(), 1);  // the settings stay
  d.Sort(1, -1, false);
  EXPECT_EQ(ElemColumn(d, 1), (Strs{"c", "b", "a", ""}));
  d.RemoveRow(2);
  EXPECT_EQ(ElemColumn(d, 1), (Strs{"c", "a", ""}));
  d.InsertRow(4);
  EXPECT_EQ(d.NrOfRows(), 3);
  d.UnSort();
  EXPECT_EQ(d.LastSortColumn(), -1);
  EXPECT_FALSE(d.LastSortOrder());
}

// Removing the last row clears the kept physical row, like SetNrOfRows(0).
TEST(RLDataRows, RemovingTheLastRowClearsIt) {
  TRLData d;
  FillColumns(d, {{"a"}, {"b"}});
  d.Strings->SetElem(0, 1, "z");
  d.Strings->SetRowAttrib(1, TRLData::RowSelected);
  d.RemoveRow(1);
  EXPECT_EQ(d.NrOfRows(), 0);
  d.SetNrOfRows(1);
  EXPECT_EQ(d.Strings->Elem(0, 1), "");
  EXPECT_EQ(d.Elem(1, 1), "");
  EXPECT_EQ(d.Strings->RowAttrib(1), 0);
}

// A row is empty when every text without its mark is empty, including column 0. " " in a check
// column counts as empty, while "keep" in column 0 keeps row 3.
TEST(RLDataRows, RemoveEmptyRows) {
  TRLData d;
  FillColumns(d, {{" a", "", " ", "Xb"}});
  d.SetColCheckMode(1, cmBox);
  for (int32_t r = 1; r <= 4; ++r) d.Strings->SetElem(1, r, Strs{" a", "", " ", "Xb"}[static_cast<size_t>(r - 1)]);
  d.RemoveEmptyRows();
  EXPECT_EQ(ElemColumn(d, 1), (Strs{"a", "b"}));
  // Column 0 counts too.
  d.SetNrOfRows(3);
  d.Strings->SetElem(0, 3, "keep");
  d.RemoveEmptyRows();
  EXPECT_EQ(d.NrOfRows(), 3);
}

// Fill writes the text into each cell, keeping existing marks and giving unmarked cells a blank.
// CopyRow copies cells and the row attribute, and a target outside the rows does nothing. Clear
// resets headers, check modes, cells and attributes but keeps the size and LastSortColumn.
TEST(RLDataCells, FillClearAndCopyRow) {
  TRLData d;
  FillColumns(d, {{"a", "b"}, {"Xc", ""}});
  d.SetColCheckMode(2, cmBox);
  d.Strings->SetElem(2, 1, "Xc");
  d.Fill("f");
  EXPECT_EQ(RawColumn(d, 1), (Strs{"f", "f"}));
  EXPECT_EQ(RawColumn(d, 2), (Strs{"Xf", " f"}));
  d.Strings->SetRowAttrib(1, TRLData::RowDisabled);
  d.SetElem(1, 1, "one");
  d.CopyRow(1, 2);
  EXPECT_EQ(d.Elem(1, 2), "one");
  EXPECT_EQ(d.Strings->RowAttrib(2), TRLData::RowDisabled);
  d.CopyRow(1, 3);  // outside: nothing
  d.SetHeader(1, "H");
  d.Sort(1, -1, true);
  d.Clear();
  EXPECT_EQ(d.NrOfRows(), 2);
  EXPECT_EQ(d.NrOfColumns(), 2);
  EXPECT_EQ(d.Header(1), "C-1");
  EXPECT_EQ(d.ColumnCheckMode(2), cmNone);
  EXPECT_EQ(RawColumn(d, 2), (Strs{"", ""}));
  EXPECT_EQ(d.Strings->RowAttrib(1), 0);
  EXPECT_EQ(d.LastSortColumn(), 1);
}

// The store forwards the grid's sort-key event to its own handler with the store as sender. Keys
// cut to the last character sort "c1", "b2", "a3". Without a handler the store's routing stays
// attached to the grid.
TEST(RLDataSorting, EventForwardingWithTheStoreAsSender) {
  TRLData d;
  FillColumns(d, {{"b2", "a3", "c1"}});
  plat::TObject* sender = nullptr;
  // Sorting by the last character: the store's handler may change the keys.
  d.OnBeforeSortExchange = [&](plat::TObject* s, const std::string& in, std::string& out) {
    sender = s;
    out = in.empty() ? in : in.substr(in.size() - 1);
  };
  d.Sort(1, 0, true);
  EXPECT_EQ(sender, &d);
  EXPECT_EQ(ElemColumn(d, 1), (Strs{"c1", "b2", "a3"}));
  d.OnBeforeSortExchange = nullptr;
  d.Sort(1, 0, true);  // the fast path, and the routing stays in place
  EXPECT_EQ(ElemColumn(d, 1), (Strs{"a3", "b2", "c1"}));
  EXPECT_TRUE(static_cast<bool>(d.Strings->OnBeforeSortExchange));

  std::string seen;
  // BeforeHTMLExport passes the text by reference, so the handler's change reaches the caller.
  d.OnBeforeHTMLExport = [&](plat::TObject* s, std::string& t, int32_t c, int32_t r) {
    EXPECT_EQ(s, &d);
    seen = t + std::to_string(c) + std::to_string(r);
    t = "changed";
  };
  std::string text = "cell";
  d.BeforeHTMLExport(text, 2, 5);
  EXPECT_EQ(seen, "cell25");
  EXPECT_EQ(text, "changed");
}

// Assign copies size, raw cells including column 0, row and column attributes, sort order,
// headers, formats, check modes, comment, id, common header and sort settings. The target's five
// columns shrink to two. The sort handler is carried over too, as calls rising after b.Sort shows.
TEST(RLDataCopy, AssignAfterSortingShowsTheSameRows) {
  TRLData a;
  FillColumns(a, {{"c", "a", "b", "d"}, {"3", "1", "2", "4"}});
  a.Strings->SetElem(0, 1, "zero-c");
  a.SetHeader(2, "Num");
  a.SetColumnFormat(2, "[i]");
  a.SetColCheckMode(2, cmBox);
  a.SetElemChecked(2, 1, true);
  a.SetComment("comment");
  a.SetDataID("id7");
  a.SetCommonHeader("common");
  a.Strings->SetColAttrib(2, TRLData::ColSelected);
  a.Sort(1, -1, false);  // d, c, b, a
  a.Strings->SetRowAttrib(1, TRLData::RowSelected);
  a.Strings->SetRowAttrib(3, TRLData::RowDisabled);
  int calls = 0;
  a.OnBeforeSortExchange = [&](plat::TObject*, const std::string&, std::string&) { ++calls; };

  TRLData b;
  b.SetNrOfColumns(5);
  b.Assign(&a);
  EXPECT_EQ(b.NrOfColumns(), 2);
  EXPECT_EQ(b.NrOfRows(), 4);
  for (int32_t r = 1; r <= 4; ++r) {
    for (int32_t c = 0; c <= 2; ++c) EXPECT_EQ(b.Strings->Elem(c, r), a.Strings->Elem(c, r)) << c << "," << r;
    EXPECT_EQ(b.Strings->RowAttrib(r), a.Strings->RowAttrib(r));
    EXPECT_EQ(b.Strings->SortOrder(r), a.Strings->SortOrder(r));
  }
  EXPECT_EQ(ElemColumn(b, 1), (Strs{"d", "c", "b", "a"}));
  EXPECT_EQ(b.Strings->ColAttrib(2), TRLData::ColSelected);
  EXPECT_EQ(b.Header(2), "Num");
  EXPECT_EQ(b.ColumnFormat(2), "[i]");
  EXPECT_EQ(b.ColumnCheckMode(2), cmBox);
  EXPECT_TRUE(b.ElemChecked(2, 2));  // the row of "c"
  EXPECT_EQ(b.Comment(), "comment");
  EXPECT_EQ(b.DataID(), "id7");
  EXPECT_EQ(b.CommonHeader(), "common");
  EXPECT_EQ(b.LastSortColumn(), 1);
  EXPECT_FALSE(b.LastSortOrder());

  // The copy owns its cells and routes its sort events through itself.
  b.SetElem(1, 1, "changed");
  EXPECT_EQ(a.Elem(1, 1), "d");
  b.Sort(1, -1, true);
  EXPECT_GT(calls, 0);
  EXPECT_EQ(ElemColumn(b, 1), (Strs{"a", "b", "c", "changed"}));
}

// Assigning from itself changes nothing. Assigning from a non-TRLData object or from null raises
// EConvertError and leaves the cells as they were.
TEST(RLDataCopy, SelfAssignAndForeignSources) {
  TRLData a;
  FillColumns(a, {{"x", "y"}});
  a.Assign(&a);
  EXPECT_EQ(ElemColumn(a, 1), (Strs{"x", "y"}));
  plat::TComponent other;
  EXPECT_THROW(a.Assign(&other), plat::EConvertError);
  EXPECT_THROW(a.Assign(nullptr), plat::EConvertError);
  EXPECT_EQ(ElemColumn(a, 1), (Strs{"x", "y"}));
  // AssignTo goes to Assign of the destination store.
  TRLData b;
  TRLData* pa = &a;
  b.Assign(static_cast<plat::TPersistent*>(pa));
  EXPECT_EQ(ElemColumn(b, 1), (Strs{"x", "y"}));
}
