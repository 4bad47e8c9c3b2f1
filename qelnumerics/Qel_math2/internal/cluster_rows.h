// Row-major copies of a TMatrix for the clustering routines: their inner loops run over
// the columns of one row, which the matrix stores a whole column apart.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "qelnumerics/Qel_matrix.h"

namespace Qel_math2::cluster_detail {

// True when no value is NaN or infinite: such a value has no distance to any other, and
// the clustering routines refuse it.
inline bool AllFinite(std::span<const double> v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

class TRowTable {
 public:
  TRowTable() = default;
  // Rows 1..rows, columns 1..Cols of M (columns beyond M read 0).
  TRowTable(const Qel_matrix::TMatrix& M, int32_t Cols) : FRows(M.NrOfRows()), FCols(Cols) {
    FCells.assign(static_cast<size_t>(FRows) * static_cast<size_t>(FCols), 0.0);
    const int32_t have = std::min(Cols, M.NrOfColumns());
    for (int32_t c = 1; c <= have; ++c) {
      std::span<const double> col = M.ColumnData(c);
      for (int32_t r = 0; r < FRows && r < static_cast<int32_t>(col.size()); ++r)
        FCells[static_cast<size_t>(r) * static_cast<size_t>(FCols) + static_cast<size_t>(c - 1)] = col[r];
    }
  }
  explicit TRowTable(const Qel_matrix::TMatrix& M) : TRowTable(M, M.NrOfColumns()) {}

  int32_t Rows() const { return FRows; }
  // True when no cell is NaN or infinite.
  bool Finite() const { return AllFinite(FCells); }
  int32_t Cols() const { return FCols; }
  // Row r (1-based).
  double* Row(int32_t r) { return FCells.data() + static_cast<size_t>(r - 1) * static_cast<size_t>(FCols); }
  const double* Row(int32_t r) const { return FCells.data() + static_cast<size_t>(r - 1) * static_cast<size_t>(FCols); }

 private:
  int32_t FRows = 0;
  int32_t FCols = 0;
  std::vector<double> FCells;
};

// Σ (a_k - b_k)² over n values, in order k = 1..n.
inline double SquaredDistance(const double* a, const double* b, int32_t n) {
  double s = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    const double d = a[k] - b[k];
    s += d * d;
  }
  return s;
}

}  // namespace Qel_math2::cluster_detail
