// The dense kernels of tiles.h and the element-wise ones of elemw.h for SSE2, the instruction
// set every build targets.
#include "qelnumerics/internal/tiles_table.h"
#include "qelnumerics/internal/tiles_body.h"
#include "qelnumerics/internal/elemw_body.h"

namespace qelnumerics_internal::tiles {
constinit const TKernels KernelsSse2 = MakeKernels<Shapes[isaSSE2]>();
constinit const TElemKernels ElemKernelsSse2 = MakeElemKernels<Shapes[isaSSE2].Width>();
}  // namespace qelnumerics_internal::tiles
