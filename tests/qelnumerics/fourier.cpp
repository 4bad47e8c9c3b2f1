#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "qelnumerics/Qel_fourier.h"
#include "qelnumerics/internal/tiles.h"
#include "tests/shared/isa_helpers.h"

using namespace Qel_fourier;
namespace tiles = qelnumerics_internal::tiles;

namespace {

constexpr double kPi = std::numbers::pi;

// Direct DFT with the component's convention: forward sign +1, no scaling.
std::vector<std::complex<long double>> DirectDft(const std::vector<double>& d, int sign) {
  const size_t n = d.size() / 2;
  std::vector<std::complex<long double>> out(n);
  for (size_t k = 0; k < n; ++k) {
    std::complex<long double> s = 0;
    for (size_t j = 0; j < n; ++j) {
      const long double a = sign * 2.0L * std::numbers::pi_v<long double> * static_cast<long double>((j * k) % n) / n;
      s += std::complex<long double>(d[2 * j], d[2 * j + 1]) * std::polar(1.0L, a);
    }
    out[k] = s;
  }
  return out;
}

// The textbook loop on 1-based d[1..2n], as the transform is defined, of the active
// instruction set's kind: the twiddle's product fused where the set fuses (ProdSub,
// ProdAdd), else every product and sum rounded.
void TextbookFft(std::vector<double>& data, int sign) {
  double* d = data.data() - 1;
  const int32_t nn = static_cast<int32_t>(data.size());
  int32_t j = 1;
  for (int32_t i = 1; i < nn; i += 2) {
    if (j > i) {
      std::swap(d[j], d[i]);
      std::swap(d[j + 1], d[i + 1]);
    }
    int32_t m = nn / 2;
    while (m >= 2 && j > m) {
      j -= m;
      m /= 2;
    }
    j += m;
  }
  for (int32_t mmax = 2; mmax < nn; mmax *= 2) {
    const int32_t istep = 2 * mmax;
    const double theta = sign * (2.0 * kPi) / mmax;
    const double wtemp = std::sin(0.5 * theta);
    const double wpr = -2.0 * wtemp * wtemp, wpi = std::sin(theta);
    double wr = 1.0, wi = 0.0;
    for (int32_t m = 1; m < mmax; m += 2) {
      for (int32_t i = m; i <= nn; i += istep) {
        const int32_t jj = i + mmax;
        const double tr = isa_helpers::ProdSub(wr, d[jj], wi * d[jj + 1]);
        const double ti = isa_helpers::ProdAdd(wr, d[jj + 1], wi * d[jj]);
        d[jj] = d[i] - tr;
        d[jj + 1] = d[i + 1] - ti;
        d[i] += tr;
        d[i + 1] += ti;
      }
      const double wrOld = wr;
      wr = wr + wr * wpr - wi * wpi;
      wi = wi + wi * wpr + wrOld * wpi;
    }
  }
}

std::vector<double> Noise(size_t count, uint32_t seed) {
  std::vector<double> v(count);
  for (double& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<double>(seed >> 8) / (1u << 24) - 0.5;
  }
  return v;
}

void Fill(TFastFourier& f, const std::vector<double>& d) {
  f.SetNumData(static_cast<int32_t>(d.size() / 2));
  f.FData = d;
}

}  // namespace

TEST(FastFourier, NewComponentAndSize) {
  TFastFourier f;
  EXPECT_EQ(f.SpectrumSize(), 256);
  EXPECT_EQ(f.FData.size(), 512u);
  EXPECT_EQ(f.WeightingWindow(), fwRectangle);
  EXPECT_EQ(f.WgtFunction(1), 1.0);
  EXPECT_EQ(f.WgtFunction(256), 1.0);
  EXPECT_EQ(f.WgtFunction(257), 0.0);
  f.SetRealSpec(3, 2.5);
  f.SetSpectrumSize(512);
  EXPECT_EQ(f.FData.size(), 1024u);
  EXPECT_EQ(f.RealSpec(3), 0.0);
  EXPECT_EQ(f.WgtFunction(1), 0.0);
  // fwUserDef with the fresh weights of 0 zeroes the data.
  f.SetRealSpec(1, 7.0);
  f.SetWgtWin(fwUserDef);
  f.Transform();
  EXPECT_EQ(f.GetMaxReal(), 0.0);
}

// The message names the component, or its class where it has no name.
TEST(FastFourier, SizeMustBePowerOfTwo) {
  TFastFourier f;
  for (const char* name : {"", "FFT1"}) {
    f.SetName(name);
    for (int32_t bad : {100, 0, -4, 3, (1 << 23) + 1, 1 << 24}) {
      try {
        f.SetNumData(bad);
        ADD_FAILURE() << bad;
      } catch (const EQELFourierError& e) {
        EXPECT_STREQ(e.what(), *name ? "Component \"FFT1\": data length must be power of 2"
                                     : "Component of class TFastFourier: data length must be power of 2");
      }
    }
  }
  EXPECT_EQ(f.SpectrumSize(), 256);
  f.SetNumData(1);
  f.SetRealVal(1, 3.0);
  f.Transform();
  EXPECT_EQ(f.RealSpec(1), 3.0);
  EXPECT_EQ(f.PowerSpec(0), 9.0);
}

TEST(FastFourier, RefusesRecordOfWrongLength) {
  TFastFourier f;
  f.FData.resize(10);
  EXPECT_THROW(f.Transform(), EQELFourierError);
  EXPECT_THROW(f.InverseTransform(), EQELFourierError);
  EXPECT_EQ(f.RealSpec(1), 0.0);
  EXPECT_EQ(f.Magnitude(1), 0.0);
}

TEST(FastFourier, IndexAccessorsOutsideRange) {
  TFastFourier f;
  f.SetNumData(8);
  f.SetRealVal(0, 1.0);
  f.SetImagVal(9, 1.0);
  f.SetWgtVal(9, 5.0);
  for (double v : f.FData) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(f.RealSpec(0), 0.0);
  EXPECT_EQ(f.ImagSpec(9), 0.0);
  EXPECT_EQ(f.PowerSpec(-1), 0.0);
  EXPECT_EQ(f.PowerSpec(5), 0.0);
  EXPECT_EQ(f.Magnitude(5), 0.0);
  EXPECT_EQ(f.Phase(0), 0.0);
  EXPECT_EQ(f.FourSerCosCoeff(5), 0.0);
  EXPECT_EQ(f.FourSerSinCoeff(0), 0.0);
}

// Matches the direct DFT in both directions.
TEST(FastFourier, AgreesWithDirectDft) {
  for (int32_t n : {2, 4, 8, 64, 512}) {
    const std::vector<double> x = Noise(2 * static_cast<size_t>(n), static_cast<uint32_t>(n));
    for (int sign : {+1, -1}) {
      TFastFourier f;
      Fill(f, x);
      sign > 0 ? f.Transform() : f.InverseTransform();
      const auto ref = DirectDft(x, sign);
      const double scale = sign > 0 ? 1.0 : 1.0 / n;
      for (int32_t k = 0; k < n; ++k) {
        EXPECT_NEAR(f.RealSpec(k + 1), static_cast<double>(ref[k].real()) * scale, 1e-12 * n) << n << " " << k;
        EXPECT_NEAR(f.ImagSpec(k + 1), static_cast<double>(ref[k].imag()) * scale, 1e-12 * n) << n << " " << k;
      }
    }
  }
}

// Every instruction set gives the bits of the textbook loop of its kind (fused for AVX2 and
// AVX-512, so that the two agree, unfused for SSE2), in both directions, for every size up
// to 2^20 points (the split-lane sizes and past them, past SSE2's and the other sets' limits
// of 2^16 and 2^18, past the cache block, with every grouping of stages), and for signed
// zeros and infinities, whose signs the vector arithmetic must carry exactly as the scalar
// one, and NaNs, which must come out where the textbook loop gives one. Which NaN comes out
// where two meet in one operation (an input's and one made of an infinity, or one and its
// negation) is the compiler's choice on every path, and an optimised build of the loop
// chooses otherwise than a plain one: a NaN stands for any NaN.
class FastFourierIsa : public isa_helpers::TIsaTest {
 protected:
  static void ExpectTextbookBits(const std::vector<double>& x, int sign) {
    TFastFourier f;
    Fill(f, x);
    sign > 0 ? f.Transform() : f.InverseTransform();
    std::vector<double> expect = x;
    TextbookFft(expect, sign);
    const double n = static_cast<double>(x.size() / 2);
    if (sign < 0)
      for (double& v : expect) v /= n;
    size_t i = 0;
    const auto same = [](double a, double b) {
      return std::memcmp(&a, &b, sizeof(double)) == 0 || (std::isnan(a) && std::isnan(b));
    };
    while (i < x.size() && same(f.FData[i], expect[i])) ++i;
    ASSERT_EQ(i, x.size()) << x.size() / 2 << " points, sign " << sign << ": " << f.FData[i] << " for " << expect[i];
  }
};

TEST_P(FastFourierIsa, BitIdenticalToTextbookLoop) {
  for (int bits = 0; bits <= 20; ++bits) {
    const size_t n = size_t{1} << bits;
    const std::vector<double> x = Noise(2 * n, 7u + bits);
    for (int sign : {+1, -1}) ExpectTextbookBits(x, sign);
  }
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> special = {-0.0, 0.0,  -0.0, -0.0, 0.0,  -0.0, -0.0, 0.0,
                                 -0.0, -0.0, 0.0,  0.0,  -0.0, 0.0,  0.0,  -0.0};
  for (int sign : {+1, -1}) ExpectTextbookBits(special, sign);
  special[5] = -inf;
  special[8] = inf;
  for (int sign : {+1, -1}) ExpectTextbookBits(special, sign);
  special[3] = -nan;
  special[12] = nan;
  for (int sign : {+1, -1}) ExpectTextbookBits(special, sign);
  // The same on records long enough for every vector path: zeros of both signs only, then
  // a few infinities, then NaNs of both signs in a noisy record.
  for (size_t n : {16, 64, 256, 1024, 4096}) {
    std::vector<double> zeros(2 * n);
    uint32_t seed = 99u + static_cast<uint32_t>(n);
    for (double& v : zeros) {
      seed = seed * 1664525u + 1013904223u;
      v = (seed >> 31) ? -0.0 : 0.0;
    }
    for (int sign : {+1, -1}) ExpectTextbookBits(zeros, sign);
    zeros[2 * (n / 3) + 1] = inf;
    zeros[2 * (n - 5)] = -inf;
    for (int sign : {+1, -1}) ExpectTextbookBits(zeros, sign);
    std::vector<double> noisy = Noise(2 * n, 3u + static_cast<uint32_t>(n));
    noisy[2 * (n / 5)] = -nan;
    noisy[2 * (n / 2) + 1] = nan;
    noisy[7] = -0.0;
    for (int sign : {+1, -1}) ExpectTextbookBits(noisy, sign);
  }
}

// Repeated transforms of one component keep their tables per size and direction; they must
// follow a change of size, of direction and of instruction set.
TEST(FastFourier, RepeatedTransformsFollowSizeDirectionAndIsa) {
  TFastFourier f;
  for (int bits : {10, 6, 10, 12}) {
    const size_t n = size_t{1} << bits;
    for (tiles::TIsa isa : {tiles::isaAVX512, tiles::isaSSE2, tiles::isaAVX2}) {
      if (!tiles::ForceIsa(isa)) continue;
      for (int sign : {+1, -1, -1, +1}) {
        const std::vector<double> x = Noise(2 * n, 11u + bits);
        Fill(f, x);
        sign > 0 ? f.Transform() : f.InverseTransform();
        std::vector<double> expect = x;
        TextbookFft(expect, sign);
        if (sign < 0)
          for (double& v : expect) v /= static_cast<double>(n);
        EXPECT_EQ(0, std::memcmp(f.FData.data(), expect.data(), expect.size() * sizeof(double)))
            << n << " points, sign " << sign << ", instruction set " << isa;
      }
    }
  }
  tiles::ResetIsa();
}

INSTANTIATE_TEST_SUITE_P(InstructionSets, FastFourierIsa, isa_helpers::EveryIsa(), isa_helpers::IsaName);

TEST(FastFourier, RoundTrip) {
  const std::vector<double> x = Noise(2048, 3u);
  TFastFourier f;
  Fill(f, x);
  f.Transform();
  f.InverseTransform();
  for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(f.FData[i], x[i], 1e-14);
}

TEST(FastFourier, ConstantSignal) {
  TFastFourier f;
  f.SetNumData(8);
  for (int32_t i = 1; i <= 8; ++i) f.SetRealVal(i, 1.0);
  f.Transform();
  EXPECT_EQ(f.RealSpec(1), 8.0);
  for (int32_t i = 2; i <= 8; ++i) {
    EXPECT_NEAR(f.RealSpec(i), 0.0, 1e-15);
    EXPECT_NEAR(f.ImagSpec(i), 0.0, 1e-15);
  }
  EXPECT_EQ(f.PowerSpec(0), 8.0);
  EXPECT_EQ(f.Magnitude(0), 1.0);
  EXPECT_EQ(f.FourSerCosCoeff(0), 1.0);
  EXPECT_NEAR(f.PowerMax(), 0.0, 1e-28);
  EXPECT_EQ(f.RealMax(), 8.0);
}

TEST(FastFourier, CosineAndSineLines) {
  TFastFourier f;
  f.SetNumData(8);
  for (int32_t j = 0; j < 8; ++j) f.SetRealVal(j + 1, std::cos(2 * kPi * j / 8) + 0.5 * std::sin(2 * kPi * 3 * j / 8));
  f.Transform();
  EXPECT_NEAR(f.RealSpec(2), 4.0, 1e-14);
  EXPECT_NEAR(f.RealSpec(8), 4.0, 1e-14);
  EXPECT_NEAR(f.Magnitude(1), 1.0, 1e-15);
  EXPECT_NEAR(f.PowerSpec(1), 4.0, 1e-14);
  EXPECT_NEAR(f.FourSerCosCoeff(1), 1.0, 1e-15);
  EXPECT_NEAR(f.FourSerSinCoeff(1), 0.0, 1e-15);
  EXPECT_NEAR(f.Phase(1), 0.0, 1e-15);
  // With the positive exponent a sine of amplitude 0.5 at line 3 gives Im X_3 = 2 and
  // Im X_5 = −2: the sine coefficient is the amplitude itself.
  EXPECT_NEAR(f.ImagSpec(4), 2.0, 1e-14);
  EXPECT_NEAR(f.FourSerSinCoeff(3), 0.5, 1e-15);
  EXPECT_NEAR(f.Magnitude(3), 0.5, 1e-15);
  EXPECT_NEAR(f.FourSerCosCoeff(3), 0.0, 1e-15);
  EXPECT_NEAR(std::fabs(f.Phase(3)), kPi / 2, 1e-14);  // Re X_3 is 0 up to rounding
  EXPECT_NEAR(f.MagniMax(), 1.0, 1e-15);
  EXPECT_NEAR(f.PowerMax(), 4.0, 1e-14);
}

TEST(FastFourier, PhaseOfPureImaginaryLines) {
  TFastFourier f;
  f.SetNumData(4);
  f.FData = {0, 0, 0, 2, 0, -1, 0, 0};
  EXPECT_NEAR(f.Phase(1), kPi / 2, 1e-15);
  EXPECT_NEAR(f.Phase(2), -kPi / 2, 1e-15);
  f.FData = {0, 0, 1, 1, 0, 0, 0, 0};
  EXPECT_NEAR(f.Phase(1), kPi / 4, 1e-15);
  f.FData = {0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_NEAR(f.Phase(1), -kPi / 2, 1e-15);  // Re 0 and Im 0
}

// The Nyquist line is one point: counted once in power, magnitude, cosine and RMS.
TEST(FastFourier, NyquistLineCountedOnce) {
  TFastFourier f;
  f.SetNumData(8);
  for (int32_t j = 0; j < 8; ++j) f.SetRealVal(j + 1, j % 2 ? -1.0 : 1.0);
  f.Transform();
  EXPECT_EQ(f.RealSpec(5), 8.0);
  EXPECT_EQ(f.Magnitude(4), 1.0);
  EXPECT_EQ(f.FourSerCosCoeff(4), 1.0);
  EXPECT_EQ(f.FourSerSinCoeff(4), 0.0);
  EXPECT_EQ(f.PowerSpec(4), 8.0);
  EXPECT_EQ(f.MagniMax(), 1.0);
  EXPECT_EQ(f.PowerMax(), 0.0);          // lines 1..h−1 only
  EXPECT_NEAR(f.RMS(0, 4), 1.0, 1e-15);  // √(Σ x²)/n·√n: Parseval, mean square 1
  // n = 2: the only line beside 0 is the Nyquist line.
  f.SetNumData(2);
  f.FData = {1, 0, -1, 0};
  f.Transform();
  EXPECT_EQ(f.Magnitude(1), 1.0);
  EXPECT_EQ(f.PowerSpec(1), 2.0);
}

TEST(FastFourier, RmsClampsAndOrders) {
  TFastFourier f;
  f.SetNumData(16);
  f.FData = Noise(32, 11u);
  f.Transform();
  EXPECT_EQ(f.RMS(5, 2), f.RMS(2, 5));
  EXPECT_EQ(f.RMS(-3, 1000), f.RMS(0, 8));
  double sum = 0;
  for (int32_t l = 0; l <= 8; ++l) sum += f.PowerSpec(l) * 16;
  EXPECT_NEAR(f.RMS(0, 8), std::sqrt(sum) / 16, 1e-15);
}

TEST(FastFourier, FrequencyOfLines) {
  TFastFourier f;
  EXPECT_EQ(f.FreqOfLine(1, 0.001), 3.90625);
  EXPECT_EQ(f.FreqOfLine(0, 0.001), 0.0);
  EXPECT_EQ(f.FreqOfLine(129, 0.001), 0.0);
  EXPECT_EQ(f.LineOfFreq(3.90625, 0.001), 1);
  EXPECT_EQ(f.LineOfFreq(500.0, 0.001), 128);
  EXPECT_EQ(f.LineOfFreq(600.0, 0.001), 0);
  EXPECT_EQ(f.LineOfFreq(-5.0, 0.001), 0);
  EXPECT_EQ(f.LineOfFreq(std::nan(""), 0.001), 0);
  EXPECT_EQ(f.LineOfFreq(1e300, 1e10), 0);
}

TEST(FastFourier, Windows) {
  const int32_t n = 8;
  struct Case {
    TFastFourierWgtWin w;
    double weightAtA3;  // a = 3, u = −1
  } cases[] = {
      {fwCos2, std::pow(std::cos(kPi / 8), 2)},
      {fwGauss, std::exp(-0.5 * std::pow(6.0 / 8, 2))},
      {fwHamming, 0.543478261 + 0.456521739 * std::cos(2 * kPi / 8)},
      {fwBlackman, 0.42659 + 0.49656 * std::cos(2 * kPi / 8) + 0.076848 * std::cos(4 * kPi / 8)},
      {fwBlkmHarris,
       0.35875 + 0.48829 * std::cos(kPi / 4) + 0.14128 * std::cos(kPi / 2) + 0.01168 * std::cos(3 * kPi / 4)},
      {fwBlkmNuttall,
       0.3635819 + 0.4891775 * std::cos(kPi / 4) + 0.1365995 * std::cos(kPi / 2) + 0.0106411 * std::cos(3 * kPi / 4)},
      {fwTriangle, 0.75},
  };
  for (const Case& c : cases) {
    TFastFourier f;
    f.SetNumData(n);
    f.SetWgtWin(c.w);
    f.SetRealVal(3, 1.0);
    f.SetImagVal(3, 2.0);
    f.Transform();
    // A single point at j = 2: X_0 = weight·(1 + 2i).
    EXPECT_NEAR(f.RealSpec(1), c.weightAtA3, 1e-15) << c.w;
    EXPECT_NEAR(f.ImagSpec(1), 2 * c.weightAtA3, 1e-15) << c.w;
  }
  // Triangle: points b and n + 1 − b get 2b/n.
  TFastFourier f;
  f.SetNumData(4);
  f.SetWgtWin(fwTriangle);
  for (int32_t b = 1; b <= 4; ++b) f.SetWgtVal(b, 9.0);  // user weights play no part
  f.FData = {1, 0, 0, 0, 0, 0, 0, 0};
  f.Transform();
  EXPECT_EQ(f.RealSpec(1), 0.5);
  f.SetWgtWin(fwUserDef);
  f.FData = {0, 0, 0, 0, 0, 0, 1, 1};
  f.SetWgtVal(4, 0.25);
  f.Transform();
  EXPECT_EQ(f.RealSpec(1), 0.25);
  EXPECT_EQ(f.ImagSpec(1), 0.25);
}

TEST(FastFourier, ClearsAndExtremes) {
  TFastFourier f;
  f.SetNumData(4);
  f.FData = {1, -2, 3, 4, -5, 0, 0, 0};
  EXPECT_EQ(f.RealMax(), 3.0);
  EXPECT_EQ(f.RealMin(), -5.0);
  EXPECT_EQ(f.ImagMax(), 4.0);
  EXPECT_EQ(f.ImagMin(), -2.0);
  f.ClearReal();
  EXPECT_EQ(f.RealMin(), 0.0);
  EXPECT_EQ(f.ImagMin(), -2.0);
  f.SetImagVal(1, -7.0);
  EXPECT_EQ(f.ImagMin(), -7.0);
  f.ClearImag();
  EXPECT_EQ(f.ImagMin(), 0.0);
  f.SetRealVal(2, 9.0);
  f.Clear();
  EXPECT_EQ(f.RealMax(), 0.0);
}
