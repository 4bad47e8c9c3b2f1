// The statistics of runstats.h: the version of the active instruction set (the one the dense
// kernels use: tiles::ForceIsa switches both), the scalar loop and SSE2 below AVX2.
#include "qelnumerics/internal/runstats.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "qelnumerics/internal/runstats_isa.h"
#include "qelnumerics/internal/tiles.h"

namespace qelnumerics_internal::runstats {

void AddShifted(const double* x, size_t n, double Shift, double* Sums) {
#if defined(__x86_64__)
  const tiles::TIsa isa = tiles::ActiveIsa();
  if (isa == tiles::isaAVX512) {
    AddShiftedAvx512(x, n, Shift, Sums);
    return;
  }
  if (isa == tiles::isaAVX2) {
    AddShiftedAvx2(x, n, Shift, Sums);
    return;
  }
#endif
  double sum = Sums[0], s = Sums[1], q = Sums[2];
  for (size_t i = 0; i < n; ++i) {
    sum += x[i];
    const double d = x[i] - Shift;
    s += d;
    q += d * d;
  }
  Sums[0] = sum;
  Sums[1] = s;
  Sums[2] = q;
}

TSumPair ShiftedRun(const double* x, size_t n, double& Sum) {
#if defined(__x86_64__)
  const tiles::TIsa isa = tiles::ActiveIsa();
  if (isa == tiles::isaAVX512) return ShiftedRunAvx512(x, n, Sum);
  if (isa == tiles::isaAVX2) return ShiftedRunAvx2(x, n, Sum);
#endif
  double sums[3] = {0, 0, 0};
  AddShifted(x, n, x[0], sums);
  Sum = sums[0];
  return (TSumPair){sums[1], sums[2]};
}

TSumPair ShortMinMax(const double* x, size_t n, double Lo, double Hi) {
#if !defined(__x86_64__)
  // The portable loop, where the sets of x86-64 are not built.
  for (size_t j = 0; j < n; ++j) {
    Lo = x[j] < Lo ? x[j] : Lo;
    Hi = x[j] > Hi ? x[j] : Hi;
  }
  return (TSumPair){Lo, Hi};
#else
  if (tiles::ActiveIsa() == tiles::isaAVX512) return ShortMinMaxAvx512(x, n, Lo, Hi);
  if (n < 2) {
    if (n == 1) {
      Lo = x[0] < Lo ? x[0] : Lo;
      Hi = x[0] > Hi ? x[0] : Hi;
    }
    return (TSumPair){Lo, Hi};
  }
  // Two pairs of lanes; an odd run ends on a pair that overlaps the one before, as extremes
  // do not mind a value seen twice. _mm_min_pd(v, m) is v < m ? v : m lane by lane,
  // _mm_max_pd(v, m) v > m ? v : m.
  __m128d lo0 = _mm_set1_pd(Lo), hi0 = _mm_set1_pd(Hi), lo1 = lo0, hi1 = hi0;
  size_t j = 0;
  for (; j + 4 <= n; j += 4) {
    const __m128d a = _mm_loadu_pd(x + j), b = _mm_loadu_pd(x + j + 2);
    lo0 = _mm_min_pd(a, lo0);
    hi0 = _mm_max_pd(a, hi0);
    lo1 = _mm_min_pd(b, lo1);
    hi1 = _mm_max_pd(b, hi1);
  }
  if (j + 2 <= n) {
    const __m128d a = _mm_loadu_pd(x + j);
    lo0 = _mm_min_pd(a, lo0);
    hi0 = _mm_max_pd(a, hi0);
  }
  if (n % 2 != 0) {
    const __m128d b = _mm_loadu_pd(x + n - 2);
    lo1 = _mm_min_pd(b, lo1);
    hi1 = _mm_max_pd(b, hi1);
  }
  // Every lane started from Lo (Hi) and took only values below (above) it: no lane holds a
  // NaN unless Lo (Hi) is one, and then every lane does.
  lo0 = _mm_min_pd(lo1, lo0);
  hi0 = _mm_max_pd(hi1, hi0);
  return _mm_unpacklo_pd(_mm_min_sd(_mm_unpackhi_pd(lo0, lo0), lo0), _mm_max_sd(_mm_unpackhi_pd(hi0, hi0), hi0));
#endif
}

}  // namespace qelnumerics_internal::runstats
