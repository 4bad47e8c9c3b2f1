#include "qelnumerics/Qel_openarrays/linalg.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "qelnumerics/internal/inverse.h"
#include "qelnumerics/Qel_openarrays/clone.h"
#include "qelnumerics/Qel_openarrays/internal/detail.h"

namespace Qel_openarrays {

using namespace internal;

namespace {

// True when every column has as many rows as the first: ShapeOf reads only the first.
template <class T>
bool IsRectangular(const std::vector<std::vector<T>>& Data) {
  return std::all_of(Data.begin(), Data.end(), [&](const std::vector<T>& c) { return c.size() == Data[0].size(); });
}

bool AllFinite(const TDouble2DArray& Data) {
  for (const TDoubleArray& col : Data)
    for (double v : col)
      if (!std::isfinite(v)) return false;
  return true;
}

// The inversion proper, by the matrix's own steps on cells of the same layout (column by
// column), so that both containers share one decomposition; but not its rescue of an
// elimination that overflows. Data is written only when the inverse is complete.
int32_t InvertSquare(TDouble2DArray& Data, int32_t n) {
  try {
    const size_t m = static_cast<size_t>(n);
    std::vector<double> cells(m * m);
    for (size_t c = 0; c < m; ++c) std::copy_n(Data[c].begin(), m, cells.begin() + static_cast<ptrdiff_t>(c * m));
    switch (qelnumerics_internal::InvertWithoutRescaling(cells.data(), m)) {
      case qelnumerics_internal::irDone:
        break;
      case qelnumerics_internal::irRefused:
        return -3;
      case qelnumerics_internal::irOverflow:
        return -2;  // as any other floating-point fault
    }
    for (size_t c = 0; c < m; ++c)
      Data[c].assign(cells.begin() + static_cast<ptrdiff_t>(c * m),
                     cells.begin() + static_cast<ptrdiff_t>((c + 1) * m));
    return 0;
  } catch (...) {
    return -2;
  }
}

template <class A>
int32_t Negate(A& Data) {
  const auto s = ShapeOf(Data);
  if (AnyZero(s)) return -1;
  UpdateInPlace(Data, s, [](plat::Boolean b) { return plat::Boolean(!b); });
  return 0;
}

template <class T>
int32_t DiagonalSum(const std::vector<std::vector<T>>& Data, T& Trace) {
  Trace = 0;
  const Shape<2> s = ShapeOf(Data);
  if (AnyZero(s)) return -1;
  if (s[0] != s[1] || !IsRectangular(Data)) return -2;
  for (size_t i = 0; i < s[0]; ++i) {
    if constexpr (std::is_integral_v<T>)
      Trace = WrapAdd(Trace, Data[i][i]);
    else
      Trace += Data[i][i];
  }
  return 0;
}

// Tiles of Tile x Tile cells keep both the columns read and those written in the cache.
template <class T>
int32_t Transpose(std::vector<std::vector<T>>& Data) {
  const Shape<2> s = ShapeOf(Data);
  if (AnyZero(s) || !IsRectangular(Data)) return -1;
  constexpr size_t Tile = 32;
  std::vector<std::vector<T>> t(s[1], std::vector<T>(s[0]));
  for (size_t i0 = 0; i0 < s[0]; i0 += Tile)
    for (size_t j0 = 0; j0 < s[1]; j0 += Tile)
      for (size_t i = i0; i < std::min(i0 + Tile, s[0]); ++i) {
        const std::vector<T>& col = Data[i];
        const size_t j1 = std::min(j0 + Tile, s[1]);
        for (size_t j = j0; j < j1; ++j) t[j][i] = col[j];
      }
  Data = std::move(t);
  return 0;
}

// R := A B, both read as matrices ([column][row]); R has B's columns and A's rows. Every
// cell sums its products in index order.
void Multiply(const TDouble2DArray& A, const TDouble2DArray& B, TDouble2DArray& R) {
  const Shape<2> sa = ShapeOf(A), sb = ShapeOf(B);
  const size_t rows = sa[1];
  TDouble2DArray res(sb[0], TDoubleArray(rows, 0.0));
  for (size_t c = 0; c < sb[0]; ++c) {
    double* out = res[c].data();
    const TDoubleArray& bc = B[c];
    const size_t inner = std::min(sa[0], bc.size());
    for (size_t k = 0; k < inner; ++k) {
      const double b = bc[k];
      const double* a = A[k].data();
      const size_t len = std::min(rows, A[k].size());
      for (size_t r = 0; r < len; ++r) out[r] += a[r] * b;
    }
  }
  R = std::move(res);
}

}  // namespace

int32_t InvertArray(TDouble2DArray& Data) {
  const Shape<2> s = ShapeOf(Data);
  if (AnyZero(s) || s[0] != s[1] || !IsRectangular(Data)) return -1;
  if (Qel_qelbase::AbortMathProc) return -3;
  if (!AllFinite(Data)) return -2;
  if (s[0] > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return -2;
  return InvertSquare(Data, static_cast<int32_t>(s[0]));
}
int32_t InvertArray(TBool2DArray& Data) { return Negate(Data); }
int32_t InvertArray(TBoolArray& Data) { return Negate(Data); }

int32_t TraceOfArray(const TDouble2DArray& Data, double& Trace) { return DiagonalSum(Data, Trace); }
int32_t TraceOfArray(const TInt2DArray& Data, int32_t& Trace) { return DiagonalSum(Data, Trace); }

int32_t TransposeArray(TDouble2DArray& Data) { return Transpose(Data); }
int32_t TransposeArray(TInt2DArray& Data) { return Transpose(Data); }
int32_t TransposeArray(TBool2DArray& Data) { return Transpose(Data); }

int32_t CalcHatMatrix(const TDouble2DArray& X, TDouble2DArray& H) {
  if (IsEmpty(X) || !IsRectangular(X)) return -1;
  TDouble2DArray xt;
  if (const int32_t status = CloneArray(X, xt); status != 0) return status;
  if (const int32_t status = TransposeArray(xt); status != 0) return status;
  TDouble2DArray p;
  Multiply(xt, X, p);
  if (const int32_t status = InvertArray(p); status != 0) return status;
  TDouble2DArray t;
  Multiply(X, p, t);
  Multiply(t, xt, H);
  return 0;
}

}  // namespace Qel_openarrays
