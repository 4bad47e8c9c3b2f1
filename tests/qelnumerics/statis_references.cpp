// Qel_statis and the rank tests of TCurveFit against reference values computed outside the
// library: exact integer arithmetic, mpmath at 40-50 digits, R (datasets shipped with it),
// the NIST StRD one-way ANOVA sets, and Boost.Math in long double. Each table says how its
// values were obtained.
#include <gtest/gtest.h>

#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <ctime>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qelcore/Qel_dstruct.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_statis.h"
#include "qelnumerics/Qel_statis/internal/extended.h"
#include "qelnumerics/Qel_vector.h"

using namespace Qel_statis;

namespace {

// The bound the README states for the distribution functions.
constexpr double readmeBound = 5e-8;

double RelErr(double got, double want) { return std::fabs(got - want) / std::fabs(want); }

}  // namespace

// ---- Binomial coefficients ----

TEST(StatisReferences, BinomCoeffIsExactWhereverItFits) {
  // Python's math.comb (exact integers), clamped to 2147483647 where it exceeds 32 bits.
  struct Case {
    int32_t n, k, c;
  };
  const Case table[] = {{2138441906, 1, 2138441906},
                        {500018042, 1, 500018042},
                        {2147483647, 1, 2147483647},
                        {2147483647, 2147483646, 2147483647},
                        {1000000000, 999999999, 1000000000},
                        {65536, 2, 2147450880},
                        {46341, 2, 1073720970},
                        {2000, 3, 1331334000},
                        {33, 16, 1166803110},
                        {30, 15, 155117520},
                        {100, 5, 75287520},
                        {65537, 2, 2147483647},
                        {34, 17, 2147483647},
                        {1290, 4, 2147483647},
                        {3000, 3, 2147483647},
                        {40, 20, 2147483647}};
  for (const Case& c : table) EXPECT_EQ(BinomCoeff(c.n, c.k), c.c) << c.n << " " << c.k;
  // C(n, 1) = C(n, n - 1) = n across the range where the logarithms lost the last digits.
  for (int64_t n = 500000000; n <= 2147483647; n += 16384 * 9 + 7) {
    ASSERT_EQ(BinomCoeff(static_cast<int32_t>(n), 1), n);
    ASSERT_EQ(BinomCoeff(static_cast<int32_t>(n), static_cast<int32_t>(n - 1)), n);
  }
}

// ---- The normal quantile ----

TEST(StatisReferences, NormalQuantileHoldsBothTails) {
  // mpmath, 50 digits: sqrt(2) * erfinv(2p - 1) with p the Double as stored.
  struct Case {
    double p, x;
  };
  const Case table[] = {{1 - 1e-10, 6.3613408896974218642},
                        {1e-10, -6.3613409024040561991},
                        {0.500000001, 2.5066282037387114376e-9},
                        {0.5000000000000001, 2.7829164246717669222e-16},
                        {0.4999999999999999, -2.7829164246717669222e-16},
                        {0.975, 1.9599639845400538556},
                        {0.05, -1.644853626951472688},
                        {0.3, -0.52440051270804081597},
                        {0.7, 0.52440051270804065631},
                        {0.9, 1.2815515655446005935},
                        {0.999, 3.0902323061678132778},
                        {0.999999999999999, 7.9414444874159788106}};
  for (const Case& c : table) EXPECT_LT(RelErr(nDistriQuantile(c.p), c.x), 1e-8) << c.p;
  // The upper half is the mirror of the lower, 1 - p being exact there.
  for (double p : {0.6, 0.75, 0.9, 0.99, 1 - 1e-6, 1 - 1e-12})
    EXPECT_EQ(nDistriQuantile(p), -nDistriQuantile(1 - p)) << p;
  EXPECT_EQ(nDistriQuantile(0.5), 0);
}

TEST(StatisReferences, ConfidenceIntervalAtSmallLevels) {
  // mpmath, 50 digits: the quantile of 1 - alpha/2, as -sqrt(2) * erfinv(alpha - 1).
  struct Case {
    double alpha, z;
  };
  const Case table[] = {{1e-10, 6.4669510872405161663}, {1e-6, 4.8916384756985903951}, {0.05, 1.9599639845400542118}};
  for (const Case& c : table) EXPECT_LT(RelErr(ConfidenceInterval(c.alpha, 2, 4), c.z), 1e-8) << c.alpha;
}

// ---- The F distribution with a small F ----

TEST(StatisReferences, FDistributionWithASmallFAndALargeSecondDegree) {
  // mpmath, 50 digits: betainc(df1/2, df2/2, 0, y, regularized) with y = df1 f/(df1 f + df2)
  // formed exactly from the Double f.
  struct Case {
    double f;
    int32_t df1, df2;
    double P;
  };
  const Case table[] = {{1e-6, 5, 1000000000, 2.9735348948506403487e-15},
                        {1e-3, 3, 100000000, 4.3662626868858555495e-5},
                        {1e-8, 1, 2000000000, 7.9788455937332219429e-5},
                        {1e-4, 10, 50, 3.7982604247841707628e-19},
                        {0.5, 7, 12, 0.18243701930415757854},
                        {2.0, 4, 1000000000, 0.90842180467717843265}};
  for (const Case& c : table)
    EXPECT_LT(RelErr(FDistriIntegral(c.f, c.df1, c.df2), c.P), readmeBound) << c.f << " " << c.df2;
}

// ---- The incomplete beta function with a large total ----

TEST(StatisReferences, IncompleteBetaWithALargeTotal) {
  // mpmath, 40 digits: betainc(a, b, 0, x, regularized).
  struct Case {
    double x, a, b, I;
  };
  const Case table[] = {{0.9999999993665444, 1e9, 0.001, 4.2538222614595833872e-4},
                        {0.99999999, 1e9, 5.0, 0.02925268580228102517},
                        {1e-12, 2.5, 5e8, 1.6814877252774071116e-9},
                        {2e-9, 3.0, 1e9, 0.32332358489961884113},
                        {0.99999999999, 2e11, 0.5, 0.045500254961489206407},
                        // mpmath, 40 digits, by the quadrature described below.
                        {1e-14, 2, 1e15, 0.9995006007726126916},
                        {0.9999999999999999, 1e17, 3, 0.0011117793767510846891},
                        {0.999999999999, 1e13, 2.5, 0.0012499694974393086222},
                        {1e-12, 2.5, 1e13, 0.9987502694369748343},
                        {2e-16, 3, 1e17, 0.99999954448504944108},
                        {5e-14, 10, 1e15, 0.99999999999874039154}};
  for (const Case& c : table) EXPECT_LT(RelErr(IncompleteBeta(c.x, c.a, c.b), c.I), readmeBound) << c.a << " " << c.b;
  // Boost.Math in long double over a grid of totals from 1e8 on, both tails and the
  // parameter of the other side small or large.
  const double big[] = {1e8, 3e8, 1e9, 1e10, 1e12};
  const double other[] = {1e-3, 0.5, 3, 100, 1e4, 1e6, 1e8, 1e10};
  for (double a : big)
    for (double b : other)
      for (int swap = 0; swap < 2; ++swap) {
        const double A = swap ? b : a, B = swap ? a : b;
        const double mean = A / (A + B), sd = std::sqrt(A * B / ((A + B) * (A + B) * (A + B + 1)));
        for (double t : {-6.0, -2.0, -0.5, 0.0, 0.5, 2.0, 6.0}) {
          const double x = mean + t * sd;
          if (!(x > 0 && x < 1)) continue;
          const double want = static_cast<double>(boost::math::ibeta<long double>(A, B, x));
          if (want < 1e-300) continue;
          EXPECT_LT(RelErr(IncompleteBeta(x, A, B), want), readmeBound) << A << " " << B << " " << x;
        }
      }
}

TEST(StatisReferences, UpperTailsKeepTheirDigits) {
  // The complements that the tests return as p-values, against Boost.Math's ibetac and
  // gamma_q in long double, parameters far below 1 included (most of the mass then sits in
  // the other tail).
  const double params[] = {1e-3, 0.1, 0.5, 2, 10, 1e3, 1e5, 5e7, 1e9, 1e11};
  for (double a : params)
    for (double b : params)
      for (double t : {-8.0, -2.0, -0.3, 0.3, 2.0, 8.0}) {
        const double mean = a / (a + b), sd = std::sqrt(a * b / ((a + b) * (a + b) * (a + b + 1)));
        const double x = t < 0 ? mean * std::exp(t) : 1 - (1 - mean) * std::exp(-t);
        for (double arg : {x, mean + t * sd}) {
          if (!(arg > 0 && arg < 1)) continue;
          long double I, J;
          internal::IncompleteBetaIJ(arg, a, b, I, J);
          const double wantC = static_cast<double>(boost::math::ibetac<long double>(a, b, arg));
          if (wantC > 1e-290) {
            EXPECT_LT(RelErr(static_cast<double>(J), wantC), readmeBound) << a << " " << b << " " << arg;
          }
        }
      }
  for (double a : {1e-3, 0.5, 2.5, 100.0, 299.0, 1e4, 1e6})
    for (double t : {-20.0, -3.0, -0.2, 0.2, 3.0, 20.0}) {
      const double x = a < 1 ? a * std::exp(t / 4) : a + t * std::sqrt(a);
      if (!(x > 0)) continue;
      long double P, Q;
      internal::IncompleteGammaPQ(x, a, P, Q);
      const double wantQ = static_cast<double>(boost::math::gamma_q<long double>(a, x));
      if (wantQ > 1e-290) {
        EXPECT_LT(RelErr(static_cast<double>(Q), wantQ), readmeBound) << a << " " << x;
      }
    }
}

// ---- Kolmogorov's distribution ----

TEST(StatisReferences, KolmogorovExactWhereverItsMatrixIsSmall) {
  // Durbin's matrix formula evaluated in mpmath at 40 digits (matrix power and n!/n^n
  // exact to that precision).
  struct Case {
    int32_t n;
    double D, p;
  };
  const Case table[] = {{1000, 0.04, 0.079339554975401224},   {700, 0.06, 0.012409058377670560645},
                        {600, 0.03, 0.64144442644636212249},  {5000, 0.0098, 0.71903661465918058737},
                        {2000, 0.02, 0.39531337200309190601}, {20000, 0.0024, 0.99982307769466954362}};
  for (const Case& c : table) EXPECT_LT(RelErr(KSPValue(c.n, c.D), c.p), 1e-10) << c.n << " " << c.D;
  // n D = 50, where the limiting form takes over, within the 4e-5 the README states.
  EXPECT_LT(RelErr(KSPValue(2000, 0.025), 0.16136032172743986506), 4e-5);
}

// ---- p-values taken from the upper tail ----

TEST(StatisReferences, AnovaOfInsectSprays) {
  // R's InsectSprays (6 sprays of 12 counts): F and its p-value from R's aov and
  // pf(F, 5, 66, lower.tail = FALSE), confirmed by mpmath from the exact sums.
  const int counts[72] = {10, 7,  20, 14, 14, 12, 10, 23, 17, 20, 14, 13, 11, 17, 21, 11, 16, 14,
                          17, 17, 19, 21, 7,  13, 0,  1,  7,  2,  3,  1,  2,  1,  3,  0,  1,  4,
                          3,  5,  12, 6,  4,  3,  5,  5,  5,  5,  2,  4,  3,  5,  3,  5,  3,  6,
                          1,  1,  3,  2,  6,  4,  11, 9,  15, 22, 15, 16, 13, 10, 26, 26, 24, 13};
  auto x = std::make_unique<Qel_vector::TVector>();
  auto g = std::make_unique<Qel_vector::TIntVector>();
  x->Resize(72);
  g->Resize(72);
  for (int i = 0; i < 72; ++i) {
    x->SetVal(i + 1, counts[i]);
    g->SetVal(i + 1, i / 12 + 1);
  }
  double ssb, ssw, sst, F;
  int32_t dfb, dfw, dft;
  const double p = Anova1F(x.get(), g.get(), ssb, ssw, sst, dfb, dfw, dft, F);
  EXPECT_LT(RelErr(F, 34.702282055491709079), 1e-12);
  EXPECT_LT(RelErr(ssb, 2668.8333333333335), 1e-12);
  EXPECT_LT(RelErr(p, 3.1825837261451217806e-17), readmeBound);
}

TEST(StatisReferences, ChiSquareOfHairEyeColor) {
  // R's HairEyeColor summed over sex (hair x eye, 4 x 4) with its margins: chisq.test gives
  // X-squared 138.28984162600827, p 2.325286787098808e-25 (mpmath from the exact statistic:
  // 2.3252867870988051187e-25).
  const int counts[4][4] = {{68, 20, 15, 5}, {119, 84, 54, 29}, {26, 17, 14, 14}, {7, 94, 10, 16}};
  Qel_qelbase::TInt2DArray T(5, Qel_qelbase::TIntArray(5, 0));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      T[i][j] = counts[i][j];
      T[i][4] += counts[i][j];
      T[4][j] += counts[i][j];
      T[4][4] += counts[i][j];
    }
  double chi2, p;
  ASSERT_EQ(Chi2OfContTab(T, chi2, p), 0);
  EXPECT_LT(RelErr(chi2, 138.28984162600827083), 1e-12);
  EXPECT_LT(RelErr(p, 2.3252867870988051187e-25), readmeBound);
}

namespace {

// R's faithful: eruption times (minutes) and waiting times (minutes), 272 rows.
const double faithfulEruptions[272] = {
    3.6,   1.8,   3.333, 2.283, 4.533, 2.883, 4.7,   3.6,   1.95,  4.35,  1.833, 3.917, 4.2,   1.75,  4.7,   2.167,
    1.75,  4.8,   1.6,   4.25,  1.8,   1.75,  3.45,  3.067, 4.533, 3.6,   1.967, 4.083, 3.85,  4.433, 4.3,   4.467,
    3.367, 4.033, 3.833, 2.017, 1.867, 4.833, 1.833, 4.783, 4.35,  1.883, 4.567, 1.75,  4.533, 3.317, 3.833, 2.1,
    4.633, 2,     4.8,   4.716, 1.833, 4.833, 1.733, 4.883, 3.717, 1.667, 4.567, 4.317, 2.233, 4.5,   1.75,  4.8,
    1.817, 4.4,   4.167, 4.7,   2.067, 4.7,   4.033, 1.967, 4.5,   4,     1.983, 5.067, 2.017, 4.567, 3.883, 3.6,
    4.133, 4.333, 4.1,   2.633, 4.067, 4.933, 3.95,  4.517, 2.167, 4,     2.2,   4.333, 1.867, 4.817, 1.833, 4.3,
    4.667, 3.75,  1.867, 4.9,   2.483, 4.367, 2.1,   4.5,   4.05,  1.867, 4.7,   1.783, 4.85,  3.683, 4.733, 2.3,
    4.9,   4.417, 1.7,   4.633, 2.317, 4.6,   1.817, 4.417, 2.617, 4.067, 4.25,  1.967, 4.6,   3.767, 1.917, 4.5,
    2.267, 4.65,  1.867, 4.167, 2.8,   4.333, 1.833, 4.383, 1.883, 4.933, 2.033, 3.733, 4.233, 2.233, 4.533, 4.817,
    4.333, 1.983, 4.633, 2.017, 5.1,   1.8,   5.033, 4,     2.4,   4.6,   3.567, 4,     4.5,   4.083, 1.8,   3.967,
    2.2,   4.15,  2,     3.833, 3.5,   4.583, 2.367, 5,     1.933, 4.617, 1.917, 2.083, 4.583, 3.333, 4.167, 4.333,
    4.5,   2.417, 4,     4.167, 1.883, 4.583, 4.25,  3.767, 2.033, 4.433, 4.083, 1.833, 4.417, 2.183, 4.8,   1.833,
    4.8,   4.1,   3.966, 4.233, 3.5,   4.366, 2.25,  4.667, 2.1,   4.35,  4.133, 1.867, 4.6,   1.783, 4.367, 3.85,
    1.933, 4.5,   2.383, 4.7,   1.867, 3.833, 3.417, 4.233, 2.4,   4.8,   2,     4.15,  1.867, 4.267, 1.75,  4.483,
    4,     4.117, 4.083, 4.267, 3.917, 4.55,  4.083, 2.417, 4.183, 2.217, 4.45,  1.883, 1.85,  4.283, 3.95,  2.333,
    4.15,  2.35,  4.933, 2.9,   4.583, 3.833, 2.083, 4.367, 2.133, 4.35,  2.2,   4.45,  3.567, 4.5,   4.15,  3.817,
    3.917, 4.45,  2,     4.283, 4.767, 4.533, 1.85,  4.25,  1.983, 2.25,  4.75,  4.117, 2.15,  4.417, 1.817, 4.467};
const int faithfulWaiting[272] = {
    79, 54, 74, 62, 85, 55, 88, 85, 51, 85, 54, 84, 78, 47, 83, 52, 62, 84, 52, 79, 51, 47, 78, 69, 74, 83, 55, 76,
    78, 79, 73, 77, 66, 80, 74, 52, 48, 80, 59, 90, 80, 58, 84, 58, 73, 83, 64, 53, 82, 59, 75, 90, 54, 80, 54, 83,
    71, 64, 77, 81, 59, 84, 48, 82, 60, 92, 78, 78, 65, 73, 82, 56, 79, 71, 62, 76, 60, 78, 76, 83, 75, 82, 70, 65,
    73, 88, 76, 80, 48, 86, 60, 90, 50, 78, 63, 72, 84, 75, 51, 82, 62, 88, 49, 83, 81, 47, 84, 52, 86, 81, 75, 59,
    89, 79, 59, 81, 50, 85, 59, 87, 53, 69, 77, 56, 88, 81, 45, 82, 55, 90, 45, 83, 56, 89, 46, 82, 51, 86, 53, 79,
    81, 60, 82, 77, 76, 59, 80, 49, 96, 53, 77, 77, 65, 81, 71, 70, 81, 93, 53, 89, 45, 86, 58, 78, 66, 76, 63, 88,
    52, 93, 49, 57, 77, 68, 81, 81, 73, 50, 85, 74, 55, 77, 83, 83, 51, 78, 84, 46, 83, 55, 81, 57, 76, 84, 77, 81,
    87, 77, 51, 78, 60, 82, 91, 53, 78, 46, 77, 84, 49, 83, 71, 80, 49, 75, 64, 76, 53, 94, 55, 76, 50, 82, 54, 75,
    78, 79, 78, 78, 70, 79, 70, 54, 86, 50, 90, 54, 54, 77, 79, 64, 75, 47, 86, 63, 85, 82, 57, 82, 67, 74, 54, 83,
    73, 73, 88, 80, 71, 83, 56, 79, 78, 84, 58, 83, 43, 60, 75, 81, 46, 90, 46, 74};

}  // namespace

TEST(StatisReferences, KendallOfFaithful) {
  // The pair counts of R's faithful (C 28237, D 7407, ties 899 and 297, counted in Python),
  // tau-b and z = tau / sqrt((4n + 10)/(9n(n - 1))), then p = erfc(|z|/sqrt(2)), in mpmath at
  // 50 digits. (R's cor.test corrects the variance for ties and so reports 6.2e-44.)
  Qel_math2::TCurveFit fit;
  for (int i = 0; i < 272; ++i) fit.EnterStatValue(faithfulEruptions[i], faithfulWaiting[i]);
  double p = -1;
  const double tau = fit.KendallsTau(p);
  EXPECT_LT(RelErr(tau, 0.57476735389502129372), 1e-13);
  EXPECT_LT(RelErr(p, 2.5522276186090817839e-45), readmeBound);
}

TEST(StatisReferences, RunsTestFarInTheUpperTail) {
  // n1 = n0 = 50 (and 40/30) with many runs: z = (R - mu)/sigma from the exact mean and
  // variance of the number of runs, p = ncdf(-|z|) in mpmath at 40 digits.
  struct Case {
    const char* bits;
    double p;
  };
  const Case table[] = {
      {"1100110011001100110011001100100101010101010101010101010101010101010101010101010101010101010101010101",
       4.1115408616009683772e-12},
      {"1100110011001100110011001100101010101010101010101010101010101010101010101010101010101010101010101010",
       9.9185861616411123073e-13},
      {"1111100000111110000011111000001111100000111110000011111000001111100000111110000011111000001111100000",
       2.3091777902615333203e-10},
      {"1101101101101101101101101101101010101010101010101010101010101010101010", 6.1237467179839229493e-10}};
  for (const Case& c : table) {
    const std::string s = c.bits;
    auto bits = std::make_unique<Qel_dstruct::TBitFld>();
    bits->SetSize(static_cast<int32_t>(s.size()) - 1);
    bits->Clear();
    for (size_t i = 0; i < s.size(); ++i) bits->SetBit(static_cast<int32_t>(i), s[i] == '1');
    double p = -1;
    EXPECT_TRUE(RunsTest(bits.get(), p));
    EXPECT_LT(RelErr(p, c.p), readmeBound) << s;
  }
}

// ---- One-way ANOVA on the NIST StRD sets ----

namespace {

// NIST StRD SmLs01-09 as defined there: 9 treatments; treatment i has the value m_i first,
// then m_i - 0.1 and m_i + 0.1 alternately, perGroup values in all, with m = 1.4, 1.3, 1.5,
// 1.3, 1.5, 1.3, 1.5, 1.3, 1.5. In SmLs04-09 the whole part 1 of every value is written as
// a constant (1000000 or 1000000000000: 1000000.4, ...); each value is the Double nearest to
// its decimal text.
void SmLs(const std::string& whole, int perGroup, Qel_vector::TVector& x, Qel_vector::TIntVector& g) {
  const int tenths[9] = {4, 3, 5, 3, 5, 3, 5, 3, 5};
  x.Resize(9 * perGroup);
  g.Resize(9 * perGroup);
  int32_t ix = 1;
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < perGroup; ++j) {
      const int t = j == 0 ? tenths[i] : tenths[i] + (j % 2 == 1 ? -1 : 1);
      x.SetVal(ix, std::stod(whole + "." + std::to_string(t)));
      g.SetVal(ix, i + 1);
      ++ix;
    }
}

}  // namespace

TEST(StatisReferences, AnovaOfTheNistSmLsSets) {
  // Certified: SS between 1.68 / 16.08 / 160.08, SS within 1.8 / 18 / 180, F 21 / 201 / 2001
  // for 21 / 201 / 2001 values per treatment, whatever the constant. The stored Doubles of
  // the sets with a constant differ from the decimal values: "exact" is F of the stored
  // Doubles with exact rational sums (Python's fractions), the most any method can give.
  struct Case {
    const char* name;
    const char* constant;
    int perGroup;
    double certifiedF, exactF;
  };
  const Case table[] = {{"SmLs01", "1", 21, 21, 21},
                        {"SmLs04", "1000000", 21, 21, 21.000000000776101},
                        {"SmLs05", "1000000", 201, 201, 201.00000001241764},
                        {"SmLs06", "1000000", 2001, 2001, 2001.0000001288329},
                        {"SmLs07", "1000000000000", 21, 21, 21.00081188781877},
                        {"SmLs08", "1000000000000", 201, 201, 201.01300409594845},
                        {"SmLs09", "1000000000000", 2001, 2001, 2001.1349262209505}};
  for (const Case& c : table) {
    auto x = std::make_unique<Qel_vector::TVector>();
    auto g = std::make_unique<Qel_vector::TIntVector>();
    SmLs(c.constant, c.perGroup, *x, *g);
    double ssb, ssw, sst, F;
    int32_t dfb, dfw, dft;
    Anova1F(x.get(), g.get(), ssb, ssw, sst, dfb, dfw, dft, F);
    EXPECT_EQ(dfb, 8) << c.name;
    // All the digits the stored data carry, and so those of the certified value they keep.
    EXPECT_LT(RelErr(F, c.exactF), 1e-11) << c.name;
    EXPECT_LT(RelErr(F, c.certifiedF), 2 * RelErr(c.exactF, c.certifiedF) + 1e-12) << c.name;
  }
}

// ---- The far edges of the domain ----

TEST(StatisReferences, ProbabilitiesStayWithinZeroAndOneAtTheEdges) {
  const double tiny = 4.9406564584124654e-324;
  // P(a, x) and I_x(a, b) for a -> 0 tend to 1 (x^a -> 1); mpmath gives 1 - 3.7e-321 and
  // the like, 1 in Doubles.
  EXPECT_EQ(IncompleteGamma(tiny, tiny), 1);
  for (double b : {1.0, 300.0, 1e8, 1e15, 1e300}) EXPECT_EQ(IncompleteBeta(tiny, tiny, b), 1) << b;
  // x far above the mass of Beta(a, 1e15) (its mean is a/1e15): 1 within far less than a
  // Double's rounding (the upper tail is about e^-100000).
  for (double a : {3.0, 10.0, 100.0, 1000.0, 10000.0}) EXPECT_EQ(IncompleteBeta(1e-10, a, 1e15), 1) << a;
  // Totals far beyond 1e13 (these gave NaN). mpmath at 40 digits: the integral of
  // exp(a t - (a + b) ln(1 + e^t) - ln B(a, b)) over t up to ln(x/(1 - x)) by its quad,
  // which reproduces its betainc where that converges.
  struct Case {
    double x, a, b, I;
  };
  const Case table[] = {{0.29999992470059761, 1e14, 233333333333333.34, 0.0013498974677201558186},
                        {0.29999999999999999, 1e14, 233333333333333.34, 0.50000000633024334649},
                        {0.30000002509980078, 1e14, 233333333333333.34, 0.84134474602612023862},
                        {0.2999999761882382, 1e15, 2333333333333333.5, 0.0013498978635158756855},
                        {0.3000000079372539, 1e15, 2333333333333333.5, 0.8413447454706767332},
                        {0.29999999924700599, 1e18, 2.3333333333333335e+18, 0.0013498985142402746813},
                        {0.30000000025099799, 1e18, 2.3333333333333335e+18, 0.84134474265535527121},
                        {0.5, 1e16, 1e16, 0.5},
                        {0.5000000001, 1e16, 1e16, 0.51128228827917420571}};
  for (const Case& c : table) {
    const double got = IncompleteBeta(c.x, c.a, c.b);
    EXPECT_LT(RelErr(got, c.I), readmeBound) << c.x << " " << c.a;
  }
}

TEST(StatisReferences, NoCallAtTheEdgesTakesLong) {
  // Each of these took half a second or more. The bound is generous (sanitizers, a slow
  // machine); the calls take well under a millisecond each in an optimised build. Counted
  // in this thread's processor time, which a busy machine does not inflate.
  auto threadSeconds = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  };
  const double start = threadSeconds();
  for (double a : {3.0, 30.0, 300.0, 3000.0, 10000.0}) IncompleteBeta(1e-10, a, 1e15);
  for (double a : {1e13, 1e14, 1e16}) IncompleteBeta(0.5, a, a);
  KSQuantile(500, Dot01);
  KSQuantile(500, Dot20);
  const double seconds = threadSeconds() - start;
  EXPECT_LT(seconds, 3.0);
}
