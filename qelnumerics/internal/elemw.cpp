// The element-wise kernels served from the table of the active instruction set (the one
// the dense kernels use: tiles::ForceIsa switches both).
#include "qelnumerics/internal/elemw.h"

#include "qelnumerics/internal/tiles.h"
#include "qelnumerics/internal/tiles_table.h"

namespace qelnumerics_internal::elemw {

namespace {

// ActiveIsa() is read afresh on every call, so a tiles::ForceIsa switch takes effect at the next
// wrapper call; only the array of table addresses is built once.
const tiles::TElemKernels& Active() {
#if defined(__x86_64__)
  // ActiveIsa()'s value indexes this array directly, so its entries must follow the order of
  // tiles::TIsa's values, with SSE2 first and AVX-512 last.
  static const tiles::TElemKernels* const tables[] = {&tiles::ElemKernelsSse2, &tiles::ElemKernelsAvx2,
                                                      &tiles::ElemKernelsAvx512};
  return *tables[tiles::ActiveIsa()];
#else
  return tiles::ElemKernelsSse2;  // the portable kernels, the one set built beyond x86-64
#endif
}

}  // namespace

// Each wrapper forwards its arguments unchanged, so aliasing rules such as c being a or b hold
// exactly as the kernels allow them.
void Add(const double* a, const double* b, double* c, size_t n) { Active().Add(a, b, c, n); }
void Sub(const double* a, const double* b, double* c, size_t n) { Active().Sub(a, b, c, n); }
void Mul(const double* a, const double* b, double* c, size_t n) { Active().Mul(a, b, c, n); }
void Scale(const double* a, double k, double* c, size_t n) { Active().Scale(a, k, c, n); }
void Offset(const double* a, double k, double* c, size_t n) { Active().Offset(a, k, c, n); }
void MinMax(const double* p, size_t n, double& Lo, double& Hi) { Active().MinMax(p, n, Lo, Hi); }

// A null Shift passes through to ColumnSumsT, which then picks the unshifted kernels instead of
// subtracting zeros.
void ColumnSums(const double* const* Cols, size_t len, size_t m, double* Sums, const double* Shift) {
  Active().ColumnSums(Cols, len, m, Sums, Shift);
}

void AddColumns(double* Acc, const double* const* Cols, size_t k, size_t n) { Active().AddColumns(Acc, Cols, k, n); }

void Transpose(const double* Src, size_t lds, size_t rows, size_t cols, double* Dst, size_t ldd) {
  Active().Transpose(Src, lds, rows, cols, Dst, ldd);
}

void DistanceSums(TDistTerm Term, const double* x, size_t p, const double* Base, size_t ld, size_t j0, size_t count,
                  double* Out) {
  Active().DistanceSums(Term, x, p, Base, ld, j0, count, Out);
}

void Sqrt(const double* a, double* c, size_t n) { Active().Sqrt(a, c, n); }

// The AVX-512 table serves this at AVX2's width (MakeElemKernels), so a row's eight lanes are two
// vectors there.
void LaneSums(const double* const* Rows, size_t k, size_t n, bool Squares, double mean, double* Out) {
  Active().LaneSums(Rows, k, n, Squares, mean, Out);
}

}  // namespace qelnumerics_internal::elemw
