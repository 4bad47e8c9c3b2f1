// Small rules that every matrix class shares: the range convention, the percentile rank
// and the progress steps of the three- and four-dimensional operations. Internal.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/plat_math.h"
#include "qelcore/Qel_qelbase.h"

namespace Qel_matrix::detail {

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

}  // namespace Qel_matrix::detail
