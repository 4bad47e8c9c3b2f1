// TDataTable: copies of values between the table and arrays, and of contents, states and
// blocks between tables.
#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "qelnumerics/Qel_datatable.h"
#include "qelnumerics/Qel_datatable/internal/detail.h"
#include "qelnumerics/Qel_matrix.h"

using namespace plat;
using namespace Qel_datatable::internal;
using Qel_qelbase::TDouble2DArray;
using Qel_qelbase::TDoubleArray;
using Qel_qelbase::TInt2DArray;

namespace Qel_datatable {

// ---- Between the table and arrays ------------------------------------------------------

int32_t TDataTable::CopyDataColumnToArray(int32_t Col, TDoubleArray& DstArray) const {
  // An invalid column returns -1 and leaves DstArray as it was.
  if (!ColInTable(Col)) return -1;
  const auto values = NumericData->ColumnData(Col);
  // Whatever length ColumnData yields, the resize leaves exactly FNrOfRows entries. It pads with
  // zeros or cuts off the tail: 3 values in a 5-row table give [a, b, c, 0, 0].
  DstArray.assign(values.begin(), values.end());
  DstArray.resize(static_cast<size_t>(FNrOfRows), 0.0);
  return 0;
}

int32_t TDataTable::CopyDataColumnFromArray(int32_t Col, std::span<const double> SrcArray) {
  if (!ColInTable(Col)) return -1;
  // Only the overlap is written. A 10-element span into a 4-row table fills rows 1..4, while a
  // 2-element span fills rows 1..2 and leaves rows 3..4 as they were.
  const auto n = static_cast<int32_t>(std::min<size_t>(SrcArray.size(), static_cast<size_t>(FNrOfRows)));
  // Spans are 0-based and table rows 1-based, hence r - 1.
  for (int32_t r = 1; r <= n; ++r) NumericData->SetVal(Col, r, SrcArray[static_cast<size_t>(r - 1)]);
  return 0;
}

int32_t TDataTable::CopyDataRowToArray(int32_t Row, TDoubleArray& DstArray) const {
  if (!RowInTable(Row)) return -1;
  DstArray.resize(static_cast<size_t>(FNrOfCols));
  // StoredValue rather than GetElem, so a categorical column gives its unrounded stored values.
  for (int32_t c = 1; c <= FNrOfCols; ++c) DstArray[static_cast<size_t>(c - 1)] = StoredValue(c, Row);
  return 0;
}

int32_t TDataTable::CopyDataRowFromArray(int32_t Row, std::span<const double> SrcArray) {
  if (!RowInTable(Row)) return -1;
  // Same overlap rule as for columns: extra array entries are ignored, and missing ones leave the
  // row's remaining cells unchanged.
  const auto n = static_cast<int32_t>(std::min<size_t>(SrcArray.size(), static_cast<size_t>(FNrOfCols)));
  for (int32_t c = 1; c <= n; ++c) NumericData->SetVal(c, Row, SrcArray[static_cast<size_t>(c - 1)]);
  return 0;
}

void TDataTable::CopyDataToArray(TDouble2DArray& DstArray) const {
  // The outer array is indexed by column and each inner array by row. Former contents are
  // replaced, and each column is padded with zeros to FNrOfRows.
  DstArray.resize(static_cast<size_t>(FNrOfCols));
  for (int32_t c = 1; c <= FNrOfCols; ++c) {
    auto& column = DstArray[static_cast<size_t>(c - 1)];
    const auto values = NumericData->ColumnData(c);
    column.assign(values.begin(), values.end());
    column.resize(static_cast<size_t>(FNrOfRows), 0.0);
  }
}

template <typename T>
int32_t TDataTable::CopyOverlapFromArray(const std::vector<std::vector<T>>& SrcArray) {
  // An empty outer array writes nothing.
  if (SrcArray.empty()) return -1;
  const size_t rows = std::min(SrcArray.front().size(), static_cast<size_t>(FNrOfRows));
  const size_t cols = std::min(SrcArray.size(), static_cast<size_t>(FNrOfCols));
  for (size_t c = 0; c < cols; ++c) {
    const auto& column = SrcArray[c];
    const size_t n = std::min(rows, column.size());
    for (size_t r = 0; r < n; ++r)
      NumericData->SetVal(static_cast<int32_t>(c) + 1, static_cast<int32_t>(r) + 1, static_cast<double>(column[r]));
  }
  // Returns 0 only for an exact shape match. Otherwise it returns -1 although the overlap has been
  // written: a 3x5 table fed 3 columns of 4 gets rows 1..4 written and returns -1.
  const bool sameSize = SrcArray.size() == static_cast<size_t>(FNrOfCols) &&
                        std::all_of(SrcArray.begin(), SrcArray.end(), [this](const std::vector<T>& column) {
                          return column.size() == static_cast<size_t>(FNrOfRows);
                        });
  return sameSize ? 0 : -1;
}

int32_t TDataTable::CopyDataFromArray(const TDouble2DArray& SrcArray) { return CopyOverlapFromArray(SrcArray); }
// Integer elements are converted to double by CopyOverlapFromArray.
int32_t TDataTable::CopyDataFromArray(const TInt2DArray& SrcArray) { return CopyOverlapFromArray(SrcArray); }

// ---- Between tables --------------------------------------------------------------------

void TDataTable::CopyContentsFrom(const TDataTable* ExtTab) {
  // A null source changes nothing and fires no event.
  if (!ExtTab) return;
  // The old size is kept for the OnResize call in the closing step.
  const int32_t oldCols = FNrOfCols;
  const int32_t oldRows = FNrOfRows;
  RunThenClose(
      [&] {
        // The five table events are restored when this object is destroyed at the end of the body,
        // so the closing step fires each one exactly once. OnResize is not among them.
        const TSilencedTableEvents quiet(*this);
        // From here the loops run over the source's column and row counts, so every index below is
        // valid in both tables.
        Resize(ExtTab->FNrOfCols, ExtTab->FNrOfRows);
        // As it stands: the source's comment may have been read from a file.
        FComment = ExtTab->FComment;
        for (int32_t c = 1; c <= FNrOfCols; ++c) {
          const auto i = static_cast<size_t>(c - 1);
          SetColName(c, ExtTab->FColName[i]);
          SetColAttrib(c, ExtTab->FColAtt[i]);
          // Every slot, also those a column of another scale keeps out of sight: the
          // setter would not store them, and the copy would not be one.
          FVType[i] = ExtTab->FVType[i];
        }
        {
          // GetElem rounds a categorical source column, so categorical cells arrive rounded to
          // whole numbers.
          TMatrixHandlerPause pause(*this);
          for (int32_t c = 1; c <= FNrOfCols; ++c)
            for (int32_t r = 1; r <= FNrOfRows; ++r) NumericData->SetVal(c, r, ExtTab->GetElem(c, r));
        }
        for (int32_t r = 1; r <= FNrOfRows; ++r) {
          const auto i = static_cast<size_t>(r - 1);
          SetRowName(r, ExtTab->FRowName[i]);
          SetRowAttrib(r, ExtTab->FRowAtt[i]);
        }
        // After the Resize both state arrays hold cols*rows bytes, so the raw copy fits exactly.
        std::copy(ExtTab->FCState.begin(), ExtTab->FCState.end(), FCState.begin());
      },
      [&] {
        ChangedData();
        ChangedCellStates();
        ChangedSetup();
        ChangedNames();
        ChangedAttrib();
        if (OnResize) OnResize(this, oldCols, oldRows, FNrOfCols, FNrOfRows);
      });
}

bool TDataTable::CopyCellStatesFrom(const TDataTable* ExtTab) {
  // Only tables of identical shape qualify; otherwise it returns false and nothing changes.
  if (!ExtTab || ExtTab->FNrOfCols != FNrOfCols || ExtTab->FNrOfRows != FNrOfRows) return false;
  std::copy(ExtTab->FCState.begin(), ExtTab->FCState.end(), FCState.begin());
  ChangedCellStates();
  return true;
}

void TDataTable::CopyFrom(const TDataTable* ExtTab, int32_t SourceColLo, int32_t SourceRowLo, int32_t SourceColHi,
                          int32_t SourceRowHi, int32_t DestCol, int32_t DestRow) {
  if (!ExtTab) return;
  // Each bound is clamped into the source and the pair ordered: ColLo 0 and ColHi 99 in a 5-column
  // source become 1..5, and 4..2 becomes 2..4.
  SourceColLo = std::clamp(SourceColLo, 1, ExtTab->FNrOfCols);
  SourceColHi = std::clamp(SourceColHi, 1, ExtTab->FNrOfCols);
  SourceRowLo = std::clamp(SourceRowLo, 1, ExtTab->FNrOfRows);
  SourceRowHi = std::clamp(SourceRowHi, 1, ExtTab->FNrOfRows);
  if (SourceColHi < SourceColLo) std::swap(SourceColLo, SourceColHi);
  if (SourceRowHi < SourceRowLo) std::swap(SourceRowLo, SourceRowHi);
  RunThenClose(
      [&] {
        const TSilencedTableEvents quiet(*this);
        // Only the source cells whose targets lie in this table (64 bits: the offsets
        // may be anything the caller passes).
        const int64_t dc = int64_t{DestCol} - SourceColLo;
        const int64_t dr = int64_t{DestRow} - SourceRowLo;
        // These four bounds intersect the source block with the cells whose targets exist. Source
        // columns 2..6 with DestCol 5 in an 8-column table give dc 3, cLo max(2, -2) = 2 and cHi
        // min(6, 5) = 5, so columns 2..5 land on 5..8.
        const int64_t cLo64 = std::max<int64_t>(SourceColLo, 1 - dc);
        const int64_t cHi64 = std::min<int64_t>(SourceColHi, FNrOfCols - dc);
        const int64_t rLo64 = std::max<int64_t>(SourceRowLo, 1 - dr);
        const int64_t rHi64 = std::min<int64_t>(SourceRowHi, FNrOfRows - dr);
        // No overlap returns early, yet the closing notifications still fire.
        if (cLo64 > cHi64 || rLo64 > rHi64) return;
        // Non-empty, so inside the source's block: all four fit 32 bits.
        const auto cLo = static_cast<int32_t>(cLo64), cHi = static_cast<int32_t>(cHi64);
        const auto rLo = static_cast<int32_t>(rLo64), rHi = static_cast<int32_t>(rHi64);
        // SetElem and SetCellState bounds-check each cell, and their own events are silenced by
        // quiet.
        const auto put = [&](int32_t c, int32_t r, double Value, uint8_t State) {
          SetElem(static_cast<int32_t>(c + dc), static_cast<int32_t>(r + dr), Value);
          SetCellState(static_cast<int32_t>(c + dc), static_cast<int32_t>(r + dr), State);
        };
        // From another table the cells are read straight, with GetElem rounding categorical source
        // columns.
        if (ExtTab != this) {
          for (int32_t c = cLo; c <= cHi; ++c)
            for (int32_t r = rLo; r <= rHi; ++r) put(c, r, ExtTab->GetElem(c, r), ExtTab->GetCellState(c, r));
          return;
        }
        // Within one table the block may overlap its target: read it all before writing.
        std::vector<double> values;
        std::vector<uint8_t> states;
        values.reserve(static_cast<size_t>(cHi - cLo + 1) * static_cast<size_t>(rHi - rLo + 1));
        states.reserve(values.capacity());
        for (int32_t c = cLo; c <= cHi; ++c)
          for (int32_t r = rLo; r <= rHi; ++r) {
            values.push_back(GetElem(c, r));
            states.push_back(GetCellState(c, r));
          }
        // k walks the snapshot in the same column-then-row order in which it was filled.
        size_t k = 0;
        for (int32_t c = cLo; c <= cHi; ++c)
          for (int32_t r = rLo; r <= rHi; ++r, ++k) put(c, r, values[k], states[k]);
      },
      [&] {
        ChangedData();
        ChangedCellStates();
      });
}

}  // namespace Qel_datatable
