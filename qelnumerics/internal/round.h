// Double to Integer as the numeric containers and the array routines convert: clamped to
// the Integer range (NaN to the top) and rounded half to the even neighbour, whatever the
// floating-point rounding mode.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace qelnumerics_internal {

inline int32_t ClampRoundToInt(double x) {
  if (!(x <= 2147483647.0)) return std::numeric_limits<int32_t>::max();
  if (x < -2147483648.0) return std::numeric_limits<int32_t>::min();
  double f = std::floor(x);
  const double frac = x - f;  // exact for |x| < 2^31
  if (frac > 0.5 || (frac == 0.5 && std::fmod(f, 2.0) != 0.0)) f += 1.0;
  return static_cast<int32_t>(f);
}

}  // namespace qelnumerics_internal
