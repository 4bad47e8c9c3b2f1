// Chebyshev (and Butterworth) recursive filters: coefficient design as a cascade of
// two-pole sections through the bilinear transform, and zero-phase filtering.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"
#include "qelnumerics/internal/exact_int.h"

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

// The analogue prototype's pole of section p (1-based) of np: on the Butterworth circle, or
// on the Chebyshev ellipse for a ripple; its mirror image below the axis is the other.
struct TPole {
  double re, im;
};

TPole PrototypePole(int32_t p, int32_t np, double ripple) {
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
  return {rp, ip};
}

// The two-pole section of a prototype pole: the bilinear transform onto a cut-off of
// 1/(2 pi), then the all-pass shift of the cut-off to fc (and, for a high-pass, mirrored).
TSection ChebSection(TPole pole, bool highPass, double fc) {
  const double pi = std::numbers::pi;
  const double rp = pole.re, ip = pole.im;
  const double t = 2.0 * std::tan(0.5);
  const double w = 2.0 * pi * fc;
  const double m = rp * rp + ip * ip;
  double d = 4.0 - 4.0 * rp * t + m * t * t;
  const double x0 = t * t / d;
  const double x1 = 2.0 * t * t / d;
  const double x2 = t * t / d;
  const double y1 = (8.0 - 2.0 * m * t * t) / d;
  const double y2 = (-4.0 - 4.0 * rp * t - m * t * t) / d;
  const double k =
      highPass ? -std::cos(w / 2.0 + 0.5) / std::cos(w / 2.0 - 0.5) : std::sin(0.5 - w / 2.0) / std::sin(0.5 + w / 2.0);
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

// ---- Exact stability of the returned recursion ----
//
// Every double is a dyadic rational, so the poles' polynomial z^n - b_1 z^(n-1) - ... - b_n
// of the coefficients actually returned is, times a power of two, a polynomial with integer
// coefficients, and its roots can be placed exactly. z = (1 + s)/(1 - s) maps the inside of
// the unit circle onto the left half-plane; the Routh array of the mapped polynomial then
// decides, in integers, whether every pole lies strictly inside. Rounding a step of that
// test in floating point would be no good: the poles that matter cluster near z = 1, where
// the step-down recursions lose all their digits.

using qelnumerics_internal::TExactInt;

// 2^Scale (z^n - b_1 z^(n-1) - ... - b_n): Coeff[j] is the coefficient of z^j.
struct TScaledPoly {
  std::vector<TExactInt> Coeff;
  int32_t Scale = 0;
};

TScaledPoly ScaledCharacteristic(const double* b, int32_t n) {
  std::vector<int64_t> mant(static_cast<size_t>(n));
  std::vector<int32_t> expo(static_cast<size_t>(n));
  int32_t lowest = 0;  // the leading 1 is 1·2^0
  for (int32_t i = 0; i < n; ++i) {
    int ex = 0;
    const double f = std::frexp(b[i], &ex);
    int64_t m = static_cast<int64_t>(std::ldexp(f, 53));  // exact: 53 bits
    int32_t e = ex - 53;
    if (m != 0) {
      const int tz = std::countr_zero(static_cast<uint64_t>(m < 0 ? -m : m));
      m >>= tz;
      e += tz;
      lowest = std::min(lowest, e);
    }
    mant[static_cast<size_t>(i)] = m;
    expo[static_cast<size_t>(i)] = e;
  }
  TScaledPoly p;
  p.Scale = -lowest;
  p.Coeff.resize(static_cast<size_t>(n) + 1);
  p.Coeff[static_cast<size_t>(n)] = TExactInt(1) << p.Scale;
  for (int32_t i = 0; i < n; ++i) {
    const size_t k = static_cast<size_t>(i);
    if (mant[k] != 0) p.Coeff[static_cast<size_t>(n - 1 - i)] = TExactInt(-mant[k]) << (expo[k] + p.Scale);
  }
  return p;
}

// q(s) = (1 - s)^n p((1 + s)/(1 - s)) = sum_j c_j (1 + s)^j (1 - s)^(n - j), by Horner's
// scheme in (1 + s)/(1 - s). q(0) = p(1) and, n being even, the leading q_n = p(-1).
std::vector<TExactInt> BilinearImage(const std::vector<TExactInt>& c) {
  const size_t n = c.size() - 1;
  std::vector<TExactInt> q(n + 1), power(n + 1);  // power: (1 - s)^k
  q[0] = c[n];
  power[0] = 1;
  for (size_t k = 1; k <= n; ++k) {
    for (size_t i = k; i >= 1; --i) q[i] += q[i - 1];
    for (size_t i = k; i >= 1; --i) power[i] -= power[i - 1];
    if (c[n - k].IsZero()) continue;
    for (size_t i = 0; i <= k; ++i) q[i] += c[n - k] * power[i];
  }
  return q;
}

// Whether every root of q lies strictly left of the imaginary axis (and q keeps its degree):
// exactly when the first column of the Routh array is positive throughout, with q_n > 0.
// The array is built fraction-free: each new row is divided by the leading entry of the row
// three above it, a division that leaves no remainder (the entries are Hurwitz minors, as
// with Bareiss elimination), which keeps the integers to a few thousand bits for 20 poles.
// Were a remainder ever left, the row would stay undivided: slower, and just as exact, for
// every divisor is a first-column entry already found positive.
bool RootsInLeftHalfPlane(std::vector<TExactInt> q) {
  const size_t n = q.size() - 1;
  if (q[n].IsZero()) return false;
  if (q[n].Sign() < 0)
    for (TExactInt& x : q) x = -x;
  std::vector<TExactInt> prev, cur, next, quotients;
  for (size_t i = 0; 2 * i <= n; ++i) prev.push_back(q[n - 2 * i]);
  for (size_t i = 0; 2 * i + 1 <= n; ++i) cur.push_back(q[n - 1 - 2 * i]);
  TExactInt divisor;
  for (size_t k = 1; k <= n; ++k) {
    if (cur.empty() || cur[0].Sign() <= 0) return false;
    if (k == n) break;
    next.assign(prev.size() - 1, TExactInt(0));
    for (size_t i = 0; i < next.size(); ++i) {
      if (i + 1 < prev.size()) next[i] = cur[0] * prev[i + 1];
      if (i + 1 < cur.size()) next[i] -= prev[0] * cur[i + 1];
    }
    if (k >= 3) {
      quotients.resize(next.size());
      bool exact = true;
      for (size_t i = 0; i < next.size() && exact; ++i) exact = DivideExactly(next[i], divisor, quotients[i]);
      if (exact) next.swap(quotients);
    }
    divisor = prev[0];
    prev.swap(cur);
    cur.swap(next);
  }
  return true;
}

// x·2^-scale, rounded once to long double precision.
long double DyadicValue(const TExactInt& x, int32_t scale) { return std::ldexp(x.ToLongDouble(), -scale); }

// ---- Whether the one recursion holds the design ----
//
// The expanded polynomials of many clustered poles are so ill-conditioned that the roundings
// of their coefficients to double precision, each within an ulp, can move the poles far: a
// stable recursion whose response is not the design's. So the returned coefficients'
// magnitude is compared with the design's own over the pass band.
//
// The design's magnitude needs no polynomial: the bilinear transform and the shift of the
// cut-off carry the analogue prototype's response over exactly, the digital frequency f
// showing the prototype's om = tan(pi f) / tan(pi fc) for a low-pass and tan(pi fc) /
// tan(pi f) for a high-pass, so om runs from 0 at the pass band's reference point to 1 at the
// cut-off. From the poles it is well-conditioned, where even a single two-pole section in
// double precision is not (at cut-offs below about 5e-8). Squared, normalised to 1 at om = 0.
long double DesignSquaredMagnitude(const std::vector<TPole>& poles, long double om) {
  long double g = 1.0L;
  for (const TPole& p : poles) {
    const long double re = p.re, im = p.im, m = re * re + im * im;
    g *= m * m / ((re * re + (om - im) * (om - im)) * (re * re + (om + im) * (om + im)));
  }
  return g;
}

// |a0 + sum a_i w^i|^2 / |1 - sum b_i w^i|^2 at w = wr + i wi (w = e^(-2 pi i f)), in
// extended precision. It rounds 2^11 times finer than the coefficients were rounded: wherever
// the evaluation loses enough to matter, the coefficients' own roundings have moved the
// response far more, and the design is refused either way.
long double RecursionSquaredMagnitude(const double* A, const double* B, int32_t n, long double wr, long double wi) {
  long double nr = A[n], ni = 0.0L, dr = -static_cast<long double>(B[n]), di = 0.0L;
  for (int32_t i = n - 1; i >= 0; --i) {
    long double t = nr * wr - ni * wi + A[i];
    ni = nr * wi + ni * wr;
    nr = t;
    t = dr * wr - di * wi + (i == 0 ? 1.0L : -static_cast<long double>(B[i]));
    di = dr * wi + di * wr;
    dr = t;
  }
  return (nr * nr + ni * ni) / (dr * dr + di * di);
}

// w = e^(-2 pi i f) at the digital frequency f where the prototype's frequency is om, from
// tan(pi f) (low-pass) or its inverse (high-pass), so that the reference points come out
// exactly as w = 1 and w = -1; om = infinity is the other end of the band.
struct TUnitPoint {
  long double wr, wi;
};

TUnitPoint PointOfPrototype(long double om, bool highPass, long double tanCut) {
  if (std::isinf(om)) return {highPass ? 1.0L : -1.0L, 0.0L};
  const long double t = highPass ? om / tanCut : om * tanCut, tt = t * t;
  return {(highPass ? tt - 1.0L : 1.0L - tt) / (1.0L + tt), -2.0L * t / (1.0L + tt)};
}

long double RecursionAt(const double* A, const double* B, int32_t n, TUnitPoint w) {
  return RecursionSquaredMagnitude(A, B, n, w.wr, w.wi);
}

// Whether the magnitude of the recursion of a0 = A[0], a_i = A[i], b_i = B[i] holds the
// design's across the whole band. In the pass band, from its reference point (om = 0) to
// the cut-off (om = 1), within 1 %, on an om grid denser towards the cut-off, where the
// ripples of a Chebyshev design crowd. In the stop band, from the cut-off to the other end
// of the band (om = infinity), within 1 dB where the design lies above -60 dB, and at
// -60 dB or below where the design does: there the numerator's many zeros at the band's end
// are ill-conditioned, and their roundings leave a floor that a deep design does not have.
// The stop band's grid runs evenly in the digital frequency, from the cut-off to the end,
// denser towards the cut-off, where the design falls fastest.
bool HeldByRecursion(const double* A, const double* B, int32_t n, const std::vector<TPole>& poles, bool highPass,
                     double fc) {
  constexpr int32_t kPassSteps = 128, kStopSteps = 512;
  constexpr long double kLow = 0.99L * 0.99L, kHigh = 1.01L * 1.01L;
  const long double pi = std::numbers::pi_v<long double>;
  const long double tanCut = std::tan(pi * fc);
  for (int32_t j = 0; j <= kPassSteps; ++j) {
    const long double om = j == kPassSteps ? 1.0 : std::sin(std::numbers::pi * j / (2 * kPassSteps));
    const long double ratio =
        RecursionAt(A, B, n, PointOfPrototype(om, highPass, tanCut)) / DesignSquaredMagnitude(poles, om);
    if (!(ratio >= kLow && ratio <= kHigh)) return false;
  }
  constexpr long double kFloor = 1e-6L;                                              // -60 dB, squared
  const long double dbLow = std::pow(10.0L, -0.1L), dbHigh = std::pow(10.0L, 0.1L);  // 1 dB, squared
  const long double end = highPass ? 0.0L : 0.5L, span = end - fc;
  for (int32_t j = 1; j <= kStopSteps; ++j) {
    const long double u = static_cast<long double>(j) / kStopSteps, f = fc + span * u * u;
    const long double tanF = std::tan(pi * f);
    const long double om =
        j == kStopSteps ? std::numeric_limits<long double>::infinity() : (highPass ? tanCut / tanF : tanF / tanCut);
    const long double design = std::isinf(om) ? 0.0L : DesignSquaredMagnitude(poles, om);
    const long double held = RecursionAt(A, B, n, PointOfPrototype(om, highPass, tanCut));
    if (design > kFloor ? !(held >= design * dbLow && held <= design * dbHigh) : !(held <= kFloor)) return false;
  }
  return true;
}

}  // namespace

void CalcChebFilterCoeffs(int32_t NPoles, bool HighPass, double CutOffFreq, double Ripple, double& a0,
                          TMatrix* Coeffs) {
  const std::string routine = "CalcChebFilterCoeffs: ";
  if (NPoles < 2) throw EQELMath2Error(routine + "NPoles must be at least 2");
  if (NPoles % 2 != 0) throw EQELMath2Error(routine + "NPoles must be even");
  if (NPoles > kMaxPoles) throw EQELMath2Error(routine + "NPoles must not exceed 20");
  if (!(Ripple >= 0.0 && Ripple <= 29.0)) throw EQELMath2Error(routine + "invalid Ripple value");
  if (!(CutOffFreq >= 0.0 && CutOffFreq <= 0.5)) throw EQELMath2Error(routine + "invalid cutoff frequency");
  if (Coeffs == nullptr) throw EQELMath2Error(routine + "missing argument");
  // At either end of the range the design's own poles lie on the unit circle.
  if (CutOffFreq == 0.0 || CutOffFreq == 0.5) throw EQELMath2Error(routine + "the filter would be unstable");
  // Between them the design is stable, and whatever fails below is the one recursion's.
  auto notHeld = [&routine] {
    return EQELMath2Error(routine + "the design cannot be held by one recursion in double precision");
  };

  std::vector<TPole> poles;
  std::array<double, kCoeffSlots> A{}, B{};
  A[2] = 1.0;
  B[2] = 1.0;
  for (int32_t p = 1; p <= NPoles / 2; ++p) {
    poles.push_back(PrototypePole(p, NPoles, Ripple));
    const TSection s = ChebSection(poles.back(), HighPass, CutOffFreq);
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
  // Decided on the b's as returned; they are the cascade's, expanded in double precision.
  for (int32_t i = 1; i <= NPoles; ++i)
    if (!std::isfinite(B[static_cast<size_t>(i)])) throw notHeld();
  const TScaledPoly characteristic = ScaledCharacteristic(&B[1], NPoles);
  std::vector<TExactInt> image = BilinearImage(characteristic.Coeff);
  // 1 - sum b_i s_i, the gain's denominator, exactly: at zero frequency (s_i = 1) for a
  // low-pass, at the Nyquist frequency (s_i = (-1)^i) for a high-pass. With many poles near
  // z = 1 it is far smaller than the b's, and a sum in double precision keeps none of it.
  const long double denominator = DyadicValue(HighPass ? image.back() : image.front(), characteristic.Scale);
  // Rounding has moved a pole onto or out of the circle.
  if (!RootsInLeftHalfPlane(std::move(image))) throw notHeld();
  // The numerator's terms a_i s_i share one sign, so its sum loses nothing.
  long double numerator = 0.0L;
  for (int32_t i = 0; i <= NPoles; ++i) {
    const long double sign = HighPass && i % 2 ? -1.0L : 1.0L;
    numerator += A[static_cast<size_t>(i)] * sign;
  }
  // A pass band so narrow that the a_i, of the order of its width to the power NPoles, have
  // cancelled to 0.
  if (!(numerator != 0.0L) || !std::isfinite(numerator)) throw notHeld();
  const long double gain = numerator / denominator;
  for (int32_t i = 0; i <= NPoles; ++i)
    A[static_cast<size_t>(i)] = static_cast<double>(A[static_cast<size_t>(i)] / gain);
  if (!HeldByRecursion(A.data(), B.data(), NPoles, poles, HighPass, CutOffFreq)) throw notHeld();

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
