// Chebyshev (and Butterworth) recursive filters: coefficient design as a cascade of
// two-pole sections through the bilinear transform, and zero-phase filtering.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"

namespace Qel_math2 {

using Qel_matrix::TMatrix;
using Qel_vector::TVector;

namespace {

// The design's arrays hold the cascade polynomial of up to 20 poles (two leading slots).
constexpr int32_t kMaxPoles = 20;
constexpr size_t kCoeffSlots = kMaxPoles + 3;

struct TSection {
  double a0, a1, a2, b1, b2;
};

// Section p (1-based) of np poles.
TSection ChebSection(int32_t p, int32_t np, bool highPass, double fc, double ripple) {
  const double pi = std::numbers::pi;
  double rp = -std::cos(pi / (2.0 * np) + (p - 1) * pi / np);
  double ip = std::sin(pi / (2.0 * np) + (p - 1) * pi / np);
  if (ripple != 0.0) {
    // Warps the Butterworth circle onto the Chebyshev ellipse.
    const double r = 100.0 / (100.0 - ripple);
    const double es = std::sqrt(r * r - 1.0);
    const double vx = std::log(1.0 / es + std::sqrt(1.0 / (es * es) + 1.0)) / np;
    double kx = std::log(1.0 / es + std::sqrt(1.0 / (es * es) - 1.0)) / np;
    kx = (std::exp(kx) + std::exp(-kx)) / 2.0;
    rp = rp * ((std::exp(vx) - std::exp(-vx)) / 2.0) / kx;
    ip = ip * ((std::exp(vx) + std::exp(-vx)) / 2.0) / kx;
  }
  const double t = 2.0 * std::tan(0.5);
  const double w = 2.0 * pi * fc;
  const double m = rp * rp + ip * ip;
  double d = 4.0 - 4.0 * rp * t + m * t * t;
  const double x0 = t * t / d;
  const double x1 = 2.0 * t * t / d;
  const double x2 = t * t / d;
  const double y1 = (8.0 - 2.0 * m * t * t) / d;
  const double y2 = (-4.0 - 4.0 * rp * t - m * t * t) / d;
  const double k = highPass ? -std::cos(w / 2.0 + 0.5) / std::cos(w / 2.0 - 0.5)
                            : std::sin(0.5 - w / 2.0) / std::sin(0.5 + w / 2.0);
  d = 1.0 + y1 * k - y2 * k * k;
  TSection s;
  s.a0 = (x0 - x1 * k + x2 * k * k) / d;
  s.a1 = (-2.0 * x0 * k + x1 + x1 * k * k - 2.0 * x2 * k) / d;
  s.a2 = (x0 * k * k - x1 * k + x2) / d;
  s.b1 = (2.0 * k + y1 + y1 * k * k - 2.0 * y2 * k) / d;
  s.b2 = (-k * k - y1 * k + y2) / d;
  if (highPass) {
    s.a1 = -s.a1;
    s.b1 = -s.b1;
  }
  return s;
}

// Whether every root of z^n - b[1] z^(n-1) - ... - b[n] lies strictly inside the unit
// circle, by the Schur-Cohn step-down: the polynomial is stable exactly when each
// reflection coefficient met while lowering its degree has a magnitude below 1.
bool RecursionIsStable(const double* b, int32_t n) {
  std::vector<double> a(static_cast<size_t>(n) + 1), lower(a.size());
  for (int32_t i = 1; i <= n; ++i) a[static_cast<size_t>(i)] = -b[i];
  for (int32_t m = n; m >= 1; --m) {
    const double k = a[static_cast<size_t>(m)];
    if (!(std::fabs(k) < 1.0)) return false;
    const double scale = 1.0 - k * k;
    for (int32_t i = 1; i < m; ++i)
      lower[static_cast<size_t>(i)] = (a[static_cast<size_t>(i)] - k * a[static_cast<size_t>(m - i)]) / scale;
    std::copy(lower.begin() + 1, lower.begin() + m, a.begin() + 1);
  }
  return true;
}

}  // namespace

void CalcChebFilterCoeffs(int32_t NPoles, bool HighPass, double CutOffFreq, double Ripple, double& a0,
                          TMatrix* Coeffs) {
  const std::string routine = "CalcChebFilterCoeffs: ";
  if (NPoles % 2 != 0) throw EQELMath2Error(routine + "NPoles must be even");
  if (NPoles > kMaxPoles) throw EQELMath2Error(routine + "NPoles must not exceed 20");
  if (!(Ripple >= 0.0 && Ripple <= 29.0)) throw EQELMath2Error(routine + "invalid Ripple value");
  if (!(CutOffFreq >= 0.0 && CutOffFreq <= 0.5)) throw EQELMath2Error(routine + "invalid cutoff frequency");
  if (Coeffs == nullptr) throw EQELMath2Error(routine + "missing argument");

  std::array<double, kCoeffSlots> A{}, B{};
  A[2] = 1.0;
  B[2] = 1.0;
  for (int32_t p = 1; p <= NPoles / 2; ++p) {
    const TSection s = ChebSection(p, NPoles, HighPass, CutOffFreq, Ripple);
    const std::array<double, kCoeffSlots> TA = A, TB = B;
    for (size_t i = 2; i < kCoeffSlots; ++i) {
      A[i] = s.a0 * TA[i] + s.a1 * TA[i - 1] + s.a2 * TA[i - 2];
      B[i] = TB[i] - s.b1 * TB[i - 1] - s.b2 * TB[i - 2];
    }
  }
  B[2] = 0.0;
  for (size_t i = 0; i + 2 < kCoeffSlots; ++i) {
    A[i] = A[i + 2];
    B[i] = -B[i + 2];
  }
  // Unity gain at zero frequency (low-pass) or at the Nyquist frequency (high-pass).
  double sa = 0.0, sb = 0.0;
  for (size_t i = 0; i + 2 < kCoeffSlots; ++i) {
    const double sign = HighPass && i % 2 ? -1.0 : 1.0;
    sa += A[i] * sign;
    sb += B[i] * sign;
  }
  const double gain = sa / (1.0 - sb);
  for (size_t i = 0; i + 2 < kCoeffSlots; ++i) A[i] /= gain;
  // Many poles at a low cut-off cluster near z = 1, where the rounding of the expanded
  // cascade moves some of them out of the circle.
  if (!RecursionIsStable(B.data(), NPoles)) throw EQELMath2Error(routine + "the filter would be unstable");

  a0 = A[0];
  Coeffs->Resize(2, NPoles);
  for (int32_t i = 1; i <= NPoles; ++i) {
    Coeffs->SetVal(1, i, A[static_cast<size_t>(i)]);
    Coeffs->SetVal(2, i, B[static_cast<size_t>(i)]);
  }
}

void ChebychevFilter(const TVector* SourceVec, int32_t FirstElem, int32_t LastElem, TVector* DestVec, double a0,
                     const TMatrix* Coeffs) {
  if (SourceVec == nullptr || DestVec == nullptr || Coeffs == nullptr)
    throw EQELMath2Error("ChebychevFilter: SourceVec, DestVec and/or coefficient matrix is undefined");
  const int32_t count = SourceVec->NrOfElem();
  FirstElem = std::clamp(FirstElem, 1, count);
  LastElem = std::clamp(LastElem, 1, count);
  if (FirstElem > LastElem) std::swap(FirstElem, LastElem);

  const int32_t np = Coeffs->NrOfRows();
  const int32_t m = np + 1;
  const int32_t L = LastElem + 2 * m;
  std::vector<double> a(static_cast<size_t>(np) + 1), b(static_cast<size_t>(np) + 1);
  for (int32_t r = 1; r <= np; ++r) {
    a[static_cast<size_t>(r)] = Coeffs->GetVal(1, r);
    b[static_cast<size_t>(r)] = Coeffs->GetVal(2, r);
  }
  // Source, F and G indexed from 1 with zeros outside, padded by np + m slots on both
  // sides so that every read in the recursions stays inside the arrays.
  const int32_t pad = np + m;
  std::vector<double> x(static_cast<size_t>(L + 2 * pad + 1), 0.0);
  for (int32_t p = 1; p <= count && p <= L; ++p) x[static_cast<size_t>(p + pad)] = SourceVec->GetVal(p);
  std::vector<double> F(x.size(), 0.0), G(x.size(), 0.0);
  auto at = [pad](std::vector<double>& v, int32_t k) -> double& { return v[static_cast<size_t>(k + pad)]; };

  for (int32_t k = 1; k <= L; ++k) {
    double s = a0 * at(x, k - m);
    for (int32_t r = 1; r <= np; ++r)
      s += a[static_cast<size_t>(r)] * at(x, k - r - m) + b[static_cast<size_t>(r)] * at(F, k - r);
    at(F, k) = s;
  }
  for (int32_t k = L; k >= 1; --k) {
    double s = a0 * at(F, k);
    for (int32_t r = 1; r <= np; ++r)
      s += a[static_cast<size_t>(r)] * at(F, k + r) + b[static_cast<size_t>(r)] * at(G, k + r);
    at(G, k) = s;
  }
  for (int32_t i = FirstElem; i <= LastElem; ++i) DestVec->SetVal(i, at(G, i + m));
}

}  // namespace Qel_math2
