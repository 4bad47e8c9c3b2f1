// TMatrix: the Cholesky decomposition, through the register tiles.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/internal/tiles.h"

namespace Qel_matrix {

namespace tiles = qelnumerics_internal::tiles;

namespace {

// Two doubles side by side stored past the caches, at dst on 16 bytes (the processors
// without such stores take plain ones), and the wait for such stores to land.
#if defined(__SSE2__)
constexpr bool kStreamStores = true;
inline void StreamTwo(double* dst, double a, double b) { _mm_stream_pd(dst, _mm_set_pd(b, a)); }
inline void StreamFence() { _mm_sfence(); }
#else
constexpr bool kStreamStores = false;
inline void StreamTwo(double* dst, double a, double b) {
  dst[0] = a;
  dst[1] = b;
}
inline void StreamFence() {}
#endif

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
// the plain loop's terms in the plain loop's order. L goes from the pack into the cells above
// the diagonal, and into the factor, once all its columns are found (or those before a
// pivot that is not positive, into the cells only).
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
      if (!FactorGroup(s0, s1, cs, w)) return false;
    }
    return true;
  }

  // The columns 0 .. k - 1 of L, from the pack into the cells above the diagonal, each row of
  // L down a column of the cells. Once, at the end: the pack is read in the order it lies in,
  // and each column of the cells is written in one run (writing each block's columns as
  // they were found, a few lines into every column of the cells, took about 1.6 times as
  // long).
  void StoreColumns(int32_t k) const { tiles::CholRows(FIsa, FPack.data(), 0, k, 1, FN, FCells, FLd, PastCaches()); }

  // L (n x n, columns ld apart, above the diagonal left as it is) from the pack. A band of 64
  // rows at a time goes along the columns, so that each of its tiles is read in the order it
  // lies in (a few streams side by side, where going down a column of L would jump from
  // tile to tile), and each column gets the band's rows as whole lines of the memory. Where
  // L is larger than the second-level cache, the lines wholly below the diagonal go past the
  // caches: a line written whole then is not read in first.
  void WriteFactor(double* L, size_t ld) const {
    constexpr size_t line = 8, band = 8 * line;
    const size_t un = static_cast<size_t>(FN);
    for (size_t i = 0; i < un; ++i) L[i * ld + i] = Diag[i];
    const uintptr_t at = reinterpret_cast<uintptr_t>(L);
    const bool stream = kStreamStores && at % 16 == 0 && ld % line == 0 && PastCaches();
    // Where the columns' lines begin (the same row in every column where ld is a whole
    // number of lines): the bands begin there.
    const size_t first = stream ? (64 - at % 64) % 64 / sizeof(double) : 0;
    const double* rows[band];
    for (size_t b0 = 0; b0 < un;) {
      const size_t b1 = std::min(b0 < first ? first : b0 + band, un);
      for (size_t p = b0; p < b1; ++p) rows[p - b0] = &Packed(p, 0);
      const bool whole = stream && b1 - b0 == band;
      for (size_t k = 0; k + 1 < b1; ++k) {
        double* dst = L + k * ld;
        if (whole && k < b0) {
          for (size_t r = 0; r < band; r += 2) StreamTwo(dst + b0 + r, rows[r][k * FLanes], rows[r + 1][k * FLanes]);
          continue;
        }
        for (size_t p = std::max(b0, k + 1); p < b1; ++p) dst[p] = rows[p - b0][k * FLanes];
      }
      b0 = b1;
    }
    if (stream) StreamFence();
  }

 private:
  double* const FCells;
  const size_t FLd;
  const int32_t FN;
  const tiles::TIsa FIsa;
  const size_t FLanes;
  tiles::TScratch FPack, FWork;

  // Whether the factor's copies are written past the caches: where a triangle of L would not
  // stay in the second-level cache anyway (smaller ones are left in the caches for what
  // reads them next).
  bool PastCaches() const {
    return static_cast<size_t>(FN) * static_cast<size_t>(FN) / 2 * sizeof(double) > tiles::MachineSizes().Level2;
  }

  double& Packed(size_t p, size_t k) const {
    return FPack.data()[tiles::CholTileAt(FLanes, p / FLanes) + k * FLanes + p % FLanes];
  }

  // The group of columns s0 .. s1 - 1 of a block, whose sums so far start at cs
  // (cell (s0, s0), columns w apart): its own triangle one cell after the other, then its
  // columns for every row below it. False at a pivot that is not positive.
  bool FactorGroup(int32_t s0, int32_t s1, double* cs, size_t w) {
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
            StoreColumns(i);
            return false;
          }
          d[static_cast<size_t>(i)] = std::sqrt(sum);
        } else {
          const double l = sum / d[static_cast<size_t>(i)];
          lik[G * (p - s0) + i - s0] = l;
          Packed(static_cast<size_t>(p), static_cast<size_t>(i)) = l;
        }
      }
    // The next group's triangle of the source, asked for while this group's columns are found.
    const int32_t next = std::min(s1 + G, FN);
    for (int32_t j = s1; j < next; ++j) {
      const double* column = FCells + static_cast<size_t>(j) * FLd;
      __builtin_prefetch(column + j);
      __builtin_prefetch(column + next - 1);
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
  chol.StoreColumns(n);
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
