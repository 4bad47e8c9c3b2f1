// The instruction-set versions behind runstats.h (runstats_avx2.cpp, runstats_avx512.cpp),
// chosen by runstats.cpp.
#pragma once

#include <cstddef>

#include "qelnumerics/internal/runstats.h"

namespace qelnumerics_internal::runstats {

void AddShiftedAvx2(const double* x, size_t n, double Shift, double* Sums);
TSumPair ShiftedRunAvx2(const double* x, size_t n, double& Sum);
void AddShiftedAvx512(const double* x, size_t n, double Shift, double* Sums);
TSumPair ShiftedRunAvx512(const double* x, size_t n, double& Sum);
TSumPair ShortMinMaxAvx512(const double* x, size_t n, double Lo, double Hi);

}  // namespace qelnumerics_internal::runstats
