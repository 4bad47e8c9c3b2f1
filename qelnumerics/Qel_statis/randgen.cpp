// Qel_statis: TRandGen, random numbers of a tabulated distribution.
#include <algorithm>
#include <cmath>
#include <new>

#include "platform/plat_random.h"
#include "qelcore/Qel_univconst.h"
#include "qelnumerics/Qel_statis.h"

namespace Qel_statis {

namespace {

// SetResolution clamps the bin count to the range set by these two bounds.
constexpr int32_t MinResolution = 10;
constexpr int32_t MaxResolution = 4000;

}  // namespace

// Starts with every bin at height 1, which is uniform. An allocation failure becomes
// EQELStatisError.
TRandGen::TRandGen(plat::TComponent* AOwner) : plat::TComponent(AOwner) {
  try {
    FDistVec.assign(static_cast<size_t>(FResolution), 1.0);
  } catch (const std::bad_alloc&) {
    throw EQELStatisError(Qel_qelbase::ComponentMessage(this, "not enough memory on heap"));
  }
}

TRandGen::~TRandGen() = default;

// The new all-ones table is built before the swap, so a failed allocation leaves the old table and
// FResolution unchanged. A successful call discards every earlier height.
void TRandGen::SetResolution(int32_t Count) {
  Count = std::clamp(Count, MinResolution, MaxResolution);
  try {
    std::vector<double> table(static_cast<size_t>(Count), 1.0);
    FDistVec.swap(table);
  } catch (const std::bad_alloc&) {
    throw EQELStatisError(Qel_qelbase::ComponentMessage(this, "not enough memory"));
  }
  FResolution = Count;
}

double TRandGen::GetProbability(int32_t Idx) const {
  return Idx >= 1 && Idx <= FResolution ? FDistVec[static_cast<size_t>(Idx - 1)] : 0.0;
}

// Indexes outside 1..FResolution are ignored, and heights are clamped into [0, 1].
void TRandGen::SetProbability(int32_t Idx, double Value) {
  if (Idx < 1 || Idx > FResolution) return;
  if (Value < 0) Value = 0;
  if (Value > 1) Value = 1;
  FDistVec[static_cast<size_t>(Idx - 1)] = Value;
}

// Returns the lower edge of bin ix; for example, borders 0 and 10 with 10 bins give 2 for ix = 3.
double TRandGen::GetLambda(int32_t ix) const {
  if (ix <= 0) return FLowBorder;
  if (ix > FResolution) return FHighBorder;
  return FLowBorder + (ix - 1) * (FHighBorder - FLowBorder) / FResolution;
}

// Inverse of GetLambda, returning the 1-based bin. With borders 0 and 10 and 10 bins, 2.5 gives
// bin 3, and the upper border itself gives FResolution + 1.
int32_t TRandGen::IndexOfLambda(double Lambda) const {
  if (Lambda < FLowBorder) return 0;
  if (Lambda > FHighBorder) return FResolution + 1;
  // A NaN fails both comparisons above, so it is caught here.
  if (std::isnan(Lambda)) return 0;
  if (FHighBorder == FLowBorder) return 1;  // Lambda lies on both borders
  double q = std::floor((Lambda - FLowBorder) * FResolution / (FHighBorder - FLowBorder));
  if (!std::isfinite(q)) {
    // The differences overflowed a Double; the extended range holds them.
    const long double L = FLowBorder;
    q = static_cast<double>(std::floor((Lambda - L) * FResolution / (FHighBorder - L)));
  }
  // Lambda lies between the borders, so q is in 0..Resolution; the clamp only guards the
  // conversion.
  return static_cast<int32_t>(std::clamp(q, 0.0, static_cast<double>(FResolution))) + 1;
}

// Rejection sampling: a uniform bin b and offset u are drawn, the height is interpolated linearly
// towards the next bin, and the point is kept with that probability. After MaxDraws rejections it
// throws.
double TRandGen::GetRandNum() {
  int32_t b = 1;
  double u = 0;
  bool accepted = false;
  for (int32_t draw = 0; draw < MaxDraws && !accepted; ++draw) {
    b = plat::Random(FResolution) + 1;
    u = plat::Random();
    const double hb = FDistVec[static_cast<size_t>(b - 1)];
    // The last bin falls linearly to 0 at the upper border.
    const double v = b == FResolution ? hb * (1 - u) : hb + u * (FDistVec[static_cast<size_t>(b)] - hb);
    // A height of 1 or more accepts without a third draw.
    accepted = v >= 1 || plat::Random() < v;
  }
  if (!accepted) {
    const bool allZero = std::all_of(FDistVec.begin(), FDistVec.end(), [](double h) { return h == 0; });
    throw EQELStatisError(Qel_qelbase::ComponentMessage(
        this, allZero ? "all probabilities are 0" : "no number accepted in 100001 draws"));
  }
  // The value lies at fraction u inside bin b; for example, borders 0 and 10, 10 bins, b = 3 and u
  // = 0.5 give 2.5.
  return FLowBorder + (b - 1 + u) * (FHighBorder - FLowBorder) / FResolution;
}

// Maps the smallest height to 0 and the largest to 1, so heights 2, 4, 6 become 0, 0.5, 1. A
// constant table is left as it is.
void TRandGen::Normalize() {
  const double big = static_cast<double>(Qel_univconst::uc_MaxReal);
  double lo = big, hi = -big;
  for (double h : FDistVec) {
    if (h < lo) lo = h;
    if (h > hi) hi = h;
  }
  if (hi == lo) return;
  for (double& h : FDistVec) h = (h - lo) / (hi - lo);
}

// Scales the heights so that the largest becomes 1. Returns false, changing nothing, when the
// largest is 0.
bool TRandGen::Standardize() {
  double hi = -static_cast<double>(Qel_univconst::uc_MaxReal);
  for (double h : FDistVec)
    if (h > hi) hi = h;
  if (hi == 0) return false;
  for (double& h : FDistVec) h /= hi;
  return true;
}

// Each bin takes the shape's value at its lower edge.
template <typename Shape>
void TRandGen::FillFromShape(Shape shape) {
  for (int32_t i = 1; i <= FResolution; ++i) FDistVec[static_cast<size_t>(i - 1)] = shape(GetLambda(i));
}

// Uses an unscaled Gaussian, with peak 1 at m.
void TRandGen::NormalDistri(double m, double s) {
  FillFromShape([m, s](double x) { return std::exp(-(x - m) * (x - m) / (2 * s * s)); });
}

void TRandGen::tDistri(int32_t df) {
  FillFromShape([df](double x) { return tDistriDensity(x, df); });
}

void TRandGen::Chi2Distri(int32_t df) {
  // Negative x gets height 0.
  FillFromShape([df](double x) { return x < 0 ? 0.0 : Chi2DistriDensity(x, df); });
}

void TRandGen::FDistri(int32_t df1, int32_t df2) {
  FillFromShape([df1, df2](double x) { return x <= 0 ? 0.0 : FDistriDensity(x, df1, df2); });
}

void TRandGen::WeibullDistri(double beta, double eta) {
  FillFromShape([beta, eta](double x) { return WeibullDensity(x, beta, eta); });
}

void TRandGen::UniformDistri() { std::fill(FDistVec.begin(), FDistVec.end(), 1.0); }

}  // namespace Qel_statis
