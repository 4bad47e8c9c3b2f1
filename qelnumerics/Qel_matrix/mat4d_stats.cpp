// TMat4D: search, counts, extremes, sums, mean and variance, percentiles.
#include <algorithm>
#include <array>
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

// The starting value of Find's nearest-distance search and of Percentile's probe minimum; a
// distance or probe that is not strictly below it never replaces it.
constexpr double MaxDouble = static_cast<double>(Qel_univconst::uc_MaxDouble);

}  // namespace

// Scans the window with the time slot fastest and keeps the first cell whose absolute distance to
// Value is strictly smallest, so a later tie does not replace it. For example, with Value 5 and
// cells 4 and 6, the one scanned first wins.
void TMat4D::Find(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer, int32_t HighLayer,
                  int32_t LowTimeSlot, int32_t HighTimeSlot, double Value, int32_t& ColIx, int32_t& RowIx,
                  int32_t& LayerIx, int32_t& TimeSlotIx) const {
  // These zeros remain the result when no distance beats MaxDouble, for example when every
  // distance is NaN.
  ColIx = RowIx = LayerIx = TimeSlotIx = 0;
  const TBox b = Window(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot);
  double best = MaxDouble;
  for (int32_t x = b.X0; x <= b.X1; ++x)
    for (int32_t y = b.Y0; y <= b.Y1; ++y)
      for (int32_t z = b.Z0; z <= b.Z1; ++z)
        for (int32_t t = b.T0; t <= b.T1; ++t) {
          // A NaN cell gives a NaN distance, which compares false, so such a cell is never chosen.
          const double d = std::fabs(FMat[Index(x, y, z, t)] - Value);
          if (d < best) {
            best = d;
            ColIx = x;
            RowIx = y;
            LayerIx = z;
            TimeSlotIx = t;
          }
        }
}

int32_t TMat4D::CountValues(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                            int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot, double RangeLow,
                            double RangeHigh) const {
  int32_t count = 0;
  ForEachCell(
      Window(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot),
      [&](double x) { count += RangeLow <= x && x <= RangeHigh; }, [] {});
  return count;
}

void TMat4D::MinMax(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                    int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot, double& Minimum,
                    double& Maximum) const {
  const TBox b = Window(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot);
  // From the first cell, so that cells beyond any start value count.
  Minimum = Maximum = FMat[Index(b.X0, b.Y0, b.Z0, b.T0)];
  ForEachCell(
      b,
      [&](double x) {
        // Both comparisons are strict, so revisiting the first cell changes nothing. A NaN seed
        // stays NaN, and later NaN cells are passed over.
        if (x < Minimum) Minimum = x;
        if (x > Maximum) Maximum = x;
      },
      TPairProgress(b.Pairs()));
}

void TMat4D::MeanVar(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                     int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot, double& Mean,
                     double& Variance) const {
  const TBox b = Window(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot);
  qelnumerics_internal::TShiftedSums sums;
  ForEachCell(
      b, [&](double x) { sums.Add(x); }, TPairProgress(b.Pairs()));
  Mean = sums.Mean();
  Variance = sums.Variance();
}

double TMat4D::Sum(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                   int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot) const {
  const TBox b = Window(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot);
  // A plain running sum in ForEachCell order; with many cells of mixed size, low-order digits can
  // be lost.
  double sum = 0;
  ForEachCell(
      b, [&](double x) { sum += x; }, TPairProgress(b.Pairs()));
  return sum;
}

double TMat4D::SquaredSum(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                          int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot) const {
  const TBox b = Window(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot);
  double sum = 0;
  ForEachCell(
      b, [&](double x) { sum += x * x; }, TPairProgress(b.Pairs()));
  return sum;
}

double TMat4D::Percentile(double prob, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                          int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot) const {
  if (std::isnan(prob)) return std::numeric_limits<double>::quiet_NaN();
  // Out-of-range probabilities are pinned: 150 becomes 100 and -3 becomes 0.
  prob = std::clamp(prob, 0.0, 100.0);
  const TBox b = Window(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot);
  // QuickSelect addresses its values with Integers.
  if (b.Count() > std::numeric_limits<int32_t>::max()) Error("not enough memory on heap");
  // The check above guarantees that the count fits an int32_t.
  const int32_t n = static_cast<int32_t>(b.Count());

  // Fifteen probes: a value that at least seven of them share probably dominates the
  // window; otherwise their smallest.
  std::array<double, 15> probes;
  // Each probe reads one random cell of the box. Probes may repeat a cell.
  for (double& p : probes) {
    const int32_t c = b.X0 + plat::Random(b.X1 - b.X0 + 1);
    const int32_t r = b.Y0 + plat::Random(b.Y1 - b.Y0 + 1);
    const int32_t l = b.Z0 + plat::Random(b.Z1 - b.Z0 + 1);
    const int32_t t = b.T0 + plat::Random(b.T1 - b.T0 + 1);
    p = FMat[Index(c, r, l, t)];
  }
  double v = MaxDouble;
  // The candidate defaults to the smallest probe.
  for (double p : probes) v = std::min(v, p);
  // The first probe value that at least 7 of the 15 share replaces it. For example, if 9 probes
  // are 0.0, then v is 0.0.
  for (double p : probes)
    if (std::count(probes.begin(), probes.end(), p) >= 7) {
      v = p;
      break;
    }

  std::vector<double> values;
  try {
    // Both allocation failures of the reserve report the same message through Error.
    values.reserve(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    Error("not enough memory on heap");
  } catch (const std::length_error&) {
    Error("not enough memory on heap");
  }
  // The candidate's run in sorted order is below .. below + equal - 1: a rank inside it is
  // the candidate itself, without a selection.
  int64_t below = 0, equal = 0;
  ForEachCell(
      b,
      [&](double x) {
        values.push_back(x);
        // NaN cells count in neither total. Example: cells {1,2,2,2,5} with v 2 give below 1 and
        // equal 3, so ranks 1..3 return 2.
        below += x < v;
        equal += x == v;
      },
      [] {});
  // k is a 0-based rank, since the cells below v fill ranks 0..below-1.
  const int32_t k = PercentileRank(prob, n);
  if (below <= k && k < below + equal) return v;
  return Qel_math1::QuickSelect(values, k, 0, n - 1);
}

double TMat4D::Percentile(double prob, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                          int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot,
                          int32_t SampleSize) const {
  if (std::isnan(prob)) return std::numeric_limits<double>::quiet_NaN();
  prob = std::clamp(prob, 0.0, 100.0);
  const TBox b = Window(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot);
  // Example: a 1000-cell window with SampleSize 5000 takes the exact path. A negative SampleSize
  // never passes this test, because a count cannot be at or below it, so it reaches the error
  // below.
  if (SampleSize == 0 || b.Count() <= SampleSize)
    return Percentile(prob, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot);
  if (SampleSize < 0) Error("not enough memory on heap");
  std::vector<double> sample;
  try {
    sample.resize(static_cast<size_t>(SampleSize));
  } catch (const std::bad_alloc&) {
    Error("not enough memory on heap");
  }
  plat::Randomize();
  // Each cell of the sample is drawn independently, so the same cell may appear more than once.
  for (double& x : sample) {
    const int32_t c = b.X0 + plat::Random(b.X1 - b.X0 + 1);
    const int32_t r = b.Y0 + plat::Random(b.Y1 - b.Y0 + 1);
    const int32_t l = b.Z0 + plat::Random(b.Z1 - b.Z0 + 1);
    const int32_t t = b.T0 + plat::Random(b.T1 - b.T0 + 1);
    x = FMat[Index(c, r, l, t)];
  }
  // The rank is taken from the sample's size, not from the window's.
  return Qel_math1::QuickSelect(sample, PercentileRank(prob, SampleSize), 0, SampleSize - 1);
}

}  // namespace Qel_matrix
