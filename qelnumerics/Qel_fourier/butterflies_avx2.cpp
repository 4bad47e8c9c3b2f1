// The butterfly stages of butterflies.h for AVX2.
#include <cstddef>

#include "qelnumerics/Qel_fourier/butterflies.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#define QEL_FOURIER_WIDTH 4
#include "qelnumerics/Qel_fourier/butterflies_body.h"

namespace Qel_fourier::butterflies {

void StagesAvx2(double* d, size_t n, const double* tw) { AllStages<4>(d, n, tw); }

bool SplitAvx2(double* d, size_t n, const double* twRev, const double* twSplit) {
  return SplitTransform<4>(d, n, twRev, twSplit);
}

}  // namespace Qel_fourier::butterflies

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
