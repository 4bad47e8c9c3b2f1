// TMemBasedLearner: construction, column roles and statistics, distances, estimates,
// neighbour lists and the contingency table of neighbours.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_math2/internal/leastsq.h"
#include "qelnumerics/Qel_membl.h"
#include "qelnumerics/Qel_openarrays.h"
#include "qelnumerics/Qel_vector.h"
#include "qelnumerics/internal/scaled.h"

namespace Qel_membl {

using Qel_datatable::TDataTable;
using Qel_matrix::TMatrix;
using Qel_qelbase::TDoubleArray;
using Qel_qelbase::TInt2DArray;
using Qel_qelbase::TIntArray;

namespace {

constexpr double NoDistance = std::numeric_limits<double>::max();

}  // namespace

void StartUp() { Qel_qelbase::AbortMathProc = false; }

TMemBasedLearner::TMemBasedLearner(plat::TComponent* AOwner)
    : plat::TComponent(AOwner), FMeanVarRange(std::make_unique<TMatrix>()) {
  ModelData = new TDataTable(nullptr);
  ModelData->OnChange = [this](plat::TObject* Sender) { DataTableChanged(Sender); };
  ModelData->OnPercentDone = [this](plat::TObject* Sender, int32_t Percent) { PercDone(Sender, Percent); };
}

TMemBasedLearner::~TMemBasedLearner() { delete ModelData; }

void TMemBasedLearner::SetNumNearestNb(int32_t k) {
  k = std::min(k, ModelData->NrOfRows());
  k = std::min(k, MaxNeighbours);
  FNumNearestNb = std::max(k, 1);
}

// ---- Roles ------------------------------------------------------------------------------

TMBLVarType TMemBasedLearner::GetVarType(int32_t ix) const {
  return static_cast<TMBLVarType>(ModelData->GetColAttrib(ix));
}

void TMemBasedLearner::SetVarType(int32_t ix, TMBLVarType Value) {
  if (ix < 1 || ix > ModelData->NrOfColumns()) return;
  ModelData->SetColAttrib(ix, static_cast<int32_t>(Value) & 0x7F);
}

void TMemBasedLearner::SetAllVars(TMBLVarType VarType) { ModelData->SetColAttributes(static_cast<int32_t>(VarType)); }

int32_t TMemBasedLearner::CountIndependentVars() const {
  int32_t n = 0;
  for (int32_t c = 1; c <= ModelData->NrOfColumns(); ++c) n += ModelData->GetColAttrib(c) == mblVarIndep;
  return n;
}

int32_t TMemBasedLearner::CountTargetVars() const {
  int32_t n = 0;
  for (int32_t c = 1; c <= ModelData->NrOfColumns(); ++c) n += ModelData->GetColAttrib(c) == mblVarTarget;
  return n;
}

// ---- Column statistics --------------------------------------------------------------------

void TMemBasedLearner::DataTableChanged(plat::TObject*) { FStatsStale = true; }

void TMemBasedLearner::PercDone(plat::TObject*, int32_t PercentDone) {
  if (OnPercentDone) OnPercentDone(this, PercentDone);
}

void TMemBasedLearner::EnsureColumnStats() const {
  const int32_t cols = ModelData->NrOfColumns(), rows = ModelData->NrOfRows();
  // A resize fires no OnChange, yet leaves the statistics of another table.
  if (!FStatsStale && FStatsCols == cols && FStatsRows == rows) return;
  FMeanVarRange->Resize(cols, 5);
  for (int32_t c = 1; c <= cols; ++c) {
    double mean = 0, var = 0;
    ModelData->NumericData->MeanVar(c, 1, c, rows, mean, var);
    // Values near the largest Double, or whose squares leave the range, take the mean and the
    // deviation from the values moved by a power of two.
    const qelnumerics_internal::TSpread sp = qelnumerics_internal::Spread(
        static_cast<size_t>(std::max(rows, 0)),
        [&](size_t i) { return ModelData->GetElem(c, static_cast<int32_t>(i) + 1); }, mean, var);
    FMeanVarRange->SetVal(c, 1, sp.Mean);
    FMeanVarRange->SetVal(c, 2, sp.Deviation);
    // The standardising takes the moved ones, so that the compared values are the same at
    // every scale, also where the mean and the deviation lose bits below the normal range.
    FMeanVarRange->SetVal(c, 3, sp.Exp);
    FMeanVarRange->SetVal(c, 4, sp.MovedMean);
    FMeanVarRange->SetVal(c, 5, sp.MovedDeviation);
  }
  FStatsStale = false;
  FStatsCols = cols;
  FStatsRows = rows;
}

// ---- Distance -------------------------------------------------------------------------------

double TMemBasedLearner::ComparedValue(int32_t c, double v) const {
  if (ModelData->GetColAttrib(c) != mblVarIndep) return 0.0;
  if (FScalingMode != mblStandardized) return v;
  const int e = static_cast<int>(FMeanVarRange->GetVal(c, 3));
  if (e != 0) {
    const double s = FMeanVarRange->GetVal(c, 5);
    const double d = std::ldexp(v, -e) - FMeanVarRange->GetVal(c, 4);
    return s != 0 ? d / s : std::ldexp(d, e);
  }
  const double m = FMeanVarRange->GetVal(c, 1);
  const double s = FMeanVarRange->GetVal(c, 2);
  // Of both signs near the largest Double, v - m may overflow; the halves' difference not.
  double d = v - m;
  const bool halved = !std::isfinite(d) && std::isfinite(v);
  if (halved) d = v * 0.5 - m * 0.5;
  if (s != 0) d /= s;
  return halved ? d * 2 : d;
}

double TMemBasedLearner::CalcDist(std::span<const double> Sensor, int32_t obj) const {
  return MovedDist(Sensor, obj, 0);
}

double TMemBasedLearner::MovedDist(std::span<const double> Sensor, int32_t obj, int Exp) const {
  const int32_t cols = ModelData->NrOfColumns();
  if (Sensor.size() < static_cast<size_t>(cols)) return -1;
  if (FScalingMode == mblStandardized) EnsureColumnStats();
  using qelnumerics_internal::scaled::Moved;
  const auto x = [&](size_t i) { return Moved(ComparedValue(static_cast<int32_t>(i) + 1, Sensor[i]), -Exp); };
  const auto y = [&](size_t i) {
    return Moved(ComparedValue(static_cast<int32_t>(i) + 1, ModelData->GetElem(static_cast<int32_t>(i) + 1, obj)),
                 -Exp);
  };
  if (FDistMode == mblDistManhattan) {
    double sum = 0;
    for (size_t i = 0; i < static_cast<size_t>(cols); ++i) sum += std::abs(x(i) - y(i));
    return sum;
  }
  // The squares in order, moved by a power of two only where they leave the range: far
  // apart or close together, the neighbours keep their order.
  return qelnumerics_internal::scaled::SumSquaredDiffs(static_cast<size_t>(cols), x, y).Root();
}

void TMemBasedLearner::PlaceNeighbour(TDoubleArray& Dist, TIntArray& Rows, double d, int32_t Row) {
  const int32_t at = Qel_math1::SortIntoArray(std::span<double>(Dist), d, true, true);
  if (at >= 0) Qel_math1::InsertIntoArray(std::span<int32_t>(Rows), Row, at);
}

// ---- Estimates ------------------------------------------------------------------------------

int32_t TMemBasedLearner::ApplyModel(TDoubleArray& Sensor, int32_t ExcludeObj, int32_t Tag) {
  const int32_t cols = ModelData->NrOfColumns(), rows = ModelData->NrOfRows();
  if (Sensor.size() != static_cast<size_t>(cols)) {
    std::fill(Sensor.begin(), Sensor.end(), 0.0);
    return -3;
  }
  // A NaN or an infinity among the values compared or estimated has no distance and no
  // mean: refused like a Sensor of the wrong length.
  for (int32_t c = 1; c <= cols; ++c) {
    const TMBLVarType role = static_cast<TMBLVarType>(ModelData->GetColAttrib(c));
    if (role != mblVarIndep && role != mblVarTarget) continue;
    bool finite = role != mblVarIndep || std::isfinite(Sensor[static_cast<size_t>(c - 1)]);
    for (int32_t i = 1; finite && i <= rows; ++i) finite = std::isfinite(ModelData->GetElem(c, i));
    if (!finite) {
      std::fill(Sensor.begin(), Sensor.end(), 0.0);
      return -4;
    }
  }
  // The distances are taken between the compared values moved by the power of two that
  // brings the largest of them to [1, 2), so that none overflows however far apart cells
  // near the largest Double lie, and the neighbours, sigma and the weights are those of the
  // data at any scale; the event gets them moved back.
  if (FScalingMode == mblStandardized) EnsureColumnStats();
  double top = 0;
  for (int32_t c = 1; c <= cols; ++c) {
    if (ModelData->GetColAttrib(c) != mblVarIndep) continue;
    top = std::max(top, std::fabs(ComparedValue(c, Sensor[static_cast<size_t>(c - 1)])));
    for (int32_t i = 1; i <= rows; ++i)
      if (i != ExcludeObj) top = std::max(top, std::fabs(ComparedValue(c, ModelData->GetElem(c, i))));
  }
  const int exp = qelnumerics_internal::scaled::ExponentOf(top);
  TDoubleArray dist(MaxNeighbours, NoDistance);
  TIntArray near(MaxNeighbours, 0);
  double sumD = 0, sumD2 = 0;
  // The same sums in extended precision, which holds the square of every distance, for the
  // spread of distances whose squares leave the range of Double.
  long double wideD = 0, wideD2 = 0;
  int32_t n = 0;
  for (int32_t i = 1; i <= rows; ++i) {
    if (i == ExcludeObj) continue;
    const double d = MovedDist(Sensor, i, exp);
    sumD += d;
    sumD2 += d * d;
    wideD += d;
    wideD2 += static_cast<long double>(d) * d;
    ++n;
    PlaceNeighbour(dist, near, d, i);
  }
  int32_t result = 0;
  if (FNumNearestNb >= rows) {
    std::fill(Sensor.begin(), Sensor.end(), 0.0);
    result = -2;
  } else {
    const int32_t K = FNumNearestNb;
    double sigma = 0;
    if (n >= 3) {
      if (sumD == 0 || qelnumerics_internal::scaled::Fits(sumD2))
        sigma = std::sqrt(std::abs(sumD2 - sumD * sumD / n) / (n - 1));
      else
        sigma = static_cast<double>(std::sqrt(std::fabs(wideD2 - wideD * wideD / n) / (n - 1)));
    }
    for (int32_t t = 1; t <= cols; ++t) {
      if (ModelData->GetColAttrib(t) != mblVarTarget) continue;
      int32_t flag = 0;
      Sensor[static_cast<size_t>(t - 1)] = EstimateTarget(t, K, near, dist, sigma, Sensor, flag);
      if (flag != 0) result = flag;
    }
  }
  if (OnModelApplied) {
    for (double& d : dist)
      if (d != NoDistance) d = std::ldexp(d, exp);
    OnModelApplied(this, Tag, near, dist, result);
  }
  return result;
}

double TMemBasedLearner::EstimateTarget(int32_t t, int32_t K, const TIntArray& Rows, const TDoubleArray& Dist,
                                        double Sigma, std::span<const double> Sensor, int32_t& Flag) const {
  std::vector<double> y(static_cast<size_t>(K));
  for (int32_t k = 0; k < K; ++k) y[static_cast<size_t>(k)] = ModelData->GetElem(t, Rows[static_cast<size_t>(k)]);
  // Targets near the largest Double: their sums are taken from the values moved by a power of
  // two where they would overflow.
  auto average = [&] { return qelnumerics_internal::scaled::Mean(y.data(), y.size()); };
  switch (FLocModel) {
    case mblLMAverage:
      return average();
    case mblLMWgtGauss: {
      if (Sigma == 0) return average();
      // exp(-(e_k/sigma)^2) taken relative to the nearest neighbour's weight: the same
      // ratios, but the nearest weighs 1, so that far neighbours cannot all underflow.
      const double e1 = Dist[0] / Sigma;
      const int ey = qelnumerics_internal::scaled::Exponent(y.data(), y.size());
      double sumW = 0, sumWY = 0;
      for (int32_t k = 0; k < K; ++k) {
        const double e = Dist[static_cast<size_t>(k)] / Sigma;
        const double w = std::exp(-(e * e - e1 * e1));
        sumW += w;
        sumWY += w * std::ldexp(y[static_cast<size_t>(k)], -ey);
      }
      return std::ldexp(sumWY / sumW, ey);
    }
    case mblLMMajority: {
      EnsureColumnStats();
      const double s = FMeanVarRange->GetVal(t, 2);
      if (s == 0) return ModelData->GetElem(t, 1);
      int32_t best = 0, bestCount = -1;
      for (int32_t k = 0; k < K; ++k) {
        int32_t count = 0;
        for (int32_t j = 0; j < K; ++j) count += std::abs(y[static_cast<size_t>(k)] - y[static_cast<size_t>(j)]) < s;
        if (count > bestCount) {
          bestCount = count;
          best = k;
        }
      }
      return y[static_cast<size_t>(best)];
    }
    case mblLMRegress: {
      const double est = RegressionEstimate(t, K, Rows, Sensor, Flag);
      return Flag == 0 || !std::isnan(est) ? est : average();
    }
  }
  return average();
}

double TMemBasedLearner::RegressionEstimate(int32_t t, int32_t K, const TIntArray& Rows, std::span<const double> Sensor,
                                            int32_t& Flag) const {
  std::vector<int32_t> indep;
  for (int32_t c = 1; c <= ModelData->NrOfColumns(); ++c)
    if (ModelData->GetColAttrib(c) == mblVarIndep) indep.push_back(c);
  const int32_t m = static_cast<int32_t>(indep.size());
  TMatrix design;
  design.Resize(m + 1, K);
  Qel_vector::TVector rhs, coef;
  rhs.Resize(K);
  coef.Resize(m + 1);
  // The plane is fitted to the neighbours' independent values and targets each moved by the
  // power of two that brings their largest to [1, 2), and its value moved back: the same plane, and
  // the same judgement of near-singularity, at every scale of either.
  double topX = 0, topY = 0;
  for (int32_t k = 0; k < K; ++k) {
    const int32_t row = Rows[static_cast<size_t>(k)];
    for (int32_t c : indep) topX = std::max(topX, std::fabs(ModelData->GetElem(c, row)));
    topY = std::max(topY, std::fabs(ModelData->GetElem(t, row)));
  }
  const int ex = topX == 0 ? 0 : std::ilogb(topX), ey = topY == 0 ? 0 : std::ilogb(topY);
  for (int32_t k = 1; k <= K; ++k) {
    const int32_t row = Rows[static_cast<size_t>(k - 1)];
    for (int32_t j = 1; j <= m; ++j)
      design.SetVal(j, k, std::ldexp(ModelData->GetElem(indep[static_cast<size_t>(j - 1)], row), -ex));
    design.SetVal(m + 1, k, 1.0);
    rhs.SetVal(k, std::ldexp(ModelData->GetElem(t, row), -ey));
  }
  bool nearSingular = false;
  if (!Qel_math2::SingValLeastSquares(&design, &rhs, &coef, nullptr, nearSingular)) {
    Flag = -1;
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (nearSingular) Flag = -1;
  double est = coef.GetVal(m + 1);
  for (int32_t j = 1; j <= m; ++j)
    est += coef.GetVal(j) * std::ldexp(Sensor[static_cast<size_t>(indep[static_cast<size_t>(j - 1)] - 1)], -ex);
  return std::ldexp(est, ey);
}

// ---- Neighbours of the model rows -------------------------------------------------------------

void TMemBasedLearner::CalcNNOfModelData() {
  const int32_t rows = ModelData->NrOfRows();
  FNNList.assign(MaxNeighbours, TIntArray(static_cast<size_t>(rows), 0));
  FNNDist.assign(MaxNeighbours, TDoubleArray(static_cast<size_t>(rows), NoDistance));
  TDoubleArray sensor, dist(MaxNeighbours);
  TIntArray near(MaxNeighbours);
  for (int32_t i = 1; i <= rows; ++i) {
    ModelData->CopyDataRowToArray(i, sensor);
    std::fill(dist.begin(), dist.end(), NoDistance);
    std::fill(near.begin(), near.end(), 0);
    for (int32_t a = 1; a <= rows; ++a) PlaceNeighbour(dist, near, CalcDist(sensor, a), a);
    for (int32_t k = 0; k < MaxNeighbours; ++k) {
      FNNList[static_cast<size_t>(k)][static_cast<size_t>(i - 1)] = near[static_cast<size_t>(k)];
      FNNDist[static_cast<size_t>(k)][static_cast<size_t>(i - 1)] = dist[static_cast<size_t>(k)];
    }
  }
}

int32_t TMemBasedLearner::GetkNNofModelData(int32_t k, int32_t obj) const {
  if (k < 1 || k > MaxNeighbours || obj < 1 || obj > ModelData->NrOfRows() || FNNList.empty() ||
      static_cast<size_t>(obj) > FNNList[0].size())
    return -1;
  return FNNList[static_cast<size_t>(k - 1)][static_cast<size_t>(obj - 1)];
}

double TMemBasedLearner::GetkNNDistofModelData(int32_t k, int32_t obj) const {
  if (k < 1 || k > MaxNeighbours || obj < 1 || obj > ModelData->NrOfRows() || FNNDist.empty() ||
      static_cast<size_t>(obj) > FNNDist[0].size())
    return -1;
  return FNNDist[static_cast<size_t>(k - 1)][static_cast<size_t>(obj - 1)];
}

int32_t TMemBasedLearner::CalcContingencyTable(int32_t VarIx, int32_t NumNb, TInt2DArray& ContTab) {
  using Qel_datatable::stNominal;
  using Qel_datatable::stOrdinal;
  if (VarIx < 1 || VarIx > ModelData->NrOfColumns()) return -2;
  const auto scale = ModelData->GetMScaleType(VarIx);
  if (scale != stNominal && scale != stOrdinal) return -2;
  if (NumNb > MaxNeighbours - 1) return -5;
  double lo = 0, hi = 0;
  const int32_t found = ModelData->MinMaxOfValidCells(VarIx, 0, VarIx, 0, lo, hi);
  // Categories stay Doubles until they are known to be few: a cell may hold any value.
  const double levels = hi - lo + 1;
  if (found == 0 || !(levels >= 2 && levels <= MaxNeighbours)) return -3;
  if (lo <= 0) return -4;
  const int32_t L = static_cast<int32_t>(levels);
  CalcNNOfModelData();
  TInt2DArray tab(static_cast<size_t>(L + 1), TIntArray(static_cast<size_t>(L + 1)));
  Qel_openarrays::FillArray(tab, 0);
  // The category of a row as an index from the smallest category, -1 outside the table.
  auto level = [&](int32_t row) {
    const double d = ModelData->GetElem(VarIx, row) - lo;
    return d >= 0 && d < L ? static_cast<int32_t>(d) : -1;
  };
  const int32_t rows = ModelData->NrOfRows();
  for (int32_t k = 1; k <= NumNb; ++k) {
    for (int32_t j = 1; j <= rows; ++j) {
      const int32_t nb = FNNList[static_cast<size_t>(k)][static_cast<size_t>(j - 1)];
      if (nb == 0) continue;
      const int32_t cj = level(j), cn = level(nb);
      if (cj >= 0 && cn >= 0) ++tab[static_cast<size_t>(cj)][static_cast<size_t>(cn)];
    }
  }
  TDoubleArray rowSums, colSums;
  Qel_openarrays::EdgeVector(tab, Qel_qelbase::orHoriz, Qel_qelbase::eopSum, rowSums);
  Qel_openarrays::EdgeVector(tab, Qel_qelbase::orVert, Qel_qelbase::eopSum, colSums);
  double total = 0;
  for (int32_t i = 0; i < L; ++i) {
    tab[static_cast<size_t>(i)][static_cast<size_t>(L)] = static_cast<int32_t>(rowSums[static_cast<size_t>(i)]);
    tab[static_cast<size_t>(L)][static_cast<size_t>(i)] = static_cast<int32_t>(colSums[static_cast<size_t>(i)]);
    total += rowSums[static_cast<size_t>(i)];
  }
  tab[static_cast<size_t>(L)][static_cast<size_t>(L)] = static_cast<int32_t>(total);
  ContTab = std::move(tab);
  return 0;
}

// ---- Loading --------------------------------------------------------------------------------

void TMemBasedLearner::CopySettingsFrom(const TMemBasedLearner& Source) {
  FModelName = Source.FModelName;
  FComment = Source.FComment;
  FNumNearestNb = Source.FNumNearestNb;
  FLocModel = Source.FLocModel;
  FDistMode = Source.FDistMode;
  FScalingMode = Source.FScalingMode;
}

void TMemBasedLearner::AdoptLoaded(const TMemBasedLearner& Temp) {
  CopySettingsFrom(Temp);
  ModelData->CopyContentsFrom(Temp.ModelData);
  FStatsStale = true;
  SetNumNearestNb(Temp.FNumNearestNb);
}

}  // namespace Qel_membl
