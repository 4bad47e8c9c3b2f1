// The butterfly stages of butterflies.h for SSE2, the instruction set every build targets.
#include <cstddef>

#include "qelnumerics/Qel_fourier/internal/butterflies.h"
#include "qelnumerics/internal/tiles.h"

// Rounded products and sums, as the dense kernels of SSE2 form them.
static_assert(!qelnumerics_internal::tiles::Fused(qelnumerics_internal::tiles::isaSSE2));

#define QEL_FOURIER_WIDTH 2
#include "qelnumerics/Qel_fourier/internal/butterflies_body.h"

namespace Qel_fourier::butterflies {
constinit const TButterflies ButterfliesSse2 = {&AllStages<2>, &SplitTransform<2>, &TileTwiddles<2>, 2};
}  // namespace Qel_fourier::butterflies
