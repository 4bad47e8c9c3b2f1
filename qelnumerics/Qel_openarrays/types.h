// The array types the routines of Qel_openarrays work on, made visible in the module's
// namespace so that its declarations read as the routines' signatures.
#pragma once

#include <cstdint>
#include <span>

#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_openarrays {

using Qel_qelbase::TBool2DArray;
using Qel_qelbase::TBoolArray;
using Qel_qelbase::TDistMode;
using Qel_qelbase::TDouble2DArray;
using Qel_qelbase::TDouble3DArray;
using Qel_qelbase::TDouble4DArray;
using Qel_qelbase::TDoubleArray;
using Qel_qelbase::TEdgeOp;
using Qel_qelbase::TInt2DArray;
using Qel_qelbase::TInt3DArray;
using Qel_qelbase::TInt4DArray;
using Qel_qelbase::TIntArray;
using Qel_qelbase::TOrientation;
using Qel_qelbase::TSingleArray;
using Qel_qelbase::TStrArray;

}  // namespace Qel_openarrays

QEL_API_END
