// Dispatch of the dense kernels to the tiles of the best instruction set the processor has.
#include "qelnumerics/internal/tiles.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace qelnumerics_internal::tiles {

// The per-instruction-set kernels (tiles_sse2.cpp, tiles_avx2.cpp, tiles_avx512.cpp).
void GemmSse2(int32_t, int32_t, int32_t, const double*, size_t, size_t, const double*, size_t, size_t, double*, size_t,
              double*, double*, bool, bool);
void GemmAvx2(int32_t, int32_t, int32_t, const double*, size_t, size_t, const double*, size_t, size_t, double*, size_t,
              double*, double*, bool, bool);
void GemmAvx512(int32_t, int32_t, int32_t, const double*, size_t, size_t, const double*, size_t, size_t, double*,
                size_t, double*, double*, bool, bool);
void GemmPackedSse2(int32_t, int32_t, int32_t, int32_t, const double*, size_t, size_t, const double*, int32_t, double*,
                    size_t, double*, bool);
void GemmPackedAvx2(int32_t, int32_t, int32_t, int32_t, const double*, size_t, size_t, const double*, int32_t, double*,
                    size_t, double*, bool);
void GemmPackedAvx512(int32_t, int32_t, int32_t, int32_t, const double*, size_t, size_t, const double*, int32_t,
                      double*, size_t, double*, bool);
void RowSubSse2(const double*, const double*, size_t, size_t, size_t, double*, size_t);
void RowSubAvx2(const double*, const double*, size_t, size_t, size_t, double*, size_t);
void RowSubAvx512(const double*, const double*, size_t, size_t, size_t, double*, size_t);
void RowAddSse2(const double*, const double*, size_t, size_t, size_t, double*, size_t);
void RowAddAvx2(const double*, const double*, size_t, size_t, size_t, double*, size_t);
void RowAddAvx512(const double*, const double*, size_t, size_t, size_t, double*, size_t);
void PackedDotsSse2(const double*, const double*, size_t, size_t, double*, bool);
void PackedDotsAvx2(const double*, const double*, size_t, size_t, double*, bool);
void PackedDotsAvx512(const double*, const double*, size_t, size_t, double*, bool);
void CholDotsSse2(const double*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, double*, size_t);
void CholDotsAvx2(const double*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, double*, size_t);
void CholDotsAvx512(const double*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, double*, size_t);
void CholColumnsSse2(const double*, size_t, const double*, size_t, const double*, const double*, int32_t, int32_t,
                     int32_t, double*, int32_t);
void CholColumnsAvx2(const double*, size_t, const double*, size_t, const double*, const double*, int32_t, int32_t,
                     int32_t, double*, int32_t);
void CholColumnsAvx512(const double*, size_t, const double*, size_t, const double*, const double*, int32_t, int32_t,
                       int32_t, double*, int32_t);
void CrossSse2(const double*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, double*);
void CrossAvx2(const double*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, double*);
void CrossAvx512(const double*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, double*);
void CrossDivideSse2(double*, size_t, double);
void CrossDivideAvx2(double*, size_t, double);
void CrossDivideAvx512(double*, size_t, double);
void PlaneRunSse2(int, const double* const*, size_t, size_t, double*, double*, double*);
void PlaneRunAvx2(int, const double* const*, size_t, size_t, double*, double*, double*);
void PlaneRunAvx512(int, const double* const*, size_t, size_t, double*, double*, double*);

namespace {

constexpr size_t PanelDepth = 256;  // KC of tiles_body.h
constexpr size_t BlockRows = 128;   // MC of tiles_body.h

TIsa Detect() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return isaAVX512;
  if (__builtin_cpu_supports("avx2")) return isaAVX2;
#endif
  return isaSSE2;
}

std::atomic<int> Forced{-1};

// Columns per register tile of the product for each instruction set.
size_t TileCols(TIsa Isa) { return Isa == isaAVX512 ? 8 : 4; }

}  // namespace

namespace {
struct TKeptBlock {
  std::vector<double> Cells;
  bool Busy = false;
};
thread_local TKeptBlock KeptBlocks[3];
}  // namespace

TScratch::TScratch(TSlot Slot, size_t Count) {
  TKeptBlock& kept = KeptBlocks[Slot];
  if (!kept.Busy) {
    if (kept.Cells.size() < Count) kept.Cells.resize(Count);
    kept.Busy = true;
    FKept = &kept.Cells;
    FData = kept.Cells.data();
  } else {
    FOwn.resize(Count);
    FData = FOwn.data();
  }
}

TScratch::~TScratch() {
  if (FKept) {
    for (auto& kept : KeptBlocks)
      if (&kept.Cells == FKept) kept.Busy = false;
  }
}

TIsa BestIsa() {
  static const TIsa best = Detect();
  return best;
}

TIsa ActiveIsa() {
  const int f = Forced.load(std::memory_order_relaxed);
  return f >= 0 ? static_cast<TIsa>(f) : BestIsa();
}

bool ForceIsa(TIsa Isa) {
  if (Isa < isaSSE2 || Isa > BestIsa()) return false;
  Forced.store(Isa, std::memory_order_relaxed);
  return true;
}

void ResetIsa() { Forced.store(-1, std::memory_order_relaxed); }

void PackPanels(const double* Y, size_t ldy, size_t len, size_t count, double* P) {
  const size_t panels = PanelCount(count);
  for (size_t t = 0; t < panels; ++t) {
    double* dst = P + t * DotLanes * len;
    for (size_t l = 0; l < DotLanes; ++l) {
      const size_t c = t * DotLanes + l;
      if (c < count) {
        const double* src = Y + c * ldy;
        for (size_t r = 0; r < len; ++r) dst[r * DotLanes + l] = src[r];
      } else {
        for (size_t r = 0; r < len; ++r) dst[r * DotLanes + l] = 0.0;
      }
    }
  }
}

void PackedDots(const double* x, const double* P, size_t len, size_t panels, double* out, bool Add) {
  switch (ActiveIsa()) {
    case isaAVX512:
      PackedDotsAvx512(x, P, len, panels, out, Add);
      break;
    case isaAVX2:
      PackedDotsAvx2(x, P, len, panels, out, Add);
      break;
    default:
      PackedDotsSse2(x, P, len, panels, out, Add);
      break;
  }
}

void RowSub(const double* coef, const double* X, size_t ldx, size_t k0, size_t k1, double* acc, size_t width) {
  switch (ActiveIsa()) {
    case isaAVX512:
      RowSubAvx512(coef, X, ldx, k0, k1, acc, width);
      break;
    case isaAVX2:
      RowSubAvx2(coef, X, ldx, k0, k1, acc, width);
      break;
    default:
      RowSubSse2(coef, X, ldx, k0, k1, acc, width);
      break;
  }
}

size_t CholPackSize(TIsa Isa, size_t n) { return CholTileAt(CrossLanes(Isa), CrossTiles(Isa, n + 24)); }

void CholDots(TIsa Isa, const double* P, int32_t p0, int32_t p1, int32_t c0, int32_t count, int32_t k0, int32_t k1,
              double* C, size_t ldc) {
  switch (Isa) {
    case isaAVX512:
      CholDotsAvx512(P, p0, p1, c0, count, k0, k1, C, ldc);
      break;
    case isaAVX2:
      CholDotsAvx2(P, p0, p1, c0, count, k0, k1, C, ldc);
      break;
    default:
      CholDotsSse2(P, p0, p1, c0, count, k0, k1, C, ldc);
      break;
  }
}

void CholColumns(TIsa Isa, const double* C, size_t ldc, const double* A, size_t lda, const double* Lik,
                 const double* Diag, int32_t g, int32_t p0, int32_t p1, double* P, int32_t s0) {
  switch (Isa) {
    case isaAVX512:
      CholColumnsAvx512(C, ldc, A, lda, Lik, Diag, g, p0, p1, P, s0);
      break;
    case isaAVX2:
      CholColumnsAvx2(C, ldc, A, lda, Lik, Diag, g, p0, p1, P, s0);
      break;
    default:
      CholColumnsSse2(C, ldc, A, lda, Lik, Diag, g, p0, p1, P, s0);
      break;
  }
}

// The register tile of CrossDots is 2 W rows (W the vector width) by CrossLanes columns;
// the pack covers whole row tiles.
size_t CrossLanes(TIsa Isa) { return Isa == isaAVX512 ? 8 : 4; }

size_t CrossTiles(TIsa Isa, size_t n) {
  const size_t rows = Isa == isaAVX512 ? 16 : Isa == isaAVX2 ? 8 : 4;
  const size_t unit = std::max(rows, CrossLanes(Isa));
  return (n + unit - 1) / unit * unit / CrossLanes(Isa);
}

void CrossPack(TIsa Isa, const double* X, size_t ldx, size_t len, size_t n, size_t t0, size_t t1, double* P,
               const double* Shift) {
  const size_t lanes = CrossLanes(Isa);
  const double* src[8];
  double shift[8];
  for (size_t t = t0; t < t1; ++t) {
    // Row by row across the tile's columns, so that the tile is written in one sweep.
    double* dst = P + t * lanes * len;
    const size_t have = t * lanes < n ? std::min(lanes, n - t * lanes) : 0;
    for (size_t l = 0; l < have; ++l) {
      src[l] = X + (t * lanes + l) * ldx;
      shift[l] = Shift ? Shift[t * lanes + l] : 0.0;
    }
    for (size_t r = 0; r < len; ++r, dst += lanes) {
      size_t l = 0;
      if (Shift)
        for (; l < have; ++l) dst[l] = src[l][r] - shift[l];
      else
        for (; l < have; ++l) dst[l] = src[l][r];
      for (; l < lanes; ++l) dst[l] = 0.0;
    }
  }
}

void CrossDots(TIsa Isa, const double* P, int32_t len, int32_t j0, int32_t j1, int32_t c0, int32_t count, int32_t k0,
               int32_t k1, double* C) {
  switch (Isa) {
    case isaAVX512:
      CrossAvx512(P, len, j0, j1, c0, count, k0, k1, C);
      break;
    case isaAVX2:
      CrossAvx2(P, len, j0, j1, c0, count, k0, k1, C);
      break;
    default:
      CrossSse2(P, len, j0, j1, c0, count, k0, k1, C);
      break;
  }
}

void CrossDivide(TIsa Isa, double* C, size_t count, double Norm) {
  switch (Isa) {
    case isaAVX512:
      CrossDivideAvx512(C, count, Norm);
      break;
    case isaAVX2:
      CrossDivideAvx2(C, count, Norm);
      break;
    default:
      CrossDivideSse2(C, count, Norm);
      break;
  }
}

void RowAdd(const double* coef, const double* X, size_t ldx, size_t k0, size_t k1, double* acc, size_t width) {
  switch (ActiveIsa()) {
    case isaAVX512:
      RowAddAvx512(coef, X, ldx, k0, k1, acc, width);
      break;
    case isaAVX2:
      RowAddAvx2(coef, X, ldx, k0, k1, acc, width);
      break;
    default:
      RowAddSse2(coef, X, ldx, k0, k1, acc, width);
      break;
  }
}

void Gemm(int32_t m, int32_t p, int32_t k, const double* A, size_t ars, size_t acs, const double* B, size_t brs,
          size_t bcs, double* C, size_t ldc, bool Add, bool Negate) {
  const TIsa isa = ActiveIsa();
  const size_t nr = TileCols(isa);
  const size_t depth = std::min(PanelDepth, static_cast<size_t>(std::max(k, 1)));
  // The packed panels live on between calls: fresh blocks of this size would cost a round
  // of page faults on every product.
  thread_local std::vector<double> ap, bp;
  const size_t colTiles = (static_cast<size_t>(std::max(p, 0)) + nr - 1) / nr;
  bp.resize(std::max(bp.size(), colTiles * nr * depth));
  ap.resize(std::max(ap.size(), BlockRows * depth));
  switch (isa) {
    case isaAVX512:
      GemmAvx512(m, p, k, A, ars, acs, B, brs, bcs, C, ldc, ap.data(), bp.data(), Add, Negate);
      break;
    case isaAVX2:
      GemmAvx2(m, p, k, A, ars, acs, B, brs, bcs, C, ldc, ap.data(), bp.data(), Add, Negate);
      break;
    default:
      GemmSse2(m, p, k, A, ars, acs, B, brs, bcs, C, ldc, ap.data(), bp.data(), Add, Negate);
      break;
  }
}

void GemmPacked(TIsa Isa, int32_t m, int32_t p, int32_t k0, int32_t k1, const double* A, size_t ars, size_t acs,
                const double* P, int32_t len, double* C, size_t ldc, bool Negate) {
  thread_local std::vector<double> ap;
  ap.resize(std::max(ap.size(), BlockRows * PanelDepth));
  switch (Isa) {
    case isaAVX512:
      GemmPackedAvx512(m, p, k0, k1, A, ars, acs, P, len, C, ldc, ap.data(), Negate);
      break;
    case isaAVX2:
      GemmPackedAvx2(m, p, k0, k1, A, ars, acs, P, len, C, ldc, ap.data(), Negate);
      break;
    default:
      GemmPackedSse2(m, p, k0, k1, A, ars, acs, P, len, C, ldc, ap.data(), Negate);
      break;
  }
}

void PlaneRun(TPlaneOp Op, const double* const* Planes, size_t Count, size_t n, double* A, double* B, double* C) {
  switch (ActiveIsa()) {
    case isaAVX512:
      PlaneRunAvx512(Op, Planes, Count, n, A, B, C);
      break;
    case isaAVX2:
      PlaneRunAvx2(Op, Planes, Count, n, A, B, C);
      break;
    default:
      PlaneRunSse2(Op, Planes, Count, n, A, B, C);
      break;
  }
}

}  // namespace qelnumerics_internal::tiles
