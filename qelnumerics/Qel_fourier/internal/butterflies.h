// The butterfly stages of TFastFourier's radix-2 transform, one version per instruction
// set (butterflies_sse2.cpp, butterflies_avx2.cpp, butterflies_avx512.cpp), chosen with the
// dense kernels' choice (qelnumerics/internal/tiles.h). Internal.
//
// Every butterfly performs the operations of the textbook loop in the textbook order:
//   tr = wr·re − wi·im,  ti = wr·im + wi·re,  b = a − t,  a = a + t.
// The sets chosen only where the processor has fused multiply-add (AVX2 and AVX-512, as
// the dense kernels choose them) form each part of the twiddle's product with one fused
// operation, the product with wr exact: tr = fma(wr, re, −(wi·im)), ti = fma(wr, im, wi·re)
// (a NaN wi·im passed on, not negated); SSE2 and the portable stages round every product
// and every sum (the build never fuses on its own). The vector lanes carry different
// butterflies of one stage, never parts of one butterfly's arithmetic, so every set of one
// kind gives the same bits.
#pragma once

#include <cstddef>

namespace Qel_fourier::butterflies {

// Records up to this many points are transformed on split lanes (butterflies_body.h) with
// AVX-512 and AVX2, up to a quarter of it with SSE2; longer ones by Stages, which needs
// one table of twiddles where the split lanes need three.
constexpr size_t kSplitMaxPoints = size_t{1} << 18;

// The butterflies of one instruction set, by TIsa (qelnumerics/internal/tiles.h).
struct TButterflies {
  // All stages of the transform of the bit-reversed record d (n points, re/im
  // interleaved, n a power of two). tw holds the twiddles (wr, wi) of every stage: the
  // stage of half-span p has its p factors from index 2(p − 1) on.
  void (*Stages)(double* d, size_t n, const double* tw);
  // The whole transform (bit reversal and stages) of the record d in natural order, for
  // sizes from SplitWidth^2 up to kSplitMaxPoints; false, and nothing done, for other
  // sizes. twRev holds every stage's twiddles in bit-reversed index order ((wr, wi)
  // pairs); the stage of half-span p starts at 2(p − 1). twTile holds the twiddles of the
  // last stages tile by tile, as TileTwiddles leaves them.
  bool (*Split)(double* d, size_t n, const double* twRev, const double* twTile);
  // Split's twiddles of the last stages for n points (from SplitWidth^2 on), taken from
  // tw as Stages has them: (n / W^2)·(W − 1)·2W doubles at tile, W = SplitWidth.
  void (*TileTwiddles)(const double* tw, size_t n, double* tile);
  // Doubles per vector of the split lanes.
  int SplitWidth;
};
extern const TButterflies ButterfliesSse2, ButterfliesAvx2, ButterfliesAvx512;

}  // namespace Qel_fourier::butterflies
