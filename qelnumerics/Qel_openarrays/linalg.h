// Inversion, trace, transposition and the hat matrix of two-dimensional dynamic arrays,
// read as matrices: Data[c][r] is row r, column c.
#pragma once

#include "qelnumerics/Qel_openarrays/types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_openarrays {

// Inverts a square matrix in place (Crout decomposition with implicit row scaling and
// partial pivoting, as TMatrix::Invert). Adds 1 to ProcStat per column in each of its
// two passes (2n on success), calling MathFeedBackProc each time, and stops when
// AbortMathProc is set. Returns 0; -1 when Data is empty or not square (every column as
// long as there are columns); -2 when the work
// fails (no memory, an exception from MathFeedBackProc, a non-finite cell, factor or result);
// -3 for a row of zeros, a pivot below 1e-100 or cancellation. Data changes only on 0.
int32_t InvertArray(TDouble2DArray& Data);
// Negates every cell. Returns 0, or -1 when Data is empty.
int32_t InvertArray(TBool2DArray& Data);
int32_t InvertArray(TBoolArray& Data);

// Trace := the sum of the main diagonal (Integers wrap around at 32 bits), set to 0
// first. Returns 0; -1 when Data is empty; -2 when it is not square (a column of another
// length included).
int32_t TraceOfArray(const TDouble2DArray& Data, double& Trace);
int32_t TraceOfArray(const TInt2DArray& Data, int32_t& Trace);

// Replaces Data (N1 columns of N2 rows) by its transpose (N2 columns of N1 rows).
// Returns 0, or -1 (Data unchanged) when Data is empty or its columns differ in length.
int32_t TransposeArray(TDouble2DArray& Data);
int32_t TransposeArray(TInt2DArray& Data);
int32_t TransposeArray(TBool2DArray& Data);

// H := X (X^T X)^-1 X^T for the design matrix X (one row per observation, one column per
// variable): one row and one column per observation. Returns 0, or the first failing
// status, with H unchanged: -1 for an empty X or one with columns of different lengths, else that of InvertArray on X^T
// X (which reports progress and can be cancelled as InvertArray does).
int32_t CalcHatMatrix(const TDouble2DArray& X, TDouble2DArray& H);

}  // namespace Qel_openarrays

QEL_API_END
