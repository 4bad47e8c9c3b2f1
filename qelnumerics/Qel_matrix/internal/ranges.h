// Small rules that every matrix class shares: the range convention, the percentile rank
// and the progress steps of the three- and four-dimensional operations. Internal.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/plat_math.h"
#include "qelcore/Qel_qelbase.h"
#include "qelcore/Qel_univconst.h"
#include "qelnumerics/internal/elemw.h"

namespace Qel_matrix::internal {

// The range convention on a dimension: (0, 0) is the whole dimension; otherwise both
// bounds are clamped into 1..Size and put in order. A dimension of no elements gives the
// empty range 1..0.
inline void MakeValidRange(int32_t& Low, int32_t& High, int32_t Size) {
  if (Size <= 0) {
    Low = 1;
    High = 0;
    return;
  }
  if (Low == 0 && High == 0) {
    Low = 1;
    High = Size;
    return;
  }
  Low = std::clamp(Low, 1, Size);
  High = std::clamp(High, 1, Size);
  if (High < Low) std::swap(Low, High);
}

// The 0-based rank of the prob-th percentile among n values: round((n - 1) prob / 100),
// halves to even, within 0..n - 1 (prob already within 0..100).
inline int32_t PercentileRank(double prob, int64_t n) {
  const int64_t k = plat::Round(static_cast<double>(n - 1) * prob / 100);
  return static_cast<int32_t>(std::clamp<int64_t>(k, 0, n - 1));
}

// Adds 1 to ProcStat each time another hundredth of Pairs column-row pairs is done.
class TPairProgress {
 public:
  explicit TPairProgress(int64_t Pairs) : FStep(Pairs / 100 + 1) {}
  void operator()() {
    if (++FDone % FStep == 0) Qel_qelbase::AddProcStat(1);
  }

 private:
  int64_t FStep;
  int64_t FDone = 0;
};

// The running values of an edge vector: for each of Lines rows (PerRow) or columns, the
// sum of its cells (eopSum, eopMean) or its extreme, over the NCol columns of NRow cells
// (column c, 1-based, at Column(c)), cell by cell in column order. Extremes start from the
// first cell reduced, so that cells beyond the start values (+-1.7e308, which a line of no
// cells keeps) count.
template <typename TColumn>
std::vector<double> EdgeValues(Qel_qelbase::TEdgeOp Op, bool PerRow, int32_t NCol, int32_t NRow, int32_t Lines,
                               TColumn&& Column) {
  constexpr double big = static_cast<double>(Qel_univconst::uc_MaxDouble);
  const double start = Op == Qel_qelbase::eopMin ? big : Op == Qel_qelbase::eopMax ? -big : 0;
  std::vector<double> acc(static_cast<size_t>(std::max(Lines, 0)), start);
  using TCell = std::remove_cvref_t<decltype(*Column(1))>;
  if constexpr (std::is_same_v<TCell, double>) {
    if (Op == Qel_qelbase::eopSum || Op == Qel_qelbase::eopMean) {
      // Sums on the processor's vectors, each in the same order.
      std::vector<const double*> cols(static_cast<size_t>(std::max(NCol, 0)));
      for (int32_t c = 1; c <= NCol; ++c) cols[static_cast<size_t>(c - 1)] = Column(c);
      if (PerRow)
        qelnumerics_internal::elemw::AddColumns(acc.data(), cols.data(), cols.size(), static_cast<size_t>(NRow));
      else
        qelnumerics_internal::elemw::ColumnSums(cols.data(), static_cast<size_t>(NRow), cols.size(), acc.data());
      return acc;
    }
  }
  for (int32_t c = 1; c <= NCol; ++c) {
    const auto* col = Column(c);
    for (int32_t r = 0; r < NRow; ++r) {
      double& a = acc[static_cast<size_t>(PerRow ? r : c - 1)];
      const double x = col[r];
      const bool first = PerRow ? c == 1 : r == 0;
      switch (Op) {
        case Qel_qelbase::eopMin:
          a = first || x < a ? x : a;
          break;
        case Qel_qelbase::eopMax:
          a = first || x > a ? x : a;
          break;
        default:
          a += x;
          break;
      }
    }
  }
  return acc;
}

}  // namespace Qel_matrix::internal
