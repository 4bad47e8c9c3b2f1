// Element-wise loops and reductions of qelnumerics (the array routines, the edge vectors,
// column sums, transposition, distances), built once per instruction set beside the dense
// kernels (elemw_body.h, compiled in tiles_sse2.cpp, tiles_avx2.cpp and tiles_avx512.cpp)
// and served from the table of the set tiles::ActiveIsa names, so that tiles::ForceIsa
// switches both. Internal: not part of the public interface.
//
// Every routine gives the same bits on every instruction set: the lanes of a vector hold
// different cells, never parts of one regrouped sum, and nothing is fused into a
// multiply-add, but for DistanceSums' squares and products, which are terms of the dense
// kernels' kind (tiles.h): the same bits on every set of one kind.
#pragma once

#include <cstddef>

#include "platform/plat_export.h"

QEL_API_BEGIN

namespace qelnumerics_internal::elemw {

// c[i] := a[i] + b[i], a[i] - b[i], a[i] * b[i] for i < n. c may be a or b.
void Add(const double* a, const double* b, double* c, size_t n);
void Sub(const double* a, const double* b, double* c, size_t n);
void Mul(const double* a, const double* b, double* c, size_t n);
// c[i] := k * a[i]; c[i] := a[i] + k. c may be a.
void Scale(const double* a, double k, double* c, size_t n);
void Offset(const double* a, double k, double* c, size_t n);

// Lowers Lo and raises Hi to the smallest and largest of p[0 .. n) by strict comparisons
// (a NaN never enters). Equal values may be kept in any order, so where +0 and -0 both
// occur the zero kept is not necessarily the first one met.
void MinMax(const double* p, size_t n, double& Lo, double& Hi);

// Sums[c] := the sum over r < len, in ascending order from 0, of Cols[c][r] (with Shift,
// of Cols[c][r] - Shift[c], one rounding), one rounding per addition, for c < m: the plain
// loop's sum of each column. Groups of 8 or 16 columns go side by side, a chain of additions
// each, turned into vectors of rows in registers; a group takes columns m / 8 or m / 16
// apart, so that each lane reads on into the next column where they lie in turn in memory.
void ColumnSums(const double* const* Cols, size_t len, size_t m, double* Sums, const double* Shift = nullptr);

// Acc[r] += Cols[0][r], then += Cols[1][r], ... for r < n and the k columns in turn: the
// row sums of columns, each cell adding the columns in their order.
void AddColumns(double* Acc, const double* const* Cols, size_t k, size_t n);

// Dst[c + r * ldd] := Src[r + c * lds] for r < rows, c < cols (Src and Dst apart), by
// blocks that stay in the cache.
void Transpose(const double* Src, size_t lds, size_t rows, size_t cols, double* Dst, size_t ldd);

// The sums of a distance between the row x (p values) and the rows j0 .. j0 + count - 1 of
// a matrix stored column by column (column c at Base + c * ld): Out[q] := the sum over
// c < p in ascending order of |x[c] - y| (Term 0), (x[c] - y)^2 (Term 1) or x[c] y (Term 2),
// y = Base[c * ld + j0 + q]. A square or a product is added as the active set's kernels
// form a term, tiles::MulAdd: one fused multiply-add where they fuse (d = x[c] - y rounded
// first), else the rounded product and then the sum; every other operation rounds once.
enum TDistTerm : int { dtAbs = 0, dtSquare = 1, dtProduct = 2 };
void DistanceSums(TDistTerm Term, const double* x, size_t p, const double* Base, size_t ld, size_t j0, size_t count,
                  double* Out);

// c[i] := the square root of a[i] (correctly rounded, as std::sqrt) for i < n; c may be a.
void Sqrt(const double* a, double* c, size_t n);

// Out[i] := for the row Rows[i][0 .. n), i < k, the sum of its terms t (t = v, or with
// Squares (v - mean)^2, one rounding each) in eight partial sums: lane l adds the terms
// l, l + 8, ... before the last whole eight in order, the lanes are added to 0 in order,
// and the sum of the remaining terms in order is added last. Several rows go side by side.
void LaneSums(const double* const* Rows, size_t k, size_t n, bool Squares, double mean, double* Out);

}  // namespace qelnumerics_internal::elemw

QEL_API_END
