// The tiles of qelnumerics/internal/tiles.h for AVX2.
#include <cstddef>
#include <cstdint>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "qelnumerics/internal/tiles_body.h"

namespace qelnumerics_internal::tiles {

void GemmAvx2(int32_t m, int32_t p, int32_t k, const double* A, size_t ars, size_t acs, const double* B, size_t brs,
            size_t bcs, double* C, size_t ldc, double* ap, double* bp, bool Add, bool Negate) {
  GemmT<4, 4>(m, p, k, A, ars, acs, B, brs, bcs, C, ldc, ap, bp, Add, Negate);
}

void GemmPackedAvx2(int32_t m, int32_t p, int32_t k0, int32_t k1, const double* A, size_t ars, size_t acs,
                    const double* P, int32_t len, double* C, size_t ldc, double* ap, bool Negate) {
  GemmPackedT<4, 4>(m, p, k0, k1, A, ars, acs, P, len, C, ldc, ap, Negate);
}

void PackedDotsAvx2(const double* x, const double* P, size_t len, size_t panels, double* out, bool Add) {
  PackedDotsT<4, 4>(x, P, len, panels, out, Add);
}

void RowSubAvx2(const double* coef, const double* X, size_t ldx, size_t k0, size_t k1, double* acc, size_t width) {
  RowSubT<4, 8>(coef, X, ldx, k0, k1, acc, width);
}

void CholDotsAvx2(const double* P, int32_t p0, int32_t p1, int32_t c0, int32_t count, int32_t k0, int32_t k1,
                  double* C, size_t ldc) {
  CholDotsT<4, 4, 2>(P, p0, p1, c0, count, k0, k1, C, ldc);
}

void CholColumnsAvx2(const double* C, size_t ldc, const double* A, size_t lda, const double* Lik,
                     const double* Diag, int32_t g, int32_t p0, int32_t p1, double* P, int32_t s0) {
  CholColumnsT<4, 4>(C, ldc, A, lda, Lik, Diag, g, p0, p1, P, s0);
}

void CrossAvx2(const double* P, int32_t len, int32_t j0, int32_t j1, int32_t c0, int32_t count, int32_t k0,
              int32_t k1, double* C) {
  CrossT<4, 4>(P, len, j0, j1, c0, count, k0, k1, C);
}

void CrossDivideAvx2(double* C, size_t count, double Norm) { CrossDivideT<4>(C, count, Norm); }

void RowAddAvx2(const double* coef, const double* X, size_t ldx, size_t k0, size_t k1, double* acc, size_t width) {
  RowSubT<4, 8, true>(coef, X, ldx, k0, k1, acc, width);
}

void PlaneRunAvx2(int Op, const double* const* Planes, size_t Count, size_t n, double* A, double* B, double* C) {
  PlaneRunAnyT<4>(Op, Planes, Count, n, A, B, C);
}

}  // namespace qelnumerics_internal::tiles

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
