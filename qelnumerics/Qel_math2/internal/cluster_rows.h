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
#include "qelnumerics/internal/scaled.h"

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

// The same sum as a scaled sum: the plain sum, bits and all, wherever its squares stayed in
// range; else made again from the differences moved by a power of two, so that sums of
// distances too large or too small for their squares still compare as they should.
inline qelnumerics_internal::scaled::TSquares ScaledSquaredDistance(const double* a, const double* b, int32_t n) {
  const double s = SquaredDistance(a, b, n);
  if (qelnumerics_internal::scaled::Fits(s)) return {s, 0};
  return qelnumerics_internal::scaled::SumSquaredDiffs(a, b, static_cast<size_t>(n));
}

// True where a plain squared distance d of a and b found smallest in a search can stand for
// itself: it fits, or it is 0 for rows that are equal (every other plain sum then lies in
// range above it, or overflowed, and is truly larger).
inline bool PlainSmallestHolds(double d, const double* a, const double* b, int32_t n) {
  return qelnumerics_internal::scaled::Fits(d) || (d == 0 && std::equal(a, a + n, b));
}

// The Euclidean distance of a and b the same way: infinite only where it overflows.
inline double Distance(const double* a, const double* b, int32_t n) {
  const double s = SquaredDistance(a, b, n);
  if (qelnumerics_internal::scaled::Fits(s)) return std::sqrt(s);
  return qelnumerics_internal::scaled::SumSquaredDiffs(a, b, static_cast<size_t>(n)).Root();
}

}  // namespace Qel_math2::cluster_detail
