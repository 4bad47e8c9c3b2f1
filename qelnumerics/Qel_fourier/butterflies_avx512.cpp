// The butterfly stages of butterflies.h for AVX-512.
#include <cstddef>

#include "qelnumerics/Qel_fourier/internal/butterflies.h"
#include "qelnumerics/internal/tiles_target.h"

QEL_TARGET_BEGIN("avx512f")
#define QEL_FOURIER_WIDTH 8
#include "qelnumerics/Qel_fourier/internal/butterflies_body.h"

namespace Qel_fourier::butterflies {
constinit const TButterflies ButterfliesAvx512 = {&AllStages<8>, &SplitTransform<8>, &TileTwiddles<8>, 8};
}  // namespace Qel_fourier::butterflies
QEL_TARGET_END
