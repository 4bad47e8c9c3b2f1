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
#include "qelnumerics/internal/elemw.h"
#include "qelnumerics/internal/pair_sums.h"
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

// The Rows x Cols cells of a table stored row by row (row r at Cells + r * Cols) column by
// column, Out[c * Rows + r]: the layout the vector kernel of the distance sums reads, each
// lane a row (elemw::DistanceSums).
inline void ByColumns(const double* Cells, int32_t Rows, int32_t Cols, double* Out) {
  qelnumerics_internal::elemw::Transpose(Cells, static_cast<size_t>(Cols), static_cast<size_t>(Cols),
                                         static_cast<size_t>(Rows), Out, static_cast<size_t>(Rows));
}

// Out[q] := the sum of squared differences of x (Cols values) and row j0 + q (0-based) of a
// table stored column by column (ByColumns) for q < Count, each as SquaredDistance sums it
// with Fused = pair_sums::Fused(): the rows side by side in the vector kernel's lanes.
inline void SquaredDistances(const double* x, const double* Columns, int32_t Rows, int32_t Cols, int32_t j0,
                             int32_t Count, double* Out) {
  qelnumerics_internal::elemw::DistanceSums(qelnumerics_internal::elemw::dtSquare, x, static_cast<size_t>(Cols),
                                            Columns, static_cast<size_t>(Rows), static_cast<size_t>(j0),
                                            static_cast<size_t>(Count), Out);
}

// Σ (a_k - b_k)² over n values, in order k = 1..n: with Fused (pair_sums::Fused(), the
// active kernels' kind) each square added by one fused multiply-add, else rounded and then
// added, as the vector kernel adds them (SquaredDistances).
inline double SquaredDistance(const double* a, const double* b, int32_t n, bool Fused) {
  return qelnumerics_internal::pair_sums::SquaredDiffs(a, b, static_cast<size_t>(n), Fused);
}

// The same sum as a scaled sum: the plain sum, bits and all, wherever its squares stayed in
// range; else made again from the differences moved by a power of two (each square added
// as the plain sum adds it), so that sums of distances too large or too small for their
// squares still compare as they should.
inline qelnumerics_internal::scaled::TSquares ScaledSquaredDistance(const double* a, const double* b, int32_t n,
                                                                    bool Fused) {
  const double s = SquaredDistance(a, b, n, Fused);
  if (qelnumerics_internal::scaled::Fits(s)) return {s, 0};
  return qelnumerics_internal::scaled::SumSquaredDiffs(a, b, static_cast<size_t>(n), 1, 1, Fused);
}

// True where a plain squared distance d of a and b found smallest in a search can stand for
// itself: it fits, or it is 0 for rows that are equal (every other plain sum then lies in
// range above it, or overflowed, and is truly larger).
inline bool PlainSmallestHolds(double d, const double* a, const double* b, int32_t n) {
  return qelnumerics_internal::scaled::Fits(d) || (d == 0 && std::equal(a, a + n, b));
}

// The Euclidean distance of a and b the same way: infinite only where it overflows.
inline double Distance(const double* a, const double* b, int32_t n, bool Fused) {
  const double s = SquaredDistance(a, b, n, Fused);
  if (qelnumerics_internal::scaled::Fits(s)) return std::sqrt(s);
  return qelnumerics_internal::scaled::SumSquaredDiffs(a, b, static_cast<size_t>(n), 1, 1, Fused).Root();
}

}  // namespace Qel_math2::cluster_detail
