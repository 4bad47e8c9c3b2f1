// Sorting, selection and exchange routines of Qel_math1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "qelnumerics/Qel_math1.h"
#include "tests/shared/progress_helpers.h"

using namespace Qel_math1;
using Qel_qelbase::TVarKind;

namespace {

class Math1Sort : public progress_helpers::ProgressHookTest {};

// Seeded, so the same arguments always give the same n values, drawn from −distinct..distinct;
// floating types divide each draw by 7, so a draw of 3 becomes 3/7, and small ranges give many
// ties: 50 allows only 101 values.
template <class T>
std::vector<T> RandomData(size_t n, unsigned seed, int distinct) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> dist(-distinct, distinct);
  std::vector<T> v(n);
  for (auto& x : v) x = static_cast<T>(dist(gen)) / (std::is_integral_v<T> ? 1 : 7);
  return v;
}

TEST_F(Math1Sort, SortArrayAgreesWithStdSortForEveryElementType) {
  // Sizes 0 to 3 cover the empty and near-empty arrays; the seed comes from n, offset by 1 and 2
  // for float and int32_t, so the three arrays differ.
  for (size_t n : {0u, 1u, 2u, 3u, 13u, 100u, 1000u, 4097u}) {
    for (bool ascending : {true, false}) {
      auto d = RandomData<double>(n, static_cast<unsigned>(n), 50);
      auto f = RandomData<float>(n, static_cast<unsigned>(n) + 1, 50);
      auto i = RandomData<int32_t>(n, static_cast<unsigned>(n) + 2, INT32_MAX);
      auto wantD = d;
      auto wantF = f;
      auto wantI = i;
      if (ascending) {
        std::sort(wantD.begin(), wantD.end());
        std::sort(wantF.begin(), wantF.end());
        std::sort(wantI.begin(), wantI.end());
      } else {
        std::sort(wantD.begin(), wantD.end(), std::greater<>());
        std::sort(wantF.begin(), wantF.end(), std::greater<>());
        std::sort(wantI.begin(), wantI.end(), std::greater<>());
      }
      SortArray(d, ascending);
      SortArray(f, ascending);
      SortArray(i, ascending);
      EXPECT_EQ(d, wantD) << n << " " << ascending;
      EXPECT_EQ(f, wantF) << n << " " << ascending;
      EXPECT_EQ(i, wantI) << n << " " << ascending;
    }
  }
}

TEST_F(Math1Sort, SortArrayReportsEachPass) {
  std::vector<double> reported;
  // Each pass raises ProcStat by one and hands it to the hook: starting from 10, the three passes
  // report 11, 12 and 13.
  Qel_qelbase::MathFeedBackProc = [&](double v) { reported.push_back(v); };
  Qel_qelbase::ProcStat = 10;
  std::vector<double> d = {3, 1, 2};
  SortArray(d, true);
  EXPECT_EQ(d, (std::vector<double>{1, 2, 3}));
  // Gaps 2, 1, 1: the pass with gap 1 exchanged, so one more pass follows.
  EXPECT_EQ(reported, (std::vector<double>{11, 12, 13}));
  EXPECT_EQ(Qel_qelbase::ProcStat, 13);

  // One element or none reports nothing and leaves ProcStat at 13.
  reported.clear();
  std::vector<double> one = {5};
  SortArray(one, true);
  SortArray(std::span<double>(), true);
  EXPECT_TRUE(reported.empty());
  EXPECT_EQ(Qel_qelbase::ProcStat, 13);
}

TEST_F(Math1Sort, SortArrayNeverExchangesEqualElements) {
  // -0 and +0 compare equal: an array of them is left exactly as it is, in both directions,
  // short (element by element) or long (the passes with wide gaps).
  for (size_t n : {5u, 1000u}) {
    std::mt19937 gen(static_cast<unsigned>(n));
    std::vector<double> zeros(n);
    std::vector<float> fzeros(n);
    for (size_t i = 0; i < n; ++i) {
      // Each element gets a random sign; signbit is the only way to tell them apart afterwards,
      // since −0 == +0.
      zeros[i] = (gen() & 1) ? -0.0 : 0.0;
      fzeros[i] = static_cast<float>(zeros[i]);
    }
    for (bool ascending : {true, false}) {
      auto d = zeros;
      auto f = fzeros;
      SortArray(d, ascending);
      SortArray(f, ascending);
      for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(std::signbit(d[i]), std::signbit(zeros[i])) << n << " " << i;
        ASSERT_EQ(std::signbit(f[i]), std::signbit(fzeros[i])) << n << " " << i;
      }
    }
  }
}

TEST_F(Math1Sort, SortArrayLeavesNaNsWhereTheyAre) {
  // A NaN compares false with everything, so it is never exchanged; the sort still ends.
  for (bool ascending : {true, false}) {
    auto d = RandomData<double>(1000, 3, 100);
    // Indexes 0, 97, ..., 970, which is 11 of the 1000, get NaN, and each must stay on its index.
    for (size_t i = 0; i < d.size(); i += 97) d[i] = NAN;
    const auto before = d;
    SortArray(d, ascending);
    std::vector<double> restBefore, restAfter;
    for (size_t i = 0; i < d.size(); ++i) {
      ASSERT_EQ(std::isnan(d[i]), i % 97 == 0) << i;
      if (!std::isnan(d[i])) restAfter.push_back(d[i]);
      if (!std::isnan(before[i])) restBefore.push_back(before[i]);
    }
    // The other values must be the same multiset; the NaNs break up the comparisons, so no order
    // is required among them.
    EXPECT_TRUE(std::is_permutation(restBefore.begin(), restBefore.end(), restAfter.begin()));
  }
}

// The untyped form takes a pointer, a count and a kind tag; a count of 2 sorts only the first two,
// so {3, 1, 2} becomes {1, 3, 2}, and the Bool and strg kinds leave the data as it was.
TEST_F(Math1Sort, UntypedSortArrayByKind) {
  double d[] = {3, 1, 2};
  float f[] = {3, 1, 2};
  int32_t i[] = {3, 1, 2};
  SortArray(d, 3, Qel_qelbase::rnum, true);
  SortArray(f, 3, Qel_qelbase::snum, false);
  SortArray(i, 2, Qel_qelbase::lnum, true);  // only the first two elements
  EXPECT_EQ(std::vector<double>(d, d + 3), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(std::vector<float>(f, f + 3), (std::vector<float>{3, 2, 1}));
  EXPECT_EQ(std::vector<int32_t>(i, i + 3), (std::vector<int32_t>{1, 3, 2}));
  int32_t b[] = {3, 1, 2};
  SortArray(b, 3, Qel_qelbase::Bool, true);
  SortArray(b, 3, Qel_qelbase::strg, true);
  EXPECT_EQ(std::vector<int32_t>(b, b + 3), (std::vector<int32_t>{3, 1, 2}));
}

// SortIntoArray places value in an already sorted array of fixed length, shifting later elements
// right so the last drops off, and returns the 0-based slot or −1. 2.5 into {1, 2, 3, 4} returns 2
// and loses the 4; a value past the end, an equal one without duplicates, or an empty array gives
// −1 and no change.
TEST_F(Math1Sort, SortIntoArrayKeepsOrder) {
  struct Case {
    std::vector<double> data;
    double value;
    bool ascending, duplicates;
    int32_t result;
    std::vector<double> after;
  };
  const Case cases[] = {
      {{1, 2, 3, 4}, 2.5, true, false, 2, {1, 2, 2.5, 3}},
      {{1, 2, 3, 4}, 5, true, false, -1, {1, 2, 3, 4}},
      {{1, 2, 3, 4}, 2, true, false, -1, {1, 2, 3, 4}},
      {{1, 2, 3, 4}, 2, true, true, 1, {1, 2, 2, 3}},
      {{1, 2, 3, 4}, 0, true, false, 0, {0, 1, 2, 3}},
      {{1, 2, 3, 4}, 4, true, true, 3, {1, 2, 3, 4}},
      {{4, 3, 2, 1}, 2.5, false, false, 2, {4, 3, 2.5, 2}},
      {{4, 3, 2, 1}, 0, false, false, -1, {4, 3, 2, 1}},
      {{4, 3, 2, 1}, 3, false, false, -1, {4, 3, 2, 1}},
      {{4, 3, 2, 1}, 9, false, false, 0, {9, 4, 3, 2}},
      {{}, 1, true, true, -1, {}},
  };
  for (const auto& c : cases) {
    auto d = c.data;
    EXPECT_EQ(SortIntoArray(d, c.value, c.ascending, c.duplicates), c.result) << c.value;
    EXPECT_EQ(d, c.after) << c.value;
  }
  std::vector<int32_t> ints = {10, 20, 30};
  // The int32_t and float overloads follow the same rule: 15 goes to slot 1 and 30 drops off.
  EXPECT_EQ(SortIntoArray(ints, 15, true, false), 1);
  EXPECT_EQ(ints, (std::vector<int32_t>{10, 15, 20}));
  std::vector<float> floats = {1, 2};
  EXPECT_EQ(SortIntoArray(floats, 1.5f, true, false), 1);
  EXPECT_EQ(floats, (std::vector<float>{1, 1.5f}));
}

TEST_F(Math1Sort, SortIntoArrayKeepsTheBestN) {
  // Sentinels of 1e300 lie above every RandomData value, which is at most 10000/7 here; after all
  // 500 insertions the slots hold the five smallest, in order.
  std::vector<double> best(5, 1e300);
  std::vector<double> all = RandomData<double>(500, 7, 10000);
  for (double v : all) SortIntoArray(best, v, true, true);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(best, std::vector<double>(all.begin(), all.begin() + 5));
}

// The untyped form counts slots from 1 and returns 0 for no insertion: 2.5 into {1, 2, 3, 4} gives
// 3; Bool, strg and a count of 0 also give 0.
TEST_F(Math1Sort, UntypedSortIntoArrayCountsFromOne) {
  double d[] = {1, 2, 3, 4};
  double v = 2.5;
  EXPECT_EQ(SortIntoArray(d, 4, Qel_qelbase::dnum, &v, true, false), 3);
  EXPECT_EQ(std::vector<double>(d, d + 4), (std::vector<double>{1, 2, 2.5, 3}));
  v = 5;
  EXPECT_EQ(SortIntoArray(d, 4, Qel_qelbase::dnum, &v, true, false), 0);
  int32_t i[] = {30, 20, 10};
  int32_t iv = 25;
  EXPECT_EQ(SortIntoArray(i, 3, Qel_qelbase::inum, &iv, false, false), 2);
  EXPECT_EQ(std::vector<int32_t>(i, i + 3), (std::vector<int32_t>{30, 25, 20}));
  float f[] = {1, 2};
  float fv = 0.5f;
  EXPECT_EQ(SortIntoArray(f, 2, Qel_qelbase::snum, &fv, true, false), 1);
  EXPECT_EQ(SortIntoArray(i, 3, Qel_qelbase::Bool, &iv, true, true), 0);
  EXPECT_EQ(SortIntoArray(i, 3, Qel_qelbase::strg, &iv, true, true), 0);
  EXPECT_EQ(SortIntoArray(i, 0, Qel_qelbase::inum, &iv, true, true), 0);
}

// InsertIntoArray writes value at a 0-based index and shifts what follows right, dropping the last
// element; {9, 1, 2} with 7 at 2 drops the 2. An index below 0, or at or past the size, changes
// nothing.
TEST_F(Math1Sort, InsertIntoArray) {
  std::vector<double> d = {1, 2, 3};
  InsertIntoArray(d, 9, 0);
  EXPECT_EQ(d, (std::vector<double>{9, 1, 2}));
  InsertIntoArray(d, 7, 2);
  EXPECT_EQ(d, (std::vector<double>{9, 1, 7}));
  for (int32_t outside : {3, -1, 1000}) {
    InsertIntoArray(d, 5, outside);
    EXPECT_EQ(d, (std::vector<double>{9, 1, 7}));
  }
  std::vector<int32_t> i = {1, 2};
  InsertIntoArray(i, 0, 0);
  EXPECT_EQ(i, (std::vector<int32_t>{0, 1}));

  int32_t raw[] = {1, 2, 3};
  int32_t v = 9;
  // The untyped form counts from 1: slot 1 gives {9, 1, 2}, while 4 and 0 fall outside 1..3 and
  // the strg kind is ignored.
  InsertIntoArray(raw, 3, Qel_qelbase::inum, &v, 1);
  InsertIntoArray(raw, 3, Qel_qelbase::inum, &v, 4);
  InsertIntoArray(raw, 3, Qel_qelbase::inum, &v, 0);
  InsertIntoArray(raw, 3, Qel_qelbase::strg, &v, 2);
  EXPECT_EQ(std::vector<int32_t>(raw, raw + 3), (std::vector<int32_t>{9, 1, 2}));
  double rawd[] = {1, 2};
  double vd = 0.5;
  InsertIntoArray(rawd, 2, Qel_qelbase::rnum, &vd, 2);
  EXPECT_EQ(std::vector<double>(rawd, rawd + 2), (std::vector<double>{1, 0.5}));
}

// QuickSelect returns the k-th smallest, counted from 0, of indexes Low..High inclusive; Low above
// High or an empty span gives 0 and moves nothing.
TEST_F(Math1Sort, QuickSelectSmallCases) {
  std::vector<double> d = {1, 9, 2};
  EXPECT_EQ(QuickSelect(d, 1, 0, 2), 2);
  for (int k = 0; k < 3; ++k) {
    std::vector<double> same = {5, 5, 5};
    EXPECT_EQ(QuickSelect(same, k, 0, 2), 5);
  }
  std::vector<double> e = {4, 3};
  EXPECT_EQ(QuickSelect(e, 0, 1, 0), 0);
  EXPECT_EQ(e, (std::vector<double>{4, 3}));
  EXPECT_EQ(QuickSelect(std::span<double>(), 0, 0, 0), 0);
}

// distinct = 3 gives only seven values among 1001, so ties dominate; 1000000 gives mostly distinct
// ones, and k covers both ends of 100..900, their neighbours and the middle.
TEST_F(Math1Sort, QuickSelectAgreesWithNthElementAndStaysInItsRange) {
  for (int distinct : {3, 1000000}) {
    const auto base = RandomData<double>(1001, static_cast<unsigned>(distinct), distinct);
    for (int32_t k : {100, 101, 500, 899, 900}) {
      auto d = base;
      const double got = QuickSelect(d, k, 100, 900);
      auto part = std::vector<double>(base.begin() + 100, base.begin() + 901);
      std::nth_element(part.begin(), part.begin() + (k - 100), part.end());
      EXPECT_EQ(got, part[static_cast<size_t>(k - 100)]) << distinct << " " << k;
      // Outside Low..High nothing moved; inside, the same values in another order.
      EXPECT_TRUE(std::equal(base.begin(), base.begin() + 100, d.begin()));
      EXPECT_TRUE(std::equal(base.begin() + 901, base.end(), d.begin() + 901));
      EXPECT_TRUE(std::is_permutation(d.begin() + 100, d.begin() + 901, base.begin() + 100));
    }
  }
}

// The selection written out with its exchanges, one at a time: where QuickSelect leaves
// every value is part of its result.
double ExchangeBySelect(std::vector<double>& d, size_t k, size_t lo, size_t hi) {
  // A range whose values all equal its first needs no exchange for any k; a NaN never compares
  // equal, so a range holding one never leaves here.
  if (std::all_of(d.begin() + static_cast<std::ptrdiff_t>(lo), d.begin() + static_cast<std::ptrdiff_t>(hi) + 1,
                  [&](double x) { return x == d[lo]; }))
    return d[lo];
  for (;;) {
    const size_t L = lo, R = hi;
    // The middle element is the pivot, moved to the start of the range.
    std::swap(d[L + (R - L) / 2], d[L]);
    const double P = d[L];
    // Values already below the pivot at the start stay put; exchanging them would pair each with
    // itself.
    size_t i = L + 1;
    while (i <= R && d[i] < P) ++i;
    // Each later value below the pivot is exchanged into slot i; a NaN fails < and stays high.
    for (size_t j = i + 1; j <= R; ++j)
      if (d[j] < P) std::swap(d[j], d[i++]);
    // The pivot goes to i − 1, the last low slot, which is its rank in the range.
    std::swap(d[L], d[i - 1]);
    const size_t p = i - 1;
    if (p > k)
      hi = p;
    else if (p < k)
      lo = p + 1;
    else
      return d[k];
  }
}

// The whole array must match the written-out exchanges, so QuickSelect has to pick the same pivots
// and make the same exchanges; distinct = 1 allows only −1/7, 0 and 1/7.
TEST_F(Math1Sort, QuickSelectLeavesEveryValueWhereItsExchangesPutIt) {
  for (int distinct : {1, 3, 1000000}) {
    for (size_t n : {2u, 5u, 64u, 1001u, 20000u}) {
      auto base = RandomData<double>(n, static_cast<unsigned>(distinct + n), distinct);
      if (n > 5) base[n / 3] = NAN;  // never below a pivot
      for (size_t k : {size_t{0}, n / 2, n - 1}) {
        auto want = base;
        auto got = base;
        const double r = QuickSelect(got, static_cast<int32_t>(k), 0, static_cast<int32_t>(n - 1));
        const double w = ExchangeBySelect(want, k, 0, n - 1);
        EXPECT_TRUE(r == w || (std::isnan(r) && std::isnan(w))) << distinct << " " << n << " " << k;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin(),
                               [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }))
            << distinct << " " << n << " " << k;
      }
    }
  }
}

// The partition compares the values a block at a time: ranges that end at, just before and
// just after the edges of a block, starting anywhere in the array, with leading runs below
// the pivot (where values change places with themselves), whole blocks below or above it,
// and NaNs.
TEST_F(Math1Sort, QuickSelectLeavesValuesWhereTheirExchangesPutThemAtTheEdgesOfBlocks) {
  auto shapes = [](size_t n, int shape) {
    std::vector<double> v = RandomData<double>(n, static_cast<unsigned>(n * 7 + static_cast<size_t>(shape)), 1000000);
    switch (shape) {
      case 1:  // ascending: everything before the middle lies below it
        std::sort(v.begin(), v.end());
        break;
      case 2:  // descending
        std::sort(v.begin(), v.end(), std::greater<>());
        break;
      case 3:  // long runs below and above any pivot
        // Blocks of 70 indexes alternate: indexes 0..69 hold 0..69, and 70..139 hold n + 70..n +
        // 139.
        for (size_t i = 0; i < n; ++i) v[i] = static_cast<double>((i / 70) % 2 == 0 ? i : n + i);
        break;
      case 4:  // one value apart from a single other, NaNs sprinkled
        std::fill(v.begin(), v.end(), 3.0);
        v[n / 5] = -1;
        for (size_t i = 3; i < n; i += 41) v[i] = NAN;
        break;
      default:
        break;
    }
    return v;
  };
  auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  for (size_t len : {63u, 64u, 65u, 66u, 127u, 128u, 129u, 130u, 191u, 257u, 4200u}) {
    for (int shape = 0; shape <= 4; ++shape) {
      for (size_t lo : {size_t{0}, size_t{1}, size_t{5}}) {
        // Eight spare values past the range, with lo up to 5, let the whole-array comparison check
        // that nothing before lo or after hi moves.
        const auto base = shapes(len + 8, shape);
        const size_t hi = lo + len - 1;
        for (size_t k : {lo, lo + len / 3, hi}) {
          auto want = base;
          auto got = base;
          const double r =
              QuickSelect(got, static_cast<int32_t>(k), static_cast<int32_t>(lo), static_cast<int32_t>(hi));
          const double w = ExchangeBySelect(want, k, lo, hi);
          EXPECT_TRUE(same(r, w)) << len << " " << shape << " " << lo << " " << k;
          EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin(), same))
              << len << " " << shape << " " << lo << " " << k;
        }
      }
    }
  }
}

// k = 10 gives the largest value, 5, k = −3 the smallest, 1, and bounds −5..40 act as 0..4, whose
// middle value is 3.
TEST_F(Math1Sort, QuickSelectOutsideItsContractStaysInTheArray) {
  std::vector<double> d = {5, 1, 4, 2, 3};
  EXPECT_EQ(QuickSelect(d, 10, 0, 4), 5);   // k above High: the largest
  EXPECT_EQ(QuickSelect(d, -3, 0, 4), 1);   // k below Low: the smallest
  EXPECT_EQ(QuickSelect(d, 2, -5, 40), 3);  // bounds kept inside the array
  std::vector<double> withNaN = {3, NAN, 1, 2};
  EXPECT_NO_THROW(QuickSelect(withNaN, 1, 0, 3));
}

// SortSwap exchanges out-of-order pairs and reports whether it did; equal values count as out of
// order when ascending but not when descending.
TEST_F(Math1Sort, SortSwap) {
  struct Case {
    double a, b;
    bool ascending, exchanged;
  };
  const Case cases[] = {
      {2, 2, true, true},   {1, 2, true, false},  {2, 1, true, true},
      {2, 2, false, false}, {2, 1, false, false}, {1, 2, false, true},
  };
  for (const auto& c : cases) {
    double a = c.a, b = c.b;
    EXPECT_EQ(SortSwap(a, b, c.ascending), c.exchanged) << c.a << " " << c.b << " " << c.ascending;
    EXPECT_EQ(a, c.exchanged ? c.b : c.a);
    EXPECT_EQ(b, c.exchanged ? c.a : c.b);
  }
}

TEST_F(Math1Sort, ExChange) {
  std::string s1 = "first", s2 = "second";
  ExChange(s1, s2);
  EXPECT_EQ(s1, "second");
  EXPECT_EQ(s2, "first");
  int64_t i1 = 1, i2 = -2;
  ExChange(i1, i2);
  EXPECT_EQ(i1, -2);
  EXPECT_EQ(i2, 1);
  plat::Boolean b1 = true, b2 = false;
  ExChange(b1, b2);
  EXPECT_FALSE(b1);
  EXPECT_TRUE(b2);

  char raw1[] = "abcd", raw2[] = "wxyz";
  // The raw form swaps the given number of leading bytes: 0 changes nothing, 2 trades ab with wx.
  ExChange(raw1, raw2, 0);
  EXPECT_STREQ(raw1, "abcd");
  ExChange(raw1, raw2, 2);
  EXPECT_STREQ(raw1, "wxcd");
  EXPECT_STREQ(raw2, "abyz");
}

}  // namespace
