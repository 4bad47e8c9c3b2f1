// The dense kernels of tiles.h and the element-wise ones of elemw.h for AVX-512 (with fused
// multiply-add).
#include "qelnumerics/internal/tiles_table.h"
#include "qelnumerics/internal/tiles_target.h"

QEL_TARGET_BEGIN("avx512f,fma")
#include "qelnumerics/internal/tiles_body.h"
#include "qelnumerics/internal/elemw_body.h"

namespace qelnumerics_internal::tiles {
constinit const TKernels KernelsAvx512 = MakeKernels<Shapes[isaAVX512]>();
constinit const TElemKernels ElemKernelsAvx512 = MakeElemKernels<Shapes[isaAVX512].Width>();
}  // namespace qelnumerics_internal::tiles
QEL_TARGET_END
