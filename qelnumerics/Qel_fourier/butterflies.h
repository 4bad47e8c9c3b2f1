// The butterfly stages of TFastFourier's radix-2 transform, one version per instruction
// set (butterflies_sse2.cpp, butterflies_avx2.cpp, butterflies_avx512.cpp), chosen with the
// dense kernels' choice (qelnumerics/internal/tiles.h). Internal.
//
// Every butterfly performs the operations of the textbook loop in the textbook order:
//   tr = wr·re − wi·im,  ti = wr·im + wi·re,  b = a − t,  a = a + t,
// one rounding per operation (the build never fuses a product into a sum). The vector
// lanes carry different butterflies of one stage, never parts of one butterfly's
// arithmetic, so every instruction set gives the same bits.
#pragma once

#include <cstddef>

namespace Qel_fourier::butterflies {

// All stages of the transform of the bit-reversed record d (n points, re/im interleaved,
// n a power of two), with the instruction set the dense kernels use now. tw holds the
// twiddles (wr, wi) of every stage: the stage of half-span p has its p factors from index
// 2(p − 1) on.
void Stages(double* d, size_t n, const double* tw);

// Records up to this many points are transformed on split lanes (butterflies_body.h) with
// AVX-512, up to a quarter of it with narrower vectors: past that, the passes over the
// whole record leave the second-level cache and the blocked stages win.
constexpr size_t kSplitMaxPoints = size_t{1} << 18;

// The whole transform (bit reversal and stages) of the record d in natural order, for
// sizes from (vector width in doubles)^2 up to kSplitMaxPoints; false, and nothing done,
// for other sizes. twRev holds every stage's twiddles in bit-reversed index order
// ((wr, wi) pairs), twSplit in index order with the real parts of a stage before its
// imaginary parts; the stage of half-span p starts at 2(p − 1) in both.
bool Split(double* d, size_t n, const double* twRev, const double* twSplit);

// Both of one instruction set, by TIsa (qelnumerics/internal/tiles.h).
struct TButterflies {
  void (*Stages)(double* d, size_t n, const double* tw);
  bool (*Split)(double* d, size_t n, const double* twRev, const double* twSplit);
};
extern const TButterflies ButterfliesSse2, ButterfliesAvx2, ButterfliesAvx512;

}  // namespace Qel_fourier::butterflies
