#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"

using namespace Qel_math2;
using Qel_matrix::TMatrix;
using Qel_qelbase::TDoubleArray;
using Qel_vector::TVector;

namespace {

constexpr double kPi = std::numbers::pi;

void Load(TVector& v, const std::vector<double>& x) {
  v.SetVecSize(static_cast<int32_t>(x.size()));
  for (size_t i = 0; i < x.size(); ++i) v.SetVal(static_cast<int32_t>(i + 1), x[i]);
}

std::vector<double> Tone(int32_t n, double f, double amplitude = 1.0) {
  std::vector<double> x(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) x[static_cast<size_t>(i)] = amplitude * std::sin(2 * kPi * f * i);
  return x;
}

// Largest |element| over first..last.
double Peak(const TVector& v, int32_t first, int32_t last) {
  double p = 0;
  for (int32_t i = first; i <= last; ++i) p = std::max(p, std::fabs(v.Elem(i)));
  return p;
}

std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EQELMath2Error& e) {
    return e.what();
  }
  return "(nothing raised)";
}

using WindowRoutine = void (*)(const TVector*, int32_t, int32_t, TVector*, int32_t);

}  // namespace

TEST(SmoothingWindows, Messages) {
  struct Case {
    WindowRoutine f;
    const char* name;
    const char* range;
    const char* length;
    const char* odd;
    int32_t tooShort;
  } cases[] = {
      {MovingAverageSmooth, "MovingAverageSmooth",
       "specified range for smoothing is smaller than the length of the smoothing windows",
       "length of smoothing window is out of range", "length of smoothing window must be odd", 1},
      {MovingMedianSmooth, "MovingMedianSmooth",
       "specified range for smoothing is smaller than the length of the smoothing windows",
       "length of smoothing window is out of range", "length of smoothing window must be odd", 1},
      {WeightedAverageSmooth, "WeightedAverageSmooth",
       "specified range for smoothing is smaller than the length of the smoothing windows",
       "length of smoothing window is out of range", "length of smoothing window must be odd", 1},
      {PolynomialSmooth, "PolynomialSmooth",
       "specified range for smoothing is smaller than the length of the polynomial",
       "length of polynomial is out of range", "length of polynomial must be odd", 3},
      {SecondDeriv, "SecondDeriv", "specified range for smoothing is smaller than the length of the polynomial",
       "length of polynomial is out of range", "length of polynomial must be odd", 3},
      {FirstDeriv, "FirstDeriv", "specified range for calculation is smaller than the length of the polynomial",
       "length of polynomial is out of range", "length of polynomial must be odd", 3},
  };
  TVector src, dst;
  Load(src, std::vector<double>(40, 1.0));
  dst.SetVecSize(40);
  for (const Case& c : cases) {
    const std::string p = std::string(c.name) + ": ";
    EXPECT_EQ(MessageOf([&] { c.f(nullptr, 1, 40, &dst, 5); }), p + "either SourceVec or DestVec is undefined");
    EXPECT_EQ(MessageOf([&] { c.f(&src, 1, 40, nullptr, 5); }), p + "either SourceVec or DestVec is undefined");
    EXPECT_EQ(MessageOf([&] { c.f(&src, 1, 5, &dst, 5); }), p + c.range);
    EXPECT_EQ(MessageOf([&] { c.f(&src, 1, 40, &dst, c.tooShort); }), p + c.length);
    EXPECT_EQ(MessageOf([&] { c.f(&src, 1, 40, &dst, 4); }), p + (c.tooShort == 1 ? c.odd : c.length));
    EXPECT_EQ(MessageOf([&] { c.f(&src, 1, 40, &dst, 6); }), p + c.odd);
    // The range check comes first, and the range is clamped into the source.
    EXPECT_EQ(MessageOf([&] { c.f(&src, 38, 100, &dst, 4); }), p + c.range);
  }
  EXPECT_EQ(MessageOf([&] { PolynomialSmooth(&src, 1, 40, &dst, 27); }),
            "PolynomialSmooth: length of polynomial is out of range");
  // Nothing written by a refused call.
  for (int32_t i = 1; i <= 40; ++i) EXPECT_EQ(dst.Elem(i), 0.0);
}

TEST(SmoothingWindows, MovingAverageFrameAndEvents) {
  TVector src, dst;
  Load(src, {1, 2, 4, 8, 16, 32, 64});
  dst.SetVecSize(7);
  dst.Fill(-1.0);
  int events = 0;
  dst.OnChange = [&events](plat::TObject*) { ++events; };
  MovingAverageSmooth(&src, 1, 6, &dst, 5);
  // Computed at 3 and 4, copied to 1, 2 and 5, 6; element 7 untouched.
  const double v3 = (1 + 2 + 4 + 8 + 16) / 5.0, v4 = (2 + 4 + 8 + 16 + 32) / 5.0;
  EXPECT_EQ(dst.Elem(1), v3);
  EXPECT_EQ(dst.Elem(2), v3);
  EXPECT_EQ(dst.Elem(3), v3);
  EXPECT_EQ(dst.Elem(4), v4);
  EXPECT_EQ(dst.Elem(5), v4);
  EXPECT_EQ(dst.Elem(6), v4);
  EXPECT_EQ(dst.Elem(7), -1.0);
  EXPECT_EQ(events, 6 + 1);
  // Reversed bounds; destination counted from the first element of the range.
  dst.Fill(0.0);
  MovingAverageSmooth(&src, 7, 2, &dst, 3);
  EXPECT_EQ(dst.Elem(2), (2 + 4 + 8) / 3.0);  // source 3
  EXPECT_EQ(dst.Elem(1), dst.Elem(2));
  EXPECT_EQ(dst.Elem(6), dst.Elem(5));
  // A short destination takes what fits.
  TVector small;
  small.SetVecSize(2);
  MovingAverageSmooth(&src, 1, 7, &small, 3);
  EXPECT_EQ(small.Elem(2), (1 + 2 + 4) / 3.0);
}

TEST(SmoothingWindows, MedianAndTriangle) {
  TVector src, dst;
  Load(src, {1, 1, 9, 1, 1, 2, 2, -7, 2, 2});
  dst.SetVecSize(10);
  MovingMedianSmooth(&src, 1, 10, &dst, 3);
  const double median[] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2};
  for (int32_t i = 1; i <= 10; ++i) EXPECT_EQ(dst.Elem(i), median[i - 1]) << i;
  // Triangle of window 5: weights 1, 2, 3, 2, 1 over 9.
  Load(src, {0, 0, 9, 0, 0, 0, 0});
  dst.SetVecSize(7);
  WeightedAverageSmooth(&src, 1, 7, &dst, 5);
  EXPECT_DOUBLE_EQ(dst.Elem(3), 3.0);
  EXPECT_DOUBLE_EQ(dst.Elem(4), 2.0);
  EXPECT_DOUBLE_EQ(dst.Elem(5), 1.0);
  // In place: the whole range is read before the first write.
  Load(src, {1, 2, 3, 4, 5, 6, 7, 8});
  MovingAverageSmooth(&src, 1, 8, &src, 3);
  for (int32_t i = 2; i <= 7; ++i) EXPECT_DOUBLE_EQ(src.Elem(i), i);
}

// Published Savitzky-Golay tables (quadratic/cubic smoothing and second derivative).
TEST(SavitzkyGolay, PublishedTables) {
  const std::vector<int32_t> smooth[] = {{35, 17, 12, -3},
                                         {21, 7, 6, 3, -2},
                                         {231, 59, 54, 39, 14, -21},
                                         {429, 89, 84, 69, 44, 9, -36},
                                         {143, 25, 24, 21, 16, 9, 0, -11},
                                         {5175, 467, 462, 447, 422, 387, 342, 287, 222, 147, 62, -33, -138, -253}};
  const int32_t smoothRows[] = {0, 1, 2, 3, 4, 10};
  for (size_t k = 0; k < 6; ++k)
    for (size_t j = 0; j < smooth[k].size(); ++j) EXPECT_EQ(GolayPoly[smoothRows[k]][j], smooth[k][j]) << k;
  const std::vector<int32_t> second[] = {{7, -2, -1, 2},
                                         {42, -4, -3, 0, 5},
                                         {462, -20, -17, -8, 7, 28},
                                         {429, -10, -9, -6, -1, 6, 15},
                                         {1001, -14, -13, -10, -5, 2, 11, 22}};
  for (size_t k = 0; k < 5; ++k)
    for (size_t j = 0; j < second[k].size(); ++j) EXPECT_EQ(Golay2ndDeriv[k][j], second[k][j]) << k;
  // Every row: smoothing weights sum to the normaliser, second-derivative weights to 0
  // with Σ j²·c_j = 2·normaliser; zero beyond the half window.
  for (int32_t r = 0; r < 11; ++r) {
    const int32_t h = r + 2;
    int64_t sp = GolayPoly[r][1], sd = Golay2ndDeriv[r][1], m2 = 0;
    for (int32_t j = 1; j <= 12; ++j) {
      if (j > h) {
        EXPECT_EQ(GolayPoly[r][j + 1], 0);
        EXPECT_EQ(Golay2ndDeriv[r][j + 1], 0);
        continue;
      }
      sp += 2 * GolayPoly[r][j + 1];
      sd += 2 * Golay2ndDeriv[r][j + 1];
      m2 += 2 * int64_t{j} * j * Golay2ndDeriv[r][j + 1];
    }
    EXPECT_EQ(sp, GolayPoly[r][0]) << r;
    EXPECT_EQ(sd, 0) << r;
    EXPECT_EQ(m2, 2 * Golay2ndDeriv[r][0]) << r;
  }
}

TEST(SavitzkyGolay, ExactForPolynomials) {
  const int32_t n = 40;
  std::vector<double> quad(n), cubic(n), line(n), sq(n);
  for (int32_t i = 1; i <= n; ++i) {
    quad[i - 1] = 0.5 * i * i - 3 * i + 2;
    cubic[i - 1] = 0.01 * i * i * i - 0.2 * i * i + i;
    line[i - 1] = 3.0 * i;
    sq[i - 1] = double(i) * i;
  }
  TVector src, dst;
  dst.SetVecSize(n);
  for (int32_t w = 5; w <= 25; w += 2) {
    const int32_t h = (w - 1) / 2;
    for (const auto* data : {&quad, &cubic}) {
      Load(src, *data);
      PolynomialSmooth(&src, 1, n, &dst, w);
      for (int32_t i = h + 1; i <= n - h; ++i) EXPECT_NEAR(dst.Elem(i), (*data)[i - 1], 1e-11) << w << " " << i;
    }
    Load(src, sq);
    SecondDeriv(&src, 1, n, &dst, w);
    for (int32_t i = h + 1; i <= n - h; ++i) EXPECT_NEAR(dst.Elem(i), 2.0, 1e-11) << w;
    Load(src, line);
    FirstDeriv(&src, 1, n, &dst, w);
    for (int32_t i = h + 1; i <= n - h; ++i) EXPECT_NEAR(dst.Elem(i), 3.0, 1e-12) << w;
    EXPECT_EQ(dst.Elem(1), dst.Elem(h + 1));
    EXPECT_EQ(dst.Elem(n), dst.Elem(n - h));
  }
}

TEST(SincKernels, DesignRules) {
  TDoubleArray lp, hp, bs, bp, zero;
  CalcSincLPKernel(31, 0.0, 1, zero);
  ASSERT_EQ(zero.size(), 31u);
  for (double v : zero) EXPECT_EQ(v, 0.0);
  for (int32_t window : {0, 1, 2}) {
    CalcSincLPKernel(31, 0.1, window, lp);
    CalcSincHPKernel(31, 0.1, window, hp);
    double sl = 0, sh = 0;
    for (size_t i = 0; i < 31; ++i) {
      sl += lp[i];
      sh += hp[i];
      EXPECT_NEAR(lp[i], lp[30 - i], 1e-16);  // symmetric about the centre
      EXPECT_EQ(hp[i], i == 15 ? 1.0 - lp[i] : -lp[i]);
    }
    EXPECT_NEAR(sl, 1.0, 1e-14);
    EXPECT_NEAR(sh, 0.0, 1e-14);
  }
  // Band-stop: low-pass of the smaller frequency plus high-pass of the larger, in either order.
  CalcSincBSKernel(21, 0.3, 0.1, 2, bs);
  CalcSincBPKernel(21, 0.1, 0.3, 2, bp);
  CalcSincLPKernel(21, 0.1, 2, lp);
  CalcSincHPKernel(21, 0.3, 2, hp);
  for (size_t i = 0; i < 21; ++i) {
    EXPECT_EQ(bs[i], lp[i] + hp[i]);
    EXPECT_EQ(bp[i], i == 10 ? 1.0 - bs[i] : -bs[i]);
  }
  // Frequencies beyond 0..0.5 are clamped; no weights for a count below 1.
  TDoubleArray a, b;
  CalcSincLPKernel(11, 0.9, 1, a);
  CalcSincLPKernel(11, 0.5, 1, b);
  EXPECT_EQ(a, b);
  CalcSincLPKernel(-3, 0.2, 1, a);
  EXPECT_TRUE(a.empty());
}

TEST(SincKernels, VectorAndArrayFormsAgree) {
  TVector v;
  TDoubleArray a;
  CalcSincLPKernel(15, 0.2, 1, &v);
  CalcSincLPKernel(15, 0.2, 1, a);
  ASSERT_EQ(v.NrOfElem(), 15);
  for (int32_t i = 1; i <= 15; ++i) EXPECT_EQ(v.Elem(i), a[i - 1]);
  CalcSincBPKernel(15, 0.1, 0.2, 0, &v);
  CalcSincBPKernel(15, 0.1, 0.2, 0, a);
  for (int32_t i = 1; i <= 15; ++i) EXPECT_EQ(v.Elem(i), a[i - 1]);
  CalcSincHPKernel(15, 0.2, 2, &v);
  CalcSincHPKernel(15, 0.2, 2, a);
  for (int32_t i = 1; i <= 15; ++i) EXPECT_EQ(v.Elem(i), a[i - 1]);
  CalcSincBSKernel(15, 0.1, 0.2, 1, &v);
  CalcSincBSKernel(15, 0.1, 0.2, 1, a);
  for (int32_t i = 1; i <= 15; ++i) EXPECT_EQ(v.Elem(i), a[i - 1]);
  EXPECT_EQ(MessageOf([] { CalcSincLPKernel(5, 0.1, 1, static_cast<TVector*>(nullptr)); }),
            "CalcSincLPKernel: missing argument");
}

TEST(MovingKernel, EdgesAndMessages) {
  TVector src, dst, kernel;
  Load(src, {1, 2, 3, 4, 5, 6});
  Load(kernel, {1, 10, 100});  // h = 1: x(i − 1)·1 + x(i)·10 + x(i + 1)·100
  MovingKernelFilter(&src, 2, 5, &dst, &kernel);
  EXPECT_EQ(dst.NrOfElem(), 6);
  EXPECT_EQ(dst.Elem(1), 2 + 20 + 300);  // x(1) clamps to the range's first sample 2
  EXPECT_EQ(dst.Elem(2), 2 + 30 + 400);
  EXPECT_EQ(dst.Elem(4), 4 + 50 + 500);  // x(6) clamps to 5
  EXPECT_EQ(dst.Elem(5), 0.0);
  EXPECT_EQ(MessageOf([&] { MovingKernelFilter(&src, 1, 6, &dst, nullptr); }),
            "MovingKernelfilter: SourceVec, DestVec and/or FilterKernel is undefined");
  EXPECT_EQ(MessageOf([&] { MovingKernelFilter(&src, 4, 6, &dst, &kernel); }),
            "MovingKernelfilter: specified range for smoothing is smaller than the length of the kernel");
}

// Windowed-sinc filters by their response to pure tones.
TEST(MovingKernel, ToneResponse) {
  const int32_t n = 600;
  TVector kernel, src, dst;
  struct Case {
    int kind;  // 0 LP, 1 HP, 2 BP, 3 BS
    double tone;
    bool passes;
  } cases[] = {{0, 0.02, true},  {0, 0.25, false}, {1, 0.02, false}, {1, 0.35, true}, {2, 0.2, true},
               {2, 0.03, false}, {2, 0.4, false},  {3, 0.2, false},  {3, 0.03, true}, {3, 0.4, true}};
  for (const Case& c : cases) {
    switch (c.kind) {
      case 0:
        CalcSincLPKernel(101, 0.1, 2, &kernel);
        break;
      case 1:
        CalcSincHPKernel(101, 0.2, 2, &kernel);
        break;
      case 2:
        CalcSincBPKernel(101, 0.15, 0.25, 2, &kernel);
        break;
      default:
        CalcSincBSKernel(101, 0.15, 0.25, 2, &kernel);
        break;
    }
    Load(src, Tone(n, c.tone));
    MovingKernelFilter(&src, 1, n, &dst, &kernel);
    const double peak = Peak(dst, 100, n - 100);
    if (c.passes)
      EXPECT_NEAR(peak, Peak(src, 100, n - 100), 0.01) << c.kind << " " << c.tone;  // sampled peaks
    else
      EXPECT_LT(peak, 0.01) << c.kind << " " << c.tone;
  }
}

namespace {

// |H(e^{2πif})| of y_k = a0·x_k + Σ a_i x_{k−i} + Σ b_i y_{k−i}.
double Response(double a0, const TMatrix& c, double f) {
  const std::complex<double> z1 = std::polar(1.0, -2 * kPi * f);
  std::complex<double> num = a0, den = 1.0, zi = 1.0;
  for (int32_t i = 1; i <= c.NrOfRows(); ++i) {
    zi *= z1;
    num += c.GetVal(1, i) * zi;
    den -= c.GetVal(2, i) * zi;
  }
  return std::abs(num / den);
}

}  // namespace

TEST(Chebyshev, CoefficientChecks) {
  TMatrix m;
  double a0 = 0;
  EXPECT_EQ(MessageOf([&] { CalcChebFilterCoeffs(3, false, 0.1, 0.5, a0, &m); }),
            "CalcChebFilterCoeffs: NPoles must be even");
  EXPECT_EQ(MessageOf([&] { CalcChebFilterCoeffs(4, false, 0.9, 30, a0, &m); }),
            "CalcChebFilterCoeffs: invalid Ripple value");
  EXPECT_EQ(MessageOf([&] { CalcChebFilterCoeffs(4, false, 0.9, -1, a0, &m); }),
            "CalcChebFilterCoeffs: invalid Ripple value");
  EXPECT_EQ(MessageOf([&] { CalcChebFilterCoeffs(4, false, 0.6, 0.5, a0, &m); }),
            "CalcChebFilterCoeffs: invalid cutoff frequency");
  EXPECT_EQ(MessageOf([&] { CalcChebFilterCoeffs(22, false, 0.1, 0.5, a0, &m); }),
            "CalcChebFilterCoeffs: NPoles must not exceed 20");
  EXPECT_EQ(MessageOf([&] { CalcChebFilterCoeffs(4, false, 0.1, 0.5, a0, nullptr); }),
            "CalcChebFilterCoeffs: missing argument");
  EXPECT_EQ(a0, 0.0);
  CalcChebFilterCoeffs(20, false, 0.2, 0.0, a0, &m);
  EXPECT_EQ(m.NrOfColumns(), 2);
  EXPECT_EQ(m.NrOfRows(), 20);
}

TEST(Chebyshev, ButterworthAndChebyshevResponses) {
  for (int32_t poles : {2, 4, 6, 8}) {
    for (double fc : {0.05, 0.1, 0.25, 0.4}) {
      TMatrix m;
      double a0 = 0;
      CalcChebFilterCoeffs(poles, false, fc, 0.0, a0, &m);
      double sa = a0, sb = 0;
      for (int32_t i = 1; i <= poles; ++i) {
        sa += m.GetVal(1, i);
        sb += m.GetVal(2, i);
      }
      EXPECT_NEAR(sa / (1 - sb), 1.0, 1e-9) << poles << " " << fc;
      // Butterworth: −3 dB at the cut-off, flat below, falling above.
      EXPECT_NEAR(Response(a0, m, fc), std::sqrt(0.5), 1e-6) << poles << " " << fc;
      EXPECT_LT(Response(a0, m, std::min(0.5, fc * 1.5)), std::sqrt(0.5));
      CalcChebFilterCoeffs(poles, true, fc, 0.0, a0, &m);
      EXPECT_NEAR(Response(a0, m, 0.5), 1.0, 1e-9);
      EXPECT_NEAR(Response(a0, m, fc), std::sqrt(0.5), 1e-6) << poles << " " << fc;
      EXPECT_LT(Response(a0, m, fc / 2), 0.5);
      // Chebyshev, 5 % ripple: from 4 poles on, the pass band stays within the ripple of
      // unity gain up to 0.8 of the cut-off (the cut-off itself lies lower on the edge).
      CalcChebFilterCoeffs(poles, false, fc, 5.0, a0, &m);
      EXPECT_NEAR(Response(a0, m, 0), 1.0, 1e-8);  // rounded evaluation; exact gain below
      for (double f = 0; poles >= 4 && f < fc * 0.8; f += fc / 40) {
        const double r = Response(a0, m, f);
        EXPECT_GT(r, 0.95 - 1e-6) << poles << " " << fc << " " << f;
        EXPECT_LT(r, 1.0 / 0.95 + 1e-6) << poles << " " << fc << " " << f;
      }
    }
  }
}

TEST(Chebyshev, UnstableDesignsAreRefused) {
  // Poles of the computed coefficients outside the unit circle (their largest moduli,
  // from the stored coefficients: 1.014, 1.078 and 1.210), and the ends of the frequency
  // range, where poles lie on it.
  struct {
    int32_t poles;
    bool highPass;
    double fc, ripple;
  } cases[] = {{12, false, 0.01, 0}, {16, false, 0.02, 0}, {20, false, 0.05, 0.5},
               {16, true, 0.02, 0},  {4, false, 0.0, 0},   {4, false, 0.5, 0}};
  for (const auto& c : cases) {
    TMatrix m;
    m.Resize(3, 3);
    double a0 = -7;
    EXPECT_EQ(MessageOf([&] { CalcChebFilterCoeffs(c.poles, c.highPass, c.fc, c.ripple, a0, &m); }),
              "CalcChebFilterCoeffs: the filter would be unstable")
        << c.poles << " " << c.fc << " " << c.ripple;
    EXPECT_EQ(a0, -7);
    EXPECT_EQ(m.NrOfRows(), 3);
  }
}

TEST(Chebyshev, AcceptedDesignsFilterWithoutGrowing) {
  // Every design that is not refused keeps a long signal bounded, at the limits as well.
  const int32_t n = 4000;
  std::vector<double> x = Tone(n, 0.0037), high = Tone(n, 0.31);
  for (size_t i = 0; i < x.size(); ++i) x[i] += high[i];
  TVector src, dst;
  Load(src, x);
  int accepted = 0;
  for (int32_t poles : {8, 12, 16, 20})
    for (double fc : {0.005, 0.01, 0.02, 0.03, 0.05, 0.1, 0.3, 0.45})
      for (double ripple : {0.0, 0.5, 5.0})
        for (bool highPass : {false, true}) {
          TMatrix m;
          double a0 = 0;
          try {
            CalcChebFilterCoeffs(poles, highPass, fc, ripple, a0, &m);
          } catch (const EQELMath2Error&) {
            continue;
          }
          ++accepted;
          dst.SetVecSize(n);
          ChebychevFilter(&src, 1, n, &dst, a0, &m);
          EXPECT_LT(Peak(dst, 1, n), 10.0) << poles << " " << fc << " " << ripple << " " << highPass;
        }
  EXPECT_GT(accepted, 100);
}

TEST(Chebyshev, ZeroPhaseToneResponse) {
  TMatrix m;
  double a0 = 0;
  CalcChebFilterCoeffs(6, false, 0.1, 0.5, a0, &m);
  const int32_t n = 800;
  TVector src, dst;
  for (auto [tone, pass] : {std::pair{0.02, true}, std::pair{0.3, false}}) {
    Load(src, Tone(n, tone));
    dst.SetVecSize(n);
    ChebychevFilter(&src, 1, n, &dst, a0, &m);
    if (pass) {
      // No phase shift: the output follows the input sample by sample.
      for (int32_t i = 200; i <= 600; ++i) EXPECT_NEAR(dst.Elem(i), src.Elem(i), 0.02) << i;
    } else {
      EXPECT_LT(Peak(dst, 200, 600), 1e-3);
    }
  }
  // first > 1 (and reversed bounds): only the elements of the range are written.
  dst.SetVecSize(n);
  dst.Fill(-5.0);
  ChebychevFilter(&src, 300, 100, &dst, a0, &m);
  EXPECT_EQ(dst.Elem(99), -5.0);
  EXPECT_NE(dst.Elem(100), -5.0);
  EXPECT_NE(dst.Elem(300), -5.0);
  EXPECT_EQ(dst.Elem(301), -5.0);
  // Bounds beyond the source are clamped into it; nothing is read outside.
  ChebychevFilter(&src, -50, 5000, &dst, a0, &m);
  EXPECT_TRUE(std::isfinite(dst.Elem(n)));
  EXPECT_EQ(MessageOf([&] { ChebychevFilter(&src, 1, n, nullptr, a0, &m); }),
            "ChebychevFilter: SourceVec, DestVec and/or coefficient matrix is undefined");
  EXPECT_EQ(MessageOf([&] { ChebychevFilter(&src, 1, n, &dst, a0, nullptr); }),
            "ChebychevFilter: SourceVec, DestVec and/or coefficient matrix is undefined");
}

namespace {

using boost::multiprecision::cpp_int;
using boost::multiprecision::cpp_rational;

// A double as the dyadic rational it is.
cpp_rational Exact(double x) {
  int e = 0;
  const double f = std::frexp(x, &e);
  const cpp_int m = static_cast<int64_t>(std::ldexp(f, 53));
  e -= 53;
  return e >= 0 ? cpp_rational(m << e) : cpp_rational(m, cpp_int(1) << -e);
}

// Whether every root of z^n - b_1 z^(n-1) - ... - b_n lies strictly inside the unit circle,
// decided exactly by the Schur-Cohn step-down on an integer multiple of the polynomial:
// p -> (lead·p(z) - p(0)·z^m p(1/z)) / z keeps the roots inside while |p(0)| < lead. A row is
// divided by the leading coefficient two rows up only where that leaves no remainder, so
// the roots never depend on the division.
bool PolesInsideUnitCircle(const std::vector<double>& b) {
  const size_t n = b.size();
  std::vector<cpp_rational> r(n + 1);
  r[n] = 1;
  cpp_int scale = 1;
  for (size_t i = 0; i < n; ++i) {
    r[n - 1 - i] = -Exact(b[i]);
    scale = std::max(scale, boost::multiprecision::denominator(r[n - 1 - i]));  // powers of 2
  }
  std::vector<cpp_int> c(n + 1);
  for (size_t j = 0; j <= n; ++j) c[j] = boost::multiprecision::numerator(cpp_rational(r[j] * scale));
  cpp_int older = 0, q, rem;
  for (size_t m = n; m >= 1; --m) {
    if (abs(c[0]) >= c[m]) return false;
    std::vector<cpp_int> next(m);
    for (size_t i = 0; i < m; ++i) next[i] = c[m] * c[i + 1] - c[0] * c[m - 1 - i];
    bool exact = older > 0;
    for (size_t i = 0; i < m && exact; ++i) {
      divide_qr(next[i], older, q, rem);
      exact = rem == 0;
    }
    if (exact)
      for (cpp_int& x : next) x /= older;
    older = c[m];
    c = std::move(next);
  }
  return true;
}

// The b's of the cascade design, written out from its steps: poles on the Butterworth circle
// (warped onto the Chebyshev ellipse), each pair through the bilinear transform, moved to the
// cut-off and multiplied into the polynomial in double precision.
std::vector<double> CascadeB(int32_t np, bool highPass, double fc, double pr) {
  std::vector<double> B(23, 0.0);
  B[2] = 1;
  for (int32_t p = 1; p <= np / 2; ++p) {
    double rp = -std::cos(kPi / (2.0 * np) + (p - 1) * kPi / np);
    double ip = std::sin(kPi / (2.0 * np) + (p - 1) * kPi / np);
    if (pr != 0) {
      const double es = std::sqrt((100.0 / (100.0 - pr)) * (100.0 / (100.0 - pr)) - 1.0);
      const double vx = std::log(1.0 / es + std::sqrt(1.0 / (es * es) + 1.0)) / np;
      double kx = std::log(1.0 / es + std::sqrt(1.0 / (es * es) - 1.0)) / np;
      kx = (std::exp(kx) + std::exp(-kx)) / 2.0;
      rp = rp * ((std::exp(vx) - std::exp(-vx)) / 2.0) / kx;
      ip = ip * ((std::exp(vx) + std::exp(-vx)) / 2.0) / kx;
    }
    const double t = 2.0 * std::tan(0.5), w = 2.0 * kPi * fc, m = rp * rp + ip * ip;
    double d = 4.0 - 4.0 * rp * t + m * t * t;
    const double y1 = (8.0 - 2.0 * m * t * t) / d, y2 = (-4.0 - 4.0 * rp * t - m * t * t) / d;
    const double k = highPass ? -std::cos(w / 2.0 + 0.5) / std::cos(w / 2.0 - 0.5)
                              : std::sin(0.5 - w / 2.0) / std::sin(0.5 + w / 2.0);
    d = 1.0 + y1 * k - y2 * k * k;
    double b1 = (2.0 * k + y1 + y1 * k * k - 2.0 * y2 * k) / d;
    const double b2 = (-k * k - y1 * k + y2) / d;
    if (highPass) b1 = -b1;
    const std::vector<double> TB = B;
    for (size_t i = 2; i < 23; ++i) B[i] = TB[i] - b1 * TB[i - 1] - b2 * TB[i - 2];
  }
  std::vector<double> b;
  for (int32_t i = 1; i <= np; ++i) b.push_back(-B[static_cast<size_t>(i) + 2]);
  return b;
}

struct TDesign {
  bool Accepted = false;
  double a0 = 0;
  std::vector<double> a, b;  // 1-based in the matrix, 0-based here
};

TDesign Design(int32_t poles, bool highPass, double fc, double ripple) {
  TDesign d;
  TMatrix m;
  try {
    CalcChebFilterCoeffs(poles, highPass, fc, ripple, d.a0, &m);
  } catch (const EQELMath2Error&) {
    return d;
  }
  d.Accepted = true;
  for (int32_t i = 1; i <= poles; ++i) {
    d.a.push_back(m.GetVal(1, i));
    d.b.push_back(m.GetVal(2, i));
  }
  return d;
}

// |gain - 1| of the returned coefficients, exactly: (a0 + sum a_i s_i) / (1 - sum b_i s_i)
// in the pass band, s_i = 1 at zero frequency (low-pass), (-1)^i at Nyquist (high-pass).
double GainError(const TDesign& d, bool highPass) {
  cpp_rational num = Exact(d.a0), den = 1;
  for (size_t i = 0; i < d.b.size(); ++i) {
    const int sign = highPass && (i + 1) % 2 ? -1 : 1;
    num += sign * Exact(d.a[i]);
    den -= sign * Exact(d.b[i]);
  }
  return std::fabs(static_cast<double>(cpp_rational((num - den) / den)));
}

}  // namespace

// Every design is judged on the coefficients it returns, exactly: accepted designs are
// stable with unit pass-band gain, and only unstable ones are refused.
TEST(Chebyshev, DesignsJudgedExactly) {
  const double cutoffs[] = {0.0,  0.0005, 0.001, 0.002, 0.003, 0.005, 0.0075, 0.01,  0.015,
                            0.02, 0.025,  0.03,  0.04,  0.05,  0.075, 0.1,    0.125, 0.15,
                            0.2,  0.25,   0.3,   0.35,  0.4,   0.45,  0.49,   0.499, 0.5};
  int accepted = 0, refused = 0;
  for (int32_t poles = 2; poles <= 20; poles += 2)
    for (bool highPass : {false, true})
      for (double fc : cutoffs)
        for (double ripple : {0.0, 0.5, 5.0, 20.0}) {
          const TDesign d = Design(poles, highPass, fc, ripple);
          const std::vector<double> b = CascadeB(poles, highPass, fc, ripple);
          const bool stable = PolesInsideUnitCircle(b);
          const std::string what = std::to_string(poles) + (highPass ? " high-pass " : " low-pass ") +
                                   std::to_string(fc) + " " + std::to_string(ripple);
          if (d.Accepted) {
            ++accepted;
            EXPECT_EQ(d.b, b) << what;  // bit for bit: stored designs do not move
            EXPECT_TRUE(stable) << what;
            EXPECT_LT(GainError(d, highPass), 1e-12) << what;
          } else {
            ++refused;
            // A high-pass at Nyquist has no pass band left: every a is 0.
            EXPECT_TRUE(!stable || (highPass && fc == 0.5)) << what;
          }
        }
  RecordProperty("accepted", accepted);
  RecordProperty("refused", refused);
}

// Designs at the edge of stability, judged on what is returned.
TEST(Chebyshev, DesignsNearTheLimit) {
  struct {
    int32_t poles;
    bool highPass;
    double fc, ripple;
    bool accepted;
  } cases[] = {
      {16, true, 0.03, 0.5, false},  // a pole at modulus 1.00005: growing output
      {6, false, 0.001, 0.0, true},  // poles at modulus 0.9983: stable
      {8, false, 0.003, 0.0, true}, {14, false, 0.02, 0.0, true},  {10, false, 0.01, 0.5, true},
      {16, false, 0.03, 0.0, true},  // 1 - sum b = 1.3e-12 with b up to 4775: in doubles, 20 % off
      {16, false, 0.05, 0.5, true}, {12, false, 0.01, 0.0, false}, {20, false, 0.05, 0.5, false},
  };
  for (const auto& c : cases) {
    const TDesign d = Design(c.poles, c.highPass, c.fc, c.ripple);
    const std::string what = std::to_string(c.poles) + " " + std::to_string(c.fc) + " " + std::to_string(c.ripple);
    ASSERT_EQ(d.Accepted, c.accepted) << what;
    EXPECT_EQ(PolesInsideUnitCircle(CascadeB(c.poles, c.highPass, c.fc, c.ripple)), c.accepted) << what;
    if (d.Accepted) {
      EXPECT_LT(GainError(d, c.highPass), 1e-12) << what;
    }
  }
}
