// TCurveFit: the store of pairs, its running sums and the regression fits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_statis.h"

using namespace Qel_math2;

namespace {

// Opens the protected state to the tests.
struct TProbe : TCurveFit {
  using TCurveFit::FErrIndic;
  using TCurveFit::sum1byx;
  using TCurveFit::sum1byxy;
  using TCurveFit::sumDiff;
  using TCurveFit::SumDiffq;
  using TCurveFit::sumlnxlny;
  using TCurveFit::sumlny;
  using TCurveFit::sumx;
  using TCurveFit::sumx2y;
  using TCurveFit::sumx4;
  using TCurveFit::sumxq;
  using TCurveFit::sumxy;
  using TCurveFit::sumy;
  using TCurveFit::sumy3;

  // The order is fixed so tests can index it: [1] is sumy and [7] is sumDiff.
  std::vector<long double> Sums() const {
    return {sumx, sumy, sumxq, sumxy, sumx2y, sumy3, sumx4, sumDiff, SumDiffq, sum1byx, sum1byxy, sumlny, sumlnxlny};
  }
};

void Enter(TCurveFit& f, const std::vector<std::pair<double, double>>& pairs) {
  for (const auto& [x, y] : pairs) f.EnterStatValue(x, y);
}

// Returns the message of an EQELMath2Error raised by call. Other exception types pass through, and
// a call that raises nothing gives a marker string that shows up plainly in a failed EXPECT_EQ.
template <typename F>
std::string RaisedMessage(F&& call) {
  try {
    call();
  } catch (const EQELMath2Error& e) {
    return e.what();
  }
  return "(nothing raised)";
}

// The least-squares coefficients c[0] + c[1] x + ... of degree Order by the normal
// equations, solved by Gaussian elimination with pivoting in extended precision.
std::vector<double> NormalEquations(const std::vector<double>& x, const std::vector<double>& y, int Order) {
  // There are m = Order + 1 unknowns, and a is the m × (m + 1) augmented system whose last column
  // is the right-hand side.
  const int m = Order + 1;
  std::vector<std::vector<long double>> a(m, std::vector<long double>(m + 1, 0));
  // Builds XᵀX and Xᵀy from the powers p[k] = x^k: a[r][c] gains x^(r+c) and a[r][m] gains x^r ·
  // y.
  for (size_t i = 0; i < x.size(); ++i) {
    std::vector<long double> p(m);
    p[0] = 1;
    for (int k = 1; k < m; ++k) p[k] = p[k - 1] * x[i];
    for (int r = 0; r < m; ++r) {
      for (int c = 0; c < m; ++c) a[r][c] += p[r] * p[c];
      a[r][m] += p[r] * y[i];
    }
  }
  for (int col = 0; col < m; ++col) {
    // Partial pivoting takes the row with the largest magnitude in the current column to keep the
    // elimination stable.
    int piv = col;
    for (int r = col + 1; r < m; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[piv][col])) piv = r;
    std::swap(a[col], a[piv]);
    // Every other row is cleared, not only the rows below, so a ends up diagonal and needs no
    // back-substitution.
    for (int r = 0; r < m; ++r)
      if (r != col) {
        const long double f = a[r][col] / a[col][col];
        for (int c = col; c <= m; ++c) a[r][c] -= f * a[col][c];
      }
  }
  std::vector<double> c(m);
  // Each unknown is its right-hand side divided by its diagonal entry.
  for (int r = 0; r < m; ++r) c[r] = static_cast<double>(a[r][m] / a[r][r]);
  return c;
}

// Small, well-conditioned data: a cubic with a deterministic wobble.
void WobblyCubic(std::vector<double>& x, std::vector<double>& y) {
  // x runs from -2 to -2 + 0.17·24 = 2.08; the sine term gives a fixed noise of amplitude 0.3, the
  // same on every run.
  for (int i = 0; i < 25; ++i) {
    const double xi = -2 + 0.17 * i;
    x.push_back(xi);
    y.push_back(0.5 - 1.5 * xi + 0.75 * xi * xi + 0.2 * xi * xi * xi + 0.3 * std::sin(7.3 * i));
  }
}

// Anscombe's first data set, whose regression is published: y = 3.0001 + 0.5001 x,
// r² = 0.6665, slope significance 0.00217, intercept significance 0.0257.
const std::vector<double> AnscombeX = {10, 8, 13, 9, 11, 14, 6, 4, 12, 7, 5};
const std::vector<double> AnscombeY = {8.04, 6.95, 7.58, 8.81, 8.33, 9.96, 7.24, 4.26, 10.84, 4.82, 5.68};

}  // namespace

// ---- Store ----------------------------------------------------------------------------

TEST(CurveFitStore, NewStoreIsEmpty) {
  // An empty store has MinX at the largest double and MaxY at its negative, so the first pair
  // replaces both; DataX of a missing row gives 0.
  TCurveFit f;
  EXPECT_EQ(f.NumData(), 0);
  EXPECT_EQ(f.MinX(), 1.7976931348623157e308);
  EXPECT_EQ(f.MaxY(), -1.7976931348623157e308);
  EXPECT_TRUE(f.SplineNatural1());
  EXPECT_TRUE(f.SplineNaturalN());
  EXPECT_EQ(f.SplineSmoothingFactor(), 0.5);
  EXPECT_EQ(f.DataX(1), 0);
}

TEST(CurveFitStore, EntryMarksValuesThatSpoilReciprocalOrLogarithmicSums) {
  struct Case {
    double x, y;
    plat::Set<TCurveFitError> marks;
  };
  // x = 0 gives both X marks and a negative x only the ≤ 0 mark. 1e-31 is taken as zero for
  // cfeXEQ0 but, being positive, not as ≤ 0. The y marks follow the same rules.
  const Case cases[] = {
      {0, 5, {cfeXEQ0, cfeXLE0}}, {-1, 2, {cfeXLE0}},    {5, 0, {cfeYEQ0, cfeYLE0}},
      {2, -3, {cfeYLE0}},         {1e-31, 1, {cfeXEQ0}}, {2, 3, {}},
  };
  for (const Case& c : cases) {
    // Each case uses a fresh store, so marks from one case do not carry into the next.
    TProbe f;
    f.EnterStatValue(c.x, c.y);
    EXPECT_EQ(f.FErrIndic, c.marks) << c.x << ", " << c.y;
  }
}

TEST(CurveFitStore, StoreGrowsPastItsFirstThousandRows) {
  TCurveFit f;
  // EnterStatValue returns the new count. The rows checked next straddle 1000 and 2000 to cover
  // the growth of the store.
  for (int i = 1; i <= 2600; ++i) ASSERT_EQ(f.EnterStatValue(i, -i), i);
  for (int i : {1, 999, 1000, 1001, 2000, 2600}) {
    EXPECT_EQ(f.DataX(i), i);
    EXPECT_EQ(f.DataY(i), -i);
  }
  EXPECT_EQ(f.DataX(2601), 0);
  EXPECT_EQ(f.MinX(), 1);
  EXPECT_EQ(f.MaxX(), 2600);
  // Init empties the store, and the mean of an empty store is 0.
  f.Init();
  EXPECT_EQ(f.NumData(), 0);
  EXPECT_EQ(f.MeanX(), 0);
}

TEST(CurveFitStore, RemovingTheFirstOf300MovesTheRestAndRestoresTheSums) {
  TProbe f;
  for (int i = 1; i <= 300; ++i) f.EnterStatValue(i * 0.5, 1000 - i);
  const auto before = f.Sums();
  // The extra pair is entered and removed again; every sum must come back to within a relative
  // 1e-9, since removal takes its terms back out.
  f.EnterStatValue(0.7, 3.3);
  f.RemoveStatValue(301);
  const auto after = f.Sums();
  for (size_t k = 0; k < before.size(); ++k)
    EXPECT_NEAR(static_cast<double>(after[k]), static_cast<double>(before[k]),
                1e-9 * (1 + std::fabs(static_cast<double>(before[k]))))
        << k;

  // Removing row 1 moves every later pair down one place, so row i now holds old row i + 1, x = (i
  // + 1)·0.5.
  f.RemoveStatValue(1);
  EXPECT_EQ(f.NumData(), 299);
  for (int i = 1; i <= 299; ++i) ASSERT_EQ(f.DataX(i), (i + 1) * 0.5);
  // The extremes follow the pairs left.
  EXPECT_EQ(f.MinX(), 1.0);
  EXPECT_EQ(f.MaxY(), 998);
  // Row 0 and row 300, now past the end, are ignored and leave the count unchanged.
  f.RemoveStatValue(0);
  f.RemoveStatValue(300);
  EXPECT_EQ(f.NumData(), 299);
}

TEST(CurveFitStore, RemovingEveryPairLeavesEmptyExtremes) {
  TCurveFit f;
  f.EnterStatValue(3, 4);
  f.RemoveStatValue(1);
  EXPECT_EQ(f.NumData(), 0);
  EXPECT_EQ(f.MinX(), 1.7976931348623157e308);
  EXPECT_EQ(f.MaxX(), -1.7976931348623157e308);
  // A fresh start after emptying keeps the spreads exact.
  Enter(f, {{1e8 + 1, 0}, {1e8 + 2, 0}, {1e8 + 3, 0}});
  EXPECT_DOUBLE_EQ(f.StdDevX(), 1);
}

TEST(CurveFitStore, FlipXYExchangesEverythingAndTwiceRestores) {
  TProbe f;
  // x = 0 sets the X zero marks; every y is positive.
  Enter(f, {{0, 5}, {2, 7}, {3, 1}, {-1, 4}});
  const auto sums = f.Sums();
  const double minX = f.MinX(), minY = f.MinY(), sx = f.StdDevX();
  // The flip swaps the pairs, the sums and the extremes: sumx takes the old sumy, sumDiff changes
  // sign, and the zero marks move from X to Y.
  f.FlipXY();
  EXPECT_EQ(f.MinX(), minY);
  EXPECT_EQ(f.MinY(), minX);
  EXPECT_EQ(f.DataX(2), 7);
  EXPECT_EQ(f.DataY(2), 2);
  EXPECT_EQ(f.sumx, sums[1]);
  EXPECT_EQ(f.sumDiff, -sums[7]);
  EXPECT_DOUBLE_EQ(f.StdDevY(), sx);
  EXPECT_EQ(f.FErrIndic, (plat::Set<TCurveFitError>{cfeYEQ0, cfeYLE0}));
  f.FlipXY();
  // Two flips must restore the sums bit for bit, hence EXPECT_EQ and not a tolerance.
  EXPECT_EQ(f.Sums(), sums);
  EXPECT_EQ(f.MinX(), minX);
  EXPECT_EQ(f.DataX(2), 2);
  EXPECT_EQ(f.FErrIndic, (plat::Set<TCurveFitError>{cfeXEQ0, cfeXLE0}));
}

// ---- Straight line and parabola -------------------------------------------------------

TEST(CurveFitLine, ExactLineAndErrors) {
  TCurveFit f;
  // Every pair lies on y = 2x + 1.
  Enter(f, {{-1, -1}, {0, 1}, {2, 5}, {3.5, 8}});
  double k, d, q;
  f.CalcLinFit(k, d, q);
  EXPECT_DOUBLE_EQ(k, 2);
  EXPECT_NEAR(d, 1, 1e-14);
  EXPECT_DOUBLE_EQ(q, 1);

  TCurveFit one;
  one.EnterStatValue(1, 1);
  EXPECT_EQ(RaisedMessage([&] { one.CalcLinFit(k, d, q); }), "CalcLinFit: not enough data points");
  TCurveFit vertical;
  Enter(vertical, {{2, 1}, {2, 3}, {2, 4}});
  // Each output starts at 9, so the test can see that a failed fit sets slope and quality to 0.
  k = d = q = 9;
  EXPECT_EQ(RaisedMessage([&] { vertical.CalcLinFit(k, d, q); }), "CalcLinFit: slope is infinite");
  EXPECT_EQ(k, 0);
  EXPECT_EQ(q, 0);
}

TEST(CurveFitLine, PublishedRegressionOfAnscombesFirstSet) {
  TCurveFit f;
  for (size_t i = 0; i < AnscombeX.size(); ++i) f.EnterStatValue(AnscombeX[i], AnscombeY[i]);
  double k, d, q;
  f.CalcLinFit(k, d, q);
  EXPECT_NEAR(k, 0.5001, 1e-4);
  EXPECT_NEAR(d, 3.0001, 1e-4);
  EXPECT_NEAR(q, 0.6665, 1e-4);
  std::vector<double> c, alpha;
  bool nearSingular;
  // Order 1 matches the straight line, and alpha receives the significance of each coefficient,
  // compared with the published values.
  ASSERT_TRUE(f.CalcPolyFit(1, c, alpha, q, nearSingular));
  EXPECT_FALSE(nearSingular);
  EXPECT_NEAR(c[1], 0.5001, 1e-4);
  EXPECT_NEAR(c[0], 3.0001, 1e-4);
  EXPECT_NEAR(q, 0.6665, 1e-4);
  EXPECT_NEAR(alpha[1], 0.00217, 2e-5);
  EXPECT_NEAR(alpha[0], 0.0257, 2e-4);
}

TEST(CurveFitLine, FitQualityFarFromTheOrigin) {
  // The same pairs with and without an offset of 1e6 in x (taken off exactly).
  TCurveFit far, near;
  for (int i = 0; i < 30; ++i) {
    const double x = 1e6 + 0.01 * i, y = 2 + 3 * (0.01 * i) + 0.01 * std::cos(5.0 * i);
    far.EnterStatValue(x, y);
    near.EnterStatValue(x - 1e6, y);
  }
  double k, d, q, kNear, dNear, qNear;
  far.CalcLinFit(k, d, q);
  near.CalcLinFit(kNear, dNear, qNear);
  // r² of the stored pairs is known exactly, so the fit far from the origin must lose no more than
  // 1e-14 to the offset.
  EXPECT_NEAR(q, 0.9992428021054112, 1e-14);  // r² of the stored pairs in exact arithmetic
  EXPECT_NEAR(q, qNear, 1e-14);
  EXPECT_NEAR(k, kNear, 1e-8);
  // The solve on uncentred x carries its own error of about 1e-12.
  std::vector<double> c;
  double qPoly;
  bool nearSingular;
  ASSERT_TRUE(far.CalcPolyFit(1, c, qPoly, nearSingular));
  EXPECT_NEAR(q, qPoly, 1e-11);
}

TEST(CurveFitParabola, MatchesTheNormalEquationsAndRecoversAnExactParabola) {
  std::vector<double> x, y;
  WobblyCubic(x, y);
  TCurveFit f;
  for (size_t i = 0; i < x.size(); ++i) f.EnterStatValue(x[i], y[i]);
  double k0, k1, k2, q;
  f.CalcParabolFit(k0, k1, k2, q);
  const auto ref = NormalEquations(x, y, 2);
  EXPECT_NEAR(k0, ref[0], 1e-10);
  EXPECT_NEAR(k1, ref[1], 1e-10);
  EXPECT_NEAR(k2, ref[2], 1e-10);
  EXPECT_GT(q, 0.5);
  EXPECT_LT(q, 1);

  TCurveFit exact;
  // y = 3 - 2x + 0.5x² at x = 1000..1005. Around x ≈ 1000 each lower coefficient is less well
  // determined, so each tolerance is looser than the one before.
  for (int i = 0; i < 6; ++i) exact.EnterStatValue(1000 + i, 3 - 2 * (1000.0 + i) + 0.5 * (1000.0 + i) * (1000 + i));
  exact.CalcParabolFit(k0, k1, k2, q);
  EXPECT_NEAR(k2, 0.5, 1e-9);
  EXPECT_NEAR(k1, -2, 1e-5);
  EXPECT_NEAR(k0, 3, 1e-2);
  EXPECT_NEAR(q, 1, 1e-12);

  TCurveFit two;
  Enter(two, {{1, 1}, {2, 2}});
  // Two pairs cannot fix the three coefficients of a parabola.
  EXPECT_EQ(RaisedMessage([&] { two.CalcParabolFit(k0, k1, k2, q); }), "CalcParabolFit: not enough data points");
}

// ---- Polynomials ----------------------------------------------------------------------

// A fit's design matrix serves the thread's next fit: fits of other sizes in between, and a
// fit run from a progress handler in the middle of another, leave every result as a fit
// on its own gives it.
TEST(CurveFitPoly, FitsInTurnAndWithinEachOtherKeepTheirResults) {
  // The defaulted == compares every coefficient, significance, q and flag exactly.
  struct TFit {
    std::vector<double> c, alpha;
    double q = 0;
    bool nearSingular = false;
    bool operator==(const TFit&) const = default;
  };
  TCurveFit cubic, quadratic;
  for (int i = 0; i < 40; ++i) cubic.EnterStatValue(0.1 * i, std::sin(0.3 * i) + 0.01 * i * i * i);
  for (int i = 0; i < 25; ++i) quadratic.EnterStatValue(i - 12.0, std::cos(0.5 * i) + 0.2 * i * i);
  // c is sized to order + 1 before each fit.
  auto fit = [](TCurveFit& f, int order) {
    TFit r;
    r.c.resize(static_cast<size_t>(order) + 1);
    EXPECT_TRUE(f.CalcPolyFit(order, r.c, r.alpha, r.q, r.nearSingular));
    return r;
  };
  const TFit cubicAlone = fit(cubic, 3), quadraticAlone = fit(quadratic, 2);
  EXPECT_EQ(fit(cubic, 3), cubicAlone);
  EXPECT_EQ(fit(quadratic, 2), quadraticAlone);

  TFit nested;
  bool ran = false;
  // The progress handler runs the quadratic fit inside the first progress report of the cubic fit;
  // ran keeps it to once, so the nested fit's own reports do not nest again.
  Qel_qelbase::MathFeedBackProc = [&](double) {
    if (ran) return;
    ran = true;
    nested = fit(quadratic, 2);
  };
  const TFit outer = fit(cubic, 3);
  // The handler is global, so it is cleared before any later fit can call it.
  Qel_qelbase::MathFeedBackProc = nullptr;
  // This confirms that the outer fit reported progress, so the nesting really happened.
  ASSERT_TRUE(ran);
  EXPECT_EQ(outer, cubicAlone);
  EXPECT_EQ(nested, quadraticAlone);
  EXPECT_EQ(fit(cubic, 3), cubicAlone);
}

TEST(CurveFitPoly, PlainAndCentredFitsMatchTheNormalEquations) {
  std::vector<double> x, y;
  WobblyCubic(x, y);
  TCurveFit f;
  for (size_t i = 0; i < x.size(); ++i) f.EnterStatValue(x[i], y[i]);
  const auto ref = NormalEquations(x, y, 3);

  std::vector<double> c, alpha;
  double q;
  bool nearSingular;
  ASSERT_TRUE(f.CalcPolyFit(3, c, alpha, q, nearSingular));
  ASSERT_EQ(alpha.size(), 4u);
  for (int k = 0; k <= 3; ++k) EXPECT_NEAR(c[k], ref[k], 1e-10) << k;
  // The coefficients of the model stand well clear of noise.
  EXPECT_LT(alpha[1], 1e-6);
  EXPECT_LT(alpha[2], 1e-6);

  std::vector<double> cc, calpha;
  double shift = 0, cq;
  // With shift 0 on entry, the fit takes the mean of x as its shift, as the next line checks.
  ASSERT_TRUE(f.CalcCenteredPolyFit(3, cc, calpha, shift, cq, nearSingular));
  EXPECT_NEAR(shift, f.MeanX(), 1e-14);
  EXPECT_NEAR(cq, q, 1e-12);
  // The centred coefficients apply to u = x - shift, so both forms must give the same value at the
  // same x.
  for (double xv : {-2.0, -0.3, 1.1, 2.0}) {
    const double u = xv - shift;
    const double centred = cc[0] + cc[1] * u + cc[2] * u * u + cc[3] * u * u * u;
    const double plain = ref[0] + ref[1] * xv + ref[2] * xv * xv + ref[3] * xv * xv * xv;
    EXPECT_NEAR(centred, plain, 1e-10);
  }
  // Significances do not depend on where the polynomial is centred for the top term.
  EXPECT_NEAR(calpha[3], alpha[3], 1e-9);

  // A shift given by the caller stays.
  shift = 1;
  // With shift 1, cc[0] is the polynomial's value at x = 1, the sum of the plain coefficients.
  ASSERT_TRUE(f.CalcCenteredPolyFit(3, cc, shift, cq, nearSingular));
  EXPECT_EQ(shift, 1);
  EXPECT_NEAR(cc[0], ref[0] + ref[1] + ref[2] + ref[3], 1e-10);
}

TEST(CurveFitPoly, TooFewPairsExactFitsAndShortResultArrays) {
  TCurveFit f;
  // The points lie on 1 + x + x³: 0 → 1, 1 → 3, 2 → 11, 3 → 31.
  Enter(f, {{0, 1}, {1, 3}, {2, 11}, {3, 31}});
  std::vector<double> c = {7, 7, 7, 7, 7}, alpha;
  double q = -1;
  bool nearSingular = true;
  // Order 4 needs at least five pairs; the refusal leaves c and q as they were.
  EXPECT_FALSE(f.CalcPolyFit(4, c, alpha, q, nearSingular));
  EXPECT_EQ(c, (std::vector<double>{7, 7, 7, 7, 7}));
  EXPECT_EQ(q, -1);
  EXPECT_FALSE(f.CalcPolyFit(-1, c, alpha, q, nearSingular));

  // nOrder = NumData - 1: exact, no residual degrees of freedom, every significance 0.
  std::vector<double> shortArray(1, 0.0);
  // A result array that is too short is grown to order + 1.
  ASSERT_TRUE(f.CalcPolyFit(3, shortArray, alpha, q, nearSingular));
  ASSERT_EQ(shortArray.size(), 4u);
  const double expected[] = {1, 1, 0, 1};  // 1 + x + x³
  for (int k = 0; k <= 3; ++k) EXPECT_NEAR(shortArray[k], expected[k], 1e-9);
  EXPECT_NEAR(q, 1, 1e-12);
  // No residual degrees of freedom remain, so every significance is 0.
  EXPECT_EQ(alpha, (std::vector<double>(4, 0.0)));

  std::vector<double> centred;
  double shift = 0;
  ASSERT_TRUE(f.CalcCenteredPolyFit(3, centred, alpha, shift, q, nearSingular));
  EXPECT_EQ(centred.size(), 4u);
  EXPECT_EQ(alpha, (std::vector<double>(4, 0.0)));
}

TEST(CurveFitPoly, CentredFitCopesWithALargeOffset) {
  TCurveFit f;
  for (int i = 0; i < 40; ++i) {
    const double u = 0.05 * i;
    f.EnterStatValue(1e6 + u, 2 + 3 * u - u * u + 0.01 * std::cos(5.0 * i));
  }
  std::vector<double> c;
  double shift = 1e6, q;
  bool nearSingular;
  // The 0.01·cos noise sets the tolerances; the shift of 1e6 takes the offset off before the fit.
  ASSERT_TRUE(f.CalcCenteredPolyFit(2, c, shift, q, nearSingular));
  EXPECT_NEAR(c[0], 2, 0.02);
  EXPECT_NEAR(c[1], 3, 0.05);
  EXPECT_NEAR(c[2], -1, 0.03);
  EXPECT_GT(q, 0.999);
}

// ---- Circle ---------------------------------------------------------------------------

TEST(CurveFitCircle, FourPointsAndErrors) {
  TCurveFit f;
  // The points are (1 ± 1, 2) and (1, 2 ± 1), the unit circle about (1, 2).
  Enter(f, {{2, 2}, {0, 2}, {1, 3}, {1, 1}});
  double r, dx, dy;
  f.CalcCircleFit(r, dx, dy);
  EXPECT_DOUBLE_EQ(dx, 1);
  EXPECT_DOUBLE_EQ(dy, 2);
  EXPECT_DOUBLE_EQ(r, 1);

  TCurveFit two;
  Enter(two, {{1, 1}, {2, 2}});
  // Each output starts at 5, and the test expects them cleared once the fit fails.
  r = dx = dy = 5;
  EXPECT_EQ(RaisedMessage([&] { two.CalcCircleFit(r, dx, dy); }), "CalcCircleFit: not enough data points");
  EXPECT_EQ(r + dx + dy, 0);
  TCurveFit line;
  // Collinear points have no finite circle.
  Enter(line, {{1, 1}, {2, 2}, {3, 3}, {5, 5}});
  EXPECT_EQ(RaisedMessage([&] { line.CalcCircleFit(r, dx, dy); }), "CalcCircleFit: radius is infinite");
}

TEST(CurveFitCircle, CentreFarFromTheOrigin) {
  TCurveFit f;
  // Twelve points, 30° apart, at radius 0.5 about (1e6, -2e6).
  for (int i = 0; i < 12; ++i) {
    const double a = i * M_PI / 6;
    f.EnterStatValue(1e6 + 0.5 * std::cos(a), -2e6 + 0.5 * std::sin(a));
  }
  double r, dx, dy;
  f.CalcCircleFit(r, dx, dy);
  EXPECT_NEAR(dx, 1e6, 1e-8);
  EXPECT_NEAR(dy, -2e6, 1e-8);
  EXPECT_NEAR(r, 0.5, 1e-9);
}

// ---- Analysis of variance -------------------------------------------------------------

TEST(CurveFitAnova, SumsOfSquaresAndDegenerateDegreesOfFreedom) {
  // (observed, estimated)
  const std::vector<std::pair<double, double>> pairs = {{3, 2.5}, {5, 5.5}, {7, 6.8}, {9, 9.4}, {11, 10.9}};
  TCurveFit f;
  Enter(f, pairs);
  int32_t dfreg, dfres, dftotal;
  double SSE, SSR, SST, MSE, MSR, F;
  // With one regressor and an intercept: dfreg = 1, dftotal = n - 1 = 4, and dfres = 4 - 1 = 3.
  // The sums of squares are taken about the mean of the observed values, (3 + 5 + 7 + 9 + 11) / 5
  // = 7.
  f.CalcAnovaReg(1, true, dfreg, dfres, dftotal, SSE, SSR, SST, MSE, MSR, F);
  double sse = 0, ssr = 0, sst = 0;
  for (const auto& [o, e] : pairs) {
    sse += (o - e) * (o - e);
    ssr += (e - 7) * (e - 7);
    sst += (o - 7) * (o - 7);
  }
  EXPECT_EQ(dfreg, 1);
  EXPECT_EQ(dfres, 3);
  EXPECT_EQ(dftotal, 4);
  EXPECT_NEAR(SSE, sse, 1e-12);
  EXPECT_NEAR(SSR, ssr, 1e-12);
  EXPECT_NEAR(SST, sst, 1e-12);
  EXPECT_NEAR(MSE, sse / 3, 1e-12);
  EXPECT_NEAR(F, ssr / (sse / 3), 1e-9);

  // Without the intercept, dftotal is n = 5 and SST is the plain sum of squared observed values.
  f.CalcAnovaReg(1, false, dfreg, dfres, dftotal, SSE, SSR, SST, MSE, MSR, F);
  EXPECT_EQ(dftotal, 5);
  EXPECT_NEAR(SST, 9 + 25 + 49 + 81 + 121, 1e-12);

  // A perfect fit: F = 1e10.
  TCurveFit perfect;
  Enter(perfect, {{1, 1}, {2, 2}, {4, 4}});
  // SSE is 0 here, and F is capped at 1e10 instead of dividing by zero.
  perfect.CalcAnovaReg(1, true, dfreg, dfres, dftotal, SSE, SSR, SST, MSE, MSR, F);
  EXPECT_EQ(SSE, 0);
  EXPECT_EQ(F, 1e10);

  // No residual or no regression degrees of freedom: mean square 0, F 0.
  f.CalcAnovaReg(4, true, dfreg, dfres, dftotal, SSE, SSR, SST, MSE, MSR, F);
  EXPECT_EQ(dfres, 0);
  EXPECT_EQ(MSE, 0);
  EXPECT_EQ(F, 0);
  // Zero regressors leave dfreg at 0, so MSR is 0 and F is 0 rather than NaN.
  f.CalcAnovaReg(0, true, dfreg, dfres, dftotal, SSE, SSR, SST, MSE, MSR, F);
  EXPECT_EQ(MSR, 0);
  EXPECT_EQ(F, 0);
  EXPECT_FALSE(std::isnan(F));
}
