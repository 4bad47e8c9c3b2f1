// TFastFourier: weighting windows and the radix-2 transform.
//
// The transform is the classic in-place decimation in time: bit reversal, then stages of
// butterflies whose twiddle factors come from the trigonometric recurrence
// w := w + w·(cos θ − 1) + i·w·sin θ. Each butterfly performs exactly the operations of
// the textbook loop, so the results are the same to the last bit; only the order in
// which the independent butterflies run differs: the small stages run block by block
// while a block sits in the cache, two stages share one pass over the data, and every
// stage walks its data contiguously with twiddles read from a table filled by the same
// recurrence (kept for the last size and direction, n − 1 factors).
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

// Bit reversal by swapping, for records that sit in the cache.
void BitReverseSmall(double* d, size_t n) {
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

size_t ReverseBits(size_t x, int bits) {
  size_t r = 0;
  for (int b = 0; b < bits; ++b, x >>= 1) r = (r << 1) | (x & 1);
  return r;
}

// Bit reversal of a large record by tiles: an index is [A | M | C] with A and C of kTileBits
// bits, and reversal maps the tile of middle M onto the tile of middle rev(M) with A and C
// exchanged and reversed. Both tiles are gathered row by row (2^kTileBits contiguous points)
// and scattered back the same way, so that no access strides through memory point by point.
constexpr int kTileBits = 4;

void BitReverse(double* d, size_t n) {
  int bits = 0;
  while ((size_t{1} << bits) < n) ++bits;
  if (bits < 2 * kTileBits + 4) {
    BitReverseSmall(d, n);
    return;
  }
  constexpr size_t T = size_t{1} << kTileBits;
  const int midBits = bits - 2 * kTileBits;
  const size_t rowStride = size_t{1} << (bits - kTileBits);  // step of A, in points
  size_t revT[T];
  for (size_t c = 0; c < T; ++c) revT[c] = ReverseBits(c, kTileBits);
  double bufM[T * T * 2], bufR[T * T * 2];
  auto gather = [&](size_t mid, double* buf) {
    for (size_t a = 0; a < T; ++a)
      std::copy_n(d + 2 * (a * rowStride + (mid << kTileBits)), 2 * T, buf + 2 * T * a);
  };
  // new[A, mid, C] = old[rev C, rev mid, rev A], taken from the gathered partner tile.
  auto scatter = [&](size_t mid, const double* partner) {
    for (size_t a = 0; a < T; ++a) {
      double* row = d + 2 * (a * rowStride + (mid << kTileBits));
      for (size_t c = 0; c < T; ++c) {
        const double* src = partner + 2 * (T * revT[c] + revT[a]);
        row[2 * c] = src[0];
        row[2 * c + 1] = src[1];
      }
    }
  };
  for (size_t mid = 0; mid < (size_t{1} << midBits); ++mid) {
    const size_t rmid = ReverseBits(mid, midBits);
    if (rmid < mid) continue;
    gather(mid, bufM);
    if (rmid == mid) {
      scatter(mid, bufM);
    } else {
      gather(rmid, bufR);
      scatter(mid, bufR);
      scatter(rmid, bufM);
    }
  }
}

#if defined(__SSE2__)
// One butterfly on points a and b (re, im) with twiddle w = (wr, wi):
// t = (wr·re − wi·im, wr·im + wi·re), written as wr·(re, im) + (−wi, wi)·(im, re), which
// rounds exactly as the scalar form since x − y = x + (−y); then a + t and a − t.
inline void Butterfly(__m128d& a, __m128d& b, const double* w) {
  const __m128d wk = _mm_loadu_pd(w);
  const __m128d wr = _mm_unpacklo_pd(wk, wk);
  const __m128d wi = _mm_xor_pd(_mm_unpackhi_pd(wk, wk), _mm_set_pd(0.0, -0.0));
  const __m128d t = _mm_add_pd(_mm_mul_pd(wr, b), _mm_mul_pd(wi, _mm_shuffle_pd(b, b, 1)));
  b = _mm_sub_pd(a, t);
  a = _mm_add_pd(a, t);
}

struct TPoint2 {
  __m128d v;
};
inline TPoint2 Load(const double* p) { return {_mm_loadu_pd(p)}; }
inline void Store(double* p, TPoint2 x) { _mm_storeu_pd(p, x.v); }
inline void Butterfly(TPoint2& a, TPoint2& b, const double* w) { Butterfly(a.v, b.v, w); }
#else
struct TPoint2 {
  double re, im;
};
inline TPoint2 Load(const double* p) { return {p[0], p[1]}; }
inline void Store(double* p, TPoint2 x) {
  p[0] = x.re;
  p[1] = x.im;
}
inline void Butterfly(TPoint2& a, TPoint2& b, const double* w) {
  const double tr = w[0] * b.re - w[1] * b.im;
  const double ti = w[0] * b.im + w[1] * b.re;
  b = {a.re - tr, a.im - ti};
  a = {a.re + tr, a.im + ti};
}
#endif

// One stage of half-span p over the points [0, len) of d (len a multiple of 2p).
void Stage(double* d, size_t len, size_t p, const double* w) {
  for (size_t base = 0; base < len; base += 2 * p) {
    double* a = d + 2 * base;
    double* b = a + 2 * p;
    for (size_t k = 0; k < p; ++k) {
      TPoint2 x = Load(a + 2 * k), y = Load(b + 2 * k);
      Butterfly(x, y, w + 2 * k);
      Store(a + 2 * k, x);
      Store(b + 2 * k, y);
    }
  }
}

// The stages of half-span p and 2p in one pass (len a multiple of 4p): each group of four
// points k, k + p, k + 2p, k + 3p goes through its two butterflies of stage p, then its
// two of stage 2p, exactly as two separate passes would compute them.
void Stage2(double* d, size_t len, size_t p, const double* w1, const double* w2) {
  for (size_t base = 0; base < len; base += 4 * p) {
    double* q0 = d + 2 * base;
    double* q1 = q0 + 2 * p;
    double* q2 = q1 + 2 * p;
    double* q3 = q2 + 2 * p;
    for (size_t k = 0; k < p; ++k) {
      TPoint2 x0 = Load(q0 + 2 * k), x1 = Load(q1 + 2 * k), x2 = Load(q2 + 2 * k), x3 = Load(q3 + 2 * k);
      Butterfly(x0, x1, w1 + 2 * k);
      Butterfly(x2, x3, w1 + 2 * k);
      Butterfly(x0, x2, w2 + 2 * k);
      Butterfly(x1, x3, w2 + 2 * (k + p));
      Store(q0 + 2 * k, x0);
      Store(q1 + 2 * k, x1);
      Store(q2 + 2 * k, x2);
      Store(q3 + 2 * k, x3);
    }
  }
}

// Stages of half-span from p up to (not including) pEnd over [0, len), two at a time.
void Stages(double* d, size_t len, size_t p, size_t pEnd, const double* tw) {
  for (; p < pEnd; p *= 4) {
    if (2 * p < pEnd)
      Stage2(d, len, p, tw + 2 * (p - 1), tw + 2 * (2 * p - 1));
    else
      Stage(d, len, p, tw + 2 * (p - 1));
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
  for (size_t first = 0; first < n; first += block) Stages(d + 2 * first, block, 1, block, tw);
  Stages(d, n, block, n, tw);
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
