// The special functions of Qel_statis in 80-bit extended precision, for the module's
// routines that build on one another: a composite keeps extended precision throughout and
// rounds to a Double only at its end.
#pragma once

#include <cstdint>

#include "platform/plat_export.h"

QEL_TEST_API_BEGIN

namespace Qel_statis::internal {

using Extended = long double;

Extended LnGammaX(Extended x);
Extended IncompleteGammaX(Extended x, Extended a);
// P(a, x) and Q(a, x) = 1 - P(a, x), each computed directly where it is the small one.
void IncompleteGammaPQ(Extended x, Extended a, Extended& P, Extended& Q);
// I_x(a, b) and 1 - I_x(a, b), each computed directly where it is the small one; NaN for a
// NaN x and for parameters that are not positive and finite.
void IncompleteBetaIJ(Extended x, Extended a, Extended b, Extended& I, Extended& J);
// The chi-square and F distribution functions P and their upper tails Q = 1 - P, each
// taken directly where it is the small one, so that a p-value far below 1e-16 keeps its
// digits. P = 0 and Q = 1 where the distribution function is 0 (no degree of freedom, a
// statistic of 0 or less or NaN).
void Chi2PQ(double x, int32_t df, Extended& P, Extended& Q);
void FDistriPQ(double f, int32_t df1, int32_t df2, Extended& P, Extended& Q);

}  // namespace Qel_statis::internal

QEL_TEST_API_END
