/*
 * Moves values between one row or column of a 2-D array and a vector, and counts TRUE cells.
 * Shapes come from ShapeOf, so the row count is the first column's length; shorter columns read as
 * default values and are clipped or passed over when written. Every transfer checks whether the
 * vector is one of the array's own columns, since a caller may pass one. The reading copies resize
 * Vec to the window, while the writing copies never resize Data and stop quietly at its edges.
 */
#include "qelnumerics/Qel_openarrays/columns.h"

#include "qelnumerics/Qel_openarrays/internal/detail.h"

namespace Qel_openarrays {

using namespace internal;

namespace {

template <class T>
using T2D = std::vector<std::vector<T>>;

// int64 lets negative int32 indexes compare against unsigned sizes without wrapping to huge
// values.
inline bool Inside(int64_t i, size_t n) { return i >= 0 && i < static_cast<int64_t>(n); }

template <class T>
int32_t ColumnOut(const T2D<T>& data, int32_t col, int32_t first, int32_t last, std::vector<T>& vec) {
  const auto s = ShapeOf(data);
  if (AnyZero(s)) return -1;
  // The window is checked before the column, so a bad window together with a bad column gives -2.
  if (last < first || !Inside(first, s[1]) || !Inside(last, s[1])) return -2;
  if (!Inside(col, s[0])) return -3;
  const auto& column = data[static_cast<size_t>(col)];
  const size_t lo = static_cast<size_t>(first);
  const size_t n = static_cast<size_t>(last - first + 1);
  // The cells of the window that the column really holds: First 2 and Last 5 on a column of 4 give
  // n 4 and have 2, and the resize below pads the other 2 with default values.
  const size_t have = std::min(n, column.size() > lo ? column.size() - lo : 0);
  // vector::assign cannot take a range from the vector itself. The tail goes first so that lo +
  // have still indexes the original cells; erasing the head first would shift them.
  if (&vec == &column) {
    // The vector is the column itself: cut it down to the window in place.
    vec.erase(vec.begin() + static_cast<std::ptrdiff_t>(lo + have), vec.end());
    vec.erase(vec.begin(), vec.begin() + static_cast<std::ptrdiff_t>(lo));
  } else {
    vec.assign(column.begin() + static_cast<std::ptrdiff_t>(lo),
               column.begin() + static_cast<std::ptrdiff_t>(lo + have));
  }
  vec.resize(n);
  return 0;
}

template <class T>
int32_t RowOut(const T2D<T>& data, int32_t row, int32_t first, int32_t last, std::vector<T>& vec) {
  const auto s = ShapeOf(data);
  if (AnyZero(s)) return -1;
  // For a row, the window runs over columns (s[0]) and the row index over s[1].
  if (last < first || !Inside(first, s[0]) || !Inside(last, s[0])) return -2;
  if (!Inside(row, s[1])) return -3;
  const size_t r = static_cast<size_t>(row);
  const size_t lo = static_cast<size_t>(first);
  const size_t n = static_cast<size_t>(last - first + 1);
  // Vec may be one of the columns read: gather first, then hand over.
  std::vector<T> local;
  // If vec is one of the columns, resizing it before reading would change data still to be read.
  std::vector<T>& out = IsSubArrayOf(vec, data) ? local : vec;
  out.resize(n);
  for (size_t k = 0; k < n; ++k) {
    const auto& column = data[lo + k];
    // A column too short to reach row r gives a default value.
    out[k] = r < column.size() ? column[r] : T{};
  }
  if (&out == &local) vec = std::move(local);
  return 0;
}

// Steps shared by both directions: -1 for a window outside Vec, replaced by -2 for a
// bad target cell. First = Last = 0 selects the whole vector.
template <class T>
int32_t CheckVectorToArray(const std::vector<T>& vec, int32_t first, int32_t& last, int32_t col, int32_t row,
                           const T2D<T>& data) {
  int32_t result = 0;
  const size_t n = vec.size();
  // First = Last = 0 on an empty vector sets last to -1, so the writers copy nothing and return 0
  // for a valid target.
  if (first == 0 && last == 0)
    last = static_cast<int32_t>(static_cast<int64_t>(n) - 1);
  else if (!Inside(first, n) || !Inside(last, n))
    result = -1;
  const auto s = ShapeOf(data);
  // A bad target replaces a window error, so -2 wins when both fail.
  if (AnyZero(s) || !Inside(col, s[0]) || !Inside(row, s[1])) result = -2;
  return result;
}

template <class T>
int32_t VectorToColumn(const std::vector<T>& vec, int32_t first, int32_t last, int32_t col, int32_t row, T2D<T>& data) {
  const int32_t result = CheckVectorToArray(vec, first, last, col, row, data);
  if (result != 0) return result;
  // Vec may be one of the columns written to.
  const bool aliased = IsSubArrayOf(vec, data);
  std::vector<T> copy;
  if (aliased) copy = vec;
  // The copy keeps the source values intact while an aliased column is overwritten.
  const std::vector<T>& src = aliased ? copy : vec;
  auto& column = data[static_cast<size_t>(col)];
  // Writing stops without error at the shorter of the first column's length and this column's, and
  // at the end of the window. For example, Vec of 5 with First 1 and Last 4, written into row 2 of
  // 4 rows, writes Vec[1] and Vec[2] only.
  const int64_t rows = static_cast<int64_t>(std::min(ShapeOf(data)[1], column.size()));
  const int64_t end = std::min<int64_t>(last, static_cast<int64_t>(src.size()) - 1);
  for (int64_t k = first, r = row; r < rows && k <= end; ++k, ++r)
    column[static_cast<size_t>(r)] = src[static_cast<size_t>(k)];
  return 0;
}

template <class T>
int32_t VectorToRow(const std::vector<T>& vec, int32_t first, int32_t last, int32_t col, int32_t row, T2D<T>& data) {
  const int32_t result = CheckVectorToArray(vec, first, last, col, row, data);
  if (result != 0) return result;
  // Vec may be one of the columns written to.
  const bool aliased = IsSubArrayOf(vec, data);
  std::vector<T> copy;
  if (aliased) copy = vec;
  const std::vector<T>& src = aliased ? copy : vec;
  const int64_t cols = static_cast<int64_t>(ShapeOf(data)[0]);
  const int64_t end = std::min<int64_t>(last, static_cast<int64_t>(src.size()) - 1);
  const size_t r = static_cast<size_t>(row);
  for (int64_t k = first, c = col; c < cols && k <= end; ++k, ++c) {
    auto& column = data[static_cast<size_t>(c)];
    // A column too short for row r is passed over but still consumes its element of vec.
    if (r < column.size()) column[r] = src[static_cast<size_t>(k)];
  }
  return 0;
}

template <class A>
int32_t CountTrue(const A& data) {
  const auto s = ShapeOf(data);
  if (AnyZero(s)) return -1;
  // Counted in 64 bits and returned as int32. ForRows is handed the shape, and the lambda takes
  // each innermost run as a pointer and a length.
  int64_t count = 0;
  auto row = [&count](const plat::Boolean* p, size_t n) {
    for (size_t j = 0; j < n; ++j) count += p[j] ? 1 : 0;
  };
  ForRows(data, s, row);
  return static_cast<int32_t>(count);
}

}  // namespace

int32_t CopyArrayColumn(const TDouble2DArray& Data, int32_t Col, int32_t First, int32_t Last, TDoubleArray& Vec) {
  return ColumnOut(Data, Col, First, Last, Vec);
}
int32_t CopyArrayColumn(const TInt2DArray& Data, int32_t Col, int32_t First, int32_t Last, TIntArray& Vec) {
  return ColumnOut(Data, Col, First, Last, Vec);
}
int32_t CopyArrayColumn(const TBool2DArray& Data, int32_t Col, int32_t First, int32_t Last, TBoolArray& Vec) {
  return ColumnOut(Data, Col, First, Last, Vec);
}

int32_t CopyArrayRow(const TDouble2DArray& Data, int32_t Row, int32_t First, int32_t Last, TDoubleArray& Vec) {
  return RowOut(Data, Row, First, Last, Vec);
}
int32_t CopyArrayRow(const TInt2DArray& Data, int32_t Row, int32_t First, int32_t Last, TIntArray& Vec) {
  return RowOut(Data, Row, First, Last, Vec);
}
int32_t CopyArrayRow(const TBool2DArray& Data, int32_t Row, int32_t First, int32_t Last, TBoolArray& Vec) {
  return RowOut(Data, Row, First, Last, Vec);
}

int32_t CopyVectorToArrayColumn(const TDoubleArray& Vec, int32_t First, int32_t Last, int32_t Col, int32_t Row,
                                TDouble2DArray& Data) {
  return VectorToColumn(Vec, First, Last, Col, Row, Data);
}
int32_t CopyVectorToArrayColumn(const TIntArray& Vec, int32_t First, int32_t Last, int32_t Col, int32_t Row,
                                TInt2DArray& Data) {
  return VectorToColumn(Vec, First, Last, Col, Row, Data);
}
int32_t CopyVectorToArrayColumn(const TBoolArray& Vec, int32_t First, int32_t Last, int32_t Col, int32_t Row,
                                TBool2DArray& Data) {
  return VectorToColumn(Vec, First, Last, Col, Row, Data);
}

int32_t CopyVectorToArrayRow(const TDoubleArray& Vec, int32_t First, int32_t Last, int32_t Col, int32_t Row,
                             TDouble2DArray& Data) {
  return VectorToRow(Vec, First, Last, Col, Row, Data);
}
int32_t CopyVectorToArrayRow(const TIntArray& Vec, int32_t First, int32_t Last, int32_t Col, int32_t Row,
                             TInt2DArray& Data) {
  return VectorToRow(Vec, First, Last, Col, Row, Data);
}
int32_t CopyVectorToArrayRow(const TBoolArray& Vec, int32_t First, int32_t Last, int32_t Col, int32_t Row,
                             TBool2DArray& Data) {
  return VectorToRow(Vec, First, Last, Col, Row, Data);
}

int32_t CountTrueCellsOfArray(const TBool2DArray& Data) { return CountTrue(Data); }
int32_t CountTrueCellsOfArray(const TBoolArray& Data) { return CountTrue(Data); }

}  // namespace Qel_openarrays
