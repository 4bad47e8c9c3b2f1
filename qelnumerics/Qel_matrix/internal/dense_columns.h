// Operations on the column-major cells of a dense matrix, written once for the Double
// matrix and the Integer matrix. Col(c) gives the first cell of column c (1-based); the
// callers check their windows and fire their own events.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_vector/algorithms.h"

namespace Qel_matrix::internal {

// Comb-sorts rows LowRow..HighRow by column SortColIx; each exchange is repeated in the other
// columns of LowCol..HighCol and reported to Exchanged(r1, r2). When nobody listens
// (Report false) the same exchanges are made on (key, row) pairs, without a branch on the
// comparison, and each other column is then gathered once in the final order.
template <typename T, typename FCol, typename FExchanged>
void SortRowsByColumn(FCol&& Col, int32_t SortColIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                      int32_t HighRow, bool Report, FExchanged&& Exchanged) {
  std::span<T> keys(Col(SortColIx) + (LowRow - 1), static_cast<size_t>(HighRow - LowRow + 1));
  if (!Report) {
    struct TPair {
      T Key;
      int32_t Row;
    };
    const size_t n = keys.size();
    std::vector<TPair> pairs(n);
    for (size_t i = 0; i < n; ++i) pairs[i] = {keys[i], static_cast<int32_t>(i)};
    if (n >= 2) {
      size_t gap = n - 1;
      bool exchanged;
      do {
        gap = std::max<size_t>(1, static_cast<size_t>(static_cast<double>(gap) / 1.3));
        exchanged = false;
        TPair* lo = pairs.data();
        TPair* hi = lo + gap;
        for (size_t i = 0, len = n - gap; i < len; ++i) {
          const TPair a = lo[i], b = hi[i];
          const bool ex = Ascending ? a.Key > b.Key : a.Key < b.Key;
          lo[i] = ex ? b : a;
          hi[i] = ex ? a : b;
          exchanged |= ex;
        }
      } while (gap > 1 || exchanged);
    }
    for (size_t i = 0; i < n; ++i) keys[i] = pairs[i].Key;
    std::vector<T> gathered(n);
    for (int32_t c = LowCol; c <= HighCol; ++c) {
      if (c == SortColIx) continue;
      T* col = Col(c) + (LowRow - 1);
      for (size_t i = 0; i < n; ++i) gathered[i] = col[pairs[i].Row];
      std::copy(gathered.begin(), gathered.end(), col);
    }
    return;
  }
  Qel_vector::CombSort(keys, Ascending, [&](size_t i, size_t j) {
    const int32_t r1 = LowRow + static_cast<int32_t>(i);
    const int32_t r2 = LowRow + static_cast<int32_t>(j);
    for (int32_t c = LowCol; c <= HighCol; ++c)
      if (c != SortColIx) std::swap(Col(c)[r1 - 1], Col(c)[r2 - 1]);
    Exchanged(r1, r2);
  });
}

// Comb-sorts columns LowCol..HighCol by row SortRowIx; each exchange swaps rows
// LowRow..HighRow of the two columns (and the key, when it lies outside them) and is
// reported to Exchanged(c1, c2).
template <typename T, typename FCol, typename FExchanged>
void SortColumnsByRow(FCol&& Col, int32_t SortRowIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                      int32_t HighRow, FExchanged&& Exchanged) {
  std::vector<T> keys(static_cast<size_t>(HighCol - LowCol + 1));
  for (int32_t c = LowCol; c <= HighCol; ++c) keys[static_cast<size_t>(c - LowCol)] = Col(c)[SortRowIx - 1];
  const bool keyInside = SortRowIx >= LowRow && SortRowIx <= HighRow;
  Qel_vector::CombSort(std::span<T>(keys), Ascending, [&](size_t i, size_t j) {
    const int32_t c1 = LowCol + static_cast<int32_t>(i);
    const int32_t c2 = LowCol + static_cast<int32_t>(j);
    std::swap_ranges(Col(c1) + (LowRow - 1), Col(c1) + HighRow, Col(c2) + (LowRow - 1));
    if (!keyInside) std::swap(Col(c1)[SortRowIx - 1], Col(c2)[SortRowIx - 1]);
    Exchanged(c1, c2);
  });
}

template <typename FCol>
void MirrorColumns(FCol&& Col, int32_t NCol, int32_t NRow) {
  for (int32_t c = 1; c <= NCol / 2; ++c) std::swap_ranges(Col(c), Col(c) + NRow, Col(NCol + 1 - c));
}

template <typename FCol>
void MirrorRows(FCol&& Col, int32_t NCol, int32_t NRow) {
  for (int32_t c = 1; c <= NCol; ++c) std::reverse(Col(c), Col(c) + NRow);
}

// Result[c - 1][r - 1] := cell > Threshold; the number of such cells.
template <typename FCol>
int32_t DichotomizeColumns(FCol&& Col, int32_t NCol, int32_t NRow, double Threshold,
                           Qel_qelbase::TBool2DArray& Result) {
  Result.assign(static_cast<size_t>(NCol), Qel_qelbase::TBoolArray(static_cast<size_t>(NRow)));
  int32_t count = 0;
  for (int32_t c = 1; c <= NCol; ++c) {
    auto& dest = Result[static_cast<size_t>(c - 1)];
    const auto* col = Col(c);
    for (int32_t r = 0; r < NRow; ++r) {
      const bool above = col[r] > Threshold;
      dest[static_cast<size_t>(r)] = above;
      count += above;
    }
  }
  return count;
}

}  // namespace Qel_matrix::internal
