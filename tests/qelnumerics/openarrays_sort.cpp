/*
 * Tests the sorting, shuffling and searching routines of Qel_openarrays. SortArray sorts in place
 * and fills a companion vector with the one-based original position of each sorted element, so
 * index[i] - 1 locates d[i] in the input. SortAndRemoveDuplicates returns how many values it
 * dropped. ShuffleArray draws from plat::Random, so a fixed plat::RandSeed makes its runs
 * repeatable. The two Find routines return a zero-based index, -1 for an empty array and -2 when
 * nothing matches.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "platform/plat_random.h"
#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_openarrays.h"

using namespace Qel_openarrays;

TEST(SortArrayIndexed, SmallCases) {
  struct Case {
    bool ascending;
    TDoubleArray data, sorted;
    TIntArray index;
  };
  const Case cases[] = {
      {true, {3, 1, 2}, {1, 2, 3}, {2, 3, 1}},
      {false, {3, 1, 2}, {3, 2, 1}, {1, 3, 2}},
      {true, {5, 5}, {5, 5}, {1, 2}},  // equal elements are never exchanged
      {true, {2, 1}, {1, 2}, {2, 1}},
  };
  for (const Case& c : cases) {
    TDoubleArray d = c.data;
    TIntArray ix = {7, 7, 7, 7, 7};
    // ix is resized from five entries to three. Descending {3, 1, 2} gives index {1, 3, 2} because
    // 3, 2 and 1 came from positions 1, 3 and 2.
    EXPECT_EQ(SortArray(c.ascending, d, ix), 0);
    EXPECT_EQ(d, c.sorted);
    EXPECT_EQ(ix, c.index);
  }
  // Too short: the index vector is still sized and numbered.
  TDoubleArray one = {4};
  TIntArray ix = {9, 9};
  // Fewer than two elements return -1, yet ix is still resized to n and filled with 1..n.
  EXPECT_EQ(SortArray(true, one, ix), -1);
  EXPECT_EQ(ix, TIntArray{1});
  TIntArray none;
  EXPECT_EQ(SortArray(false, none, ix), -1);
  EXPECT_TRUE(ix.empty());
}

TEST(SortArrayIndexed, IndexVectorReordersCompanionData) {
  // A fixed seed makes the random data, and any failure, reproducible.
  plat::RandSeed = 77;
  for (bool ascending : {true, false}) {
    for (size_t n : {2u, 3u, 17u, 1000u}) {
      TIntArray orig(n);
      for (int32_t& v : orig) v = plat::Random(50) - 25;  // many duplicates
      TIntArray d = orig, ix;
      ASSERT_EQ(SortArray(ascending, d, ix), 0);
      TIntArray expected = orig;
      if (ascending)
        std::sort(expected.begin(), expected.end());
      else
        std::sort(expected.begin(), expected.end(), std::greater<>());
      EXPECT_EQ(d, expected) << n;
      TIntArray seen = ix;
      std::sort(seen.begin(), seen.end());
      TIntArray all(n);
      std::iota(all.begin(), all.end(), 1);
      // The index vector must be a permutation of 1..n, with each original position used exactly
      // once.
      ASSERT_EQ(seen, all);
      for (size_t i = 0; i < n; ++i) EXPECT_EQ(d[i], orig[static_cast<size_t>(ix[i] - 1)]);
    }
  }
  // Doubles, with a NaN that must not stall the sort.
  TDoubleArray d = {2.5, NAN, -1, 7, 0}, copy = d;
  TIntArray ix;
  // Only two things are required with a NaN present: the call must return, and each d[i] must
  // match its recorded origin, NaN matching NaN.
  ASSERT_EQ(SortArray(true, d, ix), 0);
  for (size_t i = 0; i < d.size(); ++i) {
    const double was = copy[static_cast<size_t>(ix[i] - 1)];
    EXPECT_TRUE(d[i] == was || (std::isnan(d[i]) && std::isnan(was)));
  }
}

TEST(SortAndRemoveDuplicates, KeepsOneOfEachValue) {
  const double before = Qel_qelbase::ProcStat;
  TIntArray d = {3, 1, 3, 2, 1};
  // The count of 2 is the repeated 3 and the repeated 1.
  EXPECT_EQ(SortAndRemoveDuplicates(d, true), 2);
  EXPECT_EQ(d, (TIntArray{1, 2, 3}));
  EXPECT_GT(Qel_qelbase::ProcStat, before);  // the sort reports its passes
  d = {3, 1, 3, 2, 1};
  EXPECT_EQ(SortAndRemoveDuplicates(d, false), 2);
  EXPECT_EQ(d, (TIntArray{3, 2, 1}));
  d = {5, 5};
  EXPECT_EQ(SortAndRemoveDuplicates(d, true), 1);
  EXPECT_EQ(d, TIntArray{5});
  d = {4, 9, 1};
  EXPECT_EQ(SortAndRemoveDuplicates(d, true), 0);
  EXPECT_EQ(d, (TIntArray{1, 4, 9}));
  d = {8};
  // A single element gives -1 and stays as it is. Two equal elements, by contrast, shrink to one
  // with a count of 1.
  EXPECT_EQ(SortAndRemoveDuplicates(d, true), -1);
  EXPECT_EQ(d, TIntArray{8});
}

TEST(ShuffleArray, EveryPermutationEquallyLikely) {
  plat::RandSeed = 2024;
  std::map<TIntArray, int> counts;
  const int trials = 60000;
  for (int t = 0; t < trials; ++t) {
    TIntArray d = {1, 2, 3};
    ASSERT_EQ(ShuffleArray(d), 0);
    ++counts[d];
  }
  ASSERT_EQ(counts.size(), 6u);  // the identity included: elements may stay in place
  double chi2 = 0;
  // Pearson chi-square over the six permutations, against an expected 10000 each.
  for (const auto& [perm, n] : counts) chi2 += (n - trials / 6.0) * (n - trials / 6.0) / (trials / 6.0);
  EXPECT_LT(chi2, 20.5);  // 5 degrees of freedom, p = 0.001

  // Two elements: staying and exchanging both happen.
  int exchanged = 0;
  for (int t = 0; t < 1000; ++t) {
    TDoubleArray d = {1.5, 2.5};
    ASSERT_EQ(ShuffleArray(d), 0);
    exchanged += d[0] == 2.5;
  }
  // Fair draws give about 500 exchanges in 1000. Each bound lies about six standard deviations
  // from that.
  EXPECT_GT(exchanged, 400);
  EXPECT_LT(exchanged, 600);
}

TEST(ShuffleArray, DrawsFromTheGeneratorAsItStands) {
  TIntArray a(20), b;
  std::iota(a.begin(), a.end(), 0);
  b = a;
  plat::RandSeed = 99;
  ShuffleArray(a);
  plat::RandSeed = 99;
  ShuffleArray(b);
  // Resetting plat::RandSeed to the same value reproduces the same permutation.
  EXPECT_EQ(a, b);
  TIntArray sorted = a;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted[19], 19);
  // Sorted values ending at 19 with no two equal show that no element was duplicated or dropped.
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());

  TIntArray one = {5};
  EXPECT_EQ(ShuffleArray(one), -1);
  TDoubleArray none;
  EXPECT_EQ(ShuffleArray(none), -1);
}

TEST(FindInArray, Integers) {
  // The first match wins, so 4 is found at 0, not 1.
  EXPECT_EQ(FindInArray(4, TIntArray{4, 4, 2}), 0);
  EXPECT_EQ(FindInArray(2, TIntArray{4, 4, 2}), 2);
  EXPECT_EQ(FindInArray(9, TIntArray{4, 4, 2}), -2);
  EXPECT_EQ(FindInArray(9, TIntArray{}), -1);
}

TEST(FindInArray, Strings) {
  const TStrArray data = {"xAbx", "ab"};
  struct Case {
    std::string text;
    bool ignoreCase, part;
    int32_t expected;
  };
  // The search data is "xAbx" and "ab". With part set, "ab" matches inside "xAbx" only when case
  // is ignored. An empty text never matches as a part.
  const Case cases[] = {
      {"ab", false, false, 1}, {"ab", true, true, 0},  {"ab", true, false, 1}, {"ab", false, true, 1},
      {"AB", true, false, 1},  {"Ab", false, true, 0}, {"", false, true, -2},  {"", true, true, -2},
      {"", false, false, -2},  {"abx", true, true, 0}, {"q", true, true, -2},  {"xABX", true, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindInArray(c.text, data, c.ignoreCase, c.part), c.expected)
        << "'" << c.text << "' " << c.ignoreCase << c.part;
  // A whole match of an empty text succeeds against an empty element.
  EXPECT_EQ(FindInArray("", TStrArray{"a", ""}, false, false), 1);  // an empty text equals an empty element
  EXPECT_EQ(FindInArray("a", TStrArray{}, true, true), -1);
  // Only A-Z fold.
  EXPECT_EQ(FindInArray("\xc3\xa4", TStrArray{"\xc3\x84"}, true, false), -2);
}

TEST(FindInSortedArray, NearestByBisection) {
  const TDoubleArray up = {1, 2, 3, 4}, down = {4, 3, 2, 1};
  struct Case {
    double value;
    bool ascending;
    int32_t expected;
  };
  // The nearest element's index is returned, and a tie between neighbours goes to the higher index
  // in both orders: 2.5 gives 2 each time. A value outside the first and last elements, or a NaN,
  // gives -2.
  const Case cases[] = {
      {2.4, true, 1},  {2.5, true, 2}, {4, true, 3},    {1, true, 0},     {0.5, true, -2},
      {4.5, true, -2}, {3, false, 1},  {5, false, -2},  {0, false, -2},   {2.5, false, 2},
      {3.4, false, 1}, {1, false, 3},  {NAN, true, -2}, {NAN, false, -2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindInSortedArray(c.value, c.ascending ? up : down, c.ascending), c.expected)
        << c.value << (c.ascending ? " up" : " down");
  EXPECT_EQ(FindInSortedArray(1, TDoubleArray{}, true), -1);
  EXPECT_EQ(FindInSortedArray(7, TDoubleArray{7}, true), 0);
  // Unsorted data with a NaN still ends.
  const int32_t r = FindInSortedArray(2, TDoubleArray{1, NAN, NAN, NAN, 3}, true);
  // For unsorted data, only termination and an index in range are required.
  EXPECT_GE(r, 0);
  EXPECT_LE(r, 4);
}
