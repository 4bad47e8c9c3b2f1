// The instruction-set versions behind runsums.h (runsums_avx2.cpp), chosen by runsums.cpp.
#pragma once

#include <cstddef>

#include "qelnumerics/internal/runsums.h"

namespace qelnumerics_internal::runsums {

void AddShiftedAvx2(const double* x, size_t n, double Shift, double* Sums);
TShiftedPair ShiftedRunAvx2(const double* x, size_t n, double& Sum);

}  // namespace qelnumerics_internal::runsums
