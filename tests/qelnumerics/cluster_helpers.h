// Small fixtures shared by the clustering tests.
#pragma once

#include <cstddef>
#include <vector>

#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"
#include "tests/qelnumerics/matrix_helpers.h"

namespace cluster_test {

using matrix_helpers::SetRows;

inline std::vector<double> Elems(const Qel_vector::TVector& v) {
  std::vector<double> x;
  for (int i = 1; i <= v.NrOfElem(); ++i) x.push_back(v.GetVal(i));
  return x;
}

// Deterministic pseudo-random data (n rows, p columns) in a few loose groups.
inline void GroupedData(Qel_matrix::TMatrix& m, int n, int p, unsigned seed) {
  m.Resize(p, n);
  unsigned s = seed;
  auto next = [&s] {
    s = s * 1103515245u + 12345u;
    return static_cast<double>((s >> 8) & 0xFFFF) / 65536.0;
  };
  for (int r = 1; r <= n; ++r) {
    const double centre = 5.0 * (r % 3);
    for (int c = 1; c <= p; ++c) m.SetVal(c, r, centre + next());
  }
}

}  // namespace cluster_test
