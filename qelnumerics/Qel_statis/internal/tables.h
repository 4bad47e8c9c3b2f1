// The critical-value tables of the outlier, serial-correlation and signed-rank tests,
// written to tables.cpp by tools/statis_tables/gen_statis_tables.cpp.
#pragma once

#include <cstdint>

#include "platform/plat_export.h"

QEL_TEST_API_BEGIN

namespace Qel_statis::internal {

// Dixon's critical ratios: rows n = 3 .. 100, columns TSignifLevelEx.
extern const double DeanDixonTable[98][9];
// Exact 5 % bounds of the Durbin-Watson statistic: rows n = 6 .. 100, columns k = 1 .. 20
// (0 where k > n - 5).
extern const double DurbinWatsonLow[95][20];
extern const double DurbinWatsonHigh[95][20];
// Corrections to the base value, c0 .. c6 of ascending powers of n - 150 (100 < n <= 200)
// and of n - 350 (200 < n <= 500), rows k = 1 .. 20.
extern const double DurbinWatsonPolyLow1[20][7];
extern const double DurbinWatsonPolyHigh1[20][7];
extern const double DurbinWatsonPolyLow2[20][7];
extern const double DurbinWatsonPolyHigh2[20][7];
// (A, B) of base + 1/(A + n B) for n > 500, rows k = 1 .. 20.
extern const double DurbinWatsonAsymLow[20][2];
extern const double DurbinWatsonAsymHigh[20][2];
// Critical values T of the signed-rank statistic: rows n = 8 .. 100, two-sided levels
// 0.10, 0.05, 0.02, 0.01, 0.001 (0 where a level cannot be reached).
extern const int32_t WilcoxonTable[93][5];

}  // namespace Qel_statis::internal

QEL_TEST_API_END
