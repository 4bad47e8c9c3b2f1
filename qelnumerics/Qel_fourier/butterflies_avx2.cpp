// The butterfly stages of butterflies.h for AVX2 with fused multiply-add.
#include <immintrin.h>  // the fused multiply-adds of the butterflies (butterflies_body.h)

#include <cstddef>

#include "qelnumerics/Qel_fourier/internal/butterflies.h"
#include "qelnumerics/internal/tiles.h"
#include "qelnumerics/internal/tiles_target.h"

// The butterflies fuse where the dense kernels of the same set do: on the same processors.
static_assert(qelnumerics_internal::tiles::Fused(qelnumerics_internal::tiles::isaAVX2));

QEL_TARGET_BEGIN("avx2,fma")
#define QEL_FOURIER_FUSED 1
#define QEL_FOURIER_WIDTH 4
#include "qelnumerics/Qel_fourier/internal/butterflies_body.h"

namespace Qel_fourier::butterflies {
constinit const TButterflies ButterfliesAvx2 = {&AllStages<4>, &SplitTransform<4>, &TileTwiddles<4>, 4};
}  // namespace Qel_fourier::butterflies
QEL_TARGET_END
