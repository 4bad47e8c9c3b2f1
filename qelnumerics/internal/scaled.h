// Sums of squares, Euclidean norms and distances, and means, whose terms may leave the range
// of Double: data near 1e160 or 1e-170 have squares that overflow or underflow, though the
// norm or the mean is an ordinary number. Internal: not part of the public interface.
//
// Each routine first takes the plain sum in order and keeps it, bits and all, wherever no
// term can have left the range. Otherwise it sums again the terms scaled by the power of two
// that brings the largest to [1, 2), in the same order, and carries the power beside the sum.
// Scaling by a power of two is exact while no term underflows, so data moved by 2^e get the
// plain answer of the unmoved data moved by 2^e (norms, means) or 4^e (sums of squares).
// Data that are not finite give the plain sum (NaN or infinity); callers refuse them or
// pass them on as they did before.
#pragma once

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qelnumerics_internal::scaled {

inline constexpr double Largest = DBL_MAX;

// A sum of squares at or above this may have had a square underflow, but such a square is
// under 2^-54 of the sum; below it a lost square could show in the sum's last place.
inline constexpr double TinySum = 0x1p-968;

// A sum of squares worth Sum * 4^Exp (Exp is 0 where the plain sum was kept, and then Sum
// is that sum's bits).
struct TSquares {
  double Sum = 0;
  int Exp = 0;

  // The square root of the value, scaled back: correctly rounded wherever it is a normal
  // number; infinity where it overflows.
  double Root() const { return std::ldexp(std::sqrt(Sum), Exp); }
  // The value itself, which may overflow to infinity or underflow.
  double Value() const { return std::ldexp(Sum, 2 * Exp); }
  bool Finite() const { return std::isfinite(Sum); }
};

// -1, 0 or 1 as a is below, equal to or above b, exactly (both finite; a sum of squares of
// finite values rescaled is at least 1 unless it is 0, so that the shift of one onto the
// other's power cannot turn a smaller value into a larger).
inline int Compare(const TSquares& a, const TSquares& b) {
  if (a.Exp == b.Exp) return (a.Sum > b.Sum) - (a.Sum < b.Sum);
  if (a.Exp > b.Exp) {
    const double x = std::ldexp(a.Sum, 2 * (a.Exp - b.Exp));
    return (x > b.Sum) - (x < b.Sum);
  }
  const double y = std::ldexp(b.Sum, 2 * (b.Exp - a.Exp));
  return (a.Sum > y) - (a.Sum < y);
}
inline bool operator<(const TSquares& a, const TSquares& b) { return Compare(a, b) < 0; }

// True where a plain sum of squares can be kept as it is: no square in it left the range.
inline bool Fits(double SumOfSquares) { return SumOfSquares >= TinySum && SumOfSquares <= Largest; }

// True when every s[i], i < n, fits: two sums tested at a time, without a branch for each,
// so that a pass over many plain sums costs little beside making them.
inline bool AllFit(const double* s, size_t n) {
#if defined(__SSE2__)
  const __m128d lo = _mm_set1_pd(TinySum), hi = _mm_set1_pd(Largest);
  __m128d bad = _mm_setzero_pd();
  size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const __m128d x = _mm_loadu_pd(s + i);
    bad = _mm_or_pd(bad, _mm_or_pd(_mm_cmpnge_pd(x, lo), _mm_cmpnle_pd(x, hi)));  // true for NaN
  }
  return _mm_movemask_pd(bad) == 0 && (i == n || Fits(s[i]));
#else
  // Where SSE2 is not there: one sum at a time, the same answer.
  bool fit = true;
  for (size_t i = 0; i < n; ++i) fit &= Fits(s[i]);
  return fit;
#endif
}

// True when every x[i], i < n, is 0 or lies between 2^-240 and 2^240 in magnitude: then
// every difference of two of them is 0 or at least 2^-292 in magnitude and at most 2^241,
// so that every plain sum of fewer than 2^500 squares of such differences is 0 or fits,
// and a routine that checked this once over its data needs not test each sum.
inline bool Moderate(const double* x, size_t n) {
  bool ok = true;
  for (size_t i = 0; i < n; ++i) {
    const double a = std::fabs(x[i]);
    ok &= a == 0 || (a >= 0x1p-240 && a <= 0x1p240);
  }
  return ok;
}

namespace detail {

// s + t u: with Fused one fused multiply-add, as the dense kernels form a term where they
// fuse (tiles::MulAdd), else the rounded product and then the sum.
inline double AddProduct(double s, double t, double u, bool Fused) { return Fused ? std::fma(t, u, s) : s + t * u; }

// The sum of squares of Term(i) over i < n (all finite), scaled; with Fused each square
// added by one fused multiply-add.
template <class F>
TSquares Rescaled(size_t n, F Term, bool Fused = false) {
  double top = 0;
  for (size_t i = 0; i < n; ++i) top = std::max(top, std::fabs(Term(i)));
  if (top == 0) return {0, 0};
  const int e = std::ilogb(top);
  double s = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = std::ldexp(Term(i), -e);
    s = AddProduct(s, t, t, Fused);
  }
  return {s, e};
}

}  // namespace detail

// The sum of Term(i)² over i < n, in order. Term is called once per term on the plain path
// and twice more when the sum is made again; it must give the same value each time.
template <class F>
TSquares SumSquares(size_t n, F Term) {
  double s = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = Term(i);
    s += t * t;
  }
  if (Fits(s) || std::isnan(s)) return {s, 0};
  if (std::isinf(s)) {
    for (size_t i = 0; i < n; ++i)
      if (!std::isfinite(Term(i))) return {s, 0};
  }
  return detail::Rescaled(n, Term);
}

// The sum of (A(i) - B(i))² over i < n, in order. A difference of two finite values that
// overflows is taken from the halved values, so that only data that are not finite give a
// sum that is not finite. With Fused each square is added by one fused multiply-add, the
// plain sum and the scaled one alike.
template <class FA, class FB>
TSquares SumSquaredDiffs(size_t n, FA A, FB B, bool Fused = false) {
  double s = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = A(i) - B(i);
    s = detail::AddProduct(s, t, t, Fused);
  }
  if (Fits(s) || std::isnan(s)) return {s, 0};
  if (std::isinf(s)) {
    bool wide = false;
    for (size_t i = 0; i < n; ++i) {
      const double a = A(i), b = B(i);
      if (!std::isfinite(a) || !std::isfinite(b)) return {s, 0};
      wide |= !std::isfinite(a - b);
    }
    if (wide) {
      TSquares r = detail::Rescaled(
          n, [&](size_t i) { return A(i) * 0.5 - B(i) * 0.5; }, Fused);
      ++r.Exp;
      return r;
    }
  }
  return detail::Rescaled(
      n, [&](size_t i) { return A(i) - B(i); }, Fused);
}

// The same over arrays, x[i * Stride] (a[i * StrideA], b[i * StrideB]).
inline TSquares SumSquares(const double* x, size_t n, size_t Stride = 1) {
  return SumSquares(n, [=](size_t i) { return x[i * Stride]; });
}
inline TSquares SumSquaredDiffs(const double* a, const double* b, size_t n, size_t StrideA = 1, size_t StrideB = 1,
                                bool Fused = false) {
  return SumSquaredDiffs(
      n, [=](size_t i) { return a[i * StrideA]; }, [=](size_t i) { return b[i * StrideB]; }, Fused);
}

// The sum of the values of s[0 .. n), in order, as one Double: the plain sum of the Sums
// where every one was kept plain; otherwise the sum is taken at the largest power among
// them, every term moved onto it exactly, and the total moved back once (to infinity where
// it overflows, rounded once where it falls below the normal range).
inline double Total(const TSquares* s, size_t n) {
  bool plain = true;
  int e = INT_MIN;
  for (size_t i = 0; i < n; ++i) {
    plain &= s[i].Exp == 0;
    if (s[i].Sum != 0) e = std::max(e, s[i].Exp);
  }
  double t = 0;
  if (plain || e == INT_MIN) {
    for (size_t i = 0; i < n; ++i) t += s[i].Sum;
    return t;
  }
  for (size_t i = 0; i < n; ++i) t += std::ldexp(s[i].Sum, 2 * (s[i].Exp - e));
  return std::ldexp(t, 2 * e);
}

// The power of two that brings Top, a largest magnitude, into [1, 2): ilogb of it, 0 when it
// is 0 or not finite. Moving values by 2^-ExponentOf and a result back is exact while nothing
// falls below the normal range.
inline int ExponentOf(double Top) { return Top == 0 || !std::isfinite(Top) ? 0 : std::ilogb(Top); }

// X moved by 2^E, with the bits of std::ldexp: where 2^E is a normal number, X times it,
// whose one rounding (only where the result falls below the normal range) is the one of
// std::ldexp. E is 0 only for data whose largest lies in [1, 2), so the routines that move
// every value take this product, not a call per value.
inline double Moved(double X, int E) {
  if (E >= DBL_MIN_EXP - 1 && E < DBL_MAX_EXP)
    return X * std::bit_cast<double>(static_cast<uint64_t>(E + DBL_MAX_EXP - 1) << (DBL_MANT_DIG - 1));
  return std::ldexp(X, E);
}

// ExponentOf the largest magnitude among x[i * Stride], i < n.
inline int Exponent(const double* x, size_t n, size_t Stride = 1) {
  double top = 0;
  for (size_t i = 0; i < n; ++i) top = std::max(top, std::fabs(x[i * Stride]));
  return ExponentOf(top);
}

// The sums of products of two rows X(i), Y(i), i < n, in order: Sxy = the sum of X Y, Sxx
// and Syy the sums of squares, all three worth 4^Exp times their value. They are the plain
// sums (Exp 0) wherever Sxx and Syy fit and Sxx + Syy + |Sxy| does not overflow, else the
// sums of both rows moved by the one power of two that brings the largest value of either
// to [1, 2). Ratios of them that are alike in degree (the Jaccard and Dice coefficients, a
// cosine) are the same from either; the sums of a row all 0 are 0 either way. With Fused
// each product is added by one fused multiply-add.
struct TCrossSums {
  double Sxy = 0, Sxx = 0, Syy = 0;
  int Exp = 0;
};
inline bool Fits(const TCrossSums& c) {
  return Fits(c.Sxx) && Fits(c.Syy) && c.Sxx + c.Syy + std::fabs(c.Sxy) <= Largest;
}
template <class FX, class FY>
TCrossSums CrossSums(size_t n, FX X, FY Y, bool Fused = false) {
  TCrossSums r;
  auto add = [&](double x, double y) {
    r.Sxy = detail::AddProduct(r.Sxy, x, y, Fused);
    r.Sxx = detail::AddProduct(r.Sxx, x, x, Fused);
    r.Syy = detail::AddProduct(r.Syy, y, y, Fused);
  };
  for (size_t i = 0; i < n; ++i) add(X(i), Y(i));
  if (Fits(r)) return r;
  double top = 0;
  for (size_t i = 0; i < n; ++i) top = std::max({top, std::fabs(X(i)), std::fabs(Y(i))});
  if (top == 0 || !std::isfinite(top)) return r;
  r = TCrossSums{};
  r.Exp = std::ilogb(top);
  for (size_t i = 0; i < n; ++i) add(std::ldexp(X(i), -r.Exp), std::ldexp(Y(i), -r.Exp));
  return r;
}

// The Euclidean norm of x and the Euclidean distance of a and b.
inline double Norm(const double* x, size_t n, size_t Stride = 1) { return SumSquares(x, n, Stride).Root(); }
inline double Distance(const double* a, const double* b, size_t n, size_t StrideA = 1, size_t StrideB = 1,
                       bool Fused = false) {
  return SumSquaredDiffs(a, b, n, StrideA, StrideB, Fused).Root();
}

// The mean of Value(i) over i < n (n >= 1): the plain sum in order divided by n wherever the
// sum is finite and the mean is not below the normal range (or the sum is 0); otherwise the
// same from the values scaled by the power of two that brings the largest to [1, 2).
template <class F>
double Mean(size_t n, F Value) {
  double s = 0;
  for (size_t i = 0; i < n; ++i) s += Value(i);
  const double m = s / static_cast<double>(n);
  if ((std::isfinite(s) && (std::fabs(m) >= DBL_MIN || s == 0)) || std::isnan(s)) return m;
  double top = 0;
  for (size_t i = 0; i < n; ++i) top = std::max(top, std::fabs(Value(i)));
  if (!std::isfinite(top)) return m;
  const int e = std::ilogb(top);
  s = 0;
  for (size_t i = 0; i < n; ++i) s += std::ldexp(Value(i), -e);
  return std::ldexp(s / static_cast<double>(n), e);
}
inline double Mean(const double* x, size_t n, size_t Stride = 1) {
  return Mean(n, [=](size_t i) { return x[i * Stride]; });
}

}  // namespace qelnumerics_internal::scaled
