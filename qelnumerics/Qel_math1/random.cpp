// Random generators and the start-up of module Qel_math1.
#include <cmath>
#include <cstdlib>

#include "platform/plat_math.h"
#include "platform/plat_random.h"
#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_math1/internal/random.h"
#include "qelnumerics/internal/modules.h"

namespace Qel_math1 {

namespace {

// Process-wide and unlocked, like the platform generator they sit beside.
bool gSpareValid = false;
double gSpare = 0;

// LongRand's three generators; every product of a seed below its modulus and its
// multiplier stays below 2^31.
constexpr int32_t kMul1 = 1187, kMod1 = 1001003;
constexpr int32_t kMul2 = 983, kMod2 = 990923;
constexpr int32_t kMul3 = 1283, kMod3 = 1400423;
int32_t gS1 = 1, gS2 = 1, gS3 = 1;

// The moduli are primes and the multipliers prime to them, so a seed sticks at 0 only when
// it is 0 itself: that one seed is replaced by 1.
int32_t NonZeroSeed(int32_t s) { return s == 0 ? 1 : s; }

}  // namespace

namespace internal {

double PolarNormalPair(const std::function<double()>& Uniform, double& Spare) {
  double w1, w2, s;
  // s = 0 (both uniforms exactly 0.5) would take the logarithm of 0: draw again.
  do {
    const double u1 = Uniform();
    const double u2 = Uniform();
    w1 = 2.0 * u1 - 1.0;
    w2 = 2.0 * u2 - 1.0;
    s = w1 * w1 + w2 * w2;
  } while (s >= 1.0 || s == 0.0);
  const double f = std::sqrt(-2.0 * std::log(s) / s);
  Spare = w1 * f;
  return w2 * f;
}

}  // namespace internal

bool BRandom(double p) {
  if (p >= 1) return true;
  return plat::Random() < p;
}

double CRandom(double m, double s) {
  const double u = plat::Random();
  return m + s * std::tan(static_cast<double>(plat::Pi()) * (u - 0.5));
}

double GRandom() {
  if (gSpareValid) {
    gSpareValid = false;
    return gSpare;
  }
  gSpareValid = true;
  return internal::PolarNormalPair([] { return plat::Random(); }, gSpare);
}

double LongRand(int32_t Seed) {
  if (Seed != 0) {
    const int32_t r = Seed % kMod2;  // the remainder keeps the sign of Seed
    // Shifts in 32 bits, the bits shifted out lost; magnitudes in 64 bits so that the
    // smallest Integer has one.
    const auto mix = [r](int shift) {
      const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(r) ^ (static_cast<uint32_t>(r) << shift));
      return static_cast<int32_t>(std::llabs(static_cast<int64_t>(v)) % kMod2);
    };
    gS1 = NonZeroSeed(std::abs(r));
    gS2 = NonZeroSeed(mix(8));
    gS3 = NonZeroSeed(mix(16));
  }
  gS1 = static_cast<int32_t>((static_cast<int64_t>(gS1) * kMul1) % kMod1);
  gS2 = static_cast<int32_t>((static_cast<int64_t>(gS2) * kMul2) % kMod2);
  gS3 = static_cast<int32_t>((static_cast<int64_t>(gS3) * kMul3) % kMod3);
  const double t =
      static_cast<double>(gS1) / kMod1 + static_cast<double>(gS2) / kMod2 + static_cast<double>(gS3) / kMod3;
  return t - std::trunc(t);
}

void StartUp() {
  gSpareValid = false;
  gS1 = NonZeroSeed(static_cast<int32_t>(plat::Round(plat::Random() * 990000.0)));
  gS2 = NonZeroSeed(static_cast<int32_t>(plat::Round(plat::Random() * 990000.0)));
  gS3 = NonZeroSeed(static_cast<int32_t>(plat::Round(plat::Random() * 990000.0)));
  Qel_qelbase::MathFeedBackProc = nullptr;
}

}  // namespace Qel_math1
