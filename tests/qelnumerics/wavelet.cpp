#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "qelnumerics/Qel_wavelet.h"

using namespace Qel_wavelet;

namespace {

std::vector<double> Signal(int32_t n) {
  std::vector<double> v(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) v[static_cast<size_t>(i)] = std::sin(0.3 * i) + 0.1 * i + (i % 3 == 0 ? 0.5 : -0.2);
  return v;
}

void Load(TWavelet1D& w, const std::vector<double>& v) {
  w.SetNumData(static_cast<int32_t>(v.size()));
  for (size_t i = 0; i < v.size(); ++i) w.SetDataVal(static_cast<int32_t>(i + 1), v[i]);
}

double Energy(const TWavelet1D& w) {
  double e = 0;
  for (int32_t i = 1; i <= w.Size(); ++i) e += w.Data(i) * w.Data(i);
  return e;
}

}  // namespace

TEST(Wavelet1D, NewComponentAndFilters) {
  TWavelet1D w;
  EXPECT_EQ(w.Size(), 256);
  EXPECT_EQ(w.Order(), 2);
  EXPECT_EQ(w.SignalExtMode(), wseWrap);
  EXPECT_EQ(w.WaveletFamily(), wlfDaubechies);
  EXPECT_EQ(w.Data(1), 0.0);
  for (int32_t K : {1, 2, 3}) {
    w.SetOrder(K);
    ASSERT_EQ(w.CoeffsLP().size(), 2u * K);
    long double sh = 0, sg = 0, norm = 0;
    for (size_t k = 0; k < w.CoeffsLP().size(); ++k) {
      sh += w.CoeffsLP()[k];
      sg += w.CoeffsHP()[k];
      norm += w.CoeffsLP()[k] * w.CoeffsLP()[k];
      EXPECT_EQ(w.CoeffsHP()[k], (k % 2 ? -1 : 1) * w.CoeffsLP()[2 * K - 1 - k]);
    }
    EXPECT_NEAR(static_cast<double>(sh), std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(static_cast<double>(sg), 0.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(norm), 1.0, 1e-15);
  }
}

TEST(Wavelet1D, Errors) {
  TWavelet1D w;
  w.SetName("WL");
  w.SetOrder(3);
  const auto before = w.CoeffsLP();
  for (int32_t bad : {4, 0, -1}) {
    try {
      w.SetOrder(bad);
      ADD_FAILURE();
    } catch (const EQELWaveletError& e) {
      EXPECT_STREQ(e.what(), "Component \"WL\": invalid order of Daubechies wavelet family");
    }
  }
  EXPECT_EQ(w.Order(), 3);
  EXPECT_EQ(w.CoeffsLP(), before);
  for (int32_t bad : {100, 0, -8, (1 << 23) * 2}) {
    try {
      w.SetNumData(bad);
      ADD_FAILURE();
    } catch (const EQELWaveletError& e) {
      EXPECT_STREQ(e.what(), "Component \"WL\": data length must be power of 2");
    }
  }
  // Without a name the message names the class.
  TWavelet1D unnamed;
  try {
    unnamed.SetNumData(100);
    ADD_FAILURE();
  } catch (const EQELWaveletError& e) {
    EXPECT_STREQ(e.what(), "Component of class TWavelet1D: data length must be power of 2");
  }
  EXPECT_EQ(w.Size(), 256);
}

TEST(Wavelet1D, AccessOutsideRange) {
  TWavelet1D w;
  w.SetNumData(8);
  w.SetData(0, 5.0);
  w.SetData(9, 5.0);
  EXPECT_EQ(w.Data(0), 0.0);
  EXPECT_EQ(w.Data(9), 0.0);
  EXPECT_EQ(Energy(w), 0.0);
  w.SetData(8, 2.0);
  EXPECT_EQ(w.Data(8), 2.0);
  w.Clear();
  EXPECT_EQ(w.Data(8), 0.0);
}

TEST(Wavelet1D, HaarPair) {
  TWavelet1D w;
  w.SetOrder(1);
  Load(w, {1, 3});
  w.Transform(1);
  EXPECT_NEAR(w.Data(1), 4 / std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(w.Data(2), -2 / std::sqrt(2.0), 1e-15);
  w.InverseTransform(1);
  EXPECT_NEAR(w.Data(1), 1.0, 1e-15);
  EXPECT_NEAR(w.Data(2), 3.0, 1e-15);
}

TEST(Wavelet1D, ConstantSignalOneLevel) {
  TWavelet1D w;
  Load(w, std::vector<double>(8, 1.0));
  w.Transform(1);
  for (int32_t i = 1; i <= 4; ++i) EXPECT_NEAR(w.Data(i), std::sqrt(2.0), 1e-15);
  for (int32_t i = 5; i <= 8; ++i) EXPECT_NEAR(w.Data(i), 0.0, 1e-15);
}

// With wrap-around every order reconstructs perfectly (the filters are orthonormal to
// the 16 digits they are given with) and keeps the energy, for one
// step, several levels and a level count beyond log2 n.
TEST(Wavelet1D, WrapIsOrthonormal) {
  for (int32_t K : {1, 2, 3}) {
    for (int32_t n : {2, 4, 8, 64, 1024}) {
      const auto x = Signal(n);
      TWavelet1D w;
      w.SetOrder(K);
      Load(w, x);
      const double e0 = Energy(w);
      w.Transform(100);
      EXPECT_NEAR(Energy(w), e0, 1e-12 * e0) << K << " " << n;
      w.InverseTransform(100);
      for (int32_t i = 1; i <= n; ++i)
        ASSERT_NEAR(w.Data(i), x[static_cast<size_t>(i - 1)], 2e-15 * std::sqrt(e0)) << K << " " << n;
      w.SingleStep(false);
      EXPECT_NEAR(Energy(w), e0, 1e-12 * e0);
      w.SingleStep(true);
      for (int32_t i = 1; i <= n; ++i) ASSERT_NEAR(w.Data(i), x[static_cast<size_t>(i - 1)], 2e-15 * std::sqrt(e0));
    }
  }
}

// Without wrap-around only the two taps of order 1 come back exactly; at orders 2 and 3
// a round trip through all levels misses everywhere, to the end of the signal.
TEST(Wavelet1D, RoundTripWithOtherExtensions) {
  const int32_t n = 256;
  const auto x = Signal(n);
  for (TWLSigExtMode mode : {wseZeroPad, wseSymmetric})
    for (int32_t K : {1, 2, 3}) {
      TWavelet1D w;
      w.SetOrder(K);
      w.SetSigExtMode(mode);
      Load(w, x);
      w.Transform(100);
      w.InverseTransform(100);
      double lastQuarter = 0;
      for (int32_t i = 1; i <= n; ++i) {
        const double e = std::fabs(w.Data(i) - x[static_cast<size_t>(i - 1)]);
        if (K == 1) {
          ASSERT_NEAR(e, 0.0, 1e-13) << mode << " " << i;
        }
        if (i > 3 * n / 4) lastQuarter = std::max(lastQuarter, e);
      }
      if (K > 1) {
        EXPECT_GT(lastQuarter, 0.1) << mode << " " << K;
      }
    }
}

TEST(Wavelet1D, LevelsCounted) {
  // Three levels on n = 8 equal Transform(10); two levels leave the last step undone.
  const auto x = Signal(8);
  TWavelet1D a, b, c;
  Load(a, x);
  Load(b, x);
  Load(c, x);
  a.Transform(3);
  b.Transform(10);
  c.Transform(0);  // counts as 1
  for (int32_t i = 1; i <= 8; ++i) EXPECT_EQ(a.Data(i), b.Data(i));
  c.Transform(1);
  c.Transform(1);
  // Each Transform starts again at L = n, so this is not the 3-level result.
  bool differs = false;
  for (int32_t i = 1; i <= 8; ++i) differs |= a.Data(i) != c.Data(i);
  EXPECT_TRUE(differs);
  // n = 1 does nothing.
  TWavelet1D one;
  Load(one, {5.0});
  one.Transform(3);
  one.InverseTransform(3);
  one.SingleStep(false);
  EXPECT_EQ(one.Data(1), 5.0);
}

// Zero padding and mirroring change only the taps before the start: away from it the
// detail values agree with the wrap-around ones.
TEST(Wavelet1D, ExtensionsDifferOnlyAtTheStart) {
  const auto x = Signal(16);
  TWavelet1D wrap, zero, sym;
  for (TWavelet1D* w : {&wrap, &zero, &sym}) {
    w->SetOrder(3);
    Load(*w, x);
  }
  zero.SetSigExtMode(wseZeroPad);
  sym.SetSigExtMode(wseSymmetric);
  for (TWavelet1D* w : {&wrap, &zero, &sym}) w->SingleStep(false);
  // Output pairs l ≥ 3 use t = 2l − 6 … 2l − 1 ≥ 0.
  for (int32_t l = 3; l <= 8; ++l) {
    EXPECT_EQ(zero.Data(l), wrap.Data(l));
    EXPECT_EQ(sym.Data(8 + l), wrap.Data(8 + l));
  }
  // Pair 1 by hand: taps t = −4 … 1.
  const auto& h = sym.CoeffsLP();
  long double s = 0, z = 0;
  for (int32_t m = 1; m <= 6; ++m) {
    const int32_t t = 2 - 6 + m - 1;
    s += h[m - 1] * x[static_cast<size_t>(t < 0 ? -t - 1 : t)];
    if (t >= 0) z += h[m - 1] * x[static_cast<size_t>(t)];
  }
  EXPECT_NEAR(sym.Data(1), static_cast<double>(s), 1e-15);
  EXPECT_NEAR(zero.Data(1), static_cast<double>(z), 1e-15);
  // A mirrored tap on a tiny record is folded back into it, never read outside.
  TWavelet1D tiny;
  tiny.SetOrder(3);
  tiny.SetSigExtMode(wseSymmetric);
  Load(tiny, {1.0, 2.0});
  tiny.Transform(1);
  tiny.InverseTransform(1);
  EXPECT_TRUE(std::isfinite(tiny.Data(1)));
}
