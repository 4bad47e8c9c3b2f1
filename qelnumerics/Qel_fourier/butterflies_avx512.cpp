// The butterfly stages of butterflies.h for AVX-512.
#include <cstddef>

#include "qelnumerics/Qel_fourier/butterflies.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f")
#endif

#define QEL_FOURIER_WIDTH 8
#include "qelnumerics/Qel_fourier/butterflies_body.h"

namespace Qel_fourier::butterflies {

void StagesAvx512(double* d, size_t n, const double* tw) { AllStages<8>(d, n, tw); }

bool SplitAvx512(double* d, size_t n, const double* twRev, const double* twSplit) {
  return SplitTransform<8>(d, n, twRev, twSplit);
}

}  // namespace Qel_fourier::butterflies

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
