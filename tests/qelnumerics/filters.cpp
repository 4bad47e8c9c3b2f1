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
  // Below 2 there is no section to design; 1 and -1 are odd as well, but the count is the fault.
  for (int32_t poles : {-2, -1, 0, 1})
    EXPECT_EQ(MessageOf([&] { CalcChebFilterCoeffs(poles, false, 0.1, 0.5, a0, &m); }),
              "CalcChebFilterCoeffs: NPoles must be at least 2")
        << poles;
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

const std::string kNotHeld = "CalcChebFilterCoeffs: the design cannot be held by one recursion in double precision";
const std::string kUnstable = "CalcChebFilterCoeffs: the filter would be unstable";

TEST(Chebyshev, RefusedDesigns) {
  struct {
    int32_t poles;
    bool highPass;
    double fc, ripple;
    const std::string& message;
  } cases[] = {
      // Stable, but far from the design: at half the cut-off 0.047 is passed, not 1; the
      // cut-off amplified 15.2 and 7.04 times.
      {8, false, 0.003, 0, kNotHeld},
      {14, false, 0.48, 5, kNotHeld},
      {8, true, 0.002, 0.5, kNotHeld},
      // Every a_i rounds to 0, and 1 - b_1 - b_2 to 0: the poles land on z = 1.
      {2, false, 1e-9, 0, kNotHeld},
      // Roundings move poles out of the circle (largest moduli 1.014, 1.078, 1.210).
      {12, false, 0.01, 0, kNotHeld},
      {16, false, 0.02, 0, kNotHeld},
      {20, false, 0.05, 0.5, kNotHeld},
      {16, true, 0.02, 0, kNotHeld},
      // At the ends of the range the design's own poles lie on the circle; a 2-pole low-pass
      // at 0.5, kept inside by rounding, has lost the design's response at its cut-off.
      {4, false, 0.0, 0, kUnstable},
      {4, false, 0.5, 0, kUnstable},
      {2, false, 0.5, 0, kUnstable},
      {2, true, 0.5, 0, kUnstable},
      {6, true, 0.0, 5, kUnstable},
  };
  for (const auto& c : cases) {
    TMatrix m;
    m.Resize(3, 3);
    double a0 = -7;
    EXPECT_EQ(MessageOf([&] { CalcChebFilterCoeffs(c.poles, c.highPass, c.fc, c.ripple, a0, &m); }), c.message)
        << c.poles << " " << c.highPass << " " << c.fc << " " << c.ripple;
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

// One two-pole section of the design, written out from its steps: a pole on the
// Butterworth circle (warped onto the Chebyshev ellipse), through the bilinear transform,
// moved to the cut-off.
template <class F>
struct TSectionOf {
  F a0, a1, a2, b1, b2;
};

template <class F>
TSectionOf<F> SectionOf(int32_t p, int32_t np, bool highPass, double fc, double pr) {
  const F pi = std::numbers::pi_v<F>;
  F rp = -std::cos(pi / (2 * np) + (p - 1) * pi / np);
  F ip = std::sin(pi / (2 * np) + (p - 1) * pi / np);
  if (pr != 0) {
    const F es = std::sqrt((100 / (100 - F(pr))) * (100 / (100 - F(pr))) - 1);
    const F vx = std::log(1 / es + std::sqrt(1 / (es * es) + 1)) / np;
    F kx = std::log(1 / es + std::sqrt(1 / (es * es) - 1)) / np;
    kx = (std::exp(kx) + std::exp(-kx)) / 2;
    rp = rp * ((std::exp(vx) - std::exp(-vx)) / 2) / kx;
    ip = ip * ((std::exp(vx) + std::exp(-vx)) / 2) / kx;
  }
  const F t = 2 * std::tan(F(0.5)), w = 2 * pi * F(fc), m = rp * rp + ip * ip;
  F d = 4 - 4 * rp * t + m * t * t;
  const F x0 = t * t / d, x1 = 2 * t * t / d, x2 = t * t / d;
  const F y1 = (8 - 2 * m * t * t) / d, y2 = (-4 - 4 * rp * t - m * t * t) / d;
  const F half = 0.5;
  const F k =
      highPass ? -std::cos(w / 2 + half) / std::cos(w / 2 - half) : std::sin(half - w / 2) / std::sin(half + w / 2);
  d = 1 + y1 * k - y2 * k * k;
  TSectionOf<F> s{(x0 - x1 * k + x2 * k * k) / d, (-2 * x0 * k + x1 + x1 * k * k - 2 * x2 * k) / d,
                  (x0 * k * k - x1 * k + x2) / d, (2 * k + y1 + y1 * k * k - 2 * y2 * k) / d,
                  (-k * k - y1 * k + y2) / d};
  if (highPass) {
    s.a1 = -s.a1;
    s.b1 = -s.b1;
  }
  return s;
}

// The cascade multiplied out in double precision: A (a0 first, before the gain is set) and the b's.
struct TExpanded {
  std::vector<double> A, b;
};

TExpanded Cascade(int32_t np, bool highPass, double fc, double pr) {
  std::vector<double> A(23, 0.0), B(23, 0.0);
  A[2] = B[2] = 1;
  for (int32_t p = 1; p <= np / 2; ++p) {
    const TSectionOf<double> s = SectionOf<double>(p, np, highPass, fc, pr);
    const std::vector<double> TA = A, TB = B;
    for (size_t i = 2; i < 23; ++i) {
      A[i] = s.a0 * TA[i] + s.a1 * TA[i - 1] + s.a2 * TA[i - 2];
      B[i] = TB[i] - s.b1 * TB[i - 1] - s.b2 * TB[i - 2];
    }
  }
  TExpanded e;
  for (int32_t i = 0; i <= np; ++i) e.A.push_back(A[static_cast<size_t>(i) + 2]);
  for (int32_t i = 1; i <= np; ++i) e.b.push_back(-B[static_cast<size_t>(i) + 2]);
  return e;
}

std::vector<double> CascadeB(int32_t np, bool highPass, double fc, double pr) {
  return Cascade(np, highPass, fc, pr).b;
}

struct TDesign {
  bool Accepted = false;
  std::string Message;
  double a0 = 0;
  std::vector<double> a, b;  // 1-based in the matrix, 0-based here
};

TDesign Design(int32_t poles, bool highPass, double fc, double ripple) {
  TDesign d;
  TMatrix m;
  try {
    CalcChebFilterCoeffs(poles, highPass, fc, ripple, d.a0, &m);
  } catch (const EQELMath2Error& e) {
    d.Message = e.what();
    return d;
  }
  d.Accepted = true;
  for (int32_t i = 1; i <= poles; ++i) {
    d.a.push_back(m.GetVal(1, i));
    d.b.push_back(m.GetVal(2, i));
  }
  return d;
}

// What a single recursion of the cascade would be: its a's scaled, exactly, to unit gain at
// the pass band's reference point and rounded once (the routine may differ by an ulp).
TDesign WouldBe(int32_t np, bool highPass, double fc, double pr) {
  const TExpanded e = Cascade(np, highPass, fc, pr);
  cpp_rational num = 0, den = 1;
  for (int32_t i = 0; i <= np; ++i) num += (highPass && i % 2 ? -1 : 1) * Exact(e.A[static_cast<size_t>(i)]);
  for (int32_t i = 1; i <= np; ++i) den -= (highPass && i % 2 ? -1 : 1) * Exact(e.b[static_cast<size_t>(i) - 1]);
  TDesign d;
  d.b = e.b;
  for (int32_t i = 0; i <= np; ++i) {
    const double a = static_cast<double>(cpp_rational(Exact(e.A[static_cast<size_t>(i)]) * den / num));
    if (i == 0)
      d.a0 = a;
    else
      d.a.push_back(a);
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

using LD = long double;

// e^(-2 pi i f), exact at the reference points 0 and 1/2.
std::complex<LD> UnitRoot(LD f) {
  if (f == 0.5L) return -1.0L;
  return std::polar(1.0L, -2 * std::numbers::pi_v<LD> * f);
}

// The design's two-pole sections in extended precision.
std::vector<TSectionOf<LD>> SectionsOf(int32_t np, bool highPass, double fc, double pr) {
  std::vector<TSectionOf<LD>> sections;
  for (int32_t p = 1; p <= np / 2; ++p) sections.push_back(SectionOf<LD>(p, np, highPass, fc, pr));
  return sections;
}

// |H(f)| of the design itself: its two-pole sections one after the other, normalised to 1
// at the pass band's reference point.
LD CascadeResponse(const std::vector<TSectionOf<LD>>& sections, bool highPass, LD f) {
  const std::complex<LD> z1 = UnitRoot(f), r1 = highPass ? -1.0L : 1.0L;
  LD g = 1;
  for (const TSectionOf<LD>& s : sections) {
    auto h = [&](std::complex<LD> z) { return (s.a0 + s.a1 * z + s.a2 * z * z) / (1.0L - s.b1 * z - s.b2 * z * z); };
    g *= std::abs(h(z1)) / std::abs(h(r1));
  }
  return g;
}

LD CascadeResponse(int32_t np, bool highPass, double fc, double pr, LD f) {
  return CascadeResponse(SectionsOf(np, highPass, fc, pr), highPass, f);
}

// |H(f)| of the one recursion y_k = a0 x_k + sum a_i x_(k-i) + sum b_i y_(k-i), in extended precision.
LD RecursionResponse(const TDesign& d, LD f) {
  const std::complex<LD> z1 = UnitRoot(f);
  std::complex<LD> num = 0, den = 0;
  for (size_t i = d.b.size(); i >= 1; --i) {
    num = num * z1 + static_cast<LD>(d.a[i - 1]);
    den = den * z1 - static_cast<LD>(d.b[i - 1]);
  }
  return std::abs((num * z1 + static_cast<LD>(d.a0)) / (den * z1 + 1.0L));
}

// The largest relative departure of the recursion's magnitude from the design's, from the
// pass band's reference point to the cut-off: 65 points, evenly spaced in the analogue
// prototype's frequency.
double Departure(const TDesign& d, int32_t np, bool highPass, double fc, double pr) {
  const LD pi = std::numbers::pi_v<LD>, tanCut = std::tan(pi * fc);
  double worst = 0;
  for (int32_t j = 0; j <= 64; ++j) {
    const LD om = j / 64.0L;
    const LD f = highPass ? (j == 0 ? 0.5L : std::atan(tanCut / om) / pi) : std::atan(om * tanCut) / pi;
    const double dev =
        static_cast<double>(std::fabs(RecursionResponse(d, f) / CascadeResponse(np, highPass, fc, pr, f) - 1));
    if (!(dev <= worst)) worst = dev;
  }
  return worst;
}

// The worst miss, in dB, of the recursion's magnitude in the stop band (from the cut-off to
// the other end of the band): its distance from the design's where that lies above -60 dB,
// else how far it rises above -60 dB. Evenly spaced in the digital frequency.
double StopBandMiss(const TDesign& d, int32_t np, bool highPass, double fc, double pr) {
  const LD end = highPass ? 0.0L : 0.5L;
  const std::vector<TSectionOf<LD>> sections = SectionsOf(np, highPass, fc, pr);
  double worst = 0;
  for (int32_t j = 0; j <= 500; ++j) {
    const LD f = fc + (end - fc) * j / 500.0L;
    const LD design = 20 * std::log10(CascadeResponse(sections, highPass, f));
    const LD held = 20 * std::log10(RecursionResponse(d, f));
    const double miss = static_cast<double>(design > -60 ? std::fabs(held - design) : held + 60);
    if (!(miss <= worst)) worst = miss;
  }
  return worst;
}

std::string Named(int32_t poles, bool highPass, double fc, double ripple) {
  return std::to_string(poles) + (highPass ? " high-pass " : " low-pass ") + std::to_string(fc) + " " +
         std::to_string(ripple);
}

}  // namespace

// Every design is judged on the coefficients it returns, exactly: accepted designs are
// stable, with unit pass-band gain and the design's response; the refused ones lie at the
// ends of the range (the design's poles on the circle) or cannot be held by the recursion.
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
          const std::string what = Named(poles, highPass, fc, ripple);
          if (d.Accepted) {
            ++accepted;
            EXPECT_EQ(d.b, CascadeB(poles, highPass, fc, ripple)) << what;  // bit for bit: stored designs do not move
            EXPECT_TRUE(PolesInsideUnitCircle(d.b)) << what;
            EXPECT_LT(GainError(d, highPass), 1e-12) << what;
            // The routine holds the recursion to 1 % (1 dB in the stop band) on its own grid;
            // this one lies between.
            EXPECT_LT(Departure(d, poles, highPass, fc, ripple), 0.015) << what;
            EXPECT_LT(StopBandMiss(d, poles, highPass, fc, ripple), 1.2) << what;
          } else {
            ++refused;
            EXPECT_EQ(d.Message, fc == 0.0 || fc == 0.5 ? kUnstable : kNotHeld) << what;
          }
        }
  RecordProperty("accepted", accepted);
  RecordProperty("refused", refused);
}

// Designs on both sides of the limit, with what the one recursion would do: refused where it
// departs from the design (stable or not), accepted where it holds it.
TEST(Chebyshev, DesignsNearTheLimit) {
  struct {
    int32_t poles;
    bool highPass;
    double fc, ripple;
    bool stable, accepted;
  } cases[] = {
      {16, true, 0.03, 0.5, false, false},  // a pole at modulus 1.00005: growing output
      {12, false, 0.01, 0.0, false, false}, {20, false, 0.05, 0.5, false, false},
      {6, false, 0.001, 0.0, true, false},  // poles at modulus 0.9983: stable, yet off
      {8, false, 0.003, 0.0, true, false},  {14, false, 0.02, 0.0, true, false},
      {10, false, 0.01, 0.5, true, false},  {16, false, 0.03, 0.0, true, false},
      {16, false, 0.05, 0.5, true, false},  {8, true, 0.003, 0.5, true, false},
      {14, false, 0.48, 5.0, true, false},  {6, false, 0.002, 0.0, true, true},
      {8, true, 0.006, 0.5, true, true},    {14, false, 0.46, 5.0, true, true},
      {20, false, 0.12, 5.0, true, true},   {20, true, 0.39, 5.0, true, true},
      {2, false, 3e-8, 0.0, true, true},
  };
  for (const auto& c : cases) {
    const std::string what = Named(c.poles, c.highPass, c.fc, c.ripple);
    const TDesign d = Design(c.poles, c.highPass, c.fc, c.ripple);
    ASSERT_EQ(d.Accepted, c.accepted) << what << " " << d.Message;
    const TDesign would = d.Accepted ? d : WouldBe(c.poles, c.highPass, c.fc, c.ripple);
    EXPECT_EQ(PolesInsideUnitCircle(would.b), c.stable) << what;
    const double departure = Departure(would, c.poles, c.highPass, c.fc, c.ripple);
    if (d.Accepted) {
      EXPECT_LT(GainError(d, c.highPass), 1e-12) << what;
      EXPECT_LT(departure, 0.01) << what;
    } else {
      EXPECT_EQ(d.Message, kNotHeld) << what;
      if (c.stable) {
        EXPECT_GT(departure, 0.02) << what;
      }
    }
  }
}

// Ordinary designs come out as they always have, bit for bit.
TEST(Chebyshev, OrdinaryDesignsKeepTheirCoefficients) {
  struct {
    int32_t poles;
    bool highPass;
    double fc, ripple, a0;
    std::vector<double> a, b;
  } cases[] = {
      {2,
       false,
       0.1,
       0,
       0x1.144bfb34bd96ep-4,
       {0x1.144bfb34bd96ep-3, 0x1.144bfb34bd96ep-4},
       {0x1.249a5ec65fe09p+0, -0x1.a6b5764e3d192p-2}},
      {4,
       false,
       0.25,
       0.5,
       0x1.1f58ca308b53p-4,
       {0x1.1f58ca308b53p-2, 0x1.af052f48d0fc9p-2, 0x1.1f58ca308b53p-2, 0x1.1f58ca308b53p-4},
       {0x1.d10c0506606dfp-2, -0x1.7bc70fe1a7f4dp-1, 0x1.e393c92d89a49p-3, -0x1.22abca700a8abp-4}},
      {6,
       true,
       0.1,
       5,
       0x1.9cef095c15165p-3,
       {-0x1.35b347050fd0cp+0, 0x1.832018c653c5p+1, -0x1.021565d98d2e1p+2, 0x1.832018c653c5p+1, -0x1.35b347050fd0dp+0,
        0x1.9cef095c15168p-3},
       {0x1.6bea3c062aeap+1, -0x1.f9df9da3b87p+1, 0x1.8a03e07b60fcfp+1, -0x1.8172d306d5363p+0, 0x1.bacc07de3e324p-2,
        -0x1.7b70197bb42cbp-4}},
      {8,
       false,
       0.05,
       0,
       0x1.7a816a7ea5001p-23,
       {0x1.7a816a7ea5001p-20, 0x1.4b313d2ed0601p-18, 0x1.4b313d2ed06p-17, 0x1.9dfd8c7a8478p-17, 0x1.4b313d2ed05ffp-17,
        0x1.4b313d2ed05ffp-18, 0x1.7a816a7ea4fffp-20, 0x1.7a816a7ea4fffp-23},
       {0x1.98fbbba60462ap+2, -0x1.200162c54f01fp+4, 0x1.d2bcd2b2b7ceap+4, -0x1.dbb3b6bb4b6d4p+4, 0x1.381711563ec32p+4,
        -0x1.014fd6b3effbap+3, 0x1.e756d82dd3b94p+0, -0x1.95b57577e4685p-3}},
      {10,
       true,
       0.3,
       0.5,
       0x1.db2596b86dacbp-15,
       {-0x1.28f77e33448bep-11, 0x1.4e166df9ad1d7p-9, -0x1.bd733d4ce6d1dp-8, 0x1.85c4d5a349f7ap-7,
        -0x1.d3b9005d8bf5ep-7, 0x1.85c4d5a349f7ap-7, -0x1.bd733d4ce6d1dp-8, 0x1.4e166df9ad1d6p-9,
        -0x1.28f77e33448bep-11, 0x1.db2596b86dacbp-15},
       {-0x1.27e169885bed5p+2, -0x1.74463e0d4eee6p+3, -0x1.3acac03b218c9p+4, -0x1.84d372c71cde7p+4,
        -0x1.6a2a061990b8ap+4, -0x1.000f8cc8d3d7ep+4, -0x1.0ea2f91c40dbbp+3, -0x1.994eab5b3d3a8p+1,
        -0x1.914b306afee59p-1, -0x1.8695919e078edp-4}},
      {12,
       false,
       0.2,
       20,
       0x1.867b0555d8461p-19,
       {0x1.24dc440062349p-15, 0x1.92aedd8087084p-13, 0x1.4f91b895c5dc3p-11, 0x1.7983efa87e97cp-10,
        0x1.2e03262065462p-9, 0x1.605901d076273p-9, 0x1.2e03262065462p-9, 0x1.7983efa87e97bp-10, 0x1.4f91b895c5dc3p-11,
        0x1.92aedd8087084p-13, 0x1.24dc440062349p-15, 0x1.867b0555d8461p-19},
       {0x1.b0fea866b8011p+2, -0x1.7c8e3e28eb755p+4, 0x1.bff1e9c35a48bp+5, -0x1.84878d620363dp+6, 0x1.03c3e21c5b3a8p+7,
        -0x1.117237b45c33fp+7, 0x1.c7ca3c3d53e7p+6, -0x1.2a7860181844cp+6, 0x1.2c13d4a3fa309p+5, -0x1.b974617777a77p+3,
        0x1.adc388a313dfep+1, -0x1.a8a1b16583c03p-2}},
  };
  for (const auto& c : cases) {
    const TDesign d = Design(c.poles, c.highPass, c.fc, c.ripple);
    const std::string what = Named(c.poles, c.highPass, c.fc, c.ripple);
    ASSERT_TRUE(d.Accepted) << what << " " << d.Message;
    EXPECT_EQ(d.a0, c.a0) << what;
    EXPECT_EQ(d.a, c.a) << what;
    EXPECT_EQ(d.b, c.b) << what;
  }
}

// A sine in the pass band comes out of the zero-phase filter scaled by the square of the
// design's magnitude there: at half the cut-off for a low-pass, half-way from the cut-off to
// the Nyquist frequency for a high-pass.
TEST(Chebyshev, SineComesOutWithTheDesignedGain) {
  int tried = 0;
  for (int32_t poles : {2, 6, 10, 14, 20})
    for (double ripple : {0.0, 5.0})
      for (bool highPass : {false, true})
        for (double fc : {0.003, 0.03, 0.12, 0.3, 0.45, 0.49}) {
          TMatrix m;
          double a0 = 0;
          try {
            CalcChebFilterCoeffs(poles, highPass, fc, ripple, a0, &m);
          } catch (const EQELMath2Error&) {
            continue;
          }
          ++tried;
          const double f = highPass ? (fc + 0.5) / 2 : fc / 2;
          // Long enough for 40 periods, or 40 cut-off periods of settling at either end.
          const int32_t n = static_cast<int32_t>(std::clamp(40 / std::min(f, 0.5 - f), 2000.0, 40000.0));
          TVector src, dst;
          const std::vector<double> x = Tone(n, f);
          Load(src, x);
          dst.SetVecSize(n);
          ChebychevFilter(&src, 1, n, &dst, a0, &m);
          // The gain, fitted over the middle half, far from the ends' transients.
          double xy = 0, xx = 0;
          for (int32_t i = n / 4; i <= 3 * n / 4; ++i) {
            xy += x[static_cast<size_t>(i - 1)] * dst.Elem(i);
            xx += x[static_cast<size_t>(i - 1)] * x[static_cast<size_t>(i - 1)];
          }
          const double designed = std::pow(static_cast<double>(CascadeResponse(poles, highPass, fc, ripple, f)), 2);
          EXPECT_NEAR(xy / xx / designed, 1.0, 0.03) << Named(poles, highPass, fc, ripple) << " gain " << xy / xx;
        }
  EXPECT_GT(tried, 60);
}

// Where designs are refused, as the header states it: every design whose cut-off lies more
// than d from the nearer end is accepted, and one d/60 from it refused.
TEST(Chebyshev, RefusedOnlyNearTheEnds) {
  struct {
    int32_t poles;
    double plain, pass;  // d for a Butterworth or the stop band at the end; for a ripple with the pass band there
  } limits[] = {{2, 5.5e-7, 7.5e-8}, {4, 7.5e-4, 2.8e-4}, {6, 0.005, 0.003}, {8, 0.016, 0.012}, {10, 0.037, 0.028},
                {12, 0.06, 0.055},   {14, 0.06, 0.066},   {16, 0.078, 0.09}, {18, 0.086, 0.11}, {20, 0.092, 0.13}};
  for (const auto& l : limits)
    for (bool highPass : {false, true})
      for (double ripple : {0.0, 0.5, 5.0, 29.0})
        for (bool nearZero : {true, false}) {
          const bool passBandAtEnd = nearZero != highPass;
          const double d = ripple != 0 && passBandAtEnd ? l.pass : l.plain;
          auto accepted = [&](double distance) {
            return Design(l.poles, highPass, nearZero ? distance : 0.5 - distance, ripple).Accepted;
          };
          for (double distance = d * 1.001; distance < 0.25; distance *= 1.25)
            EXPECT_TRUE(accepted(distance)) << Named(l.poles, highPass, nearZero ? distance : 0.5 - distance, ripple);
          if (l.poles > 2) {
            EXPECT_FALSE(accepted(d / 60)) << Named(l.poles, highPass, nearZero ? d / 60 : 0.5 - d / 60, ripple);
          }
        }
}

// Designs whose one recursion lost the stop band to the roundings of its numerator (a floor
// of -47.5 dB where the design falls to -100 dB and below) are refused; accepted designs
// keep it, and a sine where the design passes 1e-3 comes out of the zero-phase filter at
// 1e-6.
TEST(Chebyshev, StopBandHeldOrRefused) {
  struct {
    int32_t poles;
    bool highPass;
    double fc, ripple;
    bool accepted;
  } cases[] = {
      {10, false, 0.49, 0, false},   {8, true, 0.005623, 0, false}, {8, true, 0.005623, 0.1, false},
      {8, true, 0.005623, 2, false}, {10, false, 0.4, 0, true},     {8, true, 0.02, 0, true},
      {20, false, 0.3, 0.5, true},   {20, true, 0.2, 5, true},      {4, false, 0.01, 0, true},
  };
  for (const auto& c : cases) {
    const std::string what = Named(c.poles, c.highPass, c.fc, c.ripple);
    const TDesign d = Design(c.poles, c.highPass, c.fc, c.ripple);
    ASSERT_EQ(d.Accepted, c.accepted) << what << " " << d.Message;
    if (!d.Accepted) {
      EXPECT_EQ(d.Message, kNotHeld) << what;
      continue;
    }
    EXPECT_LT(StopBandMiss(d, c.poles, c.highPass, c.fc, c.ripple), 1.2) << what;
    // Where the design falls to -60 dB (it falls all the way from the cut-off to the end).
    double lo = c.fc, hi = c.highPass ? 0.0 : 0.5;
    for (int i = 0; i < 60; ++i) {
      const double mid = (lo + hi) / 2;
      (CascadeResponse(c.poles, c.highPass, c.fc, c.ripple, mid) > 1e-3 ? lo : hi) = mid;
    }
    const double f = lo;
    const int32_t n = static_cast<int32_t>(std::clamp(40 / f, 4000.0, 40000.0));
    TMatrix m;
    m.Resize(2, c.poles);
    for (int32_t i = 1; i <= c.poles; ++i) {
      m.SetVal(1, i, d.a[static_cast<size_t>(i - 1)]);
      m.SetVal(2, i, d.b[static_cast<size_t>(i - 1)]);
    }
    TVector src, dst;
    const std::vector<double> x = Tone(n, f);
    Load(src, x);
    dst.SetVecSize(n);
    ChebychevFilter(&src, 1, n, &dst, d.a0, &m);
    double xy = 0, xx = 0;
    for (int32_t i = n / 4; i <= 3 * n / 4; ++i) {
      xy += x[static_cast<size_t>(i - 1)] * dst.Elem(i);
      xx += x[static_cast<size_t>(i - 1)] * x[static_cast<size_t>(i - 1)];
    }
    EXPECT_NEAR(xy / xx, 1e-6, 0.3e-6) << what << " at " << f;
  }
}
