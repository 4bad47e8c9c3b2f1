// The kernels behind qelnumerics/internal/tiles.h, written once over the shape of an
// instruction set (MakeKernels at the end builds the set's table). Each tiles_*.cpp
// includes this file after switching its instruction set on (tiles_target.h): nothing here
// may use the standard library, whose shared inline code must not carry those
// instructions, and everything lives in an unnamed namespace.
//
// The lanes of a vector are different cells; each cell is summed term by term in ascending
// order, each term one fused multiply-add where the set fuses (TermV), else a
// rounded product and then an addition (the build does not contract on its own).
#ifndef QEL_TILES_BODY_INCLUDED
#define QEL_TILES_BODY_INCLUDED

namespace qelnumerics_internal::tiles {
namespace {

template <int W>
struct TVec {
  typedef double type __attribute__((vector_size(W * sizeof(double))));
};

template <int W>
inline typename TVec<W>::type LoadV(const double* p) {
  typename TVec<W>::type v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

template <int W>
inline void StoreV(double* p, typename TVec<W>::type v) {
  __builtin_memcpy(p, &v, sizeof v);
}

// A store past the caches, at p aligned to the vector; a plain store where the set has none.
template <int W>
inline void StreamV(double* p, typename TVec<W>::type v) {
#if defined(__x86_64__) || defined(__i386__)
  if constexpr (W == 8) return _mm512_stream_pd(p, (__m512d)v);
  if constexpr (W == 4) return _mm256_stream_pd(p, (__m256d)v);
  if constexpr (W == 2) return _mm_stream_pd(p, (__m128d)v);
#endif
  StoreV<W>(p, v);
}

const double kZeros[8] = {0, 0, 0, 0, 0, 0, 0, 0};

// Whether the kernels of vectors of W doubles fuse (the shape of that width, tiles.h).
template <int W>
constexpr bool FusedW = [] {
  for (const TShape& s : Shapes)
    if (s.Width == W) return s.Fused;
  return false;
}();

// x in every lane: one broadcast (a vector initialised from one value, or x - 0, which is x
// for every x, cost the register tiles an operation per broadcast).
template <int W>
inline typename TVec<W>::type Splat(double x) {
  typedef typename TVec<W>::type vt;
#if defined(__x86_64__) || defined(__i386__)
  if constexpr (W == 8) return (vt)_mm512_set1_pd(x);
  if constexpr (W == 4) return (vt)_mm256_set1_pd(x);
  if constexpr (W == 2) return (vt)_mm_set1_pd(x);
#endif
  vt v;
  for (int l = 0; l < W; ++l) v[l] = x;
  return v;
}

// One term of every lane's sum, c + a b, or c - a b with Sub: one fused multiply-add where
// the set fuses, else the rounded product and then the sum. TermS the same for one cell,
// through the vectors' own instruction (which passes a NaN a on without negating it).
template <int W, bool Sub = false>
inline typename TVec<W>::type TermV(typename TVec<W>::type c, typename TVec<W>::type a, typename TVec<W>::type b) {
  static_assert(!FusedW<W> || W == 4 || W == 8, "no fused multiply-add for this width");
#if defined(__x86_64__) || defined(__i386__)
  typedef typename TVec<W>::type vt;
  if constexpr (FusedW<W> && W == 8)
    return (vt)(Sub ? _mm512_fnmadd_pd((__m512d)a, (__m512d)b, (__m512d)c)
                    : _mm512_fmadd_pd((__m512d)a, (__m512d)b, (__m512d)c));
  if constexpr (FusedW<W> && W == 4)
    return (vt)(Sub ? _mm256_fnmadd_pd((__m256d)a, (__m256d)b, (__m256d)c)
                    : _mm256_fmadd_pd((__m256d)a, (__m256d)b, (__m256d)c));
#endif
  return Sub ? c - a * b : c + a * b;
}

template <int W, bool Sub = false>
inline double TermS(double c, double a, double b) {
#if defined(__x86_64__) || defined(__i386__)
  if constexpr (FusedW<W>) {
    const __m128d x = _mm_set_sd(a), y = _mm_set_sd(b), z = _mm_set_sd(c);
    return _mm_cvtsd_f64(Sub ? _mm_fnmadd_sd(x, y, z) : _mm_fmadd_sd(x, y, z));
  }
#endif
  return Sub ? c - a * b : c + a * b;
}

inline int32_t MinI(int32_t a, int32_t b) { return a < b ? a : b; }

// A register tile of MR x NR cells that reaches past the valid mr x nr of C works on a
// copy: EdgeIn fills it (0 outside), EdgeOut writes its valid part back.
template <int MR, int NR>
inline void EdgeIn(const double* C, size_t ldc, int32_t mr, int32_t nr, double* edge) {
  for (int q = 0; q < NR; ++q)
    for (int r = 0; r < MR; ++r) edge[q * MR + r] = q < nr && r < mr ? C[r + static_cast<size_t>(q) * ldc] : 0.0;
}

template <int MR, int NR>
inline void EdgeOut(const double* edge, int32_t mr, int32_t nr, double* C, size_t ldc) {
  for (int q = 0; q < nr; ++q)
    for (int r = 0; r < mr; ++r) C[r + static_cast<size_t>(q) * ldc] = edge[q * MR + r];
}

// The register tile of RV W rows by NR columns at C (only mr x nr of it valid) continues
// its sums over kb steps: row vector v of step i from av[v] + i AS, the NR columns of
// step i from b + i NR. Sub subtracts every term (c -= a b). With Fresh the sums start
// from 0 instead of C's values (C need not be set). A short tile (the last of its rows)
// takes only the vectors of rows it needs: av[v] is not read for v W >= mr.
template <int W, int NR, int RV, bool Sub, int AS>
void MicroT(const double* const* av, const double* b, int32_t kb, double* C, size_t ldc, int32_t mr, int32_t nr,
            bool Fresh = false) {
  if constexpr (RV > 1)
    if (mr <= (RV - 1) * W) return MicroT<W, NR, RV - 1, Sub, AS>(av, b, kb, C, ldc, mr, nr, Fresh);
  typedef typename TVec<W>::type vt;
  constexpr int MR = RV * W;
  vt c[RV][NR];
  double edge[MR * NR];
  const bool full = mr == MR && nr == NR;
  if (Fresh) {
#pragma GCC unroll 16
    for (int q = 0; q < NR; ++q)
#pragma GCC unroll 4
      for (int v = 0; v < RV; ++v) c[v][q] = LoadV<W>(kZeros);
  } else {
    if (!full) EdgeIn<MR, NR>(C, ldc, mr, nr, edge);
#pragma GCC unroll 16
    for (int q = 0; q < NR; ++q) {
      const double* src = full ? C + static_cast<size_t>(q) * ldc : edge + q * MR;
#pragma GCC unroll 4
      for (int v = 0; v < RV; ++v) c[v][q] = LoadV<W>(src + v * W);
    }
  }
  const double* a[RV];
#pragma GCC unroll 4
  for (int v = 0; v < RV; ++v) a[v] = av[v];
    // Four steps a turn of the loop: LU's updates, 64 steps deep, spent a few percent more on
    // the loop's counters with one.
#pragma GCC unroll 4
  for (int32_t i = 0; i < kb; ++i, b += NR) {
    vt x[RV];
#pragma GCC unroll 4
    for (int v = 0; v < RV; ++v) x[v] = LoadV<W>(a[v] + static_cast<size_t>(i) * AS);
#pragma GCC unroll 16
    for (int q = 0; q < NR; ++q) {
      const vt bq = Splat<W>(b[q]);
#pragma GCC unroll 4
      for (int v = 0; v < RV; ++v) c[v][q] = TermV<W, Sub>(c[v][q], x[v], bq);
    }
  }
#pragma GCC unroll 16
  for (int q = 0; q < NR; ++q) {
    double* dst = full ? C + static_cast<size_t>(q) * ldc : edge + q * MR;
#pragma GCC unroll 4
    for (int v = 0; v < RV; ++v) StoreV<W>(dst + v * W, c[v][q]);
  }
  if (!full) EdgeOut<MR, NR>(edge, mr, nr, C, ldc);
}

// The register tile of the rows packed MR = RV W to a step (PackRowsT): row vector v at
// at + v W.
template <int W, int NR, int RV, bool Sub, int AS>
inline void PackedMicroT(const double* at, const double* b, int32_t kb, double* C, size_t ldc, int32_t mr, int32_t nr,
                         bool Fresh = false) {
  const double* av[RV];
  for (int v = 0; v < RV; ++v) av[v] = at + v * W;
  MicroT<W, NR, RV, Sub, AS>(av, b, kb, C, ldc, mr, nr, Fresh);
}

// The W x W block v (v[l] holding W rows of column l) turned in place so that v[j] holds
// row j across the columns: log2 W rounds of pairwise interleaving.
template <int W>
inline void TransposeT(typename TVec<W>::type* v) {
  typedef typename TVec<W>::type vt;
  if constexpr (W == 8) {
    for (int i = 0; i < 8; i += 2) {
      const vt lo = __builtin_shufflevector(v[i], v[i + 1], 0, 8, 2, 10, 4, 12, 6, 14);
      const vt hi = __builtin_shufflevector(v[i], v[i + 1], 1, 9, 3, 11, 5, 13, 7, 15);
      v[i] = lo;
      v[i + 1] = hi;
    }
    for (int b = 0; b < 8; b += 4)
      for (int i = b; i < b + 2; ++i) {
        const vt lo = __builtin_shufflevector(v[i], v[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        const vt hi = __builtin_shufflevector(v[i], v[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        v[i] = lo;
        v[i + 2] = hi;
      }
    for (int i = 0; i < 4; ++i) {
      const vt lo = __builtin_shufflevector(v[i], v[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
      const vt hi = __builtin_shufflevector(v[i], v[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
      v[i] = lo;
      v[i + 4] = hi;
    }
  } else if constexpr (W == 4) {
    for (int i = 0; i < 4; i += 2) {
      const vt lo = __builtin_shufflevector(v[i], v[i + 1], 0, 4, 2, 6);
      const vt hi = __builtin_shufflevector(v[i], v[i + 1], 1, 5, 3, 7);
      v[i] = lo;
      v[i + 1] = hi;
    }
    for (int i = 0; i < 2; ++i) {
      const vt lo = __builtin_shufflevector(v[i], v[i + 2], 0, 1, 4, 5);
      const vt hi = __builtin_shufflevector(v[i], v[i + 2], 2, 3, 6, 7);
      v[i] = lo;
      v[i + 2] = hi;
    }
  }
}

// One tile of NR lanes: the lanes src a depth at a time into dst (len depths, depth r at
// dst + NR r), less shift with Shifts 1, as (x - shift) - shift2 with Shifts 2; with Summed,
// Sums[l] continues its sum of the packed values of lane l in depth order. Where the lanes make whole vectors (W of 4
// or 8), W depths of W lanes are read at once and turned in registers. With Partial only the first have lanes are read
// (and summed); the others are packed as 0.
template <int W, int NR, int Shifts, bool Summed, bool Partial = false>
void PackTileT(const double* const* src, const double* shift, size_t len, double* dst, double* Sums, size_t have = NR,
               const double* shift2 = nullptr) {
  typedef typename TVec<W>::type vt;
  // Each lane's source is asked for this many depths (a few lines) ahead: the lanes are as
  // many separate streams, more than the processor follows on its own.
  constexpr int Ahead = 64;
  auto read = [&](int l) { return !Partial || static_cast<size_t>(l) < have; };
  double sums[NR];
  for (int l = 0; l < NR; ++l) sums[l] = Summed && read(l) ? Sums[l] : 0.0;
  size_t r = 0;
  if constexpr (NR % W == 0 && (W == 4 || W == 8)) {
    constexpr int G = NR / W;  // vectors of lanes
    vt acc[G];
    for (int g = 0; g < G; ++g) acc[g] = LoadV<W>(sums + g * W);
    for (; r + W <= len; r += W)
      for (int g = 0; g < G; ++g) {
        vt v[W];
#pragma GCC unroll 8
        for (int l = 0; l < W; ++l) {
          if (!read(g * W + l)) {
            v[l] = LoadV<W>(kZeros);
            continue;
          }
          v[l] = LoadV<W>(src[g * W + l] + r);
          __builtin_prefetch(src[g * W + l] + r + Ahead);
          if (Shifts >= 1) v[l] = v[l] - shift[g * W + l];
          if (Shifts == 2) v[l] = v[l] - shift2[g * W + l];
        }
        TransposeT<W>(v);
#pragma GCC unroll 8
        for (int j = 0; j < W; ++j) {
          StoreV<W>(dst + (r + j) * NR + g * W, v[j]);
          if (Summed) acc[g] += v[j];
        }
      }
    for (int g = 0; g < G; ++g) StoreV<W>(sums + g * W, acc[g]);
  }
  for (; r < len; ++r)
    for (int l = 0; l < NR; ++l) {
      const double d = !read(l)      ? 0.0
                       : Shifts == 2 ? (src[l][r] - shift[l]) - shift2[l]
                       : Shifts == 1 ? src[l][r] - shift[l]
                                     : src[l][r];
      dst[r * NR + l] = d;
      if (Summed) sums[l] += d;
    }
  if (Summed)
    for (int l = 0; l < NR; ++l)
      if (read(l)) Sums[l] = sums[l];
}

// One tile of Lanes lanes for the products: lane l at depth i from X[l * ld + i * step],
// for the first have lanes (the others 0) and len depths, into dst (depth i at
// dst + Lanes i). Lanes that run along the depths are turned in registers; lanes that lie
// side by side are copied a depth at a time.
template <int W, int Lanes>
void PackLanesT(const double* X, size_t ld, size_t step, size_t len, size_t have, double* dst) {
  if (have == Lanes && step == 1) {
    const double* src[Lanes];
    for (int l = 0; l < Lanes; ++l) src[l] = X + l * ld;
    PackTileT<W, Lanes, 0, false>(src, nullptr, len, dst, nullptr);
    return;
  }
  for (size_t i = 0; i < len; ++i, dst += Lanes) {
    const double* x = X + i * step;
    if (have == Lanes && ld == 1) {
      __builtin_memcpy(dst, x, Lanes * sizeof(double));
      continue;
    }
    size_t l = 0;
    for (; l < have; ++l) dst[l] = x[l * ld];
    for (; l < Lanes; ++l) dst[l] = 0.0;
  }
}

// Packs rows r0 .. r0 + mb - 1 of op(A) (cell (r, i) at A[r * ars + i * acs]) over the
// depths k0 .. k0 + kb - 1 into tiles of MR rows at ap, row q of tile u at step i in
// ap[u * MR * kb + MR * i + q]; rows past mb are 0.
template <int W, int MR>
void PackRowsT(const double* A, size_t ars, size_t acs, int32_t r0, int32_t mb, int32_t k0, int32_t kb, double* ap) {
  for (int32_t u = 0; MR * u < mb; ++u) {
    const int32_t have = MinI(MR, mb - MR * u);
    PackLanesT<W, MR>(A + static_cast<size_t>(r0 + MR * u) * ars + static_cast<size_t>(k0) * acs, ars, acs,
                      static_cast<size_t>(kb), static_cast<size_t>(have), ap + static_cast<size_t>(u) * MR * kb);
  }
}

// Asks for the lines of the mr x nr cells of a register tile at C ahead of their use.
inline void PrefetchTile(const double* C, size_t ldc, int32_t mr, int32_t nr) {
  for (int32_t q = 0; q < nr; ++q) {
    const double* col = C + static_cast<size_t>(q) * ldc;
    for (int32_t r = 0; r < mr; r += 8) __builtin_prefetch(col + r, 1);
    __builtin_prefetch(col + mr - 1, 1);
  }
}

// Visits the register tiles (u, t) of rowTiles x colTiles, u along the rows of C and t
// along its columns, each with the tile that comes next (u2, t2; t2 = colTiles after the
// last). With Group, the tiles of columns go by groups whose packed columns (TileDoubles
// each) fill half the second-level cache: each tile of rows meets every tile of columns of
// a group in turn, so that its rows stay in the first-level cache and only the columns'
// values (4 of the 16 that a step of AVX2's tile reads) come from the second. Otherwise
// each tile of columns meets every tile of rows in turn.
template <bool Group, typename F>
inline void WalkTiles(int32_t rowTiles, int32_t colTiles, int32_t TileDoubles, F&& visit) {
  int32_t group = 1;
  if constexpr (Group) {
    const size_t fit = MachineSizes().Level2 / 2 / (static_cast<size_t>(TileDoubles) * sizeof(double));
    group = static_cast<int32_t>(fit < static_cast<size_t>(colTiles) ? (fit > 1 ? fit : 1) : colTiles);
  }
  for (int32_t g0 = 0; g0 < colTiles; g0 += group) {
    const int32_t g1 = MinI(colTiles, g0 + group);
    for (int32_t u = 0; u < rowTiles; ++u)
      for (int32_t t = g0; t < g1; ++t) {
        int32_t u2 = u, t2 = t + 1;
        if (t2 == g1) {
          t2 = g0;
          if (++u2 == rowTiles) u2 = 0, t2 = g1;
        }
        visit(u, t, u2, t2);
      }
  }
}

// C := op(A) op(B) as tiles.h describes it, through the register tiles of shape S; ap holds
// MC * KC doubles, bp ceil(p / NR) * NR * KC (KC and MC the PanelDepth and BlockRows of
// MachineSizes). With Add the sums continue from C; with Negate every term is subtracted
// (c -= a b). With S.PrefetchTiles each register tile asks for the next one's cells of C
// first.
template <TShape S>
void GemmT(int32_t m, int32_t p, int32_t k, const double* A, size_t ars, size_t acs, const double* B, size_t brs,
           size_t bcs, double* C, size_t ldc, double* ap, double* bp, bool Add, bool Negate) {
  constexpr int W = S.Width, NR = S.TileCols, RV = S.TileRowVectors, MR = RV * W;
  if (m == 0 || p == 0) return;
  if (k == 0) {
    if (!Add)
      for (int32_t c = 0; c < p; ++c) {
        double* col = C + static_cast<size_t>(c) * ldc;
        for (int32_t r = 0; r < m; ++r) col[r] = 0.0;
      }
    return;
  }
  const int32_t colTiles = (p + NR - 1) / NR;
  const int32_t KC = MachineSizes().PanelDepth, MC = MachineSizes().BlockRows;
  for (int32_t k0 = 0; k0 < k; k0 += KC) {
    const int32_t kb = MinI(KC, k - k0);
    const size_t packedB = static_cast<size_t>(colTiles) * NR * static_cast<size_t>(kb) * sizeof(double);
    for (int32_t t = 0; t < colTiles; ++t)
      PackLanesT<W, NR>(B + static_cast<size_t>(k0) * brs + static_cast<size_t>(NR * t) * bcs, bcs, brs,
                        static_cast<size_t>(kb), static_cast<size_t>(MinI(NR, p - NR * t)),
                        bp + static_cast<size_t>(t) * NR * kb);
    for (int32_t r0 = 0; r0 < m; r0 += MC) {
      const int32_t mb = MinI(MC, m - r0);
      const int32_t rowTiles = (mb + MR - 1) / MR;
      PackRowsT<W, MR>(A, ars, acs, r0, mb, k0, kb, ap);
      // The first panel of depths starts the sums (the plain loop starts them from 0).
      const bool fresh = !Add && k0 == 0;
      const auto visit = [&](int32_t u, int32_t t, int32_t u2, int32_t t2) {
        const double* at = ap + static_cast<size_t>(u) * MR * kb;
        const double* bt = bp + static_cast<size_t>(t) * NR * kb;
        double* ct = C + static_cast<size_t>(r0 + MR * u) + static_cast<size_t>(NR * t) * ldc;
        const int32_t mr = MinI(MR, mb - MR * u), nr = MinI(NR, p - NR * t);
        if constexpr (S.PrefetchTiles) {
          if (t2 < colTiles)
            PrefetchTile(C + static_cast<size_t>(r0 + MR * u2) + static_cast<size_t>(NR * t2) * ldc, ldc,
                         MinI(MR, mb - MR * u2), MinI(NR, p - NR * t2));
        }
        if (Negate)
          PackedMicroT<W, NR, RV, true, MR>(at, bt, kb, ct, ldc, mr, nr, fresh);
        else
          PackedMicroT<W, NR, RV, false, MR>(at, bt, kb, ct, ldc, mr, nr, fresh);
      };
      // Groups of columns only where one group holds them all: with more, the packed block
      // of rows and a group do not both stay in the second-level cache, and the tiles of
      // columns are taken one at a time instead (each stays in the first-level cache while
      // the rows stream from the second).
      if (S.GroupColumns && packedB <= MachineSizes().Level2 / 2)
        WalkTiles<true>(rowTiles, colTiles, NR * kb, visit);
      else
        WalkTiles<false>(rowTiles, colTiles, NR * kb, visit);
    }
  }
}

// GemmPackedT for A(r, i) at A[i * AS + r] with m = AS, a multiple of MR = RV W: the steps
// of A serve register tiles of RV vectors of rows as they lie.
template <int W, int NR, int RV, int AS, bool Group>
void GemmRowsT(int32_t m, int32_t p, int32_t k0, int32_t k1, const double* A, const double* P, size_t tileLen,
               double* C, size_t ldc, bool Negate, bool Fresh) {
  constexpr int MR = RV * W;
  static_assert(AS % MR == 0);
  const int32_t colTiles = (p + NR - 1) / NR, rowTiles = m / MR;
  const int32_t KC = MachineSizes().PanelDepth;
  for (int32_t s0 = k0; s0 < k1; s0 += KC) {
    const int32_t kb = MinI(KC, k1 - s0);
    WalkTiles<Group>(rowTiles, colTiles, NR * kb, [&](int32_t u, int32_t t, int32_t, int32_t) {
      const double* bt = P + static_cast<size_t>(t) * tileLen + static_cast<size_t>(NR) * static_cast<size_t>(s0);
      const double* at = A + static_cast<size_t>(s0) * AS + static_cast<size_t>(MR * u);
      double* ct = C + static_cast<size_t>(MR * u) + static_cast<size_t>(NR * t) * ldc;
      const int32_t nr = MinI(NR, p - NR * t);
      if (Negate)
        PackedMicroT<W, NR, RV, true, AS>(at, bt, kb, ct, ldc, MR, nr, Fresh && s0 == k0);
      else
        PackedMicroT<W, NR, RV, false, AS>(at, bt, kb, ct, ldc, MR, nr, Fresh && s0 == k0);
    });
  }
}

// The in-place rows of AS to a step on the tallest tile of at most RV vectors of rows that
// divides them (two vectors at least; false when none does).
template <int W, int NR, int RV, int AS, bool Group>
bool GemmRowsAnyT(int32_t m, int32_t p, int32_t k0, int32_t k1, const double* A, const double* P, size_t tileLen,
                  double* C, size_t ldc, bool Negate, bool Fresh) {
  if constexpr (AS % (RV * W) == 0) {
    GemmRowsT<W, NR, RV, AS, Group>(m, p, k0, k1, A, P, tileLen, C, ldc, Negate, Fresh);
    return true;
  } else if constexpr (RV > 2) {
    return GemmRowsAnyT<W, NR, RV - 1, AS, Group>(m, p, k0, k1, A, P, tileLen, C, ldc, Negate, Fresh);
  } else {
    return false;
  }
}

// C (m x p, leading dimension ldc) continues its sums over i = k0 .. k1 - 1 of
// A(r, i) B(i, c), B packed over its whole depth by CrossPack (tile t at P + t * NR * len,
// row i at NR * i), so that one pack serves any range of depths. Negate subtracts every
// term (c -= a b). With Fresh the sums start from 0 instead (C need not be set). ap holds
// MC * KC doubles.
template <int W, int NR, int RV, bool Group>
void GemmPackedT(int32_t m, int32_t p, int32_t k0, int32_t k1, const double* A, size_t ars, size_t acs, const double* P,
                 int32_t len, double* C, size_t ldc, double* ap, bool Negate, bool Fresh) {
  constexpr int MR = RV * W;
  if (m <= 0 || p <= 0) return;
  if (k1 <= k0) {
    if (Fresh)
      for (int32_t c = 0; c < p; ++c)
        for (int32_t r = 0; r < m; ++r) C[static_cast<size_t>(r) + static_cast<size_t>(c) * ldc] = 0.0;
    return;
  }
  const size_t tileLen = static_cast<size_t>(NR) * static_cast<size_t>(len);
  const int32_t colTiles = (p + NR - 1) / NR;
  // Rows of A that lie side by side, 16, 32, 48, 64 or 96 to a step, are read where they are.
  if (ars == 1 && static_cast<size_t>(m) == acs) {
    const auto inPlace = [&]<int AS>() {
      return GemmRowsAnyT<W, NR, RV, AS, Group>(m, p, k0, k1, A, P, tileLen, C, ldc, Negate, Fresh);
    };
    if (m == 16 && inPlace.template operator()<16>()) return;
    if (m == 32 && inPlace.template operator()<32>()) return;
    if (m == 48 && inPlace.template operator()<48>()) return;
    if (m == 64 && inPlace.template operator()<64>()) return;
    if (m == 96 && inPlace.template operator()<96>()) return;
  }
  const int32_t KC = MachineSizes().PanelDepth, MC = MachineSizes().BlockRows;
  for (int32_t s0 = k0; s0 < k1; s0 += KC) {
    const int32_t kb = MinI(KC, k1 - s0);
    for (int32_t r0 = 0; r0 < m; r0 += MC) {
      const int32_t mb = MinI(MC, m - r0);
      const int32_t rowTiles = (mb + MR - 1) / MR;
      PackRowsT<W, MR>(A, ars, acs, r0, mb, s0, kb, ap);
      WalkTiles<Group>(rowTiles, colTiles, NR * kb, [&](int32_t u, int32_t t, int32_t, int32_t) {
        const double* bt = P + static_cast<size_t>(t) * tileLen + static_cast<size_t>(NR) * static_cast<size_t>(s0);
        const double* at = ap + static_cast<size_t>(u) * MR * kb;
        double* ct = C + static_cast<size_t>(r0 + MR * u) + static_cast<size_t>(NR * t) * ldc;
        const int32_t mr = MinI(MR, mb - MR * u), nr = MinI(NR, p - NR * t);
        if (Negate)
          PackedMicroT<W, NR, RV, true, MR>(at, bt, kb, ct, ldc, mr, nr, Fresh && s0 == k0);
        else
          PackedMicroT<W, NR, RV, false, MR>(at, bt, kb, ct, ldc, mr, nr, Fresh && s0 == k0);
      });
    }
  }
}

// CrossPack (tiles.h): tiles t0 .. t1 - 1 of NR columns each.
template <int W, int NR>
void CrossPackT(const double* X, size_t ldx, size_t len, size_t n, size_t t0, size_t t1, double* P, const double* Shift,
                double* Sums, const double* Shift2) {
  const double* src[NR];
  double shift[NR], shift2[NR];
  for (size_t t = t0; t < t1; ++t) {
    double* dst = P + t * NR * len;
    const size_t at = t * NR;
    const size_t have = at < n ? (n - at < NR ? n - at : NR) : 0;
    for (size_t l = 0; l < have; ++l) {
      src[l] = X + (at + l) * ldx;
      shift[l] = Shift ? Shift[at + l] : 0.0;
      shift2[l] = Shift2 ? Shift2[at + l] : 0.0;
    }
    double* sums = Sums ? Sums + at : nullptr;
    // A tile past the last column, or the last one in part, packs its missing lanes as 0.
    auto pack = [&]<bool Partial>() {
      if (Shift && Shift2)
        sums ? PackTileT<W, NR, 2, true, Partial>(src, shift, len, dst, sums, have, shift2)
             : PackTileT<W, NR, 2, false, Partial>(src, shift, len, dst, sums, have, shift2);
      else if (Shift)
        sums ? PackTileT<W, NR, 1, true, Partial>(src, shift, len, dst, sums, have)
             : PackTileT<W, NR, 1, false, Partial>(src, shift, len, dst, sums, have);
      else
        sums ? PackTileT<W, NR, 0, true, Partial>(src, shift, len, dst, sums, have)
             : PackTileT<W, NR, 0, false, Partial>(src, shift, len, dst, sums, have);
    };
    have == NR ? pack.template operator()<false>() : pack.template operator()<true>();
  }
}

// The cross products of Square from columns packed once (tiles.h, CrossPack): P holds
// tile t (columns NR t .. NR t + NR - 1) at P + t * NR * len, row i of it at NR * i.
// C (count x (j1 - j0), leading dimension count) continues its sums over the rows
// k0 .. k1 - 1: cell (r, j) the dot product of columns c0 + r and j0 + j; with Fresh the
// sums start from 0 instead. Only the cells of columns on or right of the diagonal are
// formed (register tiles wholly below it are skipped). c0 is a multiple of MR and NR, j0 of
// NR.
template <int W, int NR, int RV, bool Group>
void CrossT(const double* P, int32_t len, int32_t j0, int32_t j1, int32_t c0, int32_t count, int32_t k0, int32_t k1,
            double* C, bool Fresh) {
  constexpr int MR = RV * W;
  const size_t ldc = static_cast<size_t>(count);
  const size_t tileLen = static_cast<size_t>(NR) * static_cast<size_t>(len);
  const int32_t rowTiles = (count + MR - 1) / MR;
  const int32_t t0 = j0 / NR, t1 = (j1 + NR - 1) / NR;
  const int32_t KC = MachineSizes().PanelDepth;
  for (int32_t s0 = k0; s0 < k1; s0 += KC) {
    const int32_t kb = MinI(KC, k1 - s0);
    WalkTiles<Group>(rowTiles, t1 - t0, NR * kb, [&](int32_t u, int32_t tt, int32_t, int32_t) {
      const int32_t t = t0 + tt;
      const int32_t r = c0 + MR * u;    // first column of the row tile
      if (r > NR * t + NR - 1) return;  // the tile lies below the diagonal
      const double* bt = P + static_cast<size_t>(t) * tileLen + static_cast<size_t>(NR) * static_cast<size_t>(s0);
      // The vectors of rows past the last one are not read (MicroT narrows the tile), and
      // may lie past the pack: they are not formed.
      const double* av[RV] = {};
      for (int v = 0; v < RV && r + v * W < c0 + count; ++v) {
        const int32_t rv = r + v * W;
        av[v] = P + static_cast<size_t>(rv / NR) * tileLen + static_cast<size_t>(rv % NR) +
                static_cast<size_t>(NR) * static_cast<size_t>(s0);
      }
      double* ct = C + static_cast<size_t>(MR * u) + static_cast<size_t>(NR * t - j0) * ldc;
      MicroT<W, NR, RV, false, NR>(av, bt, kb, ct, ldc, MinI(MR, count - MR * u), MinI(NR, j1 - NR * t),
                                   Fresh && s0 == k0);
    });
  }
}

// C[i] := C[i] / Norm, W cells per division (each lane rounds as the scalar division).
template <int W>
void CrossDivideT(double* C, size_t count, double Norm) {
  typedef typename TVec<W>::type vt;
  const vt d = LoadV<W>(kZeros) + Norm;
  size_t i = 0;
  for (; i + W <= count; i += W) StoreV<W>(C + i, LoadV<W>(C + i) / d);
  for (; i < count; ++i) C[i] = C[i] / Norm;
}

// acc[q] -= coef[k] * X[k * ldx + q] for k = k0 .. k1 - 1 in turn, q < width: V vectors of
// running sums stay in registers over the rows.
template <int W, int V>
void RowSubT(const double* coef, const double* X, size_t ldx, size_t k0, size_t k1, double* acc, size_t width) {
  typedef typename TVec<W>::type vt;
  size_t q = 0;
  for (; q + V * W <= width; q += V * W) {
    vt s[V];
#pragma GCC unroll 16
    for (int v = 0; v < V; ++v) s[v] = LoadV<W>(acc + q + v * W);
    for (size_t k = k0; k < k1; ++k) {
      const vt c = Splat<W>(coef[k]);
      const double* xk = X + k * ldx + q;
#pragma GCC unroll 16
      for (int v = 0; v < V; ++v) s[v] = TermV<W, true>(s[v], c, LoadV<W>(xk + v * W));
    }
#pragma GCC unroll 16
    for (int v = 0; v < V; ++v) StoreV<W>(acc + q + v * W, s[v]);
  }
  if (V >= 4)
    for (; q + (V / 2) * W <= width; q += (V / 2) * W) {
      vt s[V / 2];
#pragma GCC unroll 16
      for (int v = 0; v < V / 2; ++v) s[v] = LoadV<W>(acc + q + v * W);
      for (size_t k = k0; k < k1; ++k) {
        const vt c = Splat<W>(coef[k]);
        const double* xk = X + k * ldx + q;
#pragma GCC unroll 16
        for (int v = 0; v < V / 2; ++v) s[v] = TermV<W, true>(s[v], c, LoadV<W>(xk + v * W));
      }
#pragma GCC unroll 16
      for (int v = 0; v < V / 2; ++v) StoreV<W>(acc + q + v * W, s[v]);
    }
  for (; q + W <= width; q += W) {
    vt s = LoadV<W>(acc + q);
    for (size_t k = k0; k < k1; ++k) s = TermV<W, true>(s, Splat<W>(coef[k]), LoadV<W>(X + k * ldx + q));
    StoreV<W>(acc + q, s);
  }
  for (; q < width; ++q) {
    double s = acc[q];
    for (size_t k = k0; k < k1; ++k) s = TermS<W, true>(s, coef[k], X[k * ldx + q]);
    acc[q] = s;
  }
}

// The Cholesky factor's rows packed in tiles of NR rows (tiles.h, CholDots): tile t, from
// CholTileAt(NR, t) on, holds the first (t + 1) NR entries of its rows, row p keeping its
// entry of index k at P[CholTileAt(NR, p / NR) + k * NR + p % NR].
//
// C (cell (p, i) at C[(p - p0) + (i - c0) * ldc]) continues its sums over k = k0 .. k1 - 1
// of the products of the packed rows p and i, for p0 <= p < p1 and c0 <= i < c0 + count;
// register tiles that hold only cells with p < i are skipped. p0 is a multiple of W, c0 of
// NR. The register tiles are RV W rows by NR columns (RV as many as the registers hold:
// each broadcast value then serves more rows); the sums stay in registers over up to
// CholDepth terms.
constexpr int32_t CholDepth = 512;

template <int W, int NR, int RV>
void CholDotsT(const double* P, int32_t p0, int32_t p1, int32_t c0, int32_t count, int32_t k0, int32_t k1, double* C,
               size_t ldc, bool Fresh) {
  constexpr int MR = RV * W;
  for (int32_t s0 = k0; s0 < k1; s0 += CholDepth) {
    const int32_t kb = MinI(CholDepth, k1 - s0);
    const size_t at = static_cast<size_t>(NR) * static_cast<size_t>(s0);
    for (int32_t r = p0; r < p1; r += MR) {
      const int32_t mr = MinI(MR, p1 - r);
      const double* a[RV];
      for (int v = 0; v < RV; ++v) {
        const int32_t rv = r + v * W;
        a[v] = P + CholTileAt(NR, static_cast<size_t>(rv / NR)) + static_cast<size_t>(rv % NR) + at;
      }
      for (int32_t c = c0; c < c0 + count && c < r + mr; c += NR) {
        const double* b = P + CholTileAt(NR, static_cast<size_t>(c / NR)) + at;
        double* ct = C + static_cast<size_t>(r - p0) + static_cast<size_t>(c - c0) * ldc;
        MicroT<W, NR, RV, false, NR>(a, b, kb, ct, ldc, mr, MinI(NR, c0 + count - c), Fresh && s0 == k0);
      }
    }
  }
}

// CholColumnsT's columns for V vectors of rows from p (V W rows). Each column's sums wait on
// the divisions of the columns before it; the chains of V vectors side by side overlap.
template <int W, int NR, int V>
inline void CholColumnRowsT(const double* C, size_t ldc, const double* A, size_t lda, const double* Lik,
                            const double* Diag, int32_t g, int32_t p0, int32_t p, double* P, int32_t s0) {
  typedef typename TVec<W>::type vt;
  const size_t q = static_cast<size_t>(p - p0);
  double* dst[V];
  for (int v = 0; v < V; ++v) {
    const size_t r = static_cast<size_t>(p + v * W);
    dst[v] = P + CholTileAt(NR, r / NR) + static_cast<size_t>(s0) * NR + r % NR;
  }
  vt l[V][CholGroup];
#pragma GCC unroll 8
  for (int i = 0; i < CholGroup; ++i) {
    if (i >= g) break;
    vt dot[V];
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) dot[v] = LoadV<W>(C + q + static_cast<size_t>(v * W) + static_cast<size_t>(i) * ldc);
#pragma GCC unroll 8
    for (int k = 0; k < i; ++k) {
      const vt lik = Splat<W>(Lik[CholGroup * i + k]);
#pragma GCC unroll 4
      for (int v = 0; v < V; ++v) dot[v] = TermV<W>(dot[v], lik, l[v][k]);
    }
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) {
      l[v][i] = (LoadV<W>(A + q + static_cast<size_t>(v * W) + static_cast<size_t>(i) * lda) - dot[v]) / Diag[i];
      StoreV<W>(dst[v] + static_cast<size_t>(i) * NR, l[v][i]);
    }
  }
}

// Columns s0 .. s0 + g - 1 (g <= CholGroup) of the Cholesky factor for the rows p0 .. p1 - 1, a
// row in each vector lane: for i = 0 .. g - 1 in turn, dot := C[(p - p0) + i * ldc], then
// dot += Lik[CholGroup i + k] * L[p][s0 + k] for k = 0 .. i - 1, and L[p][s0 + i] := (A[(p - p0) +
// i * lda] - dot) / Diag[i], stored into the pack P (rows of NR as above). p0 is a multiple
// of NR.
template <int W, int NR>
void CholColumnsT(const double* C, size_t ldc, const double* A, size_t lda, const double* Lik, const double* Diag,
                  int32_t g, int32_t p0, int32_t p1, double* P, int32_t s0) {
  // The source's columns, each its own stream through the memory, are asked for this many
  // rows ahead.
  constexpr int32_t ahead = 64;
  int32_t p = p0;
  for (; p + 2 * W <= p1; p += 2 * W) {
    if (p + ahead + 2 * W <= p1)
      for (int i = 0; i < g; ++i)
        for (int32_t r = 0; r < 2 * W; r += 8)
          __builtin_prefetch(A + static_cast<size_t>(p - p0 + ahead + r) + static_cast<size_t>(i) * lda);
    CholColumnRowsT<W, NR, 2>(C, ldc, A, lda, Lik, Diag, g, p0, p, P, s0);
  }
  for (; p + W <= p1; p += W) CholColumnRowsT<W, NR, 1>(C, ldc, A, lda, Lik, Diag, g, p0, p, P, s0);
  for (; p < p1; ++p) {
    const size_t q = static_cast<size_t>(p - p0);
    double* dst =
        P + CholTileAt(NR, static_cast<size_t>(p / NR)) + static_cast<size_t>(s0) * NR + static_cast<size_t>(p % NR);
    double l[CholGroup];
    for (int i = 0; i < g; ++i) {
      double dot = C[q + static_cast<size_t>(i) * ldc];
      for (int k = 0; k < i; ++k) dot = TermS<W>(dot, Lik[CholGroup * i + k], l[k]);
      l[i] = (A[q + static_cast<size_t>(i) * lda] - dot) / Diag[i];
      dst[static_cast<size_t>(i) * NR] = l[i];
    }
  }
}

// The columns k0 .. k1 - 1 of the packed Cholesky factor (rows of NR as above) for the rows
// p0 .. p1 - 1, each row's entries side by side: Rows[p * ldr + k] := L[p][k] for
// k0 <= k < min(k1, p). A tile is read in the order it lies in; where its lanes make whole
// vectors, W of its columns left of its first row are turned in registers a row to a
// vector, stored past the caches with Stream (where the rows' vectors can be aligned).
template <int W, int NR>
void CholRowsT(const double* P, int32_t k0, int32_t k1, int32_t p0, int32_t p1, double* Rows, size_t ldr, bool Stream) {
  typedef typename TVec<W>::type vt;
  // The first column whose cells start a vector's worth of the memory, in every row.
  const int32_t lead = static_cast<int32_t>(((__UINTPTR_TYPE__)(Rows + k0) / sizeof(double)) % W);
  const int32_t aligned = k0 + (W - lead) % W;
  Stream = Stream && ldr % W == 0 && (__UINTPTR_TYPE__)Rows % sizeof(double) == 0;
  for (int32_t t = p0 / NR; t * NR < p1; ++t) {
    const int32_t r0 = t * NR;
    const double* tile = P + CholTileAt(NR, static_cast<size_t>(t));
    int32_t k = k0;
    if constexpr (NR == W && (W == 4 || W == 8)) {
      const int32_t ke = MinI(k1, r0);
      if (r0 >= p0 && r0 + NR <= p1 && ke - k0 >= 2 * W) {
        double* dst = Rows + static_cast<size_t>(r0) * ldr;
        if (Stream)
          for (; k < aligned; ++k)
#pragma GCC unroll 8
            for (int r = 0; r < W; ++r) dst[static_cast<size_t>(r) * ldr + k] = tile[static_cast<size_t>(k) * NR + r];
        for (; k + W <= ke; k += W) {
          vt v[W];
#pragma GCC unroll 8
          for (int l = 0; l < W; ++l) v[l] = LoadV<W>(tile + static_cast<size_t>(k + l) * NR);
          TransposeT<W>(v);
          if (Stream) {
#pragma GCC unroll 8
            for (int r = 0; r < W; ++r) StreamV<W>(dst + static_cast<size_t>(r) * ldr + k, v[r]);
          } else {
#pragma GCC unroll 8
            for (int r = 0; r < W; ++r) StoreV<W>(dst + static_cast<size_t>(r) * ldr + k, v[r]);
          }
        }
      }
    }
    for (int32_t p = r0 > p0 ? r0 : p0; p < r0 + NR && p < p1; ++p) {
      const double* src = tile + (p - r0);
      double* dst = Rows + static_cast<size_t>(p) * ldr;
      for (int32_t j = k, je = MinI(k1, p); j < je; ++j) dst[j] = src[static_cast<size_t>(j) * NR];
    }
  }
#if defined(__x86_64__) || defined(__i386__)
  if (Stream) _mm_sfence();
#endif
}

// One plane operation of PlaneRun (tiles.h) on a vector or a scalar: the lanes are
// different pixels, and the comparisons pick exactly what the scalar test picks (a NaN
// never replaces, and never is replaced).
template <TPlaneOp Op, typename T>
inline void PlaneOpT(T x, T& a, T& b, T& c) {
  if constexpr (Op == TPlaneOp::Sum) {
    a += x;
  } else if constexpr (Op == TPlaneOp::Max) {
    a = x > a ? x : a;
  } else if constexpr (Op == TPlaneOp::Min) {
    a = x < a ? x : a;
  } else {
    const T d = x - a;
    b += d;
    c += d * d;
  }
}

// PlaneRun: up to four planes per sweep over the pixels, two vectors of pixels at a time,
// so that the running values make one trip through registers for four values each.
template <int W, TPlaneOp Op>
void PlaneRunT(const double* const* Planes, size_t Count, size_t n, double* A, double* B, double* C) {
  typedef typename TVec<W>::type vt;
  for (size_t p0 = 0; p0 < Count; p0 += 4) {
    const size_t np = Count - p0 < 4 ? Count - p0 : 4;
    const double* const* pl = Planes + p0;
    size_t i = 0;
    for (; i + 2 * W <= n; i += 2 * W) {
      vt a0 = LoadV<W>(A + i), a1 = LoadV<W>(A + i + W);
      vt b0 = a0, b1 = a1, c0 = a0, c1 = a1;
      if (Op == TPlaneOp::Shifted) {
        b0 = LoadV<W>(B + i);
        b1 = LoadV<W>(B + i + W);
        c0 = LoadV<W>(C + i);
        c1 = LoadV<W>(C + i + W);
      }
      for (size_t k = 0; k < np; ++k) {
        PlaneOpT<Op>(LoadV<W>(pl[k] + i), a0, b0, c0);
        PlaneOpT<Op>(LoadV<W>(pl[k] + i + W), a1, b1, c1);
      }
      if (Op == TPlaneOp::Shifted) {
        StoreV<W>(B + i, b0);
        StoreV<W>(B + i + W, b1);
        StoreV<W>(C + i, c0);
        StoreV<W>(C + i + W, c1);
      } else {
        StoreV<W>(A + i, a0);
        StoreV<W>(A + i + W, a1);
      }
    }
    for (; i < n; ++i) {
      const bool shifted = Op == TPlaneOp::Shifted;
      double a = A[i], b = shifted ? B[i] : 0.0, c = shifted ? C[i] : 0.0;
      for (size_t k = 0; k < np; ++k) PlaneOpT<Op>(pl[k][i], a, b, c);
      if (Op == TPlaneOp::Shifted) {
        B[i] = b;
        C[i] = c;
      } else {
        A[i] = a;
      }
    }
  }
}

template <int W>
void PlaneRunAnyT(TPlaneOp Op, const double* const* Planes, size_t Count, size_t n, double* A, double* B, double* C) {
  switch (Op) {
    case TPlaneOp::Sum:
      PlaneRunT<W, TPlaneOp::Sum>(Planes, Count, n, A, B, C);
      break;
    case TPlaneOp::Max:
      PlaneRunT<W, TPlaneOp::Max>(Planes, Count, n, A, B, C);
      break;
    case TPlaneOp::Min:
      PlaneRunT<W, TPlaneOp::Min>(Planes, Count, n, A, B, C);
      break;
    case TPlaneOp::Shifted:
      PlaneRunT<W, TPlaneOp::Shifted>(Planes, Count, n, A, B, C);
      break;
  }
}

// ---- The LU decomposition's kernels ----

// The bits of a vector of W doubles.
template <int W>
struct TBitsVec {
  typedef unsigned long long type __attribute__((vector_size(W * sizeof(double))));
};

// LuPivot (tiles.h): each lane keeps the last row of its own largest value (a value ties
// or beats the lane's best so far, as the scalar search compares), then the lanes meet:
// the largest value, and of the lanes that hold it the latest row. The values are only
// compared, never rounded, so the row is the scalar search's.
template <int W>
size_t LuPivotT(const double* x, const double* scale, size_t count) {
  typedef typename TVec<W>::type vt;
  typedef typename TBitsVec<W>::type it;
  const it absMask = it{} + 0x7fffffffffffffffULL;
  // Two sets of lanes in turn, so that the comparisons of one vector need not wait for
  // those of the one before (the pivot searches took half as long).
  vt best[2], at[2], idx = LoadV<W>(kZeros);
  for (int l = 0; l < W; ++l) idx[l] = l;
  for (int h = 0; h < 2; ++h) {
    best[h] = LoadV<W>(kZeros);
    at[h] = best[h] - 1.0;
  }
  const auto step = [&](int h, size_t i, vt rows) {
    const vt v = LoadV<W>(scale + i) * (vt)((it)LoadV<W>(x + i) & absMask);
    const auto take = v >= best[h];
    best[h] = take ? v : best[h];
    at[h] = take ? rows : at[h];
  };
  size_t i = 0;
  for (; i + 2 * W <= count; i += 2 * W, idx += 2 * W) {
    step(0, i, idx);
    step(1, i + W, idx + W);
  }
  if (i + W <= count) {
    step(0, i, idx);
    i += W;
  }
  double big = 0, row = -1;
  for (int h = 0; h < 2; ++h)
    for (int l = 0; l < W; ++l)
      if (best[h][l] > big || (best[h][l] == big && at[h][l] > row)) {
        big = best[h][l];
        row = at[h][l];
      }
  for (; i < count; ++i) {
    const double v = scale[i] * __builtin_fabs(x[i]);
    if (v >= big) {
      big = v;
      row = static_cast<double>(i);
    }
  }
  return row < 0 ? count : static_cast<size_t>(row);
}

// LuScaleColumn (tiles.h): the column's magnitudes into Big, and its exponents checked for
// all bits set (adding one to them carries into the sign bit only then).
template <int W>
bool LuScaleColumnT(const double* col, size_t count, double* Big) {
  typedef typename TVec<W>::type vt;
  typedef typename TBitsVec<W>::type it;
  const it absMask = it{} + 0x7fffffffffffffffULL, expMask = it{} + 0x7ff0000000000000ULL,
           expOne = it{} + 0x0010000000000000ULL;
  it carry = it{};
  size_t r = 0;
  for (; r + W <= count; r += W) {
    const vt v = LoadV<W>(col + r);
    const it bits = (it)v & absMask;
    carry |= (bits & expMask) + expOne;
    const vt x = (vt)bits, b = LoadV<W>(Big + r);
    StoreV<W>(Big + r, x > b ? x : b);
  }
  unsigned long long tail = 0;
  for (; r < count; ++r) {
    const double x = __builtin_fabs(col[r]);
    unsigned long long bits;
    __builtin_memcpy(&bits, &x, sizeof bits);
    tail |= (bits & 0x7ff0000000000000ULL) + 0x0010000000000000ULL;
    Big[r] = x > Big[r] ? x : Big[r];
  }
  for (int l = 0; l < W; ++l) tail |= carry[l];
  return (tail >> 63) == 0;
}

// LuPackL (tiles.h): the rows of L in tiles of MR rows over the panel's depth, as the
// products pack them.
template <int W, int MR>
void LuPackLT(const double* A, size_t lda, int32_t m, int32_t w, double* ap) {
  if (m > 0 && w > 0) PackRowsT<W, MR>(A, 1, lda, 0, m, 0, w, ap);
}

// LuUpdate (tiles.h): the block's columns of U packed, then every register tile of C down
// each tile of columns in turn, each taking the panel's terms in ascending order. (The
// panel's few steps keep the tiles of C going down their columns: taken across by groups,
// as the products take theirs, they came slower.)
template <int W, int NR, int RV>
void LuUpdateT(const double* ap, int32_t m, int32_t w, const double* B, size_t ldb, int32_t p, double* C, size_t ldc,
               double* bp) {
  constexpr int MR = RV * W;
  if (m <= 0 || p <= 0 || w <= 0) return;
  const int32_t colTiles = (p + NR - 1) / NR, rowTiles = (m + MR - 1) / MR;
  const size_t wd = static_cast<size_t>(w);
  for (int32_t t = 0; t < colTiles; ++t)
    PackLanesT<W, NR>(B + static_cast<size_t>(NR * t), 1, ldb, wd, static_cast<size_t>(MinI(NR, p - NR * t)),
                      bp + static_cast<size_t>(t) * NR * wd);
  for (int32_t t = 0; t < colTiles; ++t) {
    const double* bt = bp + static_cast<size_t>(t) * NR * wd;
    const int32_t nr = MinI(NR, p - NR * t);
    for (int32_t u = 0; u < rowTiles; ++u)
      PackedMicroT<W, NR, RV, true, MR>(ap + static_cast<size_t>(u) * MR * wd, bt, w,
                                        C + static_cast<size_t>(MR * u) + static_cast<size_t>(NR * t) * ldc, ldc,
                                        MinI(MR, m - MR * u), nr);
  }
}

// The table of the set of shape S.
template <TShape S>
constexpr TKernels MakeKernels() {
  constexpr int W = S.Width, NR = S.TileCols;
  return {S,
          &GemmT<S>,
          &GemmPackedT<W, NR, S.TileRowVectors, S.GroupColumns>,
          &RowSubT<W, S.RowVectors>,
          &CholDotsT<W, NR, S.CholRowVectors>,
          &CholColumnsT<W, NR>,
          &CholRowsT<W, NR>,
          &CrossPackT<W, NR>,
          &CrossT<W, NR, S.TileRowVectors, S.GroupColumns>,
          &CrossDivideT<W>,
          &PlaneRunAnyT<W>,
          &LuPivotT<W>,
          &LuScaleColumnT<W>,
          &LuPackLT<W, S.TileRows()>,
          &LuUpdateT<W, NR, S.TileRowVectors>};
}

}  // namespace
}  // namespace qelnumerics_internal::tiles

#endif
