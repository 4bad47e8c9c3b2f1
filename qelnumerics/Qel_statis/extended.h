// The special functions of Qel_statis in 80-bit extended precision, for the module's
// routines that build on one another: a composite keeps extended precision throughout and
// rounds to a Double only at its end.
#pragma once

namespace Qel_statis::detail {

using Extended = long double;

Extended LnGammaX(Extended x);
Extended IncompleteGammaX(Extended x, Extended a);
// P(a, x) and Q(a, x) = 1 - P(a, x), each computed directly where it is the small one.
void IncompleteGammaPQ(Extended x, Extended a, Extended& P, Extended& Q);
// I_x(a, b) and 1 - I_x(a, b), each computed directly where it is the small one; NaN for a
// NaN x and for parameters that are not positive and finite.
void IncompleteBetaIJ(Extended x, Extended a, Extended b, Extended& I, Extended& J);

}  // namespace Qel_statis::detail
