// TFastFourier: weighting windows and the radix-2 transform.
//
// The transform is the classic in-place decimation in time: bit reversal, then stages of
// butterflies whose twiddle factors come from the trigonometric recurrence
// w := w + w·(cos θ − 1) + i·w·sin θ. Each butterfly performs exactly the operations of
// the textbook loop, its twiddle's product fused where the set fuses (butterflies.h), so
// the results are that loop's of the same kind to the last bit; only the order in which
// the independent butterflies run differs: several butterflies of a stage share a
// vector instruction (butterflies.h), the small stages run block by block while a block
// sits in the cache, up to three stages share one pass over the data, and every stage
// walks its data contiguously with twiddles read from a table filled by the same
// recurrence (kept for the last size and direction, n − 1 factors). Records up to
// butterflies::kSplitMaxPoints go another way (butterflies_body.h, split lanes): one lane
// per butterfly, the bit reversal done by the last pass, and the same twiddles kept twice
// more in the orders that path reads them.
#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "qelnumerics/Qel_fourier.h"

#include "qelnumerics/Qel_fourier/internal/butterflies.h"
#include "qelnumerics/internal/tiles.h"

namespace Qel_fourier {

using Qel_qelbase::ComponentMessage;

namespace {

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
    case fwHamming:
      return 0.543478261 + 0.456521739 * std::cos(x);
    case fwBlackman:
      return 0.42659 + 0.49656 * std::cos(x) + 0.076848 * std::cos(2.0 * x);
    case fwBlkmHarris:
      return 0.35875 + 0.48829 * std::cos(x) + 0.14128 * std::cos(2.0 * x) + 0.01168 * std::cos(3.0 * x);
    case fwBlkmNuttall:
      return 0.3635819 + 0.4891775 * std::cos(x) + 0.1365995 * std::cos(2.0 * x) + 0.0106411 * std::cos(3.0 * x);
    default:
      return 1.0;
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

// For the split-lane path (butterflies.h) the same twiddles twice more after the n − 1 of
// FillTwiddles: each stage's in bit-reversed index order, then those of the last stages
// tile by tile for the split lanes of `set`.
void AddSplitTwiddles(std::vector<double>& tw, size_t n, const butterflies::TButterflies& set) {
  const size_t count = 2 * (n - 1);
  const size_t w = static_cast<size_t>(set.SplitWidth);
  const size_t tiles = n >= w * w ? n / (w * w) * (w - 1) * 2 * w : 0;
  tw.resize(2 * count + tiles);
  const double* nat = tw.data();
  double* rev = tw.data() + count;
  int bits = 0;
  for (size_t p = 1; p < n; p *= 2, ++bits) {
    const double* w = nat + 2 * (p - 1);
    for (size_t k = 0; k < p; ++k) {
      size_t r = 0, x = k;
      for (int b = 0; b < bits; ++b, x >>= 1) r = (r << 1) | (x & 1);
      rev[2 * (p - 1) + 2 * k] = w[2 * r];
      rev[2 * (p - 1) + 2 * k + 1] = w[2 * r + 1];
    }
  }
  if (tiles > 0) set.TileTwiddles(nat, n, tw.data() + 2 * count);
}

// Bit reversal of a small record goes by a list of the pairs of points it exchanges
// (i < j), made once per size; from 256 points on, tiles (below) are faster.
constexpr size_t kSwapListPoints = size_t{1} << 8;

void FillSwaps(std::vector<uint32_t>& swaps, size_t n) {
  swaps.clear();
  size_t j = 0;
  for (size_t i = 0; i < n; ++i) {
    if (j > i) {
      swaps.push_back(static_cast<uint32_t>(i));
      swaps.push_back(static_cast<uint32_t>(j));
    }
    size_t m = n >> 1;
    while (m >= 1 && (j & m)) {
      j ^= m;
      m >>= 1;
    }
    j |= m;
  }
}

void SwapPoints(double* d, const std::vector<uint32_t>& swaps) {
  for (size_t s = 0; s < swaps.size(); s += 2) {
    double* a = d + 2 * static_cast<size_t>(swaps[s]);
    double* b = d + 2 * static_cast<size_t>(swaps[s + 1]);
    const double ar = a[0], ai = a[1];
    a[0] = b[0];
    a[1] = b[1];
    b[0] = ar;
    b[1] = ai;
  }
}

size_t ReverseBits(size_t x, int bits) {
  size_t r = 0;
  for (int b = 0; b < bits; ++b, x >>= 1) r = (r << 1) | (x & 1);
  return r;
}

// Bit reversal by tiles: an index is [A | M | C] with A and C of
// kTileBits bits, and reversal maps the tile of middle M onto the tile of middle rev(M)
// with A and C exchanged and reversed. Both tiles are gathered row by row (2^kTileBits contiguous points)
// and scattered back the same way, so that no access strides through memory point by point.
constexpr int kTileBits = 4;

static_assert(kSwapListPoints >= size_t{1} << (2 * kTileBits), "a tile needs 2 * kTileBits bits");

void BitReverseTiled(double* d, size_t n) {
  int bits = 0;
  while ((size_t{1} << bits) < n) ++bits;
  constexpr size_t T = size_t{1} << kTileBits;
  const int midBits = bits - 2 * kTileBits;
  const size_t rowStride = size_t{1} << (bits - kTileBits);  // step of A, in points
  size_t revT[T];
  for (size_t c = 0; c < T; ++c) revT[c] = ReverseBits(c, kTileBits);
  double bufM[T * T * 2], bufR[T * T * 2];
  auto gather = [&](size_t mid, double* buf) {
    for (size_t a = 0; a < T; ++a) std::copy_n(d + 2 * (a * rowStride + (mid << kTileBits)), 2 * T, buf + 2 * T * a);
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

}  // namespace

namespace {
const butterflies::TButterflies& ActiveButterflies() {
#if defined(__x86_64__)
  static const butterflies::TButterflies* const sets[] = {&butterflies::ButterfliesSse2, &butterflies::ButterfliesAvx2,
                                                          &butterflies::ButterfliesAvx512};
  return *sets[qelnumerics_internal::tiles::ActiveIsa()];
#else
  return butterflies::ButterfliesSse2;  // the portable stages, the one set built beyond x86-64
#endif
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
    case fwRectangle:
      return;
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
  const butterflies::TButterflies& set = ActiveButterflies();
  const bool split = n > 1 && n <= butterflies::kSplitMaxPoints;
  const bool fresh = FTwiddleSize == FNumData && FTwiddleSign == sign;
  // The split lanes' tiles depend on the instruction set, which can change between calls.
  if (!fresh || (split && FTwiddleWidth != set.SplitWidth)) {
    try {
      if (!fresh) {
        FTwiddleSize = 0;
        FTwiddleWidth = 0;
        FillTwiddles(FTwiddles, n, sign);
        FillSwaps(FSwaps, n < kSwapListPoints ? n : 0);
      }
      if (split) {
        AddSplitTwiddles(FTwiddles, n, set);
        FTwiddleWidth = set.SplitWidth;
      }
    } catch (const std::bad_alloc&) {
      FTwiddleSize = 0;
      throw EQELFourierError(ComponentMessage(this, "not enough memory on heap"));
    }
    FTwiddleSize = FNumData;
    FTwiddleSign = sign;
  }
  const double* tw = FTwiddles.data();
  MaxValuesValid = false;
  if (split && set.Split(d, n, tw + 2 * (n - 1), tw + 4 * (n - 1))) return;
  if (n < kSwapListPoints)
    SwapPoints(d, FSwaps);
  else
    BitReverseTiled(d, n);
  set.Stages(d, n, tw);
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
