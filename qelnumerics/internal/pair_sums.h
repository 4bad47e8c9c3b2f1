// The sums of one pair of rows that the distance routines take beside their vector kernel
// (elemw::DistanceSums): the squares of the differences, or the products, in order, each
// term formed as the active set's kernels form it, so that a distance has the same bits
// whether the kernel or one of these sums made it. Internal: not part of the public
// interface.
#pragma once

#include <cstddef>

#include "qelnumerics/internal/tiles.h"

namespace qelnumerics_internal::pair_sums {

// Whether the terms are fused: where the active set's kernels fuse (tiles::Fused).
inline bool Fused() { return tiles::Fused(tiles::ActiveIsa()); }

namespace detail {

// With Fused each term one fused multiply-add (`__builtin_fma`), else the rounded product and
// then the sum. Always inlined, so that the fused sums take the instruction set of the
// function they are inlined into.
template <bool Fused, bool Squares>
[[gnu::always_inline]] inline double SumOf(const double* a, const double* b, size_t n) {
  double s = 0;
  for (size_t i = 0; i < n; ++i) {
    const double x = Squares ? a[i] - b[i] : a[i], y = Squares ? x : b[i];
    s = Fused ? __builtin_fma(x, y, s) : s + x * y;
  }
  return s;
}

// The fused sums, built for processors with fused multiply-add on x86-64 (only they take
// them: the sets that fuse are chosen only there), so that each term is the instruction and
// not a call; elsewhere for the target as it is.
#if defined(__x86_64__)
#define QEL_PAIR_SUMS_FUSED_TARGET [[gnu::target("fma")]]
#else
#define QEL_PAIR_SUMS_FUSED_TARGET
#endif
QEL_PAIR_SUMS_FUSED_TARGET inline double FusedSquares(const double* a, const double* b, size_t n) {
  return SumOf<true, true>(a, b, n);
}
QEL_PAIR_SUMS_FUSED_TARGET inline double FusedProducts(const double* a, const double* b, size_t n) {
  return SumOf<true, false>(a, b, n);
}
#undef QEL_PAIR_SUMS_FUSED_TARGET

}  // namespace detail

// The sum over i < n, in order, of (a[i] - b[i])², the difference rounded first; with Fused
// (pass Fused()) each square added by one fused multiply-add, else rounded and then added.
inline double SquaredDiffs(const double* a, const double* b, size_t n, bool Fused) {
  return Fused ? detail::FusedSquares(a, b, n) : detail::SumOf<false, true>(a, b, n);
}

// The sum over i < n, in order, of a[i] b[i], each product added the same way.
inline double Products(const double* a, const double* b, size_t n, bool Fused) {
  return Fused ? detail::FusedProducts(a, b, n) : detail::SumOf<false, false>(a, b, n);
}

}  // namespace qelnumerics_internal::pair_sums
