// The stages of butterflies.h, written once over the vector width W (doubles per vector,
// W / 2 points). Each butterflies_*.cpp includes this file after switching its instruction
// set on: nothing here may use the standard library, whose shared inline code must not
// carry those instructions, and everything lives in an unnamed namespace.
//
// Order of work: the stages of small half-span run cache block by cache block; two or
// three stages share one pass over the data (each group of 4 or 8 points goes through its
// butterflies of the first stage, then of the second, then of the third, exactly as
// separate passes would compute them); the stages whose half-span is below the vector's
// points run on pairs of doubles. Records up to kSplitMaxPoints take the split-lane path
// at the end of this file instead.
#ifndef QEL_FOURIER_BUTTERFLIES_BODY_INCLUDED
#define QEL_FOURIER_BUTTERFLIES_BODY_INCLUDED

namespace Qel_fourier::butterflies {
namespace {

// Points per cache block of the small stages (64 KiB of data).
constexpr size_t kBlockPoints = size_t{1} << 12;

// Lane shuffles of a vector of W doubles (points re, im, re, im, ...), for W up to
// QEL_FOURIER_WIDTH, which the including file defines: no vector wider than its
// instruction set is ever declared.
template <int W>
struct TLanes;

template <>
struct TLanes<2> {
  typedef double vt __attribute__((vector_size(16)));
  // (wr, wr) and (wi, wi) of each point of w; (im, re) of each point of b.
  static vt DupRe(vt w) { return __builtin_shufflevector(w, w, 0, 0); }
  static vt DupIm(vt w) { return __builtin_shufflevector(w, w, 1, 1); }
  static vt Swap(vt b) { return __builtin_shufflevector(b, b, 1, 0); }
  // The real lanes of s with the imaginary lanes of q.
  static vt Blend(vt s, vt q) { return __builtin_shufflevector(s, q, 0, 3); }
  // x in every lane.
  static vt Bcast(double x) {
    const vt v = {x};
    return __builtin_shufflevector(v, v, 0, 0);
  }
  // The points of the runs a and b as their real lanes and imaginary lanes; lane j holds
  // the point (j mod 2)·W/2 + j div 2 of the run a, b (in-lane shuffles only).
  static void Split(vt a, vt b, vt& re, vt& im) {
    re = __builtin_shufflevector(a, b, 0, 2);
    im = __builtin_shufflevector(a, b, 1, 3);
  }
  // The inverse of Split: real and imaginary lanes in its order back to the points of the
  // runs a, b (in-lane shuffles only).
  static void Join(vt re, vt im, vt& a, vt& b) {
    a = __builtin_shufflevector(re, im, 0, 2);
    b = __builtin_shufflevector(re, im, 1, 3);
  }
  // Lane l of r[i] goes to lane i of r[l].
  static void TransposeAll(vt* r) {
    const vt t = __builtin_shufflevector(r[0], r[1], 0, 2);
    r[1] = __builtin_shufflevector(r[0], r[1], 1, 3);
    r[0] = t;
  }
};

// The first stages of groups of kHeadPoints points in one pass; in every group the vectors
// r[0..3] hold the points in order. The stages of half-span below W / 2 run on the
// transposed group (vector i holding the points i, i + W / 2, i + W, ...), where each
// butterfly has one twiddle for all its lanes.
template <int W>
struct THead;

#if QEL_FOURIER_WIDTH >= 4
template <>
struct TLanes<4> {
  typedef double vt __attribute__((vector_size(32)));
  static vt DupRe(vt w) { return __builtin_shufflevector(w, w, 0, 0, 2, 2); }
  static vt DupIm(vt w) { return __builtin_shufflevector(w, w, 1, 1, 3, 3); }
  static vt Swap(vt b) { return __builtin_shufflevector(b, b, 1, 0, 3, 2); }
  static vt Blend(vt s, vt q) { return __builtin_shufflevector(s, q, 0, 5, 2, 7); }
  static vt Bcast(double x) {
    const vt v = {x};
    return __builtin_shufflevector(v, v, 0, 0, 0, 0);
  }
  static void Split(vt a, vt b, vt& re, vt& im) {
    re = __builtin_shufflevector(a, b, 0, 4, 2, 6);
    im = __builtin_shufflevector(a, b, 1, 5, 3, 7);
  }
  static void Join(vt re, vt im, vt& a, vt& b) {
    a = __builtin_shufflevector(re, im, 0, 4, 2, 6);
    b = __builtin_shufflevector(re, im, 1, 5, 3, 7);
  }
  static void TransposeAll(vt* r) {
    const vt t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 2, 6);
    const vt t1 = __builtin_shufflevector(r[0], r[1], 1, 5, 3, 7);
    const vt t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 2, 6);
    const vt t3 = __builtin_shufflevector(r[2], r[3], 1, 5, 3, 7);
    r[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    r[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    r[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    r[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
  }
  // Runs of 4 points in split form (4 real parts, then 4 imaginary parts) at p, p + s,
  // p + 2s, p + 3s, read transposed as TransposeAll leaves them: vector j of re, im holds
  // element j of every run, lane i that of run i. Each vector is first put together from
  // two half runs, its upper half straight from memory (a load, not a shuffle), which
  // leaves half the shuffles of TransposeAll and none that crosses the halves of a vector.
  static void LoadTransposed(const double* p, size_t s, vt* re, vt* im) {
    vt h[2][4];  // runs 0 and 2, runs 1 and 3: real halves, then imaginary halves
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < 4; ++i) {
        const double* q = p + k * s + 2 * i;
        h[k][i] = (vt)_mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(q)), _mm_loadu_pd(q + 2 * s), 1);
      }
    for (int i = 0; i < 2; ++i) {
      vt* r = i ? im : re;
      r[0] = __builtin_shufflevector(h[0][2 * i], h[1][2 * i], 0, 4, 2, 6);
      r[1] = __builtin_shufflevector(h[0][2 * i], h[1][2 * i], 1, 5, 3, 7);
      r[2] = __builtin_shufflevector(h[0][2 * i + 1], h[1][2 * i + 1], 0, 4, 2, 6);
      r[3] = __builtin_shufflevector(h[0][2 * i + 1], h[1][2 * i + 1], 1, 5, 3, 7);
    }
  }
  // Exchanges the second point of a with the first of b (its own inverse).
  static void Transpose(vt& a, vt& b) {
    const vt lo = __builtin_shufflevector(a, b, 0, 1, 4, 5);
    b = __builtin_shufflevector(a, b, 2, 3, 6, 7);
    a = lo;
  }
};
#endif

#if QEL_FOURIER_WIDTH >= 8
template <>
struct TLanes<8> {
  typedef double vt __attribute__((vector_size(64)));
  static vt DupRe(vt w) { return __builtin_shufflevector(w, w, 0, 0, 2, 2, 4, 4, 6, 6); }
  static vt DupIm(vt w) { return __builtin_shufflevector(w, w, 1, 1, 3, 3, 5, 5, 7, 7); }
  static vt Swap(vt b) { return __builtin_shufflevector(b, b, 1, 0, 3, 2, 5, 4, 7, 6); }
  static vt Blend(vt s, vt q) { return __builtin_shufflevector(s, q, 0, 9, 2, 11, 4, 13, 6, 15); }
  static vt Bcast(double x) {
    const vt v = {x};
    return __builtin_shufflevector(v, v, 0, 0, 0, 0, 0, 0, 0, 0);
  }
  static void Split(vt a, vt b, vt& re, vt& im) {
    re = __builtin_shufflevector(a, b, 0, 8, 2, 10, 4, 12, 6, 14);
    im = __builtin_shufflevector(a, b, 1, 9, 3, 11, 5, 13, 7, 15);
  }
  static void Join(vt re, vt im, vt& a, vt& b) {
    a = __builtin_shufflevector(re, im, 0, 8, 2, 10, 4, 12, 6, 14);
    b = __builtin_shufflevector(re, im, 1, 9, 3, 11, 5, 13, 7, 15);
  }
  // In-lane pairs, then blocks of two and of four lanes.
  static void TransposeAll(vt* r) {
    vt t[8];
    for (int i = 0; i < 8; i += 2) {
      t[i] = __builtin_shufflevector(r[i], r[i + 1], 0, 8, 2, 10, 4, 12, 6, 14);
      t[i + 1] = __builtin_shufflevector(r[i], r[i + 1], 1, 9, 3, 11, 5, 13, 7, 15);
    }
    for (int i = 0; i < 8; i += 4)
      for (int j = 0; j < 2; ++j) {
        r[i + j] = __builtin_shufflevector(t[i + j], t[i + j + 2], 0, 1, 4, 5, 8, 9, 12, 13);
        r[i + j + 2] = __builtin_shufflevector(t[i + j], t[i + j + 2], 2, 3, 6, 7, 10, 11, 14, 15);
      }
    for (int j = 0; j < 4; ++j) {
      t[j] = __builtin_shufflevector(r[j], r[j + 4], 0, 1, 4, 5, 8, 9, 12, 13);
      t[j + 4] = __builtin_shufflevector(r[j], r[j + 4], 2, 3, 6, 7, 10, 11, 14, 15);
    }
    for (int i = 0; i < 8; ++i) r[i] = t[i];
  }
  // The 4 x 4 points of r[0..3] transposed (its own inverse).
  static void Transpose(vt* r) {
    const vt t0 = __builtin_shufflevector(r[0], r[1], 0, 1, 8, 9, 4, 5, 12, 13);
    const vt t1 = __builtin_shufflevector(r[0], r[1], 2, 3, 10, 11, 6, 7, 14, 15);
    const vt t2 = __builtin_shufflevector(r[2], r[3], 0, 1, 8, 9, 4, 5, 12, 13);
    const vt t3 = __builtin_shufflevector(r[2], r[3], 2, 3, 10, 11, 6, 7, 14, 15);
    r[0] = __builtin_shufflevector(t0, t2, 0, 1, 2, 3, 8, 9, 10, 11);
    r[2] = __builtin_shufflevector(t0, t2, 4, 5, 6, 7, 12, 13, 14, 15);
    r[1] = __builtin_shufflevector(t1, t3, 0, 1, 2, 3, 8, 9, 10, 11);
    r[3] = __builtin_shufflevector(t1, t3, 4, 5, 6, 7, 12, 13, 14, 15);
  }
};
#endif

// Whether the including file's set fuses the twiddle's complex product (see butterflies.h);
// the files that fuse define QEL_FOURIER_FUSED as 1 and switch fused multiply-add on.
#ifndef QEL_FOURIER_FUSED
#define QEL_FOURIER_FUSED 0
#endif

#if QEL_FOURIER_FUSED
// x·y − z (Op < 0), x·y + z (Op > 0), or x·y − z in the even lanes and x·y + z in the odd
// ones (Op = 0: the real and imaginary parts of interleaved points), one rounding each. A
// NaN z passes through as it is, not negated.
template <int W, int Op>
inline typename TLanes<W>::vt FusedMul(typename TLanes<W>::vt x, typename TLanes<W>::vt y, typename TLanes<W>::vt z) {
  typedef typename TLanes<W>::vt vt;
  if constexpr (W == 8) {
    const __m512d a = (__m512d)x, b = (__m512d)y, c = (__m512d)z;
    return (vt)(Op < 0 ? _mm512_fmsub_pd(a, b, c) : Op > 0 ? _mm512_fmadd_pd(a, b, c) : _mm512_fmaddsub_pd(a, b, c));
  } else if constexpr (W == 4) {
    const __m256d a = (__m256d)x, b = (__m256d)y, c = (__m256d)z;
    return (vt)(Op < 0 ? _mm256_fmsub_pd(a, b, c) : Op > 0 ? _mm256_fmadd_pd(a, b, c) : _mm256_fmaddsub_pd(a, b, c));
  } else {
    const __m128d a = (__m128d)x, b = (__m128d)y, c = (__m128d)z;
    return (vt)(Op < 0 ? _mm_fmsub_pd(a, b, c) : Op > 0 ? _mm_fmadd_pd(a, b, c) : _mm_fmaddsub_pd(a, b, c));
  }
}
#endif

template <int W>
inline typename TLanes<W>::vt Load(const double* p) {
  typename TLanes<W>::vt v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

template <int W>
inline void Store(double* p, typename TLanes<W>::vt v) {
  __builtin_memcpy(p, &v, sizeof v);
}

// W / 2 butterflies on the points of a and b with the twiddles wk:
// u = wi·(im, re); t = (wr·re − u_re, wr·im + u_im); b = a − t; a = a + t. Where the set
// fuses, each part of t is one fused multiply-add, else the product wr·(re, im) is rounded
// first.
template <int W>
inline void Butterfly(typename TLanes<W>::vt& a, typename TLanes<W>::vt& b, typename TLanes<W>::vt wk) {
  typedef TLanes<W> L;
  const typename L::vt u = L::DupIm(wk) * L::Swap(b);
#if QEL_FOURIER_FUSED
  const typename L::vt t = FusedMul<W, 0>(L::DupRe(wk), b, u);
#else
  const typename L::vt v = L::DupRe(wk) * b;
  const typename L::vt t = L::Blend(v - u, v + u);
#endif
  b = a - t;
  a = a + t;
}

// The same with the W / 2 twiddles at w.
template <int W>
inline void Butterfly(typename TLanes<W>::vt& a, typename TLanes<W>::vt& b, const double* w) {
  Butterfly<W>(a, b, Load<W>(w));
}

// The twiddle at w in every point of a vector.
template <int W>
inline typename TLanes<W>::vt Splat(const double* w) {
  typename TLanes<W>::vt v;
  for (int i = 0; i < W; i += 2) {
    v[i] = w[0];
    v[i + 1] = w[1];
  }
  return v;
}

// One stage of half-span p (at least W / 2) over the points [0, len) of d.
template <int W>
void Stage1(double* d, size_t len, size_t p, const double* w) {
  for (size_t base = 0; base < len; base += 2 * p) {
    double* q0 = d + 2 * base;
    double* q1 = q0 + 2 * p;
    for (size_t k = 0; k < p; k += W / 2) {
      typename TLanes<W>::vt x0 = Load<W>(q0 + 2 * k), x1 = Load<W>(q1 + 2 * k);
      Butterfly<W>(x0, x1, w + 2 * k);
      Store<W>(q0 + 2 * k, x0);
      Store<W>(q1 + 2 * k, x1);
    }
  }
}

// The stages of half-span p and 2p in one pass: the points k, k + p, k + 2p, k + 3p.
template <int W>
void Stage2(double* d, size_t len, size_t p, const double* w1, const double* w2) {
  for (size_t base = 0; base < len; base += 4 * p) {
    double* q[4];
    for (int i = 0; i < 4; ++i) q[i] = d + 2 * (base + i * p);
    for (size_t k = 0; k < p; k += W / 2) {
      typename TLanes<W>::vt x[4];
      for (int i = 0; i < 4; ++i) x[i] = Load<W>(q[i] + 2 * k);
      Butterfly<W>(x[0], x[1], w1 + 2 * k);
      Butterfly<W>(x[2], x[3], w1 + 2 * k);
      Butterfly<W>(x[0], x[2], w2 + 2 * k);
      Butterfly<W>(x[1], x[3], w2 + 2 * (k + p));
      for (int i = 0; i < 4; ++i) Store<W>(q[i] + 2 * k, x[i]);
    }
  }
}

// The stages of half-span p, 2p and 4p in one pass: the points k + i·p, i = 0 .. 7.
template <int W>
void Stage3(double* d, size_t len, size_t p, const double* w1, const double* w2, const double* w3) {
  for (size_t base = 0; base < len; base += 8 * p) {
    double* q[8];
    for (int i = 0; i < 8; ++i) q[i] = d + 2 * (base + i * p);
    for (size_t k = 0; k < p; k += W / 2) {
      typename TLanes<W>::vt x[8];
#pragma GCC unroll 8
      for (int i = 0; i < 8; ++i) x[i] = Load<W>(q[i] + 2 * k);
#pragma GCC unroll 4
      for (int i = 0; i < 8; i += 2) Butterfly<W>(x[i], x[i + 1], w1 + 2 * k);
#pragma GCC unroll 2
      for (int i = 0; i < 8; i += 4) {
        Butterfly<W>(x[i], x[i + 2], w2 + 2 * k);
        Butterfly<W>(x[i + 1], x[i + 3], w2 + 2 * (k + p));
      }
#pragma GCC unroll 4
      for (int i = 0; i < 4; ++i) Butterfly<W>(x[i], x[i + 4], w3 + 2 * (k + i * p));
#pragma GCC unroll 8
      for (int i = 0; i < 8; ++i) Store<W>(q[i] + 2 * k, x[i]);
    }
  }
}

// Pairs of doubles: the stages of half-span 1, 2 and 4 on groups of 8 points.
template <>
struct THead<2> {
  static constexpr size_t kHeadPoints = 8;
  static void Run(double* d, size_t len, const double* tw) { Stage3<2>(d, len, 1, tw, tw + 2, tw + 6); }
};

#if QEL_FOURIER_WIDTH >= 4
// Two points per vector: the stages of half-span 1 (transposed), 2 and 4 on groups of 8.
template <>
struct THead<4> {
  static constexpr size_t kHeadPoints = 8;
  static void Run(double* d, size_t len, const double* tw) {
    typedef TLanes<4> L;
    const L::vt w1 = Splat<4>(tw), w2 = Load<4>(tw + 2), w4a = Load<4>(tw + 6), w4b = Load<4>(tw + 10);
    for (size_t base = 0; base < len; base += kHeadPoints) {
      double* q = d + 2 * base;
      L::vt r[4];
      for (int i = 0; i < 4; ++i) r[i] = Load<4>(q + 4 * i);
      L::Transpose(r[0], r[1]);
      L::Transpose(r[2], r[3]);
      Butterfly<4>(r[0], r[1], w1);
      Butterfly<4>(r[2], r[3], w1);
      L::Transpose(r[0], r[1]);
      L::Transpose(r[2], r[3]);
      Butterfly<4>(r[0], r[1], w2);
      Butterfly<4>(r[2], r[3], w2);
      Butterfly<4>(r[0], r[2], w4a);
      Butterfly<4>(r[1], r[3], w4b);
      for (int i = 0; i < 4; ++i) Store<4>(q + 4 * i, r[i]);
    }
  }
};
#endif

#if QEL_FOURIER_WIDTH >= 8
// Four points per vector: the stages of half-span 1 and 2 (transposed), 4 and 8 on groups
// of 16.
template <>
struct THead<8> {
  static constexpr size_t kHeadPoints = 16;
  static void Run(double* d, size_t len, const double* tw) {
    typedef TLanes<8> L;
    const L::vt w1 = Splat<8>(tw), w2a = Splat<8>(tw + 2), w2b = Splat<8>(tw + 4);
    const L::vt w4 = Load<8>(tw + 6), w8a = Load<8>(tw + 14), w8b = Load<8>(tw + 22);
    for (size_t base = 0; base < len; base += kHeadPoints) {
      double* q = d + 2 * base;
      L::vt r[4];
      for (int i = 0; i < 4; ++i) r[i] = Load<8>(q + 8 * i);
      L::Transpose(r);
      Butterfly<8>(r[0], r[1], w1);
      Butterfly<8>(r[2], r[3], w1);
      Butterfly<8>(r[0], r[2], w2a);
      Butterfly<8>(r[1], r[3], w2b);
      L::Transpose(r);
      Butterfly<8>(r[0], r[1], w4);
      Butterfly<8>(r[2], r[3], w4);
      Butterfly<8>(r[0], r[2], w8a);
      Butterfly<8>(r[1], r[3], w8b);
      for (int i = 0; i < 4; ++i) Store<8>(q + 8 * i, r[i]);
    }
  }
};
#endif

// The stages of half-span p up to (not including) pEnd over [0, len), up to three at a
// time; stages of half-span below W / 2 on pairs of doubles.
template <int W>
void StageRange(double* d, size_t len, size_t p, size_t pEnd, const double* tw) {
  auto at = [tw](size_t s) { return tw + 2 * (s - 1); };
  while (p < pEnd) {
    if (2 * p < W / 2 && 2 * p < pEnd) {
      Stage2<2>(d, len, p, at(p), at(2 * p));
      p *= 4;
    } else if (p < W / 2) {
      Stage1<2>(d, len, p, at(p));
      p *= 2;
    } else if (4 * p < pEnd) {
      Stage3<W>(d, len, p, at(p), at(2 * p), at(4 * p));
      p *= 8;
    } else if (2 * p < pEnd) {
      Stage2<W>(d, len, p, at(p), at(2 * p));
      p *= 4;
    } else {
      Stage1<W>(d, len, p, at(p));
      p *= 2;
    }
  }
}

template <int W>
void AllStages(double* d, size_t n, const double* tw) {
  const size_t block = n < kBlockPoints ? n : kBlockPoints;
  constexpr size_t head = THead<W>::kHeadPoints;
  for (size_t first = 0; first < n; first += block) {
    double* b = d + 2 * first;
    if (block >= head) {
      THead<W>::Run(b, block, tw);
      StageRange<W>(b, block, head, block, tw);
    } else {
      StageRange<W>(b, block, 1, block, tw);
    }
  }
  StageRange<W>(d, n, block, n, tw);
}

// ---- Small records: split lanes ----
//
// From W·W points up to kSplitMaxPoints (butterflies.h) a vector holds the real parts of W
// points and a second one their imaginary parts, so that each lane carries one whole
// butterfly and a twiddle needs no shuffling. The record stays where it is: between the
// passes every run of W points keeps its W real parts, then its W imaginary parts.
//
// The points are not moved to bit-reversed order first. With q the index a point has in
// the record given (its position after the bit reversal being rev(q)), stage s pairs q with
// q + n/2^s, and its twiddle is the one of index rev(q div (n/2^(s−1))) on s − 1 bits:
// one value for each run of n/2^(s−1) points. So every stage whose pairs lie at least W
// points apart is a plain vector butterfly with one broadcast twiddle, up to three stages
// per pass; once the stages done leave independent blocks that fit a cache, the next
// passes run block by block. The last log2 W stages run on tiles of W x W points
// transposed in registers; the same tiles carry the bit reversal and return the points to
// their interleaved form, with twiddles stored in the order the tiles run.

template <int W>
inline typename TLanes<W>::vt Bcast(double x) {
  return TLanes<W>::Bcast(x);
}

constexpr size_t RevBits(size_t x, int bits) {
  size_t r = 0;
  for (int b = 0; b < bits; ++b, x >>= 1) r = (r << 1) | (x & 1);
  return r;
}

// Butterflies of the textbook loop, one per lane: (ar, ai) the point i, (br, bi) the point j;
// the twiddle's product as Butterfly forms it.
template <int W>
inline void SplitButterfly(typename TLanes<W>::vt& ar, typename TLanes<W>::vt& ai, typename TLanes<W>::vt& br,
                           typename TLanes<W>::vt& bi, typename TLanes<W>::vt wr, typename TLanes<W>::vt wi) {
#if QEL_FOURIER_FUSED
  const typename TLanes<W>::vt tr = FusedMul<W, -1>(wr, br, wi * bi);
  const typename TLanes<W>::vt ti = FusedMul<W, +1>(wr, bi, wi * br);
#else
  const typename TLanes<W>::vt tr = wr * br - wi * bi;
  const typename TLanes<W>::vt ti = wr * bi + wi * br;
#endif
  br = ar - tr;
  bi = ai - ti;
  ar = ar + tr;
  ai = ai + ti;
}

// The R stages s .. s + R − 1 (1-based) in one pass. twRev holds for every stage of
// half-span h its h twiddles (wr, wi) in bit-reversed index order, from 2(h − 1) on. The
// first pass reads interleaved points.
template <int W, int R, bool First>
void SplitPass(double* d, size_t n, int s, const double* twRev, size_t first, size_t len) {
  typedef typename TLanes<W>::vt vt;
  constexpr int V = 1 << R;
  // g: the distance of the last stage's pairs, in points; a group spans g·V = 2^groupBits
  // points, so that a shift finds the groups of the block.
  const size_t g = n >> (s + R - 1);
  const int groupBits = __builtin_ctzll(n) - (s - 1);
  const size_t end = (first + len) >> groupBits;
  for (size_t b = first >> groupBits; b < end; ++b) {
    double* base = d + 2 * b * (g * V);
    const double* t[R];
    for (int r = 0; r < R; ++r) t[r] = twRev + 2 * ((size_t{1} << (s + r - 1)) - 1) + 2 * (b << r);
    for (size_t off = 0; off < g; off += W) {
      vt xr[V], xi[V];
#pragma GCC unroll 8
      for (int j = 0; j < V; ++j) {
        const double* p = base + 2 * (j * g + off);
        if (First) {
          TLanes<W>::Split(Load<W>(p), Load<W>(p + W), xr[j], xi[j]);
        } else {
          xr[j] = Load<W>(p);
          xi[j] = Load<W>(p + W);
        }
      }
#pragma GCC unroll 3
      for (int r = 0; r < R; ++r) {
        const int h = V >> (r + 1);
#pragma GCC unroll 8
        for (int j = 0; j < V; ++j) {
          if (j & h) continue;
          const double* w = t[r] + 2 * (j >> (R - r));
          SplitButterfly<W>(xr[j], xi[j], xr[j + h], xi[j + h], Bcast<W>(w[0]), Bcast<W>(w[1]));
        }
      }
#pragma GCC unroll 8
      for (int j = 0; j < V; ++j) {
        double* p = base + 2 * (j * g + off);
        Store<W>(p, xr[j]);
        Store<W>(p + W, xi[j]);
      }
    }
  }
}

// The last log2 W stages, the bit reversal and the return to interleaved points. twTile
// holds the twiddles of every tile in the order the tiles are transformed (see
// butterflies.h).
//
// With q = [A | M | C] (A and C of log2 W bits), the tile of middle M gathers the W runs
// of A = 0 .. W − 1, the run of A = rev(LaneOf(i)) into vector i. Transposed, vector j
// holds the points of C = LaneOf(j) (see Split), lane i the one of A = rev(LaneOf(i)). The
// last stages pair these vectors, and since the point of lane i then belongs at position
// [rev C | rev M | LaneOf(i)], each vector is a run of W points of the result in the lane
// order of Split, which Join undoes without moving data across the halves of a vector.
template <int W>
constexpr int LaneOf(int j) {
  return (j & 1) * (W / 2) + (j >> 1);
}
template <int W>
constexpr int VectorOf(int c) {
  for (int j = 0; j < W; ++j)
    if (LaneOf<W>(j) == c) return j;
  return 0;
}

// The tiles go by pairs of middles M <= rev(M) on mBits bits: f(M, rev(M)) for
// M = 0, 1, ... The tile of middle M, which has the twiddles of index x = rev(M), runs
// first, then, if rev(M) differs, the tile of middle rev(M), whose x is M. rev(M) is
// counted up from the top bit along with M, which costs less than reversing every M.
template <class F>
inline void SplitTilePairs(int mBits, F f) {
  const size_t nM = size_t{1} << mBits;
  size_t rM = 0;
  for (size_t M = 0; M < nM; ++M) {
    if (rM >= M) f(M, rM);
    size_t bit = nM >> 1;
    while (rM & bit) {
      rM ^= bit;
      bit >>= 1;
    }
    rM |= bit;
  }
}

// The twiddles of the tiles in the order they run, W − 1 groups of 2W doubles per tile:
// for the tile's stage t = 1 .. log2 W (half-span 2^(t−1)·n/W), group 2^(t−1) − 1 + k,
// k < 2^(t−1), holds the real parts, then the imaginary parts, of the twiddles
// x·W + k·n/W + LaneOf(lane) (lane = 0 .. W − 1) of that stage. tw as for AllStages.
template <int W>
void TileTwiddles(const double* tw, size_t n, double* tile) {
  constexpr int lw = W == 2 ? 1 : W == 4 ? 2 : 3;
  int L = 0;
  while ((size_t{1} << L) < n) ++L;
  auto group = [&](size_t x) {
    for (int t = 1; t <= lw; ++t) {
      const size_t half = (n / W) << (t - 1);
      const double* w = tw + 2 * (half - 1);
      for (size_t k = 0; k < size_t{1} << (t - 1); ++k, tile += 2 * W)
        for (int lane = 0; lane < W; ++lane) {
          const size_t i = x * W + k * (n / W) + LaneOf<W>(lane);
          tile[lane] = w[2 * i];
          tile[W + lane] = w[2 * i + 1];
        }
    }
  };
  SplitTilePairs(L - 2 * lw, [&](size_t M, size_t rM) {
    group(rM);
    if (rM != M) group(M);
  });
}

// Records up to this many points read their AVX2 tiles by half runs (TLanes<4>::
// LoadTransposed), which took about 7 % off the tiles' pass at 2^10 points; at 2^14 points,
// where the tiles come from the second-level cache, the whole transform took 4 % longer so.
constexpr size_t kHalvesMaxPoints = size_t{1} << 12;

template <int W>
void SplitLast(double* d, size_t n, int L, const double* twTile) {
  typedef typename TLanes<W>::vt vt;
  constexpr int lw = W == 2 ? 1 : W == 4 ? 2 : 3;
  const int mBits = L - 2 * lw;
  const size_t rowStride = 2 * (n / W);  // doubles from the run of A to that of A + 1
  // The tile of middle M, loaded and transposed, then transformed with the twiddles at tw:
  // vector j of xr, xi holds C = LaneOf(j).
  // The empty asm statements hide how the base addresses move from tile to tile: else the
  // compiler keeps a running pointer for each of the tile's addresses, more than there
  // are registers.
  auto load = [=](size_t M, vt* xr, vt* xi) {
    const double* base = d + 2 * W * M;
    size_t rs = rowStride;
    __asm__("" : "+r"(base), "+r"(rs));
    if constexpr (W == 4) {
      static_assert(RevBits(LaneOf<W>(1), lw) == 1 && RevBits(LaneOf<W>(2), lw) == 2, "the runs in their order");
      if (n <= kHalvesMaxPoints) {
        TLanes<W>::LoadTransposed(base, rs, xr, xi);
        return;
      }
    }
#pragma GCC unroll 8
    for (int i = 0; i < W; ++i) {
      const double* p = base + rs * RevBits(LaneOf<W>(i), lw);
      xr[i] = Load<W>(p);
      xi[i] = Load<W>(p + W);
    }
    TLanes<W>::TransposeAll(xr);
    TLanes<W>::TransposeAll(xi);
  };
  auto transform = [](const double* tw, vt* xr, vt* xi) {
#pragma GCC unroll 3
    for (int t = 1; t <= lw; ++t) {
      const int h = W >> t;
#pragma GCC unroll 8
      for (int c = 0; c < W; ++c) {
        if (c & h) continue;
        const size_t k = RevBits(c >> (lw - t + 1), t - 1);
        const double* w = tw + 2 * W * ((size_t{1} << (t - 1)) - 1 + k);
        const int u = VectorOf<W>(c), v = VectorOf<W>(c + h);
        SplitButterfly<W>(xr[u], xi[u], xr[v], xi[v], Load<W>(w), Load<W>(w + W));
      }
    }
  };
  constexpr size_t tileTw = 2 * W * (W - 1);
  // The points of C = c go to the run rev(c) of place (stride rowStride between runs).
  auto put = [](double* place, size_t stride, const vt* xr, const vt* xi) {
    __asm__("" : "+r"(place), "+r"(stride));
#pragma GCC unroll 8
    for (int c = 0; c < W; ++c) {
      vt a, b;
      const int j = VectorOf<W>(c);
      TLanes<W>::Join(xr[j], xi[j], a, b);
      double* p = place + stride * RevBits(c, lw);
      Store<W>(p, a);
      Store<W>(p + W, b);
    }
  };
  const double* tw = twTile;
  SplitTilePairs(mBits, [&](size_t M, size_t rM) {
    vt xr[W], xi[W];
    load(M, xr, xi);
    transform(tw, xr, xi);
    tw += tileTw;
    if (rM == M) {
      put(d + 2 * W * M, rowStride, xr, xi);
      return;
    }
    // Tile M lands where tile rM is: that one is read first.
    vt yr[W], yi[W];
    load(rM, yr, yi);
    put(d + 2 * W * rM, rowStride, xr, xi);
    transform(tw, yr, yi);
    tw += tileTw;
    put(d + 2 * W * M, rowStride, yr, yi);
  });
}

// One pass of split lanes: R stages from stage s, over the points [first, first + len).
struct TSplitPass {
  int s, R;
};

template <int W>
void RunSplitPass(double* d, size_t n, TSplitPass pass, const double* twRev, size_t first, size_t len) {
  const int s = pass.s;
  if (s == 1) {
    if (pass.R == 3)
      SplitPass<W, 3, true>(d, n, s, twRev, first, len);
    else if (pass.R == 2)
      SplitPass<W, 2, true>(d, n, s, twRev, first, len);
    else
      SplitPass<W, 1, true>(d, n, s, twRev, first, len);
  } else {
    if (pass.R == 3)
      SplitPass<W, 3, false>(d, n, s, twRev, first, len);
    else if (pass.R == 2)
      SplitPass<W, 2, false>(d, n, s, twRev, first, len);
    else
      SplitPass<W, 1, false>(d, n, s, twRev, first, len);
  }
}

// Cache levels for the passes: once the stages done leave independent blocks of at most
// this many points, the following passes run block by block, so that only the first
// passes stream the whole record through the cache.
constexpr size_t kSplitLevels[] = {size_t{1} << 15, size_t{1} << 11};
constexpr int kSplitLevelCount = sizeof kSplitLevels / sizeof kSplitLevels[0];

// The passes pass[0 .. count) over the points [first, first + len), a block no stage before
// them pairs with points outside it.
template <int W>
void SplitPasses(double* d, size_t n, const TSplitPass* pass, int count, const double* twRev, size_t first, size_t len,
                 int level) {
  for (int i = 0; i < count; ++i) {
    const size_t block = n >> (pass[i].s - 1);  // independent blocks before this pass
    while (level < kSplitLevelCount && block <= kSplitLevels[level]) {
      if (block < len) {
        for (size_t f = first; f < first + len; f += block)
          SplitPasses<W>(d, n, pass + i, count - i, twRev, f, block, level + 1);
        return;
      }
      ++level;
    }
    RunSplitPass<W>(d, n, pass[i], twRev, first, len);
  }
}

template <int W>
bool SplitTransform(double* d, size_t n, const double* twRev, const double* twTile) {
  constexpr int lw = W == 2 ? 1 : W == 4 ? 2 : 3;
  constexpr size_t maxPoints = W >= 4 ? kSplitMaxPoints : kSplitMaxPoints / 4;
  if (n < size_t{W} * W || n > maxPoints) return false;
  int L = 0;
  while ((size_t{1} << L) < n) ++L;
  const int last = L - lw;  // the stages before the tiles
  TSplitPass passes[32];
  int count = 0;
  for (int s = 1; s <= last; s += passes[count++].R) {
    // Three stages per pass, the passes of two stages (one, or two rather than three and
    // one) first: there the pairs lie far apart and a group's loop runs long, while in the
    // last passes a group is a few vectors wide and its twiddles and loop are best shared
    // by three stages' butterflies.
    const int left = last - s + 1;
    passes[count] = {s, left % 3 == 0 ? 3 : left == 1 ? 1 : 2};
  }
  SplitPasses<W>(d, n, passes, count, twRev, 0, n, 0);
  SplitLast<W>(d, n, L, twTile);
  return true;
}

}  // namespace
}  // namespace Qel_fourier::butterflies

#endif
