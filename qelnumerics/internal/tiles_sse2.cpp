// The tiles of qelnumerics/internal/tiles.h for SSE2.
#include <cstddef>
#include <cstdint>


#include "qelnumerics/internal/tiles_body.h"

namespace qelnumerics_internal::tiles {

void GemmSse2(int32_t m, int32_t p, int32_t k, const double* A, size_t ars, size_t acs, const double* B, size_t brs,
            size_t bcs, double* C, size_t ldc, double* ap, double* bp, bool Add, bool Negate) {
  GemmT<2, 4>(m, p, k, A, ars, acs, B, brs, bcs, C, ldc, ap, bp, Add, Negate);
}

void GemmPackedSse2(int32_t m, int32_t p, int32_t k0, int32_t k1, const double* A, size_t ars, size_t acs,
                    const double* P, int32_t len, double* C, size_t ldc, double* ap, bool Negate) {
  GemmPackedT<2, 4>(m, p, k0, k1, A, ars, acs, P, len, C, ldc, ap, Negate);
}

void PackedDotsSse2(const double* x, const double* P, size_t len, size_t panels, double* out, bool Add) {
  PackedDotsT<2, 2>(x, P, len, panels, out, Add);
}

void RowSubSse2(const double* coef, const double* X, size_t ldx, size_t k0, size_t k1, double* acc, size_t width) {
  RowSubT<2, 8>(coef, X, ldx, k0, k1, acc, width);
}

void CholDotsSse2(const double* P, int32_t p0, int32_t p1, int32_t c0, int32_t count, int32_t k0, int32_t k1,
                  double* C, size_t ldc) {
  CholDotsT<2, 4, 3>(P, p0, p1, c0, count, k0, k1, C, ldc);
}

void CholColumnsSse2(const double* C, size_t ldc, const double* A, size_t lda, const double* Lik,
                     const double* Diag, int32_t g, int32_t p0, int32_t p1, double* P, int32_t s0) {
  CholColumnsT<2, 4>(C, ldc, A, lda, Lik, Diag, g, p0, p1, P, s0);
}

void CrossSse2(const double* P, int32_t len, int32_t j0, int32_t j1, int32_t c0, int32_t count, int32_t k0,
              int32_t k1, double* C) {
  CrossT<2, 4>(P, len, j0, j1, c0, count, k0, k1, C);
}

void CrossDivideSse2(double* C, size_t count, double Norm) { CrossDivideT<2>(C, count, Norm); }

void RowAddSse2(const double* coef, const double* X, size_t ldx, size_t k0, size_t k1, double* acc, size_t width) {
  RowSubT<2, 8, true>(coef, X, ldx, k0, k1, acc, width);
}

void PlaneRunSse2(int Op, const double* const* Planes, size_t Count, size_t n, double* A, double* B, double* C) {
  PlaneRunAnyT<2>(Op, Planes, Count, n, A, B, C);
}

}  // namespace qelnumerics_internal::tiles
