// The shifted running sums of one run of values (the mean and variance of a window of
// cells), with the three sums in the lanes of one vector where the processor has AVX2.
// Internal: not part of the public interface.
//
// Each sum is one chain of additions in the order of the run, rounded as the scalar loop
// rounds it, on every instruction set: the lanes hold the three sums, never parts of one.
#pragma once

#include <cstddef>

namespace qelnumerics_internal::runsums {

// For i < n in turn: Sums[0] += x[i]; d := x[i] - Shift; Sums[1] += d; Sums[2] += d * d.
// The bits are those of that loop, with every addition and product rounded on its own.
void AddShifted(const double* x, size_t n, double Shift, double* Sums);

// The same sums of one run from 0, with Shift := x[0] (n >= 1): Sum := the plain sum, and
// the result the shifted sum S and the sum of squares Q. The sums come back in registers,
// so that a short run (a column of 20 cells) hands its sums to the mean and variance
// without a trip through memory.
struct TShiftedPair {
  double S, Q;
};
TShiftedPair ShiftedRun(const double* x, size_t n, double& Sum);

}  // namespace qelnumerics_internal::runsums
