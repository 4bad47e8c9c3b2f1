// The inversion of Qel_matrix::TMatrix::Invert on bare cells, for a routine of another module
// whose own description makes an overflow in the elimination a failure of its own.
#pragma once

#include <cstddef>

#include "platform/plat_export.h"

QEL_TEST_API_BEGIN

namespace qelnumerics_internal {

// How an inversion ended.
enum TInverseResult {
  irDone,
  irRefused,  // singular (a zero row, a pivot below 1e-100), a cell not finite, or cancelled
  irOverflow  // the elimination or the solve left the range of a double
};

// The n x n Cells (column by column) inverted in place by the steps of TMatrix::Invert
// (same bits, progress steps and cancellation), without its second pass on rescaled rows:
// an elimination or solve that overflows ends in irOverflow, with the cells holding what
// the solve made of it (infinities, NaNs, or the zeros that an infinite pivot divides to).
// irRefused, with the cells unchanged, for n = 0 too (AbortMathProc tested first). Throws
// std::bad_alloc when the work space cannot be had.
TInverseResult InvertWithoutRescaling(double* Cells, size_t n);

}  // namespace qelnumerics_internal

QEL_TEST_API_END
