// Qel_statis: Friedman's rank test, Levene's test and the one-way analysis of variance,
// against certified reference results and two-pass computations done here.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "qelcore/Qel_univconst.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_statis.h"
#include "qelnumerics/Qel_vector.h"

using namespace Qel_statis;
using Qel_matrix::TMatrix;
using Qel_vector::TIntVector;
using Qel_vector::TVector;

namespace {

std::unique_ptr<TVector> Vec(const std::vector<double>& v) {
  auto x = std::make_unique<TVector>();
  x->Resize(static_cast<int32_t>(v.size()));
  for (size_t i = 0; i < v.size(); ++i) x->SetVal(static_cast<int32_t>(i + 1), v[i]);
  return x;
}

std::unique_ptr<TIntVector> IntVec(const std::vector<int>& v) {
  auto x = std::make_unique<TIntVector>();
  x->Resize(static_cast<int32_t>(v.size()));
  for (size_t i = 0; i < v.size(); ++i) x->SetVal(static_cast<int32_t>(i + 1), v[i]);
  return x;
}

std::unique_ptr<TMatrix> Mat(const std::vector<std::vector<double>>& rows) {
  auto m = std::make_unique<TMatrix>();
  m->Resize(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      m->SetVal(static_cast<int32_t>(c + 1), static_cast<int32_t>(r + 1), rows[r][c]);
  return m;
}

// The layout of the certified one-way data sets SmLs01..03: nine groups of 21 values,
// the first the group mean m, then m - 0.1 and m + 0.1 ten times; means 1.4, then 1.3
// and 1.5 alternating. Certified: SS between 1.68 (df 8), SS within 1.8 (df 180), F 21.
void SmLsData(double offset, std::vector<double>& x, std::vector<int>& g) {
  const double means[9] = {0.4, 0.3, 0.5, 0.3, 0.5, 0.3, 0.5, 0.3, 0.5};
  for (int grp = 0; grp < 9; ++grp) {
    x.push_back(offset + means[grp]);
    g.push_back(grp + 1);
    for (int i = 0; i < 10; ++i) {
      x.push_back(offset + means[grp] - 0.1);
      x.push_back(offset + means[grp] + 0.1);
      g.push_back(grp + 1);
      g.push_back(grp + 1);
    }
  }
}

// Between and within mean squares by two passes over the groups.
void TwoPassAnova(const std::vector<double>& x, const std::vector<int>& g, double& msb, double& msw) {
  std::map<int, std::vector<double>> groups;
  double total = 0;
  for (size_t i = 0; i < x.size(); ++i) groups[g[i]].push_back(x[i]), total += x[i];
  const double grand = total / x.size();
  double ssb = 0, ssw = 0;
  for (auto& [label, v] : groups) {
    double m = 0;
    for (double e : v) m += e;
    m /= v.size();
    ssb += v.size() * (m - grand) * (m - grand);
    for (double e : v) ssw += (e - m) * (e - m);
  }
  msb = ssb / (groups.size() - 1);
  msw = ssw / (x.size() - groups.size());
}

}  // namespace

TEST(StatisAnova, CertifiedReferenceData) {
  // Offsets 1 (SmLs01), 1e6 (SmLs02) and 1e12 (SmLs03): sums about a shift keep the
  // large mean from cancelling the spread.
  for (double offset : {1.0, 1e6, 1e12}) {
    std::vector<double> xs;
    std::vector<int> gs;
    SmLsData(offset, xs, gs);
    auto x = Vec(xs);
    auto g = IntVec(gs);
    double ssb = 0, ssw = 0, sst = 0, F = 0;
    int32_t dfb = 0, dfw = 0, dft = 0;
    const double p = Anova1F(x.get(), g.get(), ssb, ssw, sst, dfb, dfw, dft, F);
    const double tol = offset < 1e9 ? 1e-9 : 1e-3;
    EXPECT_NEAR(ssb, 1.68, 1.68 * tol) << offset;
    EXPECT_NEAR(ssw, 1.8, 1.8 * tol) << offset;
    EXPECT_NEAR(sst, 3.48, 3.48 * tol) << offset;
    EXPECT_EQ(dfb, 8);
    EXPECT_EQ(dfw, 180);
    EXPECT_EQ(dft, 188);
    EXPECT_NEAR(F, 21, 21 * tol) << offset;
    EXPECT_NEAR(p, 1 - FDistriIntegral(F, 8, 180), 1e-15);
    EXPECT_LT(p, 1e-20);
  }
}

TEST(StatisAnova, ThreeGroupsAgainstTwoPass) {
  const std::vector<double> xs{6.1, 5.8, 7.0, 6.4, 8.2, 7.9, 8.8, 5.5, 6.9, 7.1, 6.2, 7.7};
  const std::vector<int> gs{3, 3, 1, 3, 1, 1, 1, 9, 9, 9, 3, 9};
  auto x = Vec(xs);
  auto g = IntVec(gs);
  double ssb = 0, ssw = 0, sst = 0, F = 0;
  int32_t dfb = 0, dfw = 0, dft = 0;
  const double p = Anova1F(x.get(), g.get(), ssb, ssw, sst, dfb, dfw, dft, F);
  double msb = 0, msw = 0;
  TwoPassAnova(xs, gs, msb, msw);
  EXPECT_NEAR(F, msb / msw, 1e-12);
  EXPECT_NEAR(ssb + ssw, sst, 1e-12);
  // df1 = 2: P(F <= f) = 1 - (1 + 2f/df2)^(-df2/2).
  EXPECT_NEAR(p, std::pow(1 + 2 * F / 9, -4.5), 1e-9);
}

TEST(StatisAnova, Codes) {
  double ssb = 1, ssw = 1, sst = 1, F = 1;
  int32_t dfb = 1, dfw = 1, dft = 1;
  auto run = [&](const std::vector<double>& xs, const std::vector<int>& gs) {
    auto x = Vec(xs);
    auto g = IntVec(gs);
    return Anova1F(x.get(), g.get(), ssb, ssw, sst, dfb, dfw, dft, F);
  };
  EXPECT_EQ(run({1, 2, 3}, {1, 1}), -4);
  EXPECT_EQ(Anova1F(nullptr, nullptr, ssb, ssw, sst, dfb, dfw, dft, F), -4);
  EXPECT_EQ(run({1, 2, 3}, {5, 5, 5}), -1);
  EXPECT_EQ(run({1, 2, 3}, {1, 2, 3}), -2);
  // Identical values everywhere, equal group means: no spread at all.
  EXPECT_EQ(run({0.1, 0.1, 0.1, 0.1, 0.1}, {1, 1, 2, 2, 2}), -3);
  EXPECT_EQ(F, 0);
  // Constant groups at different values: F the largest real, p 0.
  EXPECT_EQ(run({0.1, 0.1, 0.1, 0.7, 0.7}, {1, 1, 1, 2, 2}), 0);
  EXPECT_EQ(F, static_cast<double>(Qel_univconst::uc_MaxReal));
}

TEST(StatisLevene, AgainstAnovaOfAbsoluteDeviations) {
  const std::vector<double> xs{6.1, 5.8, 7.0, 6.4, 8.2, 7.9, 8.8, 5.5, 6.9, 7.1, 6.2, 7.7, 9.9, 4.1};
  const std::vector<int> gs{3, 3, 1, 3, 1, 1, 1, 9, 9, 9, 3, 9, 9, 1};
  std::map<int, std::pair<double, int>> sums;
  for (size_t i = 0; i < xs.size(); ++i) sums[gs[i]].first += xs[i], ++sums[gs[i]].second;
  std::vector<double> z(xs.size());
  for (size_t i = 0; i < xs.size(); ++i) z[i] = std::fabs(xs[i] - sums[gs[i]].first / sums[gs[i]].second);
  double msb = 0, msw = 0;
  TwoPassAnova(z, gs, msb, msw);
  auto x = Vec(xs);
  auto g = IntVec(gs);
  double F = 0;
  const double p = LeveneTest(x.get(), g.get(), F);
  EXPECT_NEAR(F, msb / msw, 1e-12);
  EXPECT_NEAR(p, std::pow(1 + 2 * F / 11, -5.5), 1e-9);
}

TEST(StatisLevene, Codes) {
  double F = 1;
  auto run = [&](const std::vector<double>& xs, const std::vector<int>& gs) {
    auto x = Vec(xs);
    auto g = IntVec(gs);
    return LeveneTest(x.get(), g.get(), F);
  };
  EXPECT_EQ(run({1, 2}, {1, 2, 3}), -4);
  EXPECT_EQ(F, 0);
  EXPECT_EQ(run({1, 2, 3}, {4, 4, 4}), -1);
  EXPECT_EQ(run({1, 2, 3}, {1, 2, 3}), -2);
  // Equal spread in both groups (deviations 0.5 everywhere): -3 and F = 0.
  EXPECT_EQ(run({1e9 + 1, 1e9 + 2, 5, 6}, {1, 1, 2, 2}), -3);
  EXPECT_EQ(F, 0);
  // No spread of the deviations within groups but a difference between them.
  EXPECT_EQ(run({1, 2, 5, 8}, {1, 1, 2, 2}), 0);
  EXPECT_EQ(F, static_cast<double>(Qel_univconst::uc_MaxReal));
}

TEST(StatisFriedman, WithoutTies) {
  auto m = Mat({{1, 2, 3}, {1, 2, 3}, {1, 3, 2}, {1, 2, 3}});
  double Q = 0;
  const double p = FriedmanTest(m.get(), Q);
  EXPECT_NEAR(Q, 6.5, 1e-12);
  EXPECT_NEAR(p, std::exp(-6.5 / 2), 1e-9);
}

TEST(StatisFriedman, TiesAgainstTheGeneralForm) {
  // Q = (k - 1) Σ (R_c - n(k + 1)/2)² / (Σ r² - n k (k + 1)²/4), which holds with ties.
  const std::vector<std::vector<double>> rows{
      {3.1, 2.0, 2.0, 5.5}, {1.0, 1.0, 1.0, 2.0}, {4.0, 6.0, 5.0, 3.0}, {2.5, 2.5, 7.0, 7.0}, {9.0, 1.0, 4.0, 4.0}};
  const std::vector<std::vector<double>> ranks{
      {3, 1.5, 1.5, 4}, {2, 2, 2, 4}, {2, 4, 3, 1}, {1.5, 1.5, 3.5, 3.5}, {4, 1, 2.5, 2.5}};
  const double n = 5, k = 4;
  double sumR2 = 0, dev = 0;
  for (int c = 0; c < 4; ++c) {
    double R = 0;
    for (int r = 0; r < 5; ++r) R += ranks[r][c], sumR2 += ranks[r][c] * ranks[r][c];
    dev += (R - n * (k + 1) / 2) * (R - n * (k + 1) / 2);
  }
  const double expected = (k - 1) * dev / (sumR2 - n * k * (k + 1) * (k + 1) / 4);
  auto m = Mat(rows);
  double Q = 0;
  const double p = FriedmanTest(m.get(), Q);
  EXPECT_NEAR(Q, expected, 1e-12);
  EXPECT_NEAR(p, 1 - Chi2DistriIntegral(expected, 3), 1e-12);
}

TEST(StatisFriedman, CodesAndRowsOfTies) {
  double Q = 5;
  auto two = Mat({{1, 2}, {2, 1}});
  EXPECT_EQ(FriedmanTest(two.get(), Q), -1);
  EXPECT_EQ(Q, 0);
  EXPECT_EQ(FriedmanTest(nullptr, Q), -1);
  // Every row all ties: no evidence, not a division by 0.
  auto flat = Mat({{4, 4, 4}, {2, 2, 2}});
  EXPECT_EQ(FriedmanTest(flat.get(), Q), 1);
  EXPECT_EQ(Q, 0);
}
