// The statistics of runstats.h with AVX-512: the running sums as with AVX2, the square taken
// by a masked product in place of a blend, and the extremes of a short run in vectors of
// eight, its last few cells by a masked load.
#include <immintrin.h>

#include "qelnumerics/internal/runstats_isa.h"
#include "qelnumerics/internal/tiles_target.h"

QEL_TARGET_BEGIN("avx512f")

namespace qelnumerics_internal::runstats {

namespace {

// (x, x - Shift, (x - Shift)^2, x, ...) from shift = (0, Shift, Shift, 0, ...): lane 0 is
// x - 0, which is x for every x (-0 and NaNs included); lanes 3 to 7 are not read.
inline __m512d Terms(const double* x, __m512d shift) {
  const __m512d t = _mm512_sub_pd(_mm512_set1_pd(*x), shift);
  return _mm512_mask_mul_pd(t, 0x4, t, t);
}

inline __m512d AddRun(__m512d acc, const double* x, size_t n, __m512d shift) {
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    acc = _mm512_add_pd(acc, Terms(x + i, shift));
    acc = _mm512_add_pd(acc, Terms(x + i + 1, shift));
    acc = _mm512_add_pd(acc, Terms(x + i + 2, shift));
    acc = _mm512_add_pd(acc, Terms(x + i + 3, shift));
  }
  for (; i < n; ++i) acc = _mm512_add_pd(acc, Terms(x + i, shift));
  return acc;
}

inline __m512d Shifts(double Shift) { return _mm512_setr_pd(0, Shift, Shift, 0, 0, 0, 0, 0); }

// v < m ? v : m and v > m ? v : m lane by lane. (By the instructions themselves: the
// intrinsics leave their unused operand undefined, which GCC 12 reports as uninitialised.)
#ifdef __clang__
inline __m512d Min(__m512d v, __m512d m) { return _mm512_min_pd(v, m); }
inline __m512d Max(__m512d v, __m512d m) { return _mm512_max_pd(v, m); }
#else
inline __m512d Min(__m512d v, __m512d m) { return __builtin_ia32_minpd512_mask(v, m, m, 0xFF, 4); }
inline __m512d Max(__m512d v, __m512d m) { return __builtin_ia32_maxpd512_mask(v, m, m, 0xFF, 4); }
#endif

// The smallest (Lowest) or largest lane of v, none of them a NaN unless all are.
template <bool Lowest>
inline double Across(__m512d v) {
  v = Lowest ? Min(__builtin_shufflevector(v, v, 4, 5, 6, 7, 4, 5, 6, 7), v)
             : Max(__builtin_shufflevector(v, v, 4, 5, 6, 7, 4, 5, 6, 7), v);
  v = Lowest ? Min(__builtin_shufflevector(v, v, 2, 3, 2, 3, 2, 3, 2, 3), v)
             : Max(__builtin_shufflevector(v, v, 2, 3, 2, 3, 2, 3, 2, 3), v);
  v = Lowest ? Min(__builtin_shufflevector(v, v, 1, 1, 1, 1, 1, 1, 1, 1), v)
             : Max(__builtin_shufflevector(v, v, 1, 1, 1, 1, 1, 1, 1, 1), v);
  return v[0];
}

}  // namespace

void AddShiftedAvx512(const double* x, size_t n, double Shift, double* Sums) {
  const __m512d acc = AddRun(_mm512_setr_pd(Sums[0], Sums[1], Sums[2], 0, 0, 0, 0, 0), x, n, Shifts(Shift));
  Sums[0] = acc[0];
  Sums[1] = acc[1];
  Sums[2] = acc[2];
}

TSumPair ShiftedRunAvx512(const double* x, size_t n, double& Sum) {
  const __m512d acc = AddRun(_mm512_setzero_pd(), x, n, Shifts(x[0]));
  Sum = _mm512_cvtsd_f64(acc);
  // S and Q taken out by a turn of the vector, not through memory.
  return (TSumPair){acc[1], acc[2]};
}

TSumPair ShortMinMaxAvx512(const double* x, size_t n, double Lo, double Hi) {
  __m512d lo = _mm512_set1_pd(Lo), hi = _mm512_set1_pd(Hi);
  size_t j = 0;
  for (; j + 8 <= n; j += 8) {
    const __m512d v = _mm512_loadu_pd(x + j);
    lo = Min(v, lo);
    hi = Max(v, hi);
  }
  if (j < n) {
    const __mmask8 rest = static_cast<__mmask8>((1u << (n - j)) - 1);
    const __m512d v = _mm512_maskz_loadu_pd(rest, x + j);
    lo = _mm512_mask_min_pd(lo, rest, v, lo);
    hi = _mm512_mask_max_pd(hi, rest, v, hi);
  }
  // Every lane started from Lo (Hi) and took only values below (above) it: no lane holds a
  // NaN unless Lo (Hi) is one, and then every lane does.
  return (TSumPair){Across<true>(lo), Across<false>(hi)};
}

}  // namespace qelnumerics_internal::runstats

QEL_TARGET_END
