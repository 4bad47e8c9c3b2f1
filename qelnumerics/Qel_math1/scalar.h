// Scalar routines of module Qel_math1: logarithms, hyperbolic and trigonometric functions,
// canonical angles, rounding and clamping, axis scales, products, primes, fractions, bit
// coding, byte order, histogram bins and compensated summation. Included by
// qelnumerics/Qel_math1.h.
#pragma once

#include <cstdint>

#include "platform/plat_classes.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_math1 {

// ---- Logarithms, hyperbolic and trigonometric functions ----------------------------------

// Decimal logarithm; x of 0 or less raises plat::EMathError "logarithm: invalid argument".
double lg(double x);
// Binary logarithm; x of 0 or less raises plat::EMathError "logarithm: invalid argument".
double ld(double x);
// (E - 1/E) / 2 with E = e^x.
double sinh(double x);
// (E + 1/E) / 2 with E = e^x.
double cosh(double x);
// Hyperbolic tangent, 1 - 2 / (e^(2x) + 1).
double tgh(double x);
// sin x / cos x; a cosine of exactly 0 raises plat::EMathError "tangens overflow".
double tg(double x);
// cos x / sin x; a sine of exactly 0 raises plat::EMathError "cotangens overflow".
double cot(double x);
// -1 for x < 0, otherwise 1 (Signum(0) is 1).
int32_t Signum(double x);
// y * frac(x / y): the remainder of x / y with the sign of x.
double modr(double x, double y);
// x (radians) folded into -pi..pi.
double CanonicalAngleRadians(double x);
// x (degrees) folded into -180..180.
double CanonicalAngleDegrees(double x);
// limit * tanh(slope * (x - x0) / limit): 0 at x0, tending to +-limit far from it.
double Squash(double x, double x0, double slope, double limit);

// ---- Rounding and clamping ---------------------------------------------------------------

// Smallest Integer not below x (ceiling). Beyond the Integer range the result wraps (the
// low 32 bits); NaN and values beyond the Int64 range raise plat::EInvalidOp.
int32_t IntPos(double x);
// Largest Integer not above x (floor); beyond the ranges as IntPos.
int32_t IntNeg(double x);
// round(x) (halves to even), raised to Low, then lowered to High (so High wins when
// Low > High). NaN and values beyond the Int64 range raise plat::EInvalidOp.
int64_t RoundLimit(double x, int64_t Low, int64_t High);
// x moved onto the series ... 0.1, 0.2, 0.5, 1, 2, 5, 10 ...: to the nearest step
// (steps 1, 2, 5, 10 chosen below mantissas 1.5, 3, 8), towards plus infinity
// (RoundPos125) or towards minus infinity (RoundNeg125). 0, NaN and infinities are returned
// as they are.
double Round125(double x);
double RoundPos125(double x);
double RoundNeg125(double x);
// Moves an angle of whole degrees, minutes and seconds onto the steps 1, 2, 3, 5, 10, 15, 20,
// 30, 60, 90, 180, 360 (minutes and seconds: 1 to 60) of its largest non-zero part, up or
// down; 60 minutes or seconds carry into the next part. A negative part zeroes all three.
void RoundDegrees(int32_t& Deg, int32_t& Min, int32_t& Sec, bool RoundUp);
// Axis scale from Start to Stop with about NTicks intervals: the step (1, 2 or 5 times a
// power of ten, signed with the direction), the first tick at or after Start, and the
// number of minor intervals. NTicks 0 gives steps of 1. Start = Stop gives Step 0,
// FirstTick Start and NMinor 1. A negative NTicks raises as lg does.
void CalcScalePars(int32_t NTicks, long double Start, long double Stop, long double& FirstTick, long double& Step,
                   uint16_t& NMinor);
// x clamped into the interval between b1 and b2 (in either order).
double ConfineValue(double x, double b1, double b2);
float ConfineValue(float x, float b1, float b2);
int32_t ConfineValue(int32_t x, int32_t b1, int32_t b2);
// True when x lies in the closed interval between b1 and b2 (in either order).
bool WithinBounds(double x, double b1, double b2);
// True when x lies in that interval widened by Tolerance at both ends.
bool WithinBounds(double x, double b1, double b2, double Tolerance);

// ---- Products, primes and fractions ------------------------------------------------------

// n! in 80-bit extended precision (0! = 1! = 1). Raises EQELMath1Error "Factorial: negative
// argument" for n < 0 and "Factorial: argument too big" for n > 1000.
long double Factorial(int32_t n);
// The product of the integers from the smaller to the larger of a and b; 0 when the smaller
// is 0, -2 when it is negative, -1 when the product would exceed the largest Int64.
int64_t ProductConsecInts(int32_t a, int32_t b);
// The i-th prime (ListOfPrimes(1) = 2, ListOfPrimes(4792) = 46337); 0 outside 1..4792.
int32_t ListOfPrimes(int32_t i);
// True when n or -n is a prime number (so 0, 1 and -1 are not).
bool IsPrime(int32_t n);
// The prime factors of n in ascending order with repetition; empty for n < 2.
void FindPrimeFactors(int32_t n, Qel_qelbase::TIntArray& Factors);
// Divides Num and Den by their common factors; the signs stay where they were. Nothing
// changes when either is 0, 1 or -1.
void CancelFraction(int32_t& Num, int32_t& Den);
// (n and (n - 1)) = 0: true for the powers of two and for 0.
bool CheckPowerOfTwo(uint32_t n);

// ---- Bits and bytes ----------------------------------------------------------------------

// 1 shl n for n in 0..7, else 0.
int32_t DecodeBit(int32_t n);
// 1 shl n for n in 0..31 (bit 31 gives the smallest Integer), else 0.
int32_t DecodeLong(int32_t n);
// Index (0..31) of the lowest set bit of x; 31 for x = 0.
int32_t EncodeLong(int32_t x);
// Number of set bits of b.
int32_t CountBits(uint8_t b);
// b with its bit order reversed (bit 0 becomes bit 7).
uint8_t BitReversal(uint8_t b);
// Reflected binary Gray code, w xor (w shr 1).
uint16_t GrayCode(uint16_t w);
// The value with its bytes in reverse order.
double ConvertEndian(double x);
float ConvertEndian(float x);
uint16_t ConvertEndian(uint16_t x);
int32_t ConvertEndian(int32_t x);
// Lower edge of the bin of width Width, on a grid anchored at Origin, that holds Value:
// Origin + Width * floor((Value - Origin) / Width); Offset receives Value minus that edge.
double HistoBinRef(double Value, double Origin, double Width, double& Offset);

// ---- Compensated summation ---------------------------------------------------------------

// Running sum with Kahan's compensation of the low-order part lost at each addition.
class TKahanSum : public plat::TComponent {
 private:
  double cps = 0;  // the running compensation

 public:
  explicit TKahanSum(plat::TComponent* AOwner = nullptr);
  ~TKahanSum() override;
  plat::String ClassName() const override { return "TKahanSum"; }

  // Sets Sum and the compensation to 0.
  void Reset();
  // Adds ANumber to Sum with compensation.
  void Add(double ANumber);

  double Sum = 0;
};

}  // namespace Qel_math1

QEL_API_END
