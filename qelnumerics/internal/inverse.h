// The inversion of Qel_matrix::TMatrix::Invert on bare cells, for a routine of another module
// whose own description makes an overflow in the elimination a failure of its own.
#pragma once

#include <cstddef>

#include "platform/plat_export.h"

QEL_TEST_API_BEGIN

namespace qelnumerics_internal {

// The n x n Cells (column by column) inverted in place by the steps of TMatrix::Invert
// (same bits, progress steps and cancellation), without its second pass on rescaled rows:
// an elimination or solve that overflows leaves infinities or NaNs in the cells, with the
// result true. False, with the cells unchanged, for n = 0, a zero row, a cell that is not
// finite, a pivot below 1e-100 or cancellation (AbortMathProc tested first). Throws
// std::bad_alloc when the work space cannot be had.
bool InvertWithoutRescaling(double* Cells, size_t n);

}  // namespace qelnumerics_internal

QEL_TEST_API_END
