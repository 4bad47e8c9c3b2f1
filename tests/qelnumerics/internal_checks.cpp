// The library's own preconditions (QEL_ASSERT): checked, with the condition named, in Debug
// and sanitizer builds, and compiled away in Release.
#include <gtest/gtest.h>

#include "platform/plat_assert.h"
#include "qelnumerics/internal/combpass.h"
#include "qelnumerics/internal/tiles.h"

namespace tiles = qelnumerics_internal::tiles;

#ifndef NDEBUG

class InternalChecks : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(InternalChecks, AFailedCheckSaysItsMessageNamesItsConditionAndStops) {
  const int n = 3;
  QEL_ASSERT(n > 2);
  EXPECT_DEATH(QEL_ASSERT(n < 2), "internal check failed: n < 2");
  EXPECT_DEATH(QEL_ASSERT(n < 2, "too many"), "internal check failed: too many \\(n < 2\\)");
}

TEST_F(InternalChecks, KernelsAndHelpersRefuseWhatTheirCallersMustNotPass) {
  double d[8] = {};
  EXPECT_DEATH((qelnumerics_internal::CombPassBlocks<double, true>(d, 8, 0)), "a comb pass without a gap");
  EXPECT_DEATH((qelnumerics_internal::CompareExchangeRun<double, true>(d, d + 2, 4)),
               "the two runs of a comparison overlap");
  double pack[64] = {}, sums[64] = {};
  const tiles::TIsa isa = tiles::ActiveIsa();
  // A group of the cross products must start on a multiple of CrossGroup.
  EXPECT_DEATH(tiles::CrossDots(isa, pack, 1, 8, 1, 1, 0, 1, sums), "columns of the cross products off their groups");
  // Depths past the packed rows.
  EXPECT_DEATH(tiles::CrossDots(isa, pack, 1, 8, 0, 1, 0, 2, sums), "depths outside the packed rows");
  EXPECT_DEATH(tiles::RowSub(d, d, 1, 3, 2, sums, 1), "depths out of order");
}

#else

TEST(InternalChecks, CompiledAwayInRelease) {
  int evaluated = 0;
  QEL_ASSERT(++evaluated == 5);
  EXPECT_EQ(evaluated, 0);
}

#endif
