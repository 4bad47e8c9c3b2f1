// Ranks with ties sharing their mean rank, for the rank routines of Qel_math2 (the ranks of a
// vector, Spearman's rank correlation of the curve fit) and Friedman's test of Qel_statis.
// A NaN, equal to nothing, never joins a run: it ranks after every number, by itself.
// Internal.
#pragma once

#include <span>

namespace qelnumerics_internal::ranks {

// Ranks[i] := the 1-based position i + 1 of Sorted[i], or, in a run of values exactly equal
// to the run's first (a NaN stands alone), the mean of the run's positions. Returns the sum
// over the runs of t >= 2 values of t(t² - 1) / Divisor, added run by run in their order.
// Ranks has Sorted's length.
double MeanRanksOfRuns(std::span<const double> Sorted, std::span<double> Ranks, double Divisor = 1);

// Ranks[i] := the rank of Data[i]: the values other than NaN in ascending order take the
// positions 1, 2, ... (values exactly equal share the mean of theirs), and every NaN
// comes after them, alone, in the order of the data. Returns the sum of the runs as
// MeanRanksOfRuns does. Ranks has Data's length.
double MeanRanks(std::span<const double> Data, std::span<double> Ranks, double Divisor = 1);

}  // namespace qelnumerics_internal::ranks
