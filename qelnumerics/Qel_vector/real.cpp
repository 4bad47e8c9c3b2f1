// Members of TVector alone: length scaling, random fills, whole-vector transformations,
// histogram, shifted correlation and numerical integration.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/plat_random.h"
#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_vector.h"
#include "qelnumerics/internal/moments.h"

namespace Qel_vector {

using namespace plat;

// Multiplies every element by x divided by the present Euclidean length, so the length becomes x.
// For example, (3, 4) with length 5 and x = 10 gives factor 2 and (6, 8). A zero or NaN length
// leaves the vector as it is.
void TVector::SetVecLeng(double x) {
  const double leng = CalcVecLeng();
  if (!(leng > 0)) return;
  const double factor = x / leng;
  for (double& v : FVec) v *= factor;
  Changed();
}

void TVector::FillRandomUniform(double RangeLow, double RangeHigh) {
  const double span = RangeHigh - RangeLow;
  // Each element is RangeLow plus Random() times the span, so a reversed range gives values below
  // RangeLow.
  for (double& v : FVec) v = RangeLow + Random() * span;
  FIsEmpty = false;
  Changed();
}

void TVector::FillRandomGauss(double Mean, double StdDev) {
  for (double& v : FVec) v = Qel_math1::GRandom() * StdDev + Mean;
  FIsEmpty = false;
  Changed();
}

void TVector::Standardize(double& mean, double& stddev) {
  double variance;
  // Mean and variance are taken over the whole vector. Spread then gives the mean and deviation
  // that are returned.
  MeanVar(0, 0, mean, variance);
  // The deviation right wherever it is a finite Double, though the variance overflows or
  // falls below the normal range (qelnumerics_internal::Spread), and the standardised values
  // the same at every scale.
  const qelnumerics_internal::TSpread sp = qelnumerics_internal::Spread(
      FVec.size(), [this](size_t i) { return FVec[i]; }, mean, variance);
  mean = sp.Mean;
  stddev = sp.Deviation;
  // Values are rewritten only for a positive deviation, so a constant vector keeps its values
  // while its mean and deviation are still returned.
  if (sp.MovedDeviation > 0)
    for (double& v : FVec) v = sp.Standardized(v);
}

void TVector::QNormalize(double RefQuant, double& Median, double& QuantDiff) {
  // Two full percentiles, each with its own sorted copy, so that ProcStat sees both sorts.
  Median = Percentile(50, 0, 0);
  // For example, median 10 and RefQuant percentile 14 give QuantDiff 4, so a value 18 becomes 2. A
  // zero difference leaves the data untouched.
  QuantDiff = std::fabs(Median - Percentile(RefQuant, 0, 0));
  if (QuantDiff > 0)
    for (double& v : FVec) v = (v - Median) / QuantDiff;
}

double TVector::MeanCenter() {
  double mean, variance;
  MeanVar(0, 0, mean, variance);
  // Subtracts the whole-vector mean from each element and returns that mean.
  for (double& v : FVec) v -= mean;
  return mean;
}

bool TVector::Histogram(int32_t FirstElem, int32_t LastElem, double FirstBin, double LastBin, double BinWidth,
                        TIntVector* Histo, int32_t& Underflow, int32_t& Overflow, int32_t& MaxCnt) const {
  RequireVector(Histo, "Histogram");
  // HistogramBinCount caps the count at 500; a count of 0 returns false before Histo is touched.
  const int32_t nb = HistogramBinCount(FirstBin, LastBin, BinWidth, 500);
  if (nb == 0) return false;
  if (Histo->NrOfElem() != nb) Histo->Resize(nb);
  Histo->Clear();
  const int32_t lo = std::max(FirstElem, 1);
  const int32_t hi = std::min(LastElem, FNElem);
  std::span<const double> data;
  // An empty or inverted clipped range gives an empty span, so every bin stays at zero.
  if (lo <= hi) data = RangeView(lo, hi);
  CountIntoBins(data, FirstBin, LastBin, BinWidth, int64_t{nb}, *Histo, Underflow, Overflow, MaxCnt);
  return true;
}

double TVector::Correlate(const TVector* OtherVec, int32_t ElemShift) const {
  RequireVector(OtherVec, "Correlate");
  // i runs only where both i and i - ElemShift are valid positions. With 5 elements each and shift
  // 2, lo = 3 and hi = min(5, 7) = 5, pairing (3,1), (4,2) and (5,3). Fewer than two pairs return
  // 0.
  const int64_t lo = std::max<int64_t>(1, int64_t{ElemShift} + 1);
  const int64_t hi = std::min<int64_t>(FNElem, int64_t{OtherVec->FNElem} + ElemShift);
  if (hi - lo + 1 < 2) return 0;
  double s = 0;
  for (int64_t i = lo; i <= hi; ++i)
    s += FVec[static_cast<size_t>(i - 1)] * OtherVec->FVec[static_cast<size_t>(i - ElemShift - 1)];
  return s;
}

double TVector::Integrate(double BoundLow, double BoundHigh, TIntegMethod Method) const {
  if (std::isnan(BoundLow) || std::isnan(BoundHigh)) return std::numeric_limits<double>::quiet_NaN();
  if (Method != imSimple && Method != imTrapezoidal && Method != imSimpson) return 0;
  // The bounds are abscissae in element positions 1..FNElem. Each is clamped into that range, and
  // the bounds are put in order.
  const double top = FNElem;
  BoundLow = std::clamp(BoundLow, 1.0, top);
  BoundHigh = std::clamp(BoundHigh, 1.0, top);
  if (BoundHigh < BoundLow) std::swap(BoundLow, BoundHigh);
  const double w = BoundHigh - BoundLow;
  // The first and last whole positions inside the bounds: bounds 1.5 and 4.2 give i1 = 2 and i2 =
  // 4.
  const auto i1 = static_cast<int32_t>(std::ceil(BoundLow));
  const auto i2 = static_cast<int32_t>(std::floor(BoundHigh));
  auto e = [this](int32_t k) { return FVec[static_cast<size_t>(k - 1)]; };
  // The samples' polygon at abscissa a, within the interval [k, k + 1].
  auto at = [&](int32_t k, double a) { return e(k) + (e(k + 1) - e(k)) * (a - k); };

  // For example, bounds 2.3 and 2.7 give i1 = 3 and i2 = 2, so only the polygon inside [2, 3] is
  // used.
  if (i2 < i1) {  // both bounds inside one interval
    if (Method == imSimple) return w * (e(i2) + e(i1)) / 2;
    return w * (at(i2, BoundLow) + at(i2, BoundHigh)) / 2;
  }

  if (Method == imSimple) {
    double s = 0;
    for (int32_t k = i1; k <= i2; ++k) s += e(k);
    // imSimple is the mean of the samples at whole positions, times the width.
    return w * s / (i2 - i1 + 1);
  }

  double ends = 0;
  // The partial intervals beyond i1 and i2 are added as trapezoids under the polygon.
  if (const double left = i1 - BoundLow; left > 0) ends += left * (at(i1 - 1, BoundLow) + e(i1)) / 2;
  if (const double right = BoundHigh - i2; right > 0) ends += right * (e(i2) + at(i2, BoundHigh)) / 2;

  const int32_t m = i2 - i1;
  // With one whole interval, Simpson has too few points and takes the trapezoid sum.
  if (Method == imTrapezoidal || m == 1) {
    double s = 0;
    for (int32_t k = i1; k < i2; ++k) s += (e(k) + e(k + 1)) / 2;
    return ends + s;
  }
  // m = 2, 3 and 4 use the closed rules over three, four and five points. Larger m uses an
  // extended rule whose end weights 3/8, 7/6 and 23/24, taken twice, sum to 5 in place of five
  // unit weights.
  switch (m) {
    case 0:
      return ends;
    case 2:
      return ends + (e(i1) + 4 * e(i1 + 1) + e(i1 + 2)) / 3;
    case 3:
      return ends + 3.0 / 8 * (e(i1) + 3 * e(i1 + 1) + 3 * e(i1 + 2) + e(i1 + 3));
    case 4:
      return ends + 2.0 / 45 * (7 * e(i1) + 32 * e(i1 + 1) + 12 * e(i1 + 2) + 32 * e(i1 + 3) + 7 * e(i1 + 4));
    default: {
      double s = 3.0 / 8 * (e(i1) + e(i2)) + 7.0 / 6 * (e(i1 + 1) + e(i2 - 1)) + 23.0 / 24 * (e(i1 + 2) + e(i2 - 2));
      for (int32_t k = i1 + 3; k <= i2 - 3; ++k) s += e(k);
      return ends + s;
    }
  }
}

}  // namespace Qel_vector
