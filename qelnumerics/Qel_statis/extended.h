// The special functions of Qel_statis in 80-bit extended precision, for the module's
// routines that build on one another: a composite keeps extended precision throughout and
// rounds to a Double only at its end.
#pragma once

namespace Qel_statis::detail {

using Extended = long double;

Extended LnGammaX(Extended x);
Extended IncompleteGammaX(Extended x, Extended a);

}  // namespace Qel_statis::detail
