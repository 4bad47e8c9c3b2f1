// Module Qel_matrix: the matrix components of the numeric core. TMatrix holds a rectangular
// table of Doubles with element access, copies, statistics, sorting, row distances, linear
// algebra and a cross-product computed by worker threads; TMat3D a box of Doubles; TMat4D a
// block of Doubles over layers and time slots. The classes share the binary matrix files
// and the matrix XML tags of matfiles.h. Each class is declared in its own header under
// qelnumerics/Qel_matrix/; this one brings them all in.
#pragma once

#include <cstdint>

#include "qelnumerics/Qel_matrix/Qel_matrix_base.h"  // EQELMatrixError, TNormType, TOnCalcDistanceEvent
#include "qelnumerics/Qel_matrix/matfiles.h"         // binary matrix files, matrix XML tags

// Two-dimensional Doubles.
#include "qelnumerics/Qel_matrix/TMatrix.h"
#include "qelnumerics/Qel_matrix/TMatSq1ColThread.h"

// Three-dimensional Doubles.
#include "qelnumerics/Qel_matrix/TMat3D.h"
// Two-dimensional Integers, dense or sparse.
#include "qelnumerics/Qel_matrix/TIntMatrix.h"

// Four-dimensional Doubles and the workers of their reductions over layers and time slots.
#include "qelnumerics/Qel_matrix/TMat4D.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_vector {
class TVector;
}

namespace Qel_matrix {

// The module's singular value decomposition A = U · diag(W) · Vᵀ:
// Householder bidiagonalisation, accumulation of both transformations, implicitly shifted
// QR sweeps. A has m rows and n columns (for m < n the missing rows act as rows of zeros)
// and receives U; V must be n x n and W hold n elements: they receive V and the singular
// values (non-negative, in no particular order). Adds 1 to ProcStat per step, 4n for a
// complete run, calling MathFeedBackProc each time, and stops when AbortMathProc is set.
// False, with A, V and W partly computed, when cancelled, when a singular value does not
// converge (a value that 29 sweeps do not settle under the split test in extended
// precision gets 29 more with a test at 16 roundings of a Double, and so do the values
// after it: clustered singular values, as of an orthogonal matrix, need it) or when a
// shift would divide by 0; false with nothing changed for a null argument, a V smaller
// than n x n or a W shorter than n. The cells of A and V go through their SetVal when they
// have an OnChange handler (otherwise straight through their storage, with the same
// results); W receives its values at the end.
bool SingValDecomp(TMatrix* A, TMatrix* V, Qel_vector::TVector* W);

}  // namespace Qel_matrix

QEL_API_END
