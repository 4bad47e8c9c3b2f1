// The dense kernels of tiles.h and the element-wise ones of elemw.h for AVX2 with fused
// multiply-add.
#include "qelnumerics/internal/tiles_table.h"
#include "qelnumerics/internal/tiles_target.h"

QEL_TARGET_BEGIN("avx2,fma")
#include "qelnumerics/internal/tiles_body.h"
#include "qelnumerics/internal/elemw_body.h"

namespace qelnumerics_internal::tiles {
constinit const TKernels KernelsAvx2 = MakeKernels<Shapes[isaAVX2]>();
constinit const TElemKernels ElemKernelsAvx2 = MakeElemKernels<Shapes[isaAVX2].Width>();
}  // namespace qelnumerics_internal::tiles
QEL_TARGET_END
