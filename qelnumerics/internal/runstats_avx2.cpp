// The running sums of runstats.h with AVX2: one vector holds the plain sum, the shifted sum
// and the sum of squares, so that a value costs one addition on the chain where the scalar
// loop waits on three, and a short run (a column of 20 cells) leaves the processor room to
// start the next run's chain beside it.
#include "qelnumerics/internal/runstats_isa.h"
#include "qelnumerics/internal/tiles_target.h"

QEL_TARGET_BEGIN("avx2")

namespace qelnumerics_internal::runstats {

namespace {

typedef double V4 __attribute__((vector_size(32)));

// (x, x - Shift, (x - Shift)^2, 0) from shift = (0, Shift, Shift, 0): lane 0 is (x - 0) * 1,
// which is x for every x (-0 and NaNs included); lane 3 stays 0.
inline V4 Terms(double x, V4 shift) {
  const V4 ones = {1, 1, 1, 1};
  const V4 b = {x, x, x, x};
  const V4 t = b - shift;
  return t * __builtin_shufflevector(ones, t, 0, 1, 6, 3);
}

// acc plus the terms of x[0 .. n) in order.
inline V4 AddRun(V4 acc, const double* x, size_t n, V4 shift) {
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    acc += Terms(x[i], shift);
    acc += Terms(x[i + 1], shift);
    acc += Terms(x[i + 2], shift);
    acc += Terms(x[i + 3], shift);
  }
  for (; i < n; ++i) acc += Terms(x[i], shift);
  return acc;
}

}  // namespace

void AddShiftedAvx2(const double* x, size_t n, double Shift, double* Sums) {
  const V4 acc = AddRun((V4){Sums[0], Sums[1], Sums[2], 0}, x, n, (V4){0, Shift, Shift, 0});
  Sums[0] = acc[0];
  Sums[1] = acc[1];
  Sums[2] = acc[2];
}

TSumPair ShiftedRunAvx2(const double* x, size_t n, double& Sum) {
  const double shift = x[0];
  const V4 acc = AddRun((V4){0, 0, 0, 0}, x, n, (V4){0, shift, shift, 0});
  Sum = acc[0];
  return __builtin_shufflevector(acc, acc, 1, 2);
}

}  // namespace qelnumerics_internal::runstats

QEL_TARGET_END
