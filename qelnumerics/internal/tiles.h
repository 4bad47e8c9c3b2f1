// Register tiles for the dense kernels of qelnumerics (products, Square, cross products).
// Internal: not part of the public interface.
//
// Every cell is one running sum, formed term by term in ascending index order with one
// rounding for each product and one for each addition, exactly as the plain loop
// `acc += x * y` forms it (the build never contracts a product and a sum into a fused
// multiply-add). The vector lanes hold different cells, never parts of one sum, so every
// instruction set gives the same bits.
//
// The instruction set is chosen once from what the processor has; ForceIsa switches to a
// lesser one (for tests that compare the paths).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qelnumerics_internal::tiles {

enum TIsa : int { isaSSE2 = 0, isaAVX2 = 1, isaAVX512 = 2 };

// The best instruction set this processor runs.
TIsa BestIsa();
// The instruction set the kernels use now.
TIsa ActiveIsa();
// Makes the kernels use Isa; false (and no change) when the processor lacks it.
bool ForceIsa(TIsa Isa);
// Back to BestIsa.
void ResetIsa();

// Lanes of a packed panel for PackedDots: Y's columns go in panels of this many, the
// panel holding Y(r, l) at r * DotLanes + l.
constexpr size_t DotLanes = 8;

// Packs the columns y0 .. y0 + count - 1 of Y (len rows, column stride ldy) into panels at
// P (lanes past count are 0); P holds PanelCount(count) * DotLanes * len doubles.
inline size_t PanelCount(size_t count) { return (count + DotLanes - 1) / DotLanes; }
void PackPanels(const double* Y, size_t ldy, size_t len, size_t count, double* P);

// out[q] := (Add ? out[q] : 0) + sum over r < len of x[r] * Y(r, q) for the
// panels * DotLanes columns of the packed panels P (len rows each).
void PackedDots(const double* x, const double* P, size_t len, size_t panels, double* out, bool Add);

// acc[q] -= coef[k] * X[k * ldx + q] for k = k0 .. k1 - 1 in turn, for q < width: the
// running sums of a substitution, one row against the rows before or after it.
void RowSub(const double* coef, const double* X, size_t ldx, size_t k0, size_t k1, double* acc, size_t width);

// C (m x p, column by column, leading dimension ldc) := op(A) op(B), op(A) being m x k
// with cell (r, i) at A[r * ars + i * acs] and op(B) k x p with cell (i, c) at
// B[i * brs + c * bcs]. Every cell is summed over i in ascending order from 0. With Add
// the sums continue from the values in C; with Negate every term is subtracted instead
// (c -= a b, in the same order).
void Gemm(int32_t m, int32_t p, int32_t k, const double* A, size_t ars, size_t acs, const double* B, size_t brs,
          size_t bcs, double* C, size_t ldc, bool Add = false, bool Negate = false);

}  // namespace qelnumerics_internal::tiles
