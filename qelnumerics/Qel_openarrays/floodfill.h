// Flood fill of two-dimensional dynamic arrays read as pictures: the first index is x
// (column, left to right), the second y (row, top to bottom).
#pragma once

#include "qelnumerics/Qel_openarrays/types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_openarrays {

// Sets to NewValue the region around the seed cell: the cells reachable from it through
// left, right, upper and lower neighbours (no diagonals) that hold the seed's value. The
// four box outputs receive the region's extent. Returns the number of cells set; -1 when
// the seed lies outside the array; -2 when the seed cell already holds NewValue (a seed
// outside counts as holding 0, so an outside seed with NewValue 0 gives -2). Nothing is
// written on a negative status.
int32_t FloodFillArray(int32_t SeedCol, int32_t SeedRow, int32_t NewValue, TInt2DArray& Data, int32_t& HighRow,
                       int32_t& LowRow, int32_t& LowCol, int32_t& HighCol);
// The same for Doubles, where a cell belongs to the region when it lies within
// [seed value - |Tolerance|, seed value + |Tolerance|]. Every cell is set at most once,
// also when NewValue lies inside that band. Returns the number of cells set, or -1 when
// the seed lies outside the array (nothing written).
int32_t FloodFillArray(int32_t SeedCol, int32_t SeedRow, double Tolerance, double NewValue, TDouble2DArray& Data,
                       int32_t& HighRow, int32_t& LowRow, int32_t& LowCol, int32_t& HighCol);

}  // namespace Qel_openarrays

QEL_API_END
