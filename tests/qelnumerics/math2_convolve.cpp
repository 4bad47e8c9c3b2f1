/*
 * Checks the kernel convolution of Qel_math2, the compass and Kirsch edge kernels, the correlation
 * of bitmap areas by colour channel, and the signal builders and checks. Random2D makes seeded
 * data indexed column first, Direct recomputes each cell as reference, and Table3 turns a fixed 3
 * × 3 table into the array form both take; convolution results must match exactly. Paint fills
 * bitmaps for the correlation tests, and Raised turns an EQELMath2Error into its message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/plat_graphics.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"

using namespace Qel_math2;
using Qel_qelbase::TDouble2DArray;
using Qel_qelbase::TDoubleArray;

namespace {

TDouble2DArray Random2D(size_t nc, size_t nr, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  TDouble2DArray a(nc, TDoubleArray(nr));
  for (auto& col : a)
    for (double& v : col) v = u(rng);
  return a;
}

// The convolution written out cell by cell, indexes clamped to the edges.
TDouble2DArray Direct(const TDouble2DArray& k, const TDouble2DArray& d) {
  // h is the half width, 1 for a 3 × 3 kernel, so offsets run from −h to h.
  const long n = static_cast<long>(k.size()), h = n / 2;
  const long nc = static_cast<long>(d.size()), nr = static_cast<long>(d[0].size());
  TDouble2DArray r(d.size(), TDoubleArray(d[0].size()));
  for (long x = 0; x < nc; ++x)
    for (long y = 0; y < nr; ++y) {
      double s = 0;
      for (long p = 0; p < n; ++p)
        for (long i = 0; i < n; ++i)
          s += d[std::clamp(x + p - h, 0L, nc - 1)][std::clamp(y + i - h, 0L, nr - 1)] * k[p][i];
      r[x][y] = s;
    }
  return r;
}

TDouble2DArray Table3(const double (&t)[3][3]) {
  TDouble2DArray k(3, TDoubleArray(3));
  for (size_t p = 0; p < 3; ++p)
    for (size_t i = 0; i < 3; ++i) k[p][i] = t[p][i];
  return k;
}

}  // namespace

// A kernel under 3 × 3 or an empty one returns −3, a 4 × 4 one −2, and a non-square or ragged one
// −1; each leaves the sentinel {{42}} in result.
TEST(KernelConvolve, KernelChecks) {
  struct TCase {
    TDouble2DArray kernel;
    int32_t code;
  } cases[] = {
      {TDouble2DArray(2, TDoubleArray(2, 1)), -3},
      {TDouble2DArray(3, TDoubleArray(4, 1)), -1},
      {TDouble2DArray(4, TDoubleArray(4, 1)), -2},
      {TDouble2DArray(1, TDoubleArray(1, 1)), -3},
      {{}, -3},
      {{{1, 1, 1}, {1, 1}, {1, 1, 1}}, -1},  // ragged: never read beyond a column
  };
  const TDouble2DArray data = Random2D(6, 6, 1);
  for (const TCase& c : cases) {
    TDouble2DArray result = {{42}};
    EXPECT_EQ(KernelConvolve(c.kernel, data, result, nullptr), c.code);
    EXPECT_EQ(result, (TDouble2DArray{{42}}));
  }
}

// A 1 at the centre returns the data exactly; over constant data the mean stays 2.5 even at the
// edges, since clamping only repeats the constant.
TEST(KernelConvolve, IdentityAndMean) {
  TDouble2DArray id(3, TDoubleArray(3, 0));
  id[1][1] = 1;
  const TDouble2DArray data = Random2D(7, 5, 2);
  TDouble2DArray result;
  ASSERT_EQ(KernelConvolve(id, data, result, nullptr), 0);
  EXPECT_EQ(result, data);

  const TDouble2DArray mean(3, TDoubleArray(3, 1.0 / 9));
  ASSERT_EQ(KernelConvolve(mean, TDouble2DArray(5, TDoubleArray(4, 2.5)), result, nullptr), 0);
  ASSERT_EQ(result.size(), 5u);
  for (const auto& col : result) {
    ASSERT_EQ(col.size(), 4u);
    for (double v : col) EXPECT_NEAR(v, 2.5, 1e-15);
  }
}

TEST(KernelConvolve, AgreesWithDirectLoop) {
  struct TCase {
    size_t k, nc, nr;
  } cases[] = {{3, 13, 9}, {5, 11, 17}, {7, 7, 7}, {3, 3, 40}, {9, 30, 12}, {11, 15, 14}};
  uint64_t seed = 10;
  TDouble2DArray result = {{1, 2, 3}, {4}};  // reused: reshaped by each call
  for (const TCase& c : cases) {
    const TDouble2DArray kernel = Random2D(c.k, c.k, ++seed);  // not symmetric: mirroring shows
    const TDouble2DArray data = Random2D(c.nc, c.nr, ++seed);
    ASSERT_EQ(KernelConvolve(kernel, data, result, nullptr), 0);
    EXPECT_EQ(result, Direct(kernel, data)) << c.k << " " << c.nc << " " << c.nr;
  }
}

// Fewer columns or rows than the 5 × 5 kernel, or no data, returns 0 with an empty result; a
// column one value short returns −4 and leaves result untouched.
TEST(KernelConvolve, SmallRaggedAndAliasedData) {
  const TDouble2DArray kernel = Random2D(5, 5, 3);
  TDouble2DArray result = {{1, 2}};
  EXPECT_EQ(KernelConvolve(kernel, Random2D(4, 9, 4), result, nullptr), 0);
  EXPECT_TRUE(result.empty());
  result = {{1, 2}};
  EXPECT_EQ(KernelConvolve(kernel, Random2D(9, 4, 4), result, nullptr), 0);
  EXPECT_TRUE(result.empty());
  result = {{1, 2}};
  EXPECT_EQ(KernelConvolve(kernel, {}, result, nullptr), 0);
  EXPECT_TRUE(result.empty());

  TDouble2DArray ragged = Random2D(6, 6, 5);
  ragged[3].pop_back();
  result = {{1, 2}};
  EXPECT_EQ(KernelConvolve(kernel, ragged, result, nullptr), -4);
  EXPECT_EQ(result, (TDouble2DArray{{1, 2}}));

  TDouble2DArray data = Random2D(8, 8, 6);
  const TDouble2DArray expected = Direct(kernel, data);
  // result may be the data or the kernel itself and still matches Direct on the unchanged inputs.
  ASSERT_EQ(KernelConvolve(kernel, data, data, nullptr), 0);
  EXPECT_EQ(data, expected);
  TDouble2DArray k = kernel;
  ASSERT_EQ(KernelConvolve(k, data, k, nullptr), 0);
  EXPECT_EQ(k, Direct(kernel, data));
}

TEST(KernelConvolve, ProgressCountsInteriorCells) {
  // 23 x 13 with K = 3: step (20·10) div 100 = 2, 21·11 = 231 interior cells.
  std::vector<int32_t> seen;
  TDouble2DArray result;
  const auto record = [&](plat::TObject* Sender, int32_t p) {
    EXPECT_EQ(Sender, nullptr);
    seen.push_back(p);
  };
  ASSERT_EQ(KernelConvolve(TDouble2DArray(3, TDoubleArray(3, 1)), Random2D(23, 13, 7), result, record), 0);
  // 231 cells at a step of 2 give 115 calls, with the argument counting them from 1.
  ASSERT_EQ(seen.size(), 115u);
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], static_cast<int32_t>(i + 1));

  // Data as large as the kernel: step 1, one interior cell.
  seen.clear();
  ASSERT_EQ(KernelConvolve(TDouble2DArray(3, TDoubleArray(3, 1)), Random2D(3, 3, 8), result, record), 0);
  EXPECT_EQ(seen, std::vector<int32_t>{1});
}

TEST(EdgeKernels, DirectionsAndTables) {
  const TDouble2DArray data = Random2D(9, 8, 9);
  TDouble2DArray result = {{5}}, expected;
  EXPECT_EQ(ApplyCompassKernel(8, data, result, nullptr), -1);
  EXPECT_EQ(ApplyKirschKernel(-1, data, result, nullptr), -1);
  EXPECT_EQ(result, (TDouble2DArray{{5}}));
  for (int32_t dir = 0; dir < 8; ++dir) {
    ASSERT_EQ(ApplyCompassKernel(dir, data, result, nullptr), 0);
    EXPECT_EQ(result, Direct(Table3(CompassKernels[dir]), data));
    ASSERT_EQ(ApplyKirschKernel(dir, data, result, nullptr), 0);
    EXPECT_EQ(result, Direct(Table3(KirschKernels[dir]), data));
  }
  // Kirsch direction 0 answers a step from 0 to 1 along the first index with 15.
  TDouble2DArray step(6, TDoubleArray(6, 0));
  for (size_t x = 3; x < 6; ++x) std::fill(step[x].begin(), step[x].end(), 1.0);
  ApplyKirschKernel(0, step, result, nullptr);
  // Around x = 2 only the slice p = 2 reads ones, so 15 is the sum of those three entries; p = 1
  // and 2 together give 9, and all nine entries give 0.
  EXPECT_EQ(result[2][3], 15);
  EXPECT_EQ(result[3][3], 9);
  EXPECT_EQ(result[4][3], 0);
  EXPECT_EQ(CompassKernels[2][0][2], -1);
  EXPECT_EQ(KirschKernels[5][1][2], 5);
}

namespace {

// A picture with different red, green and blue ramps.
void Paint(plat::TBitmap& b) {
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) {
      const uint32_t r = static_cast<uint32_t>(x * 20 + y), g = static_cast<uint32_t>((x * y * 7) % 256),
                     bl = static_cast<uint32_t>(200 - y * 9 + (x % 3) * 11);
      b.ScanLine(y)[x] = r | (g << 8) | (bl << 16);
    }
}

std::string Raised(const std::function<void()>& f) {
  try {
    f();
  } catch (const EQELMath2Error& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(ImgCorrelation, SameAreaAndChannels) {
  plat::TBitmap a(12, 10);
  Paint(a);
  const plat::TRect area{1, 2, 9, 8};
  for (TImgCompareMode m : {icmRed, icmBlue, icmGreen, icmHue, icmLightness, icmSaturation, icmGrayValues})
    EXPECT_NEAR(CalcImgCorrelation(&a, &a, area, area, m), 1, 1e-12) << m;

  // Bitmap 2 holds bitmap 1 shifted by (2, 1) with red inverted: areas paired by offset.
  plat::TBitmap b(12, 10);
  // XOR with 0xFF turns red r into 255 − r, so red correlates at −1 while the unchanged green
  // stays at 1; area2 is area moved by 2 along x and 1 along y.
  for (int32_t y = 0; y + 1 < 10; ++y)
    for (int32_t x = 0; x + 2 < 12; ++x) b.ScanLine(y + 1)[x + 2] = a.ScanLine(y)[x] ^ 0xFFu;
  const plat::TRect area2{3, 3, 11, 9};
  EXPECT_NEAR(CalcImgCorrelation(&a, &b, area, area2, icmRed), -1, 1e-12);
  EXPECT_NEAR(CalcImgCorrelation(&a, &b, area, area2, icmGreen), 1, 1e-12);
}

// Corners are inclusive: {0, 0, 4, 4} spans 5 × 5 and fits the small bitmap, {0, 0, 5, 5} reaches
// past it, and {8, 6, 11, 9} ends on the last pixel of the 12 × 10 one.
TEST(ImgCorrelation, AreaChecks) {
  plat::TBitmap a(12, 10), small(5, 5);
  Paint(a);
  Paint(small);
  EXPECT_EQ(Raised([&] {
              CalcImgCorrelation(&a, &a, {0, 0, 4, 4}, {0, 0, 5, 4}, icmRed);
            }),
            "image ranges to compare are not of equal size");
  EXPECT_EQ(Raised([&] {
              CalcImgCorrelation(&a, &small, {0, 0, 5, 5}, {0, 0, 5, 5}, icmRed);
            }),
            "image ranges to compare must lie inside the bitmaps");
  EXPECT_EQ(Raised([&] {
              CalcImgCorrelation(&a, &a, {-1, 0, 3, 3}, {0, 0, 4, 3}, icmRed);
            }),
            "image ranges to compare must lie inside the bitmaps");
  EXPECT_EQ(Raised([&] { CalcImgCorrelation(&a, &a, {0, 0, 3, 3}, {8, 6, 11, 9}, icmRed); }), "");
  EXPECT_EQ(Raised([&] {
              CalcImgCorrelation(&a, nullptr, {0, 0, 3, 3}, {0, 0, 3, 3}, icmRed);
            }),
            "CalcImgCorrelation: missing argument");
  EXPECT_NEAR(CalcImgCorrelation(&a, &small, {0, 0, 4, 4}, {0, 0, 4, 4}, icmRed), 1, 1e-12);
}

// 0 means balanced, a positive result counts the ( left open, and a negative one is minus the
// 1-based position of the first ) with nothing open: in "(()))(" that is the fifth character.
TEST(Signals, ParenthesisCheck) {
  struct TCase {
    const char* text;
    int32_t result;
  } cases[] = {{"(a(b))", 0}, {"((a", 2}, {"a)(", -2}, {")", -1}, {"", 0}, {"f(x)*(y)", 0}, {"(()))(", -5}};
  for (const TCase& c : cases) EXPECT_EQ(CheckParanthInExp(c.text), c.result) << c.text;
}

// Each peak is {position from 1, width, height}: {5, 1, 2} puts 2 at index 4 and 2·e^−1 one step
// away. The next call overwrites the array, so index 5 holds 3 + e^−((6 − 2)/2)² = 3 + e^−4.
TEST(Signals, GaussianPeaksAnd2D) {
  TDoubleArray d(8, 9);
  ASSERT_EQ(CreateGaussianPeaks({{5, 1, 2}}, d), 0);
  EXPECT_DOUBLE_EQ(d[4], 2);
  EXPECT_DOUBLE_EQ(d[3], 2 * std::exp(-1));
  EXPECT_DOUBLE_EQ(d[5], 2 * std::exp(-1));
  ASSERT_EQ(CreateGaussianPeaks({{2, 2, 1}, {6, 1, 3}}, d), 0);
  EXPECT_DOUBLE_EQ(d[5], std::exp(-4) + 3);
  TDoubleArray two(2, 7);
  EXPECT_EQ(CreateGaussianPeaks({}, d), -1);
  // The too-short array is reported ahead of the empty peak list, and is left as it was.
  EXPECT_EQ(CreateGaussianPeaks({}, two), -2);
  EXPECT_EQ(two, TDoubleArray(2, 7));

  TDouble2DArray g(4, TDoubleArray(3, 0));
  // Centre (2, 1) counted from 1, width 2, height 5: g[3][2] lies 2 off on each axis, so it is
  // 5·e^−8/4.
  ASSERT_EQ(Gauss2D(2, 1, 2, 5, g), 0);
  EXPECT_DOUBLE_EQ(g[1][0], 5);
  EXPECT_DOUBLE_EQ(g[3][2], 5 * std::exp(-8.0 / 4));
  TDouble2DArray thin(4, TDoubleArray(1, 0));
  // Width 0 returns −1; an array with one value per column returns −2 whatever the width, and
  // stays unchanged.
  EXPECT_EQ(Gauss2D(1, 1, 0, 1, g), -1);
  EXPECT_EQ(Gauss2D(1, 1, 0, 1, thin), -2);
  EXPECT_EQ(Gauss2D(1, 1, 1, 1, thin), -2);
  EXPECT_EQ(thin, TDouble2DArray(4, TDoubleArray(1, 0)));
}

TEST(Signals, Sigmoid) {
  TDoubleArray d(5, 0);
  // 3 lies halfway between 1 and 1 + 4, and the two ends sit symmetrically at 1 + 4/(1 + e^±4).
  ASSERT_EQ(CreateSigmoidArray(d, 2, 1, 4, 3), 0);
  EXPECT_DOUBLE_EQ(d[2], 3);
  EXPECT_DOUBLE_EQ(d[0], 1 + 4 / (1 + std::exp(4.0)));
  EXPECT_DOUBLE_EQ(d[4], 1 + 4 / (1 + std::exp(-4.0)));
  TDoubleArray shortArr(2, 9);
  EXPECT_EQ(CreateSigmoidArray(shortArr, 1, 0, 1, 1), -1);
  EXPECT_EQ(shortArr, TDoubleArray(2, 9));
}

TEST(Signals, GaussKernelValues) {
  Qel_vector::TVector u, v;
  u.SetVecSize(3);
  v.SetVecSize(3);
  for (int32_t k = 1; k <= 3; ++k) {
    u.SetVal(k, k);
    v.SetVal(k, k);
  }
  // Values fit e^−(d²/s²), with d the distance and s the last argument: moving one component by 2
  // gives e^−4/4 = e^−1.
  EXPECT_EQ(CalcGaussKernel(&u, &v, 2), 1);
  v.SetVal(2, 4);  // squared distance 4
  EXPECT_DOUBLE_EQ(CalcGaussKernel(&u, &v, 2), std::exp(-1));
  Qel_vector::TVector a, b;
  b.SetVal(1, 10);
  EXPECT_EQ(CalcGaussKernel(&a, &b, 1), std::exp(-20));

  Qel_matrix::TMatrix m;
  m.Resize(3, 2);
  for (int32_t c = 1; c <= 3; ++c) m.SetVal(c, 2, c);
  // m(c, 2) for c = 1..3 equals u, giving 1; index 1 is all zeros, so d² = 1 + 4 + 9 = 14, giving
  // e^−14 with s = 1 and e^−14/9 with s = 3.
  EXPECT_EQ(CalcGaussKernelMat(&u, &m, 2, 1), 1);
  EXPECT_EQ(CalcGaussKernelMat(&u, &m, 1, 1), std::exp(-14));
  EXPECT_EQ(CalcGaussKernelMat(&u, &m, 1, 3), std::exp(-14.0 / 9));
  EXPECT_EQ(Raised([&] { CalcGaussKernel(&u, nullptr, 1); }), "CalcGaussKernel: missing argument");
}
