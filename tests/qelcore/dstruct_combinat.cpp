/*
 * Tests three routines: NextCombination, which steps a k-of-n combination to its lexicographic
 * successor, NextPermutation, which steps an arrangement of 1..k, and IndexOfNearestArrayValue.
 * Each walk steps until the routine returns false. It then checks the sequence, or its count
 * against the closed formula. Rejected input must be left unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "qelcore/Qel_dstruct/Qel_dstruct_combinat.h"

using namespace Qel_dstruct;

namespace {

// Slot 0 takes the count k and slots 1..k the values, narrowed to bytes.
TCombination Make(std::vector<int> values) {
  TCombination c{};
  c[0] = static_cast<uint8_t>(values.size());
  for (size_t i = 0; i < values.size(); ++i) c[i + 1] = static_cast<uint8_t>(values[i]);
  return c;
}

// The digits are joined with no separator, so texts stay unique only while every value is a single
// digit, as in every walk below.
std::string Text(const TCombination& c) {
  std::string s;
  for (int i = 1; i <= c[0]; ++i) s += std::to_string(c[i]);
  return s;
}

// After step i, r equals C(n-k+i, i), so each division is exact; Binomial(4, 2) goes 3, then 3*4/2
// = 6.
uint64_t Binomial(int n, int k) {
  uint64_t r = 1;
  for (int i = 1; i <= k; ++i) r = r * static_cast<uint64_t>(n - k + i) / static_cast<uint64_t>(i);
  return r;
}

}  // namespace

TEST(Combinations, LexicographicWalk) {
  TCombination c = Make({1, 2});
  std::vector<std::string> seen = {Text(c)};
  while (NextCombination(c, 4)) seen.push_back(Text(c));
  EXPECT_EQ(seen, (std::vector<std::string>{"12", "13", "14", "23", "24", "34"}));
  EXPECT_EQ(Text(c), "34");  // the last one stays

  for (const auto& [n, k] : std::vector<std::pair<int, int>>{{1, 1}, {5, 5}, {7, 3}, {10, 1}, {12, 6}}) {
    std::vector<int> first;
    for (int i = 1; i <= k; ++i) first.push_back(i);
    TCombination walk = Make(first);
    uint64_t count = 1;
    while (NextCombination(walk, n)) ++count;
    EXPECT_EQ(count, Binomial(n, k)) << n << " " << k;
  }
  // k = n = 255, the largest.
  std::vector<int> all;
  for (int i = 1; i <= 255; ++i) all.push_back(i);
  TCombination full = Make(all);
  // With k = n the first combination is the only one, so it has no successor.
  EXPECT_FALSE(NextCombination(full, 255));
}

TEST(Combinations, BadInputIsLeftAlone) {
  struct Case {
    std::vector<int> values;
    int n;
  };
  // Rejected in turn: k = 0, k > n, n above 255, a zero, a value above n, a duplicate, a
  // descending pair, and n of zero or below.
  for (const Case& c : {Case{{}, 4}, Case{{1, 2, 3}, 2}, Case{{1, 2}, 256}, Case{{0, 2}, 4}, Case{{1, 5}, 4},
                        Case{{2, 2}, 4}, Case{{3, 1}, 4}, Case{{1, 2}, 0}, Case{{1, 2}, -3}}) {
    TCombination comb = Make(c.values);
    const TCombination before = comb;
    EXPECT_FALSE(NextCombination(comb, c.n)) << Text(comb) << " n=" << c.n;
    EXPECT_EQ(comb, before);
  }
}

TEST(Permutations, Walk) {
  TCombination p = Make({1, 2, 3});
  std::vector<std::string> seen = {Text(p)};
  while (NextPermutation(p)) seen.push_back(Text(p));
  // The order is not lexicographic; 321 ends the walk.
  EXPECT_EQ(seen, (std::vector<std::string>{"123", "213", "231", "132", "312", "321"}));
  EXPECT_EQ(Text(p), "321");

  TCombination one = Make({1});
  EXPECT_FALSE(NextPermutation(one));

  // Every arrangement once, for k up to 7.
  for (int k = 2; k <= 7; ++k) {
    std::vector<int> id;
    for (int i = 1; i <= k; ++i) id.push_back(i);
    TCombination walk = Make(id);
    std::set<std::string> distinct = {Text(walk)};
    size_t steps = 1;
    while (NextPermutation(walk)) {
      distinct.insert(Text(walk));
      ++steps;
    }
    size_t fact = 1;
    for (int i = 2; i <= k; ++i) fact *= static_cast<size_t>(i);
    EXPECT_EQ(steps, fact) << k;
    EXPECT_EQ(distinct.size(), fact) << k;
  }
}

TEST(Permutations, BadInputIsLeftAlone) {
  // Only arrangements of exactly 1..k are accepted.
  for (const auto& values : std::vector<std::vector<int>>{{}, {1, 1, 2}, {0, 1}, {1, 3}, {2, 3, 4}}) {
    TCombination p = Make(values);
    const TCombination before = p;
    EXPECT_FALSE(NextPermutation(p)) << Text(p);
    EXPECT_EQ(p, before);
  }
}

TEST(NearestValue, Doubles) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double x;
    std::vector<double> data;
    int32_t index;
  };
  // Indices are zero-based and a tie keeps the earlier element: 2.5 is 0.5 from both 2 and 3,
  // giving 1. Empty data, a NaN target, or every distance infinite gives -1.
  for (const Case& c : {Case{2.5, {1, 2, 3}, 1}, Case{0, {}, -1}, Case{-4, {5, -3.5, -4.5}, 1}, Case{1, {inf, 7}, 1},
                        Case{1, {inf, -inf}, -1}, Case{1, {nan, 3}, 1}, Case{nan, {1, 2}, -1},
                        Case{-1e308, {1e308}, -1}, Case{0, {1e308, -1e308}, 0}})
    EXPECT_EQ(IndexOfNearestArrayValue(c.x, c.data), c.index) << c.x;
}

TEST(NearestValue, IntegersDoNotOverflow) {
  const int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  struct Case {
    int32_t x;
    std::vector<int32_t> data;
    int32_t index;
  };
  // With hi and lo the differences leave int32 range, yet the nearest element is still found.
  for (const Case& c : {Case{2, {1, 3, 2}, 2}, Case{0, {}, -1}, Case{2, {1, 3}, 0}, Case{hi, {lo, 0}, 1},
                        Case{lo, {hi, 0, lo + 1}, 2}, Case{lo, {hi}, 0}})
    EXPECT_EQ(IndexOfNearestArrayValue(c.x, c.data), c.index) << c.x;
}
