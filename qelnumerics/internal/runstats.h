// Statistics of one short run of values, such as a column of a few dozen cells: the shifted
// running sums of the mean and variance, with the three sums in the lanes of one vector
// where the processor has AVX2, and the extremes. Internal: not part of the public interface.
//
// Each sum is one chain of additions in the order of the run, rounded as the scalar loop
// rounds it, on every instruction set: the lanes hold the three sums, never parts of one.
#pragma once

#include <cstddef>

namespace qelnumerics_internal::runstats {

// For i < n in turn: Sums[0] += x[i]; d := x[i] - Shift; Sums[1] += d; Sums[2] += d * d.
// The bits are those of that loop, with every addition and product rounded on its own.
void AddShifted(const double* x, size_t n, double Shift, double* Sums);

// The same sums of one run from 0, with Shift := x[0] (n >= 1): Sum := the plain sum; the
// result holds the shifted sum S (element 0) and the sum of squares Q (element 1), in one
// register, so that a short run (a column of 20 cells) hands them to the mean and variance
// without a trip through memory.
typedef double TSumPair __attribute__((vector_size(16)));
TSumPair ShiftedRun(const double* x, size_t n, double& Sum);

// elemw::MinMax for a short run (n >= 1), without its chains: the result holds Lo lowered
// and Hi raised (elements 0 and 1) to the smallest and largest of x[0 .. n) by strict
// comparisons, so that a NaN never enters. Of two equal values either may be kept (which
// shows only for +0 and -0).
TSumPair ShortMinMax(const double* x, size_t n, double Lo, double Hi);

}  // namespace qelnumerics_internal::runstats
