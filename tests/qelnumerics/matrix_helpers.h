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

// The largest difference of two cells; infinite when the sizes differ or a difference is
// NaN (a NaN cell must not pass for a match).
inline double MaxDiff(const Qel_matrix::TMatrix& a, const Qel_matrix::TMatrix& b) {
  if (a.NrOfColumns() != b.NrOfColumns() || a.NrOfRows() != b.NrOfRows())
    return std::numeric_limits<double>::infinity();
  double d = 0;
  for (int c = 1; c <= a.NrOfColumns(); ++c)
    for (int r = 1; r <= a.NrOfRows(); ++r) {
      const double x = std::fabs(a.GetVal(c, r) - b.GetVal(c, r));
      d = std::isnan(x) ? std::numeric_limits<double>::infinity() : std::max(d, x);
    }
  return d;
}

// Twelve rows of three normal deviates. Moved to near 2^-532, a rotation of the decomposition's
// sweeps underflowed to length 0 and the next step rotated a column outside the storage (under
// the pseudo-inverse and the least squares too).
inline const std::vector<std::vector<double>> Normal12x3 = {
    {-0.3677, 2.0714, -0.2516}, {0.1764, 0.9294, -0.6007}, {-1.4248, -1.1723, 0.1645}, {-0.3436, 1.7665, -0.3570},
    {-0.5330, 0.6280, 0.2710},  {1.4178, -0.8863, 1.2401}, {0.4954, -0.6484, -0.0544}, {1.3305, -1.4471, -1.7752},
    {-1.3947, 0.7946, 0.3835},  {-0.0570, 1.2946, 0.1231}, {2.0035, -0.6071, 1.1460},  {0.2869, -1.0471, 1.4298}};

// Every cell of m times 2^e.
inline void Scale(Qel_matrix::TMatrix& m, int e) {
  for (int c = 1; c <= m.NrOfColumns(); ++c)
    for (int r = 1; r <= m.NrOfRows(); ++r) m.SetVal(c, r, std::ldexp(m.GetVal(c, r), e));
}

}  // namespace matrix_helpers
