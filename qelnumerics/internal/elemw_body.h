// The element-wise kernels behind qelnumerics/internal/elemw.h, written once over the vector
// width W of an instruction set (MakeElemKernels at the end builds the set's table). Each
// tiles_*.cpp includes this file after tiles_body.h, whose vector helpers it uses, with the
// set's instructions switched on: nothing here may use the standard library.
//
// The lanes of a vector hold different cells, and every lane rounds each operation as the
// scalar code does, so the bits are the same on every set; the distance sums' squares and
// products alone are terms of the set's kind, like the dense kernels' (fused where the set
// fuses), so that they are the same on every set of one kind.
#ifndef QEL_ELEMW_BODY_INCLUDED
#define QEL_ELEMW_BODY_INCLUDED

namespace qelnumerics_internal::tiles {
namespace {

// Cells before the first one of c that starts a cache line (at most n): a vector stored
// across two lines costs two stores, which shows at AVX-512's width.
inline size_t HeadCells(const double* c, size_t n) {
  const size_t head = ((64 - (reinterpret_cast<unsigned long>(c) & 63)) & 63) / sizeof(double);
  return head < n ? head : n;
}

// The W x W block v (v[l] holding W rows of column l) turned so that v[j] holds row j.
template <int W>
inline void TurnT(typename TVec<W>::type* v) {
  if constexpr (W == 2) {
    const typename TVec<W>::type lo = __builtin_shufflevector(v[0], v[1], 0, 2);
    const typename TVec<W>::type hi = __builtin_shufflevector(v[0], v[1], 1, 3);
    v[0] = lo;
    v[1] = hi;
  } else {
    TransposeT<W>(v);
  }
}

// c := a op b (Op 0 +, 1 -, 2 *), four vectors a step; c may be a or b (each step reads
// its cells before it writes them).
template <int Op, typename T>
inline T BinaryOp(T x, T y) {
  if constexpr (Op == 0)
    return x + y;
  else if constexpr (Op == 1)
    return x - y;
  else
    return x * y;
}

template <int W, int Op>
void BinaryT(const double* a, const double* b, double* c, size_t n) {
  typedef typename TVec<W>::type vt;
  size_t i = 0;
  for (const size_t head = HeadCells(c, n); i < head; ++i) c[i] = BinaryOp<Op>(a[i], b[i]);
  for (; i + 4 * W <= n; i += 4 * W) {
    vt r[4];
    for (int u = 0; u < 4; ++u) r[u] = BinaryOp<Op>(LoadV<W>(a + i + u * W), LoadV<W>(b + i + u * W));
    for (int u = 0; u < 4; ++u) StoreV<W>(c + i + u * W, r[u]);
  }
  for (; i + W <= n; i += W) StoreV<W>(c + i, BinaryOp<Op>(LoadV<W>(a + i), LoadV<W>(b + i)));
  for (; i < n; ++i) c[i] = BinaryOp<Op>(a[i], b[i]);
}

// c := k a (Op 2) or a + k (Op 0).
template <int W, int Op>
void ScalarT(const double* a, double k, double* c, size_t n) {
  typedef typename TVec<W>::type vt;
  const vt kv = Splat<W>(k);
  auto op = [](auto v, auto s) { return Op == 2 ? s * v : v + s; };
  size_t i = 0;
  for (const size_t head = HeadCells(c, n); i < head; ++i) c[i] = op(a[i], k);
  for (; i + 4 * W <= n; i += 4 * W) {
    vt r[4];
    for (int u = 0; u < 4; ++u) r[u] = op(LoadV<W>(a + i + u * W), kv);
    for (int u = 0; u < 4; ++u) StoreV<W>(c + i + u * W, r[u]);
  }
  for (; i + W <= n; i += W) StoreV<W>(c + i, op(LoadV<W>(a + i), kv));
  for (; i < n; ++i) c[i] = op(a[i], k);
}

// Extremes in four vectors of lanes, merged by the same strict comparisons.
template <int W>
void MinMaxT(const double* p, size_t n, double& Lo, double& Hi) {
  typedef typename TVec<W>::type vt;
  constexpr int U = 4;
  double l = Lo, h = Hi;
  if (n < 2 * W) {
    for (size_t j = 0; j < n; ++j) {
      l = p[j] < l ? p[j] : l;
      h = p[j] > h ? p[j] : h;
    }
    Lo = l;
    Hi = h;
    return;
  }
  vt lo[U], hi[U];
  for (int u = 0; u < U; ++u) {
    lo[u] = Splat<W>(Lo);
    hi[u] = Splat<W>(Hi);
  }
  size_t j = 0;
  for (; j + U * W <= n; j += U * W)
    for (int u = 0; u < U; ++u) {
      const vt x = LoadV<W>(p + j + u * W);
      lo[u] = x < lo[u] ? x : lo[u];
      hi[u] = x > hi[u] ? x : hi[u];
    }
  for (; j + W <= n; j += W) {
    const vt x = LoadV<W>(p + j);
    lo[0] = x < lo[0] ? x : lo[0];
    hi[0] = x > hi[0] ? x : hi[0];
  }
  for (; j < n; ++j) {
    l = p[j] < l ? p[j] : l;
    h = p[j] > h ? p[j] : h;
  }
  for (int u = 1; u < U; ++u) {
    lo[0] = lo[u] < lo[0] ? lo[u] : lo[0];
    hi[0] = hi[u] > hi[0] ? hi[u] : hi[0];
  }
  for (int k = 0; k < W; ++k) {
    l = lo[0][k] < l ? lo[0][k] : l;
    h = hi[0][k] > h ? hi[0][k] : h;
  }
  Lo = l;
  Hi = h;
}

// The sums of one group of G columns cols[0 .. G) (G a multiple of W) into s[0 .. G): each
// vector of W rows of W columns is turned in registers, so that a vector of sums takes the
// columns' next rows one addition at a time.
template <int W, int G, bool Shifted>
inline void GroupSumsT(const double* const* cols, size_t len, const double* shift, double* s) {
  typedef typename TVec<W>::type vt;
  constexpr int B = G / W;
  // Each column is asked for this many rows (a few lines) ahead: the columns are as many
  // streams, more than the processor follows on its own.
  constexpr int Ahead = 64;
  vt acc[B];
  for (int b = 0; b < B; ++b) acc[b] = LoadV<W>(kZeros);
  size_t r = 0;
  if constexpr (W == 8 && G == 8) {
    // Each 512-bit vector is loaded as two halves of four rows, one column each (a load
    // fills the upper half without a shuffle), the halves are turned 2 x 2 within 128-bit
    // lanes and the lanes gathered by one 128-bit shuffle. That shuffle leaves the columns
    // in the lanes in the order 0 1 4 5 2 3 6 7, so the halves are loaded in that order
    // (it is its own inverse) and the lanes come out as the columns.
    constexpr int Order[8] = {0, 1, 4, 5, 2, 3, 6, 7};
    typedef double v4 __attribute__((vector_size(4 * sizeof(double))));
    const double* q[8];
    for (int l = 0; l < 8; ++l) q[l] = cols[Order[l]];
    const vt sv = Shifted ? LoadV<W>(shift) : LoadV<W>(kZeros);
    for (; r + 8 <= len; r += 8) {
      for (int l = 0; l < 8; ++l) __builtin_prefetch(q[l] + r + 2 * Ahead);
      vt row[8];
      for (int h = 0; h < 2; ++h) {
        vt t[4];
        for (int l = 0; l < 4; ++l) {
          v4 lo, hi;
          __builtin_memcpy(&lo, q[l] + r + 4 * h, sizeof lo);
          __builtin_memcpy(&hi, q[l + 4] + r + 4 * h, sizeof hi);
          t[l] = __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
        }
        const vt s0 = __builtin_shufflevector(t[0], t[1], 0, 8, 2, 10, 4, 12, 6, 14);
        const vt s1 = __builtin_shufflevector(t[0], t[1], 1, 9, 3, 11, 5, 13, 7, 15);
        const vt s2 = __builtin_shufflevector(t[2], t[3], 0, 8, 2, 10, 4, 12, 6, 14);
        const vt s3 = __builtin_shufflevector(t[2], t[3], 1, 9, 3, 11, 5, 13, 7, 15);
        row[4 * h + 0] = __builtin_shufflevector(s0, s2, 0, 1, 4, 5, 8, 9, 12, 13);
        row[4 * h + 1] = __builtin_shufflevector(s1, s3, 0, 1, 4, 5, 8, 9, 12, 13);
        row[4 * h + 2] = __builtin_shufflevector(s0, s2, 2, 3, 6, 7, 10, 11, 14, 15);
        row[4 * h + 3] = __builtin_shufflevector(s1, s3, 2, 3, 6, 7, 10, 11, 14, 15);
      }
      for (int k = 0; k < 8; ++k) acc[0] += Shifted ? row[k] - sv : row[k];
    }
  }
  for (; r + W <= len; r += W)
    for (int b = 0; b < B; ++b) {
      vt v[W];
      for (int l = 0; l < W; ++l) {
        v[l] = LoadV<W>(cols[b * W + l] + r);
        __builtin_prefetch(cols[b * W + l] + r + Ahead);
        if (Shifted) v[l] = v[l] - shift[b * W + l];
      }
      TurnT<W>(v);
      for (int k = 0; k < W; ++k) acc[b] += v[k];
    }
  for (int b = 0; b < B; ++b) StoreV<W>(s + b * W, acc[b]);
  for (; r < len; ++r)
    for (int l = 0; l < G; ++l) s[l] += Shifted ? cols[l][r] - shift[l] : cols[l][r];
}

// Columns c .. c + G K - 1, K = (m - c) / G, in K groups of G. Group j takes the columns j,
// K + j, 2 K + j, ...: where the columns lie one after another in memory, as those of one
// block or of arrays allocated in turn do, each lane then runs on from one column into the
// next one's cells, G streams through the memory in all, where groups of neighbouring
// columns would start G new streams every group. Returns c + G K.
template <int W, int G, bool Shifted>
size_t ColumnSumsByT(const double* const* Cols, size_t len, size_t c, size_t m, double* Sums, const double* Shift) {
  const size_t K = (m - c) / G;
  for (size_t j = 0; j < K; ++j) {
    const double* cols[G];
    double shift[G], s[G];
    for (int l = 0; l < G; ++l) {
      cols[l] = Cols[c + l * K + j];
      shift[l] = Shifted ? Shift[c + l * K + j] : 0.0;
    }
    GroupSumsT<W, G, Shifted>(cols, len, shift, s);
    for (int l = 0; l < G; ++l) Sums[c + l * K + j] = s[l];
  }
  return c + G * K;
}

template <int W, bool Shifted>
void ColumnSumsOfT(const double* const* Cols, size_t len, size_t m, double* Sums, const double* Shift) {
  size_t c = 0;
  // With AVX-512 one group of eight: its turn keeps pace with a chain of additions a row,
  // and more groups side by side, more streams, read data from beyond the caches slower.
  if constexpr (W != 8) c = ColumnSumsByT<W, 16, Shifted>(Cols, len, c, m, Sums, Shift);
  c = ColumnSumsByT<W, 8, Shifted>(Cols, len, c, m, Sums, Shift);
  // The last few columns side by side in scalars.
  const size_t rest = m - c;
  double s[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (size_t r = 0; r < len; ++r)
    for (size_t l = 0; l < rest; ++l) s[l] += Shifted ? Cols[c + l][r] - Shift[c + l] : Cols[c + l][r];
  for (size_t l = 0; l < rest; ++l) Sums[c + l] = s[l];
}

template <int W>
void ColumnSumsT(const double* const* Cols, size_t len, size_t m, double* Sums, const double* Shift) {
  if (Shift)
    ColumnSumsOfT<W, true>(Cols, len, m, Sums, Shift);
  else
    ColumnSumsOfT<W, false>(Cols, len, m, Sums, Shift);
}

// Up to eight columns a pass over Acc, each asked for a few lines ahead: the columns are
// as many streams, more than the processor follows on its own from their starts.
template <int W>
void AddColumnsT(double* Acc, const double* const* Cols, size_t k, size_t n) {
  typedef typename TVec<W>::type vt;
  constexpr size_t G = 8, Ahead = 48;
  for (size_t c = 0; c < k; c += G) {
    const size_t g = k - c < G ? k - c : G;
    const double* const* cols = Cols + c;
    size_t i = 0;
    for (const size_t head = HeadCells(Acc, n); i < head; ++i) {
      double a = Acc[i];
      for (size_t l = 0; l < g; ++l) a += cols[l][i];
      Acc[i] = a;
    }
    for (; i + 2 * W <= n; i += 2 * W) {
      vt a0 = LoadV<W>(Acc + i), a1 = LoadV<W>(Acc + i + W);
      for (size_t l = 0; l < g; ++l) {
        for (size_t q = 0; q < 2 * W; q += 8) __builtin_prefetch(cols[l] + i + q + Ahead);
        a0 += LoadV<W>(cols[l] + i);
        a1 += LoadV<W>(cols[l] + i + W);
      }
      StoreV<W>(Acc + i, a0);
      StoreV<W>(Acc + i + W, a1);
    }
    for (; i < n; ++i) {
      double a = Acc[i];
      for (size_t l = 0; l < g; ++l) a += cols[l][i];
      Acc[i] = a;
    }
  }
}

// Blocks of Block x Block cells, each turned W x W in registers; the cells of the edges
// that make no whole W x W block one at a time.
template <int W>
void TransposeMatT(const double* Src, size_t lds, size_t rows, size_t cols, double* Dst, size_t ldd) {
  typedef typename TVec<W>::type vt;
  constexpr size_t Block = 64;
  for (size_t c0 = 0; c0 < cols; c0 += Block) {
    const size_t c1 = c0 + Block < cols ? c0 + Block : cols;
    const size_t cw = c0 + (c1 - c0) / W * W;  // end of the whole vectors of columns
    for (size_t r0 = 0; r0 < rows; r0 += Block) {
      const size_t r1 = r0 + Block < rows ? r0 + Block : rows;
      const size_t rw = r0 + (r1 - r0) / W * W;
      for (size_t c = c0; c < cw; c += W) {
        for (size_t r = r0; r < rw; r += W) {
          vt v[W];
          for (int l = 0; l < W; ++l) v[l] = LoadV<W>(Src + r + (c + l) * lds);
          TurnT<W>(v);
          for (int j = 0; j < W; ++j) StoreV<W>(Dst + c + (r + j) * ldd, v[j]);
        }
        for (size_t r = rw; r < r1; ++r)
          for (int l = 0; l < W; ++l) Dst[c + l + r * ldd] = Src[r + (c + l) * lds];
      }
      for (size_t c = cw; c < c1; ++c)
        for (size_t r = r0; r < r1; ++r) Dst[c + r * ldd] = Src[r + c * lds];
    }
  }
}

// |d| by its sign bit, as fabs forms it (NaNs included).
template <int W>
inline typename TVec<W>::type AbsV(typename TVec<W>::type d) {
  typedef long long it __attribute__((vector_size(W * sizeof(double))));
  it bits;
  __builtin_memcpy(&bits, &d, sizeof bits);
  bits &= 0x7fffffffffffffffLL;
  __builtin_memcpy(&d, &bits, sizeof d);
  return d;
}

inline double AbsS(double d) {
  long long bits;
  __builtin_memcpy(&bits, &d, sizeof bits);
  bits &= 0x7fffffffffffffffLL;
  __builtin_memcpy(&d, &bits, sizeof d);
  return d;
}

// acc plus the term of x and y: |x - y| (Term 0), (x - y)^2 (Term 1) or x y (Term 2). The
// squares and products are one term of the set's kind (TermV, TermS): one fused
// multiply-add where the set fuses, else the rounded product and then the sum.
template <int W, int Term>
inline typename TVec<W>::type DistTermV(typename TVec<W>::type acc, typename TVec<W>::type x,
                                        typename TVec<W>::type y) {
  if constexpr (Term == 0) {
    return acc + AbsV<W>(x - y);
  } else if constexpr (Term == 1) {
    const typename TVec<W>::type d = x - y;
    return TermV<W>(acc, d, d);
  } else {
    return TermV<W>(acc, x, y);
  }
}

template <int W, int Term>
inline double DistTermS(double acc, double x, double y) {
  if constexpr (Term == 0) {
    return acc + AbsS(x - y);
  } else if constexpr (Term == 1) {
    const double d = x - y;
    return TermS<W>(acc, d, d);
  } else {
    return TermS<W>(acc, x, y);
  }
}

// The rows j0 .. j0 + count - 1 in lanes, four vectors of them at a time; the rows after
// the last whole vector one at a time, each term formed as the lanes form it.
template <int W, int Term>
void DistanceSumsOfT(const double* x, size_t p, const double* Base, size_t ld, size_t j0, size_t count, double* Out) {
  typedef typename TVec<W>::type vt;
  constexpr int U = 4;
  size_t q = 0;
  for (; q + U * W <= count; q += U * W) {
    vt acc[U];
    for (int u = 0; u < U; ++u) acc[u] = LoadV<W>(kZeros);
    for (size_t c = 0; c < p; ++c) {
      const vt xc = Splat<W>(x[c]);
      const double* y = Base + c * ld + j0 + q;
      for (int u = 0; u < U; ++u) acc[u] = DistTermV<W, Term>(acc[u], xc, LoadV<W>(y + u * W));
    }
    for (int u = 0; u < U; ++u) StoreV<W>(Out + q + u * W, acc[u]);
  }
  for (; q + W <= count; q += W) {
    vt acc = LoadV<W>(kZeros);
    for (size_t c = 0; c < p; ++c) acc = DistTermV<W, Term>(acc, Splat<W>(x[c]), LoadV<W>(Base + c * ld + j0 + q));
    StoreV<W>(Out + q, acc);
  }
  for (; q < count; ++q) {
    double s = 0;
    for (size_t c = 0; c < p; ++c) s = DistTermS<W, Term>(s, x[c], Base[c * ld + j0 + q]);
    Out[q] = s;
  }
}

template <int W>
void DistanceSumsT(int Term, const double* x, size_t p, const double* Base, size_t ld, size_t j0, size_t count,
                   double* Out) {
  if (Term == 0)
    DistanceSumsOfT<W, 0>(x, p, Base, ld, j0, count, Out);
  else if (Term == 1)
    DistanceSumsOfT<W, 1>(x, p, Base, ld, j0, count, Out);
  else
    DistanceSumsOfT<W, 2>(x, p, Base, ld, j0, count, Out);
}

// c := the correctly rounded square root of a, as the scalar root rounds it.
template <int W>
inline typename TVec<W>::type SqrtV(typename TVec<W>::type v) {
  if constexpr (W == 8)
#ifdef __clang__
    return __builtin_ia32_sqrtpd512(v, 4);
#else
    return __builtin_ia32_sqrtpd512_mask(v, v, static_cast<unsigned char>(-1), 4);
#endif
  else if constexpr (W == 4)
    return __builtin_ia32_sqrtpd256(v);
  else
#if defined(__SSE2__)
    return __builtin_ia32_sqrtpd(v);
#else
    return typename TVec<W>::type{__builtin_sqrt(v[0]), __builtin_sqrt(v[1])};  // the portable pair
#endif
}

template <int W>
void SqrtT(const double* a, double* c, size_t n) {
  size_t i = 0;
  for (; i + W <= n; i += W) StoreV<W>(c + i, SqrtV<W>(LoadV<W>(a + i)));
  for (; i < n; ++i) {
    typename TVec<W>::type v = LoadV<W>(kZeros);
    v[0] = a[i];
    c[i] = SqrtV<W>(v)[0];
  }
}

// The array routines' free-order sums: for each of the k rows Rows[i][0 .. n), eight
// partial sums, lane l taking the cells j = l, l + 8, ... below the last whole eight in
// order, added to 0 in lane order, then the sum of the cells after them in order (Squares:
// of (v - mean)^2). A row's eight lanes are 8 / W vectors; R rows go side by side so that
// their chains of additions overlap.
template <int W, int R, bool Squares>
size_t LaneSumsByT(const double* const* Rows, size_t i, size_t k, size_t n, double mean, double* Out) {
  typedef typename TVec<W>::type vt;
  constexpr int B = 8 / W;
  const vt mv = Splat<W>(mean);
  const size_t whole = n / 8 * 8;
  for (; i + R <= k; i += R) {
    vt acc[R][B];
    for (int r = 0; r < R; ++r)
      for (int b = 0; b < B; ++b) acc[r][b] = LoadV<W>(kZeros);
    for (size_t j = 0; j < whole; j += 8)
      for (int r = 0; r < R; ++r) {
        __builtin_prefetch(Rows[i + r] + j + 64);
        for (int b = 0; b < B; ++b) {
          vt v = LoadV<W>(Rows[i + r] + j + b * W);
          if (Squares) {
            v = v - mv;
            v = v * v;
          }
          acc[r][b] += v;
        }
      }
    for (int r = 0; r < R; ++r) {
      double lanes[8];
      for (int b = 0; b < B; ++b) StoreV<W>(lanes + b * W, acc[r][b]);
      double sum = 0;
      for (int l = 0; l < 8; ++l) sum += lanes[l];
      const double* p = Rows[i + r];
      double tail = 0;
      for (size_t j = whole; j < n; ++j) {
        double v = p[j];
        if (Squares) {
          v = v - mean;
          v = v * v;
        }
        tail += v;
      }
      Out[i + r] = sum + tail;
    }
  }
  return i;
}

template <int W, bool Squares>
void LaneSumsOfT(const double* const* Rows, size_t k, size_t n, double mean, double* Out) {
  size_t i = 0;
  if constexpr (W >= 4) i = LaneSumsByT<W, 4, Squares>(Rows, i, k, n, mean, Out);
  LaneSumsByT<W, 1, Squares>(Rows, i, k, n, mean, Out);
}

template <int W>
void LaneSumsT(const double* const* Rows, size_t k, size_t n, bool Squares, double mean, double* Out) {
  if (Squares)
    LaneSumsOfT<W, true>(Rows, k, n, mean, Out);
  else
    LaneSumsOfT<W, false>(Rows, k, n, mean, Out);
}

// The table of the set of vector width W. The loops that stream through memory (the
// arithmetic and the arrays' lane sums) take AVX2's width with AVX-512 too: on the machine
// measured, its 512-bit loads and stores moved the same cells a fifth to a third slower. The
// bits are those of every width.
template <int W>
constexpr TElemKernels MakeElemKernels() {
  constexpr int V = W == 8 ? 4 : W;
  return {&BinaryT<V, 0>,  &BinaryT<V, 1>,  &BinaryT<V, 2>,    &ScalarT<V, 2>,    &ScalarT<V, 0>, &MinMaxT<W>,
          &ColumnSumsT<W>, &AddColumnsT<W>, &TransposeMatT<W>, &DistanceSumsT<W>, &SqrtT<W>,      &LaneSumsT<V>};
}

}  // namespace
}  // namespace qelnumerics_internal::tiles

#endif
