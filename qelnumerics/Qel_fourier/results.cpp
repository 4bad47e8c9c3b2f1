// TFastFourier: construction, points, weights and the spectrum accessors.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <new>

#include "platform/plat_math.h"
#include "qelcore/Qel_univconst.h"
#include "qelnumerics/Qel_fourier.h"
#include "qelnumerics/internal/scaled.h"

namespace Qel_fourier {

using Qel_qelbase::ComponentMessage;

namespace {
// Largest record SetNumData accepts: 2^23 points, each stored as two doubles (real, imaginary).
constexpr int32_t kMaxPoints = 1 << 23;
}

TFastFourier::TFastFourier(plat::TComponent* AOwner) : plat::TComponent(AOwner) {
  SetNumData(256);
  // SetNumData leaves the new weights at 0, so they are set to 1 here; each later SetNumData
  // zeroes them again.
  std::fill(FUserWgt.begin(), FUserWgt.end(), 1.0);
}

TFastFourier::~TFastFourier() = default;

void TFastFourier::SetNumData(int32_t n) {
  // n & (n - 1) is nonzero whenever n has more than one bit set. For example, 12 & 11 = 8 is
  // rejected, while 16 & 15 = 0 is accepted.
  if (n < 1 || n > kMaxPoints || (n & (n - 1)) != 0)
    throw EQELFourierError(ComponentMessage(this, "data length must be power of 2"));
  try {
    // Both vectors are built before either member is swapped, so a failed allocation leaves the
    // old data, weights and FNumData untouched. FData holds the points interleaved: real at even
    // slots, imaginary at odd ones.
    std::vector<double> data(2 * static_cast<size_t>(n), 0.0);
    std::vector<double> weights(static_cast<size_t>(n), 0.0);
    FData.swap(data);
    FUserWgt.swap(weights);
  } catch (const std::bad_alloc&) {
    throw EQELFourierError(ComponentMessage(this, "not enough memory on heap"));
  }
  // Reached only after both allocations succeed; the new record is all zeros and any cached
  // extremes are stale.
  FNumData = n;
  MaxValuesValid = false;
}

// A record whose length was changed from outside cannot be transformed or read safely.
void TFastFourier::CheckData() const {
  if (!DataIntact()) throw EQELFourierError(ComponentMessage(this, "data length must be power of 2"));
}

double TFastFourier::GetRealVal(int32_t ix) const {
  // Callers index from 1. An out-of-range index or a damaged record yields 0 rather than an
  // exception.
  return ix >= 1 && ix <= FNumData && DataIntact() ? Re(ix - 1) : 0.0;
}

double TFastFourier::GetImagVal(int32_t ix) const {
  return ix >= 1 && ix <= FNumData && DataIntact() ? Im(ix - 1) : 0.0;
}

void TFastFourier::SetRealVal(int32_t ix, double v) {
  // Out-of-range writes and writes to a damaged record are dropped silently.
  if (ix < 1 || ix > FNumData || !DataIntact()) return;
  FData[2 * static_cast<size_t>(ix - 1)] = v;
  MaxValuesValid = false;
}

void TFastFourier::SetImagVal(int32_t ix, double v) {
  if (ix < 1 || ix > FNumData || !DataIntact()) return;
  FData[2 * static_cast<size_t>(ix - 1) + 1] = v;
  MaxValuesValid = false;
}

double TFastFourier::GetWgtVal(int32_t ix) const {
  // Bounded by the weight vector's own size, not FNumData, and independent of DataIntact.
  return ix >= 1 && ix <= static_cast<int32_t>(FUserWgt.size()) ? FUserWgt[static_cast<size_t>(ix - 1)] : 0.0;
}

void TFastFourier::SetWgtVal(int32_t ix, double v) {
  if (ix >= 1 && ix <= static_cast<int32_t>(FUserWgt.size())) FUserWgt[static_cast<size_t>(ix - 1)] = v;
}

void TFastFourier::Clear() {
  std::fill(FData.begin(), FData.end(), 0.0);
  MaxValuesValid = false;
}

void TFastFourier::ClearReal() {
  // Even slots hold the real parts, so the loop steps by 2 from 0; ClearImag starts at 1.
  for (size_t i = 0; i < FData.size(); i += 2) FData[i] = 0.0;
  MaxValuesValid = false;
}

void TFastFourier::ClearImag() {
  for (size_t i = 1; i < FData.size(); i += 2) FData[i] = 0.0;
  MaxValuesValid = false;
}

double TFastFourier::FreqOfLine(int32_t ix, double SampleTime) const {
  if (ix < 1 || ix > FNumData / 2) return 0.0;
  return ix / (SampleTime * FNumData);
}

int32_t TFastFourier::LineOfFreq(double f, double SampleTime) const {
  const double x = FNumData * f * SampleTime;
  // Compared before rounding, so that NaN and huge values never reach the conversion.
  if (!(x >= 0.5 && x <= FNumData / 2 + 0.5)) return 0;
  const int64_t line = plat::Round(x);
  // The range is checked again after rounding, so whichever way plat::Round treats halves, the
  // result is in 1..n/2 or is 0.
  return line >= 1 && line <= FNumData / 2 ? static_cast<int32_t>(line) : 0;
}

// n·power of line l: the Nyquist line is a single point.
double TFastFourier::LinePower(int32_t l) const {
  const double p = Re(l) * Re(l) + Im(l) * Im(l);
  if (l == 0 || 2 * l == FNumData) return p;
  const int32_t r = FNumData - l;
  return p + (Re(r) * Re(r) + Im(r) * Im(r));
}

// n·magnitude of line l.
// The root of the sum of squares, whose squares leave the range for lines beyond 2^+-511:
// taken then of the parts moved by a power of two (scaled::Norm), the plain bits otherwise.
double TFastFourier::LineMagnitude(int32_t l) const {
  if (l == 0 || 2 * l == FNumData) {
    const double parts[2] = {Re(l), Im(l)};
    return qelnumerics_internal::scaled::Norm(parts, 2);
  }
  const int32_t r = FNumData - l;
  // Adds line l to the complex conjugate of its mirror n − l.
  const double parts[2] = {Re(l) + Re(r), Im(l) - Im(r)};
  return qelnumerics_internal::scaled::Norm(parts, 2);
}

double TFastFourier::GetPowerSpec(int32_t ix) const {
  if (ix < 0 || ix > FNumData / 2 || !DataIntact()) return 0.0;
  const double p = LinePower(ix);
  // When the plain sum is usable, the n-scaled power only needs dividing by n.
  if (qelnumerics_internal::scaled::Fits(p)) return p / FNumData;
  // Squares that left the range (lines beyond 2^+-511): the same sums of the parts moved by
  // a power of two, the power moved back after the division.
  const bool pair = ix != 0 && 2 * ix != FNumData;
  const int32_t r = FNumData - ix;
  double parts[4] = {Re(ix), Im(ix), pair ? Re(r) : 0.0, pair ? Im(r) : 0.0};
  const int e = qelnumerics_internal::scaled::Exponent(parts, 4);
  for (double& x : parts) x = std::ldexp(x, -e);
  // Parts moved by 2^-e square to values moved by 2^-2e, so the result is shifted back by 2e after
  // the division. Unused mirror slots are 0 and add nothing.
  const double moved = (parts[0] * parts[0] + parts[1] * parts[1]) + (parts[2] * parts[2] + parts[3] * parts[3]);
  return std::ldexp(moved / FNumData, 2 * e);
}

double TFastFourier::GetMagnitude(int32_t ix) const {
  if (ix < 0 || ix > FNumData / 2 || !DataIntact()) return 0.0;
  return LineMagnitude(ix) / FNumData;
}

double TFastFourier::GetPhase(int32_t ix) const {
  if (ix < 1 || ix > FNumData / 2 || !DataIntact()) return 0.0;
  const double re = Re(ix), im = Im(ix);
  // atan covers only (−π/2, π/2). re = 0 is handled apart to avoid dividing by zero, and there 0 +
  // 0i gives −π/2.
  if (re == 0.0) return im > 0.0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
  return std::atan(im / re);
}

double TFastFourier::GetFSerCos(int32_t m) const {
  if (m < 0 || m > FNumData / 2 || !DataIntact()) return 0.0;
  if (m == 0 || 2 * m == FNumData) return Re(m) / FNumData;
  // At the Nyquist line, m and n − m coincide, so the point is taken once.
  return (Re(m) + Re(FNumData - m)) / FNumData;
}

double TFastFourier::GetFSerSin(int32_t m) const {
  if (m < 1 || m > FNumData / 2 || !DataIntact()) return 0.0;
  // At the Nyquist line, m = n − m, so the difference is 0.
  return (Im(m) - Im(FNumData - m)) / FNumData;
}

double TFastFourier::RMS(int32_t FirstIx, int32_t LastIx) const {
  if (!DataIntact()) return 0.0;
  const int32_t h = FNumData / 2;
  FirstIx = std::clamp(FirstIx, 0, h);
  LastIx = std::clamp(LastIx, 0, h);
  if (FirstIx > LastIx) std::swap(FirstIx, LastIx);
  double sum = 0.0;
  for (int32_t l = FirstIx; l <= LastIx; ++l) sum += LinePower(l);
  return std::sqrt(sum) / FNumData;
}

void TFastFourier::UpdateExtremes() const {
  // Unlike the accessors, a damaged record throws here through CheckData.
  if (MaxValuesValid) return;
  CheckData();
  const double big = static_cast<double>(Qel_univconst::uc_MaxDouble);
  FMaxReal = -big, FMinReal = big, FMaxImag = -big, FMinImag = big;
  for (int32_t k = 0; k < FNumData; ++k) {
    FMaxReal = std::max(FMaxReal, Re(k));
    FMinReal = std::min(FMinReal, Re(k));
    FMaxImag = std::max(FMaxImag, Im(k));
    FMinImag = std::min(FMinImag, Im(k));
  }
  const int32_t h = FNumData / 2;
  double maxPower = 0.0, maxMagni = 0.0;
  for (int32_t l = 1; l < h; ++l) maxPower = std::max(maxPower, LinePower(l));
  for (int32_t l = 1; l <= h; ++l) maxMagni = std::max(maxMagni, LineMagnitude(l));
  FMaxPower = maxPower / FNumData;
  FMaxMagni = maxMagni / FNumData;
  // Set last, so a throw from CheckData leaves the cache marked stale.
  MaxValuesValid = true;
}

double TFastFourier::GetMaxPower() const {
  UpdateExtremes();
  return FMaxPower;
}
double TFastFourier::GetMaxMagni() const {
  UpdateExtremes();
  return FMaxMagni;
}
double TFastFourier::GetMaxReal() const {
  UpdateExtremes();
  return FMaxReal;
}
double TFastFourier::GetMaxImag() const {
  UpdateExtremes();
  return FMaxImag;
}
double TFastFourier::GetMinReal() const {
  UpdateExtremes();
  return FMinReal;
}
double TFastFourier::GetMinImag() const {
  UpdateExtremes();
  return FMinImag;
}

}  // namespace Qel_fourier
