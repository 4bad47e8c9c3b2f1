// TDataTable: keeping states and headers in step while the matrix sorts.
#include <algorithm>
#include <utility>

#include "qelnumerics/Qel_datatable.h"

using namespace plat;

namespace Qel_datatable {

void TDataTable::ExchangeDuringSort(TObject*, uint8_t ExchgWhat, int32_t index1, int32_t index2, int32_t first,
                                    int32_t last) {
  if (ExchgWhat == 1) {
    if (ColInTable(index1) && ColInTable(index2)) {
      const auto i1 = static_cast<size_t>(index1 - 1);
      const auto i2 = static_cast<size_t>(index2 - 1);
      if (FSortIncludeHd) {
        std::swap(FColAtt[i1], FColAtt[i2]);
        std::swap(FVType[i1], FVType[i2]);
        std::swap(FColName[i1], FColName[i2]);
      }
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
    for (int32_t c = std::max(first, 1); c <= std::min(last, FNrOfCols); ++c)
      std::swap(FCState[CellIndex(c, index1)], FCState[CellIndex(c, index2)]);
  }
  if (OnSortExchange) OnSortExchange(this, ExchgWhat, index1, index2, first, last);
}

}  // namespace Qel_datatable
