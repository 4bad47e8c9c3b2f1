// The running sums of runsums.h: the AVX2 version where the active instruction set (the one
// the dense kernels use: tiles::ForceIsa switches both) has it, the scalar loop otherwise.
#include "qelnumerics/internal/runsums.h"

#include "qelnumerics/internal/runsums_isa.h"
#include "qelnumerics/internal/tiles.h"

namespace qelnumerics_internal::runsums {

void AddShifted(const double* x, size_t n, double Shift, double* Sums) {
  if (tiles::ActiveIsa() >= tiles::isaAVX2) {
    AddShiftedAvx2(x, n, Shift, Sums);
    return;
  }
  double sum = Sums[0], s = Sums[1], q = Sums[2];
  for (size_t i = 0; i < n; ++i) {
    sum += x[i];
    const double d = x[i] - Shift;
    s += d;
    q += d * d;
  }
  Sums[0] = sum;
  Sums[1] = s;
  Sums[2] = q;
}

TShiftedPair ShiftedRun(const double* x, size_t n, double& Sum) {
  if (tiles::ActiveIsa() >= tiles::isaAVX2) return ShiftedRunAvx2(x, n, Sum);
  double sums[3] = {0, 0, 0};
  AddShifted(x, n, x[0], sums);
  Sum = sums[0];
  return {sums[1], sums[2]};
}

}  // namespace qelnumerics_internal::runsums
