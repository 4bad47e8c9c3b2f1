// The dense kernels of tiles.h for AVX-512.
#include "qelnumerics/internal/tiles_table.h"
#include "qelnumerics/internal/tiles_target.h"

QEL_TARGET_BEGIN("avx512f")
#include "qelnumerics/internal/tiles_body.h"

namespace qelnumerics_internal::tiles {
constinit const TKernels KernelsAvx512 = MakeKernels<Shapes[isaAVX512]>();
}  // namespace qelnumerics_internal::tiles
QEL_TARGET_END
