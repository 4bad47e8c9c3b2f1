// Statistics and element arithmetic of module Qel_vector over contiguous values, written
// once for Doubles and 32-bit Integers. The vector components call them on their storage;
// the matrix components call those that their own definitions share (variance from sums,
// quartiles and interpolated percentiles of sorted values, the sample corrections of
// skewness and kurtosis, histogram bins, comb sort). Included by qelnumerics/Qel_vector.h.
//
// Integer rules: sums, products and differences that stay Integers wrap at 32 bits; squares
// and products that feed Double statistics are formed in 64 bits, so they never wrap.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <type_traits>
#include <utility>

#include "qelnumerics/internal/combpass.h"
#include "qelnumerics/internal/moments.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_vector {

// ---- Element arithmetic -----------------------------------------------------------------

inline double WrapAdd(double a, double b) { return a + b; }
inline int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline double WrapSub(double a, double b) { return a - b; }
inline int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline double WrapMul(double a, double b) { return a * b; }
inline int32_t WrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// The absolute value; the Integer -2147483648 stays as it is (wrap-around).
inline double WrapAbs(double a) { return std::fabs(a); }
inline int32_t WrapAbs(int32_t a) { return a < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(a)) : a; }

// Square and product as a Double; Integers are multiplied exactly in 64 bits first.
inline double SquareOf(double x) { return x * x; }
inline double SquareOf(int32_t x) { return static_cast<double>(int64_t{x} * x); }
inline double ProductOf(double a, double b) { return a * b; }
inline double ProductOf(int32_t a, int32_t b) { return static_cast<double>(int64_t{a} * b); }

// |a - b| as a Double, exact for Integers (their difference may need 33 bits).
inline double AbsDiff(double a, double b) { return std::fabs(a - b); }
inline double AbsDiff(int32_t a, int32_t b) { return static_cast<double>(a > b ? int64_t{a} - b : int64_t{b} - a); }
// (a - b) squared as a Double; for Integers exact before the final rounding to Double.
inline double SquaredDiff(double a, double b) { return (a - b) * (a - b); }
inline double SquaredDiff(int32_t a, int32_t b) {
  const uint64_t d = static_cast<uint64_t>(a > b ? int64_t{a} - b : int64_t{b} - a);
  return static_cast<double>(d * d);
}

// ---- Sums and moments -------------------------------------------------------------------

// Sum in the element type (Integers wrap).
template <typename T>
T SumOf(std::span<const T> x) {
  T s = 0;
  for (T v : x) s = WrapAdd(s, v);
  return s;
}

using qelnumerics_internal::VarianceFromSums;

// Mean (Double sum / n) and VarianceFromSums of at least one value.
// The squares are summed about the first value, so a large mean costs no precision.
template <typename T>
void MeanVarOf(std::span<const T> x, double& Mean, double& Variance) {
  qelnumerics_internal::TShiftedSums sums;
  for (T v : x) sums.Add(static_cast<double>(v));
  Mean = sums.Mean();
  Variance = sums.Variance();
}

// Moment skewness and excess kurtosis about the mean; both 0 for fewer than 4 values or
// when every value is the same.
template <typename T>
void SkewKurtOf(std::span<const T> x, double& Skewness, double& Kurtosis) {
  Skewness = 0;
  Kurtosis = 0;
  const double n = static_cast<double>(x.size());
  if (x.size() < 4) return;
  // Doubles whose fourth powers leave the range (beyond 2^+-256) are moved by the power of
  // two that brings the largest to [1, 2): exact, and the moments' ratios do not change.
  int e = 0;
  if constexpr (std::is_floating_point_v<T>) e = qelnumerics_internal::scaled::Exponent(x.data(), x.size());
  double sum = 0;
  for (T v : x) sum += qelnumerics_internal::scaled::Moved(static_cast<double>(v), -e);
  const double mean = sum / n;
  double s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  for (T v : x) {
    const double c = qelnumerics_internal::scaled::Moved(static_cast<double>(v), -e) - mean;
    const double c2 = c * c;
    s1 += c;
    s2 += c2;
    s3 += c2 * c;
    s4 += c2 * c2;
  }
  const double sd = std::sqrt((s2 - s1 * s1 / n) / (n - 1));
  if (sd != 0) {
    Skewness = s3 / n / (sd * sd * sd);
    Kurtosis = s4 / n / (sd * sd * sd * sd) - 3;
  }
}

// The small-sample corrections of moment skewness g1 and excess kurtosis g2 of n values
// (n of 4 or more).
inline void SampleSkewKurt(double g1, double g2, int64_t n, double& Skewness, double& Kurtosis) {
  const double dn = static_cast<double>(n);
  Skewness = g1 * dn * dn / (dn - 1) / (dn - 2);
  Kurtosis =
      (g2 + 3) * dn * dn * (dn + 1) / (dn - 1) / (dn - 2) / (dn - 3) - 3 * (dn - 1) * (dn - 1) / (dn - 2) / (dn - 3);
}

// Pearson correlation of a run of pairs (2 or more; the pairs are summed by the caller so
// that it can pair values its own way, about a shift). 0 when either run has no spread.
inline double PearsonFromSums(const qelnumerics_internal::TShiftedPairSums& p) {
  if (p.Sxx <= 0 || p.Syy <= 0) return 0;
  const double qx = p.Qxx();
  const double qy = p.Qyy();
  if (qx == 0 || qy == 0) return 0;
  return p.Qxy() / std::sqrt(std::fabs(qx * qy));
}

// Smallest and largest value of x (not empty) and their first positions (0-based), as a
// running comparison from x[0] finds them: a value replaces the running extreme only when
// strictly beyond it, so NaN never does (and a NaN x[0] stays).
template <typename T>
void MinMaxOf(std::span<const T> x, T& Minimum, T& Maximum, size_t& MinAt, size_t& MaxAt) {
  T lo = x[0], hi = x[0];
  for (T v : x) {
    lo = v < lo ? v : lo;
    hi = v > hi ? v : hi;
  }
  // The first element equal to an extreme is where the running comparison settled on it.
  MinAt = static_cast<size_t>(std::find(x.begin(), x.end(), lo) - x.begin());
  MaxAt = static_cast<size_t>(std::find(x.begin(), x.end(), hi) - x.begin());
  if (MinAt == x.size()) MinAt = 0;
  if (MaxAt == x.size()) MaxAt = 0;
  Minimum = x[MinAt];
  Maximum = x[MaxAt];
}

// ---- Order statistics of sorted values ----------------------------------------------------

// The prob-th percentile (prob in percent, clamped into 0..100) of ascending values s,
// interpolated linearly between the order statistics around 0-based position
// prob * (n - 1) / 100. NaN for a NaN prob; s must not be empty.
template <typename T>
double PercentileOfSorted(std::span<const T> s, double prob) {
  if (std::isnan(prob)) return std::numeric_limits<double>::quiet_NaN();
  prob = std::clamp(prob, 0.0, 100.0);
  const size_t n = s.size();
  if (n == 1 || prob == 100) return static_cast<double>(s[n - 1]);
  const double b = prob * static_cast<double>(n - 1) / 100;
  const size_t k = static_cast<size_t>(b);
  if (k + 1 >= n) return static_cast<double>(s[n - 1]);
  const double lo = static_cast<double>(s[k]);
  return lo + (static_cast<double>(s[k + 1]) - lo) * (b - static_cast<double>(k));
}

// The three quartiles of ascending values s (not empty): for p = 0.25, 0.5, 0.75 the
// 1-based position t = (n + 1) p, interpolated between s[trunc t] and the next value, s[1]
// below the first and s[n] from the last position on.
template <typename T>
void QuartilesOfSorted(std::span<const T> s, double& Q1, double& Q2, double& Q3) {
  const size_t n = s.size();
  auto quartile = [&](double p) {
    const double t = static_cast<double>(n + 1) * p;
    const size_t e = static_cast<size_t>(t);
    if (e == 0) return static_cast<double>(s[0]);
    if (e >= n) return static_cast<double>(s[n - 1]);
    const double lo = static_cast<double>(s[e - 1]);
    return lo + (static_cast<double>(s[e]) - lo) * (t - static_cast<double>(e));
  };
  Q1 = quartile(0.25);
  Q2 = quartile(0.5);
  Q3 = quartile(0.75);
}

// The value of the longest run of equal values in ascending s (not empty); the smallest
// such value on ties, s[1] when all differ.
template <typename T>
T ModeOfSorted(std::span<const T> s) {
  T best = s[0];
  size_t run = 0, bestRun = 0;
  for (size_t j = 0; j + 1 < s.size(); ++j) {
    run = s[j] == s[j + 1] ? run + 1 : 0;
    if (run > bestRun) {
      bestRun = run;
      best = s[j + 1];
    }
  }
  return best;
}

// ---- Search --------------------------------------------------------------------------------

// 0-based position of the value nearest to Value (first on ties); -1 when no difference is
// below 1.7e308 (an empty run, or only infinite and NaN distances).
template <typename T>
int64_t FindNearest(std::span<const T> x, T Value) {
  double best = 1.7e308;
  int64_t at = -1;
  for (size_t i = 0; i < x.size(); ++i) {
    const double d = AbsDiff(x[i], Value);
    if (d < best) {
      best = d;
      at = static_cast<int64_t>(i);
    }
  }
  return at;
}

// Binary search in values sorted ascending or descending (not empty): the 0-based position
// of an element equal to Value met on the way, otherwise the nearer of the two positions
// that enclose Value (the upper one on ties), so 0 or n - 1 beyond the ends.
template <typename T>
int64_t FindInSorted(std::span<const T> x, bool Ascending, T Value) {
  int64_t lo = 0, hi = static_cast<int64_t>(x.size()) - 1;
  while (hi - lo > 1) {
    const int64_t mid = (lo + hi) / 2;
    if (x[mid] == Value) return mid;
    if ((Value < x[mid]) == Ascending)
      hi = mid;
    else
      lo = mid;
  }
  return AbsDiff(x[lo], Value) < AbsDiff(x[hi], Value) ? lo : hi;
}

// ---- Sorting ---------------------------------------------------------------------------------

// Comb sort in place: the gap starts at n - 1 and is divided by 1.3 (truncated, at least 1)
// before each pass; within a pass the pairs (i, i + gap) are taken in increasing i, and a
// pair out of order (equal values never are) is exchanged; stops after a pass with gap 1
// that exchanged nothing. This form reports nothing: the pairs of a pass are taken a block
// of gap at a time, each block independent of itself, which gives the same exchanges.
template <typename T>
void CombSort(std::span<T> x, bool Ascending) {
  const size_t n = x.size();
  if (n < 2) return;
  size_t gap = n - 1;
  bool exchanged;
  do {
    gap = std::max<size_t>(1, static_cast<size_t>(static_cast<double>(gap) / 1.3));
    exchanged = qelnumerics_internal::CombPassBlocks(x.data(), n, gap, Ascending);
  } while (gap > 1 || exchanged);
}

// The same, reporting each exchange as OnExchange(i, i + gap) with 0-based positions, in
// the order the exchanges are made.
template <typename T, typename TOnExchange>
void CombSort(std::span<T> x, bool Ascending, TOnExchange&& OnExchange) {
  const size_t n = x.size();
  if (n < 2) return;
  size_t gap = n - 1;
  bool exchanged;
  do {
    gap = std::max<size_t>(1, static_cast<size_t>(static_cast<double>(gap) / 1.3));
    exchanged = false;
    for (size_t i = 0; i + gap < n; ++i) {
      if (Ascending ? x[i] > x[i + gap] : x[i] < x[i + gap]) {
        std::swap(x[i], x[i + gap]);
        exchanged = true;
        OnExchange(i, i + gap);
      }
    }
  } while (gap > 1 || exchanged);
}

// ---- Histograms --------------------------------------------------------------------------------

// Number of bins from FirstBin to LastBin (either order) of width BinWidth:
// round(|LastBin - FirstBin| / BinWidth) + 1, halves to even. 0 when BinWidth is not
// positive, an argument is not finite, or the count would exceed MaxBins.
inline int32_t HistogramBinCount(double FirstBin, double LastBin, double BinWidth, int32_t MaxBins) {
  if (!(BinWidth > 0)) return 0;
  const double q = std::fabs(LastBin - FirstBin) / BinWidth;
  if (!(q <= MaxBins)) return 0;
  const int32_t nb = static_cast<int32_t>(std::nearbyint(q)) + 1;
  return nb > MaxBins ? 0 : nb;
}

// Where x falls among bins of BinWidth (> 0) from FirstBin: 0 below FirstBin, -1 at or
// above LastBin + BinWidth (NaN included), otherwise the bin number
// floor((x - FirstBin) / BinWidth) + 1, which the caller compares with its bin count.
inline int64_t HistogramBin(double x, double FirstBin, double LastBin, double BinWidth) {
  if (x < FirstBin) return 0;
  if (!(x < LastBin + BinWidth)) return -1;
  const double b = std::floor((x - FirstBin) / BinWidth);
  return b < 1e18 ? static_cast<int64_t>(b) + 1 : -1;
}
// The same in exact Integer arithmetic, (x - FirstBin) div BinWidth + 1.
inline int64_t HistogramBin(int32_t x, int32_t FirstBin, int32_t LastBin, int32_t BinWidth) {
  if (x < FirstBin) return 0;
  if (!(int64_t{x} < int64_t{LastBin} + BinWidth)) return -1;
  return (int64_t{x} - FirstBin) / BinWidth + 1;
}

// Counts the values of x into bins 1..NumBins of Histo (its counts already 0), HistogramBin
// deciding where each falls: below FirstBin into Underflow, beyond the last bin (NaN
// included) into Overflow. MaxCnt becomes the largest count. Histo is anything with
// GetVal(int32_t) and SetVal(int32_t, int32_t), written once per counted value.
template <typename T, typename THisto>
void CountIntoBins(std::span<const T> x, T FirstBin, T LastBin, T BinWidth, int64_t NumBins, THisto& Histo,
                   int32_t& Underflow, int32_t& Overflow, int32_t& MaxCnt) {
  Underflow = Overflow = MaxCnt = 0;
  for (const T v : x) {
    const int64_t bin = HistogramBin(v, FirstBin, LastBin, BinWidth);
    if (bin == 0) {
      ++Underflow;
    } else if (bin < 0 || bin > NumBins) {
      ++Overflow;
    } else {
      const auto b = static_cast<int32_t>(bin);
      const int32_t count = Histo.GetVal(b) + 1;
      Histo.SetVal(b, count);
      MaxCnt = std::max(MaxCnt, count);
    }
  }
}

}  // namespace Qel_vector

QEL_API_END
