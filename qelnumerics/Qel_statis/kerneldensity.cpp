// Qel_statis: the percentile of an index window of an array and the adaptive Gaussian
// kernel density estimate.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/plat_math.h"
#include "qelcore/Qel_univconst.h"
#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_statis.h"
#include "qelnumerics/Qel_vector.h"

namespace Qel_statis {

int32_t PercentileOfArray(Qel_qelbase::TDoubleArray& Data, double Percentile, int32_t LowIx, int32_t HighIx,
                          double& Value) {
  Value = 0;
  const int64_t high = static_cast<int64_t>(Data.size()) - 1;
  int32_t result = 0;
  if (LowIx < 0 || LowIx > high || HighIx < 0 || HighIx > high) result = -1;
  if (HighIx < LowIx) result = -3;
  if (!(Percentile >= 0 && Percentile <= 100)) result = -2;
  if (result != 0) return result;
  // Selection places the infinities but not a NaN.
  if (std::any_of(Data.begin() + LowIx, Data.begin() + HighIx + 1, [](double v) { return std::isnan(v); })) return -4;
  const int32_t n = HighIx - LowIx + 1;
  const int32_t r = static_cast<int32_t>(std::min<int64_t>(plat::Round(n * Percentile / 100), n - 1));
  Value = Qel_math1::QuickSelect(Data, LowIx + r, LowIx, HighIx);
  return 0;
}

namespace {

// The local width of every sorted value: the mean of the gaps between neighbouring
// values that both lie within Radius of it, each gap once; Radius / count when all those
// gaps are 0, Radius when no neighbour is that close. The window of values within
// Radius moves only forwards as the values grow, so one pass finds every window.
template <typename Progress>
std::vector<double> LocalWidths(const std::vector<double>& x, double Radius, Progress progress) {
  const size_t n = x.size();
  std::vector<double> w(n, Radius);
  size_t lo = 0, hi = 0;
  for (size_t i = 0; i < n; ++i) {
    while (lo < i && x[i] - x[lo] > Radius) ++lo;
    if (hi < i) hi = i;
    while (hi + 1 < n && x[hi + 1] - x[i] <= Radius) ++hi;
    // A negative radius leaves even x[i] outside its own window.
    const size_t first = std::min(lo, i), last = std::max(hi, i);
    const size_t count = x[i] - x[first] <= Radius && x[last] - x[i] <= Radius ? last - first : 0;
    if (count > 0) {
      const double gaps = x[last] - x[first];
      w[i] = gaps > 0 ? gaps / static_cast<double>(count) : Radius / static_cast<double>(count);
    }
    progress();
  }
  return w;
}

}  // namespace

void EstimateProbDensity(Qel_vector::TVector* Data, Qel_vector::TVector* Density, double Low, double High,
                         double Smooth, double Radius, int32_t N, int32_t& IxMin, int32_t& IxMax,
                         const Qel_qelbase::TFeedbackProc& FeedBack) {
  IxMin = IxMax = 1;
  if (Data == nullptr || Density == nullptr) return;
  // A NaN cannot be sorted and an infinity has no width or kernel.
  for (int32_t i = 1; i <= Data->NrOfElem(); ++i)
    if (!std::isfinite(Data->GetVal(i))) return;
  N = std::clamp(N, 10, 10000);
  if (Smooth <= 0) Smooth = 1;

  Data->SortElems(true, 1, Data->NrOfElem());
  std::vector<double> x;
  Data->CopyToArray(x, 1, Data->NrOfElem());
  const size_t n = x.size();

  // Progress over all steps, values and grid points, so that the last call reports 100.
  const double allSteps = static_cast<double>(n) + N + 1;
  double step = 0;
  auto progress = [&] {
    step += 1;
    if (FeedBack) FeedBack(nullptr, step, step / allSteps * 100);
  };

  const std::vector<double> w = LocalWidths(x, Radius, progress);
  std::vector<double> h(n);
  for (size_t i = 0; i < n; ++i) {
    h[i] = std::fabs(Smooth * w[i]);
    if (h[i] == 0) h[i] = Smooth;
  }

  Density->Resize(N + 1);
  const long double scale = Qel_univconst::uc_sqrt2pitom1 / static_cast<long double>(n);
  double largest = 0, smallest = static_cast<double>(Qel_univconst::uc_MaxDouble);
  for (int32_t j = 0; j <= N; ++j) {
    const double t = Low + j * (High - Low) / N;
    long double sum = 0;
    for (size_t i = 0; i < n; ++i) {
      const double u = (t - x[i]) / h[i];
      sum += std::exp(-0.5 * u * u) / h[i];
    }
    const double d = static_cast<double>(scale * sum);
    Density->SetVal(j + 1, d);
    if (d > largest) largest = d, IxMax = j + 1;
    if (d < smallest) smallest = d, IxMin = j + 1;
    progress();
  }
}

}  // namespace Qel_statis
