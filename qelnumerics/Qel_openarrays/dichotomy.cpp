#include "qelnumerics/Qel_openarrays/dichotomy.h"

#include <algorithm>
#include <cmath>

#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_openarrays/internal/detail.h"
#include "qelnumerics/internal/scaled.h"

namespace Qel_openarrays {

using namespace internal;

namespace {

// Lo and Hi become the first two distinct values; the result tells whether no third
// value follows. For all equal elements Lo = Hi and the result is TRUE.
template <class T>
bool FirstTwoValues(const std::vector<T>& Data, T& Lo, T& Hi) {
  Lo = Data[0];
  Hi = Data[0];
  size_t i = 1;
  while (i < Data.size() && Data[i] == Lo) ++i;
  if (i == Data.size()) return true;
  Hi = Data[i];
  for (++i; i < Data.size(); ++i)
    if (Data[i] != Lo && Data[i] != Hi) return false;
  return true;
}

template <class T, class Pred>
int32_t Dichotomize(const std::vector<std::vector<T>>& Data, TBool2DArray& Res, Pred pred) {
  const Shape<2> s = ShapeOf(Data);
  if (AnyZero(s)) return -1;
  auto op = [&pred](T v) { return plat::Boolean(pred(v)); };
  MapInto(Res, s, op, Data);
  return 0;
}

}  // namespace

bool IsDichotomous(const TDoubleArray& Data, double& Lo, double& Hi) {
  Lo = 0;
  Hi = 0;
  if (Data.size() < 2) return false;
  const bool result = FirstTwoValues(Data, Lo, Hi);
  if (Lo == Hi) return false;
  if (Lo > Hi) Qel_math1::ExChange(Lo, Hi);
  return result;
}

bool IsDichotomous(const TIntArray& Data, int32_t& Lo, int32_t& Hi) {
  Lo = 0;
  Hi = 0;
  if (Data.size() < 2) return false;
  const bool result = FirstTwoValues(Data, Lo, Hi);
  if (Hi < Lo) Qel_math1::ExChange(Lo, Hi);
  return result;
}

int32_t DichotomizeArray(const TDouble2DArray& Data, double Threshold, TBool2DArray& Res) {
  return Dichotomize(Data, Res, [Threshold](double v) { return v > Threshold; });
}
int32_t DichotomizeArray(const TDouble2DArray& Data, double Low, double High, TBool2DArray& Res) {
  if (Low > High) Qel_math1::ExChange(Low, High);
  return Dichotomize(Data, Res, [Low, High](double v) { return Low <= v && v <= High; });
}
int32_t DichotomizeArray(const TInt2DArray& Data, int32_t Threshold, TBool2DArray& Res) {
  return Dichotomize(Data, Res, [Threshold](int32_t v) { return v > Threshold; });
}
int32_t DichotomizeArray(const TInt2DArray& Data, int32_t Low, int32_t High, TBool2DArray& Res) {
  if (Low > High) Qel_math1::ExChange(Low, High);
  return Dichotomize(Data, Res, [Low, High](int32_t v) { return Low <= v && v <= High; });
}

int32_t DiscretizeArray(TDouble2DArray& Data, int32_t NLevels, double LowThresh, double HighThresh, double LowVal,
                        double HighVal) {
  int32_t status = 0;
  if (NLevels < 3) status = -1;
  if (LowThresh >= HighThresh) status = -2;
  if (status != 0) return status;
  const Shape<2> s = ShapeOf(Data);
  if (AnyZero(s)) return 0;
  // The thresholds and the cells are moved by the power of two that brings the larger
  // threshold to [1, 2), the values by the one of the larger value, and each level moved back
  // once: a range wider than the largest Double fits there, and one among the subnormal
  // numbers keeps its bin width (which would round to whole units of the smallest
  // subnormal, or to 0). Moving by a power of two is exact, so that other ranges get the
  // plain bits.
  const auto exponent = [](double a, double b) {
    const double top = std::max(std::fabs(a), std::fabs(b));
    return qelnumerics_internal::scaled::ExponentOf(top);
  };
  const int et = exponent(LowThresh, HighThresh), ev = exponent(LowVal, HighVal);
  const double lowT = std::ldexp(LowThresh, -et), lowV = std::ldexp(LowVal, -ev);
  const double w = (std::ldexp(HighThresh, -et) - lowT) / (NLevels - 2);
  const double d = (std::ldexp(HighVal, -ev) - lowV) / (NLevels - 1);
  UpdateInPlace(Data, s, [=](double x) {
    if (x <= LowThresh) return LowVal;
    if (x >= HighThresh) return HighVal;
    return std::ldexp(lowV + d * (std::floor((std::ldexp(x, -et) - lowT) / w) + 1), ev);
  });
  return 0;
}

}  // namespace Qel_openarrays
