// The singular value decomposition behind Qel_matrix::SingValDecomp, the one routine that
// calls it; the multivariate routines of Qel_math2 reach it through that routine. Private
// to Qel_matrix.
#pragma once

namespace Qel_vector {
class TVector;
}

namespace Qel_matrix {
class TMatrix;
}

namespace Qel_matrix::internal {

// A = U · diag(W) · Vᵀ by Householder bidiagonalisation, accumulation of both
// transformations and implicitly shifted QR sweeps. A has m rows and n columns (for m < n
// the missing rows act as rows of zeros) and receives U; V (at least n x n) receives V and
// W (at least n elements) the singular values, made non-negative. Adds 1 to ProcStat per
// step, 4n for a complete run, calling MathFeedBackProc each time, and stops when
// AbortMathProc is set. False, with A, V and W partly computed, when cancelled, when a
// singular value does not converge within 29 sweeps under the split test in extended
// precision and 29 more under the looser one that then holds for it and the values after
// it (the others are still sought), when a shift would divide by 0 or a rotation has
// length 0 (the routine stops there), or when a singular value exceeds the largest Double
// (it is then infinite); false with nothing changed for a null argument, a V smaller
// than n x n or a W shorter than n. Whatever the outcome, no cell outside A, V and W is
// read or written.
//
// Data far from 1 (largest magnitude beyond 2^+-256) are brought near 1 by a power of two
// first, which writes every cell of A once more; the factors are those of the data near 1
// and the singular values are moved back, so that a matrix moved by 2^p has the factors of
// the unmoved one and its singular values moved by 2^p, bit for bit, wherever the values
// are normal numbers. Columns and rows far below the largest (down to the subnormal
// numbers) give factors as accurate as the others: their Householder vectors stay
// normalised rather than being scaled back into digits lost below the normal range.
//
// ACells and VCells are the column-by-column storage of A and V (A->NrOfRows() and
// V->NrOfRows() cells per column) when the caller may write it directly, or null: then
// the cells go through GetVal and SetVal, which fires OnChange per write. Both ways give
// the same results bit for bit. W receives its values at the end.
bool SingValDecomp(TMatrix* A, TMatrix* V, Qel_vector::TVector* W, double* ACells, double* VCells);

}  // namespace Qel_matrix::internal
