/*
 * Forwards each public fill overload to a small set of templates that accept any nesting depth of
 * std::vector. Constant fills go through the shared Fill or through ForWindowRows. Running numbers
 * and diagonals walk the indexes directly, clamping each loop to the length each sub-array really
 * has. Random fills reseed the platform generator and replace cells through UpdateInPlace. The
 * shape is read from the first sub-array of each level and checked before any write, so a negative
 * status leaves the array untouched.
 */
#include "qelnumerics/Qel_openarrays/fill.h"

#include <algorithm>
#include <cmath>

#include "platform/plat_random.h"
#include "qelnumerics/Qel_openarrays/internal/detail.h"

namespace Qel_openarrays {

using namespace internal;

namespace {

// Emptiness is tested before the window, so an empty array with a bad window gives -1, not -2. For
// example, a 5-cell 1-D array with Low 1 and High 3 gets a single fill_n of 3 cells starting at
// cell 1.
template <class A>
int32_t FillWindow(A& a, ElemOf<A> v, const Bounds<RankOf<A>>& low, const Bounds<RankOf<A>>& high) {
  const auto s = ShapeOf(a);
  if (AnyZero(s)) return -1;
  if (!WindowInside(low, high, s)) return -2;
  auto row = [v](ElemOf<A>* p, size_t n) { std::fill_n(p, n, v); };
  ForWindowRows(a, ToShape(low), ToShape(high), row);
  return 0;
}

// Running numbers are computed in 64 bits; an Integer array too large for them wraps.
template <class T>
T RunningNumber(int64_t k) {
  // For Doubles the cast from int64 is exact up to 2^53 cells.
  return static_cast<T>(k);
}

// Cell i gets i; for example, a 4-cell array becomes 0, 1, 2, 3.
template <class T>
int32_t Rix(std::vector<T>& a) {
  if (a.empty()) return -1;
  for (size_t i = 0; i < a.size(); ++i) a[i] = RunningNumber<T>(static_cast<int64_t>(i));
  return 0;
}

// The row length n2 is taken from the first column, so every column is numbered as if it had that
// length; for example, shape 2x3 gives column 1 the values 3, 4, 5.
template <class T>
int32_t Rix(std::vector<std::vector<T>>& a) {
  const auto s = ShapeOf(a);
  if (AnyZero(s)) return -1;
  const int64_t n2 = static_cast<int64_t>(s[1]);
  for (size_t i = 0; i < s[0]; ++i) {
    auto& col = a[i];
    // A column shorter than s[1] is numbered only as far as it reaches, and a longer one keeps its
    // extra cells unchanged.
    const size_t rows = std::min(s[1], col.size());
    for (size_t j = 0; j < rows; ++j) col[j] = RunningNumber<T>(static_cast<int64_t>(i) * n2 + static_cast<int64_t>(j));
  }
  return 0;
}

// The first index runs fastest here, unlike the two-dimensional numbering.
template <class T>
int32_t Rix(std::vector<std::vector<std::vector<T>>>& a) {
  // For example, with shape 2x3x4, cell [1][2][3] gets 1 + 2*(2 + 3*3) = 23. Stepping i adds 1,
  // stepping j adds n1 = 2, and stepping k adds n1*n2 = 6.
  const auto s = ShapeOf(a);
  if (AnyZero(s)) return -1;
  const int64_t n1 = static_cast<int64_t>(s[0]), n2 = static_cast<int64_t>(s[1]);
  for (size_t i = 0; i < s[0]; ++i) {
    const size_t rows = std::min(s[1], a[i].size());
    for (size_t j = 0; j < rows; ++j) {
      auto& pile = a[i][j];
      const size_t layers = std::min(s[2], pile.size());
      for (size_t k = 0; k < layers; ++k)
        pile[k] =
            RunningNumber<T>(static_cast<int64_t>(i) + n1 * (static_cast<int64_t>(j) + n2 * static_cast<int64_t>(k)));
    }
  }
  return 0;
}

// Each call descends one level with the same k, so the write lands on a[k][k]...[k]. If a
// sub-array at any level is too short for k, the descent stops without writing, which keeps a
// ragged array from being written outside its storage.
template <class A>
void SetDiagCell(A& a, size_t k, ElemOf<A> v) {
  if (k >= a.size()) return;
  if constexpr (RankOf<A> == 1)
    a[k] = v;
  else
    SetDiagCell(a[k], k, v);
}

template <class A>
int32_t Diag(A& a, ElemOf<A> v) {
  const auto s = ShapeOf(a);
  if (AnyZero(s)) return -1;
  // adjacent_find with not_equal_to finds the first neighbouring pair of sizes that differ; for
  // example, shape 3x3x2 fails at the pair (3, 2) and returns -2.
  if (std::adjacent_find(s.begin(), s.end(), std::not_equal_to<>()) != s.end()) return -2;
  // Zeroing must come before the diagonal loop, because a later Fill would overwrite the diagonal;
  // ElemOf<A>{} is 0 or 0.0.
  Fill(a, ElemOf<A>{});
  for (size_t k = 0; k < s[0]; ++k) SetDiagCell(a, k, v);
  return 0;
}

// The generator is reseeded before the checks, so a call returning -1 or -2 still changes its
// state. The lambda ignores the old cell, which only supplies the slot to overwrite.
template <class A>
int32_t RandomNormal(A& a, double mean, double sigma) {
  plat::Randomize();
  const auto s = ShapeOf(a);
  if (AnyZero(s)) return -1;
  if (sigma < 0) return -2;
  UpdateInPlace(a, s, [=](double) { return plat::RandG(mean, sigma); });
  return 0;
}

// Low = High is accepted: range is 0, v equals low, the nextafter step is skipped because high >
// low is false, and every cell becomes low.
template <class A>
int32_t RandomUniform(A& a, double low, double high) {
  plat::Randomize();
  const auto s = ShapeOf(a);
  if (AnyZero(s)) return -1;
  if (low > high) return -2;
  // When the difference overflows, for example low = -1e308 and high = 1e308, range is infinite
  // and the lambda takes the weighted blend instead.
  const double range = high - low;
  UpdateInPlace(a, s, [=](double) {
    const double u = plat::Random();
    // A range wider than the largest Double is interpolated without forming it.
    double v = std::isfinite(range) ? low + range * u : low * (1 - u) + high * u;
    // Rounding may land on High itself, which the half-open interval leaves out.
    if (v >= high && high > low) v = std::nextafter(high, low);
    // Taking the maximum with low keeps rounding in either form from placing v below the lower
    // bound.
    return std::max(v, low);
  });
  return 0;
}

// The range is formed in double, where it stays exact even for Low = -2^31 and High = 2^31-1
// (4294967295), a difference that int32 arithmetic cannot hold. For example, Low 2 and High 5 give
// floor(2 + 3u), that is 2, 3 or 4.
template <class A>
int32_t RandomUniform(A& a, int32_t low, int32_t high) {
  plat::Randomize();
  const auto s = ShapeOf(a);
  if (AnyZero(s)) return -1;
  if (high < low) return -2;
  const double range = static_cast<double>(high) - static_cast<double>(low);
  UpdateInPlace(a, s, [=](int32_t) {
    double v = std::floor(static_cast<double>(low) + range * plat::Random());
    // Near the top of the Integer range the sum can round up to High itself.
    if (high > low && v >= static_cast<double>(high)) v = static_cast<double>(high) - 1.0;
    // At this point v lies in [low, high-1], or equals low when the bounds are equal, so the cast
    // back to int32 stays in range.
    return static_cast<int32_t>(v);
  });
  return 0;
}

}  // namespace

// Each public overload only forwards to a template.
int32_t FillArray(TBoolArray& Data, bool Value) { return Fill(Data, Value); }
int32_t FillArray(TBool2DArray& Data, bool Value) { return Fill(Data, Value); }
int32_t FillArray(TIntArray& Data, int32_t Value) { return Fill(Data, Value); }
int32_t FillArray(TIntArray& Data, int32_t Value, int32_t Low, int32_t High) {
  // The window overloads pack bounds in dimension order, so Low1 pairs with High1; the signed
  // values are widened to int64 before being checked against the sizes.
  return FillWindow(Data, Value, {Low}, {High});
}
int32_t FillArray(TInt2DArray& Data, int32_t Value) { return Fill(Data, Value); }
int32_t FillArray(TInt2DArray& Data, int32_t Value, int32_t Low1, int32_t Low2, int32_t High1, int32_t High2) {
  return FillWindow(Data, Value, {Low1, Low2}, {High1, High2});
}
int32_t FillArray(TInt3DArray& Data, int32_t Value) { return Fill(Data, Value); }
int32_t FillArray(TInt3DArray& Data, int32_t Value, int32_t Low1, int32_t Low2, int32_t Low3, int32_t High1,
                  int32_t High2, int32_t High3) {
  return FillWindow(Data, Value, {Low1, Low2, Low3}, {High1, High2, High3});
}
int32_t FillArray(TInt4DArray& Data, int32_t Value) { return Fill(Data, Value); }
int32_t FillArray(TInt4DArray& Data, int32_t Value, int32_t Low1, int32_t Low2, int32_t Low3, int32_t Low4,
                  int32_t High1, int32_t High2, int32_t High3, int32_t High4) {
  return FillWindow(Data, Value, {Low1, Low2, Low3, Low4}, {High1, High2, High3, High4});
}
int32_t FillArray(TDoubleArray& Data, double Value) { return Fill(Data, Value); }
int32_t FillArray(TDoubleArray& Data, double Value, int32_t Low, int32_t High) {
  return FillWindow(Data, Value, {Low}, {High});
}
int32_t FillArray(TDouble2DArray& Data, double Value) { return Fill(Data, Value); }
int32_t FillArray(TDouble2DArray& Data, double Value, int32_t Low1, int32_t Low2, int32_t High1, int32_t High2) {
  return FillWindow(Data, Value, {Low1, Low2}, {High1, High2});
}
int32_t FillArray(TDouble3DArray& Data, double Value) { return Fill(Data, Value); }
int32_t FillArray(TDouble3DArray& Data, double Value, int32_t Low1, int32_t Low2, int32_t Low3, int32_t High1,
                  int32_t High2, int32_t High3) {
  return FillWindow(Data, Value, {Low1, Low2, Low3}, {High1, High2, High3});
}
int32_t FillArray(TDouble4DArray& Data, double Value) { return Fill(Data, Value); }
int32_t FillArray(TDouble4DArray& Data, double Value, int32_t Low1, int32_t Low2, int32_t Low3, int32_t Low4,
                  int32_t High1, int32_t High2, int32_t High3, int32_t High4) {
  return FillWindow(Data, Value, {Low1, Low2, Low3, Low4}, {High1, High2, High3, High4});
}

// The numbering scheme depends on rank: 1-D and 2-D number with the last index fastest, while 3-D
// numbers with the first index fastest.
int32_t FillArrayRix(TIntArray& Data) { return Rix(Data); }
int32_t FillArrayRix(TInt2DArray& Data) { return Rix(Data); }
int32_t FillArrayRix(TInt3DArray& Data) { return Rix(Data); }
int32_t FillArrayRix(TDoubleArray& Data) { return Rix(Data); }
int32_t FillArrayRix(TDouble2DArray& Data) { return Rix(Data); }
int32_t FillArrayRix(TDouble3DArray& Data) { return Rix(Data); }

// Only ranks 2 to 4 are offered.
int32_t FillDiagArray(TInt2DArray& Data, int32_t Value) { return Diag(Data, Value); }
int32_t FillDiagArray(TInt3DArray& Data, int32_t Value) { return Diag(Data, Value); }
int32_t FillDiagArray(TInt4DArray& Data, int32_t Value) { return Diag(Data, Value); }
int32_t FillDiagArray(TDouble2DArray& Data, double Value) { return Diag(Data, Value); }
int32_t FillDiagArray(TDouble3DArray& Data, double Value) { return Diag(Data, Value); }
int32_t FillDiagArray(TDouble4DArray& Data, double Value) { return Diag(Data, Value); }

// Normal deviates are produced for Double arrays only.
int32_t FillRandomNormal(TDoubleArray& Data, double Mean, double Sigma) { return RandomNormal(Data, Mean, Sigma); }
int32_t FillRandomNormal(TDouble2DArray& Data, double Mean, double Sigma) { return RandomNormal(Data, Mean, Sigma); }
int32_t FillRandomNormal(TDouble3DArray& Data, double Mean, double Sigma) { return RandomNormal(Data, Mean, Sigma); }
int32_t FillRandomNormal(TDouble4DArray& Data, double Mean, double Sigma) { return RandomNormal(Data, Mean, Sigma); }

int32_t FillRandomUniform(TDoubleArray& Data, double Low, double High) { return RandomUniform(Data, Low, High); }
int32_t FillRandomUniform(TDouble2DArray& Data, double Low, double High) { return RandomUniform(Data, Low, High); }
int32_t FillRandomUniform(TDouble3DArray& Data, double Low, double High) { return RandomUniform(Data, Low, High); }
int32_t FillRandomUniform(TDouble4DArray& Data, double Low, double High) { return RandomUniform(Data, Low, High); }
// The int32 Low and High select the Integer template, whose cells are floored draws in Low ..
// High-1.
int32_t FillRandomUniform(TIntArray& Data, int32_t Low, int32_t High) { return RandomUniform(Data, Low, High); }
int32_t FillRandomUniform(TInt2DArray& Data, int32_t Low, int32_t High) { return RandomUniform(Data, Low, High); }
int32_t FillRandomUniform(TInt3DArray& Data, int32_t Low, int32_t High) { return RandomUniform(Data, Low, High); }
int32_t FillRandomUniform(TInt4DArray& Data, int32_t Low, int32_t High) { return RandomUniform(Data, Low, High); }

}  // namespace Qel_openarrays
