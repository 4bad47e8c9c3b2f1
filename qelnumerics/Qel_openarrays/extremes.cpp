/*
 * Finds extremes, minimum and maximum pairs, per-column or per-row reductions and in-range counts
 * for dynamic arrays of one to four dimensions, mostly through a few templates behind many public
 * overloads. The whole-array templates descend to the innermost rows and scan them through ForRows
 * or ForWindowRows, while the windowed and indexed forms use plain index loops. Every entry point
 * handles an empty array before reading any element, which is why FirstElem and the seeded scans
 * can assume data. Edge vectors pick a vectorised sum for dense Double arrays and fall back to a
 * column-by-column loop otherwise.
 */
#include "qelnumerics/Qel_openarrays/extremes.h"

#include "qelnumerics/Qel_openarrays/internal/detail.h"
#include "qelnumerics/internal/elemw.h"

namespace Qel_openarrays {

using namespace internal;
using namespace Qel_qelbase;

namespace {

// Steps through element 0 of each level down to the innermost scalar. Callers must have ruled out
// an empty level first, because nothing here checks the sizes.
template <class A>
ElemOf<A> FirstElem(const A& a) {
  if constexpr (RankOf<A> == 1)
    return a[0];
  else
    return FirstElem(a[0]);
}

// Largest (Greater) or smallest element of the whole array; the first occurrence wins.
template <bool Greater, class A>
ElemOf<A> Extreme(const A& a) {
  using T = ElemOf<A>;
  // An empty array returns the sentinel for "no element", so the seed element below is always
  // there to read.
  const auto s = ShapeOf(a);
  if (AnyZero(s)) return Greater ? NoMax<T>() : NoMin<T>();
  // The scan is seeded from a real element rather than a sentinel. Because the comparisons are
  // strict, a later equal value never replaces an earlier one.
  T best = FirstElem(a);
  auto row = [&best](const T* p, size_t n) {
    for (size_t j = 0; j < n; ++j)
      if (Greater ? p[j] > best : p[j] < best) best = p[j];
  };
  ForRows(a, s, row);
  return best;
}

// On an empty array the sentinel comes back and Index is left untouched.
template <bool Greater>
int32_t ExtremeAt(const TIntArray& a, int32_t& index) {
  if (a.empty()) return Greater ? NoMax<int32_t>() : NoMin<int32_t>();
  int32_t best = a[0];
  index = 0;
  for (size_t i = 1; i < a.size(); ++i) {
    // The strict comparison keeps the earliest index among equal extremes. For example, {3, 7, 7}
    // gives 7 at index 1.
    if (Greater ? a[i] > best : a[i] < best) {
      best = a[i];
      index = static_cast<int32_t>(i);
    }
  }
  return best;
}

template <bool Greater>
int32_t ExtremeAt(const TInt2DArray& a, int32_t& index1, int32_t& index2) {
  const auto s = ShapeOf(a);
  if (AnyZero(s)) return Greater ? NoMax<int32_t>() : NoMin<int32_t>();
  // Safe to read because AnyZero has ruled out both an empty outer array and zero rows.
  int32_t best = a[0][0];
  index1 = 0;
  index2 = 0;
  // Columns form the outer loop, so Index1 is the column and Index2 the row, and ties resolve to
  // the first match in column-major order.
  for (size_t i = 0; i < s[0]; ++i) {
    const auto& col = a[i];
    // A column shorter than the shape's row count is only read up to its own length.
    const size_t rows = std::min(s[1], col.size());
    for (size_t j = 0; j < rows; ++j) {
      if (Greater ? col[j] > best : col[j] < best) {
        best = col[j];
        index1 = static_cast<int32_t>(i);
        index2 = static_cast<int32_t>(j);
      }
    }
  }
  return best;
}

// Whole-array minimum and maximum into Double or Integer outputs, starting from the given
// sentinels and then from the first element.
template <class A, class T>
int32_t MinMaxWhole(const A& a, T& mn, T& mx, T noMin, T noMax) {
  // The sentinels are stored before the emptiness test, so the -1 result leaves them as the
  // outputs.
  mn = noMin;
  mx = noMax;
  const auto s = ShapeOf(a);
  if (AnyZero(s)) return -1;
  // The first element is converted to T, for example a Single widened to double, so lo and hi keep
  // the output's type.
  T lo = static_cast<T>(FirstElem(a));
  T hi = lo;
  auto row = [&](const ElemOf<A>* p, size_t n) { LaneMinMax(p, n, lo, hi); };
  ForRows(a, s, row);
  // The outputs are written only after the whole scan has finished.
  mn = lo;
  mx = hi;
  return 0;
}

template <class T>
int32_t MinMaxSpan(std::span<const T> a, T& mn, T& mx) {
  mn = NoMin<T>();
  mx = NoMax<T>();
  // An empty span keeps the sentinels and returns -1.
  if (a.empty()) return -1;
  T lo = a[0];
  T hi = lo;
  LaneMinMax(a.data(), a.size(), lo, hi);
  mn = lo;
  mx = hi;
  return 0;
}

// Testing i >= 0 before the unsigned cast keeps a negative index from wrapping into a large one
// that would pass.
inline bool IndexInside(int32_t i, size_t n) { return i >= 0 && static_cast<size_t>(i) < n; }

template <class T>
int32_t MinMaxWindow(const std::vector<T>& a, int32_t low, int32_t high, T& mn, T& mx, int32_t& minIx, int32_t& maxIx) {
  mn = NoMin<T>();
  mx = NoMax<T>();
  minIx = 0;
  maxIx = 0;
  if (a.empty()) return -1;
  // Each bound is checked only against the length, not against the other bound. With low > high
  // the loop never runs and 0 comes back with the sentinels in place.
  if (!IndexInside(low, a.size()) || !IndexInside(high, a.size())) return -2;
  // Both running values start from the sentinels, not from a[low]. The positions therefore change
  // only when a value beats a sentinel or the current best.
  for (int32_t i = low; i <= high; ++i) {
    const T v = a[static_cast<size_t>(i)];
    if (v < mn) {
      mn = v;
      minIx = i;
    }
    if (v > mx) {
      mx = v;
      maxIx = i;
    }
  }
  return 0;
}

template <class T>
int32_t MinMaxWindow(const std::vector<std::vector<T>>& a, int32_t low1, int32_t low2, int32_t high1, int32_t high2,
                     T& mn, T& mx, int32_t& minIx1, int32_t& minIx2, int32_t& maxIx1, int32_t& maxIx2) {
  mn = NoMin<T>();
  mx = NoMax<T>();
  minIx1 = minIx2 = maxIx1 = maxIx2 = 0;
  const auto s = ShapeOf(a);
  if (AnyZero(s)) return -1;
  // The bounds come in the order low1, low2, high1, high2. The first index selects a column and
  // the second a row within it.
  if (!IndexInside(low1, s[0]) || !IndexInside(high1, s[0]) || !IndexInside(low2, s[1]) || !IndexInside(high2, s[1]))
    return -2;
  for (int32_t i = low1; i <= high1; ++i) {
    const auto& col = a[static_cast<size_t>(i)];
    // The row end is clipped to the column's own last index, so a short column contributes only
    // the cells it has.
    const int32_t end = std::min<int32_t>(high2, static_cast<int32_t>(col.size()) - 1);
    for (int32_t j = low2; j <= end; ++j) {
      const T v = col[static_cast<size_t>(j)];
      if (v < mn) {
        mn = v;
        minIx1 = i;
        minIx2 = j;
      }
      if (v > mx) {
        mx = v;
        maxIx1 = i;
        maxIx2 = j;
      }
    }
  }
  return 0;
}

// The sum and the mean both add here; the mean's division happens after the whole column or row is
// combined.
template <TEdgeOp Op>
inline double Combine(double acc, double v) {
  if constexpr (Op == eopMin)
    return v < acc ? v : acc;
  else if constexpr (Op == eopMax)
    return v > acc ? v : acc;
  else
    return acc + v;
}

// The sums of an edge vector of Double columns that all hold the rows, on the processor's
// vectors: each column's sum in row order (orHoriz), or each row's sum in column order;
// false (and edge untouched) for a ragged array.
bool SumDense(const TDouble2DArray& a, size_t cols, size_t rows, TOrientation orient, TDoubleArray& edge) {
  // Every column is checked to hold at least rows cells before edge is resized, so a false return
  // leaves edge as it was.
  std::vector<const double*> first(cols);
  for (size_t i = 0; i < cols; ++i) {
    if (a[i].size() < rows) return false;
    first[i] = a[i].data();
  }
  // orHoriz gives one sum per column (cols entries), and the other orientation gives one sum per
  // row (rows entries).
  if (orient == orHoriz) {
    edge.assign(cols, 0.0);
    qelnumerics_internal::elemw::ColumnSums(first.data(), rows, cols, edge.data());
  } else {
    edge.assign(rows, 0.0);
    qelnumerics_internal::elemw::AddColumns(edge.data(), first.data(), cols, rows);
  }
  return true;
}

template <TEdgeOp Op, class T>
void Reduce(const std::vector<std::vector<T>>& a, size_t cols, size_t rows, TOrientation orient, TDoubleArray& edge) {
  // Min starts at +uc_MaxDouble and Max at -uc_MaxDouble, so the first cell always replaces the
  // start value. Sum and mean start at 0.
  constexpr double start = Op == eopMin   ? static_cast<double>(Qel_univconst::uc_MaxDouble)
                           : Op == eopMax ? -static_cast<double>(Qel_univconst::uc_MaxDouble)
                                          : 0.0;
  // Only Double data asking for a sum or mean tries the vectorised path. Integer data and the min
  // and max reductions always use the loops below.
  if constexpr (std::is_same_v<T, double> && (Op == eopSum || Op == eopMean))
    if (SumDense(a, cols, rows, orient, edge)) {
      if (Op == eopMean) {
        // The mean divides each column sum by rows and each row sum by cols.
        const double count = static_cast<double>(orient == orHoriz ? rows : cols);
        for (double& e : edge) e /= count;
      }
      return;
    }
  if (orient == orHoriz) {
    edge.assign(cols, start);
    for (size_t i = 0; i < cols; ++i) {
      const T* p = a[i].data();
      // A column shorter than rows contributes only its own cells, but its mean is still divided
      // by rows. For example, cells {2, 4} with rows = 3 give 2.
      const size_t n = std::min(rows, a[i].size());
      double acc = start;
      for (size_t j = 0; j < n; ++j) acc = Combine<Op>(acc, static_cast<double>(p[j]));
      edge[i] = Op == eopMean ? acc / static_cast<double>(rows) : acc;
    }
  } else {
    // Column by column, so that the inner loop runs over contiguous cells; each row's
    // cells are still combined in column order.
    edge.assign(rows, start);
    double* e = edge.data();
    for (size_t i = 0; i < cols; ++i) {
      const T* p = a[i].data();
      const size_t n = std::min(rows, a[i].size());
      // A row index beyond a short column's length gets nothing from that column, but the mean
      // below still divides by cols.
      for (size_t j = 0; j < n; ++j) e[j] = Combine<Op>(e[j], static_cast<double>(p[j]));
    }
    if (Op == eopMean)
      for (size_t j = 0; j < rows; ++j) e[j] /= static_cast<double>(cols);
  }
}

template <class T>
int32_t EdgeOf(const std::vector<std::vector<T>>& a, TOrientation orient, TEdgeOp op, TDoubleArray& edge) {
  // A shape with no columns or no rows returns -1 before any output is touched.
  const auto s = ShapeOf(a);
  if (AnyZero(s)) return -1;
  // The edge vector may be one of the columns it is computed from.
  TDoubleArray local;
  // If edge is one of a's columns, resizing or filling it would corrupt the input while it is
  // still being read. The result is therefore built in local and moved across once the reduction
  // is complete.
  TDoubleArray& out = IsSubArrayOf(edge, a) ? local : edge;
  // An op value outside the four cases leaves out unchanged and still returns 0.
  switch (op) {
    case eopMin:
      Reduce<eopMin>(a, s[0], s[1], orient, out);
      break;
    case eopMax:
      Reduce<eopMax>(a, s[0], s[1], orient, out);
      break;
    case eopSum:
      Reduce<eopSum>(a, s[0], s[1], orient, out);
      break;
    case eopMean:
      Reduce<eopMean>(a, s[0], s[1], orient, out);
      break;
  }
  if (&out == &local) edge = std::move(local);
  return 0;
}

// Window given as (low, high) pairs per dimension; the four-dimensional members test only
// their first three levels for emptiness, so an empty fourth level fails the bounds.
template <class A>
int32_t Count(const A& a, const std::array<int32_t, 2 * RankOf<A>>& pairs, ElemOf<A> loVal, ElemOf<A> hiVal) {
  // R is the array's rank. The pairs array holds 2 * R bounds laid out as low, high for each
  // dimension in turn.
  constexpr size_t R = RankOf<A>;
  const auto s = ShapeOf(a);
  for (size_t d = 0; d < std::min<size_t>(R, 3); ++d)
    if (s[d] == 0) return -1;
  Shape<R> lo{}, hi{};
  for (size_t d = 0; d < R; ++d) {
    // The bounds are widened to int64_t so the comparison with the size_t extent cannot go wrong
    // through signed-to-unsigned conversion.
    const int64_t l = pairs[2 * d], h = pairs[2 * d + 1];
    if (l < 0 || l > h || h >= static_cast<int64_t>(s[d])) return -2;
    lo[d] = static_cast<size_t>(l);
    hi[d] = static_cast<size_t>(h);
  }
  // The value range is checked only after the window, so a bad window and a reversed range both
  // give -2.
  if (loVal > hiVal) return -2;
  // The tally is kept in 64 bits while counting and narrowed to int32_t on return.
  int64_t count = 0;
  auto row = [&](const ElemOf<A>* p, size_t n) {
    for (size_t j = 0; j < n; ++j) count += (p[j] >= loVal && p[j] <= hiVal) ? 1 : 0;
  };
  ForWindowRows(a, lo, hi, row);
  return static_cast<int32_t>(count);
}

}  // namespace

// The integer empty sentinel is NoMax<int32_t>() from Extreme<true>.
int32_t MaxArray(const TIntArray& Data) { return Extreme<true>(Data); }
int32_t MaxArray(const TInt2DArray& Data) { return Extreme<true>(Data); }
int32_t MaxArray(const TInt3DArray& Data) { return Extreme<true>(Data); }
int32_t MaxArray(const TInt4DArray& Data) { return Extreme<true>(Data); }
double MaxArray(const TDoubleArray& Data) { return Extreme<true>(Data); }
double MaxArray(const TDouble2DArray& Data) { return Extreme<true>(Data); }
double MaxArray(const TDouble3DArray& Data) { return Extreme<true>(Data); }
double MaxArray(const TDouble4DArray& Data) { return Extreme<true>(Data); }
// The positions are 0-based, and an empty array leaves Index untouched.
int32_t MaxArray(const TIntArray& Data, int32_t& Index) { return ExtremeAt<true>(Data, Index); }
int32_t MaxArray(const TInt2DArray& Data, int32_t& Index1, int32_t& Index2) {
  return ExtremeAt<true>(Data, Index1, Index2);
}

int32_t MinArray(const TIntArray& Data) { return Extreme<false>(Data); }
int32_t MinArray(const TInt2DArray& Data) { return Extreme<false>(Data); }
int32_t MinArray(const TInt3DArray& Data) { return Extreme<false>(Data); }
int32_t MinArray(const TInt4DArray& Data) { return Extreme<false>(Data); }
double MinArray(const TDoubleArray& Data) { return Extreme<false>(Data); }
double MinArray(const TDouble2DArray& Data) { return Extreme<false>(Data); }
double MinArray(const TDouble3DArray& Data) { return Extreme<false>(Data); }
double MinArray(const TDouble4DArray& Data) { return Extreme<false>(Data); }
int32_t MinArray(const TIntArray& Data, int32_t& Index) { return ExtremeAt<false>(Data, Index); }
int32_t MinArray(const TInt2DArray& Data, int32_t& Index1, int32_t& Index2) {
  return ExtremeAt<false>(Data, Index1, Index2);
}

// Single data uses plus and minus uc_MaxSingle, widened to double, as its sentinels, rather than
// the Double ones.
int32_t MinMaxArray(const TSingleArray& Data, double& Min, double& Max) {
  const double maxSingle = static_cast<double>(Qel_univconst::uc_MaxSingle);
  return MinMaxWhole(Data, Min, Max, maxSingle, -maxSingle);
}
int32_t MinMaxArray(const TDoubleArray& Data, double& Min, double& Max) {
  return MinMaxWhole(Data, Min, Max, NoMin<double>(), NoMax<double>());
}
int32_t MinMaxArray(const TDouble2DArray& Data, double& Min, double& Max) {
  return MinMaxWhole(Data, Min, Max, NoMin<double>(), NoMax<double>());
}
int32_t MinMaxArray(const TDouble3DArray& Data, double& Min, double& Max) {
  return MinMaxWhole(Data, Min, Max, NoMin<double>(), NoMax<double>());
}
int32_t MinMaxArray(const TDouble4DArray& Data, double& Min, double& Max) {
  return MinMaxWhole(Data, Min, Max, NoMin<double>(), NoMax<double>());
}
// A span can view any contiguous doubles; the sentinels and the -1 result follow MinMaxSpan.
int32_t MinMaxArray(std::span<const double> Data, double& Min, double& Max) { return MinMaxSpan(Data, Min, Max); }
int32_t MinMaxArray(const TIntArray& Data, int32_t& Min, int32_t& Max) {
  return MinMaxWhole(Data, Min, Max, NoMin<int32_t>(), NoMax<int32_t>());
}
int32_t MinMaxArray(const TInt2DArray& Data, int32_t& Min, int32_t& Max) {
  return MinMaxWhole(Data, Min, Max, NoMin<int32_t>(), NoMax<int32_t>());
}
int32_t MinMaxArray(const TInt3DArray& Data, int32_t& Min, int32_t& Max) {
  return MinMaxWhole(Data, Min, Max, NoMin<int32_t>(), NoMax<int32_t>());
}
int32_t MinMaxArray(const TInt4DArray& Data, int32_t& Min, int32_t& Max) {
  return MinMaxWhole(Data, Min, Max, NoMin<int32_t>(), NoMax<int32_t>());
}
int32_t MinMaxArray(std::span<const int32_t> Data, int32_t& Min, int32_t& Max) { return MinMaxSpan(Data, Min, Max); }

// Low and High are inclusive, and both must lie within 0 .. size-1.
int32_t MinMaxArray(const TDoubleArray& Data, int32_t Low, int32_t High, double& Min, double& Max, int32_t& MinIndex,
                    int32_t& MaxIndex) {
  return MinMaxWindow(Data, Low, High, Min, Max, MinIndex, MaxIndex);
}
// The bounds here are grouped lows first (Low1, Low2, High1, High2), unlike CountValues, which
// groups them in pairs per dimension.
int32_t MinMaxArray(const TDouble2DArray& Data, int32_t Low1, int32_t Low2, int32_t High1, int32_t High2, double& Min,
                    double& Max, int32_t& MinIndex1, int32_t& MinIndex2, int32_t& MaxIndex1, int32_t& MaxIndex2) {
  return MinMaxWindow(Data, Low1, Low2, High1, High2, Min, Max, MinIndex1, MinIndex2, MaxIndex1, MaxIndex2);
}
int32_t MinMaxArray(const TIntArray& Data, int32_t Low, int32_t High, int32_t& Min, int32_t& Max, int32_t& MinIndex,
                    int32_t& MaxIndex) {
  return MinMaxWindow(Data, Low, High, Min, Max, MinIndex, MaxIndex);
}
int32_t MinMaxArray(const TInt2DArray& Data, int32_t Low1, int32_t Low2, int32_t High1, int32_t High2, int32_t& Min,
                    int32_t& Max, int32_t& MinIndex1, int32_t& MinIndex2, int32_t& MaxIndex1, int32_t& MaxIndex2) {
  return MinMaxWindow(Data, Low1, Low2, High1, High2, Min, Max, MinIndex1, MinIndex2, MaxIndex1, MaxIndex2);
}

// Integer cells are converted to double as they are combined, so Edge is always a Double vector.
int32_t EdgeVector(const TInt2DArray& Data, TOrientation Orient, TEdgeOp EdgeOp, TDoubleArray& Edge) {
  return EdgeOf(Data, Orient, EdgeOp, Edge);
}
int32_t EdgeVector(const TDouble2DArray& Data, TOrientation Orient, TEdgeOp EdgeOp, TDoubleArray& Edge) {
  return EdgeOf(Data, Orient, EdgeOp, Edge);
}

// The braces build the std::array of (low, high) pairs that Count expects, one pair per dimension.
int32_t CountValues(const TDoubleArray& Data, int32_t Low, int32_t High, double LoVal, double HiVal) {
  return Count(Data, {Low, High}, LoVal, HiVal);
}
int32_t CountValues(const TDouble2DArray& Data, int32_t Low1, int32_t High1, int32_t Low2, int32_t High2, double LoVal,
                    double HiVal) {
  return Count(Data, {Low1, High1, Low2, High2}, LoVal, HiVal);
}
int32_t CountValues(const TDouble3DArray& Data, int32_t Low1, int32_t High1, int32_t Low2, int32_t High2, int32_t Low3,
                    int32_t High3, double LoVal, double HiVal) {
  return Count(Data, {Low1, High1, Low2, High2, Low3, High3}, LoVal, HiVal);
}
// Only the first three levels are tested for emptiness, so an empty fourth level comes back as -2
// from the bounds check.
int32_t CountValues(const TDouble4DArray& Data, int32_t Low1, int32_t High1, int32_t Low2, int32_t High2, int32_t Low3,
                    int32_t High3, int32_t Low4, int32_t High4, double LoVal, double HiVal) {
  return Count(Data, {Low1, High1, Low2, High2, Low3, High3, Low4, High4}, LoVal, HiVal);
}
int32_t CountValues(const TIntArray& Data, int32_t Low, int32_t High, int32_t LoVal, int32_t HiVal) {
  return Count(Data, {Low, High}, LoVal, HiVal);
}
int32_t CountValues(const TInt2DArray& Data, int32_t Low1, int32_t High1, int32_t Low2, int32_t High2, int32_t LoVal,
                    int32_t HiVal) {
  return Count(Data, {Low1, High1, Low2, High2}, LoVal, HiVal);
}
int32_t CountValues(const TInt3DArray& Data, int32_t Low1, int32_t High1, int32_t Low2, int32_t High2, int32_t Low3,
                    int32_t High3, int32_t LoVal, int32_t HiVal) {
  return Count(Data, {Low1, High1, Low2, High2, Low3, High3}, LoVal, HiVal);
}
int32_t CountValues(const TInt4DArray& Data, int32_t Low1, int32_t High1, int32_t Low2, int32_t High2, int32_t Low3,
                    int32_t High3, int32_t Low4, int32_t High4, int32_t LoVal, int32_t HiVal) {
  return Count(Data, {Low1, High1, Low2, High2, Low3, High3, Low4, High4}, LoVal, HiVal);
}

}  // namespace Qel_openarrays
