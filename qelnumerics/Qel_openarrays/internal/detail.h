// Internal to the array routines: the templates the overloads of Qel_openarrays share
// (each topic's .cpp keeps its own families). Not part of the public interface.
//
// Shapes are read from the first sub-array of each level, as the module's callers
// expect. The walkers below also clamp every loop to the length each sub-array really
// has, so a ragged array can never make a routine read or write outside its storage.
#pragma once

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <type_traits>
#include <vector>

#include "qelcore/Qel_univconst.h"
#include "qelnumerics/internal/elemw.h"
#include "qelnumerics/internal/round.h"

namespace Qel_openarrays::internal {

// ---------------------------------------------------------------------------------------
// Rank and element type of a nested std::vector.

template <class T>
struct Traits {
  static constexpr size_t Rank = 0;
  using Elem = T;
};
template <class T>
struct Traits<std::vector<T>> {
  static constexpr size_t Rank = Traits<T>::Rank + 1;
  using Elem = typename Traits<T>::Elem;
};
template <class A>
inline constexpr size_t RankOf = Traits<std::remove_cvref_t<A>>::Rank;
template <class A>
using ElemOf = typename Traits<std::remove_cvref_t<A>>::Elem;

template <size_t R>
using Shape = std::array<size_t, R>;
// Signed bounds as the callers pass them; widened so that sums cannot overflow.
template <size_t R>
using Bounds = std::array<int64_t, R>;

// ---------------------------------------------------------------------------------------
// Shape and emptiness.

template <size_t L = 0, class A, size_t R>
void ReadShape(const A& a, Shape<R>& s) {
  s[L] = a.size();
  if constexpr (L + 1 < R) {
    if (!a.empty()) ReadShape<L + 1>(a[0], s);
  }
}

// Sizes of each level from the first sub-arrays; levels below an empty one read as 0.
template <class A>
Shape<RankOf<A>> ShapeOf(const A& a) {
  Shape<RankOf<A>> s{};
  ReadShape(a, s);
  return s;
}

template <size_t R>
bool AnyZero(const Shape<R>& s) {
  return std::find(s.begin(), s.end(), size_t{0}) != s.end();
}

template <class A>
bool IsEmpty(const A& a) {
  return AnyZero(ShapeOf(a));
}

template <size_t R>
double CellCount(const Shape<R>& s) {
  double n = 1;
  for (size_t v : s) n *= static_cast<double>(v);
  return n;
}

// True when the inclusive window lies inside the shape and no upper bound is below its
// lower bound (the test of the fills and the statistics).
template <size_t R>
bool WindowInside(const Bounds<R>& lo, const Bounds<R>& hi, const Shape<R>& s) {
  for (size_t d = 0; d < R; ++d) {
    if (lo[d] < 0 || hi[d] < 0 || hi[d] < lo[d]) return false;
    if (lo[d] >= static_cast<int64_t>(s[d]) || hi[d] >= static_cast<int64_t>(s[d])) return false;
  }
  return true;
}

template <size_t R>
Shape<R> ToShape(const Bounds<R>& b) {
  Shape<R> s{};
  for (size_t d = 0; d < R; ++d) s[d] = static_cast<size_t>(b[d]);
  return s;
}

// True when v is one of the sub-arrays held by outer, so that writing v would change outer.
template <class V, class W>
bool IsSubArrayOf(const V& v, const std::vector<W>& outer) {
  if constexpr (!std::is_same_v<V, W>) {
    return false;
  } else {
    if (outer.empty()) return false;
    const std::less_equal<const V*> le;
    return le(outer.data(), &v) && le(&v, outer.data() + (outer.size() - 1));
  }
}

// ---------------------------------------------------------------------------------------
// Element conversion.

// Nearest Single; finite values beyond the Single range become infinities rather than
// relying on an out-of-range conversion.
inline float DoubleToSingle(double x) {
  if (std::isfinite(x) && std::fabs(x) > static_cast<double>(FLT_MAX))
    return x > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  return static_cast<float>(x);
}

template <class To, class From>
To Convert(From v) {
  if constexpr (std::is_same_v<To, From>) {
    return v;
  } else if constexpr (std::is_same_v<To, int32_t> && std::is_floating_point_v<From>) {
    return qelnumerics_internal::ClampRoundToInt(static_cast<double>(v));
  } else if constexpr (std::is_same_v<To, float> && std::is_same_v<From, double>) {
    return DoubleToSingle(v);
  } else {
    return static_cast<To>(v);
  }
}

// Integer arithmetic wraps around at 32 bits.
inline int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// ---------------------------------------------------------------------------------------
// Walkers. Each calls its function once per innermost row with a pointer and a count.

// Every row of the block [0, s) of a.
template <size_t L = 0, size_t R, class A, class F>
void ForRows(A& a, const Shape<R>& s, F& f) {
  const size_t n = std::min(s[L], a.size());
  if constexpr (L + 1 == R) {
    f(a.data(), n);
  } else {
    for (size_t i = 0; i < n; ++i) ForRows<L + 1>(a[i], s, f);
  }
}

// Every row segment of the inclusive window [lo, hi] of a; the window has been checked.
template <size_t L = 0, size_t R, class A, class F>
void ForWindowRows(A& a, const Shape<R>& lo, const Shape<R>& hi, F& f) {
  const size_t end = std::min(hi[L] + 1, a.size());
  if constexpr (L + 1 == R) {
    if (lo[L] < end) f(a.data() + lo[L], end - lo[L]);
  } else {
    for (size_t i = lo[L]; i < end; ++i) ForWindowRows<L + 1>(a[i], lo, hi, f);
  }
}

// Sizes dst (and every sub-array) to s and sets every cell to T{}.
template <size_t L = 0, size_t R, class D>
void ResizeZeroed(D& dst, const Shape<R>& s) {
  if constexpr (L + 1 == R) {
    dst.assign(s[L], ElemOf<D>{});
  } else {
    dst.resize(s[L]);
    for (auto& sub : dst) ResizeZeroed<L + 1>(sub, s);
  }
}

// Sizes dst to s and sets each cell to op(the cells of srcs with the same index). dst may
// be one of the sources: each cell is read before it is written. Cells that a ragged
// source lacks become T{}.
template <size_t L = 0, size_t R, class D, class Op, class... S>
void MapInto(D& dst, const Shape<R>& s, Op& op, const S&... src) {
  dst.resize(s[L]);
  const size_t n = std::min({s[L], src.size()...});
  if constexpr (L + 1 == R) {
    auto* d = dst.data();
    [&](const auto*... p) {
      for (size_t j = 0; j < n; ++j) d[j] = op(p[j]...);
    }(src.data()...);
    std::fill(d + n, d + s[L], ElemOf<D>{});
  } else {
    for (size_t i = 0; i < n; ++i) MapInto<L + 1>(dst[i], s, op, src[i]...);
    for (size_t i = n; i < s[L]; ++i) ResizeZeroed<L + 1>(dst[i], s);
  }
}

// MapInto with a kernel for whole rows: RowOp(d, n, p...) sets d[j] from the cells p[j]...
// of the sources for j < n, as the row of MapInto would.
template <size_t L = 0, size_t R, class D, class RowOp, class... S>
void MapRowsInto(D& dst, const Shape<R>& s, RowOp& rowOp, const S&... src) {
  dst.resize(s[L]);
  const size_t n = std::min({s[L], src.size()...});
  if constexpr (L + 1 == R) {
    rowOp(dst.data(), n, src.data()...);
    std::fill(dst.data() + n, dst.data() + s[L], ElemOf<D>{});
  } else {
    for (size_t i = 0; i < n; ++i) MapRowsInto<L + 1>(dst[i], s, rowOp, src[i]...);
    for (size_t i = n; i < s[L]; ++i) ResizeZeroed<L + 1>(dst[i], s);
  }
}

// Replaces every cell of the block [0, s) of a by op(cell).
template <class A, class Op>
void UpdateInPlace(A& a, const Shape<RankOf<A>>& s, Op op) {
  auto row = [&](auto* p, size_t n) {
    for (size_t j = 0; j < n; ++j) p[j] = op(p[j]);
  };
  ForRows(a, s, row);
}

// ---------------------------------------------------------------------------------------
// Row kernels. Independent partial results let the compiler keep several in vector
// registers without reassociating anything behind the code's back; only routines whose
// summation order is free use them.

inline constexpr size_t kLanes = 8;

// Sum of f(p[j]) over a row, in kLanes interleaved partial sums.
template <class T, class F>
double LaneSum(const T* p, size_t n, F f) {
  double acc[kLanes] = {};
  size_t j = 0;
  for (; j + kLanes <= n; j += kLanes)
    for (size_t k = 0; k < kLanes; ++k) acc[k] += f(static_cast<double>(p[j + k]));
  double tail = 0;
  for (; j < n; ++j) tail += f(static_cast<double>(p[j]));
  double sum = 0;
  for (double a : acc) sum += a;
  return sum + tail;
}

// LaneSum of the values (Squares: of (v - mean)^2). The eight partial sums are eight chains
// of additions at any vector width, which the plain build already overlaps.
template <bool Squares, class T>
double RowLaneSum(const T* p, size_t n, double mean) {
  if constexpr (Squares) return LaneSum(p, n, [mean](double v) { return (v - mean) * (v - mean); });
  return LaneSum(p, n, [](double v) { return v; });
}

// The first cell of a row that compares equal to zero, as T (so with its sign).
template <class T, class U>
T FirstZero(const U* p, size_t n) {
  for (size_t j = 0; j < n; ++j)
    if (p[j] == 0) return static_cast<T>(p[j]);
  return T{};
}

// The lanes of LaneMinMax for other types.
template <class T, class U>
void LaneMinMaxOf(const U* p, size_t n, T& lo, T& hi) {
  T l[kLanes], h[kLanes];
  std::fill_n(l, kLanes, lo);
  std::fill_n(h, kLanes, hi);
  size_t j = 0;
  for (; j + kLanes <= n; j += kLanes)
    for (size_t k = 0; k < kLanes; ++k) {
      const T v = static_cast<T>(p[j + k]);
      l[k] = v < l[k] ? v : l[k];
      h[k] = v > h[k] ? v : h[k];
    }
  for (; j < n; ++j) {
    const T v = static_cast<T>(p[j]);
    lo = v < lo ? v : lo;
    hi = v > hi ? v : hi;
  }
  for (size_t k = 0; k < kLanes; ++k) {
    lo = l[k] < lo ? l[k] : lo;
    hi = h[k] > hi ? h[k] : hi;
  }
}

// Lowers lo and raises hi to the row's extremes (strict comparisons: a NaN never enters).
// The result is that of a plain scan in index order, signed zeros included.
template <class T, class U>
void LaneMinMax(const U* p, size_t n, T& lo, T& hi) {
  const T loIn = lo, hiIn = hi;
  if constexpr (std::is_same_v<T, double> && std::is_same_v<U, double>) {
    qelnumerics_internal::elemw::MinMax(p, n, lo, hi);
  } else {
    LaneMinMaxOf(p, n, lo, hi);
  }
  // Lanes merge out of index order, which only shows when +0 and -0 both occur: a scan in
  // order keeps the first zero it meets.
  if constexpr (std::is_floating_point_v<T>) {
    if (lo == 0 && loIn != 0) lo = FirstZero<T>(p, n);
    if (hi == 0 && hiIn != 0) hi = FirstZero<T>(p, n);
  }
}

// ---------------------------------------------------------------------------------------
// Family templates shared by several files.

// Copies src into dst, converting each element. -1 for an empty source (dst untouched).
template <class S, class D>
int32_t Clone(const S& src, D& dst) {
  static_assert(RankOf<S> == RankOf<D>);
  const auto s = ShapeOf(src);
  if (AnyZero(s)) return -1;
  auto op = [](ElemOf<S> v) { return Convert<ElemOf<D>>(v); };
  MapInto(dst, s, op, src);
  return 0;
}

// Fills the whole array with v. -1 when empty.
template <class A>
int32_t Fill(A& a, ElemOf<A> v) {
  const auto s = ShapeOf(a);
  if (AnyZero(s)) return -1;
  auto row = [v](ElemOf<A>* p, size_t n) { std::fill_n(p, n, v); };
  ForRows(a, s, row);
  return 0;
}

// Sentinels: what an empty array reports as its extremes.
template <class T>
constexpr T NoMax() {
  if constexpr (std::is_integral_v<T>)
    return std::numeric_limits<int32_t>::min();
  else
    return -static_cast<T>(Qel_univconst::uc_MaxDouble);
}
template <class T>
constexpr T NoMin() {
  if constexpr (std::is_integral_v<T>)
    return std::numeric_limits<int32_t>::max();
  else
    return static_cast<T>(Qel_univconst::uc_MaxDouble);
}

}  // namespace Qel_openarrays::internal
