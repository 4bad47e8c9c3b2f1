// The inversion of n x n cells that Qel_matrix::TMatrix::Invert and Qel_openarrays'
// InvertArray share (inverse.cpp), from Crout's decomposition (crout.h) by forward and back
// substitution of the unit vectors through the register tiles.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/plat_export.h"

QEL_TEST_API_BEGIN

namespace qelnumerics_internal {

// How an inversion ended.
enum TInverseResult {
  irDone,
  irRefused,  // singular (a zero row, a pivot below 1e-100), a cell not finite, or cancelled
  irOverflow  // the elimination or the solve left the range of a double
};

// The work of one inversion of n x n cells, all reserved before anything is done.
struct TInverseWork;
struct TInverseWorkDeleter {
  void operator()(TInverseWork* Work) const;
};
using TInverseWorkPtr = std::unique_ptr<TInverseWork, TInverseWorkDeleter>;

// The work of one inversion of n x n cells; throws std::bad_alloc when it cannot be had.
TInverseWorkPtr ReserveInverseWork(size_t n);

// The n x n cells (column by column, ld apart) inverted in place with Work, reserved for n.
// With Rescale a solve that overflows is made once more from the scaled rows (TMatrix::Invert);
// without it the result is that of InvertWithoutRescaling.
TInverseResult InvertCells(double* cells, size_t n, size_t ld, TInverseWork& Work, bool Rescale);

// The n x n Cells (column by column) inverted in place by the steps of TMatrix::Invert
// (same bits, progress steps and cancellation), without its second pass on rescaled rows:
// an elimination or solve that overflows ends in irOverflow, with the cells holding what
// the solve made of it (infinities, NaNs, or the zeros that an infinite pivot divides to).
// irRefused, with the cells unchanged, for n = 0 too (AbortMathProc tested first). Throws
// std::bad_alloc when the work space cannot be had.
TInverseResult InvertWithoutRescaling(double* Cells, size_t n);

}  // namespace qelnumerics_internal

QEL_TEST_API_END
