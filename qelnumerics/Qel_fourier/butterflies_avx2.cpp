// The butterfly stages of butterflies.h for AVX2.
#include <cstddef>

#include "qelnumerics/Qel_fourier/internal/butterflies.h"
#include "qelnumerics/internal/tiles_target.h"

QEL_TARGET_BEGIN("avx2")
#define QEL_FOURIER_WIDTH 4
#include "qelnumerics/Qel_fourier/internal/butterflies_body.h"

namespace Qel_fourier::butterflies {
constinit const TButterflies ButterfliesAvx2 = {&AllStages<4>, &SplitTransform<4>, &TileTwiddles<4>, 4};
}  // namespace Qel_fourier::butterflies
QEL_TARGET_END
