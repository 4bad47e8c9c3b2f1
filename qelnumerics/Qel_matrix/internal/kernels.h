// Internal to module Qel_matrix: loops over contiguous columns shared by its .cpp files.
// Not part of the public interface.
//
// Every sum is formed in index order from 0, one rounding per addition (or per fused term
// where asked), exactly as a plain loop would: the speed comes from running several
// independent sums side by side, never from reassociating one.
#pragma once

#include <cstddef>

namespace Qel_matrix::internal {

// out[q] := sum over r < len of x[r] * y[q * stride + r], for q < K; with Add the sums
// continue from the values already in out. With Fused each term is one fused multiply-add.
// Always inlined, so that the fused sums take the instruction set of the function they are
// inlined into (CrossDotsFused).
template <size_t K, bool Fused>
[[gnu::always_inline]] inline void DotBlock(const double* x, const double* y, size_t stride, size_t len, double* out,
                                            bool Add) {
  double acc[K];
  for (size_t q = 0; q < K; ++q) acc[q] = Add ? out[q] : 0.0;
  for (size_t r = 0; r < len; ++r) {
    const double xr = x[r];
    for (size_t q = 0; q < K; ++q)
      acc[q] = Fused ? __builtin_fma(xr, y[q * stride + r], acc[q]) : acc[q] + xr * y[q * stride + r];
  }
  for (size_t q = 0; q < K; ++q) out[q] = acc[q];
}

template <bool Fused>
[[gnu::always_inline]] inline void CrossDotsOf(const double* x, const double* y, size_t stride, size_t count,
                                               size_t len, double* out, bool Add) {
  size_t q = 0;
  for (; q + 8 <= count; q += 8) DotBlock<8, Fused>(x, y + q * stride, stride, len, out + q, Add);
  for (; q + 4 <= count; q += 4) DotBlock<4, Fused>(x, y + q * stride, stride, len, out + q, Add);
  for (; q < count; ++q) DotBlock<1, Fused>(x, y + q * stride, stride, len, out + q, Add);
}

// The fused sums, built for processors with fused multiply-add on x86-64 (only they take
// them: the sets that fuse are chosen only there), so that each term is the instruction and
// not a call; elsewhere for the target as it is.
#if defined(__x86_64__)
#define QEL_MATRIX_FUSED_TARGET [[gnu::target("fma")]]
#else
#define QEL_MATRIX_FUSED_TARGET
#endif
QEL_MATRIX_FUSED_TARGET inline void CrossDotsFused(const double* x, const double* y, size_t stride, size_t count,
                                                   size_t len, double* out, bool Add) {
  CrossDotsOf<true>(x, y, stride, count, len, out, Add);
}
#undef QEL_MATRIX_FUSED_TARGET

// out[q] := sum over r < len of x[r] * y[q * stride + r], for q < count: the dot products
// of x with count runs that lie stride apart (columns of one matrix). With Add the sums
// continue from the values in out, so that a dot product can be taken in pieces. With Fused
// each term is one fused multiply-add, as the dense kernels that fuse form it (Square's
// columns beside its register tiles): pass it only where the processor has fused
// multiply-add (tiles::Fused of the active set).
inline void CrossDots(const double* x, const double* y, size_t stride, size_t count, size_t len, double* out,
                      bool Add = false, bool Fused = false) {
  if (Fused)
    CrossDotsFused(x, y, stride, count, len, out, Add);
  else
    CrossDotsOf<false>(x, y, stride, count, len, out, Add);
}

}  // namespace Qel_matrix::internal
