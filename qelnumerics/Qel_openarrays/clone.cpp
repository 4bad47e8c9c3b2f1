/*
 * Clones with element conversion, reverses, maps Booleans to numbers, takes absolute values, flips
 * one dimension, removes a row or column, fills under a mask and compares dynamic arrays. Each
 * public overload forwards to one template, and the templates check for empty input before
 * changing anything. Several of them read the shape from the first sub-arrays with ShapeOf, so
 * ragged arrays are judged by those lengths. CloneReversed detects a destination that is also the
 * source; the other routines work on one array in place or write a separate result.
 */
#include "qelnumerics/Qel_openarrays/clone.h"

#include <algorithm>
#include <cmath>

#include "qelnumerics/Qel_openarrays/internal/detail.h"

namespace Qel_openarrays {

using namespace internal;

namespace {

// An empty source returns before dst is touched, leaving its contents as they were.
template <class S, class D>
int32_t CloneReversed(const S& src, D& dst) {
  const size_t n = src.size();
  if (n == 0) return -1;
  // The same object is only possible when the types match. The loop below would go wrong in place:
  // for [1,2,3] it sets dst[0] to 3 and then dst[2] to dst[0], giving [3,2,3]. std::reverse swaps
  // pairs instead.
  if constexpr (std::is_same_v<S, D>) {
    if (&src == &dst) {
      std::reverse(dst.begin(), dst.end());
      return 0;
    }
  }
  dst.resize(n);
  // Convert turns each element into the destination type, so the Double-Integer and Single-Double
  // forms convert as they reverse.
  for (size_t i = 0; i < n; ++i) dst[i] = Convert<ElemOf<D>>(src[n - 1 - i]);
  return 0;
}

template <class D>
int32_t BoolToNum(const auto& data, ElemOf<D> falseVal, ElemOf<D> trueVal, D& res) {
  const auto s = ShapeOf(data);
  if (AnyZero(s)) return -1;
  // The two values are captured by copy, and MapInto is given the shape s read from data.
  auto op = [=](plat::Boolean b) { return b ? trueVal : falseVal; };
  MapInto(res, s, op, data);
  return 0;
}

template <class A>
int32_t AbsVal(A& a) {
  const auto s = ShapeOf(a);
  if (AnyZero(s)) return -1;
  if constexpr (std::is_integral_v<ElemOf<A>>) {
    // Negation in unsigned arithmetic wraps instead of overflowing: -5 becomes 4294967291, and 0u
    // minus that is 5. -2147483648 gives 2147483648, which converts back to -2147483648.
    UpdateInPlace(a, s, [](int32_t v) {
      const uint32_t u = static_cast<uint32_t>(v);
      return static_cast<int32_t>(v < 0 ? 0u - u : u);
    });
  } else {
    UpdateInPlace(a, s, [](double v) { return std::fabs(v); });
  }
  return 0;
}

// Reverses every sub-array found `depth` levels below a; swapping whole sub-arrays
// reverses that dimension for every combination of the deeper indexes at once.
template <class A>
void ReverseAtDepth(A& a, int depth) {
  if (depth == 0) {
    std::reverse(a.begin(), a.end());
    return;
  }
  // Keeps the recursion from being instantiated below rank 1, whose elements are not containers.
  // FlipDim keeps depth under the rank, so a rank-1 array is only ever reached with depth 0.
  if constexpr (RankOf < A >> 1) {
    for (auto& sub : a) ReverseAtDepth(sub, depth - 1);
  }
}

template <class A>
int32_t FlipDim(A& a, int32_t dim) {
  if (IsEmpty(a)) return -1;
  // Dim counts from 1 and depth from 0. In a 2-D array, Dim 2 gives depth 1, so each column is
  // reversed and the row order flips.
  if (dim < 1 || dim > static_cast<int32_t>(RankOf<A>)) return -2;
  ReverseAtDepth(a, dim - 1);
  return 0;
}

template <class A>
bool RemoveRowOf(A& a, int32_t row) {
  const auto s = ShapeOf(a);
  // The row count is the first column's length, so a row past the end of a shorter column is still
  // accepted.
  if (AnyZero(s) || row < 0 || static_cast<size_t>(row) >= s[1]) return false;
  const size_t r = static_cast<size_t>(row);
  for (auto& col : a) {
    // Every column ends with s[1]-1 cells. With a first column of 4 cells and row 1 removed, a
    // column of 6 is erased to 5 and cut to 3, while a column of 1 has nothing erased and is
    // padded with default values to 3.
    if (r < col.size()) col.erase(col.begin() + row);
    col.resize(s[1] - 1);
  }
  return true;
}

template <class A>
bool RemoveColumnOf(A& a, int32_t col) {
  if (a.empty() || col < 0 || static_cast<size_t>(col) >= a.size()) return false;
  a.erase(a.begin() + col);
  return true;
}

template <class A>
int32_t FillMasked(A& data, ElemOf<A> value, const TBool2DArray& mask, bool emptyMaskFillsAll) {
  const auto s = ShapeOf(data);
  // Empty Data gives -2 here and a differing mask shape gives -1. An empty mask either fills
  // everything or fails, depending on the flag.
  if (AnyZero(s)) return -2;
  const auto ms = ShapeOf(mask);
  if (AnyZero(ms)) {
    if (!emptyMaskFillsAll) return -2;
    return Fill(data, value);
  }
  // Shapes compare as read from the first sub-arrays, so a mask that differs only in later columns
  // passes and is clipped below.
  if (ms != s) return -1;
  const size_t cols = std::min({s[0], data.size(), mask.size()});
  for (size_t i = 0; i < cols; ++i) {
    auto& col = data[i];
    const auto& m = mask[i];
    // Rows stop at the first column's length and at this column's own end, so cells of a longer
    // column past s[1] keep their values.
    const size_t rows = std::min(s[1], col.size());
    const size_t masked = std::min(rows, m.size());
    for (size_t j = 0; j < masked; ++j)
      if (!m[j]) col[j] = value;
    // A ragged mask leaves its missing cells free.
    std::fill(col.begin() + masked, col.begin() + rows, value);
  }
  return 0;
}

template <class A>
bool Equal(const A& a, const A& b) {
  const auto s = ShapeOf(a);
  if (s != ShapeOf(b)) return false;
  // When a level is empty, equal shapes decide alone. Otherwise vector equality compares every
  // nested element, so arrays that differ only in a ragged later sub-array are unequal.
  return AnyZero(s) || a == b;
}

}  // namespace

int32_t CloneArray(const TBoolArray& Source, TBoolArray& Dest) { return Clone(Source, Dest); }
int32_t CloneArray(const TBool2DArray& Source, TBool2DArray& Dest) { return Clone(Source, Dest); }
int32_t CloneArray(const TSingleArray& Source, TDoubleArray& Dest) { return Clone(Source, Dest); }
int32_t CloneArray(const TDoubleArray& Source, TSingleArray& Dest) { return Clone(Source, Dest); }
int32_t CloneArray(const TDoubleArray& Source, TDoubleArray& Dest) { return Clone(Source, Dest); }
int32_t CloneArray(const TDouble2DArray& Source, TDouble2DArray& Dest) { return Clone(Source, Dest); }
int32_t CloneArray(const TDouble3DArray& Source, TDouble3DArray& Dest) { return Clone(Source, Dest); }
int32_t CloneArray(const TDouble4DArray& Source, TDouble4DArray& Dest) { return Clone(Source, Dest); }
int32_t CloneArray(const TIntArray& Source, TIntArray& Dest) { return Clone(Source, Dest); }
int32_t CloneArray(const TInt2DArray& Source, TInt2DArray& Dest) { return Clone(Source, Dest); }
int32_t CloneArray(const TInt3DArray& Source, TInt3DArray& Dest) { return Clone(Source, Dest); }
int32_t CloneArray(const TInt4DArray& Source, TInt4DArray& Dest) { return Clone(Source, Dest); }
int32_t CloneArray(const TDoubleArray& Source, TIntArray& Dest) { return Clone(Source, Dest); }
int32_t CloneArray(const TDouble2DArray& Source, TInt2DArray& Dest) { return Clone(Source, Dest); }
int32_t CloneArray(const TDouble3DArray& Source, TInt3DArray& Dest) { return Clone(Source, Dest); }
int32_t CloneArray(const TDouble4DArray& Source, TInt4DArray& Dest) { return Clone(Source, Dest); }
int32_t CloneArray(const TIntArray& Source, TDoubleArray& Dest) { return Clone(Source, Dest); }
int32_t CloneArray(const TInt2DArray& Source, TDouble2DArray& Dest) { return Clone(Source, Dest); }
int32_t CloneArray(const TInt3DArray& Source, TDouble3DArray& Dest) { return Clone(Source, Dest); }
int32_t CloneArray(const TInt4DArray& Source, TDouble4DArray& Dest) { return Clone(Source, Dest); }

int32_t CloneAndReverseArray(const TBoolArray& Source, TBoolArray& Dest) { return CloneReversed(Source, Dest); }
int32_t CloneAndReverseArray(const TIntArray& Source, TIntArray& Dest) { return CloneReversed(Source, Dest); }
int32_t CloneAndReverseArray(const TDoubleArray& Source, TDoubleArray& Dest) { return CloneReversed(Source, Dest); }
int32_t CloneAndReverseArray(const TSingleArray& Source, TDoubleArray& Dest) { return CloneReversed(Source, Dest); }
int32_t CloneAndReverseArray(const TDoubleArray& Source, TSingleArray& Dest) { return CloneReversed(Source, Dest); }
int32_t CloneAndReverseArray(const TDoubleArray& Source, TIntArray& Dest) { return CloneReversed(Source, Dest); }
int32_t CloneAndReverseArray(const TIntArray& Source, TDoubleArray& Dest) { return CloneReversed(Source, Dest); }

int32_t BoolToNumArray(const TBoolArray& Data, int32_t FalseVal, int32_t TrueVal, TIntArray& Res) {
  return BoolToNum(Data, FalseVal, TrueVal, Res);
}
int32_t BoolToNumArray(const TBoolArray& Data, double FalseVal, double TrueVal, TDoubleArray& Res) {
  return BoolToNum(Data, FalseVal, TrueVal, Res);
}
int32_t BoolToNumArray(const TBool2DArray& Data, int32_t FalseVal, int32_t TrueVal, TInt2DArray& Res) {
  return BoolToNum(Data, FalseVal, TrueVal, Res);
}
int32_t BoolToNumArray(const TBool2DArray& Data, double FalseVal, double TrueVal, TDouble2DArray& Res) {
  return BoolToNum(Data, FalseVal, TrueVal, Res);
}

int32_t AbsValArray(TDoubleArray& Data) { return AbsVal(Data); }
int32_t AbsValArray(TDouble2DArray& Data) { return AbsVal(Data); }
int32_t AbsValArray(TDouble3DArray& Data) { return AbsVal(Data); }
int32_t AbsValArray(TDouble4DArray& Data) { return AbsVal(Data); }
int32_t AbsValArray(TIntArray& Data) { return AbsVal(Data); }
int32_t AbsValArray(TInt2DArray& Data) { return AbsVal(Data); }
int32_t AbsValArray(TInt3DArray& Data) { return AbsVal(Data); }
int32_t AbsValArray(TInt4DArray& Data) { return AbsVal(Data); }

int32_t FlipDimArray(TDoubleArray& Data, int32_t Dim) { return FlipDim(Data, Dim); }
int32_t FlipDimArray(TDouble2DArray& Data, int32_t Dim) { return FlipDim(Data, Dim); }
int32_t FlipDimArray(TDouble3DArray& Data, int32_t Dim) { return FlipDim(Data, Dim); }
int32_t FlipDimArray(TDouble4DArray& Data, int32_t Dim) { return FlipDim(Data, Dim); }
int32_t FlipDimArray(TIntArray& Data, int32_t Dim) { return FlipDim(Data, Dim); }
int32_t FlipDimArray(TInt2DArray& Data, int32_t Dim) { return FlipDim(Data, Dim); }
int32_t FlipDimArray(TInt3DArray& Data, int32_t Dim) { return FlipDim(Data, Dim); }
int32_t FlipDimArray(TInt4DArray& Data, int32_t Dim) { return FlipDim(Data, Dim); }

bool RemoveRow(TDouble2DArray& Data, int32_t Row) { return RemoveRowOf(Data, Row); }
bool RemoveRow(TInt2DArray& Data, int32_t Row) { return RemoveRowOf(Data, Row); }
bool RemoveColumn(TDouble2DArray& Data, int32_t Col) { return RemoveColumnOf(Data, Col); }
bool RemoveColumn(TInt2DArray& Data, int32_t Col) { return RemoveColumnOf(Data, Col); }

// The two overloads differ only in what an empty mask does.
int32_t FillArrayMasked(TDouble2DArray& Data, double Value, const TBool2DArray& Mask) {
  return FillMasked(Data, Value, Mask, true);
}
int32_t FillArrayMasked(TInt2DArray& Data, int32_t Value, const TBool2DArray& Mask) {
  return FillMasked(Data, Value, Mask, false);
}

bool EqualArrays(const TIntArray& A, const TIntArray& B) { return Equal(A, B); }
bool EqualArrays(const TInt2DArray& A, const TInt2DArray& B) { return Equal(A, B); }
bool EqualArrays(const TInt3DArray& A, const TInt3DArray& B) { return Equal(A, B); }
bool EqualArrays(const TInt4DArray& A, const TInt4DArray& B) { return Equal(A, B); }

}  // namespace Qel_openarrays
