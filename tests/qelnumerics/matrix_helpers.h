// Matrices for the tests of the matrix and the routines over it: given row by row, filled
// at random, and compared bit for bit or by their largest difference.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/plat_random.h"
#include "qelnumerics/Qel_matrix.h"

namespace matrix_helpers {

// A matrix given row by row.
inline void SetRows(Qel_matrix::TMatrix& m, const std::vector<std::vector<double>>& rows) {
  m.Resize(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) m.SetVal(static_cast<int>(c + 1), static_cast<int>(r + 1), rows[r][c]);
}

// Cols x Rows values uniform in [-1, 1), the same for the same seed.
inline void Random(Qel_matrix::TMatrix& m, int cols, int rows, uint32_t seed) {
  m.Resize(cols, rows);
  plat::RandSeed = seed;
  m.FillRandomUniform(-1, 1);
}

inline bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The largest difference of two cells; infinite when the sizes differ.
inline double MaxDiff(const Qel_matrix::TMatrix& a, const Qel_matrix::TMatrix& b) {
  if (a.NrOfColumns() != b.NrOfColumns() || a.NrOfRows() != b.NrOfRows())
    return std::numeric_limits<double>::infinity();
  double d = 0;
  for (int c = 1; c <= a.NrOfColumns(); ++c)
    for (int r = 1; r <= a.NrOfRows(); ++r) d = std::max(d, std::fabs(a.GetVal(c, r) - b.GetVal(c, r)));
  return d;
}

}  // namespace matrix_helpers
