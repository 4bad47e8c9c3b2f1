// The butterfly stages of butterflies.h for SSE2.
#include <cstddef>

#include "qelnumerics/Qel_fourier/butterflies.h"

#define QEL_FOURIER_WIDTH 2
#include "qelnumerics/Qel_fourier/butterflies_body.h"

namespace Qel_fourier::butterflies {

void StagesSse2(double* d, size_t n, const double* tw) { AllStages<2>(d, n, tw); }

bool SplitSse2(double* d, size_t n, const double* twRev, const double* twSplit) {
  return SplitTransform<2>(d, n, twRev, twSplit);
}

}  // namespace Qel_fourier::butterflies
