// Ranks with ties sharing their mean rank, for the rank routines of Qel_math2 (the ranks of a
// vector, Spearman's rank correlation of the curve fit) and Friedman's test of Qel_statis.
// Internal.
#pragma once

#include <span>

namespace qelnumerics_internal::ranks {

// Ranks[i] := the 1-based position i + 1 of Sorted[i], or, in a run of values exactly equal
// to the run's first (a NaN stands alone), the mean of the run's positions. Returns the sum
// over the runs of t >= 2 values of t(t² - 1) / Divisor, added run by run in their order.
// Ranks has Sorted's length.
double MeanRanksOfRuns(std::span<const double> Sorted, std::span<double> Ranks, double Divisor = 1);

}  // namespace qelnumerics_internal::ranks
