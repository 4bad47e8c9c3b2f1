// TMatrix: the Cholesky decomposition, through the register tiles.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/internal/tiles.h"

namespace Qel_matrix {

namespace tiles = qelnumerics_internal::tiles;

namespace {

// ---- The steps of the Cholesky decomposition ----

// The decomposition of the n x n cells (columns ld apart) in place. With 0-based indices,
// a[p][i] (p >= i) is cells[i * ld + p], and L[p][i] (p > i) goes to cells[p * ld + i],
// above the diagonal. Cell (i, p) of L is a[p][i] less the dot product of rows i and p of
// L left of column i, summed in index order from 0.
//
// The rows of L are packed once, as their columns are found, into tiles of a few rows
// (tiles::CholDots). For a block of columns i0 .. i1 - 1, the part of every dot product
// left of the block is formed first through the register tiles, every (p, i) in a sum of
// its own; each group of CholGroup columns of the block then adds the terms of the block's
// earlier columns the same way, its own terms one by one, and finds its columns of L for
// all rows p at once, a row in each vector lane (tiles::CholColumns). Every sum thus takes
// the plain loop's terms in the plain loop's order.
class TCholesky {
 public:
  static constexpr int32_t Block = 32;  // columns per block, a multiple of CholGroup
  static constexpr int32_t G = tiles::CholGroup;
  std::vector<double> Diag;  // L's diagonal

  TCholesky(double* Cells, size_t Ld, int32_t N)
      : Diag(static_cast<size_t>(N)),
        FCells(Cells),
        FLd(Ld),
        FN(N),
        FIsa(tiles::ActiveIsa()),
        FLanes(tiles::CrossLanes(FIsa)),
        FPack(tiles::TScratch::slPack, std::max<size_t>(tiles::CholPackSize(FIsa, static_cast<size_t>(N)), 1)),
        FWork(tiles::TScratch::slWork, std::max<size_t>(Block * static_cast<size_t>(N), 1)) {}

  // The columns i0 .. min(i0 + Block, n) - 1 of L; false at a pivot that is not positive
  // (the columns before it are then completed for every row and left above the
  // diagonal, as the plain loop leaves them).
  bool FactorBlock(int32_t i0) {
    const int32_t i1 = std::min(i0 + Block, FN);
    const size_t w = static_cast<size_t>(FN - i0);  // C: cell (p, i) at C[(p - i0) + (i - i0) * w]
    double* C = FWork.data();
    // The first block has no earlier columns: its sums start from 0.
    if (i0 > 0)
      tiles::CholDots(FIsa, FPack.data(), i0, FN, i0, i1 - i0, 0, i0, C, w, true);
    else
      std::fill_n(C, static_cast<size_t>(i1 - i0) * w, 0.0);
    for (int32_t s0 = i0; s0 < i1; s0 += G) {
      const int32_t s1 = std::min(s0 + G, i1);
      double* cs = C + static_cast<size_t>(s0 - i0) * (w + 1);  // cell (s0, s0)
      if (s0 > i0) tiles::CholDots(FIsa, FPack.data(), s0, FN, s0, s1 - s0, i0, s0, cs, w);
      if (!FactorGroup(i0, s0, s1, cs, w)) return false;
    }
    StoreColumns(static_cast<size_t>(i0), static_cast<size_t>(i1));
    return true;
  }

  // L (n x n, columns ld apart, above the diagonal left as it is) from the pack, where each
  // column of L lies in runs of a tile's rows.
  void WriteFactor(double* L, size_t ld) const {
    const size_t un = static_cast<size_t>(FN);
    for (size_t i = 0; i < un; ++i) L[i * ld + i] = Diag[i];
    for (size_t i0 = 0; i0 < un; i0 += G) {
      const size_t i1 = std::min(i0 + G, un);
      for (size_t p0 = i0 / FLanes * FLanes; p0 < un; p0 += FLanes) {
        const size_t count = std::min(FLanes, un - p0);
        const double* src = &Packed(p0, i0);  // the tile of rows p0 .., from column i0 on
        for (size_t i = i0; i < i1; ++i, src += FLanes) {
          double* dst = L + i * ld + p0;
          for (size_t l = p0 > i ? 0 : i + 1 - p0; l < count; ++l) dst[l] = src[l];
        }
      }
    }
  }

 private:
  double* const FCells;
  const size_t FLd;
  const int32_t FN;
  const tiles::TIsa FIsa;
  const size_t FLanes;
  tiles::TScratch FPack, FWork;

  double& Packed(size_t p, size_t k) const {
    return FPack.data()[tiles::CholTileAt(FLanes, p / FLanes) + k * FLanes + p % FLanes];
  }

  // The columns k0 .. k1 - 1 of L, from the pack into the cells above the diagonal. Each
  // row goes to a column of its own, whose lines are asked for a few rows ahead so that
  // their fetches overlap.
  void StoreColumns(size_t k0, size_t k1) {
    constexpr size_t ahead = 4, line = 8;
    for (size_t p = k0 + 1; p < static_cast<size_t>(FN); ++p) {
      if (p + ahead < static_cast<size_t>(FN))
        for (size_t k = k0; k < std::min(k1, p + ahead); k += line)
          __builtin_prefetch(FCells + (p + ahead) * FLd + k, 1);
      double* dst = FCells + p * FLd;
      const double* src = &Packed(p, 0);
      for (size_t k = k0, ke = std::min(k1, p); k < ke; ++k) dst[k] = src[k * FLanes];
    }
  }

  // The group of columns s0 .. s1 - 1 of the block from i0, whose sums so far start at cs
  // (cell (s0, s0), columns w apart): its own triangle one cell after the other, then its
  // columns for every row below it. False at a pivot that is not positive.
  bool FactorGroup(int32_t i0, int32_t s0, int32_t s1, double* cs, size_t w) {
    const int32_t g = s1 - s0;
    double* const d = Diag.data();
    const double* a = FCells + static_cast<size_t>(s0) * FLd + static_cast<size_t>(s1);  // a[s1][s0]
    double lik[G * G];  // lik[G (p - s0) + k - s0] = L[p][k]
    for (int32_t i = s0; i < s1; ++i)
      for (int32_t p = i; p < s1; ++p) {
        double dot = cs[static_cast<size_t>(p - s0) + static_cast<size_t>(i - s0) * w];
        for (int32_t k = s0; k < i; ++k)
          dot = tiles::MulAdd(FIsa, dot, lik[G * (i - s0) + k - s0], lik[G * (p - s0) + k - s0]);
        const double sum = FCells[static_cast<size_t>(i) * FLd + static_cast<size_t>(p)] - dot;
        if (p == i) {
          if (!(sum > 0)) {
            if (i > s0 && s1 < FN)
              tiles::CholColumns(FIsa, cs + g, w, a, FLd, lik, d + s0, i - s0, s1, FN, FPack.data(), s0);
            StoreColumns(static_cast<size_t>(i0), static_cast<size_t>(i));
            return false;
          }
          d[static_cast<size_t>(i)] = std::sqrt(sum);
        } else {
          const double l = sum / d[static_cast<size_t>(i)];
          lik[G * (p - s0) + i - s0] = l;
          Packed(static_cast<size_t>(p), static_cast<size_t>(i)) = l;
        }
      }
    if (s1 < FN) tiles::CholColumns(FIsa, cs + g, w, a, FLd, lik, d + s0, g, s1, FN, FPack.data(), s0);
    return true;
  }
};

}  // namespace

// ---- Cholesky decomposition ----------------------------------------------------------------------

bool TMatrix::CholeskyDecomp(TMatrix* MatL) {
  RequireArg(MatL, "CholeskyDecomp");
  if (FNCol != FNRow) return false;
  const int32_t n = FNCol;
  TCholesky chol(Cells(), static_cast<size_t>(FStoreRows), n);
  for (int32_t i0 = 0; i0 < n; i0 += TCholesky::Block)
    if (!chol.FactorBlock(i0)) return false;
  MatL->Resize(n, n);
  if (MatL->OnChange) {
    for (int32_t i = 1; i <= n; ++i) {
      MatL->SetVal(i, i, chol.Diag[static_cast<size_t>(i - 1)]);
      for (int32_t p = i + 1; p <= n; ++p) MatL->SetVal(i, p, Cell(p, i));
    }
  } else {
    chol.WriteFactor(MatL->Cells(), static_cast<size_t>(MatL->FStoreRows));
  }
  return true;
}

}  // namespace Qel_matrix
