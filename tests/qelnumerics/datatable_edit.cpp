// Editing of the data table's rows and columns: insert, remove, remove marked rows,
// exchange and mirror, with everything that belongs to a row or column and the events.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qelnumerics/Qel_datatable.h"
#include "qelnumerics/Qel_matrix.h"
#include "tests/qelnumerics/datatable_helpers.h"

using namespace Qel_datatable;
using datatable_test::TEventLog;

namespace {

// Cols x Rows; cell (c, r) holds 10 c + r, row r is named "row r" with attribute r,
// column c "col c" with attribute 100 c; cell (c, r) has state r when c is 2.
class DataTableEdit : public ::testing::Test {
 protected:
  void Build(int32_t Cols, int32_t Rows) {
    t.Resize(Cols, Rows);
    for (int32_t c = 1; c <= Cols; ++c) {
      t.SetColName(c, "col " + std::to_string(c));
      t.SetColAttrib(c, 100 * c);
      for (int32_t r = 1; r <= Rows; ++r) t.SetElem(c, r, 10 * c + r);
    }
    for (int32_t r = 1; r <= Rows; ++r) {
      t.SetRowName(r, "row " + std::to_string(r));
      t.SetRowAttrib(r, r);
      if (Cols >= 2) t.SetCellState(2, r, static_cast<uint8_t>(r));
    }
  }
  // Row At holds everything of the original row From.
  void ExpectRowFrom(int32_t At, int32_t From) {
    EXPECT_EQ(t.RowName(At), "row " + std::to_string(From)) << At;
    EXPECT_EQ(t.RowAttrib(At), From) << At;
    for (int32_t c = 1; c <= t.NrOfColumns(); ++c) EXPECT_EQ(t.Elem(c, At), 10 * c + From) << c << "," << At;
    if (t.NrOfColumns() >= 2) {
      EXPECT_EQ(t.CellState(2, At), From) << At;
    }
  }
  void ExpectColumnFrom(int32_t At, int32_t From) {
    EXPECT_EQ(t.ColName(At), "col " + std::to_string(From)) << At;
    EXPECT_EQ(t.ColAttrib(At), 100 * From) << At;
    for (int32_t r = 1; r <= t.NrOfRows(); ++r) EXPECT_EQ(t.Elem(At, r), 10 * From + r) << At << "," << r;
  }
  TDataTable t;
  TEventLog log;
};

}  // namespace

TEST_F(DataTableEdit, InsertRowShiftsEverythingDownAndLeavesAnEmptyRow) {
  Build(2, 3);
  log.Hook(t);
  t.InsertRow(2);
  ASSERT_EQ(t.NrOfRows(), 4);
  ASSERT_EQ(t.NumericData->NrOfRows(), 4);
  ExpectRowFrom(1, 1);
  ExpectRowFrom(3, 2);
  ExpectRowFrom(4, 3);
  EXPECT_EQ(t.RowName(2), "");
  EXPECT_EQ(t.RowAttrib(2), 0);
  EXPECT_EQ(t.Elem(1, 2), 0);
  EXPECT_EQ(t.CellState(2, 2), 0);
  EXPECT_EQ(log.Kinds().front(), "Resize");
  EXPECT_EQ(log.Events.back(), "Setup");
  // Moved rows 4 and 3, then the cleared row 2: one OnChange per value written while the
  // matrix handler is off.
  EXPECT_EQ(log.Count("Change"), 3 * 2);
  EXPECT_EQ(log.Count("Setup"), 1);

  // After the edit the matrix handler is back.
  log.Events.clear();
  t.SetElem(1, 1, 5);
  EXPECT_EQ(log.Count("Change"), 2);
}

TEST_F(DataTableEdit, InsertRowAtTheEndAndOutOfRange) {
  Build(2, 3);
  t.InsertRow(4);
  ASSERT_EQ(t.NrOfRows(), 4);
  EXPECT_EQ(t.RowName(4), "");  // not the default name
  ExpectRowFrom(3, 3);
  log.Hook(t);
  t.InsertRow(0);
  t.InsertRow(6);
  EXPECT_EQ(t.NrOfRows(), 4);
  EXPECT_TRUE(log.Events.empty());
}

TEST_F(DataTableEdit, RemoveRow) {
  Build(2, 4);
  t.RemoveRow(2);
  ASSERT_EQ(t.NrOfRows(), 3);
  ExpectRowFrom(1, 1);
  ExpectRowFrom(2, 3);
  ExpectRowFrom(3, 4);
  t.RemoveRow(3);
  EXPECT_EQ(t.NrOfRows(), 2);

  TDataTable single;
  single.SetElem(1, 1, 8);
  single.RemoveRow(1);
  EXPECT_EQ(single.NrOfRows(), 1);
  EXPECT_EQ(single.Elem(1, 1), 8);
}

TEST_F(DataTableEdit, InsertColumnCarriesScalesAndIdentifiers) {
  Build(2, 2);
  t.AddNominalID(1, "yes");
  t.AddNominalID(1, "no");
  t.SetCellState(1, 2, 0x80);
  log.Hook(t);
  t.InsertColumn(1);
  ASSERT_EQ(t.NrOfColumns(), 3);
  EXPECT_EQ(t.ColName(1), "");
  EXPECT_EQ(t.ColAttrib(1), 0);
  EXPECT_EQ(t.MScaleType(1), stInterval);
  EXPECT_EQ(t.CountNominalIDs(1), 0);
  EXPECT_EQ(t.Elem(1, 2), 0);
  EXPECT_EQ(t.CellState(1, 2), 0);

  EXPECT_EQ(t.ColName(2), "col 1");
  EXPECT_EQ(t.MScaleType(2), stNominal);
  EXPECT_EQ(t.NominalID(2, 1), "yes");
  EXPECT_EQ(t.NominalID(2, 2), "no");
  EXPECT_EQ(t.CountNominalIDs(2), 2);
  EXPECT_EQ(t.NumericData->GetVal(2, 1), 11);
  EXPECT_EQ(t.CellState(2, 2), 0x80);
  EXPECT_EQ(t.ColName(3), "col 2");
  EXPECT_EQ(t.CellState(3, 2), 2);
  EXPECT_EQ(log.Kinds().front(), "Resize");
  EXPECT_EQ(log.Events.back(), "Setup");
}

TEST_F(DataTableEdit, RemoveColumnMovesIdentifiersOfCategoricalColumnsOnly) {
  Build(3, 2);
  t.AddNominalID(3, "x");
  t.RemoveColumn(1);
  ASSERT_EQ(t.NrOfColumns(), 2);
  ExpectColumnFrom(1, 2);
  EXPECT_EQ(t.ColName(2), "col 3");
  EXPECT_EQ(t.MScaleType(2), stNominal);
  EXPECT_EQ(t.NominalID(2, 1), "x");
  EXPECT_EQ(t.CellState(1, 2), 2);

  t.RemoveColumn(3);
  t.RemoveColumn(1);
  t.RemoveColumn(1);  // the last column stays
  EXPECT_EQ(t.NrOfColumns(), 1);
  EXPECT_EQ(t.ColName(1), "col 3");
}

TEST_F(DataTableEdit, RemoveMarkedRowsCompactsInOrder) {
  Build(2, 5);
  t.SetCellState(1, 2, 0x40);
  t.SetCellState(1, 4, 0x41);
  log.Hook(t);
  EXPECT_EQ(t.RemoveMarkedRows(0, 0, 0x40), 2);
  ASSERT_EQ(t.NrOfRows(), 3);
  ASSERT_EQ(t.NumericData->NrOfRows(), 3);
  ExpectRowFrom(1, 1);
  ExpectRowFrom(2, 3);
  ExpectRowFrom(3, 5);
  EXPECT_EQ(t.CellState(1, 2), 0);
  EXPECT_EQ(log.Kinds(), (std::vector<std::string>{"Resize", "Setup"}));

  log.Events.clear();
  EXPECT_EQ(t.RemoveMarkedRows(0, 0, 0x40), 0);
  EXPECT_EQ(t.RemoveMarkedRows(0, 7, 0x40), -1);
  EXPECT_EQ(t.RemoveMarkedRows(1, 0, 0x03), -1);
  EXPECT_EQ(t.RemoveMarkedRows(3, 1, 0x03), 0);  // reversed: no row selected
  EXPECT_TRUE(log.Events.empty());
  EXPECT_EQ(t.NrOfRows(), 3);

  // Only the given rows are looked at.
  EXPECT_EQ(t.RemoveMarkedRows(2, 3, 0x01), 2);  // rows 3 and 5 of old carry state 3, 5
  EXPECT_EQ(t.NrOfRows(), 1);
  ExpectRowFrom(1, 1);
}

TEST_F(DataTableEdit, RemovingEveryRowKeepsOneEmptyRow) {
  Build(2, 3);
  t.SetAllCellStates(0x80);
  EXPECT_EQ(t.RemoveMarkedRows(0, 0, 0x80), 3);
  ASSERT_EQ(t.NrOfRows(), 1);
  EXPECT_EQ(t.NumericData->NrOfRows(), 1);
  EXPECT_EQ(t.RowName(1), "");
  EXPECT_EQ(t.RowAttrib(1), 0);
  EXPECT_EQ(t.Elem(1, 1), 0);
  EXPECT_EQ(t.Elem(2, 1), 0);
  EXPECT_EQ(t.CellState(2, 1), 0);
  EXPECT_EQ(t.ColName(2), "col 2");
}

TEST_F(DataTableEdit, ExchangeRowsMovesEverythingAndClosesWithFiveEvents) {
  Build(2, 3);
  log.Hook(t);
  t.ExchangeRows(1, 3);
  ExpectRowFrom(1, 3);
  ExpectRowFrom(3, 1);
  ExpectRowFrom(2, 2);
  EXPECT_EQ(log.Tail(5), (std::vector<std::string>{"Change", "CellState", "Attrib", "Names", "Setup"}));
  EXPECT_EQ(log.Count("Change"), 1);
  EXPECT_EQ(log.Count("Names"), 3);  // two setter calls, then the closing one
  EXPECT_EQ(log.Count("Setup"), 1);

  log.Events.clear();
  t.ExchangeRows(1, 4);
  t.ExchangeColumns(0, 1);
  EXPECT_TRUE(log.Events.empty());
  ExpectRowFrom(1, 3);
}

TEST_F(DataTableEdit, ExchangeColumnsSwapsScalesAndIdentifiers) {
  Build(3, 2);
  t.AddNominalID(3, "c");
  t.ExchangeColumns(1, 3);
  ExpectColumnFrom(1, 3);
  ExpectColumnFrom(3, 1);
  EXPECT_EQ(t.MScaleType(1), stNominal);
  EXPECT_EQ(t.NominalID(1, 1), "c");
  EXPECT_EQ(t.MScaleType(3), stInterval);
  EXPECT_EQ(t.CountNominalIDs(3), 0);
}

TEST_F(DataTableEdit, MirrorColumnsAndRows) {
  Build(3, 4);
  t.SetCellState(1, 1, 0x40);
  log.Hook(t);
  t.MirrorColumns();
  ExpectColumnFrom(1, 3);
  ExpectColumnFrom(2, 2);
  ExpectColumnFrom(3, 1);
  EXPECT_EQ(t.CellState(3, 1), 0x40);
  EXPECT_EQ(log.Tail(5), (std::vector<std::string>{"Change", "CellState", "Attrib", "Names", "Setup"}));
  EXPECT_EQ(log.Count("Setup"), 2);  // the exchange's and the mirror's

  t.MirrorRows();
  for (int32_t r = 1; r <= 4; ++r) {
    EXPECT_EQ(t.RowName(r), "row " + std::to_string(5 - r));
    EXPECT_EQ(t.Elem(1, r), 30 + 5 - r);
    EXPECT_EQ(t.CellState(2, r), 5 - r);
  }
  EXPECT_EQ(t.CellState(3, 4), 0x40);

  // The matrix handler is back afterwards.
  log.Events.clear();
  t.NumericData->SetVal(1, 1, 0);
  EXPECT_EQ(log.Events, std::vector<std::string>{"Change"});
}
