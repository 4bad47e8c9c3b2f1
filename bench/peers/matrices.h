// What the dense benchmarks share to set a TMatrix beside a peer's column-major arrays.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "qelnumerics/Qel_matrix.h"

namespace qel_bench {

// The cells of m, column by column.
inline std::vector<double> ColumnMajor(const Qel_matrix::TMatrix& m) {
  std::vector<double> v(static_cast<size_t>(m.NrOfColumns()) * m.NrOfRows());
  for (int c = 1; c <= m.NrOfColumns(); ++c)
    for (int r = 1; r <= m.NrOfRows(); ++r) v[static_cast<size_t>(c - 1) * m.NrOfRows() + (r - 1)] = m.GetVal(c, r);
  return v;
}

// Largest difference relative to the largest magnitude of the reference.
inline double RelDiff(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0, scale = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    d = std::max(d, std::fabs(a[i] - b[i]));
    scale = std::max(scale, std::fabs(b[i]));
  }
  return d / std::max(scale, 1e-300);
}

}  // namespace qel_bench
