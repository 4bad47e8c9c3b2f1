// Module Qel_complex: complex numbers in 80-bit extended precision as plain records with
// free routines (construction, modulus, arithmetic, comparisons, polar form). The module
// holds no state beyond the tolerance CpxNearZero.
#pragma once

#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_complex {

// The module's exception; CpxDiv raises it.
class EQELComplexError : public Qel_qelbase::EQELError {
 public:
  using Qel_qelbase::EQELError::EQELError;
};

// re + i im.
struct TComplex {
  long double re;
  long double im;
};

// Modulus r and argument phi (radians).
struct TComplexPolar {
  long double r;
  long double phi;
};

inline constexpr TComplex COMPLEX_0{0.0L, 0.0L};
inline constexpr TComplex COMPLEX_1{1.0L, 0.0L};

// Tolerance of CpxIsNearEqual and CpxIsZero, 1e-15 from start-up on; the application may
// change it (process-wide, unlocked).
inline long double CpxNearZero = 1e-15L;

TComplex Cpx(const long double& re, const long double& im);
// sqrt(re² + im²), computed directly: no scaling against overflow.
long double CpxAbs(const TComplex& c);
long double CpxAbsSqr(const TComplex& c);
TComplex CpxAdd(const TComplex& a, const TComplex& b);
TComplex CpxSub(const TComplex& a, const TComplex& b);
TComplex CpxMult(const TComplex& a, const TComplex& b);
// a / b by d = b.re² + b.im². Raises EQELComplexError "CpxDiv: division by zero" when d
// is 0 (also for a divisor whose squared modulus underflows to 0) or when any step
// divides by zero, overflows or is invalid (such as infinity minus infinity).
TComplex CpxDiv(const TComplex& a, const TComplex& b);
TComplex CpxConj(const TComplex& c);
TComplex CpxNeg(const TComplex& c);
// Both parts exactly equal.
bool CpxIsEqual(const TComplex& a, const TComplex& b);
// Both parts differ by strictly less than CpxNearZero.
bool CpxIsNearEqual(const TComplex& a, const TComplex& b);
// Each part is 0 or strictly smaller than CpxNearZero in absolute value.
bool CpxIsZero(const TComplex& c);
// r = CpxAbs(c), phi = atan2(im, re) in -pi..pi (0 for 0 + 0i).
TComplexPolar ConvertRectToPolar(const TComplex& c);
TComplex ConvertPolarToRect(const TComplexPolar& p);

}  // namespace Qel_complex

QEL_API_END
