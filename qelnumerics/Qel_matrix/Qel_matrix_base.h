// Types that every class of module Qel_matrix shares: the module's exception, the norms of
// TMatrix::Norm and the user-defined row distance. Included by qelnumerics/Qel_matrix.h.
#pragma once

#include <cstdint>
#include <functional>

#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {
class TObject;
}

namespace Qel_matrix {

// The module's exception. Its messages are component messages ('Component "<Name>":
// reason'), except "near singular covariance matrix" of TMatrix::Norm and the messages of
// the free routines, which begin with the routine's name.
class EQELMatrixError : public Qel_qelbase::EQELError {
 public:
  using Qel_qelbase::EQELError::EQELError;
};

// The norms of TMatrix::Norm: largest absolute column sum, largest absolute row sum,
// largest singular value, square root of the sum of squares.
enum TNormType { ntColwise, ntRowwise, ntSpectral, ntFrobenius };

// The distance of rows Row1 and Row2 for the user-defined measure (dmUserDef); the handler
// sets Distance, which comes in as 0.
using TOnCalcDistanceEvent = std::function<void(plat::TObject* Sender, int32_t Row1, int32_t Row2, double& Distance)>;

}  // namespace Qel_matrix

QEL_API_END
