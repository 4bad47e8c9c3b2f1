// Least squares by singular value decomposition, for the routines of Qel_math2 (the curve
// fit and the nearest-neighbour estimate); not part of the module's interface.
#pragma once
#include "platform/plat_export.h"

QEL_TEST_API_BEGIN

namespace Qel_matrix {
class TMatrix;
}
namespace Qel_vector {
class TVector;
}

namespace Qel_math2 {

// Solves A·x ≈ b (A m x n, b m elements) in the least-squares sense. A is decomposed in
// place (it receives U); singular values below 1e-14 x the largest are set to 0 and
// NearSingular reports it. x (n elements, sized by the caller) receives the solution and
// s, when given, the standard errors √(Σ_j V(j, i)² / w_j²). False only when the
// decomposition is cancelled or fails to converge.
bool SingValLeastSquares(Qel_matrix::TMatrix* A, const Qel_vector::TVector* b, Qel_vector::TVector* x,
                         Qel_vector::TVector* s, bool& NearSingular);

// x := V · diag(1/w) · Uᵀ · b (a w_j of 0 contributes 0); s as above when given. Always
// true.
bool SingValBackSubst(const Qel_matrix::TMatrix* U, const Qel_matrix::TMatrix* V, const Qel_vector::TVector* W,
                      const Qel_vector::TVector* b, Qel_vector::TVector* x, Qel_vector::TVector* s);

}  // namespace Qel_math2

QEL_TEST_API_END
