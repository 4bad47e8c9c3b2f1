// The butterfly stages of butterflies.h for SSE2.
#include <cstddef>

#define QEL_FOURIER_WIDTH 2
#include "qelnumerics/Qel_fourier/butterflies_body.h"

namespace Qel_fourier::butterflies {

void StagesSse2(double* d, size_t n, const double* tw) { AllStages<2>(d, n, tw); }

}  // namespace Qel_fourier::butterflies
