// Qel_statis: the percentile of an array window, the runs tests (against enumeration of
// every arrangement) and the adaptive kernel density estimate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "qelcore/Qel_dstruct.h"
#include "qelnumerics/Qel_statis.h"
#include "qelnumerics/Qel_vector.h"

using namespace Qel_statis;
using Qel_dstruct::TBitFld;
using Qel_vector::TVector;

namespace {

std::unique_ptr<TVector> Vec(const std::vector<double>& v) {
  auto x = std::make_unique<TVector>();
  x->Resize(static_cast<int32_t>(v.size()));
  for (size_t i = 0; i < v.size(); ++i) x->SetVal(static_cast<int32_t>(i + 1), v[i]);
  return x;
}

std::unique_ptr<TBitFld> Bits(const std::vector<int>& v) {
  auto b = std::make_unique<TBitFld>();
  b->SetSize(static_cast<int32_t>(v.size()) - 1);
  b->Clear();
  for (size_t i = 0; i < v.size(); ++i) b->SetBit(static_cast<int32_t>(i), v[i] != 0);
  return b;
}

std::vector<int> Alternating(int n) {
  std::vector<int> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[i] = i % 2;
  return v;
}

}  // namespace

TEST(StatisPercentile, WindowAndRank) {
  std::vector<double> a{5, 1, 4, 2, 3};
  double v = 0;
  ASSERT_EQ(PercentileOfArray(a, 50, 0, 4, v), 0);
  EXPECT_EQ(v, 3);  // rank round(2.5) = 2, halves to even
  a = {5, 1, 4, 2, 3};
  ASSERT_EQ(PercentileOfArray(a, 0, 1, 3, v), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(a[0], 5);  // outside the window nothing moves
  EXPECT_EQ(a[4], 3);
  ASSERT_EQ(PercentileOfArray(a, 100, 0, 4, v), 0);
  EXPECT_EQ(v, 5);  // rank 5 limited to 4
  ASSERT_EQ(PercentileOfArray(a, 70, 2, 2, v), 0);
  EXPECT_EQ(v, a[2]);
}

TEST(StatisPercentile, Codes) {
  std::vector<double> a{5, 1, 4, 2, 3};
  double v = 9;
  EXPECT_EQ(PercentileOfArray(a, 101, 0, 4, v), -2);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(PercentileOfArray(a, -1, 0, 4, v), -2);
  EXPECT_EQ(PercentileOfArray(a, std::nan(""), 0, 4, v), -2);
  EXPECT_EQ(PercentileOfArray(a, 50, 3, 1, v), -3);
  EXPECT_EQ(PercentileOfArray(a, 50, 0, 5, v), -1);
  EXPECT_EQ(PercentileOfArray(a, 50, -1, 2, v), -1);
  // The last failing test decides.
  EXPECT_EQ(PercentileOfArray(a, 50, 5, 1, v), -3);
  EXPECT_EQ(PercentileOfArray(a, 150, 5, 1, v), -2);
  std::vector<double> empty;
  EXPECT_EQ(PercentileOfArray(empty, 50, 0, 0, v), -1);
}

TEST(StatisRuns, ExactAgainstEveryArrangement) {
  EXPECT_NEAR(ExactRunsTest(2, 2, 2), 2.0 / 6, 1e-15);
  EXPECT_NEAR(ExactRunsTest(2, 2, 4), 1, 1e-15);
  EXPECT_EQ(ExactRunsTest(2, 2, 1), 0);
  // All arrangements of n1 ones among n1 + n2 places, counted by their runs.
  for (auto [n1, n2] : {std::pair{4, 6}, std::pair{7, 3}, std::pair{5, 5}, std::pair{1, 8}}) {
    std::vector<int> seq(static_cast<size_t>(n1 + n2), 0);
    std::fill(seq.end() - n1, seq.end(), 1);
    std::vector<double> count(static_cast<size_t>(n1 + n2 + 2), 0);
    double total = 0;
    do {
      int runs = 1;
      for (size_t i = 1; i < seq.size(); ++i) runs += seq[i] != seq[i - 1];
      ++count[runs];
      ++total;
    } while (std::next_permutation(seq.begin(), seq.end()));
    double cumulative = 0;
    for (int R = 1; R <= n1 + n2 + 1; ++R) {
      cumulative += count[R];
      EXPECT_NEAR(ExactRunsTest(n1, n2, R), cumulative / total, 1e-12) << n1 << " " << n2 << " " << R;
    }
  }
}

TEST(StatisRuns, BranchesOfTheBitTest) {
  double p = 0;
  // 40 alternating flags: 20 of each, exact branch; the most runs possible, p = 1.
  EXPECT_FALSE(RunsTest(Bits(Alternating(40)).get(), p));
  EXPECT_NEAR(p, 1, 1e-12);
  // 60 alternating flags: normal branch, the upper tail.
  EXPECT_TRUE(RunsTest(Bits(Alternating(60)).get(), p));
  const double mu = 31, sigma = std::sqrt(2.0 * 900 * (1800 - 60) / (3600.0 * 59));
  EXPECT_NEAR(p, 0.5 * std::erfc((60 - mu) / sigma / std::numbers::sqrt2), 1e-12);
  // Two blocks of 20: two runs, far too few.
  std::vector<int> blocks(40, 0);
  std::fill(blocks.begin() + 20, blocks.end(), 1);
  EXPECT_TRUE(RunsTest(Bits(blocks).get(), p));
  EXPECT_NEAR(p, ExactRunsTest(20, 20, 2), 1e-20);
  // 60 equal flags: no spread, p = 0.
  EXPECT_TRUE(RunsTest(Bits(std::vector<int>(60, 1)).get(), p));
  EXPECT_EQ(p, 0);
  EXPECT_FALSE(RunsTest(nullptr, p));
  EXPECT_EQ(p, -1);
}

TEST(StatisRuns, AboutTheMedian) {
  double p = 0;
  std::vector<double> rising(20);
  for (int i = 0; i < 20; ++i) rising[i] = i * 1.5;
  EXPECT_TRUE(RunsTestSerial(Vec(rising).get(), p));
  EXPECT_NEAR(p, ExactRunsTest(10, 10, 2), 1e-20);
  std::vector<double> zigzag(20);
  for (int i = 0; i < 20; ++i) zigzag[i] = i % 2 ? 10 + i : -i;
  EXPECT_FALSE(RunsTestSerial(Vec(zigzag).get(), p));
  EXPECT_NEAR(p, 1, 1e-12);
  EXPECT_FALSE(RunsTestSerial(Vec({3}).get(), p));
  EXPECT_EQ(p, -1);
  EXPECT_FALSE(RunsTestSerial(nullptr, p));
}

TEST(StatisDensity, LocalWidthsAndGrid) {
  // Sorted data 0, 1, 10 with radius 2: the first two see the one gap of 1 between them,
  // 10 sees no neighbour and keeps the radius. Grid 0, 1, ..., 10.
  auto x = Vec({10, 1, 0});
  auto dens = std::make_unique<TVector>();
  int32_t ixMin = 0, ixMax = 0;
  EstimateProbDensity(x.get(), dens.get(), 0, 10, 1, 2, 10, ixMin, ixMax, nullptr);
  EXPECT_EQ(x->GetVal(1), 0);  // sorted in place
  EXPECT_EQ(x->GetVal(3), 10);
  ASSERT_EQ(dens->NrOfElem(), 11);
  auto kernel = [](double u, double h) {
    return std::exp(-0.5 * u * u / (h * h)) / (h * std::sqrt(2 * std::numbers::pi));
  };
  std::vector<double> expected(11);
  for (int j = 0; j <= 10; ++j) {
    const double t = j;
    expected[j] = (kernel(t - 0, 1) + kernel(t - 1, 1) + kernel(t - 10, 2)) / 3;
    EXPECT_NEAR(dens->GetVal(j + 1), expected[j], 1e-15) << j;
  }
  EXPECT_EQ(ixMax, 2);  // t = 1: both close values and the far one
  EXPECT_EQ(ixMin, 5);  // t = 4, between the groups
  EXPECT_EQ(ixMax, std::max_element(expected.begin(), expected.end()) - expected.begin() + 1);
  EXPECT_EQ(ixMin, std::min_element(expected.begin(), expected.end()) - expected.begin() + 1);
}

TEST(StatisDensity, EqualValuesAndSmoothing) {
  // Three equal values within radius 3: two gaps of 0, width 3/2, times the smoothing 2.
  auto x = Vec({5, 5, 5});
  auto dens = std::make_unique<TVector>();
  int32_t ixMin = 0, ixMax = 0;
  EstimateProbDensity(x.get(), dens.get(), 2, 8, 2, 3, 12, ixMin, ixMax, nullptr);
  ASSERT_EQ(dens->NrOfElem(), 13);
  const double h = 3.0;
  for (int j = 0; j <= 12; ++j) {
    const double u = (2 + j * 0.5 - 5) / h;
    EXPECT_NEAR(dens->GetVal(j + 1), std::exp(-0.5 * u * u) / (h * std::sqrt(2 * std::numbers::pi)), 1e-15);
  }
  EXPECT_EQ(ixMax, 7);
  EXPECT_EQ(ixMin, 1);
  // Radius 0: widths 0 become the smoothing factor; smoothing <= 0 becomes 1.
  EstimateProbDensity(x.get(), dens.get(), 5, 6, -4, 0, 10, ixMin, ixMax, nullptr);
  EXPECT_NEAR(dens->GetVal(1), 1 / std::sqrt(2 * std::numbers::pi), 1e-15);
}

TEST(StatisDensity, GridLimitsAndProgress) {
  std::vector<double> values(40);
  for (int i = 0; i < 40; ++i) values[i] = std::sin(i * 1.7) * 3;
  auto x = Vec(values);
  auto dens = std::make_unique<TVector>();
  int32_t ixMin = 0, ixMax = 0;
  std::vector<double> steps, percents;
  auto feedback = [&](plat::TObject* sender, double step, double percent) {
    EXPECT_EQ(sender, nullptr);
    steps.push_back(step);
    percents.push_back(percent);
  };
  EstimateProbDensity(x.get(), dens.get(), -6, 6, 1, 0.5, 5, ixMin, ixMax, feedback);
  EXPECT_EQ(dens->NrOfElem(), 11);  // N raised to 10
  ASSERT_EQ(steps.size(), 40u + 11u);
  EXPECT_EQ(steps.back(), 51);
  EXPECT_DOUBLE_EQ(percents.back(), 100);
  EXPECT_LE(*std::max_element(percents.begin(), percents.end()), 100);
  std::vector<double> sorted;
  x->CopyToArray(sorted, 1, 40);
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
  EstimateProbDensity(x.get(), dens.get(), -6, 6, 1, 0.5, 20000, ixMin, ixMax, nullptr);
  EXPECT_EQ(dens->NrOfElem(), 10001);
  // A fine grid over a wide range holds (nearly) all of the mass.
  double mass = 0;
  for (int j = 1; j <= 10001; ++j) mass += dens->GetVal(j) * 12.0 / 10000;
  EXPECT_NEAR(mass, 1, 1e-3);
}
