// The dense kernels served from the table of the active instruction set, and the work
// blocks they keep per thread.
#include "qelnumerics/internal/tiles.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <new>
#include <vector>

#include <sys/mman.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "platform/plat_assert.h"
#include "qelnumerics/internal/tiles_table.h"

namespace qelnumerics_internal::tiles {

namespace {

// The sets that fuse are taken only where the processor says it has fused multiply-add
// (every AVX2 and AVX-512 processor does; a virtual machine may hide it), so that the kind of
// the results follows the processor's own bit.
TIsa Detect() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  const bool fma = __builtin_cpu_supports("fma");
  if (fma && __builtin_cpu_supports("avx512f")) return isaAVX512;
  if (fma && __builtin_cpu_supports("avx2")) return isaAVX2;
#endif
  return isaSSE2;
}

std::atomic<int> Forced{-1};

// ---- The machine's sizes ----

// The caches as the system describes them (Linux's /sys), level by level; 0 where it says
// nothing. Instruction caches are left out; Shared is the largest level past the second.
struct TCaches {
  size_t Level1 = 0, Level2 = 0, Shared = 0;
};

// A size as "48K", "1M", "1G" or a count of bytes; 0 when Text is none of them.
size_t ParseSize(const std::string& Text) {
  size_t at = 0, value = 0;
  while (at < Text.size() && Text[at] >= '0' && Text[at] <= '9') {
    if (value > (size_t{1} << 40)) return 0;
    value = value * 10 + static_cast<size_t>(Text[at++] - '0');
  }
  if (at == 0) return 0;
  int shift = 0;
  if (at < Text.size()) {
    const char unit = Text[at++];
    shift = unit == 'K' || unit == 'k' ? 10 : unit == 'M' || unit == 'm' ? 20 : unit == 'G' || unit == 'g' ? 30 : -1;
  }
  if (shift < 0 || at != Text.size() || value > (size_t{1} << 40) >> shift) return 0;
  return value << shift;
}

TCaches SystemCaches() {
  TCaches caches;
  for (int index = 0; index < 16; ++index) {
    const std::string dir = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/";
    std::ifstream levelFile(dir + "level"), typeFile(dir + "type"), sizeFile(dir + "size");
    int level = 0;
    std::string type, size;
    if (!(levelFile >> level) || !(typeFile >> type) || !(sizeFile >> size)) break;
    const size_t bytes = ParseSize(size);
    if (type == "Instruction" || bytes == 0) continue;
    if (level == 1) caches.Level1 = bytes;
    if (level == 2) caches.Level2 = bytes;
    if (level >= 3) caches.Shared = std::max(caches.Shared, bytes);
  }
  return caches;
}

// The caches as the processor describes them: the deterministic cache leaf (4 on Intel,
// 8000001D hexadecimal on AMD), one subleaf per cache; failing that, the first- and
// second-level sizes of the older AMD leaves 80000005 and 80000006 (their third-level size
// counts the caches of the whole package, which the cores of one core complex do not share).
TCaches ProcessorCaches() {
  TCaches caches;
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  const unsigned basic = __get_cpuid_max(0, nullptr), extended = __get_cpuid_max(0x80000000u, nullptr);
  for (const unsigned leaf : {4u, 0x8000001Du}) {
    if (leaf > (leaf >= 0x80000000u ? extended : basic)) continue;
    for (unsigned sub = 0; sub < 16; ++sub) {
      __cpuid_count(leaf, sub, a, b, c, d);
      const unsigned type = a & 31, level = (a >> 5) & 7;
      if (type == 0) break;
      if (type == 2) continue;  // instructions
      const size_t bytes = size_t{(b >> 22) + 1} * (((b >> 12) & 1023) + 1) * ((b & 4095) + 1) * (size_t{c} + 1);
      if (level == 1) caches.Level1 = bytes;
      if (level == 2) caches.Level2 = bytes;
      if (level >= 3) caches.Shared = std::max(caches.Shared, bytes);
    }
    if (caches.Level1 != 0) return caches;
  }
  if (extended >= 0x80000006u) {
    __cpuid(0x80000005u, a, b, c, d);
    caches.Level1 = size_t{c >> 24} << 10;
    __cpuid(0x80000006u, a, b, c, d);
    caches.Level2 = size_t{c >> 16} << 10;
  }
#endif
  return caches;
}

TMachineSizes FindSizes() {
  TMachineSizes sizes = FallbackSizes;
  if (const char* text = std::getenv("QEL_CACHE_SIZES"); text != nullptr && ParseCacheSizes(text, sizes)) return sizes;
  TCaches caches = SystemCaches();
  if (caches.Level1 == 0 && caches.Level2 == 0) caches = ProcessorCaches();
  // A level nobody tells keeps its figure; sizes below a few lines are no caches.
  const auto pick = [](size_t told, size_t fallback) { return told >= 1024 ? told : fallback; };
  return SizesForCaches(pick(caches.Level1, FallbackSizes.Level1), pick(caches.Level2, FallbackSizes.Level2),
                        pick(caches.Shared, FallbackSizes.Shared));
}

const TKernels& Active() { return Kernels(ActiveIsa()); }

// ---- Work blocks ----

// The cells of a kept block (contents undefined). A block of a huge page or more starts on
// one and asks the system for huge pages before its memory is first touched: the LU's copy,
// the inversion's solutions and the packs are walked down their columns, a page of the
// memory apart, and on ordinary pages those walks keep missing the processor's cache of
// addresses. Where the system gives huge pages only when asked (as many do by default), the
// determinant and the inversion at n = 1000 took 3 - 5 % less time held to AVX2, and
// Square 2 - 3 %. A system that refuses them leaves the block on ordinary pages.
class TKeptCells {
 public:
  TKeptCells() = default;
  ~TKeptCells() { std::free(FData); }
  TKeptCells(const TKeptCells&) = delete;
  TKeptCells& operator=(const TKeptCells&) = delete;
  double* data() const { return FData; }
  size_t size() const { return FCount; }
  size_t Bytes() const { return FBytes; }
  // Count cells in place of the block's (contents undefined); throws std::bad_alloc.
  void Reset(size_t Count) {
    Release();
    if (Count == 0) return;
    if (Count > (SIZE_MAX - HugePage) / sizeof(double)) throw std::bad_alloc();
    const size_t align = Count * sizeof(double) >= HugePage ? HugePage : 64;
    const size_t bytes = (Count * sizeof(double) + align - 1) / align * align;
    void* p = std::aligned_alloc(align, bytes);
    if (p == nullptr) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    if (align == HugePage) madvise(p, bytes, MADV_HUGEPAGE);  // a request: refused, it changes nothing
#endif
    FData = static_cast<double*>(p);
    FCount = Count;
    FBytes = bytes;
  }
  void Release() {
    std::free(FData);
    FData = nullptr;
    FCount = FBytes = 0;
  }

 private:
  static constexpr size_t HugePage = size_t{2} << 20;
  double* FData = nullptr;
  size_t FCount = 0, FBytes = 0;
};

struct TKeptBlock {
  TKeptCells Cells;
  bool Busy = false;
};
// One kept block for each TScratch::TSlot.
constexpr int KeptSlots = TScratch::slCols + 1;
thread_local TKeptBlock KeptBlocks[KeptSlots];

// Gives blocks back, the largest idle one first, until the thread keeps at most the limit.
void TrimKept() {
  while (KeptScratchBytes() > KeptScratchLimit) {
    TKeptBlock* largest = nullptr;
    for (TKeptBlock& kept : KeptBlocks)
      if (!kept.Busy && (largest == nullptr || kept.Cells.Bytes() > largest->Cells.Bytes())) largest = &kept;
    if (largest == nullptr || largest->Cells.Bytes() == 0) return;
    largest->Cells.Release();
  }
}

}  // namespace

namespace {
// Doubles per cache line, and the first cell of p that starts a line (p holds LineCells - 1
// cells more than are used from there).
constexpr size_t LineCells = 64 / sizeof(double);
double* AlignedToLine(double* p) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  return p + (((at + 63) & ~uintptr_t{63}) - at) / sizeof(double);
}
}  // namespace

// Every block starts on a cache line: the rows of the packs are whole vectors, and a vector
// that crosses two lines costs the register tiles two loads.
TScratch::TScratch(TSlot Slot, size_t Count) {
  // Beyond this the count of cells with the line's slack would wrap, or pass what a vector holds.
  if (Count > PTRDIFF_MAX / sizeof(double) - LineCells) throw std::bad_alloc();
  const size_t cells = Count + LineCells - 1;
  TKeptBlock& kept = KeptBlocks[Slot];
  if (!kept.Busy) {
    // A block too small is given back before the larger one is taken, not copied into it.
    if (kept.Cells.size() < cells) kept.Cells.Reset(cells);
    kept.Busy = true;
    FKept = Slot;
    FData = AlignedToLine(kept.Cells.data());
  } else {
    FOwn.resize(cells);
    FData = AlignedToLine(FOwn.data());
  }
}

TScratch::~TScratch() {
  if (FKept >= 0) {
    KeptBlocks[FKept].Busy = false;
    TrimKept();
  }
}

size_t KeptScratchBytes() {
  size_t bytes = 0;
  for (const TKeptBlock& kept : KeptBlocks) bytes += kept.Cells.Bytes();
  return bytes;
}

bool ParseCacheSizes(const char* Text, TMachineSizes& Sizes) {
  size_t found[3] = {};
  const std::string text = Text;
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t end = i < 2 ? text.find(',', at) : text.size();
    if (end == std::string::npos) return false;
    found[i] = ParseSize(text.substr(at, end - at));
    if (found[i] < 1024) return false;
    at = end + 1;
  }
  Sizes = SizesForCaches(found[0], found[1], found[2]);
  return true;
}

const TMachineSizes& MachineSizes() {
  static const TMachineSizes sizes = FindSizes();
  return sizes;
}

// ---- The instruction set ----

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

const TKernels& Kernels(TIsa Isa) {
#if defined(__x86_64__)
  static const TKernels* const tables[] = {&KernelsSse2, &KernelsAvx2, &KernelsAvx512};
  return *tables[Isa];
#else
  (void)Isa;  // isaSSE2: the portable kernels, the one set built beyond x86-64 (BestIsa)
  return KernelsSse2;
#endif
}

// ---- The kernels ----

void RowSub(const double* coef, const double* X, size_t ldx, size_t k0, size_t k1, double* acc, size_t width) {
  QEL_ASSERT(k0 <= k1, "depths out of order");
  Active().RowSub(coef, X, ldx, k0, k1, acc, width);
}

size_t CholPackSize(TIsa Isa, size_t n) { return CholTileAt(CrossLanes(Isa), CrossTiles(Isa, n + TallestTile)); }

void CholDots(TIsa Isa, const double* P, int32_t p0, int32_t p1, int32_t c0, int32_t count, int32_t k0, int32_t k1,
              double* C, size_t ldc, bool Fresh) {
  QEL_ASSERT(p0 == c0 && c0 % CholGroup == 0 && 0 <= k0 && k0 <= k1 && k1 <= p0 && p0 <= p1 && count >= 0);
  Kernels(Isa).CholDots(P, p0, p1, c0, count, k0, k1, C, ldc, Fresh);
}

void CholColumns(TIsa Isa, const double* C, size_t ldc, const double* A, size_t lda, const double* Lik,
                 const double* Diag, int32_t g, int32_t p0, int32_t p1, double* P, int32_t s0) {
  QEL_ASSERT(0 <= g && g <= CholGroup && p0 % CholGroup == 0 && p0 <= p1);
  Kernels(Isa).CholColumns(C, ldc, A, lda, Lik, Diag, g, p0, p1, P, s0);
}

void CholRows(TIsa Isa, const double* P, int32_t k0, int32_t k1, int32_t p0, int32_t p1, double* Rows, size_t ldr,
              bool Stream) {
  QEL_ASSERT(0 <= k0 && k0 <= k1 && 0 <= p0 && p0 <= p1);
  Kernels(Isa).CholRows(P, k0, k1, p0, p1, Rows, ldr, Stream);
}

size_t CrossTiles(TIsa Isa, size_t n) { return (n + CrossLanes(Isa) - 1) / CrossLanes(Isa); }

void CrossPack(TIsa Isa, const double* X, size_t ldx, size_t len, size_t n, size_t t0, size_t t1, double* P,
               const double* Shift, double* Sums, const double* Shift2) {
  QEL_ASSERT(t0 <= t1 && t1 <= CrossTiles(Isa, n) && (Shift2 == nullptr || Shift != nullptr));
  Kernels(Isa).CrossPack(X, ldx, len, n, t0, t1, P, Shift, Sums, Shift2);
}

void CrossDots(TIsa Isa, const double* P, int32_t len, int32_t j0, int32_t j1, int32_t c0, int32_t count, int32_t k0,
               int32_t k1, double* C, bool Fresh) {
  QEL_ASSERT(c0 % CrossGroup == 0 && j0 % CrossGroup == 0 && c0 <= j0 && j0 <= j1 && count >= 0,
             "columns of the cross products off their groups or out of order");
  QEL_ASSERT(0 <= k0 && k0 <= k1 && k1 <= len, "depths outside the packed rows");
  Kernels(Isa).CrossDots(P, len, j0, j1, c0, count, k0, k1, C, Fresh);
}

void CrossProducts(const double* X, size_t ldx, size_t len, size_t m, const double* Shift, double* C,
                   double* ShiftedSums, const double* Shift2) {
  if (m == 0) return;
  const TIsa isa = ActiveIsa();
  const size_t tiles = CrossTiles(isa, m), lanes = CrossLanes(isa);
  const size_t depth = std::max<size_t>(std::min<size_t>(len, MachineSizes().PanelDepth), 1);
  const TScratch pack(TScratch::slPack, tiles * lanes * depth);
  // The running sums of each group of CrossGroup columns against the columns from its
  // first on, one block after the other.
  const size_t group = static_cast<size_t>(CrossGroup);
  std::vector<double> sums;
  for (size_t c0 = 0; c0 < m; c0 += group) sums.resize(sums.size() + std::min(group, m - c0) * (m - c0), 0.0);
  const int32_t n = static_cast<int32_t>(m);
  for (size_t r0 = 0; r0 < len; r0 += depth) {
    const int32_t kb = static_cast<int32_t>(std::min(depth, len - r0));
    CrossPack(isa, X + r0, ldx, static_cast<size_t>(kb), m, 0, tiles, pack.data(), Shift, ShiftedSums, Shift2);
    double* at = sums.data();
    for (size_t c0 = 0; c0 < m; c0 += group) {
      const size_t count = std::min(group, m - c0);
      CrossDots(isa, pack.data(), kb, n, static_cast<int32_t>(c0), static_cast<int32_t>(count), 0, kb, at);
      at += count * (m - c0);
    }
  }
  const double* at = sums.data();
  for (size_t c0 = 0; c0 < m; c0 += group) {
    const size_t count = std::min(group, m - c0);
    for (size_t j = c0; j < m; ++j)
      for (size_t c = c0; c < c0 + count && c <= j; ++c) C[c + j * m] = at[(c - c0) + (j - c0) * count];
    at += count * (m - c0);
  }
}

void CrossDivide(TIsa Isa, double* C, size_t count, double Norm) { Kernels(Isa).CrossDivide(C, count, Norm); }

void Gemm(int32_t m, int32_t p, int32_t k, const double* A, size_t ars, size_t acs, const double* B, size_t brs,
          size_t bcs, double* C, size_t ldc, bool Add, bool Negate) {
  QEL_ASSERT(m >= 0 && p >= 0 && k >= 0);
  const TKernels& kernels = Active();
  const size_t nr = static_cast<size_t>(kernels.Shape.TileCols);
  const TMachineSizes& sizes = MachineSizes();
  const size_t depth = std::min(static_cast<size_t>(sizes.PanelDepth), static_cast<size_t>(std::max(k, 1)));
  const size_t colTiles = (static_cast<size_t>(std::max(p, 0)) + nr - 1) / nr;
  const TScratch ap(TScratch::slRows, static_cast<size_t>(sizes.BlockRows) * depth);
  const TScratch bp(TScratch::slCols, std::max<size_t>(colTiles * nr * depth, 1));
  kernels.Gemm(m, p, k, A, ars, acs, B, brs, bcs, C, ldc, ap.data(), bp.data(), Add, Negate);
}

void GemmPacked(TIsa Isa, int32_t m, int32_t p, int32_t k0, int32_t k1, const double* A, size_t ars, size_t acs,
                const double* P, int32_t len, double* C, size_t ldc, bool Negate, bool Fresh) {
  QEL_ASSERT(m >= 0 && p >= 0 && 0 <= k0 && k0 <= k1 && k1 <= len, "depths outside the packed rows");
  const TScratch ap(TScratch::slRows,
                    static_cast<size_t>(MachineSizes().BlockRows) * static_cast<size_t>(MachineSizes().PanelDepth));
  Kernels(Isa).GemmPacked(m, p, k0, k1, A, ars, acs, P, len, C, ldc, ap.data(), Negate, Fresh);
}

void PlaneRun(TPlaneOp Op, const double* const* Planes, size_t Count, size_t n, double* A, double* B, double* C) {
  Active().PlaneRun(Op, Planes, Count, n, A, B, C);
}

size_t LuPivot(TIsa Isa, const double* x, const double* scale, size_t count) {
  return Kernels(Isa).LuPivot(x, scale, count);
}

bool LuScaleColumn(TIsa Isa, const double* col, size_t count, double* Big) {
  return Kernels(Isa).LuScaleColumn(col, count, Big);
}

void LuPackL(TIsa Isa, const double* A, size_t lda, int32_t m, int32_t w, double* ap) {
  QEL_ASSERT(m >= 0 && 0 <= w && w <= MinPanelDepth);
  Kernels(Isa).LuPackL(A, lda, m, w, ap);
}

void LuUpdate(TIsa Isa, const double* ap, int32_t m, int32_t w, const double* B, size_t ldb, int32_t p, double* C,
              size_t ldc, double* bp) {
  QEL_ASSERT(m >= 0 && p >= 0 && 0 <= w && w <= MinPanelDepth);
  Kernels(Isa).LuUpdate(ap, m, w, B, ldb, p, C, ldc, bp);
}

}  // namespace qelnumerics_internal::tiles
