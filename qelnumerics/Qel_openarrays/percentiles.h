// Percentiles, frequency distributions and distances between the objects (rows) of
// dynamic arrays of Doubles.
#pragma once

#include "qelnumerics/Qel_openarrays/types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_openarrays {

// The Percentage-th percentile (clamped to 0..100; NaN gives NaN) without interpolation:
// the k-th smallest value, 0-based, with k = round((n - 1) * Percentage / 100), halves to
// even, found by Qel_math1::QuickSelect. The one-dimensional form selects in Data itself,
// which is left holding the same values in another order; 0.0 when Data is empty.
double PercentileArray(double Percentage, TDoubleArray& Data);
// The same over the inclusive window [Low1..High1] x [Low2..High2] (a copy; Data is not
// changed). Each bound is first clamped into its dimension; 0.0 for an array without
// columns or rows, and for a window that is reversed after clamping.
double PercentileArray(double Percentage, const TDouble2DArray& Data, int32_t Low1, int32_t Low2, int32_t High1,
                       int32_t High2);

// Histogram of the window of Data with NBins = round(|RangeHigh - RangeLow| / BinWidth) + 1
// bins of BinWidth from RangeLow: bin k counts RangeLow + k*BinWidth <= v < RangeLow +
// (k+1)*BinWidth. Values below RangeLow are counted in Below; values at or above RangeHigh
// + BinWidth, and those between the last bin and that limit, in Above; NaNs nowhere.
// Largest receives the largest bin count. A window of all zeros means the whole array.
// Returns, at the first failing test, with Bins and the counters untouched: -1 a bound
// negative or not below its dimension's length (so also for an empty array); -2 a high
// bound below its low bound; -3 RangeLow >= RangeHigh; -4 BinWidth <= 0; -6 (masked form)
// Mask's shape differs from Data's; -5 more than 1000 bins (or a NaN range or width).
// Otherwise 0. The masked form leaves out every cell whose Mask cell is TRUE.
int32_t FrequDistOfArray(const TDoubleArray& Data, int32_t Low, int32_t High, double RangeLow, double RangeHigh,
                         double BinWidth, TIntArray& Bins, int32_t& Below, int32_t& Above, int32_t& Largest);
int32_t FrequDistOfArray(const TDouble2DArray& Data, int32_t Low1, int32_t Low2, int32_t High1, int32_t High2,
                         double RangeLow, double RangeHigh, double BinWidth, TIntArray& Bins, int32_t& Below,
                         int32_t& Above, int32_t& Largest);
int32_t FrequDistOfArray(const TDouble2DArray& Data, const TBool2DArray& Mask, int32_t Low1, int32_t Low2,
                         int32_t High1, int32_t High2, double RangeLow, double RangeHigh, double BinWidth,
                         TIntArray& Bins, int32_t& Below, int32_t& Above, int32_t& Largest);

// Distance or similarity of the objects (rows) Obj1 and Obj2 of Data over the columns
// LowCol..HighCol: with x, y the two rows, Sxy, Sxx, Syy their sums of products,
// dmJaccard Sxy / (Sxx + Syy - Sxy), dmDice 2 Sxy / (Sxx + Syy) (both 0 for two all-zero
// rows), dmManhattan the sum of |x - y|, dmEuclid the root of the sum of (x - y)^2,
// dmEuclidSqr that sum itself. Where the squares or products would overflow or underflow,
// dmEuclid scales the differences and dmJaccard and dmDice both rows by a power of two, so
// that a measure that fits a Double comes out right at any scale (where they fit, the
// plain sums' bits). Every test runs and the last failing one gives the
// status: -1 dmUserDef; -2 an object not a row of Data; -3 a column bound not a column of
// Data; -4 HighCol < LowCol. Result is 0.0 unless the status is 0.
int32_t DistanceOfObjects(const TDouble2DArray& Data, TDistMode Mode, int32_t Obj1, int32_t Obj2, int32_t LowCol,
                          int32_t HighCol, double& Result);

}  // namespace Qel_openarrays

QEL_API_END
