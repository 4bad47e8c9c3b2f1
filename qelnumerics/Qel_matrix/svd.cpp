// The singular value decomposition of qelnumerics (see svd.h). The algorithm is written
// once over an accessor of cells, so that the storage and the element access of a matrix
// take the same steps and give the same results.
#include "qelnumerics/Qel_matrix/internal/svd.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"
#include "qelnumerics/internal/scaled.h"

namespace Qel_matrix::internal {

using Qel_vector::TVector;

namespace {

// Cells (r, c) = row r, column c, 1-based, of a column-by-column block.
struct TRawCells {
  double* Data;
  size_t Ld;
  double get(int32_t r, int32_t c) const { return Data[static_cast<size_t>(c - 1) * Ld + static_cast<size_t>(r - 1)]; }
  void set(int32_t r, int32_t c, double x) { Data[static_cast<size_t>(c - 1) * Ld + static_cast<size_t>(r - 1)] = x; }
};

// The same through the matrix's element access: reads outside give 0, writes outside are
// ignored, every write fires OnChange.
struct TElemCells {
  TMatrix* M;
  double get(int32_t r, int32_t c) const { return M->GetVal(c, r); }
  void set(int32_t r, int32_t c, double x) { M->SetVal(c, r, x); }
};

// One progress step; false when the application asks to stop.
bool ProgressStep() {
  Qel_qelbase::AddProcStat(1);
  return !Qel_qelbase::AbortMathProc;
}

double Sign(double a, double b) { return b >= 0 ? std::fabs(a) : -std::fabs(a); }

// |x| + anorm = anorm, formed in extended precision; when Loose, |x| <= 2^-48 anorm, 16
// units of a Double's rounding.
bool Negligible(double x, double anorm, bool Loose) {
  if (Loose) return std::fabs(x) <= 0x1p-48 * anorm;
  return static_cast<long double>(std::fabs(x)) + static_cast<long double>(anorm) == static_cast<long double>(anorm);
}

// A Householder vector is kept in the cells scaled back to its column's or row's size (the
// sum of the magnitudes), and the accumulation divides by that size, forming quotients up
// to about 2 m / size. Below this size the quotients could overflow (up to 2^33 rows are
// safe above it) and the cells would lose digits below the normal range: such a vector
// stays unscaled, its normalised diagonal value is kept aside and the accumulation uses it
// in place of the scaled one, the size cancelling out of every product it forms.
constexpr double TinyScale = 0x1p-990;

// The decomposition proper over m x n cells a and n x n cells v; w and e are 1-based work
// arrays of n + 1 entries. False when cancelled, not converged or degenerate.
template <typename TA, typename TV>
bool SingularDecomposition(TA& a, TV& v, int32_t m, int32_t n, std::vector<double>& w, std::vector<double>& e) {
  bool result = true;
  double g = 0, scale = 0, anorm = 0, s, f, h;
  std::vector<double> rowSums(static_cast<size_t>(std::max(m, n)) + 1), row(static_cast<size_t>(n) + 1);
  // The normalised diagonal values of the vectors kept unscaled (0 for the others): of
  // column i at colG[i], of row i at rowG[i].
  std::vector<double> unscaled(2 * (static_cast<size_t>(n) + 1), 0.0);
  double* const colG = unscaled.data();
  double* const rowG = colG + n + 1;

  // Householder reduction to bidiagonal form.
  for (int32_t i = 1; i <= n; ++i) {
    if (!ProgressStep()) return false;
    const int32_t l = i + 1;
    e[i] = scale * g;
    g = s = scale = 0;
    if (i <= m) {
      for (int32_t k = i; k <= m; ++k) scale += std::fabs(a.get(k, i));
      if (scale != 0) {
        for (int32_t k = i; k <= m; ++k) {
          a.set(k, i, a.get(k, i) / scale);
          s += a.get(k, i) * a.get(k, i);
        }
        f = a.get(i, i);
        g = -Sign(std::sqrt(s), f);
        h = f * g - s;
        a.set(i, i, f - g);
        if (i != n)
          for (int32_t j = l; j <= n; ++j) {
            s = 0;
            for (int32_t k = i; k <= m; ++k) s += a.get(k, i) * a.get(k, j);
            f = s / h;
            for (int32_t k = i; k <= m; ++k) a.set(k, j, a.get(k, j) + f * a.get(k, i));
          }
        if (scale >= TinyScale)
          for (int32_t k = i; k <= m; ++k) a.set(k, i, scale * a.get(k, i));
        else
          colG[i] = g;
      }
    }
    w[i] = scale * g;
    g = s = scale = 0;
    if (i <= m && i != n) {
      for (int32_t k = l; k <= n; ++k) scale += std::fabs(a.get(i, k));
      if (scale != 0) {
        for (int32_t k = l; k <= n; ++k) {
          a.set(i, k, a.get(i, k) / scale);
          s += a.get(i, k) * a.get(i, k);
        }
        f = a.get(i, l);
        g = -Sign(std::sqrt(s), f);
        h = f * g - s;
        a.set(i, l, f - g);
        for (int32_t k = l; k <= n; ++k) e[k] = a.get(i, k) / h;
        if (i != m) {
          // The sum of each row j is taken over k in order as one row at a time would;
          // the rows go together, column by column, to read the cells in storage order.
          for (int32_t j = l; j <= m; ++j) rowSums[j] = 0;
          for (int32_t k = l; k <= n; ++k) {
            const double aik = a.get(i, k);
            for (int32_t j = l; j <= m; ++j) rowSums[j] += a.get(j, k) * aik;
          }
          for (int32_t k = l; k <= n; ++k) {
            const double ek = e[k];
            for (int32_t j = l; j <= m; ++j) a.set(j, k, a.get(j, k) + rowSums[j] * ek);
          }
        }
        if (scale >= TinyScale)
          for (int32_t k = l; k <= n; ++k) a.set(i, k, scale * a.get(i, k));
        else
          rowG[i] = g;
      }
    }
    anorm = std::max(anorm, std::fabs(w[i]) + std::fabs(e[i]));
  }

  // Accumulation of the right-hand transformations.
  for (int32_t i = n; i >= 1; --i) {
    if (!ProgressStep()) return false;
    const int32_t l = i + 1;
    if (i < n) {
      if (rowG[i] != 0) g = rowG[i];
      if (g != 0) {
        for (int32_t j = l; j <= n; ++j) v.set(j, i, (a.get(i, j) / a.get(i, l)) / g);
        for (int32_t k = l; k <= n; ++k) row[k] = a.get(i, k);
        for (int32_t j = l; j <= n; ++j) {
          s = 0;
          for (int32_t k = l; k <= n; ++k) s += row[k] * v.get(k, j);
          for (int32_t k = l; k <= n; ++k) v.set(k, j, v.get(k, j) + s * v.get(k, i));
        }
      }
      for (int32_t j = l; j <= n; ++j) {
        v.set(i, j, 0);
        v.set(j, i, 0);
      }
    }
    v.set(i, i, 1);
    g = e[i];
  }

  // Accumulation of the left-hand transformations.
  for (int32_t i = n; i >= 1; --i) {
    if (!ProgressStep()) return false;
    const int32_t l = i + 1;
    g = colG[i] != 0 ? colG[i] : w[i];
    for (int32_t j = l; j <= n; ++j) a.set(i, j, 0);
    if (g != 0) {
      g = 1 / g;
      if (i != n)
        for (int32_t j = l; j <= n; ++j) {
          s = 0;
          for (int32_t k = l; k <= m; ++k) s += a.get(k, i) * a.get(k, j);
          f = (s / a.get(i, i)) * g;
          for (int32_t k = i; k <= m; ++k) a.set(k, j, a.get(k, j) + f * a.get(k, i));
        }
      for (int32_t j = i; j <= m; ++j) a.set(j, i, a.get(j, i) * g);
    } else {
      for (int32_t j = i; j <= m; ++j) a.set(j, i, 0);
    }
    a.set(i, i, a.get(i, i) + 1);
  }

  // Diagonalisation of the bidiagonal form by implicitly shifted QR sweeps. The split tests
  // compare in extended precision, which settles most values; but where singular values
  // cluster (an orthogonal matrix has them all 1) the sweeps leave residues of the order of
  // a Double's rounding, growing with the size, that this test never finds negligible. A
  // value that has not converged within its sweeps is sought again by as many sweeps with
  // the test at the data's own precision, and so are the values after it; a value that
  // converges under the strict test never meets the other, nor do its results.
  bool loose = false;
  for (int32_t k = n; k >= 1; --k) {
    if (!ProgressStep()) return false;
    for (int32_t its = 1; its <= 30; ++its) {
      // e[1] is 0 from the reduction on and every sweep that moves it ends by setting it
      // to 0 again, so the test stops at l = 1 at the latest; it never looks at w[0], a
      // slot outside the bidiagonal form, nor rotates against column 0.
      bool cancel = true;
      int32_t l = k;
      for (; l > 1; --l) {
        if (Negligible(e[l], anorm, loose)) {
          cancel = false;
          break;
        }
        if (Negligible(w[l - 1], anorm, loose)) break;
      }
      if (l == 1) cancel = false;
      if (cancel) {
        const int32_t nm = l - 1;
        double c = 0;
        s = 1;
        for (int32_t i = l; i <= k; ++i) {
          f = s * e[i];
          e[i] = c * e[i];
          if (Negligible(f, anorm, loose)) continue;
          g = w[i];
          h = std::sqrt(f * f + g * g);
          w[i] = h;
          h = 1 / h;
          c = g * h;
          s = -f * h;
          for (int32_t j = 1; j <= m; ++j) {
            const double y = a.get(j, nm), z = a.get(j, i);
            a.set(j, nm, y * c + z * s);
            a.set(j, i, z * c - y * s);
          }
        }
      }
      double z = w[k];
      if (l == k) {
        if (z < 0) {
          w[k] = -z;
          for (int32_t j = 1; j <= n; ++j) v.set(j, k, -v.get(j, k));
        }
        break;
      }
      if (its == 30) {  // 29 sweeps did not converge
        if (!loose) {
          loose = true;
          its = 0;
          continue;
        }
        result = false;
        break;
      }
      double x = w[l];
      const int32_t nm = k - 1;
      double y = w[nm];
      g = e[nm];
      h = e[k];
      // A shift that would divide by 0 marks the input as degenerate.
      if (2 * h * y == 0 || x == 0) return false;
      f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2 * h * y);
      g = std::sqrt(f * f + 1);
      f = ((x - z) * (x + z) + h * ((y / (f + Sign(g, f))) - h)) / x;
      double c = 1;
      s = 1;
      for (int32_t j = l; j <= nm; ++j) {
        const int32_t i = j + 1;
        g = e[i];
        y = w[i];
        h = s * g;
        g = c * g;
        z = std::sqrt(f * f + h * h);
        // A rotation of length 0 leaves the sweep half done: nothing after it holds.
        if (z == 0) return false;
        e[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y = y * c;
        for (int32_t jj = 1; jj <= n; ++jj) {
          const double xv = v.get(jj, j), zv = v.get(jj, i);
          v.set(jj, j, xv * c + zv * s);
          v.set(jj, i, zv * c - xv * s);
        }
        z = std::sqrt(f * f + h * h);
        w[j] = z;
        if (z != 0) {
          z = 1 / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        for (int32_t jj = 1; jj <= m; ++jj) {
          const double ya = a.get(jj, j), za = a.get(jj, i);
          a.set(jj, j, ya * c + za * s);
          a.set(jj, i, za * c - ya * s);
        }
      }
      e[l] = 0;
      e[k] = f;
      w[k] = x;
    }
  }
  return result;
}

// Cells whose largest magnitude lies within 2^-Reach .. 2^Reach keep their values: every
// square, product and quotient of the steps stays in the normal range. Others are moved by
// the power of two that brings the largest to [1, 2) first, and the singular values back
// after. Both moves are exact (short of cells far below the largest, which round as they
// would in any sum with it), and each step of the decomposition moves with the data, so
// that data moved by 2^p give the factors of the unmoved data and their singular values
// moved by 2^p, bit for bit: near 1e-160 a rotation's length would otherwise underflow.
constexpr int Reach = 256;

template <typename TA, typename TV>
bool RunSingularDecomposition(TA a, TV v, int32_t m, int32_t n, std::vector<double>& w, std::vector<double>& e) {
  double top = 0;
  for (int32_t c = 1; c <= n; ++c)
    for (int32_t r = 1; r <= m; ++r) top = std::max(top, std::fabs(a.get(r, c)));
  const int p = qelnumerics_internal::scaled::ExponentOf(top);
  if (p >= -Reach && p <= Reach) return SingularDecomposition(a, v, m, n, w, e);
  for (int32_t c = 1; c <= n; ++c)
    for (int32_t r = 1; r <= m; ++r) a.set(r, c, std::ldexp(a.get(r, c), -p));
  bool result = SingularDecomposition(a, v, m, n, w, e);
  // A singular value beyond the largest Double has no answer to give.
  for (int32_t i = 1; i <= n; ++i) {
    w[i] = std::ldexp(w[i], p);
    if (std::isinf(w[i])) result = false;
  }
  return result;
}

}  // namespace

bool SingValDecomp(TMatrix* A, TMatrix* V, TVector* W, double* ACells, double* VCells) {
  if (A == nullptr || V == nullptr || W == nullptr) return false;
  const int32_t m = A->NrOfRows(), n = A->NrOfColumns();
  if (V->NrOfColumns() < n || V->NrOfRows() < n || W->NrOfElem() < n) return false;
  std::vector<double> w(static_cast<size_t>(n) + 1, 0.0), e(static_cast<size_t>(n) + 1, 0.0);
  for (int32_t i = 1; i <= n; ++i) w[static_cast<size_t>(i)] = W->GetVal(i);
  bool result;
  // Rows that A lacks (m < n) read as 0 and ignore writes: on the storage this takes a
  // block padded with zero rows, of which only A's rows are kept.
  if (ACells != nullptr && VCells != nullptr && A != V && n > 0) {
    const int32_t rows = std::max(m, n);
    std::vector<double> padded;
    TRawCells a{ACells, static_cast<size_t>(m)};
    if (m < n) {
      padded.assign(static_cast<size_t>(rows) * static_cast<size_t>(n), 0.0);
      for (int32_t c = 0; c < n; ++c)
        std::copy_n(ACells + static_cast<size_t>(c) * static_cast<size_t>(m), m,
                    padded.data() + static_cast<size_t>(c) * static_cast<size_t>(rows));
      a = TRawCells{padded.data(), static_cast<size_t>(rows)};
    }
    result = RunSingularDecomposition(a, TRawCells{VCells, static_cast<size_t>(V->NrOfRows())}, m, n, w, e);
    if (m < n)
      for (int32_t c = 0; c < n; ++c)
        std::copy_n(padded.data() + static_cast<size_t>(c) * static_cast<size_t>(rows), m,
                    ACells + static_cast<size_t>(c) * static_cast<size_t>(m));
  } else {
    result = RunSingularDecomposition(TElemCells{A}, TElemCells{V}, m, n, w, e);
  }
  for (int32_t i = 1; i <= n; ++i) W->SetVal(i, w[static_cast<size_t>(i)]);
  return result;
}

}  // namespace Qel_matrix::internal
