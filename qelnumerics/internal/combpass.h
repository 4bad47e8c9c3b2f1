// The compare-exchange kernel of the comb sorts (Qel_math1::SortArray and
// Qel_vector::CombSort). Each sort keeps its own gap sequence and reporting; this is only
// the pass over the pairs (i, i + gap), taken a block of gap pairs at a time.
//
// Exchange rule: a pair is exchanged when out of order by a strict comparison, so equal
// values (signed zeros included) keep their places and a NaN is never moved by a pair.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/plat_assert.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace qelnumerics_internal {

namespace combpass_internal {

// The pairs one at a time, written without a branch on the comparison, which random data
// would mispredict half of the time.
template <typename T, bool Ascending>
inline bool ExchangeScalar(T* __restrict lo, T* __restrict hi, size_t len) {
  bool swapped = false;
  for (size_t j = 0; j < len; ++j) {
    const T a = lo[j];
    const T b = hi[j];
    const bool exchange = Ascending ? (a > b) : (a < b);
    lo[j] = exchange ? b : a;
    hi[j] = exchange ? a : b;
    swapped |= exchange;
  }
  return swapped;
}

#if defined(__SSE2__)
// The SSE2 operations that Doubles and Singles share, under one name each so that a single
// loop serves both. minpd(x, y) is (x < y) ? x : y and maxpd(x, y) is (x > y) ? x : y lane
// by lane, which is exactly the exchange rule, NaNs and signed zeros included.
inline __m128d LoadLanes(const double* p) { return _mm_loadu_pd(p); }
inline __m128 LoadLanes(const float* p) { return _mm_loadu_ps(p); }
inline void StoreLanes(double* p, __m128d v) { _mm_storeu_pd(p, v); }
inline void StoreLanes(float* p, __m128 v) { _mm_storeu_ps(p, v); }
inline __m128d MinLanes(__m128d x, __m128d y) { return _mm_min_pd(x, y); }
inline __m128 MinLanes(__m128 x, __m128 y) { return _mm_min_ps(x, y); }
inline __m128d MaxLanes(__m128d x, __m128d y) { return _mm_max_pd(x, y); }
inline __m128 MaxLanes(__m128 x, __m128 y) { return _mm_max_ps(x, y); }
inline __m128d GreaterLanes(__m128d x, __m128d y) { return _mm_cmpgt_pd(x, y); }
inline __m128 GreaterLanes(__m128 x, __m128 y) { return _mm_cmpgt_ps(x, y); }
inline __m128d OrLanes(__m128d x, __m128d y) { return _mm_or_pd(x, y); }
inline __m128 OrLanes(__m128 x, __m128 y) { return _mm_or_ps(x, y); }
inline bool AnyLane(__m128d v) { return _mm_movemask_pd(v) != 0; }
inline bool AnyLane(__m128 v) { return _mm_movemask_ps(v) != 0; }

// Doubles or Singles, 16 bytes at a time; returns how many pairs it took and sets Swapped.
// The compiler leaves the scalar floating-point selects as branches, hence the intrinsics.
template <typename T, bool Ascending>
inline size_t ExchangeFloatLanes(T* __restrict lo, T* __restrict hi, size_t len, bool& Swapped) {
  constexpr size_t kLanes = 16 / sizeof(T);
  decltype(LoadLanes(lo)) any{};
  size_t j = 0;
  for (; j + kLanes <= len; j += kLanes) {
    const auto a = LoadLanes(lo + j);
    const auto b = LoadLanes(hi + j);
    if constexpr (Ascending) {
      any = OrLanes(any, GreaterLanes(a, b));
      StoreLanes(lo + j, MinLanes(b, a));
      StoreLanes(hi + j, MaxLanes(a, b));
    } else {
      any = OrLanes(any, GreaterLanes(b, a));
      StoreLanes(lo + j, MaxLanes(b, a));
      StoreLanes(hi + j, MinLanes(a, b));
    }
  }
  Swapped = AnyLane(any);
  return j;
}

// 32-bit Integers four at a time: SSE2 has no Integer minimum, so the exchange flips the
// differing bits of the pairs that are out of order.
template <bool Ascending>
inline size_t ExchangeIntLanes(int32_t* __restrict lo, int32_t* __restrict hi, size_t len, bool& Swapped) {
  __m128i any = _mm_setzero_si128();
  size_t j = 0;
  for (; j + 4 <= len; j += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lo + j));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi + j));
    const __m128i exchange = Ascending ? _mm_cmpgt_epi32(a, b) : _mm_cmpgt_epi32(b, a);
    const __m128i flip = _mm_and_si128(_mm_xor_si128(a, b), exchange);
    any = _mm_or_si128(any, exchange);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lo + j), _mm_xor_si128(a, flip));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(hi + j), _mm_xor_si128(b, flip));
  }
  Swapped = _mm_movemask_epi8(any) != 0;
  return j;
}
#endif

}  // namespace combpass_internal

// Compare-exchange of lo[j] with hi[j] for j < len, the two runs not overlapping: lo[j]
// takes the value that belongs first. True when anything was exchanged.
template <typename T, bool Ascending>
inline bool CompareExchangeRun(T* __restrict lo, T* __restrict hi, size_t len) {
  QEL_ASSERT(lo + len <= hi || hi + len <= lo, "the two runs of a comparison overlap");
  size_t j = 0;
  bool swapped = false;
#if defined(__SSE2__)
  if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>)
    j = combpass_internal::ExchangeFloatLanes<T, Ascending>(lo, hi, len, swapped);
  else if constexpr (std::is_same_v<T, int32_t>)
    j = combpass_internal::ExchangeIntLanes<Ascending>(lo, hi, len, swapped);
#endif
  return combpass_internal::ExchangeScalar<T, Ascending>(lo + j, hi + j, len - j) || swapped;
}

// One comb-sort pass over d[0..n-1] with gap >= 1; true when it exchanged anything. Within
// a block of gap pairs no element is both a left and a right partner, and each block sees
// the writes of the block before it, so the result is that of the pair-by-pair pass in
// increasing i while a block runs in parallel lanes.
template <typename T, bool Ascending>
inline bool CombPassBlocks(T* d, size_t n, size_t gap) {
  QEL_ASSERT(gap >= 1, "a comb pass without a gap");
  bool swapped = false;
  for (size_t i = 0; i + gap < n; i += gap)
    swapped |= CompareExchangeRun<T, Ascending>(d + i, d + i + gap, std::min(gap, n - gap - i));
  return swapped;
}

// The same with the direction chosen at run time.
template <typename T>
inline bool CombPassBlocks(T* d, size_t n, size_t gap, bool Ascending) {
  return Ascending ? CombPassBlocks<T, true>(d, n, gap) : CombPassBlocks<T, false>(d, n, gap);
}

}  // namespace qelnumerics_internal

QEL_API_END
