// TMat3D: search, extremes, mean and variance, percentiles.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

#include "platform/plat_math.h"
#include "platform/plat_random.h"
#include "qelcore/Qel_univconst.h"
#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_matrix/internal/ranges.h"
#include "qelnumerics/internal/moments.h"

namespace Qel_matrix {

using internal::PercentileRank;
using internal::TPairProgress;

namespace {

// This is the starting distance for Find. A cell counts only when its distance to Value falls
// strictly below it.
constexpr double MaxDouble = static_cast<double>(Qel_univconst::uc_MaxDouble);

}  // namespace

void TMat3D::Find(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer, int32_t HighLayer,
                  double Value, int32_t& ColIx, int32_t& RowIx, int32_t& LayerIx) const {
  // The indices stay 0 when no cell's distance ever falls below MaxDouble, as when every distance
  // is NaN.
  ColIx = RowIx = LayerIx = 0;
  const TBox b = Window(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer);
  double best = MaxDouble;
  // Each run holds consecutive layers of one (column, row), starting at layer b.Z0, which is how
  // LayerIx is formed from k. Because the test is strict, ties keep the cell visited first.
  ForEachRun(b, [&](int32_t x, int32_t y, const double* cells, size_t n) {
    for (size_t k = 0; k < n; ++k) {
      const double d = std::fabs(cells[k] - Value);
      if (d < best) {
        best = d;
        ColIx = x;
        RowIx = y;
        LayerIx = b.Z0 + static_cast<int32_t>(k);
      }
    }
  });
}

void TMat3D::MinMax(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                    int32_t HighLayer, double& Minimum, double& Maximum) const {
  const TBox b = Window(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer);
  // From the first cell, so that cells beyond any start value count.
  Minimum = Maximum = FMat[Index(b.X0, b.Y0, b.Z0)];
  // progress is called once per run the callback receives, not once per cell.
  TPairProgress progress(b.Pairs());
  ForEachRun(b, [&](int32_t, int32_t, const double* cells, size_t n) {
    for (size_t k = 0; k < n; ++k) {
      if (cells[k] < Minimum) Minimum = cells[k];
      if (cells[k] > Maximum) Maximum = cells[k];
    }
    progress();
  });
}

void TMat3D::MeanVar(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                     int32_t HighLayer, double& Mean, double& Variance) const {
  const TBox b = Window(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer);
  // Every cell in the box goes into the sums, and Mean and Variance are read from them only after
  // the walk.
  qelnumerics_internal::TShiftedSums sums;
  TPairProgress progress(b.Pairs());
  ForEachRun(b, [&](int32_t, int32_t, const double* cells, size_t n) {
    for (size_t k = 0; k < n; ++k) sums.Add(cells[k]);
    progress();
  });
  Mean = sums.Mean();
  Variance = sums.Variance();
}

std::vector<double> TMat3D::WindowCopy(const TBox& B) const {
  // QuickSelect addresses its values with Integers.
  if (B.Count() > std::numeric_limits<int32_t>::max()) Error("not enough memory on heap");
  // Reserving the full count first means the inserts below never reallocate, and an allocation
  // failure becomes an EQELMatrixError before any copying.
  std::vector<double> values;
  try {
    values.reserve(static_cast<size_t>(B.Count()));
  } catch (const std::bad_alloc&) {
    Error("not enough memory on heap");
  } catch (const std::length_error&) {
    Error("not enough memory on heap");
  }
  // The values come out in run order. They are a copy, so the reordering done by QuickSelect never
  // touches FMat.
  ForEachRun(B,
             [&](int32_t, int32_t, const double* cells, size_t n) { values.insert(values.end(), cells, cells + n); });
  return values;
}

double TMat3D::Percentile(double prob, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                          int32_t LowLayer, int32_t HighLayer) const {
  // NaN is returned before the clamp, because std::clamp gives no meaningful result for NaN.
  if (std::isnan(prob)) return std::numeric_limits<double>::quiet_NaN();
  // prob is a percentage, so values outside 0..100 are pinned to the nearest end.
  prob = std::clamp(prob, 0.0, 100.0);
  std::vector<double> values = WindowCopy(Window(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer));
  const int32_t n = static_cast<int32_t>(values.size());
  // PercentileRank turns the percentage and the count into the rank that QuickSelect finds within
  // positions 0..n - 1 of the copy.
  return Qel_math1::QuickSelect(values, PercentileRank(prob, n), 0, n - 1);
}

double TMat3D::Percentile(double prob, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                          int32_t LowLayer, int32_t HighLayer, int32_t SampleSize) const {
  if (std::isnan(prob)) return std::numeric_limits<double>::quiet_NaN();
  prob = std::clamp(prob, 0.0, 100.0);
  const TBox b = Window(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer);
  // With SampleSize 0, or a window no larger than the sample, the exact percentile over every cell
  // is returned. It is called with the raw bounds, which it makes valid the same way.
  if (SampleSize == 0 || b.Count() <= SampleSize)
    return Percentile(prob, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer);
  // A negative SampleSize is reported with the same memory error as an allocation failure.
  if (SampleSize < 0) Error("not enough memory on heap");
  std::vector<double> sample;
  try {
    sample.resize(static_cast<size_t>(SampleSize));
  } catch (const std::bad_alloc&) {
    Error("not enough memory on heap");
  }
  // The generator is reseeded on each call, so two calls on the same data may draw different
  // samples and give different results.
  plat::Randomize();
  for (double& x : sample) {
    // Column, row and layer are drawn separately, so the same cell can appear in the sample more
    // than once.
    const int32_t c = b.X0 + plat::Random(b.X1 - b.X0 + 1);
    const int32_t r = b.Y0 + plat::Random(b.Y1 - b.Y0 + 1);
    const int32_t l = b.Z0 + plat::Random(b.Z1 - b.Z0 + 1);
    x = FMat[Index(c, r, l)];
  }
  return Qel_math1::QuickSelect(sample, PercentileRank(prob, SampleSize), 0, SampleSize - 1);
}

}  // namespace Qel_matrix
