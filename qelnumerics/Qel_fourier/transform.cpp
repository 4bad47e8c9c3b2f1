// TFastFourier: weighting windows and the radix-2 transform.
//
// The transform is the classic in-place decimation in time: bit reversal, then stages of
// butterflies whose twiddle factors come from the trigonometric recurrence
// w := w + w·(cos θ − 1) + i·w·sin θ. Each butterfly performs exactly the operations of
// the textbook loop, so the results are the same to the last bit; only the order in
// which the independent butterflies run differs: the small stages run block by block
// while a block sits in the cache, and every stage walks its data contiguously with
// twiddles read from a table filled by the same recurrence.
#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "qelnumerics/Qel_fourier.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Qel_fourier {

using Qel_qelbase::ComponentMessage;

namespace {

// Points per cache block of the small stages (64 KiB of data).
constexpr size_t kBlockPoints = size_t{1} << 12;

// Window weight of point a (1-based) of n; u = a − n/2.
double WindowWeight(TFastFourierWgtWin w, int32_t a, int32_t n) {
  const double u = a - n / 2.0;
  const double x = 2.0 * std::numbers::pi * u / n;
  switch (w) {
    case fwCos2: {
      const double c = std::cos(std::numbers::pi * u / n);
      return c * c;
    }
    case fwGauss: {
      const double g = 6.0 * u / n;
      return std::exp(-0.5 * g * g);
    }
    case fwHamming: return 0.543478261 + 0.456521739 * std::cos(x);
    case fwBlackman: return 0.42659 + 0.49656 * std::cos(x) + 0.076848 * std::cos(2.0 * x);
    case fwBlkmHarris:
      return 0.35875 + 0.48829 * std::cos(x) + 0.14128 * std::cos(2.0 * x) + 0.01168 * std::cos(3.0 * x);
    case fwBlkmNuttall:
      return 0.3635819 + 0.4891775 * std::cos(x) + 0.1365995 * std::cos(2.0 * x) + 0.0106411 * std::cos(3.0 * x);
    default: return 1.0;
  }
}

// Twiddles of every stage: the stage of half-span p (points) keeps its p factors
// (wr, wi) from index 2(p − 1) on; n − 1 factors in all.
void FillTwiddles(std::vector<double>& tw, size_t n, int sign) {
  tw.assign(n > 1 ? 2 * (n - 1) : 0, 0.0);
  for (size_t p = 1; p < n; p *= 2) {
    const double mmax = 2.0 * static_cast<double>(p);
    const double theta = sign * (2.0 * std::numbers::pi) / mmax;
    const double wtemp = std::sin(0.5 * theta);
    const double wpr = -2.0 * wtemp * wtemp;
    const double wpi = std::sin(theta);
    double wr = 1.0, wi = 0.0;
    double* out = tw.data() + 2 * (p - 1);
    for (size_t k = 0; k < p; ++k) {
      out[2 * k] = wr;
      out[2 * k + 1] = wi;
      const double wrOld = wr;
      wr = wr + wr * wpr - wi * wpi;
      wi = wi + wi * wpr + wrOld * wpi;
    }
  }
}

void BitReverse(double* d, size_t n) {
  size_t j = 0;
  for (size_t i = 0; i < n; ++i) {
    if (j > i) {
      std::swap(d[2 * i], d[2 * j]);
      std::swap(d[2 * i + 1], d[2 * j + 1]);
    }
    size_t m = n >> 1;
    while (m >= 1 && (j & m)) {
      j ^= m;
      m >>= 1;
    }
    j |= m;
  }
}

// One stage of half-span p over the points [0, len) of d (len a multiple of 2p).
void Stage(double* d, size_t len, size_t p, const double* w) {
  for (size_t base = 0; base < len; base += 2 * p) {
    double* a = d + 2 * base;
    double* b = a + 2 * p;
#if defined(__SSE2__)
    const __m128d signLow = _mm_set_pd(0.0, -0.0);
    for (size_t k = 0; k < p; ++k) {
      // (tr, ti) = (wr·re − wi·im, wr·im + wi·re), as wr·(re, im) + (−wi, wi)·(im, re):
      // the same roundings as the scalar form, since x − y = x + (−y) exactly.
      const __m128d wk = _mm_loadu_pd(w + 2 * k);
      const __m128d wr = _mm_unpacklo_pd(wk, wk);
      const __m128d wi = _mm_xor_pd(_mm_unpackhi_pd(wk, wk), signLow);
      const __m128d xb = _mm_loadu_pd(b + 2 * k);
      const __m128d xs = _mm_shuffle_pd(xb, xb, 1);
      const __m128d t = _mm_add_pd(_mm_mul_pd(wr, xb), _mm_mul_pd(wi, xs));
      const __m128d xa = _mm_loadu_pd(a + 2 * k);
      _mm_storeu_pd(b + 2 * k, _mm_sub_pd(xa, t));
      _mm_storeu_pd(a + 2 * k, _mm_add_pd(xa, t));
    }
#else
    for (size_t k = 0; k < p; ++k) {
      const double wr = w[2 * k], wi = w[2 * k + 1];
      const double tr = wr * b[2 * k] - wi * b[2 * k + 1];
      const double ti = wr * b[2 * k + 1] + wi * b[2 * k];
      b[2 * k] = a[2 * k] - tr;
      b[2 * k + 1] = a[2 * k + 1] - ti;
      a[2 * k] += tr;
      a[2 * k + 1] += ti;
    }
#endif
  }
}

}  // namespace

void TFastFourier::ApplyWindow() {
  const int32_t n = FNumData;
  double* d = FData.data();
  auto scale = [d](int32_t a, double w) {
    d[2 * static_cast<size_t>(a - 1)] *= w;
    d[2 * static_cast<size_t>(a - 1) + 1] *= w;
  };
  switch (FWgtWin) {
    case fwRectangle: return;
    case fwTriangle:
      for (int32_t b = 1; b <= n / 2; ++b) {
        const double w = 2.0 * b / n;
        scale(b, w);
        scale(n + 1 - b, w);
      }
      return;
    case fwUserDef:
      for (int32_t a = 1; a <= n; ++a) scale(a, FUserWgt[static_cast<size_t>(a - 1)]);
      return;
    default:
      for (int32_t a = 1; a <= n; ++a) scale(a, WindowWeight(FWgtWin, a, n));
      return;
  }
}

void TFastFourier::Radix2(int sign) {
  CheckData();
  const size_t n = static_cast<size_t>(FNumData);
  double* d = FData.data();
  if (FTwiddleSize != FNumData || FTwiddleSign != sign) {
    try {
      FillTwiddles(FTwiddles, n, sign);
    } catch (const std::bad_alloc&) {
      FTwiddleSize = 0;
      throw EQELFourierError(ComponentMessage(Name(), "not enough memory on heap"));
    }
    FTwiddleSize = FNumData;
    FTwiddleSign = sign;
  }
  const double* tw = FTwiddles.data();
  BitReverse(d, n);
  const size_t block = std::min(n, kBlockPoints);
  for (size_t first = 0; first < n; first += block)
    for (size_t p = 1; 2 * p <= block; p *= 2) Stage(d + 2 * first, block, p, tw + 2 * (p - 1));
  for (size_t p = block; p < n; p *= 2) Stage(d, n, p, tw + 2 * (p - 1));
  MaxValuesValid = false;
}

void TFastFourier::Transform() {
  CheckData();
  ApplyWindow();
  Radix2(+1);
}

void TFastFourier::InverseTransform() {
  Radix2(-1);
  const double scale = 1.0 / FNumData;  // exact: n is a power of two
  for (double& v : FData) v *= scale;
}

}  // namespace Qel_fourier
