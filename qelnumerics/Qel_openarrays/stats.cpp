/*
 * Implements the window statistics and element-wise arithmetic declared in stats.h for Double and
 * Int arrays of one to four dimensions. The statistics overloads pack their bounds into Bounds
 * objects and forward to WindowMean or WindowStdDev. Those templates validate the window with
 * CheckWindow and sum it row by row through WindowSum. For Doubles whose plain sums overflow, they
 * take the sums again over a copy moved by a power of two. The arithmetic overloads go through
 * Combine/CombineRows or ScalarInto/ScalarInPlace, which use row kernels for Double arrays and
 * per-element Add/Sub/Mul for integers. No state is kept between calls.
 */
#include "qelnumerics/Qel_openarrays/stats.h"

#include <algorithm>
#include <cmath>

#include "qelnumerics/Qel_openarrays/internal/detail.h"
#include "qelnumerics/internal/scaled.h"

namespace Qel_openarrays {

using namespace internal;

namespace {

// Add, Sub and Mul send integer types to WrapAdd, WrapSub and WrapMul and use the plain operator
// otherwise. Because the test is if constexpr, the branch that is not chosen is never
// instantiated, so a Double never reaches the Wrap functions.
template <class T>
T Add(T a, T b) {
  if constexpr (std::is_integral_v<T>)
    return WrapAdd(a, b);
  else
    return a + b;
}
template <class T>
T Sub(T a, T b) {
  if constexpr (std::is_integral_v<T>)
    return WrapSub(a, b);
  else
    return a - b;
}
template <class T>
T Mul(T a, T b) {
  if constexpr (std::is_integral_v<T>)
    return WrapMul(a, b);
  else
    return a * b;
}

// The emptiness test comes before the bounds test, so an array with a zero extent yields -1 even
// when the bounds would also be out of range. The return values are the status codes that
// MeanArray and StdDevArray hand back unchanged.
template <class A>
int32_t CheckWindow(const A& a, const Bounds<RankOf<A>>& low, const Bounds<RankOf<A>>& high) {
  const auto s = ShapeOf(a);
  if (AnyZero(s)) return -1;
  if (!WindowInside(low, high, s)) return -2;
  return 0;
}

// Bounds are inclusive, hence the + 1 per dimension. For example, low {0, 2} and high {1, 4} give
// 2 x 3 = 6 cells. The product is kept in a Double, so a large four-dimensional window cannot
// overflow an integer count.
template <size_t R>
double WindowCells(const Bounds<R>& low, const Bounds<R>& high) {
  double n = 1;
  for (size_t d = 0; d < R; ++d) n *= static_cast<double>(high[d] - low[d] + 1);
  return n;
}

// The sum of the window's values (Squares: of (v - mean)^2), row by row: each row's
// RowLaneSum added in turn. Double rows of one length go to the vector kernel in batches,
// which sums several rows side by side.
template <bool Squares, class A>
double WindowSum(const A& a, const Bounds<RankOf<A>>& low, const Bounds<RankOf<A>>& high, double mean = 0) {
  double sum = 0;
  if constexpr (std::is_same_v<ElemOf<A>, double>) {
    // Up to 64 row pointers are collected before the kernel is called. rows and sums are
    // fixed-size stack buffers indexed by count, which never exceeds Batch.
    constexpr size_t Batch = 64;
    const double* rows[Batch];
    double sums[Batch];
    size_t count = 0, len = 0;
    // The kernel writes one sum per collected row into sums. These are added to the total in row
    // order, and count is reset so the next batch starts empty.
    auto flush = [&] {
      qelnumerics_internal::elemw::LaneSums(rows, count, len, Squares, mean, sums);
      for (size_t i = 0; i < count; ++i) sum += sums[i];
      count = 0;
    };
    auto row = [&](const double* p, size_t n) {
      // A batch is flushed when it is full, or when the next row has another length, because
      // LaneSums takes a single len for every row of a batch. For rows of lengths 5, 5, 3, the two
      // rows of 5 go together and the row of 3 starts a new batch.
      if (count == Batch || (count > 0 && n != len)) flush();
      rows[count++] = p;
      len = n;
    };
    ForWindowRows(a, ToShape(low), ToShape(high), row);
    // Rows still held after the traversal make up a partial batch that must be summed here, or
    // they would be lost.
    if (count > 0) flush();
  } else {
    // Non-Double rows are summed one at a time with RowLaneSum. Their running totals are still
    // added into the Double sum.
    auto row = [&](const ElemOf<A>* p, size_t n) { sum += RowLaneSum<Squares>(p, n, mean); };
    ForWindowRows(a, ToShape(low), ToShape(high), row);
  }
  return sum;
}

// The power of two that brings the largest magnitude of the window to [1, 2); 0 for a
// window of zeros or with a value that is not finite.
template <class A>
int WindowExponent(const A& a, const Bounds<RankOf<A>>& low, const Bounds<RankOf<A>>& high) {
  // top starts at 0, so a window of zeros leaves it at 0. std::max keeps top when the other value
  // is NaN, so a NaN cell does not raise it, while an infinite cell does. The lambda takes const
  // double*, so this is only instantiated from the Double branches.
  double top = 0;
  auto row = [&](const double* p, size_t n) {
    for (size_t i = 0; i < n; ++i) top = std::max(top, std::fabs(p[i]));
  };
  ForWindowRows(a, ToShape(low), ToShape(high), row);
  return qelnumerics_internal::scaled::ExponentOf(top);
}

// A copy of a with every value moved by 2^-e: exact while none falls below the normal range.
template <class A>
A MovedCopy(const A& a, int e) {
  // The whole array is copied, not just the window, so the same low and high still address the
  // window in m.
  A m = a;
  UpdateInPlace(m, ShapeOf(m), [e](double x) { return std::ldexp(x, -e); });
  return m;
}

// The order of summation is free, so the rows are summed in interleaved partial sums. A sum
// of Doubles that overflows, though the mean fits, is taken again over the values moved
// by a power of two (a copy of the array, made only then), the mean moved back.
template <class A>
int32_t WindowMean(const A& a, const Bounds<RankOf<A>>& low, const Bounds<RankOf<A>>& high, double& mean) {
  // Mean is cleared before validation, so a failing status always leaves it at 0.
  mean = 0;
  if (const int32_t status = CheckWindow(a, low, high); status != 0) return status;
  mean = WindowSum<false>(a, low, high) / WindowCells(low, high);
  if constexpr (std::is_same_v<ElemOf<A>, double>) {
    // The exponent is sought only when the plain mean is not finite. For the window {1e308,
    // 1e308}, the sum overflows to infinity and top = 1e308 gives e = 1023. The moved values are
    // about 1.11, their mean is 1.11, and ldexp by 1023 restores 1e308. If e is 0, the non-finite
    // mean stands.
    if (const int e = std::isfinite(mean) ? 0 : WindowExponent(a, low, high); e != 0)
      mean = std::ldexp(WindowSum<false>(MovedCopy(a, e), low, high) / WindowCells(low, high), e);
  }
  return 0;
}

// Two passes over the window itself (mean, then squared deviations), so that no copy of
// the values is needed; only where a sum of Doubles left the range (values near 1e154 or
// below 1e-146, or a sum near the largest Double) are both taken again over a copy moved by
// a power of two, and the deviation moved back: moved by 2^e, the window gets the
// deviation of the unmoved one moved by 2^e, bit for bit.
template <class A>
int32_t WindowStdDev(const A& a, const Bounds<RankOf<A>>& low, const Bounds<RankOf<A>>& high, double& sd) {
  sd = 0;
  if (const int32_t status = CheckWindow(a, low, high); status != 0) return status;
  const double n = WindowCells(low, high);
  // A one-cell window keeps sd at 0 and so never divides by n - 1 = 0.
  if (n == 1) return 0;
  // The first pass gives the mean and the second sums the squared deviations about it. Each pass
  // walks the window once, so the window is read twice.
  const double mean = WindowSum<false>(a, low, high) / n;
  const double squares = WindowSum<true>(a, low, high, mean);
  sd = std::sqrt(squares / (n - 1));
  if constexpr (std::is_same_v<ElemOf<A>, double>) {
    // The retry is skipped when the mean is finite and Fits accepts squares. Otherwise the sd
    // already stored from the first passes remains the result if WindowExponent returns 0.
    if (std::isfinite(mean) && qelnumerics_internal::scaled::Fits(squares)) return 0;
    if (const int e = WindowExponent(a, low, high); e != 0) {
      const A moved = MovedCopy(a, e);
      const double m = WindowSum<false>(moved, low, high) / n;
      // The moved copy gets its own mean m before its squared deviations are summed. Deviations
      // scale linearly with the values, so ldexp by e brings the deviation back to the unmoved
      // window.
      sd = std::ldexp(std::sqrt(WindowSum<true>(moved, low, high, m) / (n - 1)), e);
    }
  }
  return 0;
}

// A plain left-to-right sum over n pairs, used only by SumOfSquaredDiffs. The caller supplies n
// and the lengths behind both pointers.
double SquaredDiffs(const double* a, const double* b, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const double d = a[i] - b[i];
    sum += d * d;
  }
  return sum;
}

// Both inputs are tested for emptiness before their shapes are compared, so an empty input yields
// -1 even when the shapes differ. On either failure the function returns before MapInto, so c is
// not touched.
template <class A, class Op>
int32_t Combine(const A& a, const A& b, A& c, Op op) {
  const auto sa = ShapeOf(a);
  const auto sb = ShapeOf(b);
  if (AnyZero(sa) || AnyZero(sb)) return -1;
  if (sa != sb) return -2;
  MapInto(c, sa, op, a, b);
  return 0;
}

// Combine for Double arrays, a row at a time through Kernel(a, b, c, n).
template <class A, class Kernel>
int32_t CombineRows(const A& a, const A& b, A& c, Kernel kernel) {
  const auto sa = ShapeOf(a);
  const auto sb = ShapeOf(b);
  if (AnyZero(sa) || AnyZero(sb)) return -1;
  if (sa != sb) return -2;
  // MapRowsInto hands over the destination row first, while the kernels take (x, y, destination,
  // n), so this lambda reorders the arguments. The kernel is captured by value.
  auto row = [kernel](double* d, size_t n, const double* x, const double* y) { kernel(x, y, d, n); };
  MapRowsInto(c, sa, row, a, b);
  return 0;
}

// This flag selects the row-kernel path in Multiply, Plus, Minus and the scalar helpers.
template <class A>
constexpr bool IsDoubleArray = std::is_same_v<ElemOf<A>, double>;

// Multiply, Plus and Minus differ only in the kernel or the scalar operation passed on. Double
// arrays go through CombineRows and all other element types through Combine.
template <class A>
int32_t Multiply(const A& a, const A& b, A& c) {
  if constexpr (IsDoubleArray<A>)
    return CombineRows(a, b, c, qelnumerics_internal::elemw::Mul);
  else
    return Combine(a, b, c, [](auto x, auto y) { return Mul(x, y); });
}
template <class A>
int32_t Plus(const A& a, const A& b, A& c) {
  if constexpr (IsDoubleArray<A>)
    return CombineRows(a, b, c, qelnumerics_internal::elemw::Add);
  else
    return Combine(a, b, c, [](auto x, auto y) { return Add(x, y); });
}
template <class A>
int32_t Minus(const A& a, const A& b, A& c) {
  if constexpr (IsDoubleArray<A>)
    return CombineRows(a, b, c, qelnumerics_internal::elemw::Sub);
  else
    return Combine(a, b, c, [](auto x, auto y) { return Sub(x, y); });
}

// Every cell of a (into res, or in place) as k v (Scaled) or v + k, Double rows through the
// element-wise kernels.
template <bool Scaled, class A>
int32_t ScalarInto(const A& a, ElemOf<A> k, A& res) {
  const auto s = ShapeOf(a);
  if (AnyZero(s)) return -1;
  if constexpr (IsDoubleArray<A>) {
    // Scaled is a template constant, so each instantiation always calls the same one of the two
    // kernels.
    auto row = [k](double* d, size_t n, const double* x) {
      Scaled ? qelnumerics_internal::elemw::Scale(x, k, d, n) : qelnumerics_internal::elemw::Offset(x, k, d, n);
    };
    MapRowsInto(res, s, row, a);
  } else {
    // The integer path calls Mul(k, v) or Add(v, k), so it wraps as the Mul and Add helpers do.
    auto op = [k](ElemOf<A> v) { return Scaled ? Mul(k, v) : Add(v, k); };
    MapInto(res, s, op, a);
  }
  return 0;
}

// ScalarInto's counterpart that writes back into a itself. ForRows gives each Double row once, and
// the kernels receive that row as both source and destination.
template <bool Scaled, class A>
int32_t ScalarInPlace(A& a, ElemOf<A> k) {
  const auto s = ShapeOf(a);
  if (AnyZero(s)) return -1;
  if constexpr (IsDoubleArray<A>) {
    auto row = [k](double* p, size_t n) {
      Scaled ? qelnumerics_internal::elemw::Scale(p, k, p, n) : qelnumerics_internal::elemw::Offset(p, k, p, n);
    };
    ForRows(a, s, row);
  } else {
    UpdateInPlace(a, s, [k](ElemOf<A> v) { return Scaled ? Mul(k, v) : Add(v, k); });
  }
  return 0;
}

// These four wrappers fix Scaled, true for multiplying and false for adding, so the public
// overloads name the operation rather than the flag.
template <class A>
int32_t ScaleInto(const A& a, ElemOf<A> k, A& res) {
  return ScalarInto<true>(a, k, res);
}
template <class A>
int32_t Scale(A& a, ElemOf<A> k) {
  return ScalarInPlace<true>(a, k);
}
template <class A>
int32_t ShiftInto(const A& a, ElemOf<A> k, A& res) {
  return ScalarInto<false>(a, k, res);
}
template <class A>
int32_t Shift(A& a, ElemOf<A> k) {
  return ScalarInPlace<false>(a, k);
}

}  // namespace

// Each public overload builds Bounds from its arguments in the parameter order: every lower bound
// first, then every upper bound. It returns WindowMean's status unchanged.
int32_t MeanArray(const TDoubleArray& Data, int32_t Low, int32_t High, double& Mean) {
  return WindowMean(Data, {Low}, {High}, Mean);
}
int32_t MeanArray(const TDouble2DArray& Data, int32_t Low1, int32_t Low2, int32_t High1, int32_t High2, double& Mean) {
  return WindowMean(Data, {Low1, Low2}, {High1, High2}, Mean);
}
int32_t MeanArray(const TDouble3DArray& Data, int32_t Low1, int32_t Low2, int32_t Low3, int32_t High1, int32_t High2,
                  int32_t High3, double& Mean) {
  return WindowMean(Data, {Low1, Low2, Low3}, {High1, High2, High3}, Mean);
}
int32_t MeanArray(const TDouble4DArray& Data, int32_t Low1, int32_t Low2, int32_t Low3, int32_t Low4, int32_t High1,
                  int32_t High2, int32_t High3, int32_t High4, double& Mean) {
  return WindowMean(Data, {Low1, Low2, Low3, Low4}, {High1, High2, High3, High4}, Mean);
}
int32_t MeanArray(const TIntArray& Data, int32_t Low, int32_t High, double& Mean) {
  return WindowMean(Data, {Low}, {High}, Mean);
}
int32_t MeanArray(const TInt2DArray& Data, int32_t Low1, int32_t Low2, int32_t High1, int32_t High2, double& Mean) {
  return WindowMean(Data, {Low1, Low2}, {High1, High2}, Mean);
}
int32_t MeanArray(const TInt3DArray& Data, int32_t Low1, int32_t Low2, int32_t Low3, int32_t High1, int32_t High2,
                  int32_t High3, double& Mean) {
  return WindowMean(Data, {Low1, Low2, Low3}, {High1, High2, High3}, Mean);
}
int32_t MeanArray(const TInt4DArray& Data, int32_t Low1, int32_t Low2, int32_t Low3, int32_t Low4, int32_t High1,
                  int32_t High2, int32_t High3, int32_t High4, double& Mean) {
  return WindowMean(Data, {Low1, Low2, Low3, Low4}, {High1, High2, High3, High4}, Mean);
}

// Same packing as MeanArray, so the status codes and the zeroing of StdDev come from WindowStdDev.
int32_t StdDevArray(const TDoubleArray& Data, int32_t Low, int32_t High, double& StdDev) {
  return WindowStdDev(Data, {Low}, {High}, StdDev);
}
int32_t StdDevArray(const TDouble2DArray& Data, int32_t Low1, int32_t Low2, int32_t High1, int32_t High2,
                    double& StdDev) {
  return WindowStdDev(Data, {Low1, Low2}, {High1, High2}, StdDev);
}
int32_t StdDevArray(const TDouble3DArray& Data, int32_t Low1, int32_t Low2, int32_t Low3, int32_t High1, int32_t High2,
                    int32_t High3, double& StdDev) {
  return WindowStdDev(Data, {Low1, Low2, Low3}, {High1, High2, High3}, StdDev);
}
int32_t StdDevArray(const TDouble4DArray& Data, int32_t Low1, int32_t Low2, int32_t Low3, int32_t Low4, int32_t High1,
                    int32_t High2, int32_t High3, int32_t High4, double& StdDev) {
  return WindowStdDev(Data, {Low1, Low2, Low3, Low4}, {High1, High2, High3, High4}, StdDev);
}
int32_t StdDevArray(const TIntArray& Data, int32_t Low, int32_t High, double& StdDev) {
  return WindowStdDev(Data, {Low}, {High}, StdDev);
}
int32_t StdDevArray(const TInt2DArray& Data, int32_t Low1, int32_t Low2, int32_t High1, int32_t High2, double& StdDev) {
  return WindowStdDev(Data, {Low1, Low2}, {High1, High2}, StdDev);
}
int32_t StdDevArray(const TInt3DArray& Data, int32_t Low1, int32_t Low2, int32_t Low3, int32_t High1, int32_t High2,
                    int32_t High3, double& StdDev) {
  return WindowStdDev(Data, {Low1, Low2, Low3}, {High1, High2, High3}, StdDev);
}
int32_t StdDevArray(const TInt4DArray& Data, int32_t Low1, int32_t Low2, int32_t Low3, int32_t Low4, int32_t High1,
                    int32_t High2, int32_t High3, int32_t High4, double& StdDev) {
  return WindowStdDev(Data, {Low1, Low2, Low3, Low4}, {High1, High2, High3, High4}, StdDev);
}

double SumOfSquaredDiffs(const TDoubleArray& A, const TDoubleArray& B) {
  // Emptiness is tested before length, so an empty A with a three-element B yields -1, not -2. A
  // true sum of squares is never negative, so these sentinels cannot be confused with a finite
  // result.
  if (A.empty() || B.empty()) return -1.0;
  if (A.size() != B.size()) return -2.0;
  return SquaredDiffs(A.data(), B.data(), A.size());
}

double SumOfSquaredDiffs(const TDoubleArray& A, const TDouble2DArray& M, int32_t Col) {
  if (A.empty() || M.empty()) return -1.0;
  // The row count is taken from M[0], and the column index is tested only afterwards. A length
  // mismatch therefore yields -2 even when Col is also out of range.
  if (A.size() != M[0].size()) return -2.0;
  if (Col < 0 || static_cast<size_t>(Col) >= M.size()) return -3.0;
  const auto& column = M[static_cast<size_t>(Col)];
  return SquaredDiffs(A.data(), column.data(), std::min(A.size(), column.size()));
}

// Each overload forwards unchanged to Multiply, Plus or Minus, so the status codes and in-place
// use follow Combine or CombineRows.
int32_t MultiplyArraysElemw(const TDoubleArray& A, const TDoubleArray& B, TDoubleArray& C) { return Multiply(A, B, C); }
int32_t MultiplyArraysElemw(const TDouble2DArray& A, const TDouble2DArray& B, TDouble2DArray& C) {
  return Multiply(A, B, C);
}
int32_t MultiplyArraysElemw(const TIntArray& A, const TIntArray& B, TIntArray& C) { return Multiply(A, B, C); }
int32_t MultiplyArraysElemw(const TInt2DArray& A, const TInt2DArray& B, TInt2DArray& C) { return Multiply(A, B, C); }

int32_t AddArrays(const TDoubleArray& A, const TDoubleArray& B, TDoubleArray& C) { return Plus(A, B, C); }
int32_t AddArrays(const TDouble2DArray& A, const TDouble2DArray& B, TDouble2DArray& C) { return Plus(A, B, C); }
int32_t AddArrays(const TDouble3DArray& A, const TDouble3DArray& B, TDouble3DArray& C) { return Plus(A, B, C); }
int32_t AddArrays(const TDouble4DArray& A, const TDouble4DArray& B, TDouble4DArray& C) { return Plus(A, B, C); }
int32_t AddArrays(const TIntArray& A, const TIntArray& B, TIntArray& C) { return Plus(A, B, C); }
int32_t AddArrays(const TInt2DArray& A, const TInt2DArray& B, TInt2DArray& C) { return Plus(A, B, C); }
int32_t AddArrays(const TInt3DArray& A, const TInt3DArray& B, TInt3DArray& C) { return Plus(A, B, C); }
int32_t AddArrays(const TInt4DArray& A, const TInt4DArray& B, TInt4DArray& C) { return Plus(A, B, C); }

int32_t SubtractArrays(const TDoubleArray& A, const TDoubleArray& B, TDoubleArray& C) { return Minus(A, B, C); }
int32_t SubtractArrays(const TDouble2DArray& A, const TDouble2DArray& B, TDouble2DArray& C) { return Minus(A, B, C); }
int32_t SubtractArrays(const TDouble3DArray& A, const TDouble3DArray& B, TDouble3DArray& C) { return Minus(A, B, C); }
int32_t SubtractArrays(const TDouble4DArray& A, const TDouble4DArray& B, TDouble4DArray& C) { return Minus(A, B, C); }
int32_t SubtractArrays(const TIntArray& A, const TIntArray& B, TIntArray& C) { return Minus(A, B, C); }
int32_t SubtractArrays(const TInt2DArray& A, const TInt2DArray& B, TInt2DArray& C) { return Minus(A, B, C); }
int32_t SubtractArrays(const TInt3DArray& A, const TInt3DArray& B, TInt3DArray& C) { return Minus(A, B, C); }
int32_t SubtractArrays(const TInt4DArray& A, const TInt4DArray& B, TInt4DArray& C) { return Minus(A, B, C); }

// The overloads that take Res go through ScaleInto, and those without Res go through Scale. An
// integer Scalar is multiplied with the wrapping Mul.
int32_t MultiplyArrayByScalar(const TDoubleArray& A, double Scalar, TDoubleArray& Res) {
  return ScaleInto(A, Scalar, Res);
}
int32_t MultiplyArrayByScalar(const TDouble2DArray& A, double Scalar, TDouble2DArray& Res) {
  return ScaleInto(A, Scalar, Res);
}
int32_t MultiplyArrayByScalar(const TDouble3DArray& A, double Scalar, TDouble3DArray& Res) {
  return ScaleInto(A, Scalar, Res);
}
int32_t MultiplyArrayByScalar(const TDouble4DArray& A, double Scalar, TDouble4DArray& Res) {
  return ScaleInto(A, Scalar, Res);
}
int32_t MultiplyArrayByScalar(const TIntArray& A, int32_t Scalar, TIntArray& Res) { return ScaleInto(A, Scalar, Res); }
int32_t MultiplyArrayByScalar(const TInt2DArray& A, int32_t Scalar, TInt2DArray& Res) {
  return ScaleInto(A, Scalar, Res);
}
int32_t MultiplyArrayByScalar(const TInt3DArray& A, int32_t Scalar, TInt3DArray& Res) {
  return ScaleInto(A, Scalar, Res);
}
int32_t MultiplyArrayByScalar(const TInt4DArray& A, int32_t Scalar, TInt4DArray& Res) {
  return ScaleInto(A, Scalar, Res);
}
int32_t MultiplyArrayByScalar(TDoubleArray& A, double Scalar) { return Scale(A, Scalar); }
int32_t MultiplyArrayByScalar(TDouble2DArray& A, double Scalar) { return Scale(A, Scalar); }
int32_t MultiplyArrayByScalar(TDouble3DArray& A, double Scalar) { return Scale(A, Scalar); }
int32_t MultiplyArrayByScalar(TDouble4DArray& A, double Scalar) { return Scale(A, Scalar); }
int32_t MultiplyArrayByScalar(TIntArray& A, int32_t Scalar) { return Scale(A, Scalar); }
int32_t MultiplyArrayByScalar(TInt2DArray& A, int32_t Scalar) { return Scale(A, Scalar); }
int32_t MultiplyArrayByScalar(TInt3DArray& A, int32_t Scalar) { return Scale(A, Scalar); }
int32_t MultiplyArrayByScalar(TInt4DArray& A, int32_t Scalar) { return Scale(A, Scalar); }

// ShiftInto writes A + Scalar into Res. For Doubles it uses the Offset kernel; for integers it
// uses the wrapping Add.
int32_t AddScalarToArray(const TDoubleArray& A, double Scalar, TDoubleArray& Res) { return ShiftInto(A, Scalar, Res); }
int32_t AddScalarToArray(const TDouble2DArray& A, double Scalar, TDouble2DArray& Res) {
  return ShiftInto(A, Scalar, Res);
}
int32_t AddScalarToArray(const TDouble3DArray& A, double Scalar, TDouble3DArray& Res) {
  return ShiftInto(A, Scalar, Res);
}
int32_t AddScalarToArray(const TDouble4DArray& A, double Scalar, TDouble4DArray& Res) {
  return ShiftInto(A, Scalar, Res);
}
int32_t AddScalarToArray(const TIntArray& A, int32_t Scalar, TIntArray& Res) { return ShiftInto(A, Scalar, Res); }
int32_t AddScalarToArray(const TInt2DArray& A, int32_t Scalar, TInt2DArray& Res) { return ShiftInto(A, Scalar, Res); }
int32_t AddScalarToArray(const TInt3DArray& A, int32_t Scalar, TInt3DArray& Res) { return ShiftInto(A, Scalar, Res); }
int32_t AddScalarToArray(const TInt4DArray& A, int32_t Scalar, TInt4DArray& Res) { return ShiftInto(A, Scalar, Res); }

// The in-place counterpart of AddScalarToArray. It uses the same Offset kernel or Add, with each
// row serving as its own destination.
int32_t IncArray(TDoubleArray& A, double Scalar) { return Shift(A, Scalar); }
int32_t IncArray(TDouble2DArray& A, double Scalar) { return Shift(A, Scalar); }
int32_t IncArray(TDouble3DArray& A, double Scalar) { return Shift(A, Scalar); }
int32_t IncArray(TDouble4DArray& A, double Scalar) { return Shift(A, Scalar); }
int32_t IncArray(TIntArray& A, int32_t Scalar) { return Shift(A, Scalar); }
int32_t IncArray(TInt2DArray& A, int32_t Scalar) { return Shift(A, Scalar); }
int32_t IncArray(TInt3DArray& A, int32_t Scalar) { return Shift(A, Scalar); }
int32_t IncArray(TInt4DArray& A, int32_t Scalar) { return Shift(A, Scalar); }

}  // namespace Qel_openarrays
