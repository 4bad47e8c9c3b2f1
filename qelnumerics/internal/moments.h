// Running sums for means, variances and covariances that survive a large mean.
//
// The library defines the variance from running sums as (SumSq - Sum^2 / n) / (n - 1).
// Applied to raw values that formula cancels catastrophically once the mean is large
// against the spread (ten million and a spread of 0.1 give 0). Every container therefore
// sums about a shift, the first value it meets: the formula is exact under a shift of the
// data, and the shifted values have a mean small against their spread. One pass, as before.
//
// The mean keeps its plain Double sum, so ordinary results do not move by a rounding.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "qelnumerics/internal/elemw.h"
#include "qelnumerics/internal/scaled.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace qelnumerics_internal {

// The library's variance from a count and the (shifted) sums of values and squares:
// (SumSq - Sum^2 / n) / (n - 1) for n of 3 or more, 0 where rounding makes that negative;
// 1 for fewer than 3 values.
inline double VarianceFromSums(double Sum, double SumSq, int64_t n) {
  if (n < 3) return 1;
  const double dn = static_cast<double>(n);
  const double v = (SumSq - Sum * Sum / dn) / (dn - 1);
  return v < 0 ? 0 : v;
}

// Count, plain sum and shifted sums of one run of values.
struct TShiftedSums {
  int64_t n = 0;
  double Shift = 0;  // the first value added
  double Sum = 0;    // plain sum of the values (for the mean)
  double S = 0;      // sum of (x - Shift)
  double Q = 0;      // sum of (x - Shift)^2

  void Add(double x) {
    if (n == 0) Shift = x;
    ++n;
    Sum += x;
    const double d = x - Shift;
    S += d;
    Q += d * d;
  }
  // Adds x[0 .. count) in turn, as count calls of Add would, with the sums in registers.
  void AddRun(const double* x, size_t count) {
    if (count == 0) return;
    if (n == 0) Shift = x[0];
    const double shift = Shift;
    double sum = Sum, s = S, q = Q;
    for (size_t i = 0; i < count; ++i) {
      sum += x[i];
      const double d = x[i] - shift;
      s += d;
      q += d * d;
    }
    Sum = sum;
    S = s;
    Q = q;
    n += static_cast<int64_t>(count);
  }
  // Adds the sums of another run (for sums taken in parts, such as per thread).
  void Merge(const TShiftedSums& o) {
    if (o.n == 0) return;
    if (n == 0) {
      *this = o;
      return;
    }
    // Move o's sums to this shift: x - Shift = (x - o.Shift) + delta.
    const double delta = o.Shift - Shift;
    const double on = static_cast<double>(o.n);
    Q += o.Q + 2 * delta * o.S + on * delta * delta;
    S += o.S + on * delta;
    Sum += o.Sum;
    n += o.n;
  }
  double Mean() const { return n > 0 ? Sum / static_cast<double>(n) : 0; }
  double Variance() const { return VarianceFromSums(S, Q, n); }
};

// The mean and the standard deviation (the root of VarianceFromSums) of Value(i), i < n
// (n >= 0), right wherever they are finite Doubles, though the squares or the sum of the
// values leave the range (data near 1e160 or 1e-170, or near the largest Double). Mean and
// Variance are the plain ones of the same values (as MeanVar gives them); they are kept
// (Exp 0) where the variance fits a Double well (scaled::Fits) and the mean is finite and
// normal or 0. Otherwise both are taken again from the values moved by 2^-Exp, the power
// that brings the largest to [1, 2): the sums of values moved by a power of two are the
// plain sums moved, so that data moved by 2^e get the plain answer of the unmoved data
// moved by 2^e, and Standardized gives the unmoved data's values, bit for bit.
struct TSpread {
  double Mean = 0, Deviation = 0;            // the values' own
  int Exp = 0;                               // 0 where the plain ones were kept
  double MovedMean = 0, MovedDeviation = 0;  // those of the values moved by 2^-Exp
  double MovedVariance = 0;                  // the variance of the moved values

  // (x - Mean) / Deviation, taken from the moved values where those were used.
  double Standardized(double x) const {
    return Exp == 0 ? (x - Mean) / Deviation : (std::ldexp(x, -Exp) - MovedMean) / MovedDeviation;
  }
};

template <class F>
TSpread Spread(size_t n, F Value, double Mean, double Variance) {
  TSpread r;
  r.Mean = r.MovedMean = Mean;
  r.Deviation = r.MovedDeviation = std::sqrt(Variance);
  r.MovedVariance = Variance;
  const bool meanFits = std::isfinite(Mean) && (Mean == 0 || std::fabs(Mean) >= DBL_MIN);
  // Below three values the variance is 1 at every scale; only the mean may need the moved values.
  if (n < 3) {
    if (!meanFits && n > 0) r.Mean = r.MovedMean = scaled::Mean(n, Value);
    return r;
  }
  if (meanFits && scaled::Fits(Variance)) return r;
  double top = 0;
  for (size_t i = 0; i < n; ++i) top = std::max(top, std::fabs(Value(i)));
  if (top == 0 || !std::isfinite(top)) return r;
  r.Exp = std::ilogb(top);
  TShiftedSums s;
  for (size_t i = 0; i < n; ++i) s.Add(std::ldexp(Value(i), -r.Exp));
  r.MovedMean = s.Mean();
  r.MovedVariance = s.Variance();
  r.MovedDeviation = std::sqrt(r.MovedVariance);
  r.Mean = std::ldexp(r.MovedMean, r.Exp);
  r.Deviation = std::ldexp(r.MovedDeviation, r.Exp);
  return r;
}

// Count, plain sums and shifted cross sums of one run of pairs, for covariances and
// correlations.
struct TShiftedPairSums {
  int64_t n = 0;
  double ShiftX = 0, ShiftY = 0;
  double SumX = 0, SumY = 0;                         // plain sums
  double Sx = 0, Sy = 0, Sxx = 0, Syy = 0, Sxy = 0;  // shifted sums

  void Add(double x, double y) {
    if (n == 0) {
      ShiftX = x;
      ShiftY = y;
    }
    ++n;
    SumX += x;
    SumY += y;
    const double dx = x - ShiftX, dy = y - ShiftY;
    Sx += dx;
    Sy += dy;
    Sxx += dx * dx;
    Syy += dy * dy;
    Sxy += dx * dy;
  }
  // Sum of squared deviations about the mean (n times the population variance).
  double Qxx() const { return n > 0 ? Sxx - Sx * Sx / static_cast<double>(n) : 0; }
  double Qyy() const { return n > 0 ? Syy - Sy * Sy / static_cast<double>(n) : 0; }
  double Qxy() const { return n > 0 ? Sxy - Sx * Sy / static_cast<double>(n) : 0; }
};

// Sums[c] := the sum over r < len, in ascending order from 0, of Cols[c][r] (with Shift,
// of Cols[c][r] - Shift[c], one rounding), one rounding per addition, for c < m: the plain
// loop's sum of each column. The columns go side by side on the processor's vectors, each
// with its own chain of additions, so that the chains overlap instead of each waiting on
// its last addition.
inline void ColumnSums(const double* const* Cols, size_t len, size_t m, double* Sums, const double* Shift = nullptr) {
  elemw::ColumnSums(Cols, len, m, Sums, Shift);
}

}  // namespace qelnumerics_internal

QEL_API_END
