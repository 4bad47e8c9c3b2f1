// The dense kernels of tiles.h for AVX2.
#include "qelnumerics/internal/tiles_table.h"
#include "qelnumerics/internal/tiles_target.h"

QEL_TARGET_BEGIN("avx2")
#include "qelnumerics/internal/tiles_body.h"

namespace qelnumerics_internal::tiles {
constinit const TKernels KernelsAvx2 = MakeKernels<Shapes[isaAVX2]>();
}  // namespace qelnumerics_internal::tiles
QEL_TARGET_END
