// The least-squares parabola through a run of points, for the curve fit (Qel_math2) and the
// signed-rank table's interpolation (Qel_statis). Internal.
#pragma once

#include <cstddef>

namespace qelnumerics_internal::fit {

// y = k0 + k1·x + k2·x² over the pairs (x[i], y[i]), i < n, n >= 3, from the sums of the
// values centred on their means (each mean the plain sum in order over n). FitQual is r²
// from the same sums, 1 when y shows no spread.
struct TParabola {
  double k0 = 0, k1 = 0, k2 = 0, FitQual = 0;
};
TParabola Parabola(const double* x, const double* y, size_t n);

}  // namespace qelnumerics_internal::fit
