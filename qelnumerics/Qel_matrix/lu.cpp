// TMatrix: the LU decomposition (Crout's, with implicit row scaling and partial pivoting)
// and the determinant, on the decomposition of internal/crout.h.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/internal/crout.h"
#include "qelnumerics/internal/tiles.h"

namespace Qel_matrix {

namespace tiles = qelnumerics_internal::tiles;
using namespace qelnumerics_internal;

namespace {

// Parity times the product of U's diagonal in a (n x n, column by column) times
// 2^Exponent, rounded once: the partial product is kept as a fraction and a power of two,
// so that it neither overflows nor underflows on the way. Where the plain product stays in
// the normal range, its bits are the plain product's. Beyond the range: +-infinity.
double DiagonalProduct(int32_t Parity, const double* a, size_t n, long Exponent) {
  double fraction = Parity;
  long exponent = Exponent;
  for (size_t j = 0; j < n; ++j) {
    int e = 0;
    fraction = std::frexp(fraction * a[j * n + j], &e);
    exponent += e;
  }
  return std::ldexp(fraction, static_cast<int>(std::clamp(exponent, -4000L, 4000L)));
}

}  // namespace

// ---- LU decomposition and determinant -----------------------------------------------------------

bool TMatrix::LUdecomposition(TMatrix* MatL, TMatrix* MatU, int32_t& NumPerm) const {
  NumPerm = 1;
  if (FNCol != FNRow || MatL == nullptr || MatU == nullptr || MatL == MatU) return false;
  const int32_t n = FNCol;
  const size_t ld = static_cast<size_t>(n);
  // Read first when MatL or MatU is this matrix.
  std::vector<double> snapshot;
  const double* src = Cells();
  if (MatL == this || MatU == this) {
    snapshot.assign(Cells(), Cells() + CellCount());
    src = snapshot.data();
  }
  MatL->Resize(n, n);
  MatL->Fill(0);
  // MatU := a copy, as Clone makes it: cell by cell when a handler listens.
  MatU->Resize(n, n);
  if (MatU->OnChange) {
    for (int32_t c = 1; c <= n; ++c)
      for (int32_t r = 1; r <= n; ++r)
        MatU->SetVal(c, r, src[static_cast<size_t>(c - 1) * ld + static_cast<size_t>(r - 1)]);
  } else if (n > 0) {
    std::copy_n(src, ld * ld, MatU->Cells());
  }
  MatU->Changed();
  if (n == 0) return true;
  std::vector<double> scale;
  if (!RowScales(src, n, scale)) return false;
  std::vector<int32_t> perm(ld);
  double* u = MatU->Cells();
  const tiles::TScratch work(tiles::TScratch::slPack, CroutWork(n));
  const TCroutResult result = Crout(u, n, scale.data(), perm.data(), NumPerm, true, work.data(), [] { return true; });
  // L's cells below the diagonal come out of U's, where the elimination left them.
  const auto splitFactors = [&] {
    double* l = MatL->Cells();
    for (size_t c = 0; c < ld; ++c) {
      l[c * ld + c] = 1;
      for (size_t r = c + 1; r < ld; ++r) {
        l[c * ld + r] = u[c * ld + r];
        u[c * ld + r] = 0;
      }
    }
  };
  if (DiagonalFinite(u, ld)) {
    if (result != crDone) return false;
    splitFactors();
    return true;
  }
  // The elimination overflowed: the factors of the scaled rows, moved back row by row
  // (U's row j by the exponent of the matrix's row that ended there, L's cell (k, j) by
  // the difference of the exponents of rows j and k). MatU goes back to the copy when they
  // cannot be held.
  std::vector<int> exponent;
  bool held = CroutOfScaledRows(
                  src, n, u, scale, perm.data(), NumPerm, true, work.data(), [] { return true; }, exponent) == crDone;
  if (held) {
    const std::vector<int32_t> rows = RowOrder(perm.data(), ld);
    auto exponentAt = [&](size_t j) { return exponent[static_cast<size_t>(rows[j])]; };
    for (size_t c = 0; c < ld && held; ++c)
      for (size_t r = 0; r < ld; ++r) {
        double& v = u[c * ld + r];
        v = std::ldexp(v, r <= c ? exponentAt(r) : exponentAt(r) - exponentAt(c));
        if (!std::isfinite(v)) {
          held = false;
          break;
        }
      }
  }
  if (!held) {
    std::copy_n(src, ld * ld, u);
    NumPerm = 1;
    return false;
  }
  splitFactors();
  return true;
}

double TMatrix::Determinant() const {
  // U's diagonal and the parity as LUdecomposition finds them, without building L and U.
  if (FNCol != FNRow) return 0;
  const int32_t n = FNCol;
  if (n == 0) return 1;
  const tiles::TScratch block(tiles::TScratch::slWork, CellCount());
  double* a = block.data();
  std::vector<double> scale;
  if (!RowScales(Cells(), n, scale, a)) return 0;
  std::vector<int32_t> perm(static_cast<size_t>(n));
  int32_t parity = 1;
  const tiles::TScratch work(tiles::TScratch::slPack, CroutWork(n));
  const TCroutResult result = Crout(a, n, scale.data(), perm.data(), parity, false, work.data(), [] { return true; });
  const size_t m = static_cast<size_t>(n);
  if (DiagonalFinite(a, m)) return result == crDone ? DiagonalProduct(parity, a, m, 0) : 0;
  // The elimination overflowed: the determinant of the scaled rows, moved back by all
  // their exponents.
  std::vector<int> exponent;
  if (CroutOfScaledRows(
          Cells(), n, a, scale, perm.data(), parity, false, work.data(), [] { return true; }, exponent) != crDone)
    return 0;
  return DiagonalProduct(parity, a, m, std::accumulate(exponent.begin(), exponent.end(), 0L));
}

}  // namespace Qel_matrix
