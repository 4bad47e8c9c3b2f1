// Extremes, edge vectors and value counts of dynamic arrays.
#pragma once

#include "qelnumerics/Qel_openarrays/types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_openarrays {

// Largest element; the first occurrence wins, positions are 0-based. An empty array
// gives -2147483648 (Integer) or -uc_MaxDouble (Double) and writes no position.
int32_t MaxArray(const TIntArray& Data);
int32_t MaxArray(const TInt2DArray& Data);
int32_t MaxArray(const TInt3DArray& Data);
int32_t MaxArray(const TInt4DArray& Data);
double MaxArray(const TDoubleArray& Data);
double MaxArray(const TDouble2DArray& Data);
double MaxArray(const TDouble3DArray& Data);
double MaxArray(const TDouble4DArray& Data);
int32_t MaxArray(const TIntArray& Data, int32_t& Index);
int32_t MaxArray(const TInt2DArray& Data, int32_t& Index1, int32_t& Index2);

// Smallest element, as MaxArray; an empty array gives 2147483647 or +uc_MaxDouble.
int32_t MinArray(const TIntArray& Data);
int32_t MinArray(const TInt2DArray& Data);
int32_t MinArray(const TInt3DArray& Data);
int32_t MinArray(const TInt4DArray& Data);
double MinArray(const TDoubleArray& Data);
double MinArray(const TDouble2DArray& Data);
double MinArray(const TDouble3DArray& Data);
double MinArray(const TDouble4DArray& Data);
int32_t MinArray(const TIntArray& Data, int32_t& Index);
int32_t MinArray(const TInt2DArray& Data, int32_t& Index1, int32_t& Index2);

// Smallest and largest element. Min and Max are first set to the sentinels (+ and -
// uc_MaxDouble; uc_MaxSingle for Single data; 2147483647 and -2147483648 for Integer
// data), which an empty array (result -1) leaves in place. Returns 0 otherwise.
int32_t MinMaxArray(const TSingleArray& Data, double& Min, double& Max);
int32_t MinMaxArray(const TDoubleArray& Data, double& Min, double& Max);
int32_t MinMaxArray(const TDouble2DArray& Data, double& Min, double& Max);
int32_t MinMaxArray(const TDouble3DArray& Data, double& Min, double& Max);
int32_t MinMaxArray(const TDouble4DArray& Data, double& Min, double& Max);
int32_t MinMaxArray(std::span<const double> Data, double& Min, double& Max);
int32_t MinMaxArray(const TIntArray& Data, int32_t& Min, int32_t& Max);
int32_t MinMaxArray(const TInt2DArray& Data, int32_t& Min, int32_t& Max);
int32_t MinMaxArray(const TInt3DArray& Data, int32_t& Min, int32_t& Max);
int32_t MinMaxArray(const TInt4DArray& Data, int32_t& Min, int32_t& Max);
int32_t MinMaxArray(std::span<const int32_t> Data, int32_t& Min, int32_t& Max);

// Smallest and largest element of the inclusive window (all lower bounds first) with
// their 0-based positions. The outputs start as the sentinels and zero positions, and
// the scan starts from the sentinels. Returns 0; -1 when empty; -2 when a bound lies
// outside 0 .. length-1 of its dimension. Bounds are not held against each other: a
// reversed window visits nothing and returns 0.
int32_t MinMaxArray(const TDoubleArray& Data, int32_t Low, int32_t High, double& Min, double& Max, int32_t& MinIndex,
                    int32_t& MaxIndex);
int32_t MinMaxArray(const TDouble2DArray& Data, int32_t Low1, int32_t Low2, int32_t High1, int32_t High2, double& Min,
                    double& Max, int32_t& MinIndex1, int32_t& MinIndex2, int32_t& MaxIndex1, int32_t& MaxIndex2);
int32_t MinMaxArray(const TIntArray& Data, int32_t Low, int32_t High, int32_t& Min, int32_t& Max, int32_t& MinIndex,
                    int32_t& MaxIndex);
int32_t MinMaxArray(const TInt2DArray& Data, int32_t Low1, int32_t Low2, int32_t High1, int32_t High2, int32_t& Min,
                    int32_t& Max, int32_t& MinIndex1, int32_t& MinIndex2, int32_t& MaxIndex1, int32_t& MaxIndex2);

// Reduces every column (orHoriz: one element per column) or every row (orVert: one per
// row) of Data by the minimum, maximum, sum or mean into Edge. Returns 0, or -1 when
// Data has no columns or no rows (Edge unchanged).
int32_t EdgeVector(const TInt2DArray& Data, TOrientation Orient, TEdgeOp EdgeOp, TDoubleArray& Edge);
int32_t EdgeVector(const TDouble2DArray& Data, TOrientation Orient, TEdgeOp EdgeOp, TDoubleArray& Edge);

// Number of elements v of the window with LoVal <= v <= HiVal. The window is given as a
// (low, high) pair per dimension. Returns -1 when empty; -2 when a pair is not
// 0 <= low <= high <= length-1 or LoVal > HiVal.
int32_t CountValues(const TDoubleArray& Data, int32_t Low, int32_t High, double LoVal, double HiVal);
int32_t CountValues(const TDouble2DArray& Data, int32_t Low1, int32_t High1, int32_t Low2, int32_t High2, double LoVal,
                    double HiVal);
int32_t CountValues(const TDouble3DArray& Data, int32_t Low1, int32_t High1, int32_t Low2, int32_t High2, int32_t Low3,
                    int32_t High3, double LoVal, double HiVal);
int32_t CountValues(const TDouble4DArray& Data, int32_t Low1, int32_t High1, int32_t Low2, int32_t High2, int32_t Low3,
                    int32_t High3, int32_t Low4, int32_t High4, double LoVal, double HiVal);
int32_t CountValues(const TIntArray& Data, int32_t Low, int32_t High, int32_t LoVal, int32_t HiVal);
int32_t CountValues(const TInt2DArray& Data, int32_t Low1, int32_t High1, int32_t Low2, int32_t High2, int32_t LoVal,
                    int32_t HiVal);
int32_t CountValues(const TInt3DArray& Data, int32_t Low1, int32_t High1, int32_t Low2, int32_t High2, int32_t Low3,
                    int32_t High3, int32_t LoVal, int32_t HiVal);
int32_t CountValues(const TInt4DArray& Data, int32_t Low1, int32_t High1, int32_t Low2, int32_t High2, int32_t Low3,
                    int32_t High3, int32_t Low4, int32_t High4, int32_t LoVal, int32_t HiVal);

}  // namespace Qel_openarrays

QEL_API_END
