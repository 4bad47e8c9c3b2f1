// The data table's model: defaults, resizing, cells and states, names and attributes,
// nominal identifiers, events, copies and ownership of the matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "qelnumerics/Qel_datatable.h"
#include "qelnumerics/Qel_matrix.h"
#include "tests/qelnumerics/datatable_helpers.h"

using namespace Qel_datatable;
using datatable_test::TEventLog;
using Qel_matrix::TMatrix;

namespace {

// A 2 x 2 table with distinct values, names and attributes.
std::unique_ptr<TDataTable> SmallTable() {
  auto t = std::make_unique<TDataTable>();
  t->Resize(2, 2);
  for (int c = 1; c <= 2; ++c)
    for (int r = 1; r <= 2; ++r) t->SetElem(c, r, 10 * c + r);
  t->SetColName(1, "alpha");
  t->SetRowName(2, "second");
  t->SetColAttrib(2, 7);
  t->SetRowAttrib(1, -3);
  // State 0x41 combines a mark bit with a low bit and is checked again after resizing and copying.
  t->SetCellState(2, 1, 0x41);
  return t;
}

}  // namespace

TEST(DataTableModel, NewTableHoldsTheDefaults) {
  TDataTable t;
  EXPECT_EQ(t.NrOfColumns(), 1);
  EXPECT_EQ(t.NrOfRows(), 1);
  EXPECT_EQ(t.NumericData->NrOfColumns(), 1);
  EXPECT_EQ(t.NumericData->NrOfRows(), 1);
  EXPECT_EQ(t.Elem(1, 1), 0);
  EXPECT_EQ(t.CellState(1, 1), 0);
  // Default headers are a letter, a dash and the index.
  EXPECT_EQ(t.ColName(1), "C-1");
  EXPECT_EQ(t.RowName(1), "R-1");
  EXPECT_EQ(t.MScaleType(1), stInterval);
  EXPECT_EQ(t.ColAttrib(1), 0);
  EXPECT_EQ(t.RowAttrib(1), 0);
  EXPECT_EQ(t.Comment(), "");
  EXPECT_EQ(t.CountNominalIDs(1), 0);
  // MScaleTypeNames is indexed by the scale enumeration.
  EXPECT_EQ(MScaleTypeNames[stRatio], "Ratio");
}

TEST(DataTableModel, ReadsOutsideAreNeutralAndWritesOutsideFireNothing) {
  TDataTable t;
  TEventLog log;
  log.Hook(t);
  // Column 2 and row 0 lie outside the 1 x 1 table, so these writes are dropped without any event.
  t.SetElem(2, 1, 5);
  t.SetElem(1, 0, 5);
  t.SetCellState(0, 1, 3);
  t.SetColName(2, "x");
  t.SetRowAttrib(2, 1);
  t.SetMScaleType(0, stNominal);
  // Slot 151 is one past the 150 identifiers a column can hold.
  t.SetNominalID(1, 151, "x");
  EXPECT_TRUE(log.Events.empty());
  EXPECT_EQ(t.Elem(2, 1), 0);
  EXPECT_EQ(t.CellState(1, 2), 0);
  EXPECT_EQ(t.ColName(0), "");
  // Reads outside the table give neutral answers: 0, empty text, stUnknown and not a number.
  EXPECT_EQ(t.MScaleType(2), stUnknown);
  EXPECT_FALSE(t.IsNumber(2, 2));
}

TEST(DataTableModel, GrowingKeepsContentNamesNewOnesAndFiresOnlyResize) {
  auto t = SmallTable();
  TEventLog log;
  log.Hook(*t);
  // Growing from 2 x 2 to 4 x 3 fires only OnResize, carrying the old and the new size.
  t->Resize(4, 3);
  EXPECT_EQ(log.Events, std::vector<std::string>{"Resize 2,2,4,3"});
  ASSERT_EQ(t->NumericData->NrOfColumns(), 4);
  ASSERT_EQ(t->NumericData->NrOfRows(), 3);
  for (int c = 1; c <= 2; ++c)
    for (int r = 1; r <= 2; ++r) EXPECT_EQ(t->Elem(c, r), 10 * c + r);
  EXPECT_EQ(t->CellState(2, 1), 0x41);
  EXPECT_EQ(t->CellState(2, 3), 0);
  EXPECT_EQ(t->ColName(1), "alpha");
  EXPECT_EQ(t->RowName(2), "second");
  EXPECT_EQ(t->ColAttrib(2), 7);
  EXPECT_EQ(t->RowAttrib(1), -3);
  // New columns and rows get default names from their own index.
  EXPECT_EQ(t->ColName(3), "C-3");
  EXPECT_EQ(t->ColName(4), "C-4");
  EXPECT_EQ(t->RowName(3), "R-3");
  EXPECT_EQ(t->MScaleType(4), stInterval);
  EXPECT_EQ(t->Elem(4, 3), 0);

  log.Events.clear();
  // The same size, zero rows and a negative column count are all no-ops that fire nothing.
  t->Resize(4, 3);
  t->SetNrOfRows(0);
  t->SetNrOfColumns(-1);
  EXPECT_TRUE(log.Events.empty());
  EXPECT_EQ(t->NrOfRows(), 3);

  // What was cut off comes back with defaults.
  t->SetNrOfColumns(1);
  // Growing again does not bring back the old column 2; it returns with the default name,
  // attribute, state and value.
  t->SetNrOfColumns(2);
  EXPECT_EQ(t->ColName(2), "C-2");
  EXPECT_EQ(t->ColAttrib(2), 0);
  EXPECT_EQ(t->CellState(2, 1), 0);
  EXPECT_EQ(t->Elem(2, 1), 0);
}

TEST(DataTableModel, ValueWritesReachOnChangeThroughTheMatrixToo) {
  TDataTable t;
  TEventLog log;
  log.Hook(t);
  // SetElem gives two OnChange calls: the table's own and the one passed on by its handler on the
  // matrix.
  t.SetElem(1, 1, 3.5);
  EXPECT_EQ(log.Count("Change"), 2);
  // A direct matrix write reaches OnChange only once, through that handler.
  t.NumericData->SetVal(1, 1, 4);
  EXPECT_EQ(log.Count("Change"), 3);
  EXPECT_FALSE(log.WrongSender);
  // Value writes leave the state byte alone.
  EXPECT_EQ(t.CellState(1, 1), 0);
}

TEST(DataTableModel, NominalIdentifiers) {
  TDataTable t;
  t.Resize(2, 2);
  TEventLog log;
  log.Hook(t);
  // The first identifier makes the column nominal and fires OnChangeSetup once.
  const int32_t male = t.AddNominalID(1, "Male");
  EXPECT_EQ(male, 1);
  EXPECT_EQ(t.MScaleType(1), stNominal);
  EXPECT_EQ(log.Count("Setup"), 1);
  // The duplicate check ignores case, so "MALE" returns Male's ordinal and fires nothing.
  EXPECT_EQ(t.AddNominalID(1, "MALE"), male);
  EXPECT_EQ(log.Count("Setup"), 1);
  // The last argument turns case-insensitive matching on; with false, "male" is not found and 0
  // comes back.
  EXPECT_EQ(t.OrdinalOfNominalID(1, "male", false), 0);
  EXPECT_EQ(t.OrdinalOfNominalID(1, "male", true), male);
  EXPECT_EQ(t.OrdinalOfNominalID(1, "", true), 0);
  // Column 3 lies outside the two-column table, so nothing is added.
  EXPECT_EQ(t.AddNominalID(3, "x"), 0);

  // Identifiers are cut to 10 characters.
  EXPECT_EQ(t.AddNominalID(1, "abcdefghijKLM"), 2);
  EXPECT_EQ(t.NominalID(1, 2), "abcdefghij");
  // The query is cut to 10 characters as well, so text that differs only after that still matches
  // slot 2.
  EXPECT_EQ(t.OrdinalOfNominalID(1, "abcdefghijXYZ", false), 2);

  // An ordinal column is turned nominal by a new identifier.
  t.SetMScaleType(2, stOrdinal);
  t.AddNominalID(2, "low");
  EXPECT_EQ(t.MScaleType(2), stNominal);

  // Slots 3 to 150 fill in order. Beyond that a new identifier gets 0, while a known one such as
  // "id77" is still found.
  for (int k = 3; k <= MaxNominalIDs; ++k) EXPECT_EQ(t.AddNominalID(1, "id" + std::to_string(k)), k);
  EXPECT_EQ(t.CountNominalIDs(1), 150);
  EXPECT_EQ(t.AddNominalID(1, "onemore"), 0);
  EXPECT_EQ(t.AddNominalID(1, "id77"), 77);

  t.ClearNominalIDs(1);
  EXPECT_EQ(t.CountNominalIDs(1), 0);
  // Clearing leaves the scale unchanged, so both columns are still listed as categorical.
  EXPECT_EQ(t.ListOfCategorialVars(), (Qel_qelbase::TIntArray{1, 2}));
}

TEST(DataTableModel, SetNominalIDStoresOnlyInCategoricalColumns) {
  TDataTable t;
  TEventLog log;
  log.Hook(t);
  t.SetNominalID(1, 3, "x");  // interval: not stored, but the event fires
  EXPECT_EQ(log.Count("Setup"), 1);
  t.SetMScaleType(1, stOrdinal);
  EXPECT_EQ(t.NominalID(1, 3), "");
  t.SetNominalID(1, 3, "three");
  EXPECT_EQ(t.NominalID(1, 3), "three");
  t.SetMScaleType(1, stInterval);
  EXPECT_EQ(t.NominalID(1, 3), "");  // hidden for other scales, still kept
  t.SetMScaleType(1, stOrdinal);
  EXPECT_EQ(t.NominalID(1, 3), "three");
  t.SetMScaleType(1, stRatio);
  t.SetNominalID(1, 3, "");  // an empty identifier frees the slot whatever the scale
  t.SetMScaleType(1, stOrdinal);
  // A slot freed while the column was ratio stays empty when the column goes back to ordinal.
  EXPECT_EQ(t.NominalID(1, 3), "");
}

TEST(DataTableModel, NominalCellsReadAsRoundedOrdinalsAndIdentifiers) {
  TDataTable t;
  t.Resize(2, 1);
  t.AddNominalID(1, "red");
  t.AddNominalID(1, "green");
  struct {
    double stored;
    double elem;
    std::string nominal;
  } cases[] = {{2.5, 2, "green"}, {1.5, 2, "green"}, {0.6, 1, "red"},   {0, 0, "0"},
               {3, 3, ""},        {-7.5, -8, "-8"},  {151, 151, "151"}, {12345678901.0, 12345678901.0, "1234567890"}};
  // Halves round to the even neighbour, so 2.5 and 1.5 read 2 and -7.5 reads -8. A used slot shows
  // its identifier and an unused one, such as 3, shows nothing. Ordinals outside 1 to 150 show as
  // number text, cut to 10 characters.
  for (const auto& c : cases) {
    t.NumericData->SetVal(1, 1, c.stored);
    EXPECT_EQ(t.Elem(1, 1), c.elem) << c.stored;
    EXPECT_EQ(t.ElemNominal(1, 1), c.nominal) << c.stored;
  }
  // Numeric columns give the stored value and no identifier.
  t.SetElem(2, 1, 2.5);
  EXPECT_EQ(t.Elem(2, 1), 2.5);
  EXPECT_EQ(t.ElemNominal(2, 1), "");
}

TEST(DataTableModel, SetElemNominalFindsOrAddsAndRaisesWhenFull) {
  TDataTable t;
  // The table's name appears in the exception message below.
  t.SetName("tab");
  t.SetMScaleType(1, stNominal);
  t.AddNominalID(1, "Male");
  TEventLog log;
  log.Hook(t);
  // The unknown identifier goes to the next slot, 2, with its case kept. Unlike AddNominalID it
  // fires no Setup here, and the value write gives the usual two OnChange.
  t.SetElemNominal(1, 1, "FEMALE");
  EXPECT_EQ(t.Elem(1, 1), 2);
  EXPECT_EQ(t.NominalID(1, 2), "FEMALE");
  EXPECT_EQ(log.Count("Setup"), 0);
  EXPECT_EQ(log.Count("Change"), 2);
  // Matching ignores case, so "male" finds slot 1.
  t.SetElemNominal(1, 1, "male");
  EXPECT_EQ(t.Elem(1, 1), 1);

  // This fills all 150 slots, so no new identifier can be added.
  for (int k = 3; k <= MaxNominalIDs; ++k) t.AddNominalID(1, "v" + std::to_string(k));
  try {
    t.SetElemNominal(1, 1, "new one");
    FAIL() << "no exception";
  } catch (const EQELDataTableError& e) {
    EXPECT_STREQ(e.what(), "Component \"tab\": number of available nominal values exceeded");
  }
  // The failed write leaves the cell at its earlier ordinal.
  EXPECT_EQ(t.Elem(1, 1), 1);
  t.SetElemNominal(1, 1, "V99");  // known identifiers still go in
  // "V99" matches "v99" in slot 99 regardless of case.
  EXPECT_EQ(t.Elem(1, 1), 99);
}

TEST(DataTableModel, CellStatesAndTheirEvents) {
  TDataTable t;
  t.Resize(2, 2);
  TEventLog log;
  log.Hook(t);
  t.SetCellState(1, 1, 0);  // unchanged byte: no event
  EXPECT_TRUE(log.Events.empty());
  t.SetCellState(1, 1, 0x10);
  EXPECT_EQ(log.Events, std::vector<std::string>{"CellState"});
  // State 0x10 alone still counts as a number.
  EXPECT_TRUE(t.IsNumber(1, 1));

  log.Events.clear();
  // SetIsEmpty changes the state first and then fires OnChange.
  t.SetIsEmpty(1, 2, true);
  EXPECT_EQ(log.Events, (std::vector<std::string>{"CellState", "Change"}));
  EXPECT_TRUE(t.IsEmpty(1, 2));
  EXPECT_FALSE(t.IsNumber(1, 2));
  t.SetIsImputed(1, 2, true);
  // Empty and imputed are separate bits, 0x02 and 0x20, so together they give 0x22.
  EXPECT_EQ(t.CellState(1, 2), 0x22);
  t.SetIsEmpty(1, 2, false);
  EXPECT_EQ(t.CellState(1, 2), 0x20);
  EXPECT_TRUE(t.IsImputed(1, 2));
  log.Events.clear();
  t.SetIsEmpty(5, 5, true);  // outside: OnChange all the same
  EXPECT_EQ(log.Events, std::vector<std::string>{"Change"});
}

TEST(DataTableModel, BulkStateOperations) {
  TDataTable t;
  t.Resize(4, 1);
  const uint8_t start[] = {0x41, 0xC0, 0x80, 0x05};
  for (int c = 1; c <= 4; ++c) t.SetCellState(c, 1, start[c - 1]);
  TEventLog log;
  log.Hook(t);

  // Bits 0x40 and 0x80 are swapped: 0x41 becomes 0x81 and 0x80 becomes 0x40, while 0xC0 (both
  // bits) and 0x05 (neither) stay.
  t.ExchangeMarkings();
  const uint8_t exchanged[] = {0x81, 0xC0, 0x40, 0x05};
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(t.CellState(c, 1), exchanged[c - 1]) << c;
  // Both mark bits are cleared: 0x81 becomes 0x01, and 0xC0 and 0x40 become 0.
  t.UnmarkAllCells();
  const uint8_t unmarked[] = {0x01, 0x00, 0x00, 0x05};
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(t.CellState(c, 1), unmarked[c - 1]) << c;
  // XOR with 0x03: 0x01 becomes 0x02, 0 becomes 0x03 and 0x05 becomes 0x06.
  t.InvertCellStates(0x03);
  const uint8_t inverted[] = {0x02, 0x03, 0x03, 0x06};
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(t.CellState(c, 1), inverted[c - 1]) << c;
  t.SetAllCellStates(0x40);
  EXPECT_EQ(t.CellState(3, 1), 0x40);
  // Each of the four bulk calls fires exactly one CellState event and nothing else.
  EXPECT_EQ(log.Count("CellState"), 4);
  EXPECT_EQ(log.Events.size(), 4u);
}

TEST(DataTableModel, StateQueriesOverRowsColumnsAndRanges) {
  TDataTable t;
  t.Resize(3, 3);
  t.SetCellState(2, 3, 0x40);
  t.SetCellState(3, 3, 0x41);
  t.SetCellState(3, 1, 0x02);
  // A row matches when any cell shares a bit with the mask.
  EXPECT_TRUE(t.IfRowHasCellState(3, 0x40));
  EXPECT_FALSE(t.IfRowHasCellState(2, 0xFF));
  // Row 4 lies outside the table, so the answer is false.
  EXPECT_FALSE(t.IfRowHasCellState(4, 0xFF));
  EXPECT_TRUE(t.IfColHasCellState(3, 0x02));
  EXPECT_FALSE(t.IfColHasCellState(1, 0xFF));
  // All-zero bounds reach cell (3,3), whose state 0x41 carries bit 0x01.
  EXPECT_TRUE(t.IfAnyCellHasCellState(0, 0, 0, 0, 0x01));
  EXPECT_FALSE(t.IfAnyCellHasCellState(1, 1, 2, 3, 0x01));
  EXPECT_TRUE(t.IfAnyCellHasCellState(2, 9, 1, 3, 0x40));  // reversed and clamped
  // Row 3 has 0x40 in columns 2 and 3; only (3,3) also carries 0x01.
  EXPECT_EQ(t.CountMarkedCellsInRow(3, 0x40), 2);
  EXPECT_EQ(t.CountMarkedCellsInRow(3, 0x01), 1);
  // Column 3 has 0x02 in row 1 and 0x41 in row 3, and each shares a bit with 0x03.
  EXPECT_EQ(t.CountMarkedCellsInColumn(3, 0x03), 2);
  EXPECT_EQ(t.CountMarkedCellsInColumn(4, 0xFF), 0);
}

TEST(DataTableModel, IsConstantColumnComparesStoredValues) {
  TDataTable t;
  t.Resize(2, 3);
  t.SetMScaleType(1, stNominal);
  for (int r = 1; r <= 3; ++r) t.SetElem(1, r, 2);
  EXPECT_TRUE(t.IsConstantColumn(1));
  t.SetElem(1, 3, 2.2);  // rounds to 2, but the stored value differs
  EXPECT_FALSE(t.IsConstantColumn(1));
  t.SetCellState(2, 1, 0x03);
  // Column 2 holds only zeros; the state set on one of its cells plays no part.
  EXPECT_TRUE(t.IsConstantColumn(2));
  // Column 3 lies outside the table and does not count as constant.
  EXPECT_FALSE(t.IsConstantColumn(3));
}

TEST(DataTableModel, NamesAreCutAndFoundWithoutBlanksOrCase) {
  TDataTable t;
  t.Resize(3, 2);
  TEventLog log;
  log.Hook(t);
  // The name is cut to 50 characters, and one Names event fires.
  t.SetColName(3, std::string(60, 'n'));
  EXPECT_EQ(t.ColName(3), std::string(50, 'n'));
  EXPECT_EQ(log.Count("Names"), 1);
  EXPECT_EQ(t.MaxColNameLength(), 50);
  // The row names R-1 and R-2 are three characters long.
  EXPECT_EQ(t.MaxRowNameLength(), 3);
  // Lookup trims blanks and ignores case.
  EXPECT_EQ(t.FindColIndex(" c-2 "), 2);
  EXPECT_EQ(t.FindRowIndex("r-2"), 2);
  EXPECT_EQ(t.FindColIndex("C-4"), 0);
  t.SetColName(1, "  dup");
  t.SetColName(2, "DUP ");
  // With two matching names the lower index wins.
  EXPECT_EQ(t.FindColIndex("Dup"), 1);
}

TEST(DataTableModel, AttributesAndComment) {
  TDataTable t;
  t.Resize(2, 3);
  TEventLog log;
  log.Hook(t);
  // Every row gets 0x0F0F first. The masked call then replaces only the low byte, so row 1 becomes
  // 0x0FF0 and row 2, at -1, becomes 0xFFFFFFF0.
  t.SetRowAttributes(0x0F0F);
  t.SetRowAttrib(2, -1);
  t.SetRowAttributes(0x00F0, 0x00FFu);  // only the masked bits change
  EXPECT_EQ(t.RowAttrib(1), 0x0FF0);
  EXPECT_EQ(t.RowAttrib(2), static_cast<int32_t>(0xFFFFFFF0u));
  t.SetColAttributes(5);
  // Only the top bit is taken from -1, so 5 becomes 0x80000005.
  t.SetColAttributes(-1, 0x80000000u);
  EXPECT_EQ(t.ColAttrib(2), static_cast<int32_t>(0x80000005u));
  // Each of the five attribute calls fires exactly one Attrib event.
  EXPECT_EQ(log.Count("Attrib"), 5);

  t.SetComment("two\r\nlines\tand\x01 more");
  // CR, LF, tab and 0x01 are dropped, while ordinary blanks stay.
  EXPECT_EQ(t.Comment(), "twolinesand more");
  EXPECT_EQ(log.Count("Setup"), 1);
}

TEST(DataTableModel, ClearResetsContentKeepsSizeAndFiresInOrder) {
  auto t = SmallTable();
  t->AddNominalID(1, "a");
  t->SetComment("note");
  TEventLog log;
  log.Hook(*t);
  t->Clear();
  // Clear keeps the size and fires each event once, in this order.
  EXPECT_EQ(log.Events, (std::vector<std::string>{"Change", "Names", "Attrib", "CellState", "Setup"}));
  EXPECT_EQ(t->NrOfColumns(), 2);
  EXPECT_EQ(t->NrOfRows(), 2);
  EXPECT_EQ(t->Elem(2, 2), 0);
  EXPECT_EQ(t->CellState(2, 1), 0);
  EXPECT_EQ(t->ColName(1), "C-1");
  EXPECT_EQ(t->RowName(2), "R-2");
  EXPECT_EQ(t->ColAttrib(2), 0);
  EXPECT_EQ(t->MScaleType(1), stInterval);
  EXPECT_EQ(t->CountNominalIDs(1), 0);
  EXPECT_EQ(t->Comment(), "");
}

TEST(DataTableModel, PercDoneForwardsWithTheTableAsSender) {
  TDataTable t;
  plat::TObject other;
  plat::TObject* sender = nullptr;
  int32_t got = -1;
  t.OnPercentDone = [&](plat::TObject* s, int32_t p) {
    sender = s;
    got = p;
  };
  // The sender passed in is replaced by the table itself.
  t.PercDone(&other, 42);
  EXPECT_EQ(sender, &t);
  EXPECT_EQ(got, 42);
}

// ---- Ownership of the matrix -----------------------------------------------------------

TEST(DataTableModel, AdoptedMatrixGivesTheSizeAndSurvivesTheTable) {
  TMatrix m;
  m.Resize(3, 4);
  m.SetVal(3, 4, 9);
  auto t = std::make_unique<TDataTable>();
  t->SetMScaleType(1, stNominal);
  TEventLog log;
  log.Hook(*t);
  // Adopting a 3 x 4 matrix reports the resize twice and then each other event once, and the
  // scales go back to interval.
  t->AssignAnotherDataMatrix(&m);
  EXPECT_EQ(log.Events, (std::vector<std::string>{"Resize 1,1,3,4", "Resize 1,1,3,4", "Change", "Setup", "Names",
                                                  "Attrib", "CellState"}));
  EXPECT_EQ(t->NumericData, &m);
  EXPECT_EQ(t->NrOfColumns(), 3);
  EXPECT_EQ(t->NrOfRows(), 4);
  EXPECT_EQ(t->Elem(3, 4), 9);
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(t->MScaleType(c), stInterval);
  EXPECT_EQ(t->ColName(3), "C-3");

  // The application's writes reach the table, and so do the table's own.
  log.Events.clear();
  // The table hooks the adopted matrix, so the application's own writes are reported too.
  m.SetVal(1, 1, 5);
  EXPECT_EQ(log.Events, std::vector<std::string>{"Change"});
  t->SetElem(2, 2, 6);
  EXPECT_EQ(m.GetVal(2, 2), 6);

  // A second adoption of the same size still reports a resize.
  log.Events.clear();
  t->AssignAnotherDataMatrix(&m);
  EXPECT_EQ(log.Events.front(), "Resize 3,4,3,4");

  // Destroying the table clears both handlers it set on a matrix it does not own, so later writes
  // call nothing.
  t.reset();
  EXPECT_FALSE(m.OnChange);
  EXPECT_FALSE(m.OnSortExchange);
  m.SetVal(1, 1, 7);  // no dangling handler
  EXPECT_EQ(m.GetVal(1, 1), 7);
}

TEST(DataTableModel, LeavingAMatrixRemovesOnlyTheTablesOwnHandlers) {
  TMatrix first, second;
  first.Resize(2, 2);
  second.Resize(5, 1);
  int appCalls = 0;
  {
    TDataTable t;
    t.AssignAnotherDataMatrix(&first);
    // The application sets its own sort handler on the first matrix while the table still uses it.
    first.OnSortExchange = [](plat::TObject*, uint8_t, int32_t, int32_t, int32_t, int32_t) {};
    t.AssignAnotherDataMatrix(&second);
    // The matrix left behind is not resized, and loses only the table's handler.
    EXPECT_EQ(first.NrOfColumns(), 2);
    EXPECT_EQ(first.NrOfRows(), 2);
    EXPECT_FALSE(first.OnChange);
    EXPECT_TRUE(first.OnSortExchange);
    EXPECT_EQ(t.NrOfColumns(), 5);

    // The application puts its own OnChange on the second matrix in place of the table's.
    second.OnChange = [&](plat::TObject*) { ++appCalls; };
  }
  // When the table goes, the application's OnChange stays, while the sort handler, still the
  // table's own, is cleared.
  ASSERT_TRUE(second.OnChange);
  EXPECT_TRUE(!second.OnSortExchange);
  second.SetVal(1, 1, 1);
  EXPECT_EQ(appCalls, 1);
}

TEST(DataTableModel, AdoptionOfNoMatrixOrAnEmptyOneIsRefused) {
  TDataTable t;
  TMatrix* own = t.NumericData;
  TMatrix empty;
  empty.Resize(0, 3);
  TEventLog log;
  log.Hook(t);
  // A null matrix and one with zero columns are both refused without events, and the table keeps
  // its own matrix.
  t.AssignAnotherDataMatrix(nullptr);
  t.AssignAnotherDataMatrix(&empty);
  EXPECT_TRUE(log.Events.empty());
  EXPECT_EQ(t.NumericData, own);
  EXPECT_EQ(t.NrOfColumns(), 1);
}

TEST(DataTableModel, AssignCopiesEverythingButTheMatrixAndItsHandlers) {
  auto src = SmallTable();
  src->AddNominalID(1, "cat");
  src->SetComment("source");
  int changes = 0;
  plat::TObject* lastSender = nullptr;
  src->OnChange = [&](plat::TObject* s) {
    ++changes;
    lastSender = s;
  };

  auto copy = std::make_unique<TDataTable>();
  TMatrix* ownMatrix = copy->NumericData;
  // Assign copies values, states, headers, identifiers, comment and handlers into the copy's own
  // matrix, without calling any handler.
  copy->Assign(src.get());
  EXPECT_EQ(copy->NumericData, ownMatrix);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(copy->NrOfColumns(), 2);
  EXPECT_EQ(copy->Elem(2, 2), 22);
  EXPECT_EQ(copy->CellState(2, 1), 0x41);
  EXPECT_EQ(copy->ColName(1), "alpha");
  EXPECT_EQ(copy->RowAttrib(1), -3);
  EXPECT_EQ(copy->NominalID(1, 1), "cat");
  EXPECT_EQ(copy->Comment(), "source");

  // Once the source is gone, the copied handler still runs for the copy and names the copy as
  // sender.
  src.reset();
  copy->SetElem(1, 1, 100);
  EXPECT_EQ(changes, 2);  // the copied handler, through the copy's own matrix
  EXPECT_EQ(lastSender, copy.get());
  EXPECT_EQ(copy->Elem(1, 1), 100);

  // A table assigns itself to another table through AssignTo as well.
  TDataTable third;
  third.Assign(copy.get());
  EXPECT_EQ(third.NominalID(1, 1), "cat");
  // A bare matrix cannot be assigned to a table and raises EConvertError.
  EXPECT_THROW(third.Assign(ownMatrix), plat::EConvertError);
}

TEST(DataTableModel, SortingTheMatrixCarriesTheStatesAlong) {
  TDataTable t;
  t.Resize(2, 3);
  const double keys[] = {3, 1, 2};
  for (int r = 1; r <= 3; ++r) {
    t.SetElem(1, r, keys[r - 1]);
    t.SetCellState(2, r, static_cast<uint8_t>(0x10 * r));
  }
  int exchanges = 0;
  // Each row exchange made by the matrix sort reaches the table's handler with kind 2 and the
  // table as sender.
  t.OnSortExchange = [&](plat::TObject* s, uint8_t what, int32_t, int32_t, int32_t, int32_t) {
    EXPECT_EQ(s, &t);
    EXPECT_EQ(what, 2);
    ++exchanges;
  };
  // Sorting the matrix by column 1 orders the keys 3, 1, 2 as 1, 2, 3, and the table moves the
  // states to match.
  t.NumericData->SortRows(1, true, 0, 0, 0, 0);
  EXPECT_GT(exchanges, 0);
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(t.Elem(1, r), r);
  // The row that held key 1 had state 0x20, and so on.
  EXPECT_EQ(t.CellState(2, 1), 0x20);
  EXPECT_EQ(t.CellState(2, 2), 0x30);
  EXPECT_EQ(t.CellState(2, 3), 0x10);
  // Headers stay unless a value sort of the table asked for them.
  EXPECT_EQ(t.RowName(1), "R-1");
}
