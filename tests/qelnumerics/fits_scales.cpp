// The curve fits, the vector statistics and the correlation modes of CalcCovar on data moved
// by powers of two towards the ends of the range, where sums of squares and higher powers
// overflow or underflow though the answers fit. Each answer is the one of the unmoved data
// moved by the same powers, bit for bit (r², correlations and significances unchanged);
// where a moved answer is beyond the range of Double, the routine refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <string>
#include <vector>

#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"
#include "tests/qelnumerics/matrix_helpers.h"

using namespace Qel_math2;
using matrix_helpers::SameBits;
using Qel_matrix::TMatrix;
using Qel_vector::TVector;

namespace {

// The powers of two the data are moved by: from where the squares of the fits' sums leave
// the range to where the sum of the values itself overflows (2^1022).
const int Scales[] = {498, -498, 511, -511, 512,  -512,  537,  -537,  600,  -600,
                      777, -777, 900, -900, 1000, -1000, 1015, -1015, 1022, -1022};

constexpr int Pairs = 12;

// Twelve pairs with some curvature and scatter, and a third variable: every value in
// [1, 2), so that moved by any of the powers each stays a normal number.
double X(int i) { return 1 + i / 16.0; }
double Y(int i) { return 1.5 - 0.5 * (X(i) - 1.3) * (X(i) - 1.3) + ((7 * i) % 5 - 2) / 64.0; }
double Z(int i) { return 1 + ((5 * i) % 7) / 8.0; }

::testing::AssertionResult Same(double Actual, double Expected) {
  if (SameBits(Actual, Expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << std::setprecision(17) << Actual << " instead of " << Expected;
}

std::string At(int Px, int Py) { return "x at 2^" + std::to_string(Px) + ", y at 2^" + std::to_string(Py); }

// The pairs with x moved by 2^Px and y by 2^Py.
void Fill(TCurveFit& f, int Px, int Py) {
  for (int i = 0; i < Pairs; ++i) f.EnterStatValue(std::ldexp(X(i), Px), std::ldexp(Y(i), Py));
}

template <typename F>
std::string RaisedMessage(F&& Call) {
  try {
    Call();
  } catch (const EQELMath2Error& e) {
    return e.what();
  }
  return "(nothing raised)";
}

// x and y moved together (as a change of units of both) and apart, so that a slope moves too.
std::vector<std::pair<int, int>> MovedPairs() {
  std::vector<std::pair<int, int>> r;
  for (const int e : Scales) {
    r.emplace_back(e, e);
    r.emplace_back(e, -e);
  }
  return r;
}

TEST(FitsScales, LineAndParabolaMoveWithTheData) {
  TCurveFit plain;
  Fill(plain, 0, 0);
  double k1, d1, q1, a0, a1, a2, aq;
  plain.CalcLinFit(k1, d1, q1);
  plain.CalcParabolFit(a0, a1, a2, aq);
  ASSERT_GT(q1, 0.05);
  ASSERT_GT(aq, 0.5);
  for (const auto& [px, py] : MovedPairs()) {
    SCOPED_TRACE(At(px, py));
    TCurveFit f;
    Fill(f, px, py);
    double k = 1, d = 1, q = 1;
    const double wantK = std::ldexp(k1, py - px), wantD = std::ldexp(d1, py);
    if (std::isinf(wantK) || std::isinf(wantD)) {
      EXPECT_EQ(RaisedMessage([&] { f.CalcLinFit(k, d, q); }), "CalcLinFit: slope is infinite");
      EXPECT_EQ(k + d + q, 0);
    } else {
      f.CalcLinFit(k, d, q);
      EXPECT_TRUE(Same(k, wantK));
      EXPECT_TRUE(Same(d, wantD));
      EXPECT_TRUE(Same(q, q1));
    }
    const double want0 = std::ldexp(a0, py), want1 = std::ldexp(a1, py - px), want2 = std::ldexp(a2, py - 2 * px);
    double c0 = 1, c1 = 1, c2 = 1, cq = 1;
    if (std::isinf(want0) || std::isinf(want1) || std::isinf(want2)) {
      EXPECT_EQ(RaisedMessage([&] { f.CalcParabolFit(c0, c1, c2, cq); }), "CalcParabolFit: a coefficient is infinite");
      EXPECT_EQ(c0 + c1 + c2 + cq, 0);
    } else {
      f.CalcParabolFit(c0, c1, c2, cq);
      EXPECT_TRUE(Same(c0, want0));
      EXPECT_TRUE(Same(c1, want1));
      EXPECT_TRUE(Same(c2, want2));
      EXPECT_TRUE(Same(cq, aq));
    }
  }
}

// One polynomial fit: plain, centred about the mean of x, or centred about a given point.
enum TPolyKind { pkPlain, pkCentredOnMean, pkCentredOnPoint };

struct TPolyResult {
  bool Ok = false;
  std::vector<double> k, Alpha;
  double FitQual = -1, XShift = 0;
  bool NearSingular = false;
};

TPolyResult PolyFit(const TCurveFit& f, TPolyKind Kind, int nOrder, int Px) {
  TPolyResult r;
  r.k.assign(static_cast<size_t>(nOrder + 1), -7.0);  // marks what a refusal must leave
  r.XShift = Kind == pkCentredOnPoint ? std::ldexp(1.25, Px) : 0;
  r.NearSingular = true;
  if (Kind == pkPlain)
    r.Ok = f.CalcPolyFit(nOrder, r.k, r.Alpha, r.FitQual, r.NearSingular);
  else
    r.Ok = f.CalcCenteredPolyFit(nOrder, r.k, r.Alpha, r.XShift, r.FitQual, r.NearSingular);
  return r;
}

TEST(FitsScales, PolynomialFitsMoveWithTheDataOrRefuse) {
  int refused = 0, answered = 0;
  for (const TPolyKind kind : {pkPlain, pkCentredOnMean, pkCentredOnPoint})
    for (int nOrder = 1; nOrder <= 3; ++nOrder) {
      TCurveFit plain;
      Fill(plain, 0, 0);
      const TPolyResult ref = PolyFit(plain, kind, nOrder, 0);
      ASSERT_TRUE(ref.Ok);
      ASSERT_FALSE(ref.NearSingular);
      for (const auto& [px, py] : MovedPairs()) {
        SCOPED_TRACE(At(px, py) + ", kind " + std::to_string(kind) + ", order " + std::to_string(nOrder));
        TCurveFit f;
        Fill(f, px, py);
        const TPolyResult r = PolyFit(f, kind, nOrder, px);
        std::vector<double> want(ref.k.size());
        bool beyond = false;
        for (size_t j = 0; j < want.size(); ++j) {
          want[j] = std::ldexp(ref.k[j], py - static_cast<int>(j) * px);
          beyond |= std::isinf(want[j]);
        }
        if (beyond) {
          ++refused;
          EXPECT_FALSE(r.Ok);
          EXPECT_EQ(r.k, std::vector<double>(ref.k.size(), -7.0));
          EXPECT_TRUE(r.Alpha.empty());
          EXPECT_EQ(r.FitQual, -1);
          EXPECT_TRUE(r.NearSingular);
          EXPECT_EQ(r.XShift, kind == pkCentredOnPoint ? std::ldexp(1.25, px) : 0);
          continue;
        }
        ++answered;
        ASSERT_TRUE(r.Ok);
        for (size_t j = 0; j < want.size(); ++j) EXPECT_TRUE(Same(r.k[j], want[j])) << "coefficient " << j;
        ASSERT_EQ(r.Alpha.size(), ref.Alpha.size());
        for (size_t j = 0; j < r.Alpha.size(); ++j) EXPECT_TRUE(Same(r.Alpha[j], ref.Alpha[j])) << "significance " << j;
        EXPECT_TRUE(Same(r.FitQual, ref.FitQual));
        EXPECT_FALSE(r.NearSingular);
        EXPECT_TRUE(Same(r.XShift, std::ldexp(ref.XShift, px)));
      }
    }
  // Both outcomes occur: cubic terms of x moved apart from y leave the range.
  EXPECT_GT(refused, 0);
  EXPECT_GT(answered, refused);
}

void FillVector(TVector& v, double (*Values)(int), int Power) {
  v.Resize(Pairs);
  for (int i = 0; i < Pairs; ++i) v.SetVal(i + 1, std::ldexp(Values(i), Power));
}

TEST(FitsScales, VectorMeanVarianceDistanceAndCorrelation) {
  TVector x1, y1;
  FillVector(x1, X, 0);
  FillVector(y1, Y, 0);
  double mean1, var1;
  x1.MeanVar(0, 0, mean1, var1);
  const double r1 = x1.PearsonCorrCoeff(&y1), dist1 = x1.EuclideanDistance(&y1);
  ASSERT_LT(r1, -0.2);
  for (const auto& [px, py] : MovedPairs()) {
    SCOPED_TRACE(At(px, py));
    TVector x, y;
    FillVector(x, X, px);
    FillVector(y, Y, py);
    EXPECT_TRUE(Same(x.PearsonCorrCoeff(&y), r1));
    EXPECT_TRUE(Same(y.PearsonCorrCoeff(&x), r1));
    double mean, var;
    x.MeanVar(0, 0, mean, var);
    EXPECT_TRUE(Same(mean, std::ldexp(mean1, px)));
    // Beyond the range the variance overflows to infinity; below it, it is rounded.
    EXPECT_TRUE(Same(var, std::ldexp(var1, 2 * px)));
    if (px == py) {
      EXPECT_TRUE(Same(x.EuclideanDistance(&y), std::ldexp(dist1, px)));
    }
  }
  // Multiples of the smallest Double, all below the normal range, correlate as the
  // multiples do and lie as far apart.
  TVector a1, b1, a, b;
  for (TVector* v : {&a1, &b1, &a, &b}) v->Resize(Pairs);
  for (int i = 1; i <= Pairs; ++i) {
    a1.SetVal(i, i);
    b1.SetVal(i, (i * i) % 7);
    a.SetVal(i, std::ldexp(a1.GetVal(i), -1074));
    b.SetVal(i, std::ldexp(b1.GetVal(i), -1074));
  }
  EXPECT_TRUE(Same(a.PearsonCorrCoeff(&b), a1.PearsonCorrCoeff(&b1)));
  EXPECT_TRUE(Same(a.EuclideanDistance(&b), std::ldexp(a1.EuclideanDistance(&b1), -1074)));
}

// Columns x, y and z, and a column of one value, moved by 2^Px, 2^Py, 2^-Px and 2^Px.
void FillColumns(TMatrix& m, int Px, int Py) {
  m.Resize(4, Pairs);
  for (int i = 0; i < Pairs; ++i) {
    m.SetVal(1, i + 1, std::ldexp(X(i), Px));
    m.SetVal(2, i + 1, std::ldexp(Y(i), Py));
    m.SetVal(3, i + 1, std::ldexp(Z(i), -Px));
    m.SetVal(4, i + 1, std::ldexp(1.5, Px));
  }
}

TEST(FitsScales, CovarianceCorrelationModes) {
  // The whole matrix, and a window from row 2 past the last row (cells outside read 0).
  const int windows[][2] = {{0, 0}, {2, Pairs + 2}};
  for (const auto& rows : windows)
    for (const int mode : {2, 3}) {
      TMatrix data, ref, c;
      FillColumns(data, 0, 0);
      ref.Resize(4, 4);
      ASSERT_TRUE(CalcCovar(&data, &ref, 0, 0, rows[0], rows[1], mode));
      ASSERT_GT(std::fabs(ref.GetVal(1, 3)), 0.01);
      for (const auto& [px, py] : MovedPairs()) {
        SCOPED_TRACE(At(px, py) + ", mode " + std::to_string(mode) + ", rows from " + std::to_string(rows[0]));
        FillColumns(data, px, py);
        c.Resize(4, 4);
        c.Fill(-7);
        ASSERT_TRUE(CalcCovar(&data, &c, 0, 0, rows[0], rows[1], mode));
        for (int i = 1; i <= 4; ++i)
          for (int j = 1; j <= 4; ++j) EXPECT_TRUE(Same(c.GetVal(i, j), ref.GetVal(i, j))) << "cell " << i << ", " << j;
      }
    }
}

}  // namespace

TEST(FitsScales, StandardDeviationsAtScalesBeyondTheSquares) {
  // x = 1..7 and y = x², both times s: the sums of squares, kept in extended precision, were
  // cast to Double before the variance was formed: NaN from 1e154, 0 from 1e-163 down.
  const double sdX = std::sqrt(28.0 / 6), sdY = std::sqrt(1876.0 / 6), sdDiff = std::sqrt(1456.0 / 6);
  for (const double s : {1.0, 1e154, 1e200, 1e300, 1e-163, 1e-200, 1e-300}) {
    TCurveFit f;
    for (int i = 1; i <= 7; ++i) f.EnterStatValue(i * s, i * i * s);
    int32_t n = 0;
    double mx, my, sx, sy, md, sd, r;
    f.CalcStatistics(n, mx, my, sx, sy, md, sd, r);
    EXPECT_NEAR(sx, sdX * s, 1e-15 * sdX * s) << s;
    EXPECT_NEAR(sy, sdY * s, 1e-15 * sdY * s) << s;
    EXPECT_NEAR(sd, sdDiff * s, 1e-15 * sdDiff * s) << s;
    EXPECT_NEAR(f.StdDevX(), sdX * s, 1e-15 * sdX * s) << s;
    EXPECT_NEAR(mx, 4 * s, 1e-15 * 4 * s) << s;
  }
}
