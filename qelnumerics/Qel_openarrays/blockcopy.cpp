/*
 * Copies a rectangular block of one dynamic array into another of the same type and rank, never
 * resizing the destination. Every public overload packs its int32 arguments into per-dimension
 * bounds and calls CopyWindow; the whole-source forms go through CopyWhole. CopyWindow checks
 * every dimension against sizes read from the first sub-arrays and returns a code before anything
 * is written. CopyBlock then recurses one level per dimension, clipping each level to the
 * sub-arrays really present. A source that is also the destination is first extracted into a
 * temporary by ExtractBlock.
 */
#include "qelnumerics/Qel_openarrays/blockcopy.h"

#include "qelnumerics/Qel_openarrays/internal/detail.h"

namespace Qel_openarrays {

using namespace internal;

namespace {

// Elements a level holds from index start on, or 0 when start is at or past its end, so a short
// sub-array clips the block instead of being read past its end.
inline size_t Room(size_t size, size_t start) { return size > start ? size - start : 0; }

// Copies the block of len cells from src at lo to dst at off; the arrays do not overlap.
template <size_t L = 0, size_t R, class A>
void CopyBlock(const A& src, A& dst, const Shape<R>& lo, const Shape<R>& len, const Shape<R>& off) {
  // Each level takes the block's length, cut to what both sub-arrays hold from their start: len 3,
  // src size 5 and lo 4 give Room 1 and copy one element. Ragged arrays thus lose cells quietly,
  // since CopyWindow checked sizes from the first sub-arrays only.
  const size_t n = std::min({len[L], Room(src.size(), lo[L]), Room(dst.size(), off[L])});
  if constexpr (L + 1 == R) {
    std::copy_n(src.data() + lo[L], n, dst.data() + off[L]);
  } else {
    for (size_t i = 0; i < n; ++i) CopyBlock<L + 1>(src[lo[L] + i], dst[off[L] + i], lo, len, off);
  }
}

// The block of len cells at lo of src, as an array of its own.
template <size_t L = 0, size_t R, class A>
void ExtractBlock(const A& src, A& out, const Shape<R>& lo, const Shape<R>& len) {
  // Clipped against the source alone, with out sized at each level to what was found, so the
  // temporary can be smaller than len where the source is ragged.
  const size_t n = std::min(len[L], Room(src.size(), lo[L]));
  if constexpr (L + 1 == R) {
    out.assign(src.begin() + static_cast<std::ptrdiff_t>(lo[L]), src.begin() + static_cast<std::ptrdiff_t>(lo[L] + n));
  } else {
    out.resize(n);
    for (size_t i = 0; i < n; ++i) ExtractBlock<L + 1>(src[lo[L] + i], out[i], lo, len);
  }
}

// The long form; the short form passes the whole source as its window, for which the
// tests below reduce to 0 <= offset < D and S + offset <= D.
template <class A>
int32_t CopyWindow(const A& src, const Bounds<RankOf<A>>& low, const Bounds<RankOf<A>>& high,
                   const Bounds<RankOf<A>>& offset, A& dst) {
  constexpr size_t R = RankOf<A>;
  const auto ss = ShapeOf(src);
  const auto ds = ShapeOf(dst);
  // An empty array is reported with -1 before any bound is looked at.
  if (AnyZero(ss) || AnyZero(ds)) return -1;
  Shape<R> lo{}, len{}, off{};
  // All dimensions are checked before any write, so a failure in the last one still leaves dst
  // untouched.
  for (size_t d = 0; d < R; ++d) {
    // Compared in 64 bits so that high - low + 1 + offset cannot overflow. With S 5, D 4, low 1
    // and high 3 the length is 3; offset 1 ends the block at index 3 and passes, while offset 2
    // would end it at 4 and gives -2.
    const int64_t S = static_cast<int64_t>(ss[d]), D = static_cast<int64_t>(ds[d]);
    if (low[d] < 0 || high[d] < 0 || offset[d] < 0) return -2;
    if (offset[d] >= D || low[d] >= S || high[d] >= S || high[d] < low[d]) return -2;
    if (high[d] - low[d] + 1 + offset[d] > D) return -2;
    lo[d] = static_cast<size_t>(low[d]);
    len[d] = static_cast<size_t>(high[d] - low[d] + 1);
    off[d] = static_cast<size_t>(offset[d]);
  }
  // When one array is read and written directly, an overlapping block could read cells it has
  // already overwritten. The temporary begins at index 0 in every dimension, hence the zero lo
  // given to CopyBlock.
  if (&src == &dst) {
    // Copying a block onto itself behaves as if through a temporary.
    A block;
    ExtractBlock(src, block, lo, len);
    CopyBlock(block, dst, Shape<R>{}, len, off);
  } else {
    CopyBlock(src, dst, lo, len, off);
  }
  return 0;
}

// The short form: low is 0 and high is size-1 in every dimension. A zero size would give high -1,
// but CopyWindow returns -1 for the empty array first.
template <class A>
int32_t CopyWhole(const A& src, const Bounds<RankOf<A>>& offset, A& dst) {
  constexpr size_t R = RankOf<A>;
  const auto ss = ShapeOf(src);
  Bounds<R> low{}, high{};
  for (size_t d = 0; d < R; ++d) high[d] = static_cast<int64_t>(ss[d]) - 1;
  return CopyWindow(src, low, high, offset, dst);
}

}  // namespace

// These overloads only pack their arguments in index order; Boolean arrays have the whole-source
// form alone.
int32_t CopyArray(const TBoolArray& Source, int32_t Offset, TBoolArray& Dest) {
  return CopyWhole(Source, {Offset}, Dest);
}
int32_t CopyArray(const TDoubleArray& Source, int32_t Offset, TDoubleArray& Dest) {
  return CopyWhole(Source, {Offset}, Dest);
}
int32_t CopyArray(const TIntArray& Source, int32_t Offset, TIntArray& Dest) {
  return CopyWhole(Source, {Offset}, Dest);
}
int32_t CopyArray(const TBool2DArray& Source, int32_t Offset1, int32_t Offset2, TBool2DArray& Dest) {
  return CopyWhole(Source, {Offset1, Offset2}, Dest);
}
int32_t CopyArray(const TDouble2DArray& Source, int32_t Offset1, int32_t Offset2, TDouble2DArray& Dest) {
  return CopyWhole(Source, {Offset1, Offset2}, Dest);
}
int32_t CopyArray(const TInt2DArray& Source, int32_t Offset1, int32_t Offset2, TInt2DArray& Dest) {
  return CopyWhole(Source, {Offset1, Offset2}, Dest);
}
int32_t CopyArray(const TDouble3DArray& Source, int32_t Offset1, int32_t Offset2, int32_t Offset3,
                  TDouble3DArray& Dest) {
  return CopyWhole(Source, {Offset1, Offset2, Offset3}, Dest);
}
int32_t CopyArray(const TInt3DArray& Source, int32_t Offset1, int32_t Offset2, int32_t Offset3, TInt3DArray& Dest) {
  return CopyWhole(Source, {Offset1, Offset2, Offset3}, Dest);
}
int32_t CopyArray(const TDouble4DArray& Source, int32_t Offset1, int32_t Offset2, int32_t Offset3, int32_t Offset4,
                  TDouble4DArray& Dest) {
  return CopyWhole(Source, {Offset1, Offset2, Offset3, Offset4}, Dest);
}
int32_t CopyArray(const TInt4DArray& Source, int32_t Offset1, int32_t Offset2, int32_t Offset3, int32_t Offset4,
                  TInt4DArray& Dest) {
  return CopyWhole(Source, {Offset1, Offset2, Offset3, Offset4}, Dest);
}

// The windowed forms pass all lows, then all highs, then all offsets.
int32_t CopyArray(const TDoubleArray& Source, int32_t Low, int32_t High, int32_t Offset, TDoubleArray& Dest) {
  return CopyWindow(Source, {Low}, {High}, {Offset}, Dest);
}
int32_t CopyArray(const TIntArray& Source, int32_t Low, int32_t High, int32_t Offset, TIntArray& Dest) {
  return CopyWindow(Source, {Low}, {High}, {Offset}, Dest);
}
int32_t CopyArray(const TDouble2DArray& Source, int32_t Low1, int32_t Low2, int32_t High1, int32_t High2,
                  int32_t Offset1, int32_t Offset2, TDouble2DArray& Dest) {
  return CopyWindow(Source, {Low1, Low2}, {High1, High2}, {Offset1, Offset2}, Dest);
}
int32_t CopyArray(const TInt2DArray& Source, int32_t Low1, int32_t Low2, int32_t High1, int32_t High2, int32_t Offset1,
                  int32_t Offset2, TInt2DArray& Dest) {
  return CopyWindow(Source, {Low1, Low2}, {High1, High2}, {Offset1, Offset2}, Dest);
}
int32_t CopyArray(const TDouble3DArray& Source, int32_t Low1, int32_t Low2, int32_t Low3, int32_t High1, int32_t High2,
                  int32_t High3, int32_t Offset1, int32_t Offset2, int32_t Offset3, TDouble3DArray& Dest) {
  return CopyWindow(Source, {Low1, Low2, Low3}, {High1, High2, High3}, {Offset1, Offset2, Offset3}, Dest);
}
int32_t CopyArray(const TInt3DArray& Source, int32_t Low1, int32_t Low2, int32_t Low3, int32_t High1, int32_t High2,
                  int32_t High3, int32_t Offset1, int32_t Offset2, int32_t Offset3, TInt3DArray& Dest) {
  return CopyWindow(Source, {Low1, Low2, Low3}, {High1, High2, High3}, {Offset1, Offset2, Offset3}, Dest);
}
int32_t CopyArray(const TDouble4DArray& Source, int32_t Low1, int32_t Low2, int32_t Low3, int32_t Low4, int32_t High1,
                  int32_t High2, int32_t High3, int32_t High4, int32_t Offset1, int32_t Offset2, int32_t Offset3,
                  int32_t Offset4, TDouble4DArray& Dest) {
  return CopyWindow(Source, {Low1, Low2, Low3, Low4}, {High1, High2, High3, High4},
                    {Offset1, Offset2, Offset3, Offset4}, Dest);
}
int32_t CopyArray(const TInt4DArray& Source, int32_t Low1, int32_t Low2, int32_t Low3, int32_t Low4, int32_t High1,
                  int32_t High2, int32_t High3, int32_t High4, int32_t Offset1, int32_t Offset2, int32_t Offset3,
                  int32_t Offset4, TInt4DArray& Dest) {
  return CopyWindow(Source, {Low1, Low2, Low3, Low4}, {High1, High2, High3, High4},
                    {Offset1, Offset2, Offset3, Offset4}, Dest);
}

}  // namespace Qel_openarrays
