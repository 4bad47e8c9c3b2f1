// TDataTable: sorting by values (through the matrix) and by names or attributes (a comb
// sort of the table's own), and keeping states and headers in step while the matrix sorts.
#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/plat_sysutils.h"
#include "qelnumerics/Qel_datatable.h"
#include "qelnumerics/Qel_vector/algorithms.h"

using namespace plat;

namespace Qel_datatable {

// Mirrors one exchange of two columns (ExchgWhat 1) or two rows (any other value) in the table's
// own arrays. Cell states are always swapped. Headers are swapped only when the current sort asked
// for them. The OnSortExchange handler is then told.
void TDataTable::ExchangeDuringSort(TObject*, uint8_t ExchgWhat, int32_t index1, int32_t index2, int32_t first,
                                    int32_t last) {
  if (ExchgWhat == 1) {
    // An index outside the table leaves the table's arrays untouched, but the handler below is
    // still called.
    if (ColInTable(index1) && ColInTable(index2)) {
      const auto i1 = static_cast<size_t>(index1 - 1);
      const auto i2 = static_cast<size_t>(index2 - 1);
      // FSortIncludeHd is set by SortByValues, so it holds the choice of the sort in progress when
      // an exchange arrives.
      if (FSortIncludeHd) {
        std::swap(FColAtt[i1], FColAtt[i2]);
        // The scale type and the nominal identifiers go with the column, so a moved column keeps
        // its labels along with its name and attribute.
        std::swap(FVType[i1], FVType[i2]);
        std::swap(FColName[i1], FColName[i2]);
      }
      // first and last bound the rows whose states move. They are clamped to the table, so first 0
      // and last 99 on a 10-row table swap the states of rows 1 to 10.
      for (int32_t r = std::max(first, 1); r <= std::min(last, FNrOfRows); ++r)
        std::swap(FCState[CellIndex(index1, r)], FCState[CellIndex(index2, r)]);
    }
  } else if (RowInTable(index1) && RowInTable(index2)) {
    const auto i1 = static_cast<size_t>(index1 - 1);
    const auto i2 = static_cast<size_t>(index2 - 1);
    if (FSortIncludeHd) {
      std::swap(FRowAtt[i1], FRowAtt[i2]);
      std::swap(FRowName[i1], FRowName[i2]);
    }
    // The same clamping for the columns of two exchanged rows: only states inside 1..FNrOfCols
    // move.
    for (int32_t c = std::max(first, 1); c <= std::min(last, FNrOfCols); ++c)
      std::swap(FCState[CellIndex(c, index1)], FCState[CellIndex(c, index2)]);
  }
  // The handler is called for every exchange, including ones whose indexes lie outside the table.
  if (OnSortExchange) OnSortExchange(this, ExchgWhat, index1, index2, first, last);
}

// ---- Sorting by values -----------------------------------------------------------------

void TDataTable::SortByValues(bool ByRows, int32_t KeyIx, bool Ascending, int32_t LowCol, int32_t LowRow,
                              int32_t HighCol, int32_t HighRow, bool IncludeHeaders) {
  // This is stored before the matrix sorts, because each exchange reads it.
  FSortIncludeHd = IncludeHeaders;
  // Only the bounds along the sort direction are made valid here. The matrix receives the original
  // bounds and the key index.
  int32_t lo = ByRows ? LowRow : LowCol;
  int32_t hi = ByRows ? HighRow : HighCol;
  if (ByRows)
    MakeValidRowRange(lo, hi);
  else
    MakeValidColRange(lo, hi);
  // Nothing can move: no headers to announce either.
  if (hi - lo <= 0) return;
  // The matrix reorders only its own values. The table's states and headers are kept in step by
  // ExchangeDuringSort.
  if (ByRows)
    NumericData->SortRows(KeyIx, Ascending, LowCol, LowRow, HighCol, HighRow);
  else
    NumericData->SortCols(KeyIx, Ascending, LowCol, LowRow, HighCol, HighRow);
  // Names and attributes are announced only when headers were asked to move.
  if (IncludeHeaders) {
    ChangedNames();
    ChangedAttrib();
  }
}

void TDataTable::SortRows(int32_t SortColIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                          int32_t HighRow, bool IncludeHeaders) {
  // Rows are ordered by the values in column SortColIx.
  SortByValues(true, SortColIx, Ascending, LowCol, LowRow, HighCol, HighRow, IncludeHeaders);
}

void TDataTable::SortCols(int32_t SortRowIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                          int32_t HighRow, bool IncludeHeaders) {
  // Columns are ordered by the values in row SortRowIx.
  SortByValues(false, SortRowIx, Ascending, LowCol, LowRow, HighCol, HighRow, IncludeHeaders);
}

// ---- Sorting by names and attributes ---------------------------------------------------

void TDataTable::ExchangeRowsForSort(int32_t r1, int32_t r2, int32_t FirstCol, int32_t LastCol) {
  // The whole row header (name and attribute) is swapped. Values and states are swapped only in
  // columns FirstCol..LastCol, so cells outside that band stay where they are.
  std::swap(FRowName[static_cast<size_t>(r1 - 1)], FRowName[static_cast<size_t>(r2 - 1)]);
  std::swap(FRowAtt[static_cast<size_t>(r1 - 1)], FRowAtt[static_cast<size_t>(r2 - 1)]);
  for (int32_t c = FirstCol; c <= LastCol; ++c) {
    // Both values are read before either is written, so the swap needs no spare slot in the
    // matrix.
    const double v1 = StoredValue(c, r1);
    const double v2 = StoredValue(c, r2);
    NumericData->SetVal(c, r1, v2);
    NumericData->SetVal(c, r2, v1);
    // The states follow their values, so each cell keeps its own state after the move.
    std::swap(FCState[CellIndex(c, r1)], FCState[CellIndex(c, r2)]);
  }
}

void TDataTable::ExchangeColsForSort(int32_t c1, int32_t c2, int32_t FirstRow, int32_t LastRow) {
  // A column exchange moves the name, the attribute and the scale type with its identifiers, so
  // the column keeps its labels.
  std::swap(FColName[static_cast<size_t>(c1 - 1)], FColName[static_cast<size_t>(c2 - 1)]);
  std::swap(FColAtt[static_cast<size_t>(c1 - 1)], FColAtt[static_cast<size_t>(c2 - 1)]);
  std::swap(FVType[static_cast<size_t>(c1 - 1)], FVType[static_cast<size_t>(c2 - 1)]);
  // Only rows FirstRow..LastRow move their values and states.
  for (int32_t r = FirstRow; r <= LastRow; ++r) {
    const double v1 = StoredValue(c1, r);
    const double v2 = StoredValue(c2, r);
    NumericData->SetVal(c1, r, v2);
    NumericData->SetVal(c2, r, v1);
    std::swap(FCState[CellIndex(c1, r)], FCState[CellIndex(c2, r)]);
  }
}

// CombSort reorders Keys itself and reports each swap as two 0-based key positions. Low turns them
// into table indexes: with Low 3, positions 0 and 2 exchange rows (or columns) 3 and 5.
template <typename TKey>
void TDataTable::CombSortByKeys(bool SortRows, std::vector<TKey>& Keys, bool Ascending, int32_t Low, int32_t First,
                                int32_t Last) {
  // The keys move with their rows (columns), so the sort reads them where they now stand.
  Qel_vector::CombSort(std::span<TKey>(Keys), Ascending, [&](size_t i, size_t j) {
    const int32_t ix1 = Low + static_cast<int32_t>(i);
    const int32_t ix2 = Low + static_cast<int32_t>(j);
    if (SortRows)
      ExchangeRowsForSort(ix1, ix2, First, Last);
    else
      ExchangeColsForSort(ix1, ix2, First, Last);
    // The handler receives 2 for a row exchange and 1 for a column exchange, the codes
    // ExchangeDuringSort also uses.
    if (OnSortExchange) OnSortExchange(this, SortRows ? 2 : 1, ix1, ix2, First, Last);
  });
}

namespace {

// Sort keys of names: the names as they stand or, for a case-blind sort, lower-cased.
// std::string compares bytes as unsigned codes and a shorter prefix first.
std::vector<std::string> NameKeys(const std::vector<TDTNameStr>& Names, int32_t Low, int32_t High, bool IgnoreCase) {
  // Low and High are 1-based and already valid: Low 2 with High 4 copies Names[1] to Names[3], one
  // key for each sorted row or column.
  std::vector<std::string> keys(Names.begin() + (Low - 1), Names.begin() + High);
  if (IgnoreCase)
    for (auto& k : keys) k = LowerCase(k);
  return keys;
}

// The same 1-based slice for attributes. Integers compare by value.
std::vector<int32_t> AttribKeys(const std::vector<int32_t>& Atts, int32_t Low, int32_t High) {
  return std::vector<int32_t>(Atts.begin() + (Low - 1), Atts.begin() + High);
}

}  // namespace

// Rows LowRow..HighRow are ordered by their names, and the values and states of columns
// LowCol..HighCol are carried along.
void TDataTable::SortRowNames(bool Ascending, bool IgnoreCase, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                              int32_t HighRow) {
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  // A single row or an empty range has nothing to sort, and nothing is announced.
  if (HighRow - LowRow <= 0) return;
  auto keys = NameKeys(FRowName, LowRow, HighRow, IgnoreCase);
  // LowRow is the base, so key position 0 is row LowRow.
  CombSortByKeys(true, keys, Ascending, LowRow, LowCol, HighCol);
  // Values moved with their rows, so the data change is announced together with the names.
  ChangedData();
  ChangedNames();
}

void TDataTable::SortRowNames(bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) {
  // The plain overload compares names case-sensitively.
  SortRowNames(Ascending, false, LowCol, LowRow, HighCol, HighRow);
}

// Columns LowCol..HighCol are ordered by their names. Each column's scale type and identifiers
// move with it, as do the values and states of rows LowRow..HighRow.
void TDataTable::SortColNames(bool Ascending, bool IgnoreCase, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                              int32_t HighRow) {
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  // A single column or an empty range leaves nothing to do.
  if (HighCol - LowCol <= 0) return;
  auto keys = NameKeys(FColName, LowCol, HighCol, IgnoreCase);
  CombSortByKeys(false, keys, Ascending, LowCol, LowRow, HighRow);
  ChangedData();
  ChangedNames();
}

void TDataTable::SortColNames(bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) {
  // This overload is case-sensitive.
  SortColNames(Ascending, false, LowCol, LowRow, HighCol, HighRow);
}

// Rows are ordered by their integer attributes. Ties keep whatever order CombSort leaves them in.
void TDataTable::SortRowAttributes(bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) {
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  // One row or none: return without announcing anything.
  if (HighRow - LowRow <= 0) return;
  auto keys = AttribKeys(FRowAtt, LowRow, HighRow);
  CombSortByKeys(true, keys, Ascending, LowRow, LowCol, HighCol);
  ChangedData();
  ChangedAttrib();
}

// Columns are ordered by their integer attributes, carrying the cells of rows LowRow..HighRow with
// them.
void TDataTable::SortColAttributes(bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) {
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  if (HighCol - LowCol <= 0) return;
  auto keys = AttribKeys(FColAtt, LowCol, HighCol);
  CombSortByKeys(false, keys, Ascending, LowCol, LowRow, HighRow);
  ChangedData();
  ChangedAttrib();
}

}  // namespace Qel_datatable
