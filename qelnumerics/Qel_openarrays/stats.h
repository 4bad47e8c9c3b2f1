// Window statistics, squared distances and element-wise arithmetic of dynamic arrays.
// Integer arithmetic wraps around at 32 bits; statistics accumulate in Double.
#pragma once

#include "qelnumerics/Qel_openarrays/types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_openarrays {

// Mean of the inclusive window (all lower bounds first). Mean is set to 0 first.
// Returns 0; -1 when Data is empty; -2 when a bound is negative, not below the size of
// its dimension, or an upper bound is below its lower bound.
int32_t MeanArray(const TDoubleArray& Data, int32_t Low, int32_t High, double& Mean);
int32_t MeanArray(const TDouble2DArray& Data, int32_t Low1, int32_t Low2, int32_t High1, int32_t High2, double& Mean);
int32_t MeanArray(const TDouble3DArray& Data, int32_t Low1, int32_t Low2, int32_t Low3, int32_t High1, int32_t High2,
                  int32_t High3, double& Mean);
int32_t MeanArray(const TDouble4DArray& Data, int32_t Low1, int32_t Low2, int32_t Low3, int32_t Low4, int32_t High1,
                  int32_t High2, int32_t High3, int32_t High4, double& Mean);
int32_t MeanArray(const TIntArray& Data, int32_t Low, int32_t High, double& Mean);
int32_t MeanArray(const TInt2DArray& Data, int32_t Low1, int32_t Low2, int32_t High1, int32_t High2, double& Mean);
int32_t MeanArray(const TInt3DArray& Data, int32_t Low1, int32_t Low2, int32_t Low3, int32_t High1, int32_t High2,
                  int32_t High3, double& Mean);
int32_t MeanArray(const TInt4DArray& Data, int32_t Low1, int32_t Low2, int32_t Low3, int32_t Low4, int32_t High1,
                  int32_t High2, int32_t High3, int32_t High4, double& Mean);

// Sample standard deviation (divisor n - 1) of the window, 0 for a one-cell window;
// StdDev is set to 0 first. Status codes as MeanArray.
int32_t StdDevArray(const TDoubleArray& Data, int32_t Low, int32_t High, double& StdDev);
int32_t StdDevArray(const TDouble2DArray& Data, int32_t Low1, int32_t Low2, int32_t High1, int32_t High2,
                    double& StdDev);
int32_t StdDevArray(const TDouble3DArray& Data, int32_t Low1, int32_t Low2, int32_t Low3, int32_t High1, int32_t High2,
                    int32_t High3, double& StdDev);
int32_t StdDevArray(const TDouble4DArray& Data, int32_t Low1, int32_t Low2, int32_t Low3, int32_t Low4, int32_t High1,
                    int32_t High2, int32_t High3, int32_t High4, double& StdDev);
int32_t StdDevArray(const TIntArray& Data, int32_t Low, int32_t High, double& StdDev);
int32_t StdDevArray(const TInt2DArray& Data, int32_t Low1, int32_t Low2, int32_t High1, int32_t High2, double& StdDev);
int32_t StdDevArray(const TInt3DArray& Data, int32_t Low1, int32_t Low2, int32_t Low3, int32_t High1, int32_t High2,
                    int32_t High3, double& StdDev);
int32_t StdDevArray(const TInt4DArray& Data, int32_t Low1, int32_t Low2, int32_t Low3, int32_t Low4, int32_t High1,
                    int32_t High2, int32_t High3, int32_t High4, double& StdDev);

// Sum over i of (A[i] - B[i])^2. -1.0 when A or B is empty; -2.0 when the lengths differ.
double SumOfSquaredDiffs(const TDoubleArray& A, const TDoubleArray& B);
// Sum over i of (A[i] - M[Col][i])^2. -1.0 when A is empty or M has no columns; -2.0
// when A's length differs from M's row count; -3.0 when Col is not a column of M.
double SumOfSquaredDiffs(const TDoubleArray& A, const TDouble2DArray& M, int32_t Col);

// C = A x B, A + B, A - B cell by cell; C is resized to A's shape and may be A or B.
// Returns 0; -1 when A or B is empty; -2 when their shapes differ (C unchanged).
int32_t MultiplyArraysElemw(const TDoubleArray& A, const TDoubleArray& B, TDoubleArray& C);
int32_t MultiplyArraysElemw(const TDouble2DArray& A, const TDouble2DArray& B, TDouble2DArray& C);
int32_t MultiplyArraysElemw(const TIntArray& A, const TIntArray& B, TIntArray& C);
int32_t MultiplyArraysElemw(const TInt2DArray& A, const TInt2DArray& B, TInt2DArray& C);

int32_t AddArrays(const TDoubleArray& A, const TDoubleArray& B, TDoubleArray& C);
int32_t AddArrays(const TDouble2DArray& A, const TDouble2DArray& B, TDouble2DArray& C);
int32_t AddArrays(const TDouble3DArray& A, const TDouble3DArray& B, TDouble3DArray& C);
int32_t AddArrays(const TDouble4DArray& A, const TDouble4DArray& B, TDouble4DArray& C);
int32_t AddArrays(const TIntArray& A, const TIntArray& B, TIntArray& C);
int32_t AddArrays(const TInt2DArray& A, const TInt2DArray& B, TInt2DArray& C);
int32_t AddArrays(const TInt3DArray& A, const TInt3DArray& B, TInt3DArray& C);
int32_t AddArrays(const TInt4DArray& A, const TInt4DArray& B, TInt4DArray& C);

int32_t SubtractArrays(const TDoubleArray& A, const TDoubleArray& B, TDoubleArray& C);
int32_t SubtractArrays(const TDouble2DArray& A, const TDouble2DArray& B, TDouble2DArray& C);
int32_t SubtractArrays(const TDouble3DArray& A, const TDouble3DArray& B, TDouble3DArray& C);
int32_t SubtractArrays(const TDouble4DArray& A, const TDouble4DArray& B, TDouble4DArray& C);
int32_t SubtractArrays(const TIntArray& A, const TIntArray& B, TIntArray& C);
int32_t SubtractArrays(const TInt2DArray& A, const TInt2DArray& B, TInt2DArray& C);
int32_t SubtractArrays(const TInt3DArray& A, const TInt3DArray& B, TInt3DArray& C);
int32_t SubtractArrays(const TInt4DArray& A, const TInt4DArray& B, TInt4DArray& C);

// Res = Scalar x A (Res resized to A's shape), or A = Scalar x A in place.
// Returns 0, or -1 when A is empty.
int32_t MultiplyArrayByScalar(const TDoubleArray& A, double Scalar, TDoubleArray& Res);
int32_t MultiplyArrayByScalar(const TDouble2DArray& A, double Scalar, TDouble2DArray& Res);
int32_t MultiplyArrayByScalar(const TDouble3DArray& A, double Scalar, TDouble3DArray& Res);
int32_t MultiplyArrayByScalar(const TDouble4DArray& A, double Scalar, TDouble4DArray& Res);
int32_t MultiplyArrayByScalar(const TIntArray& A, int32_t Scalar, TIntArray& Res);
int32_t MultiplyArrayByScalar(const TInt2DArray& A, int32_t Scalar, TInt2DArray& Res);
int32_t MultiplyArrayByScalar(const TInt3DArray& A, int32_t Scalar, TInt3DArray& Res);
int32_t MultiplyArrayByScalar(const TInt4DArray& A, int32_t Scalar, TInt4DArray& Res);
int32_t MultiplyArrayByScalar(TDoubleArray& A, double Scalar);
int32_t MultiplyArrayByScalar(TDouble2DArray& A, double Scalar);
int32_t MultiplyArrayByScalar(TDouble3DArray& A, double Scalar);
int32_t MultiplyArrayByScalar(TDouble4DArray& A, double Scalar);
int32_t MultiplyArrayByScalar(TIntArray& A, int32_t Scalar);
int32_t MultiplyArrayByScalar(TInt2DArray& A, int32_t Scalar);
int32_t MultiplyArrayByScalar(TInt3DArray& A, int32_t Scalar);
int32_t MultiplyArrayByScalar(TInt4DArray& A, int32_t Scalar);

// Res = A + Scalar (Res resized to A's shape). Returns 0, or -1 when A is empty.
int32_t AddScalarToArray(const TDoubleArray& A, double Scalar, TDoubleArray& Res);
int32_t AddScalarToArray(const TDouble2DArray& A, double Scalar, TDouble2DArray& Res);
int32_t AddScalarToArray(const TDouble3DArray& A, double Scalar, TDouble3DArray& Res);
int32_t AddScalarToArray(const TDouble4DArray& A, double Scalar, TDouble4DArray& Res);
int32_t AddScalarToArray(const TIntArray& A, int32_t Scalar, TIntArray& Res);
int32_t AddScalarToArray(const TInt2DArray& A, int32_t Scalar, TInt2DArray& Res);
int32_t AddScalarToArray(const TInt3DArray& A, int32_t Scalar, TInt3DArray& Res);
int32_t AddScalarToArray(const TInt4DArray& A, int32_t Scalar, TInt4DArray& Res);

// A = A + Scalar in place. Returns 0, or -1 when A is empty.
int32_t IncArray(TDoubleArray& A, double Scalar);
int32_t IncArray(TDouble2DArray& A, double Scalar);
int32_t IncArray(TDouble3DArray& A, double Scalar);
int32_t IncArray(TDouble4DArray& A, double Scalar);
int32_t IncArray(TIntArray& A, int32_t Scalar);
int32_t IncArray(TInt2DArray& A, int32_t Scalar);
int32_t IncArray(TInt3DArray& A, int32_t Scalar);
int32_t IncArray(TInt4DArray& A, int32_t Scalar);

}  // namespace Qel_openarrays

QEL_API_END
