// Smoothing windows, Savitzky-Golay derivatives, windowed-sinc kernels and the moving
// kernel filter.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_vector.h"

namespace Qel_math2 {

using Qel_qelbase::TDoubleArray;
using Qel_vector::TVector;

namespace {

// The messages of one window routine, after "<routine>: ".
struct TWindowTexts {
  // Message used when the clamped range does not exceed the window length.
  const char* range;
  const char* lengthRange;
  const char* oddLength;
};

constexpr TWindowTexts kSmoothTexts{"specified range for smoothing is smaller than the length of the smoothing windows",
                                    "length of smoothing window is out of range",
                                    "length of smoothing window must be odd"};
constexpr TWindowTexts kPolyTexts{"specified range for smoothing is smaller than the length of the polynomial",
                                  "length of polynomial is out of range", "length of polynomial must be odd"};
constexpr TWindowTexts kDerivTexts{"specified range for calculation is smaller than the length of the polynomial",
                                   "length of polynomial is out of range", "length of polynomial must be odd"};

// Every message takes the form "<routine>: <reason>", thrown as EQELMath2Error.
[[noreturn]] void Fail(const char* routine, const std::string& reason) {
  throw EQELMath2Error(std::string(routine) + ": " + reason);
}

// Clamps both bounds into 1..count and orders them.
void ClampRange(const TVector* v, int32_t& first, int32_t& last) {
  const int32_t count = v->NrOfElem();
  first = std::clamp(first, 1, count);
  last = std::clamp(last, 1, count);
  if (first > last) std::swap(first, last);
}

// The common frame: checks, then value(x, h) for every full window, where x points at the
// centre sample of a copy of the source range; then the edges and the closing event.
template <typename TValue>
void SmoothWindow(const char* routine, const TWindowTexts& texts, int32_t minLength, int32_t maxLength,
                  const TVector* SourceVec, int32_t first, int32_t last, TVector* DestVec, int32_t w, TValue value) {
  if (SourceVec == nullptr || DestVec == nullptr) Fail(routine, "either SourceVec or DestVec is undefined");
  ClampRange(SourceVec, first, last);
  // The range check runs before the length checks, and it needs n = last - first + 1 to exceed w,
  // so w = 5 needs at least six samples.
  if (last - first < w) Fail(routine, texts.range);
  if (w < minLength || w > maxLength) Fail(routine, texts.lengthRange);
  if (w % 2 == 0) Fail(routine, texts.oddLength);
  // h is the half-width: w = 5 gives h = 2, the two samples on each side of the centre.
  const int32_t h = (w - 1) / 2;
  const int32_t n = last - first + 1;
  TDoubleArray x;
  SourceVec->CopyToArray(x, first, last);
  // Only centres with h samples on both sides are computed, and results are stored from DestVec
  // element 1, not from first. With n = 10 and h = 2, i runs 2..7 and fills elements 3..8.
  for (int32_t i = h; i < n - h; ++i) DestVec->SetVal(i + 1, value(x.data() + i, h));
  // Each edge is padded with the nearest full-window value. In the example, elements 1 and 2 copy
  // element 3, and elements 9 and 10 copy element 8.
  const double head = DestVec->GetVal(h + 1);
  for (int32_t i = 1; i <= h; ++i) DestVec->SetVal(i, head);
  const double tail = DestVec->GetVal(n - h);
  for (int32_t i = n - h + 1; i <= n; ++i) DestVec->SetVal(i, tail);
  DestVec->Changed();
}

// The largest int32_t, so the moving averages and the median check only a lower bound on the
// window length.
constexpr int32_t kNoUpperLimit = 0x7fffffff;

// (x_0·c_0 + Σ (x_j + x_−j)·c_j) / norm with the Savitzky-Golay row for 2h + 1.
double GolayValue(const int32_t (&table)[11][14], const double* x, int32_t h) {
  // Row h - 2 serves windows 5 (h = 2) to 25 (h = 12), the 11 rows. row[0] is the divisor, row[1]
  // the centre weight, and row[j + 1] the weight shared by the samples at offsets +j and -j.
  const int32_t* row = table[h - 2];
  double s = x[0] * row[1];
  for (int32_t j = 1; j <= h; ++j) s += (x[j] + x[-j]) * row[j + 1];
  return s / row[0];
}

// Low-pass kernel of n weights (n ≥ 0).
TDoubleArray SincLowPass(int32_t n, double f, int32_t windowType) {
  TDoubleArray k(static_cast<size_t>(std::max(n, 0)));
  f = std::clamp(f, 0.0, 0.5);
  // m is the 1-based centre of the kernel: n = 5 gives m = 3, and n = 4 also gives m = 3.
  const int32_t m = n / 2 + 1;
  const double twoPiF = 2.0 * std::numbers::pi * f;
  for (int32_t i = 1; i <= n; ++i) {
    // At the centre, sin(2πf x)/x is replaced by its limit 2πf, which avoids dividing 0 by 0.
    double v = i == m ? twoPiF : std::sin(twoPiF * (i - m)) / (i - m);
    // Window type 1 applies the Hamming weights and type 2 the Blackman weights. Any other value
    // leaves the truncated sinc unweighted.
    const double a = 2.0 * std::numbers::pi * i / (n + 1);
    if (windowType == 1)
      v *= 0.54 - 0.46 * std::cos(a);
    else if (windowType == 2)
      v *= 0.42 - 0.5 * std::cos(a) + 0.08 * std::cos(2.0 * a);
    k[static_cast<size_t>(i - 1)] = v;
  }
  double s = 0.0;
  for (double v : k) s += v;
  // Scaling to a sum of 1 gives unit gain at zero frequency. With f clamped to 0 every weight is
  // 0, the sum is 0, and the kernel stays all zeros.
  if (s != 0.0)
    for (double& v : k) v /= s;
  return k;
}

// Spectral inversion: every weight negated, 1 added at the centre.
void Invert(TDoubleArray& k) {
  for (double& v : k) v = -v;
  // Zero-based index size/2 is the same sample as the 1-based centre m for both odd and even n. A
  // low-pass summing to 1 thus becomes a high-pass summing to 0.
  if (!k.empty()) k[k.size() / 2] += 1.0;
}

TDoubleArray SincHighPass(int32_t n, double f, int32_t windowType) {
  TDoubleArray k = SincLowPass(n, f, windowType);
  Invert(k);
  return k;
}

TDoubleArray SincBandStop(int32_t n, double f1, double f2, int32_t windowType) {
  // The band-stop kernel is the sum of a low-pass at the lower frequency and a high-pass at the
  // higher one, so the order in which f1 and f2 are given does not matter.
  TDoubleArray k = SincLowPass(n, std::min(f1, f2), windowType);
  const TDoubleArray hp = SincHighPass(n, std::max(f1, f2), windowType);
  for (size_t i = 0; i < k.size(); ++i) k[i] += hp[i];
  return k;
}

TDoubleArray SincBandPass(int32_t n, double f1, double f2, int32_t windowType) {
  // The band-pass kernel is the spectral inverse of the band-stop kernel over the same pair of
  // frequencies.
  TDoubleArray k = SincBandStop(n, f1, f2, windowType);
  Invert(k);
  return k;
}

void StoreKernel(const char* routine, int32_t n, const TDoubleArray& k, TVector* Kernel) {
  if (Kernel == nullptr) Fail(routine, "missing argument");
  // The kernel is resized to n first. For n ≤ 0 the copy loop does not run, matching the empty
  // array SincLowPass returns.
  Kernel->SetVecSize(n);
  for (int32_t i = 1; i <= n; ++i) Kernel->SetVal(i, k[static_cast<size_t>(i - 1)]);
}

}  // namespace

// ---- Window smoothing and derivatives ----

void MovingAverageSmooth(const TVector* SourceVec, int32_t FirstElem, int32_t LastElem, TVector* DestVec,
                         int32_t WindowLength) {
  SmoothWindow("MovingAverageSmooth", kSmoothTexts, 3, kNoUpperLimit, SourceVec, FirstElem, LastElem, DestVec,
               WindowLength, [w = WindowLength](const double* x, int32_t h) {
                 double s = 0.0;
                 for (int32_t j = -h; j <= h; ++j) s += x[j];
                 // This is the plain mean of the w samples, since the window spans -h..h.
                 return s / w;
               });
}

void MovingMedianSmooth(const TVector* SourceVec, int32_t FirstElem, int32_t LastElem, TVector* DestVec,
                        int32_t WindowLength) {
  TDoubleArray window;
  SmoothWindow("MovingMedianSmooth", kSmoothTexts, 3, kNoUpperLimit, SourceVec, FirstElem, LastElem, DestVec,
               WindowLength, [&window](const double* x, int32_t h) {
                 // An odd count: the median is the middle order statistic.
                 window.assign(x - h, x + h + 1);
                 // nth_element places the h-th smallest of the 2h + 1 values at index h. The
                 // window buffer is reused from call to call.
                 std::nth_element(window.begin(), window.begin() + h, window.end());
                 return window[static_cast<size_t>(h)];
               });
}

void WeightedAverageSmooth(const TVector* SourceVec, int32_t FirstElem, int32_t LastElem, TVector* DestVec,
                           int32_t WindowLength) {
  const double w1 = WindowLength + 1.0;
  SmoothWindow("WeightedAverageSmooth", kSmoothTexts, 3, kNoUpperLimit, SourceVec, FirstElem, LastElem, DestVec,
               WindowLength, [w1](const double* x, int32_t h) {
                 // The weights are triangular, h + 1 at the centre down to 1 at the ends. They sum
                 // to (h + 1)² = ((w + 1)/2)², hence the factor 4/(w + 1)². For w = 5 the weights
                 // are 1, 2, 3, 2, 1, summing to 9.
                 double s = x[0] * (h + 1);
                 for (int32_t j = 1; j <= h; ++j) s += (x[j] + x[-j]) * (h - j + 1);
                 return s * 4.0 / (w1 * w1);
               });
}

void PolynomialSmooth(const TVector* SourceVec, int32_t FirstElem, int32_t LastElem, TVector* DestVec,
                      int32_t WindowLength) {
  // The Savitzky-Golay variants accept only odd windows from 5 to 25, the span the table rows
  // cover.
  SmoothWindow("PolynomialSmooth", kPolyTexts, 5, 25, SourceVec, FirstElem, LastElem, DestVec, WindowLength,
               [](const double* x, int32_t h) { return GolayValue(GolayPoly, x, h); });
}

void SecondDeriv(const TVector* SourceVec, int32_t FirstElem, int32_t LastElem, TVector* DestVec,
                 int32_t WindowLength) {
  SmoothWindow("SecondDeriv", kPolyTexts, 5, 25, SourceVec, FirstElem, LastElem, DestVec, WindowLength,
               [](const double* x, int32_t h) { return GolayValue(Golay2ndDeriv, x, h); });
}

void FirstDeriv(const TVector* SourceVec, int32_t FirstElem, int32_t LastElem, TVector* DestVec, int32_t WindowLength) {
  SmoothWindow("FirstDeriv", kDerivTexts, 5, 25, SourceVec, FirstElem, LastElem, DestVec, WindowLength,
               [](const double* x, int32_t h) {
                 double s = 0.0;
                 for (int32_t j = -h; j <= h; ++j) s += j * x[j];
                 // The divisor is the sum of j² over -h..h, which gives the least-squares slope
                 // per sample step. For h = 2 it is 2·3·5/3 = 10 = 4 + 1 + 0 + 1 + 4.
                 return s / (h * (h + 1) * (2 * h + 1) / 3);
               });
}

// ---- Windowed-sinc kernels ----

void CalcSincLPKernel(int32_t NumWeights, double CutOffFreq, int32_t WindowType, TVector* Kernel) {
  StoreKernel("CalcSincLPKernel", NumWeights, SincLowPass(NumWeights, CutOffFreq, WindowType), Kernel);
}
// The array overloads skip the null check and the resize and simply take the kernel as computed.
void CalcSincLPKernel(int32_t NumWeights, double CutOffFreq, int32_t WindowType, TDoubleArray& Kernel) {
  Kernel = SincLowPass(NumWeights, CutOffFreq, WindowType);
}
void CalcSincHPKernel(int32_t NumWeights, double CutOffFreq, int32_t WindowType, TVector* Kernel) {
  StoreKernel("CalcSincHPKernel", NumWeights, SincHighPass(NumWeights, CutOffFreq, WindowType), Kernel);
}
void CalcSincHPKernel(int32_t NumWeights, double CutOffFreq, int32_t WindowType, TDoubleArray& Kernel) {
  Kernel = SincHighPass(NumWeights, CutOffFreq, WindowType);
}
void CalcSincBSKernel(int32_t NumWeights, double Freq1, double Freq2, int32_t WindowType, TVector* Kernel) {
  StoreKernel("CalcSincBSKernel", NumWeights, SincBandStop(NumWeights, Freq1, Freq2, WindowType), Kernel);
}
void CalcSincBSKernel(int32_t NumWeights, double Freq1, double Freq2, int32_t WindowType, TDoubleArray& Kernel) {
  Kernel = SincBandStop(NumWeights, Freq1, Freq2, WindowType);
}
void CalcSincBPKernel(int32_t NumWeights, double Freq1, double Freq2, int32_t WindowType, TVector* Kernel) {
  StoreKernel("CalcSincBPKernel", NumWeights, SincBandPass(NumWeights, Freq1, Freq2, WindowType), Kernel);
}
void CalcSincBPKernel(int32_t NumWeights, double Freq1, double Freq2, int32_t WindowType, TDoubleArray& Kernel) {
  Kernel = SincBandPass(NumWeights, Freq1, Freq2, WindowType);
}

// ---- Moving kernel ----

void MovingKernelFilter(const TVector* SourceVec, int32_t FirstElem, int32_t LastElem, TVector* DestVec,
                        const TVector* FilterKernel) {
  constexpr const char* routine = "MovingKernelfilter";
  if (SourceVec == nullptr || DestVec == nullptr || FilterKernel == nullptr)
    Fail(routine, "SourceVec, DestVec and/or FilterKernel is undefined");
  ClampRange(SourceVec, FirstElem, LastElem);
  const int32_t K = FilterKernel->NrOfElem();
  // The range must exceed the kernel length, so for K = 5 the range needs at least six samples.
  if (LastElem - FirstElem < K) Fail(routine, "specified range for smoothing is smaller than the length of the kernel");
  TDoubleArray x, kernel;
  SourceVec->CopyToArray(x, FirstElem, LastElem);
  FilterKernel->CopyToArray(kernel, 1, K);
  // DestVec takes the full source size, but results fill only elements 1..n. Later elements keep
  // whatever the resize leaves in them.
  DestVec->SetVecSize(SourceVec->NrOfElem());
  const int32_t h = K / 2;
  const int32_t n = LastElem - FirstElem + 1;
  for (int32_t i = 0; i < n; ++i) {
    double s = 0.0;
    for (int32_t j = 0; j < K; ++j)
      s += x[static_cast<size_t>(std::clamp(i + j - h, 0, n - 1))] * kernel[static_cast<size_t>(j)];
    DestVec->SetVal(i + 1, s);
  }
  // Changed is called once, after all the writes, as in SmoothWindow.
  DestVec->Changed();
}

}  // namespace Qel_math2
