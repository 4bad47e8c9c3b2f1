// Internal to module Qel_matrix: loops over contiguous columns shared by its .cpp files.
// Not part of the public interface.
//
// Every sum is formed in index order from 0, one rounding per addition, exactly as a plain
// loop would: the speed comes from running several independent sums side by side, never
// from reassociating one.
#pragma once

#include <cstddef>

namespace Qel_matrix::internal {

// out[q] := sum over r < len of x[r] * y[q * stride + r], for q < K; with Add the sums
// continue from the values already in out.
template <size_t K>
inline void DotBlock(const double* x, const double* y, size_t stride, size_t len, double* out, bool Add) {
  double acc[K];
  for (size_t q = 0; q < K; ++q) acc[q] = Add ? out[q] : 0.0;
  for (size_t r = 0; r < len; ++r) {
    const double xr = x[r];
    for (size_t q = 0; q < K; ++q) acc[q] += xr * y[q * stride + r];
  }
  for (size_t q = 0; q < K; ++q) out[q] = acc[q];
}

// out[q] := sum over r < len of x[r] * y[q * stride + r], for q < count: the dot products
// of x with count runs that lie stride apart (columns of one matrix). With Add the sums
// continue from the values in out, so that a dot product can be taken in pieces.
inline void CrossDots(const double* x, const double* y, size_t stride, size_t count, size_t len, double* out,
                      bool Add = false) {
  size_t q = 0;
  for (; q + 8 <= count; q += 8) DotBlock<8>(x, y + q * stride, stride, len, out + q, Add);
  for (; q + 4 <= count; q += 4) DotBlock<4>(x, y + q * stride, stride, len, out + q, Add);
  for (; q < count; ++q) DotBlock<1>(x, y + q * stride, stride, len, out + q, Add);
}

}  // namespace Qel_matrix::internal
