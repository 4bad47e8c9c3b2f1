// Complex numbers in extended precision.
#include <cfenv>
#include <cmath>

#include "qelnumerics/Qel_complex.h"

namespace Qel_complex {

namespace {

// The three flags that make CpxDiv fail; underflow and inexact are left out, so a tiny but nonzero
// quotient is accepted.
constexpr int FloatFaults = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

// Watches the floating-point flags over one computation, leaving the caller's flags as
// they were: the platform traps these faults, here they only raise flags.
class TFaultWatch {
 public:
  TFaultWatch() {
    // Saves every flag first and then clears only the faults, so Faulted reports just those raised
    // since construction.
    std::fegetexceptflag(&FSaved, FE_ALL_EXCEPT);
    std::feclearexcept(FloatFaults);
  }
  // Runs during stack unwinding too, so the caller's flags come back even when DivisionByZero
  // throws.
  ~TFaultWatch() { std::fesetexceptflag(&FSaved, FE_ALL_EXCEPT); }
  TFaultWatch(const TFaultWatch&) = delete;
  TFaultWatch& operator=(const TFaultWatch&) = delete;
  bool Faulted() const { return std::fetestexcept(FloatFaults) != 0; }

 private:
  std::fexcept_t FSaved;
};

[[noreturn]] void DivisionByZero() { throw EQELComplexError("CpxDiv: division by zero"); }

}  // namespace

TComplex Cpx(const long double& re, const long double& im) { return {re, im}; }

long double CpxAbs(const TComplex& c) { return std::sqrt(c.re * c.re + c.im * c.im); }

long double CpxAbsSqr(const TComplex& c) { return c.re * c.re + c.im * c.im; }

TComplex CpxAdd(const TComplex& a, const TComplex& b) { return {a.re + b.re, a.im + b.im}; }

TComplex CpxSub(const TComplex& a, const TComplex& b) { return {a.re - b.re, a.im - b.im}; }

TComplex CpxMult(const TComplex& a, const TComplex& b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

TComplex CpxDiv(const TComplex& a, const TComplex& b) {
  TFaultWatch watch;
  // Volatile stores keep each step before the flag tests.
  volatile long double d = b.re * b.re + b.im * b.im;
  // A nonzero divisor can still fail here: b = (1e-3000, 0) gives b.re² = 1e-6000, which
  // underflows to d = 0 in 80-bit precision.
  if (d == 0 || watch.Faulted()) DivisionByZero();
  volatile long double re = (a.re * b.re + a.im * b.im) / d;
  volatile long double im = (a.im * b.re - a.re * b.im) / d;
  // Catches overflow or invalid results in the numerators or in the two divisions.
  if (watch.Faulted()) DivisionByZero();
  return {re, im};
}

TComplex CpxConj(const TComplex& c) { return {c.re, -c.im}; }

TComplex CpxNeg(const TComplex& c) { return {-c.re, -c.im}; }

bool CpxIsEqual(const TComplex& a, const TComplex& b) { return a.re == b.re && a.im == b.im; }

bool CpxIsNearEqual(const TComplex& a, const TComplex& b) {
  // The comparison is strict, so a CpxNearZero of 0 or less makes every pair unequal.
  return std::fabs(a.re - b.re) < CpxNearZero && std::fabs(a.im - b.im) < CpxNearZero;
}

bool CpxIsZero(const TComplex& c) {
  // The exact-zero test keeps 0 + 0i zero even when CpxNearZero is 0 or negative.
  const auto nearZero = [](long double x) { return x == 0 || std::fabs(x) < CpxNearZero; };
  return nearZero(c.re) && nearZero(c.im);
}

TComplexPolar ConvertRectToPolar(const TComplex& c) { return {CpxAbs(c), std::atan2(c.im, c.re)}; }

TComplex ConvertPolarToRect(const TComplexPolar& p) { return {p.r * std::cos(p.phi), p.r * std::sin(p.phi)}; }

}  // namespace Qel_complex
