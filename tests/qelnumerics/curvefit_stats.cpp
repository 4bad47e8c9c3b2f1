// TCurveFit: descriptive and rank statistics, and ASC files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "platform/plat_exceptions.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"
#include "tests/shared/cut_file_helpers.h"

using namespace Qel_math2;

namespace {

// Lifts the four Kendall pair counters of TCurveFit into public view, so a test can read the
// concordant, discordant and tie counts that KendallsTau leaves behind.
struct TProbe : TCurveFit {
  using TCurveFit::FKendallConcord;
  using TCurveFit::FKendallDiscord;
  using TCurveFit::FKendallTies1;
  using TCurveFit::FKendallTies2;
};

// Feeds the pairs in order through EnterStatValue, the only way these tests fill a store.
void Enter(TCurveFit& f, const std::vector<std::pair<double, double>>& pairs) {
  for (const auto& [x, y] : pairs) f.EnterStatValue(x, y);
}

// Creates the output directory before each use, so an export never fails only because the
// directory is missing; the "curvefit_" prefix keeps these files apart from others in it.
std::string OutPath(const std::string& name) {
  std::filesystem::create_directories(QEL_TEST_OUT_DIR);
  return std::string(QEL_TEST_OUT_DIR) + "/curvefit_" + name;
}

// Binary mode writes LF, CR and CRLF exactly as given, which the import tests depend on; the
// temporary stream closes and flushes at the end of the statement, before any import reads the
// file.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Binary mode keeps CRLF line ends, so an export can be compared byte for byte.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Pairs with many ties, from a small deterministic generator.
std::vector<std::pair<double, double>> TiedPairs(int n) {
  std::vector<std::pair<double, double>> p;
  // Linear congruential steps from a fixed seed give the same pairs on every run: x takes 0 to 8
  // and y = x + 0 to 4, so a long run has many ties in both columns and a positive association.
  uint32_t s = 12345;
  for (int i = 0; i < n; ++i) {
    s = s * 1103515245u + 12345u;
    const double x = (s >> 16) % 9;
    s = s * 1103515245u + 12345u;
    const double y = x + (s >> 16) % 5;
    p.push_back({x, y});
  }
  return p;
}

}  // namespace

// ---- Moments --------------------------------------------------------------------------

TEST(CurveFitStats, SmallCases) {
  // With only two pairs, StdDevX and CorrCoeff are both expected to be 0, not the two-point sample
  // values (0.707 for x).
  TCurveFit f;
  Enter(f, {{1, 2}, {2, 4}});
  EXPECT_EQ(f.StdDevX(), 0);
  EXPECT_EQ(f.CorrCoeff(), 0);
  f.EnterStatValue(3, 6);
  EXPECT_DOUBLE_EQ(f.CorrCoeff(), 1);
  EXPECT_DOUBLE_EQ(f.MeanDiff(), -2);
  double p;
  EXPECT_DOUBLE_EQ(f.KendallsTau(p), 1);
  EXPECT_DOUBLE_EQ(f.SpearmanRankCorr(), 1);

  int32_t n;
  double mx, my, sx, sy, md, sd, r;
  // For (1,2), (2,4), (3,6): means 2 and 4, standard deviations 1 and 2, differences x - y of -1,
  // -2, -3 with mean -2 and standard deviation 1, and r = 1.
  f.CalcStatistics(n, mx, my, sx, sy, md, sd, r);
  EXPECT_EQ(n, 3);
  EXPECT_DOUBLE_EQ(mx, 2);
  EXPECT_DOUBLE_EQ(my, 4);
  EXPECT_DOUBLE_EQ(sx, 1);
  EXPECT_DOUBLE_EQ(sy, 2);
  EXPECT_DOUBLE_EQ(md, -2);
  EXPECT_DOUBLE_EQ(sd, 1);
  EXPECT_DOUBLE_EQ(r, 1);

  // An empty store yields zero in every output, not NaN; the sum is 0 only if each of the seven
  // terms is 0.
  TCurveFit empty;
  empty.CalcStatistics(n, mx, my, sx, sy, md, sd, r);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(mx + my + sx + sy + md + sd + r, 0);
  EXPECT_EQ(empty.PercentileX(50), 0);
  EXPECT_EQ(empty.MeanAngleX(), 0);
}

// The univariate reference sets NumAcc1 to NumAcc4 (certified standard deviations 1, 0.1,
// 0.1, 0.1) in both columns and in the differences. 10000000.1 is no Double: the standard
// deviation is checked to 9 digits of the stored data's own (a two-pass sum in extended
// precision) and to 8 of the certified one.
TEST(CurveFitStats, LargeMeansKeepTheirSpread) {
  struct Set {
    std::vector<double> values;
    double mean, sd;
  };
  // Builds 1001 values: the first one, then 500 lo/hi pairs alternating around it.
  auto acc = [](double first, double lo, double hi) {
    std::vector<double> v = {first};
    for (int i = 0; i < 500; ++i) {
      v.push_back(lo);
      v.push_back(hi);
    }
    return v;
  };
  const Set sets[] = {{{10000001, 10000003, 10000002}, 10000002, 1},
                      {acc(1.2, 1.1, 1.3), 1.2, 0.1},
                      {acc(1000000.2, 1000000.1, 1000000.3), 1000000.2, 0.1},
                      {acc(10000000.2, 10000000.1, 10000000.3), 10000000.2, 0.1}};
  for (const Set& s : sets) {
    TCurveFit f;
    // y = 2x is exact in binary, so StdDevY must be exactly twice the x spread, and the
    // differences x - y are exactly -x.
    for (double v : s.values) f.EnterStatValue(v, 2 * v);
    EXPECT_NEAR(f.MeanX(), s.mean, 1e-14 * s.mean);
    // Computes the reference spread of the stored doubles in long double with two passes, so the
    // tolerance measures the class's rounding and not the gap between the decimal values and their
    // doubles.
    long double sum = 0, q = 0;
    for (double v : s.values) sum += v;
    const long double mean = sum / s.values.size();
    for (double v : s.values) q += (v - mean) * (v - mean);
    // Divides by n - 1: the sample standard deviation.
    const double stored = static_cast<double>(std::sqrt(q / (s.values.size() - 1)));
    EXPECT_NEAR(f.StdDevX(), stored, 1e-9 * s.sd);
    EXPECT_NEAR(f.StdDevX(), s.sd, 1e-8 * s.sd);
    EXPECT_NEAR(f.StdDevY(), 2 * stored, 2e-9 * s.sd);
    int32_t n;
    double mx, my, sx, sy, md, sd, r;
    f.CalcStatistics(n, mx, my, sx, sy, md, sd, r);
    EXPECT_NEAR(sd, stored, 1e-9 * s.sd);  // x - y = -x
    EXPECT_NEAR(r, 1, 1e-9);
  }
}

// Each statistic is compared with the same figure from a 1 x 11 TMatrix holding the x column;
// EXPECT_EQ demands the same interpolation rule bit for bit.
TEST(CurveFitStats, OrderStatisticsAndShapeComeFromTheStoredColumn) {
  TCurveFit f;
  Qel_matrix::TMatrix ref;
  const std::vector<double> xs = {5, 1, 9, 3, 7, 2, 8, 6, 4, 10, 30};
  ref.Resize(1, static_cast<int>(xs.size()));
  for (size_t i = 0; i < xs.size(); ++i) {
    f.EnterStatValue(xs[i], -xs[i]);
    ref.SetVal(1, static_cast<int>(i + 1), xs[i]);
  }
  EXPECT_EQ(f.PercentileX(50), ref.Percentile(50, 0, 0, 0, 0));
  // y = -x, so the 100th percentile of y is the largest y: -1.
  EXPECT_EQ(f.PercentileY(100), -1);
  double q1, q2, q3, r1, r2, r3;
  ASSERT_TRUE(f.QuartilesX(q1, q2, q3));
  ref.Quartiles(0, 0, 0, 0, r1, r2, r3);
  EXPECT_EQ(q1, r1);
  EXPECT_EQ(q2, r2);
  EXPECT_EQ(q3, r3);
  double sk, ku;
  ref.SkewKurtSample(0, 0, 0, 0, sk, ku);
  EXPECT_DOUBLE_EQ(f.SkewnessX(), sk);
  EXPECT_DOUBLE_EQ(f.KurtosisX(), ku);
  // Negating the data flips the sign of the skewness; the outlier 30 makes the x skewness
  // positive.
  EXPECT_DOUBLE_EQ(f.SkewnessY(), -sk);
  EXPECT_GT(sk, 0);
}

TEST(CurveFitStats, MeanAngle) {
  struct Case {
    std::vector<double> angles;
    double mean;
  };
  const Case cases[] = {{{0, 90}, 45}, {{90, 180}, 135}, {{300, 330}, 315}, {{170, 190}, 180}, {{80, 100, 90}, 90}};
  for (const Case& c : cases) {
    TCurveFit f;
    // Angles are in degrees; x and y get the same values, so both columns must give the same mean.
    for (double a : c.angles) f.EnterStatValue(a, a);
    EXPECT_NEAR(f.MeanAngleX(), c.mean, 1e-12);
    EXPECT_NEAR(f.MeanAngleY(), c.mean, 1e-12);
  }
}

// ---- Rank statistics ------------------------------------------------------------------

TEST(CurveFitRanks, PairCountsTauAndGamma) {
  // Pairs (1,2) and (1,3) tie in y only; (1,3) and (2,3) are concordant. That gives C = 2, D = 0,
  // one tie, tau-b = 2 / sqrt((3-0)(3-1)) = 2/sqrt(6) and gamma = 2/2 = 1.
  TProbe f;
  Enter(f, {{1, 1}, {2, 1}, {3, 2}});
  double p;
  EXPECT_DOUBLE_EQ(f.KendallsTau(p), 2 / std::sqrt(6.0));
  EXPECT_EQ(f.FKendallConcord, 2);
  EXPECT_EQ(f.FKendallDiscord, 0);
  EXPECT_EQ(f.FKendallTies1, 1);
  EXPECT_EQ(f.FKendallTies2, 0);
  EXPECT_DOUBLE_EQ(f.KruskalGamma(), 1);
  EXPECT_GT(p, 0);
  EXPECT_LT(p, 1);
  // A new pair invalidates the counts.
  f.EnterStatValue(4, 0);
  // (4,0) lies above each earlier x and below each earlier y, adding 3 discordant pairs: gamma =
  // (2 - 3) / (2 + 3).
  EXPECT_NEAR(f.KruskalGamma(), (2.0 - 3) / 5, 1e-15);

  TProbe two;
  Enter(two, {{1, 1}, {2, 2}});
  // Two pairs are too few: tau and p both come back 0.
  EXPECT_EQ(two.KendallsTau(p), 0);
  EXPECT_EQ(p, 0);
  EXPECT_EQ(two.KruskalGamma(), 0);
}

TEST(CurveFitRanks, PairCountsBeyond65000Pairs) {
  TProbe f;
  for (int i = 0; i < 400; ++i) f.EnterStatValue(i, 2 * i);
  double p;
  EXPECT_DOUBLE_EQ(f.KendallsTau(p), 1);
  // 400 * 399 / 2 = 79800 concordant pairs, more than a 16-bit count can hold.
  EXPECT_EQ(f.FKendallConcord, 400 * 399 / 2);
  EXPECT_LT(p, 1e-6);
}

TEST(CurveFitRanks, AgreeWithADirectComputation) {
  const auto pairs = TiedPairs(150);
  TCurveFit f;
  Enter(f, pairs);
  const size_t n = pairs.size();
  // Kendall's tau-b and gamma over all pairs, ties counted per variable.
  double nc = 0, nd = 0, tx = 0, ty = 0;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j) {
      const double dx = pairs[i].first - pairs[j].first, dy = pairs[i].second - pairs[j].second;
      if (dx == 0) ++tx;
      if (dy == 0) ++ty;
      // A pair with a zero difference in either variable has a zero product, so it is counted as
      // neither concordant nor discordant.
      if (dx * dy > 0) ++nc;
      if (dx * dy < 0) ++nd;
    }
  // The number of all pairs: for n = 150 it is 11175.
  const double n0 = n * (n - 1) / 2.0;
  double p;
  EXPECT_NEAR(f.KendallsTau(p), (nc - nd) / std::sqrt((n0 - tx) * (n0 - ty)), 1e-12);
  EXPECT_NEAR(f.KruskalGamma(), (nc - nd) / (nc + nd), 1e-12);
  // Spearman's coefficient is Pearson's on mid-ranks.
  std::vector<double> rx(n), ry(n);
  for (size_t i = 0; i < n; ++i) {
    double lx = 0, ex = 0, ly = 0, ey = 0;
    for (size_t j = 0; j < n; ++j) {
      lx += pairs[j].first < pairs[i].first;
      ex += pairs[j].first == pairs[i].first;
      ly += pairs[j].second < pairs[i].second;
      ey += pairs[j].second == pairs[i].second;
    }
    // Mid-rank: the count of smaller values plus (count of equal values, itself included, + 1) /
    // 2. A value shared by 3 entries with 4 smaller ones gets 4 + 2 = 6, the mean of ranks 5, 6
    // and 7.
    rx[i] = lx + (ex + 1) / 2;
    ry[i] = ly + (ey + 1) / 2;
  }
  // Mid-ranks always average (n + 1) / 2, so m is their exact mean.
  const double m = (n + 1) / 2.0;
  double sxy = 0, sxx = 0, syy = 0;
  for (size_t i = 0; i < n; ++i) {
    sxy += (rx[i] - m) * (ry[i] - m);
    sxx += (rx[i] - m) * (rx[i] - m);
    syy += (ry[i] - m) * (ry[i] - m);
  }
  EXPECT_NEAR(f.SpearmanRankCorr(), sxy / std::sqrt(sxx * syy), 1e-12);
}

TEST(CurveFitRanks, SpearmanWithTies) {
  TCurveFit f;
  Enter(f, {{1, 1}, {1, 2}, {2, 3}});
  // x ranks 1.5, 1.5, 3 and y ranks 1, 2, 3 around mean 2 give sxy = 1.5, sxx = 1.5, syy = 2, so r
  // = 1.5/sqrt(3) = 18/sqrt(432).
  EXPECT_NEAR(f.SpearmanRankCorr(), 18 / std::sqrt(432.0), 1e-15);
  TCurveFit flat;
  Enter(flat, {{1, 1}, {1, 2}, {1, 3}});
  // All x tied gives zero rank variance; the result is 0, not NaN.
  EXPECT_EQ(flat.SpearmanRankCorr(), 0);
  TCurveFit two;
  Enter(two, {{1, 1}, {2, 2}});
  EXPECT_EQ(two.SpearmanRankCorr(), 0);
}

TEST(CurveFitRanks, SameAtEveryScale) {
  // Rank statistics depend on the order alone: data moved by 2^e give the same numbers, bit
  // for bit (near 1e-170 the products of differences underflowed and counted as ties).
  auto pairs = TiedPairs(60);
  for (auto& [x, y] : pairs) {
    // After this shift x runs from -3 to 3 in steps of 0.75 and y from -6 to 6. Scaled by 2^-1015
    // up to 2^1015, every nonzero value stays normal and finite, so ldexp is exact and order and
    // ties are unchanged.
    x = (x - 4) * 0.75;
    y -= 6;
  }
  const auto stats = [&](int e) {
    TCurveFit f;
    for (const auto& [x, y] : pairs) f.EnterStatValue(std::ldexp(x, e), std::ldexp(y, e));
    double p;
    const double tau = f.KendallsTau(p);
    return std::vector<double>{tau, p, f.KruskalGamma(), f.SpearmanRankCorr()};
  };
  const auto at1 = stats(0);
  std::vector<int> wrong;
  for (int e = -1015; e <= 1015; ++e)
    if (stats(e) != at1) wrong.push_back(e);
  EXPECT_EQ(wrong, std::vector<int>{});
}

TEST(CurveFitRanks, InfinitiesTieAndNaNGivesNaN) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  // Two equal infinities are a tie: one untied pair in each variable, both concordant.
  TProbe f;
  // Pair 1-2 ties in both variables and counts in neither tie counter; pairs 1-3 and 2-3 are
  // concordant, so tau-b = 2 / sqrt((3-1)(3-1)) = 1. Subtracting the two -inf gives NaN, so this
  // tie is only found by comparing the values.
  Enter(f, {{0, -inf}, {0, -inf}, {2, 2}});
  double p;
  EXPECT_EQ(f.KendallsTau(p), 1);
  EXPECT_EQ(f.FKendallTies1 + f.FKendallTies2, 0);
  EXPECT_EQ(f.KruskalGamma(), 1);
  EXPECT_EQ(f.SpearmanRankCorr(), 1);

  // Data with a NaN have no order, as they have no Pearson's r.
  const std::vector<std::pair<double, double>> withNaN[] = {
      {{1, 2}, {nan, 3}, {3, 4}, {4, 5}},
      {{1, 2}, {2, 3}, {3, nan}, {4, 5}},
      {{nan, nan}, {2, 3}, {3, 1}, {4, 5}},
  };
  for (const auto& pairs : withNaN) {
    TCurveFit g;
    Enter(g, pairs);
    // p is set to 0 first, so a NaN can only come from the call.
    p = 0;
    EXPECT_TRUE(std::isnan(g.KendallsTau(p)));
    EXPECT_TRUE(std::isnan(p));
    EXPECT_TRUE(std::isnan(g.KruskalGamma()));
    EXPECT_TRUE(std::isnan(g.SpearmanRankCorr()));
    EXPECT_TRUE(std::isnan(g.CorrCoeff()));
  }
}

// ---- ASC files ------------------------------------------------------------------------

TEST(CurveFitASC, ExportWritesTheLayoutWithCRLF) {
  TCurveFit f;
  Enter(f, {{1.5, -2}, {3, 4.25}});
  const std::string path = OutPath("layout.asc");
  // An empty string means success. Precision 2 writes two decimals (1.50, -2.00); the header lines
  // carry the file path, the column count, the row count and the three flags.
  EXPECT_EQ(f.ExportAsASC(path, "", 2), "");
  EXPECT_EQ(ReadFile(path), "Exported by QEL TCurveFit component: " + path +
                                "\r\n2\t;nr. of columns\r\n2\t;nr. of rows\r\n"
                                "FALSE TRUE FALSE\t;row attributes, column names, row names\r\n"
                                "x   y\r\n1.50\t-2.00\r\n3.00\t4.25\r\n");
  // Each CR and LF in the comment becomes a space, keeping the comment on one line: the CRLF pair
  // becomes two spaces.
  EXPECT_EQ(f.ExportAsASC(path, "two\nline\r\ncomment", 0), "");
  EXPECT_EQ(ReadFile(path).substr(0, 25), "two line  comment\r\n2\t;nr.");
  // A path that cannot be created gives back a message rather than raising.
  EXPECT_NE(f.ExportAsASC(OutPath("missing/dir/x.asc"), "", 2), "");
}

TEST(CurveFitASC, EveryExportedFileReadsBack) {
  TCurveFit f;
  const std::vector<std::pair<double, double>> pairs = {
      {0.125, -3},
      {1e-300, 2.5e300},
      {-4.5e-310, 7},
      {std::numeric_limits<double>::quiet_NaN(), 1},
      {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}};
  Enter(f, pairs);
  // 3 writes fixed decimals, which hold 0.125 exactly; the negative values choose the short
  // scientific forms.
  for (int precision : {3, -2, -1}) {
    const std::string path = OutPath("roundtrip.asc");
    ASSERT_EQ(f.ExportAsASC(path, "round trip", precision), "");
    TCurveFit g;
    ASSERT_EQ(g.ImportASC(path), 0) << precision;
    ASSERT_EQ(g.NumData(), 5);
    // The short scientific forms keep two significant digits.
    EXPECT_NEAR(g.DataX(1), 0.125, precision < 0 ? 0.01 : 0.0);
    EXPECT_EQ(g.DataY(1), -3);
    EXPECT_TRUE(std::isnan(g.DataX(4)));
    EXPECT_EQ(g.DataX(5), std::numeric_limits<double>::infinity());
    EXPECT_EQ(g.DataY(5), -std::numeric_limits<double>::infinity());
    if (precision < 0) {
      EXPECT_NEAR(g.DataY(2), 2.5e300, 0.05e300);
    }
  }
  // Exact values at full precision: the sums are rebuilt from the pairs.
  TCurveFit h;
  Enter(h, {{1, 2}, {2.5, 4}, {3, 7.75}, {-1, 0}});
  const std::string path = OutPath("exact.asc");
  ASSERT_EQ(h.ExportAsASC(path, "", 4), "");
  TCurveFit g;
  // The preloaded (99,99) must be gone after the import: an import replaces the store, not adds to
  // it.
  g.EnterStatValue(99, 99);
  ASSERT_EQ(g.ImportASC(path), 0);
  EXPECT_EQ(g.NumData(), 4);
  EXPECT_EQ(g.MeanX(), h.MeanX());
  EXPECT_EQ(g.StdDevY(), h.StdDevY());
  EXPECT_EQ(g.MaxY(), 7.75);
  EXPECT_EQ(g.MinX(), -1);
  EXPECT_EQ(g.CorrCoeff(), h.CorrCoeff());
}

TEST(CurveFitASC, ImportReadsNamesAttributesAndBareOrQuotedNames) {
  const std::string path = OutPath("names.asc");
  WriteFile(path,
            "comment\n2\t;cols\n3\t;rows\nTRUE TRUE TRUE\t;flags\n\"first col\" \"second\"\n"
            "1 \"row one\" 1.5 2.5\n2 r2\t3 4\n3 \"r 3\" -1 -2\n");
  TCurveFit f;
  ASSERT_EQ(f.ImportASC(path), 0);
  ASSERT_EQ(f.NumData(), 3);
  EXPECT_EQ(f.DataX(2), 3);
  EXPECT_EQ(f.DataY(3), -2);
  // The same reader with bare CR line ends and a tab between the column names.
  WriteFile(path, "c\r2\t;c\r2\t;r\rFALSE TRUE FALSE\t;f\rx\ty\r1 2\r3 4\r");
  ASSERT_EQ(f.ImportASC(path), 0);
  EXPECT_EQ(f.NumData(), 2);
  EXPECT_EQ(f.DataY(2), 4);
}

TEST(CurveFitASC, FailedImportsLeaveTheStoreAsItWas) {
  const std::string path = OutPath("bad.asc");
  struct Case {
    std::string text;
    int32_t result;
  };
  // -6 for data that end early or hold no number, -5 for a row attribute that is not a number, -1
  // for a column count that is not a number, -7 for a flag line with four words.
  const Case cases[] = {
      {"c\n2\t;c\n1000000000\t;r\nFALSE FALSE FALSE\t;f\n1 2\n3 4\n", -6},  // ends early
      {"c\n2\t;c\n2\t;r\nFALSE FALSE FALSE\t;f\n1 2\n3 x\n", -6},
      {"c\n2\t;c\n2\t;r\nTRUE FALSE FALSE\t;f\n1 1 2\nA 3 4\n", -5},
      {"c\nzwei\t;c\n2\t;r\nFALSE FALSE FALSE\t;f\n", -1},
      {"c\n3\t;c\n2\t;r\nFALSE FALSE FALSE TRUE\t;f\n", -7},  // before the column count
  };
  for (const Case& c : cases) {
    WriteFile(path, c.text);
    TCurveFit f;
    Enter(f, {{5, 6}, {7, 8}});
    EXPECT_EQ(f.ImportASC(path), c.result) << c.text;
    // (5,6) and (7,8) survive each failed import: two pairs, first x 5, mean y 7.
    EXPECT_EQ(f.NumData(), 2);
    EXPECT_EQ(f.DataX(1), 5);
    EXPECT_EQ(f.MeanY(), 7);
  }
  // A well-formed file with 3 columns raises EQELMath2Error instead of returning a code.
  WriteFile(path, "c\n3\t;c\n2\t;r\nFALSE FALSE FALSE\t;f\n1 2 3\n4 5 6\n");
  TCurveFit f;
  try {
    f.ImportASC(path);
    FAIL() << "nothing raised";
  } catch (const EQELMath2Error& e) {
    EXPECT_EQ(std::string(e.what()), "TCurveFit.ImportASC: number of columns must be 2 (is actually 3).");
  }
  // A file that does not exist raises plat::EInOutError.
  EXPECT_THROW(f.ImportASC(OutPath("no_such_file.asc")), plat::EInOutError);
}

// Each value is the double nearest to its text: read through an 80-bit value first, some
// 16-digit texts came out one unit off, and the text just below the midpoint above the
// largest double came out infinite.
TEST(CurveFitASC, ImportReadsTheNearestDouble) {
  const std::string path = OutPath("nearest.asc");
  WriteFile(path,
            "c\r\n2\t;nr. of columns\r\n2\t;nr. of rows\r\nFALSE TRUE FALSE\t;x\r\nx y\r\n"
            "-11505.0423100987\t5.923999067351341e+04\r\n"
            "9007199254740993.0000000001\t1.79769313486231580793e308\r\n");
  TCurveFit g;
  ASSERT_EQ(g.ImportASC(path), 0);
  EXPECT_EQ(g.DataX(1), -0x1.678856a6ad51bp+13);
  EXPECT_EQ(g.DataY(1), 0x1.cecffb398f0a3p+15);
  // 9007199254740993 is 2^53 + 1, the midpoint between the doubles 2^53 and 2^53 + 2; the trailing
  // ...0001 lies above it, so the nearest double is 2^53 + 2.
  EXPECT_EQ(g.DataX(2), 9007199254740994.0);
  EXPECT_EQ(g.DataY(2), std::numeric_limits<double>::max());
}

// A file cut anywhere before its last value is refused, the store left as it was. The
// format has no end mark: the file without its last line end reads whole, and one cut
// inside the last value reads it shorter ("7.7" of "7.75"), as the header states.
TEST(CurveFitASC, CutFilesAreRefused) {
  TCurveFit f;
  Enter(f, {{1, 2}, {2.5, -4}, {3, 7.75}});
  const std::string path = OutPath("cut.asc"), again = OutPath("cut_again.asc");
  ASSERT_EQ(f.ExportAsASC(path, "cut", 2), "");
  const std::string whole = ReadFile(path);
  cut_files::ExpectCutFilesRefused({"pairs",
                                    [&] { return whole; },
                                    [&](const std::string& Bytes) {
                                      // Each cut version is written over the file and read into an
                                      // empty fit. Re-exporting that fit to a second file shows
                                      // whether the whole content came through, by comparing it
                                      // byte for byte with the uncut export.
                                      WriteFile(path, Bytes);
                                      TCurveFit g;
                                      bool ok = false;
                                      try {
                                        ok = g.ImportASC(path) == 0;
                                      } catch (const Qel_math2::EQELMath2Error&) {  // a cut column count
                                      }
                                      // Exports even after a refused import, so the comparison
                                      // also covers the state a failure leaves.
                                      EXPECT_EQ(g.ExportAsASC(again, "cut", 2), "");
                                      return cut_files::TReadBack{ok, ReadFile(again) == whole};
                                    },
                                    {},
                                    {},
                                    /*UnendedLastLine=*/true});
}
