// Cloning with conversion, reversing, flipping, removing slices, masked fills and
// comparison of dynamic arrays.
#pragma once

#include "qelnumerics/Qel_openarrays/types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_openarrays {

// Resizes Dest to the shape of Source and copies every element. Double to Integer
// clamps to the Integer range (NaN gives 2147483647) and rounds halves to even; Double
// to Single rounds to the nearest Single. Returns 0, or -1 for an empty Source (Dest is
// then left as it was).
int32_t CloneArray(const TBoolArray& Source, TBoolArray& Dest);
int32_t CloneArray(const TBool2DArray& Source, TBool2DArray& Dest);
int32_t CloneArray(const TSingleArray& Source, TDoubleArray& Dest);
int32_t CloneArray(const TDoubleArray& Source, TSingleArray& Dest);
int32_t CloneArray(const TDoubleArray& Source, TDoubleArray& Dest);
int32_t CloneArray(const TDouble2DArray& Source, TDouble2DArray& Dest);
int32_t CloneArray(const TDouble3DArray& Source, TDouble3DArray& Dest);
int32_t CloneArray(const TDouble4DArray& Source, TDouble4DArray& Dest);
int32_t CloneArray(const TIntArray& Source, TIntArray& Dest);
int32_t CloneArray(const TInt2DArray& Source, TInt2DArray& Dest);
int32_t CloneArray(const TInt3DArray& Source, TInt3DArray& Dest);
int32_t CloneArray(const TInt4DArray& Source, TInt4DArray& Dest);
int32_t CloneArray(const TDoubleArray& Source, TIntArray& Dest);
int32_t CloneArray(const TDouble2DArray& Source, TInt2DArray& Dest);
int32_t CloneArray(const TDouble3DArray& Source, TInt3DArray& Dest);
int32_t CloneArray(const TDouble4DArray& Source, TInt4DArray& Dest);
int32_t CloneArray(const TIntArray& Source, TDoubleArray& Dest);
int32_t CloneArray(const TInt2DArray& Source, TDouble2DArray& Dest);
int32_t CloneArray(const TInt3DArray& Source, TDouble3DArray& Dest);
int32_t CloneArray(const TInt4DArray& Source, TDouble4DArray& Dest);

// Dest[i] receives Source[n-1-i], converted as CloneArray converts. Source and Dest may
// be the same array. Returns 0, or -1 for an empty Source (Dest unchanged).
int32_t CloneAndReverseArray(const TBoolArray& Source, TBoolArray& Dest);
int32_t CloneAndReverseArray(const TIntArray& Source, TIntArray& Dest);
int32_t CloneAndReverseArray(const TDoubleArray& Source, TDoubleArray& Dest);
int32_t CloneAndReverseArray(const TSingleArray& Source, TDoubleArray& Dest);
int32_t CloneAndReverseArray(const TDoubleArray& Source, TSingleArray& Dest);
int32_t CloneAndReverseArray(const TDoubleArray& Source, TIntArray& Dest);
int32_t CloneAndReverseArray(const TIntArray& Source, TDoubleArray& Dest);

// Res takes the shape of Data and holds TrueVal where Data is TRUE, FalseVal elsewhere.
// Returns 0, or -1 for an empty Data (Res unchanged).
int32_t BoolToNumArray(const TBoolArray& Data, int32_t FalseVal, int32_t TrueVal, TIntArray& Res);
int32_t BoolToNumArray(const TBoolArray& Data, double FalseVal, double TrueVal, TDoubleArray& Res);
int32_t BoolToNumArray(const TBool2DArray& Data, int32_t FalseVal, int32_t TrueVal, TInt2DArray& Res);
int32_t BoolToNumArray(const TBool2DArray& Data, double FalseVal, double TrueVal, TDouble2DArray& Res);

// Replaces every element by its absolute value (Integer: two's complement, so
// -2147483648 stays). Returns 0, or -1 when empty.
int32_t AbsValArray(TDoubleArray& Data);
int32_t AbsValArray(TDouble2DArray& Data);
int32_t AbsValArray(TDouble3DArray& Data);
int32_t AbsValArray(TDouble4DArray& Data);
int32_t AbsValArray(TIntArray& Data);
int32_t AbsValArray(TInt2DArray& Data);
int32_t AbsValArray(TInt3DArray& Data);
int32_t AbsValArray(TInt4DArray& Data);

// Reverses the array along dimension Dim (1 = first index ... 4 = fourth). Returns 0;
// -1 when empty; -2 when Dim is not between 1 and the array's number of dimensions.
int32_t FlipDimArray(TDoubleArray& Data, int32_t Dim);
int32_t FlipDimArray(TDouble2DArray& Data, int32_t Dim);
int32_t FlipDimArray(TDouble3DArray& Data, int32_t Dim);
int32_t FlipDimArray(TDouble4DArray& Data, int32_t Dim);
int32_t FlipDimArray(TIntArray& Data, int32_t Dim);
int32_t FlipDimArray(TInt2DArray& Data, int32_t Dim);
int32_t FlipDimArray(TInt3DArray& Data, int32_t Dim);
int32_t FlipDimArray(TInt4DArray& Data, int32_t Dim);

// Deletes row Row (second index, 0-based) from every column. FALSE, changing nothing,
// when the array is empty or Row is outside 0 .. rows-1.
bool RemoveRow(TDouble2DArray& Data, int32_t Row);
bool RemoveRow(TInt2DArray& Data, int32_t Row);

// Deletes column Col (first index, 0-based). FALSE, changing nothing, when the array has
// no columns or Col is outside 0 .. columns-1.
bool RemoveColumn(TDouble2DArray& Data, int32_t Col);
bool RemoveColumn(TInt2DArray& Data, int32_t Col);

// Sets every cell whose Mask cell is FALSE to Value. Returns 0; -2 for an empty Data;
// -1 when a mask's shape differs from Data's. An empty mask fills every cell of a
// Double array but gives -2 for an Integer array.
int32_t FillArrayMasked(TDouble2DArray& Data, double Value, const TBool2DArray& Mask);
int32_t FillArrayMasked(TInt2DArray& Data, int32_t Value, const TBool2DArray& Mask);

// TRUE when both arrays have the same shape (read from the first sub-arrays) and the
// same elements; two arrays empty at the same level with equal lengths above it are equal.
bool EqualArrays(const TIntArray& A, const TIntArray& B);
bool EqualArrays(const TInt2DArray& A, const TInt2DArray& B);
bool EqualArrays(const TInt3DArray& A, const TInt3DArray& B);
bool EqualArrays(const TInt4DArray& A, const TInt4DArray& B);

}  // namespace Qel_openarrays

QEL_API_END
