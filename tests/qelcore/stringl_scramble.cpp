/*
 * Checks Scramble and DeScramble, which map each byte through 256-entry tables built from a seed.
 * Building the tables also reseeds the platform random generator, which the tests check. Tables
 * and generator are global state, so the first test depends on running before the others change
 * them.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/plat_random.h"
#include "qelcore/Qel_stringl.h"

using namespace Qel_stringl;

namespace {

// Every byte value once, in order, so one call shows a whole table.
std::string AllBytes() {
  std::string s(256, '\0');
  for (int c = 0; c < 256; ++c) s[static_cast<size_t>(c)] = static_cast<char>(c);
  return s;
}

}  // namespace

// Kept first: it looks at the state that start-up left behind.
TEST(StringlScramble, StartUpBuildsFromTheBuiltInKeyAndSeedsTheGenerator) {
  // Rebuilding from DefaultScrambleSeed must reproduce both the tables and RandSeed that start-up
  // left behind.
  const std::string atStart = Scramble(AllBytes());
  const uint32_t seedAtStart = plat::RandSeed;
  EXPECT_EQ(ScrambleSeed(), DefaultScrambleSeed);
  InitScramble(DefaultScrambleSeed);
  EXPECT_EQ(Scramble(AllBytes()), atStart);
  EXPECT_EQ(plat::RandSeed, seedAtStart);
}

TEST(StringlScramble, TablesArePermutationsWithAFixedZero) {
  for (int32_t seed : {DefaultScrambleSeed, 0, -1, 12345}) {
    InitScramble(seed);
    const std::string forward = Scramble(AllBytes());
    const std::string inverse = DeScramble(AllBytes());
    EXPECT_EQ(forward[0], '\0');
    EXPECT_EQ(inverse[0], '\0');
    // A set of 256 distinct bytes shows the table is a permutation; DeScramble must undo it, and
    // the reverse order must hold too.
    EXPECT_EQ(std::set<char>(forward.begin(), forward.end()).size(), 256u) << seed;
    EXPECT_NE(forward, AllBytes()) << seed;
    EXPECT_EQ(DeScramble(forward), AllBytes()) << seed;
    EXPECT_EQ(Scramble(inverse), AllBytes()) << seed;
  }
  EXPECT_EQ(Scramble(""), "");
  EXPECT_EQ(DeScramble(""), "");
  const std::string text = std::string("Secret \0 text\xff", 15);
  EXPECT_EQ(Scramble(text).size(), text.size());
  EXPECT_EQ(DeScramble(Scramble(text)), text);
}

TEST(StringlScramble, SameSeedSameTablesAndGeneratorState) {
  InitScramble(777);
  const std::string first = Scramble(AllBytes());
  // InitScramble also reseeds the generator, so the same seed must bring back this same draw.
  const double draw = plat::Random();
  InitScramble(778);
  EXPECT_NE(Scramble(AllBytes()), first);
  InitScramble(777);
  EXPECT_EQ(Scramble(AllBytes()), first);
  EXPECT_EQ(plat::Random(), draw);
}

TEST(StringlScramble, SettingTheKeyLeavesTheGeneratorAlone) {
  InitScramble(4242);
  const std::string expected = Scramble(AllBytes());
  InitScramble(DefaultScrambleSeed);
  plat::RandSeed = 99;
  // SetScrambleSeed rebuilds the tables for a key without touching RandSeed, unlike InitScramble.
  SetScrambleSeed(4242);
  EXPECT_EQ(plat::RandSeed, 99u);
  EXPECT_EQ(ScrambleSeed(), 4242);
  EXPECT_EQ(Scramble(AllBytes()), expected);
  InitScramble(5);
  EXPECT_EQ(ScrambleSeed(), 5);
}
