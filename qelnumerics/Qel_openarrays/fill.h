// Fills of caller-sized dynamic arrays: constants, running indexes, diagonals and
// random values. None resizes the array; a negative status leaves it unchanged.
#pragma once

#include "qelnumerics/Qel_openarrays/types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_openarrays {

// Sets every cell, or every cell of the inclusive window (all lower bounds first), to
// Value. Returns 0; -1 when empty; -2 when a bound is negative, not below the size of
// its dimension, or an upper bound is below its lower bound.
int32_t FillArray(TBoolArray& Data, bool Value);
int32_t FillArray(TBool2DArray& Data, bool Value);
int32_t FillArray(TIntArray& Data, int32_t Value);
int32_t FillArray(TIntArray& Data, int32_t Value, int32_t Low, int32_t High);
int32_t FillArray(TInt2DArray& Data, int32_t Value);
int32_t FillArray(TInt2DArray& Data, int32_t Value, int32_t Low1, int32_t Low2, int32_t High1, int32_t High2);
int32_t FillArray(TInt3DArray& Data, int32_t Value);
int32_t FillArray(TInt3DArray& Data, int32_t Value, int32_t Low1, int32_t Low2, int32_t Low3, int32_t High1,
                  int32_t High2, int32_t High3);
int32_t FillArray(TInt4DArray& Data, int32_t Value);
int32_t FillArray(TInt4DArray& Data, int32_t Value, int32_t Low1, int32_t Low2, int32_t Low3, int32_t Low4,
                  int32_t High1, int32_t High2, int32_t High3, int32_t High4);
int32_t FillArray(TDoubleArray& Data, double Value);
int32_t FillArray(TDoubleArray& Data, double Value, int32_t Low, int32_t High);
int32_t FillArray(TDouble2DArray& Data, double Value);
int32_t FillArray(TDouble2DArray& Data, double Value, int32_t Low1, int32_t Low2, int32_t High1, int32_t High2);
int32_t FillArray(TDouble3DArray& Data, double Value);
int32_t FillArray(TDouble3DArray& Data, double Value, int32_t Low1, int32_t Low2, int32_t Low3, int32_t High1,
                  int32_t High2, int32_t High3);
int32_t FillArray(TDouble4DArray& Data, double Value);
int32_t FillArray(TDouble4DArray& Data, double Value, int32_t Low1, int32_t Low2, int32_t Low3, int32_t Low4,
                  int32_t High1, int32_t High2, int32_t High3, int32_t High4);

// Sets every cell to its running number from 0: 1-D cell i gets i; 2-D [i][j] gets
// i*N2 + j; 3-D [i][j][k] gets i + N1*(j + N2*k). Returns 0, or -1 when empty.
int32_t FillArrayRix(TIntArray& Data);
int32_t FillArrayRix(TInt2DArray& Data);
int32_t FillArrayRix(TInt3DArray& Data);
int32_t FillArrayRix(TDoubleArray& Data);
int32_t FillArrayRix(TDouble2DArray& Data);
int32_t FillArrayRix(TDouble3DArray& Data);

// Sets the cells whose indexes are all equal to Value and every other cell to 0.
// Returns 0; -1 when empty; -2 unless all dimensions have the same size.
int32_t FillDiagArray(TInt2DArray& Data, int32_t Value);
int32_t FillDiagArray(TInt3DArray& Data, int32_t Value);
int32_t FillDiagArray(TInt4DArray& Data, int32_t Value);
int32_t FillDiagArray(TDouble2DArray& Data, double Value);
int32_t FillDiagArray(TDouble3DArray& Data, double Value);
int32_t FillDiagArray(TDouble4DArray& Data, double Value);

// Reseeds the platform's generator from the clock (always, before any test), then sets
// every cell to a normal deviate of the given mean and standard deviation.
// Returns 0; -1 when empty; -2 when Sigma < 0.
int32_t FillRandomNormal(TDoubleArray& Data, double Mean, double Sigma);
int32_t FillRandomNormal(TDouble2DArray& Data, double Mean, double Sigma);
int32_t FillRandomNormal(TDouble3DArray& Data, double Mean, double Sigma);
int32_t FillRandomNormal(TDouble4DArray& Data, double Mean, double Sigma);

// Reseeds the platform's generator from the clock (always, before any test), then sets
// every cell to Low + (High - Low) * u with u uniform in [0, 1): Doubles in [Low, High),
// Integers Low .. High-1 (floored; Low = High gives Low).
// Returns 0; -1 when empty; -2 when High < Low.
int32_t FillRandomUniform(TDoubleArray& Data, double Low, double High);
int32_t FillRandomUniform(TDouble2DArray& Data, double Low, double High);
int32_t FillRandomUniform(TDouble3DArray& Data, double Low, double High);
int32_t FillRandomUniform(TDouble4DArray& Data, double Low, double High);
int32_t FillRandomUniform(TIntArray& Data, int32_t Low, int32_t High);
int32_t FillRandomUniform(TInt2DArray& Data, int32_t Low, int32_t High);
int32_t FillRandomUniform(TInt3DArray& Data, int32_t Low, int32_t High);
int32_t FillRandomUniform(TInt4DArray& Data, int32_t Low, int32_t High);

}  // namespace Qel_openarrays

QEL_API_END
