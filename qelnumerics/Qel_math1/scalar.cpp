// Scalar routines of module Qel_math1.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>

#include "platform/plat_math.h"
#include "qelcore/Qel_univconst.h"
#include "qelnumerics/Qel_math1.h"

using Qel_univconst::uc_lg2;
using Qel_univconst::uc_lg5;
using Qel_univconst::uc_ln10;
using Qel_univconst::uc_ln2;

namespace Qel_math1 {

namespace {

constexpr long double kPi = plat::Pi();
constexpr long double kTwoPi = 2 * plat::Pi();

[[noreturn]] void InvalidLogarithm() { throw plat::EMathError("logarithm: invalid argument"); }

// ln(x) / ln 10 in extended precision: exact for the powers of ten once rounded to Double,
// where the Double quotient ln(1000) / ln(10) falls just below 3.
long double LgExt(long double x) {
  if (x <= 0) InvalidLogarithm();
  return std::log(x) / uc_ln10;
}

// 10^k, exact as long as the power fits the format's mantissa (k up to 27 in extended).
long double Pow10(int k) { return plat::IntPower(10, k); }

constexpr std::array<int32_t, 4792> MakePrimes() {
  std::array<int32_t, 4792> primes{};
  std::array<bool, 46338> composite{};
  size_t count = 0;
  for (int32_t i = 2; i <= 46337; ++i) {
    if (composite[static_cast<size_t>(i)]) continue;
    primes[count++] = i;
    for (int64_t j = static_cast<int64_t>(i) * i; j <= 46337; j += i) composite[static_cast<size_t>(j)] = true;
  }
  return primes;
}

// The first 4792 primes: the last, 46337, is the largest prime not above sqrt(2^31), so
// the table decides every Integer.
constexpr std::array<int32_t, 4792> kPrimes = MakePrimes();
static_assert(kPrimes[0] == 2 && kPrimes[4791] == 46337);

constexpr std::array<uint8_t, 256> MakeBitReversal() {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    int r = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (b & (1 << bit)) r |= 1 << (7 - bit);
    t[static_cast<size_t>(b)] = static_cast<uint8_t>(r);
  }
  return t;
}

constexpr std::array<uint8_t, 256> kBitReversal = MakeBitReversal();

constexpr int32_t kAngleSteps[12] = {1, 2, 3, 5, 10, 15, 20, 30, 60, 90, 180, 360};

// The step (of the first `count` angle steps) nearest to `total` on the requested side,
// steps and total both counted in units of `unit`: the smallest step not below it
// (rounding up, else the largest step) or the largest not above it (else the smallest).
int32_t AngleStep(int64_t total, int64_t unit, int count, bool roundUp) {
  if (roundUp) {
    for (int i = 0; i < count; ++i)
      if (kAngleSteps[i] * unit >= total) return kAngleSteps[i];
    return kAngleSteps[count - 1];
  }
  for (int i = count - 1; i >= 0; --i)
    if (kAngleSteps[i] * unit <= total) return kAngleSteps[i];
  return kAngleSteps[0];
}

enum class T125 { Nearest, Up, Down };

double Round125Series(double x, T125 mode) {
  if (x == 0 || !std::isfinite(x)) return x;
  const double a = std::fabs(x);
  double l = lg(a);
  const double whole = std::round(l);
  if (std::fabs(l - whole) < 1e-14) l = whole;
  const int e = static_cast<int>(std::floor(l));
  // The mantissa from the value itself, so that 2, 0.2 or 5e-7 give exactly 2 or 5.
  long double m = e >= 0 ? a / Pow10(e) : a * Pow10(-e);
  for (long double step : {1.0L, 2.0L, 5.0L, 10.0L})
    if (std::fabs(m - step) <= 1e-13L * step) m = step;

  const bool positive = x > 0;
  const bool towardsLarger = (mode == T125::Up) == positive;  // larger magnitude
  double s;
  if (mode == T125::Nearest)
    s = m < 1.5L ? 1 : m < 3 ? 2 : m < 8 ? 5 : 10;
  else if (towardsLarger)
    s = m <= 1 ? 1 : m <= 2 ? 2 : m <= 5 ? 5 : 10;
  else
    s = m >= 10 ? 10 : m >= 5 ? 5 : m >= 2 ? 2 : 1;
  const double r = e >= 0 ? s * static_cast<double>(Pow10(e)) : s / static_cast<double>(Pow10(-e));
  return positive ? r : -r;
}

}  // namespace

// ---- Logarithms, hyperbolic and trigonometric functions ----------------------------------

double lg(double x) { return static_cast<double>(LgExt(x)); }

double ld(double x) {
  if (x <= 0) InvalidLogarithm();
  return static_cast<double>(std::log(static_cast<long double>(x)) / uc_ln2);
}

double sinh(double x) {
  const double E = std::exp(x);
  return (E - 1 / E) / 2;
}

double cosh(double x) {
  const double E = std::exp(x);
  return (E + 1 / E) / 2;
}

double tgh(double x) { return 1 - 2 / (std::exp(2 * x) + 1); }

double tg(double x) {
  const double c = std::cos(x);
  if (c == 0) throw plat::EMathError("tangens overflow");
  return std::sin(x) / c;
}

double cot(double x) {
  const double s = std::sin(x);
  if (s == 0) throw plat::EMathError("cotangens overflow");
  return std::cos(x) / s;
}

int32_t Signum(double x) { return x < 0 ? -1 : 1; }

double modr(double x, double y) {
  const double q = x / y;
  return y * (q - std::trunc(q));
}

double CanonicalAngleRadians(double x) {
  long double v = x;
  if (v > kTwoPi)
    v = plat::Frac(v / kTwoPi) * kTwoPi;
  else if (v < -kTwoPi)
    v = plat::Frac(v / -kTwoPi) * -kTwoPi;
  if (v > kPi)
    v -= kTwoPi;
  else if (v < -kPi)
    v += kTwoPi;
  return static_cast<double>(v);
}

double CanonicalAngleDegrees(double x) {
  long double v = x;
  if (v > 360)
    v = plat::Frac(v / 360) * 360;
  else if (v < -360)
    v = plat::Frac(v / -360) * -360;
  if (v > 180)
    v -= 360;
  else if (v < -180)
    v += 360;
  return static_cast<double>(v);
}

double Squash(double x, double x0, double slope, double limit) {
  const double E = -2 * slope / limit * (x - x0);
  if (E <= -200) return limit;
  if (E >= 200) return -limit;
  return limit * (2 / (std::exp(E) + 1) - 1);
}

// ---- Rounding and clamping ---------------------------------------------------------------

int32_t IntPos(double x) { return static_cast<int32_t>(plat::Round(std::ceil(x))); }

int32_t IntNeg(double x) { return static_cast<int32_t>(plat::Round(std::floor(x))); }

int64_t RoundLimit(double x, int64_t Low, int64_t High) {
  int64_t r = plat::Round(x);
  if (r < Low) r = Low;
  if (r > High) r = High;
  return r;
}

double Round125(double x) { return Round125Series(x, T125::Nearest); }

double RoundPos125(double x) { return Round125Series(x, T125::Up); }

double RoundNeg125(double x) { return Round125Series(x, T125::Down); }

void RoundDegrees(int32_t& Deg, int32_t& Min, int32_t& Sec, bool RoundUp) {
  if (Deg < 0 || Min < 0 || Sec < 0) {
    Deg = Min = Sec = 0;
    return;
  }
  Min = std::min(Min, 59);
  Sec = std::min(Sec, 59);
  // The angle in whole seconds: exact, where x * 60 in floating point need not be.
  const int64_t total = static_cast<int64_t>(Deg) * 3600 + Min * 60 + Sec;
  if (Deg >= 1) {
    Deg = AngleStep(total, 3600, 12, RoundUp);
    Min = Sec = 0;
  } else if (Min >= 1) {
    Min = AngleStep(total, 60, 9, RoundUp);
    Sec = 0;
    if (Min == 60) {
      Deg = 1;
      Min = 0;
    }
  } else if (Sec >= 1) {
    Sec = AngleStep(total, 1, 9, RoundUp);
    if (Sec == 60) {
      Min = 1;
      Sec = 0;
    }
  }
}

void CalcScalePars(int32_t NTicks, long double Start, long double Stop, long double& FirstTick, long double& Step,
                   uint16_t& NMinor) {
  if (Start == Stop) {
    FirstTick = Start;
    Step = 0;
    NMinor = 1;
    return;
  }
  const long double dir = Stop > Start ? 1 : -1;
  const long double range = std::fabs(Stop - Start);
  // Moves FirstTick by Step until it reaches Start; stops as well when the step is below the
  // resolution of FirstTick, which would otherwise leave it where it is for ever.
  auto advance = [&](long double tolerance) {
    while (dir * (Start - FirstTick) > tolerance) {
      const long double next = FirstTick + Step;
      if (next == FirstTick) break;
      FirstTick = next;
    }
  };
  if (NTicks != 0) {
    long double g = LgExt(range / NTicks);
    long double h = g - std::trunc(g);
    if (std::fabs(h) < 1e-10L || std::fabs(h) > 0.9999999999L) {
      g = std::round(g);
      h = 0;
    }
    if (g < 0 && h != 0) g -= 1;
    if (h < 0) h += 1;
    long double mantissa;
    if (h < uc_lg2 - 1e-10L) {
      mantissa = 1;
      NMinor = 5;
    } else if (h < uc_lg5 - 1e-10L) {
      mantissa = 2;
      NMinor = 4;
    } else {
      mantissa = 5;
      NMinor = 5;
    }
    const long double decade = std::trunc(g);
    const long double power = std::isfinite(decade) ? Pow10(static_cast<int>(decade)) : std::pow(10.0L, decade);
    Step = dir * mantissa * power;
    FirstTick = (std::trunc(Start / Step) - 1) * Step;
    advance(0.001L * std::fabs(Step));
  } else {
    Step = 1;
    FirstTick = std::trunc(Start) - 1;
    advance(0.001L);
    NMinor = range <= 10 ? 5 : 1;
  }
}

double ConfineValue(double x, double b1, double b2) {
  const double lo = std::min(b1, b2), hi = std::max(b1, b2);
  return x < lo ? lo : (x > hi ? hi : x);
}

float ConfineValue(float x, float b1, float b2) {
  const float lo = std::min(b1, b2), hi = std::max(b1, b2);
  return x < lo ? lo : (x > hi ? hi : x);
}

int32_t ConfineValue(int32_t x, int32_t b1, int32_t b2) {
  const int32_t lo = std::min(b1, b2), hi = std::max(b1, b2);
  return x < lo ? lo : (x > hi ? hi : x);
}

bool WithinBounds(double x, double b1, double b2) { return x >= std::min(b1, b2) && x <= std::max(b1, b2); }

bool WithinBounds(double x, double b1, double b2, double Tolerance) {
  return x >= std::min(b1, b2) - Tolerance && x <= std::max(b1, b2) + Tolerance;
}

// ---- Products, primes and fractions ------------------------------------------------------

long double Factorial(int32_t n) {
  if (n < 0) throw EQELMath1Error("Factorial: negative argument");
  if (n > 1000) throw EQELMath1Error("Factorial: argument too big");
  long double f = 1;
  for (int32_t i = 2; i <= n; ++i) f *= i;
  return f;
}

int64_t ProductConsecInts(int32_t a, int32_t b) {
  const int64_t lo = std::min(a, b), hi = std::max(a, b);
  if (lo == 0) return 0;
  if (lo < 0) return -2;
  // p < limit keeps p * i (i <= hi) inside Int64.
  const int64_t limit = Qel_univconst::uc_MaxInt64 / hi;
  int64_t p = 1;
  int64_t i = lo;
  for (; i <= hi && p < limit; ++i) p *= i;
  return i > hi ? p : -1;
}

int32_t ListOfPrimes(int32_t i) {
  if (i < 1 || i > static_cast<int32_t>(kPrimes.size())) return 0;
  return kPrimes[static_cast<size_t>(i - 1)];
}

bool IsPrime(int32_t n) {
  const int64_t a = std::abs(static_cast<int64_t>(n));
  if (a < 2) return false;
  for (int32_t p : kPrimes) {
    if (static_cast<int64_t>(p) * p > a) break;
    if (a % p == 0) return false;
  }
  return true;
}

void FindPrimeFactors(int32_t n, Qel_qelbase::TIntArray& Factors) {
  Factors.clear();
  if (n < 2) return;
  int32_t r = n;
  for (int32_t p : kPrimes) {
    // A remainder without a factor up to its own square root is prime: the same factors as
    // trying every prime up to the square root of n, in far fewer steps.
    if (static_cast<int64_t>(p) * p > r) break;
    while (r % p == 0) {
      Factors.push_back(p);
      r /= p;
    }
  }
  if (r > 1) Factors.push_back(r);
}

void CancelFraction(int32_t& Num, int32_t& Den) {
  const int64_t a = std::abs(static_cast<int64_t>(Num));
  const int64_t b = std::abs(static_cast<int64_t>(Den));
  if (std::min(a, b) < 2) return;
  // Dividing out common factors until none is left divides both by their greatest one.
  const int64_t g = std::gcd(a, b);
  if (g < 2) return;
  Num = static_cast<int32_t>(Num / g);
  Den = static_cast<int32_t>(Den / g);
}

bool CheckPowerOfTwo(uint32_t n) { return (n & (n - 1)) == 0; }

// ---- Bits and bytes ----------------------------------------------------------------------

int32_t DecodeBit(int32_t n) { return n >= 0 && n <= 7 ? 1 << n : 0; }

int32_t DecodeLong(int32_t n) { return n >= 0 && n <= 31 ? static_cast<int32_t>(1u << n) : 0; }

int32_t EncodeLong(int32_t x) { return x == 0 ? 31 : std::countr_zero(static_cast<uint32_t>(x)); }

int32_t CountBits(uint8_t b) { return std::popcount(b); }

uint8_t BitReversal(uint8_t b) { return kBitReversal[b]; }

uint16_t GrayCode(uint16_t w) { return static_cast<uint16_t>(w ^ (w >> 1)); }

double ConvertEndian(double x) {
  uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  u = __builtin_bswap64(u);
  std::memcpy(&x, &u, sizeof u);
  return x;
}

float ConvertEndian(float x) {
  uint32_t u;
  std::memcpy(&u, &x, sizeof u);
  u = __builtin_bswap32(u);
  std::memcpy(&x, &u, sizeof u);
  return x;
}

uint16_t ConvertEndian(uint16_t x) { return __builtin_bswap16(x); }

int32_t ConvertEndian(int32_t x) { return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(x))); }

double HistoBinRef(double Value, double Origin, double Width, double& Offset) {
  const double edge = Origin + Width * std::floor((Value - Origin) / Width);
  Offset = Value - edge;
  return edge;
}

// ---- Compensated summation ---------------------------------------------------------------

TKahanSum::TKahanSum(plat::TComponent* AOwner) : plat::TComponent(AOwner) { Reset(); }

TKahanSum::~TKahanSum() = default;

void TKahanSum::Reset() {
  Sum = 0;
  cps = 0;
}

void TKahanSum::Add(double ANumber) {
  const double y = ANumber - cps;
  const double t = Sum + y;
  cps = (t - Sum) - y;
  Sum = t;
}

}  // namespace Qel_math1
