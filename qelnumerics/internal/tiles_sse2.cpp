// The dense kernels of tiles.h for SSE2, the instruction set every build targets.
#include "qelnumerics/internal/tiles_table.h"
#include "qelnumerics/internal/tiles_body.h"

namespace qelnumerics_internal::tiles {
constinit const TKernels KernelsSse2 = MakeKernels<Shapes[isaSSE2]>();
}  // namespace qelnumerics_internal::tiles
