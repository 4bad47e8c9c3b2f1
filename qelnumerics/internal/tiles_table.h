// The dense kernels of one instruction set in one table: tiles_sse2.cpp, tiles_avx2.cpp
// and tiles_avx512.cpp each build theirs from the set's shape (tiles.h) with the templates
// of tiles_body.h, and tiles.cpp serves every call from the table of the active set.
// Internal to the tiles.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>  // the fused multiply-adds of the kernels' vectors (tiles_body.h)
#endif

#include "qelnumerics/internal/tiles.h"

namespace qelnumerics_internal::tiles {

struct TKernels {
  TShape Shape;
  // Gemm with its packed blocks: ap of BlockRows * PanelDepth doubles, bp of the columns
  // rounded up to whole tiles times PanelDepth (the sizes of MachineSizes).
  void (*Gemm)(int32_t m, int32_t p, int32_t k, const double* A, size_t ars, size_t acs, const double* B, size_t brs,
               size_t bcs, double* C, size_t ldc, double* ap, double* bp, bool Add, bool Negate);
  // GemmPacked with ap of BlockRows * PanelDepth doubles.
  void (*GemmPacked)(int32_t m, int32_t p, int32_t k0, int32_t k1, const double* A, size_t ars, size_t acs,
                     const double* P, int32_t len, double* C, size_t ldc, double* ap, bool Negate, bool Fresh);
  void (*RowSub)(const double* coef, const double* X, size_t ldx, size_t k0, size_t k1, double* acc, size_t width);
  void (*CholDots)(const double* P, int32_t p0, int32_t p1, int32_t c0, int32_t count, int32_t k0, int32_t k1,
                   double* C, size_t ldc, bool Fresh);
  void (*CholColumns)(const double* C, size_t ldc, const double* A, size_t lda, const double* Lik, const double* Diag,
                      int32_t g, int32_t p0, int32_t p1, double* P, int32_t s0);
  void (*CholRows)(const double* P, int32_t k0, int32_t k1, int32_t p0, int32_t p1, double* Rows, size_t ldr,
                   bool Stream);
  void (*CrossPack)(const double* X, size_t ldx, size_t len, size_t n, size_t t0, size_t t1, double* P,
                    const double* Shift, double* Sums, const double* Shift2);
  void (*CrossDots)(const double* P, int32_t len, int32_t j0, int32_t j1, int32_t c0, int32_t count, int32_t k0,
                    int32_t k1, double* C, bool Fresh);
  void (*CrossDivide)(double* C, size_t count, double Norm);
  void (*PlaneRun)(TPlaneOp Op, const double* const* Planes, size_t Count, size_t n, double* A, double* B, double* C);
  // The LU decomposition's kernels.
  size_t (*LuPivot)(const double* x, const double* scale, size_t count);
  bool (*LuScaleColumn)(const double* col, size_t count, double* Big);
  void (*LuPackL)(const double* A, size_t lda, int32_t m, int32_t w, double* ap);
  void (*LuUpdate)(const double* ap, int32_t m, int32_t w, const double* B, size_t ldb, int32_t p, double* C,
                   size_t ldc, double* bp);
};

extern const TKernels KernelsSse2, KernelsAvx2, KernelsAvx512;

// The element-wise kernels of elemw.h (elemw_body.h), one table per set likewise.
struct TElemKernels {
  void (*Add)(const double* a, const double* b, double* c, size_t n);
  void (*Sub)(const double* a, const double* b, double* c, size_t n);
  void (*Mul)(const double* a, const double* b, double* c, size_t n);
  void (*Scale)(const double* a, double k, double* c, size_t n);
  void (*Offset)(const double* a, double k, double* c, size_t n);
  void (*MinMax)(const double* p, size_t n, double& Lo, double& Hi);
  void (*ColumnSums)(const double* const* Cols, size_t len, size_t m, double* Sums, const double* Shift);
  void (*AddColumns)(double* Acc, const double* const* Cols, size_t k, size_t n);
  void (*Transpose)(const double* Src, size_t lds, size_t rows, size_t cols, double* Dst, size_t ldd);
  void (*DistanceSums)(int Term, const double* x, size_t p, const double* Base, size_t ld, size_t j0, size_t count,
                       double* Out);
  void (*Sqrt)(const double* a, double* c, size_t n);
  void (*LaneSums)(const double* const* Rows, size_t k, size_t n, bool Squares, double mean, double* Out);
};

extern const TElemKernels ElemKernelsSse2, ElemKernelsAvx2, ElemKernelsAvx512;

}  // namespace qelnumerics_internal::tiles
