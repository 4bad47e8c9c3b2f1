// Qel_statis: the checked-in critical-value tables against the mathematics of their
// generator (tools/statis_tables), recomputed for the parts that are cheap to compute.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "qelnumerics/Qel_statis.h"
#include "qelnumerics/Qel_statis/internal/tables.h"
#include "tools/statis_tables/table_math.h"

using namespace Qel_statis;

TEST(StatisTables, WilcoxonRowsAreTheExactDistribution) {
  const double levels[5] = {0.1, 0.05, 0.02, 0.01, 0.001};
  for (int n = 8; n <= 100; ++n) {
    const std::vector<double> dist = statis_tables::WilcoxonDistribution(n);
    for (int j = 0; j < 5; ++j)
      EXPECT_EQ(internal::WilcoxonTable[n - 8][j], statis_tables::WilcoxonCritical(dist, levels[j])) << n << " " << j;
  }
}

TEST(StatisTables, DurbinWatsonExactRows) {
  for (int n : {7, 12, 40}) {
    for (int k = 1; k <= 20 && n - k >= 5; k += 3) {
      double l = 0, u = 0, dL = 0, dU = 0;
      statis_tables::DurbinWatsonBounds(n, k, l, u);
      ASSERT_TRUE(DurbinWatsonCrit5pct(n, k, dL, dU));
      EXPECT_NEAR(dL, l, 5.0001e-4) << n << " " << k;
      EXPECT_NEAR(dU, u, 5.0001e-4) << n << " " << k;
    }
  }
  // Cells beyond n - 5 regressors hold 0.
  EXPECT_EQ(internal::DurbinWatsonLow[0][1], 0);
  EXPECT_EQ(internal::DurbinWatsonHigh[10][20 - 1], 0);
}

TEST(StatisTables, DurbinWatsonFitsFollowTheExactBounds) {
  for (auto [n, k] : {std::pair{101, 1}, {150, 7}, {199, 20}, {260, 3}, {480, 12}, {501, 1}, {900, 20}}) {
    double l = 0, u = 0, dL = 0, dU = 0;
    statis_tables::DurbinWatsonBounds(n, k, l, u);
    ASSERT_TRUE(DurbinWatsonCrit5pct(n, k, dL, dU));
    EXPECT_NEAR(dL, l, 1e-3) << n << " " << k;
    EXPECT_NEAR(dU, u, 1e-3) << n << " " << k;
  }
}

TEST(StatisTables, DeanDixonCellsAreTheIntegratedRatios) {
  // Cells that no published row fixes: the rounded critical ratio of the integration.
  for (auto [n, level] : {std::pair{4, Dot100}, {9, Dot010}, {12, Dot200}, {40, Dot050}}) {
    const double c = statis_tables::DixonCritical(n, NumericSigLevel[level], 0.5);
    EXPECT_NEAR(DeanDixonCriticalValues(n, level), c, 5.0001e-4) << n << " " << level;
  }
}
