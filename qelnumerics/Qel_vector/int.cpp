// Members of TIntVector alone: exact search, histogram and shifted correlation.
#include <algorithm>
#include <cstdlib>

#include "qelnumerics/Qel_vector.h"

namespace Qel_vector {

// Clamps the range with MakeValidElemRange, where 0 and 0 mean the whole vector, then returns the
// first 1-based position holding exactly value, or 0 when none does.
int32_t TIntVector::FindExact(int32_t LowElem, int32_t HighElem, int32_t value) const {
  MakeValidElemRange(LowElem, HighElem);
  for (int32_t i = LowElem; i <= HighElem; ++i)
    if (FVec[static_cast<size_t>(i - 1)] == value) return i;
  return 0;
}

bool TIntVector::Histogram(int32_t FirstElem, int32_t LastElem, int32_t FirstBin, int32_t LastBin, int32_t BinWidth,
                           TIntVector* Histo, int32_t& Underflow, int32_t& Overflow, int32_t& MaxCnt) const {
  RequireVector(Histo, "Histogram");
  if (BinWidth <= 0) BinWidth = 1;
  // The bin count is the distance between the bins divided by the width, plus one, in 64 bits so
  // that far-apart bins cannot overflow. For example, FirstBin 0, LastBin 9 and BinWidth 2 give 9
  // / 2 + 1 = 5 bins, and a count above 500 throws.
  const int64_t nb = std::llabs(int64_t{LastBin} - FirstBin) / BinWidth + 1;
  if (nb <= 0 || nb > 500)
    throw EQELVectorError(Qel_qelbase::ComponentMessage(Name() + ".Histogram", "invalid number of bins"));

  const int32_t lo = std::max(FirstElem, 1);
  const int32_t hi = std::min(LastElem, FNElem);
  // Counting into this vector itself must not read counts in place of the data.
  std::vector<int32_t> own;
  std::span<const int32_t> data;
  if (lo <= hi) data = RangeView(lo, hi);
  if (Histo == this) {
    own.assign(data.begin(), data.end());
    data = own;
  }

  // Resize and Clear come after the data is taken. When Histo is this vector, they would otherwise
  // overwrite the values being counted.
  if (Histo->NrOfElem() != nb) Histo->Resize(static_cast<int32_t>(nb));
  Histo->Clear();
  CountIntoBins(data, FirstBin, LastBin, BinWidth, nb, *Histo, Underflow, Overflow, MaxCnt);
  return true;
}

// Sums this[i] times other[i + ElemShift] with wrapping Integer arithmetic, skipping every i whose
// partner lies outside OtherVec. With shift 2, this[1] pairs with other[3].
int32_t TIntVector::Correlate(const TIntVector* OtherVec, int32_t ElemShift) const {
  RequireVector(OtherVec, "Correlate");
  int32_t s = 0;
  for (int32_t i = 1; i <= FNElem; ++i) {
    // Computed in 64 bits so that a large shift cannot overflow i + ElemShift.
    const int64_t j = int64_t{i} + ElemShift;
    if (j >= 1 && j <= OtherVec->FNElem)
      s = WrapAdd(s, WrapMul(FVec[static_cast<size_t>(i - 1)], OtherVec->FVec[static_cast<size_t>(j - 1)]));
  }
  return s;
}

}  // namespace Qel_vector
