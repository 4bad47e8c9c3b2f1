// Module Qel_math2: the library's multivariate routines. Its kernel: the pseudo-inverse by
// singular value decomposition, the Mahalanobis distance, ranks with ties, covariance and
// correlation matrices of a window of a TMatrix, eigenvalues and eigenvectors of a
// symmetric matrix by Jacobi rotations, kept in one process-wide eigen store, and
// principal components.
//
// Matrices and vectors are the caller's, created before the call; cells are (column, row)
// from 1 and go through GetVal and SetVal, so an OnChange handler of a written container
// runs once per written cell. Routines that return a Boolean answer false for a null
// container; the others raise their error for it ("<routine>: missing argument").
//
// The eigen store holds the result of the last CalcEigVec (also as called by
// CalcPrincComp) in the process: its order n, n eigenvalues and n eigenvectors, read back
// with GetEigenResult. A new decomposition replaces it for every reader; a lock keeps it
// whole when several threads decompose or read at once (each result is published in one
// step). ProcStat and AbortMathProc of Qel_qelbase are process-wide and unlocked: one
// long computation at a time is what they can follow.
#pragma once

#include <cstdint>

#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_math2/TCurveFit.h"
#include "qelnumerics/Qel_math2/smoothing.h"  // smoothing and frequency filters
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_matrix {
class TMatrix;
}
namespace Qel_vector {
class TVector;
}

namespace Qel_math2 {

// The module's exception; the routines that raise it give their messages.
class EQELMath2Error : public Qel_qelbase::EQELError {
 public:
  using Qel_qelbase::EQELError::EQELError;
};

// Declared for applications; nothing in the library raises it.
class EQELMathExp : public Qel_qelbase::EQELError {
 public:
  using Qel_qelbase::EQELError::EQELError;
};

// ---- Linear algebra ----

// Target := the pseudo-inverse of A (A's column count rows x A's row count columns) by
// singular value decomposition: singular values not above Threshold count as 0; a
// Threshold of exactly 0 becomes max(columns, rows) x the largest singular value x
// 1.2e-16. A is not changed. A far from 1 (beyond 2^+-256) is decomposed moved near 1 by a
// power of two and the result moved back, so that A moved by 2^e gives A⁺ moved by 2^-e.
// False when the decomposition is cancelled (AbortMathProc) or fails to converge, and when
// A⁺ lies beyond the largest Double; Target then holds no meaningful values. False, with
// nothing changed, for a null matrix.
bool PseudoInverse(const Qel_matrix::TMatrix* A, Qel_matrix::TMatrix* Target, double Threshold);

// √((x - y)ᵀ M (x - y)) for the inverse covariance matrix M; where the form would leave
// the range of Double, it is taken over x - y and M moved near 1 by powers of two, so that
// x and y moved by 2^e give the distance moved by 2^e. Raises
// Qel_vector::EQELVectorError, in this order of tests, with "MahalanobisDistance:
// dimensions of vectors do not match", "MahalanobisDistance: inverse covariance matrix is
// not quadratric", "MahalanobisDistance: dimension of vectors and inverse covariance matrix
// do not match" or "MahalanobisDistance: the inverse covariance matrix must be symmetric
// and positive definite" (the quadratic form below 0); "MahalanobisDistance: missing
// argument" for a null container.
double MahalanobisDistance(const Qel_vector::TVector* x, const Qel_vector::TVector* y,
                           const Qel_matrix::TMatrix* InvCovar);

// ---- Ranks ----

// Ranks 1..n of the elements of Data into Ranks (sized to n): tied values share the mean
// of their positions; a NaN ranks after every number, alone. Returns Σ t(t² - 1) over the
// groups of t tied values (0 without ties). Raises EQELMath2Error "CalcRanks: missing
// argument" for a null vector.
double CalcRanks(const Qel_vector::TVector* Data, Qel_vector::TVector* Ranks);

// ---- Covariance ----

// The w x w matrix of the columns LowCol..HighCol over the rows LowRow..HighRow of Data
// into the top left cells of CovarMat (never resized). Both bounds 0 of a dimension mean
// all of it; bounds are otherwise used as given (cells outside Data read 0). With n the
// rows of the window, mx, my the means and sx², sy² the variances (divisor n - 1) of two
// columns x and y, a cell is by Mode
//   0  Σ x·y / (n - 1)                     cross products
//   1  Σ (x - mx)(y - my) / (n - 1)         covariance
//   2  the covariance / √(sx²·sy²) (1e-38 for a root of 0), within [-1, 1], the
//      diagonal exactly 1
//   3  the Mode 2 value squared (diagonal computed)
//   4  Σ (x - y)² / (n - 1)
//   else 0.
// A large mean costs no accuracy: a column is centred by its mean and then by the mean
// of the residuals that leaves, which corrects the rounding of the mean, and the
// variances of Modes 2 and 3 are the diagonal sums of the same centred values. The
// cells are those of the stored values to about 1e-12 relative; a column correlates
// with itself exactly 1, and exactly linear columns whose centred values are exact
// multiples of each other (such as 1e15 + k and 1e15 + 2k) exactly ±1. Modes 2 and 3 hold
// for columns of any magnitude: where the sums of squares would leave the range of Double
// (values beyond about 1e154 or below about 1e-146), they are taken over the columns moved
// by powers of two, which leaves the correlations as they are.
// A window of fewer than 2 rows estimates no spread: every cell is 0 (the diagonal 1 in
// Mode 2). Clears AbortMathProc on entry; ProcStat grows by 1 per row of the window (for
// Modes above 0) and by n per cell, cells written in the order (j, i) and (i, j) for
// i = 1..w, j = 1..i, AbortMathProc tested before each i. False when CovarMat has fewer
// than w columns or rows (nothing written) or when cancelled (the cells written so far
// stay), true otherwise.
bool CalcCovar(const Qel_matrix::TMatrix* Data, Qel_matrix::TMatrix* CovarMat, int32_t LowCol, int32_t HighCol,
               int32_t LowRow, int32_t HighRow, int32_t Mode);

// ---- Eigen decomposition and principal components ----

// Eigenvalues and eigenvectors of the real symmetric matrix A (order n = its column count;
// the diagonal and the cells (c, r) with c > r are read) by cyclic Jacobi rotations, into
// the eigen store; unsorted. The rotations overwrite the cells above the diagonal (c > r);
// the diagonal and the cells below stay. Clears AbortMathProc on entry; ProcStat grows by 1
// per pass and per rotation pair. True when a pass within the first 100 finds the cells
// above the diagonal all 0. False for n > 10000 or a null A (store unchanged), after 100
// passes without convergence or when cancelled (the store then holds the state reached).
// Raises EQELMath2Error "CalcEigVec: not enough memory" when the work space cannot be had
// (the store is then empty, with order n).
bool CalcEigVec(Qel_matrix::TMatrix* A);

// Eigenvalue i for k = 0, component k of eigenvector i for k >= 1; 0 when the store is
// empty, k < 0, k > GetEigenSize(), i < 1 or i > GetEigenSize().
double GetEigenResult(int32_t i, int32_t k);
// The order of the last decomposed matrix; 0 at start-up.
int32_t GetEigenSize();
// Releases the store's values; GetEigenSize keeps the last order, GetEigenResult gives 0.
void RemoveEigenMatrix();

// Principal components of the window (both column bounds 0 mean every column): the
// CalcCovar matrix of the window in Mode, decomposed by CalcEigVec; with Normalise every
// eigenvalue is divided by the sum of their magnitudes (when not 0); then eigenvalues and
// eigenvectors are ordered by descending eigenvalue: position by position, the first
// largest positive eigenvalue among the rest changes places with the one there (values
// not above 0 stay behind, where the exchanges leave them). False, with no further
// change, when CalcCovar or CalcEigVec fails.
// The coordinate of a point on component i is Σ_k (its value in the k-th column of the
// window) x GetEigenResult(i, k).
bool CalcPrincComp(const Qel_matrix::TMatrix* Data, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                   int32_t Mode, bool Normalise);
bool CalcPrincComp(const Qel_matrix::TMatrix* Data, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                   int32_t Mode);

}  // namespace Qel_math2

#include "qelnumerics/Qel_math2/cluster.h"

// Polygon geometry, kernel convolution, image correlation and signal generators.
#include "qelnumerics/Qel_math2/convolve.h"
#include "qelnumerics/Qel_math2/polygons.h"

QEL_API_END
