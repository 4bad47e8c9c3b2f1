// The data table's sorts: by values through the matrix (headers following on request) and
// the comb sorts by row and column names and attributes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/qelnumerics/datatable_helpers.h"
#include "qelnumerics/Qel_datatable.h"
#include "qelnumerics/Qel_matrix.h"

using namespace Qel_datatable;
using datatable_test::TEventLog;

namespace {

// Columns x rows; value (c, r) = 10 c + r, state c * 16 + r, column c named "C<c>" with
// attribute 100 + c, row r named "R<r>" with attribute r.
std::unique_ptr<TDataTable> Grid(int nc, int nr) {
  auto t = std::make_unique<TDataTable>();
  t->Resize(nc, nr);
  for (int c = 1; c <= nc; ++c) {
    t->SetColName(c, "C" + std::to_string(c));
    t->SetColAttrib(c, 100 + c);
    for (int r = 1; r <= nr; ++r) {
      t->SetElem(c, r, 10 * c + r);
      t->SetCellState(c, r, static_cast<uint8_t>(c * 16 + r));
    }
  }
  for (int r = 1; r <= nr; ++r) {
    t->SetRowName(r, "R" + std::to_string(r));
    t->SetRowAttrib(r, r);
  }
  return t;
}

std::vector<std::string> RowNames(const TDataTable& t) {
  std::vector<std::string> names;
  for (int r = 1; r <= t.NrOfRows(); ++r) names.push_back(t.RowName(r));
  return names;
}

std::vector<std::string> ColNames(const TDataTable& t) {
  std::vector<std::string> names;
  for (int c = 1; c <= t.NrOfColumns(); ++c) names.push_back(t.ColName(c));
  return names;
}

}  // namespace

TEST(DataTableSort, RowAttributesMoveWholeRowsOfTheColumnRange) {
  auto t = Grid(3, 3);
  t->SetRowAttrib(1, 300);
  t->SetRowAttrib(2, -5);
  t->SetRowAttrib(3, 7);
  TEventLog log;
  log.Hook(*t);
  // Columns 1 and 2 move; column 3 stays where it is.
  t->SortRowAttributes(true, 1, 0, 2, 0);
  EXPECT_EQ(t->RowAttrib(1), -5);
  EXPECT_EQ(t->RowAttrib(2), 7);
  EXPECT_EQ(t->RowAttrib(3), 300);
  EXPECT_EQ(RowNames(*t), (std::vector<std::string>{"R2", "R3", "R1"}));
  const int from[] = {2, 3, 1};
  for (int r = 1; r <= 3; ++r) {
    for (int c = 1; c <= 2; ++c) {
      EXPECT_EQ(t->Elem(c, r), 10 * c + from[r - 1]) << c << "," << r;
      EXPECT_EQ(t->CellState(c, r), c * 16 + from[r - 1]) << c << "," << r;
    }
    EXPECT_EQ(t->Elem(3, r), 30 + r);
    EXPECT_EQ(t->CellState(3, r), 48 + r);
  }
  // gap 1 (trunc(2 / 1.3)): rows 1-2, then 2-3, then a quiet pass. Each exchange writes
  // four values through the matrix.
  EXPECT_EQ(log.Without("Change"), (std::vector<std::string>{"Exchange 2:1,2,1,2", "Exchange 2:2,3,1,2", "Attrib"}));
  EXPECT_EQ(log.Count("Change"), 2 * 4 + 1);
  EXPECT_EQ(log.Events.back(), "Attrib");
  EXPECT_EQ(log.Events[log.Events.size() - 2], "Change");
  EXPECT_FALSE(log.WrongSender);

  t->SortRowAttributes(false, 0, 0, 0, 0);
  EXPECT_EQ(t->RowAttrib(1), 300);
  EXPECT_EQ(t->RowAttrib(3), -5);
  EXPECT_EQ(t->Elem(3, 1), 33);  // now the whole row moved
}

TEST(DataTableSort, OneRowOrColumnRangeDoesNothingAndFiresNothing) {
  using TSort = void (*)(TDataTable&);
  const TSort sorts[] = {
      [](TDataTable& t) { t.SortRowNames(true, 0, 2, 0, 2); },
      [](TDataTable& t) { t.SortRowNames(true, true, 0, 3, 0, 3); },
      [](TDataTable& t) { t.SortColNames(false, 2, 0, 2, 0); },
      [](TDataTable& t) { t.SortColNames(true, true, 3, 0, 3, 0); },
      [](TDataTable& t) { t.SortRowAttributes(false, 0, 1, 0, 1); },
      [](TDataTable& t) { t.SortColAttributes(false, 1, 0, 1, 0); },
      [](TDataTable& t) { t.SortRows(1, false, 0, 2, 0, 2, true); },
      [](TDataTable& t) { t.SortCols(1, false, 2, 0, 2, 0, true); },
  };
  for (size_t k = 0; k < std::size(sorts); ++k) {
    auto t = Grid(3, 3);
    const std::string names = t->CRCofNamesAndAttributes();
    const std::string states = t->CRCofCellStates();
    TEventLog log;
    log.Hook(*t);
    sorts[k](*t);
    EXPECT_TRUE(log.Events.empty()) << "sort " << k;
    EXPECT_EQ(t->CRCofNamesAndAttributes(), names) << "sort " << k;
    EXPECT_EQ(t->CRCofCellStates(), states) << "sort " << k;
    EXPECT_EQ(t->NumericData->CRCofData(), Grid(3, 3)->NumericData->CRCofData()) << "sort " << k;
  }
}

TEST(DataTableSort, EqualKeysStayAndTheCombSortsGapsAreTheTables) {
  // Four rows keyed b, a, a, c: gap 2 exchanges rows 1 and 3 (b > a), gap 1 finds nothing
  // out of order: the two a rows end up in reverse order, as the comb sort leaves them,
  // and equal neighbours are never exchanged.
  auto t = Grid(2, 4);
  const char* keys[] = {"b", "a", "a", "c"};
  for (int r = 1; r <= 4; ++r) t->SetRowName(r, keys[r - 1]);
  TEventLog log;
  log.Hook(*t);
  t->SortRowNames(true, 0, 0, 0, 0);
  EXPECT_EQ(log.Without("Change"), (std::vector<std::string>{"Exchange 2:1,3,1,2", "Names"}));
  EXPECT_EQ(RowNames(*t), (std::vector<std::string>{"a", "a", "b", "c"}));
  EXPECT_EQ(t->RowAttrib(1), 3);
  EXPECT_EQ(t->RowAttrib(2), 2);
  EXPECT_EQ(t->RowAttrib(3), 1);

  // A range already in order with ties is left alone: no exchange, only the closing events.
  log.Events.clear();
  t->SortRowNames(true, 0, 0, 0, 0);
  EXPECT_EQ(log.Events, (std::vector<std::string>{"Change", "Names"}));
  EXPECT_EQ(t->RowAttrib(1), 3);
}

TEST(DataTableSort, NameKeysCompareByCodeThenLengthOrCaseBlind) {
  struct TCase {
    std::vector<std::string> Names;
    bool Ascending;
    bool IgnoreCase;
    std::vector<std::string> Sorted;
  };
  const TCase cases[] = {
      {{"b", "a", "B"}, true, false, {"B", "a", "b"}},  // 'B' (66) before 'a' (97)
      {{"b", "a", "B"}, false, false, {"b", "a", "B"}},
      {{"ab", "a", "abc", ""}, true, false, {"", "a", "ab", "abc"}},
      {{"Zeta", "alpha", "Beta"}, true, true, {"alpha", "Beta", "Zeta"}},
      {{"Zeta", "alpha", "Beta"}, false, true, {"Zeta", "Beta", "alpha"}},
      {{"\xE9t\xE9", "zoo", "Abc"}, true, false, {"Abc", "zoo", "\xE9t\xE9"}},  // bytes are unsigned
  };
  for (const auto& tc : cases) {
    const int n = static_cast<int>(tc.Names.size());
    auto rows = Grid(1, n);
    auto cols = Grid(n, 1);
    for (int i = 1; i <= n; ++i) {
      rows->SetRowName(i, tc.Names[i - 1]);
      cols->SetColName(i, tc.Names[i - 1]);
    }
    rows->SortRowNames(tc.Ascending, tc.IgnoreCase, 0, 0, 0, 0);
    cols->SortColNames(tc.Ascending, tc.IgnoreCase, 0, 0, 0, 0);
    EXPECT_EQ(RowNames(*rows), tc.Sorted);
    EXPECT_EQ(ColNames(*cols), tc.Sorted);
  }
}

TEST(DataTableSort, ColumnSortsCarryScalesIdentifiersAndTheRowRangeOnly) {
  auto t = Grid(3, 3);
  t->SetColName(1, "z");
  t->SetColName(2, "y");
  t->SetColName(3, "x");
  t->AddNominalID(1, "male");
  t->SetMScaleType(3, stRatio);
  TEventLog log;
  log.Hook(*t);
  // Rows 1 and 2 move with their columns; row 3 stays.
  t->SortColNames(true, 0, 1, 0, 2);
  EXPECT_EQ(ColNames(*t), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(t->MScaleType(1), stRatio);
  EXPECT_EQ(t->MScaleType(3), stNominal);
  EXPECT_EQ(t->NominalID(3, 1), "male");
  EXPECT_EQ(t->CountNominalIDs(1), 0);
  EXPECT_EQ(t->ColAttrib(1), 103);
  EXPECT_EQ(t->Elem(1, 1), 31);
  EXPECT_EQ(t->Elem(1, 2), 32);
  EXPECT_EQ(t->Elem(1, 3), 13);  // outside the row range
  EXPECT_EQ(t->CellState(1, 2), 3 * 16 + 2);
  EXPECT_EQ(t->CellState(1, 3), 1 * 16 + 3);
  // gap 1 throughout: z y x -> y z x -> y x z -> x y z.
  EXPECT_EQ(log.Without("Change"),
            (std::vector<std::string>{"Exchange 1:1,2,1,2", "Exchange 1:2,3,1,2", "Exchange 1:1,2,1,2", "Names"}));

  log.Events.clear();
  t->SetColAttrib(1, -1);  // fires Attrib
  t->SortColAttributes(false, 0, 0, 0, 0);
  EXPECT_EQ(t->ColAttrib(1), 102);
  EXPECT_EQ(t->ColAttrib(2), 101);
  EXPECT_EQ(t->ColAttrib(3), -1);
  EXPECT_EQ(log.Events.back(), "Attrib");
}

TEST(DataTableSort, ValueSortsMoveStatesAndHeadersOnRequestAlsoForLaterMatrixSorts) {
  auto t = Grid(2, 3);
  for (int r = 1; r <= 3; ++r) t->SetElem(1, r, 4 - r);  // key column 3, 2, 1
  TEventLog log;
  log.Hook(*t);
  t->SortRows(1, true, 0, 0, 0, 0, false);
  // Values and states move with their rows; the headers stay.
  EXPECT_EQ(t->Elem(1, 1), 1);
  EXPECT_EQ(t->Elem(2, 1), 23);
  EXPECT_EQ(t->CellState(2, 1), 2 * 16 + 3);
  EXPECT_EQ(t->CellState(1, 1), 1 * 16 + 3);
  EXPECT_EQ(RowNames(*t), (std::vector<std::string>{"R1", "R2", "R3"}));
  EXPECT_EQ(log.Count("Names"), 0);
  EXPECT_EQ(log.Events.back(), "Change");
  EXPECT_EQ(log.Count("Change"), 1);
  EXPECT_EQ(log.Count("Exchange 2:1,2,1,2"), 2);
  EXPECT_EQ(log.Count("Exchange 2:2,3,1,2"), 1);

  log.Events.clear();
  t->SortRows(1, false, 0, 0, 0, 0, true);
  EXPECT_EQ(t->Elem(1, 1), 3);
  EXPECT_EQ(RowNames(*t), (std::vector<std::string>{"R3", "R2", "R1"}));
  EXPECT_EQ(t->RowAttrib(1), 3);
  const std::vector<std::string> tail(log.Events.end() - 3, log.Events.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"Change", "Names", "Attrib"}));

  // The remembered flag governs a sort the application starts on the matrix itself.
  t->NumericData->SortRows(1, true, 0, 0, 0, 0);
  EXPECT_EQ(RowNames(*t), (std::vector<std::string>{"R1", "R2", "R3"}));
  EXPECT_EQ(t->RowAttrib(1), 1);
  EXPECT_EQ(t->Elem(1, 1), 1);
  EXPECT_EQ(t->CellState(1, 1), 1 * 16 + 3);
}

TEST(DataTableSort, ColumnValueSortWithHeadersMovesScalesAndIdentifiers) {
  auto t = Grid(3, 2);
  t->SetElem(1, 1, 9);
  t->AddNominalID(1, "one");  // column 1 nominal: its value reads 9
  t->SetMScaleType(2, stOrdinal);
  t->SortCols(1, true, 0, 0, 0, 0, true);
  // Row 1 was 9, 21, 31.
  EXPECT_EQ(ColNames(*t), (std::vector<std::string>{"C1", "C2", "C3"}));
  EXPECT_EQ(t->MScaleType(1), stNominal);
  t->SortCols(1, false, 0, 0, 0, 0, true);
  EXPECT_EQ(ColNames(*t), (std::vector<std::string>{"C3", "C2", "C1"}));
  EXPECT_EQ(t->MScaleType(2), stOrdinal);
  EXPECT_EQ(t->MScaleType(3), stNominal);
  EXPECT_EQ(t->NominalID(3, 1), "one");
  EXPECT_EQ(t->ColAttrib(1), 103);
  EXPECT_EQ(t->CellState(1, 2), 3 * 16 + 2);
}
