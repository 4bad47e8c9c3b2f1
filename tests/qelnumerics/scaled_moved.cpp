// scaled::Moved, the move by a power of two that the routines apply to every value: the bits
// of std::ldexp for every value and power, where the result rounds below the normal range,
// overflows, or the value is not finite.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "qelnumerics/internal/scaled.h"

namespace scaled = qelnumerics_internal::scaled;

TEST(ScaledMoved, HasTheBitsOfLdexpAtTheEdgesOfTheRange) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {0.0,     -0.0,    1.0,       -1.5,         0x1.fffffffffffffp0, 0x1.0000000000001p0,
                           DBL_MAX, DBL_MIN, 0x1p-1074, -0x1.8p-1073, 0x1.2345678p-1030,   3e300,
                           inf,     -inf,    nan};
  const int powers[] = {0, 1, -1, 52, -52, 600, -600, 1022, -1022, 1023, -1023, 1024, -1074, 1100, -1100, 2098};
  for (const double x : values)
    for (const int e : powers) {
      const double want = std::ldexp(x, e), got = scaled::Moved(x, e);
      if (std::isnan(want))
        EXPECT_TRUE(std::isnan(got)) << x << " by 2^" << e;
      else
        EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want)) << x << " by 2^" << e;
    }
  // Halfway cases below the normal range round to even, as std::ldexp does.
  for (const double x : {0x1.8p-1022, 0x1.0000000000001p-1022, 0x1.0000000000003p-1022, 0x1.fffffffffffffp-1022})
    for (const int e : {-1, -2, -3, -52})
      EXPECT_EQ(std::bit_cast<uint64_t>(scaled::Moved(x, e)), std::bit_cast<uint64_t>(std::ldexp(x, e)))
          << x << " by 2^" << e;
}
