// Two-value tests, thresholding into Boolean masks and quantisation into levels.
#pragma once

#include "qelnumerics/Qel_openarrays/types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_openarrays {

// True when Data holds exactly two distinct values (compared exactly). Lo and Hi receive
// the first two distinct values in order of appearance, ascending (both 0 for fewer than
// two elements; both the value when all are equal). All equal is FALSE for Doubles but
// TRUE for Integers.
bool IsDichotomous(const TDoubleArray& Data, double& Lo, double& Hi);
bool IsDichotomous(const TIntArray& Data, int32_t& Lo, int32_t& Hi);

// Res takes Data's shape and is TRUE where the cell is above Threshold, or lies in
// [Low, High] (both ends included; reversed limits are exchanged). Returns 0, or -1 when
// Data is empty (Res untouched).
int32_t DichotomizeArray(const TDouble2DArray& Data, double Threshold, TBool2DArray& Res);
int32_t DichotomizeArray(const TDouble2DArray& Data, double Low, double High, TBool2DArray& Res);
int32_t DichotomizeArray(const TInt2DArray& Data, int32_t Threshold, TBool2DArray& Res);
int32_t DichotomizeArray(const TInt2DArray& Data, int32_t Low, int32_t High, TBool2DArray& Res);

// Quantises every cell in place into NLevels equally spaced values from LowVal to
// HighVal: LowVal at or below LowThresh, HighVal at or above HighThresh, and the
// NLevels - 2 equal bins between the thresholds on the levels between. Returns 0; -1
// when NLevels < 3; -2 when LowThresh >= HighThresh (this wins over -1). Data changes
// only on 0; an empty array gives 0. The bins are cut among the cells and thresholds moved
// by the power of two that brings the larger threshold to [1, 2), and the levels taken of
// the values moved likewise: thresholds among the subnormal numbers or wider apart than
// the largest Double keep their bins, and moved by a power of two give the same levels.
int32_t DiscretizeArray(TDouble2DArray& Data, int32_t NLevels, double LowThresh, double HighThresh, double LowVal,
                        double HighVal);

}  // namespace Qel_openarrays

QEL_API_END
