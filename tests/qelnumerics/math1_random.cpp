// Random generators and start-up of Qel_math1.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/plat_random.h"
#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_math1/internal/random.h"

using namespace Qel_math1;

namespace {

TEST(Math1StartUp, LeavesNoProgressHook) {
  // Each test program starts afresh, so this sees the state the start-up left.
  EXPECT_FALSE(static_cast<bool>(Qel_qelbase::MathFeedBackProc));
}

TEST(Math1BRandom, CertainOutcomesDrawNothing) {
  plat::RandSeed = 12345;
  EXPECT_TRUE(BRandom(1));
  EXPECT_TRUE(BRandom(2));
  EXPECT_EQ(plat::RandSeed, 12345u);
  EXPECT_FALSE(BRandom(0));
  EXPECT_FALSE(BRandom(-1));
  EXPECT_NE(plat::RandSeed, 12345u);
}

TEST(Math1BRandom, DrawsWithTheGivenProbability) {
  plat::RandSeed = 42;
  int hits = 0;
  for (int i = 0; i < 20000; ++i) hits += BRandom(0.3);
  EXPECT_NEAR(hits / 20000.0, 0.3, 0.02);
}

TEST(Math1CRandom, LocationAndScale) {
  plat::RandSeed = 7;
  EXPECT_EQ(CRandom(3.5, 0), 3.5);
  // One uniform draw u gives m + s tan(pi (u - 0.5)).
  plat::RandSeed = 99;
  const double u = plat::Random();
  plat::RandSeed = 99;
  EXPECT_NEAR(CRandom(1, 2), 1 + 2 * std::tan(M_PI * (u - 0.5)), 1e-9);
  // Half of the draws lie within one scale of the location.
  plat::RandSeed = 5;
  int inside = 0;
  for (int i = 0; i < 20000; ++i) inside += std::fabs(CRandom(10, 2) - 10) < 2;
  EXPECT_NEAR(inside / 20000.0, 0.5, 0.02);
}

TEST(Math1GRandom, EveryOtherCallReturnsTheCachedPartner) {
  plat::RandSeed = 2024;
  // Whatever earlier calls left: a call that drew leaves its partner for the next one.
  const uint32_t before = plat::RandSeed;
  GRandom();
  if (plat::RandSeed != before) GRandom();
  // Now the spare is used up: replay the draws by hand.
  const uint32_t seed = plat::RandSeed;
  double w1, w2, s;
  do {
    w1 = 2 * plat::Random() - 1;
    w2 = 2 * plat::Random() - 1;
    s = w1 * w1 + w2 * w2;
  } while (s >= 1 || s == 0);
  const double f = std::sqrt(-2 * std::log(s) / s);
  const uint32_t after = plat::RandSeed;
  plat::RandSeed = seed;

  EXPECT_DOUBLE_EQ(GRandom(), w2 * f);
  EXPECT_EQ(plat::RandSeed, after);  // at least two draws
  EXPECT_DOUBLE_EQ(GRandom(), w1 * f);
  EXPECT_EQ(plat::RandSeed, after);  // none
}

TEST(Math1GRandom, StandardNormal) {
  plat::RandSeed = 31337;
  const int n = 200000;
  double sum = 0, sum2 = 0;
  int within1 = 0;
  for (int i = 0; i < n; ++i) {
    const double g = GRandom();
    ASSERT_TRUE(std::isfinite(g));
    sum += g;
    sum2 += g * g;
    within1 += std::fabs(g) < 1;
  }
  const double mean = sum / n;
  EXPECT_NEAR(mean, 0, 0.01);
  EXPECT_NEAR(std::sqrt(sum2 / n - mean * mean), 1, 0.01);
  EXPECT_NEAR(within1 / static_cast<double>(n), 0.6827, 0.005);
}

TEST(Math1GRandom, APairAtTheCentreIsDrawnAgain) {
  // Both uniforms exactly 0.5 would give s = 0 and the logarithm of 0.
  const std::vector<double> uniforms = {0.5, 0.5, 0.75, 0.5};
  size_t next = 0;
  double spare = -1;
  const double g = internal::PolarNormalPair([&] { return uniforms[next++]; }, spare);
  EXPECT_EQ(next, 4u);
  EXPECT_TRUE(std::isfinite(g));
  EXPECT_EQ(g, 0);  // w2 = 0
  EXPECT_NEAR(spare, 0.5 * std::sqrt(-2 * std::log(0.25) / 0.25), 1e-12);
}

TEST(Math1LongRand, ReproducibleSequences) {
  EXPECT_DOUBLE_EQ(LongRand(1), 1187.0 / 1001003 + 252631.0 / 990923 + 58591.0 / 1400423);
  EXPECT_DOUBLE_EQ(LongRand(0), 0.6968748289645017);
  EXPECT_DOUBLE_EQ(LongRand(0), 0.6440085868716272);
  // The seeds come from the magnitude of the remainder: -5 and 5 share the first seed.
  EXPECT_DOUBLE_EQ(LongRand(-5), 0.4707635423877477);
  EXPECT_DOUBLE_EQ(LongRand(5), 0.48984510425650263);
  EXPECT_DOUBLE_EQ(LongRand(INT32_MIN), 0.38351777806779497);

  std::vector<double> first, second;
  for (int run = 0; run < 2; ++run) {
    auto& out = run == 0 ? first : second;
    out.push_back(LongRand(123456));
    for (int i = 0; i < 100; ++i) out.push_back(LongRand(0));
  }
  EXPECT_EQ(first, second);
  for (double v : first) {
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 1);
  }
}

TEST(Math1LongRand, NoSeedSticksAtZero) {
  // 990923 is a multiple of every reseeding modulus: each seed would be 0.
  for (int32_t seed : {990923, -990923, 2 * 990923}) {
    double previous = LongRand(seed);
    EXPECT_NE(previous, 0) << seed;
    for (int i = 0; i < 20; ++i) {
      const double v = LongRand(0);
      EXPECT_NE(v, 0);
      EXPECT_NE(v, previous);
      previous = v;
    }
  }
}

TEST(Math1LongRand, Uniform) {
  LongRand(777);
  std::vector<int> bins(10);
  const int n = 100000;
  for (int i = 0; i < n; ++i) ++bins[static_cast<size_t>(LongRand(0) * 10)];
  for (int b : bins) EXPECT_NEAR(b, n / 10, n / 100);
}

}  // namespace
