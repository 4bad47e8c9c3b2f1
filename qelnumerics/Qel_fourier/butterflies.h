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
// n a power of two). tw holds the twiddles (wr, wi) of every stage: the stage of half-span
// p has its p factors from index 2(p − 1) on.
void StagesSse2(double* d, size_t n, const double* tw);
void StagesAvx2(double* d, size_t n, const double* tw);
void StagesAvx512(double* d, size_t n, const double* tw);

// The stages with the instruction set the dense kernels use now.
void Stages(double* d, size_t n, const double* tw);

}  // namespace Qel_fourier::butterflies
