// The data table's copies: values to and from arrays, and contents, states and blocks
// from other tables (or the same one).
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/qelnumerics/datatable_helpers.h"
#include "qelnumerics/Qel_datatable.h"
#include "qelnumerics/Qel_matrix.h"

using namespace Qel_datatable;
using datatable_test::ExpectConsistent;
using datatable_test::TEventLog;
using Qel_qelbase::TDouble2DArray;
using Qel_qelbase::TDoubleArray;
using Qel_qelbase::TInt2DArray;

namespace {

// Columns x rows; value (c, r) = 10 c + r, state c * 16 + r.
std::unique_ptr<TDataTable> Grid(int nc, int nr) {
  // For example, cell (2,3) holds 23 with state 0x23; the state reads as the hex digits c and r
  // while both stay under 16.
  auto t = std::make_unique<TDataTable>();
  t->Resize(nc, nr);
  for (int c = 1; c <= nc; ++c)
    for (int r = 1; r <= nr; ++r) {
      t->SetElem(c, r, 10 * c + r);
      t->SetCellState(c, r, static_cast<uint8_t>(c * 16 + r));
    }
  return t;
}

// A table with every kind of header: comment, names, attributes, a nominal column
// holding a fraction, hidden identifiers in an interval column.
std::unique_ptr<TDataTable> Rich() {
  auto t = Grid(3, 2);
  t->SetComment("survey 2024");
  t->SetColName(1, "sex");
  t->SetColName(3, "weight");
  t->SetRowName(2, "second");
  t->SetColAttrib(2, -7);
  t->SetRowAttrib(1, 1 << 20);
  t->AddNominalID(1, "male");
  t->AddNominalID(1, "female");
  t->SetElem(1, 2, 1.6);  // reads as 2
  t->AddNominalID(3, "hidden");
  t->SetMScaleType(3, stRatio);  // the slot stays, out of sight
  t->SetCellState(2, 2, 0x22);
  return t;
}

}  // namespace

TEST(DataTableCopy, ColumnsAndRowsToArrays) {
  auto t = Grid(3, 5);
  t->AddNominalID(2, "x");
  t->SetElem(2, 1, 2.5);
  // Preloaded with one value, to show that the copy resizes the array to the column's length.
  TDoubleArray a{99};
  EXPECT_EQ(t->CopyDataColumnToArray(2, a), 0);
  EXPECT_EQ(a, (TDoubleArray{2.5, 22, 23, 24, 25}));  // stored, not rounded
  EXPECT_EQ(t->CopyDataRowToArray(4, a), 0);
  EXPECT_EQ(a, (TDoubleArray{14, 24, 34}));
  // Column 0, a negative column, and 4 in a 3-column table are all refused with -1.
  for (int bad : {0, 4, -1}) EXPECT_EQ(t->CopyDataColumnToArray(bad, a), -1);
  for (int bad : {0, 6}) EXPECT_EQ(t->CopyDataRowToArray(bad, a), -1);
  EXPECT_EQ(a, (TDoubleArray{14, 24, 34}));  // untouched by the refusals

  TDouble2DArray all;
  // The result is indexed [column][row] from zero: all[2][4] is column 3, row 5, which holds 35.
  t->CopyDataToArray(all);
  ASSERT_EQ(all.size(), 3u);
  for (const auto& column : all) ASSERT_EQ(column.size(), 5u);
  EXPECT_EQ(all[2][4], 35);
  EXPECT_EQ(all[1][0], 2.5);
}

TEST(DataTableCopy, ColumnsAndRowsFromArraysWriteTheOverlapThroughTheMatrix) {
  auto t = Grid(3, 3);
  // Checksums of states and headers taken beforehand show that array copies change values only.
  const auto states = t->CRCofCellStates();
  const auto headers = t->CRCofNamesAndAttributes();
  TEventLog log;
  log.Hook(*t);
  const TDoubleArray longer{1, 2, 3, 4, 5};
  // Five values into a 3-row column: only the overlap is written, and the call still returns 0.
  EXPECT_EQ(t->CopyDataColumnFromArray(2, longer), 0);
  EXPECT_EQ(log.Count("Change"), 3);  // once per written cell
  EXPECT_EQ(t->Elem(2, 3), 3);
  const TDoubleArray shorter{-1, -2};
  // Two values fill the first two cells of row 3; the third keeps 33.
  EXPECT_EQ(t->CopyDataRowFromArray(3, shorter), 0);
  EXPECT_EQ(t->Elem(1, 3), -1);
  EXPECT_EQ(t->Elem(2, 3), -2);
  EXPECT_EQ(t->Elem(3, 3), 33);
  EXPECT_EQ(t->CopyDataColumnFromArray(1, {}), 0);
  EXPECT_EQ(t->CopyDataColumnFromArray(4, longer), -1);
  EXPECT_EQ(t->CopyDataRowFromArray(0, longer), -1);
  // 3 + 2 changes: the empty array and the two refusals fired nothing.
  EXPECT_EQ(log.Count("Change"), 5);
  EXPECT_EQ(log.Events.size(), 5u);
  EXPECT_EQ(t->CRCofCellStates(), states);
  EXPECT_EQ(t->CRCofNamesAndAttributes(), headers);
}

TEST(DataTableCopy, TwoDimensionalArraysCopyTheOverlapOnly) {
  struct TCase {
    const char* What;
    TDouble2DArray Src;
    int32_t Result;
    std::vector<std::vector<double>> Expected;  // the 3 x 3 table afterwards, [col][row]
  };
  const std::vector<std::vector<double>> grid{{11, 12, 13}, {21, 22, 23}, {31, 32, 33}};
  // Only an exact size match returns 0; any other shape writes the overlap and returns -1.
  const TCase cases[] = {
      {"2 x 2 into 3 x 3", {{1, 2}, {3, 4}}, -1, {{1, 2, 13}, {3, 4, 23}, {31, 32, 33}}},
      {"exact size", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 0, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
      {"larger", {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {0, 0, 0, 0}}, -1, {{1, 2, 3}, {5, 6, 7}, {9, 10, 11}}},
      // Rows counted from the first column; a shorter column gives only what it holds.
      {"ragged", {{1, 2}, {3}, {4, 5, 6, 7}}, -1, {{1, 2, 13}, {3, 22, 23}, {4, 5, 33}}},
      {"first column empty", {{}, {1, 2, 3}}, -1, grid},
      {"ragged but 3 x 3 first", {{1, 2, 3}, {4, 5, 6}, {7, 8}}, -1, {{1, 2, 3}, {4, 5, 6}, {7, 8, 33}}},
      {"empty", {}, -1, grid},
  };
  for (const auto& tc : cases) {
    auto t = Grid(3, 3);
    EXPECT_EQ(t->CopyDataFromArray(tc.Src), tc.Result) << tc.What;
    TDouble2DArray after;
    t->CopyDataToArray(after);
    EXPECT_EQ(after, tc.Expected) << tc.What;
  }
  auto t = Grid(2, 2);
  // Integer values are stored as doubles; INT_MAX is exact in a double.
  EXPECT_EQ(t->CopyDataFromArray(TInt2DArray{{-3, 4}, {5, INT_MAX}}), 0);
  EXPECT_EQ(t->Elem(1, 1), -3);
  EXPECT_EQ(t->Elem(2, 2), static_cast<double>(INT_MAX));
  // A 1 x 1 source writes only (1,1) and returns -1; (1,2) keeps the 4 from the copy before.
  EXPECT_EQ(t->CopyDataFromArray(TInt2DArray{{7}}), -1);
  EXPECT_EQ(t->Elem(1, 1), 7);
  EXPECT_EQ(t->Elem(1, 2), 4);
}

TEST(DataTableCopy, CopyContentsMakesAFaithfulCopyAndFiresOnceAtTheEnd) {
  auto src = Rich();
  TDataTable t;
  // The target starts as 1 x 4 with a row name, both of which the copy must replace.
  t.Resize(1, 4);
  t.SetRowName(4, "gone");
  TEventLog log;
  log.Hook(t);
  t.CopyContentsFrom(src.get());
  // A resize event opens the copy, then one event of each kind follows, then a closing resize
  // reports the whole change from 1 x 4 to 3 x 2.
  EXPECT_EQ(log.Events, (std::vector<std::string>{"Resize 1,4,3,2", "Change", "CellState", "Setup", "Names", "Attrib",
                                                  "Resize 1,4,3,2"}));
  EXPECT_FALSE(log.WrongSender);
  EXPECT_EQ(t.NrOfColumns(), 3);
  EXPECT_EQ(t.NrOfRows(), 2);
  EXPECT_EQ(t.Comment(), "survey 2024");
  EXPECT_EQ(t.ColName(1), "sex");
  EXPECT_EQ(t.RowName(2), "second");
  EXPECT_EQ(t.ColAttrib(2), -7);
  EXPECT_EQ(t.RowAttrib(1), 1 << 20);
  EXPECT_EQ(t.MScaleType(1), stNominal);
  EXPECT_EQ(t.ElemNominal(1, 2), "female");
  EXPECT_EQ(t.NumericData->GetVal(1, 2), 2);  // rounded, as the source's Elem reads it
  EXPECT_EQ(t.CellState(2, 2), 0x22);
  EXPECT_EQ(t.Elem(3, 1), 31);
  // Headers and states alike, the hidden identifier included.
  EXPECT_EQ(t.CRCofNamesAndAttributes(), src->CRCofNamesAndAttributes());
  EXPECT_EQ(t.CRCofCellStates(), src->CRCofCellStates());
  // Making column 3 nominal again shows that the hidden identifier was copied along.
  t.SetMScaleType(3, stNominal);
  EXPECT_EQ(t.NominalID(3, 1), "hidden");

  // The handlers are back: a later write reaches them. Same size: OnResize fires once,
  // with unchanged counts.
  log.Events.clear();
  t.CopyContentsFrom(Grid(3, 2).get());
  EXPECT_EQ(log.Events.front(), "Change");
  EXPECT_EQ(log.Events.back(), "Resize 3,2,3,2");
  EXPECT_EQ(log.Count("Resize 3,2,3,2"), 1);
  // The source has no comment, so the earlier comment is cleared and not kept.
  EXPECT_EQ(t.Comment(), "");
  EXPECT_EQ(t.MScaleType(1), stInterval);
  log.Events.clear();
  t.SetElem(1, 1, 5);
  EXPECT_EQ(log.Count("Change"), 2);

  log.Events.clear();
  // A null source does nothing and fires nothing.
  t.CopyContentsFrom(nullptr);
  EXPECT_TRUE(log.Events.empty());
}

TEST(DataTableCopy, ACopyThatRaisesPartWayStillClosesAndStaysConsistent) {
  auto src = Rich();
  TDataTable t;
  TEventLog log;
  log.Hook(t);
  auto recorder = t.OnResize;
  // Wraps the logging handler so that the first resize event throws, while the closing one passes
  // through.
  t.OnResize = [&](plat::TObject* s, int32_t oc, int32_t orw, int32_t nc, int32_t nr) {
    recorder(s, oc, orw, nc, nr);
    if (log.Events.size() == 1) throw std::runtime_error("handler failed");
  };
  EXPECT_THROW(t.CopyContentsFrom(src.get()), std::runtime_error);
  // Resized, not yet filled; the closing events fired and the handlers are back.
  EXPECT_EQ(log.Events, (std::vector<std::string>{"Resize 1,1,3,2", "Change", "CellState", "Setup", "Names", "Attrib",
                                                  "Resize 1,1,3,2"}));
  ExpectConsistent(t);
  // Names were not yet copied when the throw came, so column 3 keeps the default "C-3".
  EXPECT_EQ(t.ColName(3), "C-3");
  ASSERT_TRUE(t.OnChange);
  ASSERT_TRUE(t.OnChangeCellState);
  // With the handlers back, the same copy now completes and the headers match.
  t.CopyContentsFrom(src.get());
  EXPECT_EQ(t.CRCofNamesAndAttributes(), src->CRCofNamesAndAttributes());
}

TEST(DataTableCopy, CellStatesFromATableOfTheSameSize) {
  auto t = Grid(2, 3);
  auto other = Grid(2, 3);
  other->SetAllCellStates(0x40);
  other->SetCellState(2, 3, 0x03);
  TEventLog log;
  log.Hook(*t);
  const auto before = t->CRCofCellStates();
  // A 3 x 2 table against this 2 x 3 one, and a null source, are both refused with no event and no
  // change.
  EXPECT_FALSE(t->CopyCellStatesFrom(Grid(3, 2).get()));
  EXPECT_FALSE(t->CopyCellStatesFrom(nullptr));
  EXPECT_EQ(t->CRCofCellStates(), before);
  EXPECT_TRUE(log.Events.empty());
  EXPECT_TRUE(t->CopyCellStatesFrom(other.get()));
  EXPECT_EQ(log.Events, (std::vector<std::string>{"CellState"}));
  EXPECT_EQ(t->CRCofCellStates(), other->CRCofCellStates());
  EXPECT_EQ(t->CellState(2, 3), 0x03);
  // Only states are copied; the value stays 23.
  EXPECT_EQ(t->Elem(2, 3), 23);
}

TEST(DataTableCopy, BlocksLandWhereAskedAndWhatFallsOutsideIsDropped) {
  struct TCase {
    const char* What;
    int32_t ColLo, RowLo, ColHi, RowHi, DestCol, DestRow;
    std::vector<std::vector<double>> Expected;  // the 3 x 3 target afterwards
  };
  const std::vector<std::vector<double>> zero{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  // The source is 4 x 4 with values 10c + r. For "left of the table", target column -1 takes
  // source column 1, column 0 takes column 2 and column 1 takes column 3, so only 31 to 33 land.
  // INT_MAX and INT_MIN targets must drop everything.
  const TCase cases[] = {
      {"(2,2)-(3,3) to (1,1)", 2, 2, 3, 3, 1, 1, {{22, 23, 0}, {32, 33, 0}, {0, 0, 0}}},
      {"reversed bounds", 3, 3, 2, 2, 1, 1, {{22, 23, 0}, {32, 33, 0}, {0, 0, 0}}},
      {"clamped: 0 is 1", 0, 0, 1, 1, 3, 3, {{0, 0, 0}, {0, 0, 0}, {0, 0, 11}}},
      {"hanging over the corner", 1, 1, 4, 4, 3, 2, {{0, 0, 0}, {0, 0, 0}, {0, 11, 12}}},
      {"left of the table", 1, 1, 4, 4, -1, 1, {{31, 32, 33}, {41, 42, 43}, {0, 0, 0}}},
      {"far away", 1, 1, 4, 4, INT_MAX, INT_MIN, zero},
      {"far before", 1, 1, 4, 4, INT_MIN, 1, zero},
  };
  const auto src = Grid(4, 4);
  for (const auto& tc : cases) {
    TDataTable t;
    t.Resize(3, 3);
    TEventLog log;
    log.Hook(t);
    t.CopyFrom(src.get(), tc.ColLo, tc.RowLo, tc.ColHi, tc.RowHi, tc.DestCol, tc.DestRow);
    TDouble2DArray after;
    t.CopyDataToArray(after);
    EXPECT_EQ(after, tc.Expected) << tc.What;
    for (int c = 1; c <= 3; ++c)
      for (int r = 1; r <= 3; ++r) {
        const double v = after[c - 1][r - 1];
        // A copied cell brings its state: value 10 c' + r' has state c' * 16 + r'.
        const int expected = v == 0 ? 0 : static_cast<int>(v) / 10 * 16 + static_cast<int>(v) % 10;
        EXPECT_EQ(t.CellState(c, r), expected) << tc.What << " " << c << "," << r;
      }
    // One Change and one CellState event fire even when no cell lands.
    EXPECT_EQ(log.Events, (std::vector<std::string>{"Change", "CellState"})) << tc.What;
  }
  TDataTable t;
  TEventLog log;
  log.Hook(t);
  t.CopyFrom(nullptr, 1, 1, 1, 1, 1, 1);
  EXPECT_TRUE(log.Events.empty());
}

TEST(DataTableCopy, BlocksWithinOneTableAreReadBeforeTheyAreWritten) {
  // Shifting down and right by one overlaps source and target.
  auto t = Grid(3, 3);
  // Target (3,3) must get 22 from source (2,2) before (2,2) is overwritten with 11, so an
  // overlapping block is read whole before it is written.
  t->CopyFrom(t.get(), 1, 1, 2, 2, 2, 2);
  TDouble2DArray after;
  t->CopyDataToArray(after);
  EXPECT_EQ(after, (TDouble2DArray{{11, 12, 13}, {21, 11, 12}, {31, 21, 22}}));
  EXPECT_EQ(t->CellState(3, 3), 2 * 16 + 2);
  // Shifting up and left from the result above: (2,2), (2,3), (3,2), (3,3) hold 11, 12, 21, 22 and
  // land on (1,1), (1,2), (2,1), (2,2).
  t->CopyFrom(t.get(), 2, 2, 3, 3, 1, 1);
  t->CopyDataToArray(after);
  EXPECT_EQ(after, (TDouble2DArray{{11, 12, 13}, {21, 22, 12}, {31, 21, 22}}));
}

TEST(DataTableCopy, BlockValuesAreReadAsElemRoundsThem) {
  auto src = Rich();  // column 1 nominal, (1, 2) stores 1.6
  TDataTable t;
  t.Resize(1, 2);
  t.CopyFrom(src.get(), 1, 1, 1, 2, 1, 1);
  // Source column 1 is nominal, so its stored 1.6 is read as 2 and copied as 2.
  EXPECT_EQ(t.NumericData->GetVal(1, 2), 2);
  EXPECT_EQ(t.MScaleType(1), stInterval);  // scales are not copied
}
