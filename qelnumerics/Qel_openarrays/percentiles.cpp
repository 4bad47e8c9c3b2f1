#include "qelnumerics/Qel_openarrays/percentiles.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/plat_math.h"
#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_openarrays/internal/detail.h"
#include "qelnumerics/internal/scaled.h"

namespace Qel_openarrays {

using namespace internal;

namespace {

// The rank rule of the matrices: the 0-based rank of the prob-th percentile among n
// values is round((n - 1) prob / 100), halves to even (prob already within 0..100).
size_t PercentileRank(double prob, size_t n) {
  const int64_t k = plat::Round(static_cast<double>(n - 1) * prob / 100);
  return std::min(static_cast<size_t>(std::max<int64_t>(k, 0)), n - 1);
}

double SelectPercentile(double prob, std::span<double> values) {
  if (values.empty()) return 0;
  const size_t n = values.size();
  return Qel_math1::QuickSelect(values, static_cast<int32_t>(PercentileRank(prob, n)), 0, static_cast<int32_t>(n - 1));
}

int32_t ClampIndex(int32_t i, size_t len) {
  return static_cast<int32_t>(std::clamp<int64_t>(i, 0, static_cast<int64_t>(len) - 1));
}

// The bins and counters of one frequency distribution, filled value by value.
class THistogram {
 public:
  THistogram(double Low, double Width, int32_t NBins, double Top)
      : FLow(Low), FWidth(Width), FTop(Top), FBins(static_cast<size_t>(NBins), 0) {}

  void Add(double v) {
    if (v < FLow) {
      ++FBelow;
    } else if (v >= FTop) {
      ++FAbove;
    } else if (v >= FLow) {  // a NaN fails every test and is counted nowhere
      const double k = std::floor((v - FLow) / FWidth);
      // The bin count is rounded, so the last bin may end short of Top.
      if (k >= static_cast<double>(FBins.size())) {
        ++FAbove;
        return;
      }
      const int32_t count = ++FBins[static_cast<size_t>(k)];
      if (count > FLargest) FLargest = count;
    }
  }

  void Deliver(TIntArray& Bins, int32_t& Below, int32_t& Above, int32_t& Largest) {
    Bins = std::move(FBins);
    Below = FBelow;
    Above = FAbove;
    Largest = FLargest;
  }

 private:
  double FLow, FWidth, FTop;
  TIntArray FBins;
  int32_t FBelow = 0, FAbove = 0, FLargest = 0;
};

// The range tests of the frequency distributions (after the window tests).
int32_t CheckRange(double Low, double High, double Width) {
  if (Low >= High) return -3;
  if (Width <= 0) return -4;
  return 0;
}
// The last test (after the mask's); NBins receives the bin count. A NaN limit or width
// fails here rather than reach the conversion.
int32_t CheckBinCount(double Low, double High, double Width, int32_t& NBins) {
  const double ratio = std::fabs(High - Low) / Width;
  if (!(ratio <= 1000)) return -5;
  NBins = static_cast<int32_t>(plat::Round(ratio)) + 1;
  return NBins > 1000 ? -5 : 0;
}

bool BoundOutside(int32_t b, size_t len) { return b < 0 || static_cast<size_t>(b) >= len; }

// The window tests of the two-dimensional forms (-1, -2); all zeros then mean the whole array.
int32_t CheckWindow2D(const Shape<2>& s, int32_t Low1, int32_t Low2, int32_t High1, int32_t High2) {
  if (BoundOutside(Low1, s[0]) || BoundOutside(High1, s[0]) || BoundOutside(Low2, s[1]) || BoundOutside(High2, s[1]))
    return -1;
  if (High1 < Low1 || High2 < Low2) return -2;
  return 0;
}

void WholeIfZero2D(const Shape<2>& s, int32_t Low1, int32_t Low2, int32_t& High1, int32_t& High2) {
  if (Low1 == 0 && Low2 == 0 && High1 == 0 && High2 == 0) {
    High1 = static_cast<int32_t>(s[0]) - 1;
    High2 = static_cast<int32_t>(s[1]) - 1;
  }
}

// Adds the window's cells to h, first index outermost, leaving out those that Skip(i, j) names.
template <class Skip>
void AddWindow(const TDouble2DArray& Data, int32_t Low1, int32_t Low2, int32_t High1, int32_t High2, THistogram& h,
               Skip skip) {
  for (int32_t i = Low1; i <= High1; ++i) {
    const TDoubleArray& col = Data[static_cast<size_t>(i)];
    const int32_t end = std::min<int32_t>(High2, static_cast<int32_t>(col.size()) - 1);
    for (int32_t j = Low2; j <= end; ++j)
      if (!skip(i, j)) h.Add(col[static_cast<size_t>(j)]);
  }
}

template <class Skip>
int32_t FrequDist2D(const TDouble2DArray& Data, const TBool2DArray* Mask, int32_t Low1, int32_t Low2, int32_t High1,
                    int32_t High2, double RangeLow, double RangeHigh, double BinWidth, TIntArray& Bins, int32_t& Below,
                    int32_t& Above, int32_t& Largest, Skip skip) {
  const Shape<2> s = ShapeOf(Data);
  int32_t nbins = 0;
  if (const int32_t st = CheckWindow2D(s, Low1, Low2, High1, High2); st != 0) return st;
  if (const int32_t st = CheckRange(RangeLow, RangeHigh, BinWidth); st != 0) return st;
  if (Mask != nullptr && ShapeOf(*Mask) != s) return -6;
  if (const int32_t st = CheckBinCount(RangeLow, RangeHigh, BinWidth, nbins); st != 0) return st;
  WholeIfZero2D(s, Low1, Low2, High1, High2);
  THistogram h(RangeLow, BinWidth, nbins, RangeHigh + BinWidth);
  AddWindow(Data, Low1, Low2, High1, High2, h, skip);
  h.Deliver(Bins, Below, Above, Largest);
  return 0;
}

}  // namespace

double PercentileArray(double Percentage, TDoubleArray& Data) {
  if (std::isnan(Percentage)) return std::numeric_limits<double>::quiet_NaN();
  return SelectPercentile(std::clamp(Percentage, 0.0, 100.0), Data);
}

double PercentileArray(double Percentage, const TDouble2DArray& Data, int32_t Low1, int32_t Low2, int32_t High1,
                       int32_t High2) {
  if (std::isnan(Percentage)) return std::numeric_limits<double>::quiet_NaN();
  const double prob = std::clamp(Percentage, 0.0, 100.0);
  const Shape<2> s = ShapeOf(Data);
  if (AnyZero(s)) return 0;
  Low1 = ClampIndex(Low1, s[0]);
  High1 = ClampIndex(High1, s[0]);
  Low2 = ClampIndex(Low2, s[1]);
  High2 = ClampIndex(High2, s[1]);
  if (High1 < Low1 || High2 < Low2) return 0;
  TDoubleArray values;
  values.reserve(static_cast<size_t>(High1 - Low1 + 1) * static_cast<size_t>(High2 - Low2 + 1));
  auto row = [&](const double* p, size_t n) { values.insert(values.end(), p, p + n); };
  ForWindowRows(Data, Shape<2>{size_t(Low1), size_t(Low2)}, Shape<2>{size_t(High1), size_t(High2)}, row);
  return SelectPercentile(prob, values);
}

int32_t FrequDistOfArray(const TDoubleArray& Data, int32_t Low, int32_t High, double RangeLow, double RangeHigh,
                         double BinWidth, TIntArray& Bins, int32_t& Below, int32_t& Above, int32_t& Largest) {
  int32_t nbins = 0;
  if (BoundOutside(Low, Data.size()) || BoundOutside(High, Data.size())) return -1;
  if (High < Low) return -2;
  if (const int32_t st = CheckRange(RangeLow, RangeHigh, BinWidth); st != 0) return st;
  if (const int32_t st = CheckBinCount(RangeLow, RangeHigh, BinWidth, nbins); st != 0) return st;
  if (Low == 0 && High == 0) High = static_cast<int32_t>(Data.size()) - 1;
  THistogram h(RangeLow, BinWidth, nbins, RangeHigh + BinWidth);
  for (int32_t i = Low; i <= High; ++i) h.Add(Data[static_cast<size_t>(i)]);
  h.Deliver(Bins, Below, Above, Largest);
  return 0;
}

int32_t FrequDistOfArray(const TDouble2DArray& Data, int32_t Low1, int32_t Low2, int32_t High1, int32_t High2,
                         double RangeLow, double RangeHigh, double BinWidth, TIntArray& Bins, int32_t& Below,
                         int32_t& Above, int32_t& Largest) {
  return FrequDist2D(Data, nullptr, Low1, Low2, High1, High2, RangeLow, RangeHigh, BinWidth, Bins, Below, Above,
                     Largest, [](int32_t, int32_t) { return false; });
}

int32_t FrequDistOfArray(const TDouble2DArray& Data, const TBool2DArray& Mask, int32_t Low1, int32_t Low2,
                         int32_t High1, int32_t High2, double RangeLow, double RangeHigh, double BinWidth,
                         TIntArray& Bins, int32_t& Below, int32_t& Above, int32_t& Largest) {
  // A cell that a ragged mask lacks counts as masked.
  auto masked = [&Mask](int32_t i, int32_t j) {
    const TBoolArray& col = Mask[static_cast<size_t>(i)];
    return static_cast<size_t>(j) >= col.size() || bool(col[static_cast<size_t>(j)]);
  };
  return FrequDist2D(Data, &Mask, Low1, Low2, High1, High2, RangeLow, RangeHigh, BinWidth, Bins, Below, Above, Largest,
                     masked);
}

int32_t DistanceOfObjects(const TDouble2DArray& Data, TDistMode Mode, int32_t Obj1, int32_t Obj2, int32_t LowCol,
                          int32_t HighCol, double& Result) {
  const Shape<2> s = ShapeOf(Data);
  const size_t rows = s[0] == 0 ? 0 : s[1];
  int32_t status = 0;
  if (Mode != Qel_qelbase::dmJaccard && Mode != Qel_qelbase::dmManhattan && Mode != Qel_qelbase::dmEuclid &&
      Mode != Qel_qelbase::dmEuclidSqr && Mode != Qel_qelbase::dmDice)
    status = -1;
  if (BoundOutside(Obj1, rows) || BoundOutside(Obj2, rows)) status = -2;
  if (BoundOutside(LowCol, s[0]) || BoundOutside(HighCol, s[0])) status = -3;
  if (HighCol < LowCol) status = -4;
  Result = 0;
  if (status != 0) return status;

  // The value of object Obj in the i-th column of the window; a ragged column reads as
  // zeros where it is short.
  const auto at = [&](int32_t Obj, size_t i) {
    const TDoubleArray& col = Data[static_cast<size_t>(LowCol) + i];
    return static_cast<size_t>(Obj) < col.size() ? col[static_cast<size_t>(Obj)] : 0.0;
  };
  const auto X = [&](size_t i) { return at(Obj1, i); };
  const auto Y = [&](size_t i) { return at(Obj2, i); };
  const size_t n = static_cast<size_t>(HighCol - LowCol + 1);
  double sxy = 0, sxx = 0, syy = 0, sabs = 0, ssq = 0;
  for (size_t i = 0; i < n; ++i) {
    const double x = X(i), y = Y(i);
    sxy += x * y;
    sxx += x * x;
    syy += y * y;
    sabs += std::fabs(x - y);
    ssq += (x - y) * (x - y);
  }
  // Sums whose squares may have left the range are made again, scaled by a power of two:
  // the root scaled back, or both objects moved alike for the ratios. Where the squares
  // fit, the plain sums stay.
  namespace scaled = qelnumerics_internal::scaled;
  if (Mode == Qel_qelbase::dmEuclid && !scaled::Fits(ssq)) {
    Result = scaled::SumSquaredDiffs(n, X, Y).Root();
    return 0;
  }
  if ((Mode == Qel_qelbase::dmJaccard || Mode == Qel_qelbase::dmDice) && !scaled::Fits({sxy, sxx, syy, 0})) {
    const scaled::TCrossSums c = scaled::CrossSums(n, X, Y);
    sxy = c.Sxy;
    sxx = c.Sxx;
    syy = c.Syy;
  }
  switch (Mode) {
    case Qel_qelbase::dmJaccard: {
      const double d = sxx + syy - sxy;
      Result = d == 0 ? 0 : sxy / d;
      break;
    }
    case Qel_qelbase::dmDice: {
      const double d = sxx + syy;
      Result = d == 0 ? 0 : 2 * sxy / d;
      break;
    }
    case Qel_qelbase::dmManhattan:
      Result = sabs;
      break;
    case Qel_qelbase::dmEuclid:
      Result = std::sqrt(ssq);
      break;
    default:
      Result = ssq;
      break;
  }
  return 0;
}

}  // namespace Qel_openarrays
