/*
 * Checks the global pseudo-random generator, which all tests share through RandSeed, so each test
 * sets the seed before drawing. Random() advances RandSeed as a 32-bit linear congruential
 * sequence and scales the new seed into [0, 1). Random(range) returns the high word of the new
 * seed times range. RandG draws Gaussian deviates from the same seed, so a given seed replays
 * them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/plat_random.h"

using namespace plat;

TEST(Generator, LinearCongruentialSequenceFromZero) {
  RandSeed = 0;
  // Starting from 0, seed * 134775813 + 1 gives 1, then 134775814, then the third value with
  // unsigned 32-bit wraparound, the same arithmetic the generator must use.
  const uint32_t want[] = {1u, 134775814u, 134775814u * 134775813u + 1u};
  for (uint32_t w : want) {
    const Double r = Random();
    EXPECT_EQ(RandSeed, w);
    EXPECT_EQ(r, w / 4294967296.0);
  }
}

TEST(Generator, RangedDrawUsesTheHighWordOfTheProduct) {
  struct Case {
    uint32_t seed;
    Integer range;
  };
  const Case cases[] = {{0, 10}, {123456789, 255}, {0xFFFFFFFFu, 1000}, {42, 1}, {7, 0}, {99, 2147483647}};
  for (const Case& c : cases) {
    RandSeed = c.seed;
    const uint32_t next = c.seed * 134775813u + 1u;
    // Example: seed 0 and range 10 give next 1, and (1 * 10) >> 32 is 0. Ranges 0 and 1 therefore
    // always give 0.
    EXPECT_EQ(Random(c.range), static_cast<Integer>((static_cast<uint64_t>(next) * c.range) >> 32));
    EXPECT_EQ(RandSeed, next);
  }
  RandSeed = 5;
  for (int i = 0; i < 1000; ++i) {
    const Integer r = Random(7);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 7);
  }
  for (int i = 0; i < 1000; ++i) {
    const Integer r = Random(-3);
    ASSERT_GE(r, -3);
    ASSERT_LE(r, 0);
  }
}

TEST(Generator, RandomizeGivesANewSeedEachCall) {
  Randomize();
  const uint32_t a = RandSeed;
  Randomize();
  EXPECT_NE(RandSeed, a);
}

TEST(Generator, RandGHasTheAskedMoments) {
  RandSeed = 2024;
  const int n = 200000;
  double sum = 0, sumSq = 0;
  for (int i = 0; i < n; ++i) {
    const double x = RandG(10, 2);
    ASSERT_TRUE(std::isfinite(x));
    sum += x;
    sumSq += x * x;
  }
  const double mean = sum / n;
  const double sd = std::sqrt(sumSq / n - mean * mean);
  EXPECT_NEAR(mean, 10, 0.03);
  EXPECT_NEAR(sd, 2, 0.03);
  // the same seed replays the same deviates
  RandSeed = 7;
  const double first = RandG(0, 1);
  RandSeed = 7;
  EXPECT_EQ(RandG(0, 1), first);
}
