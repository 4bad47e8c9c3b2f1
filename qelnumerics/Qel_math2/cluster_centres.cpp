// Qel_math2: Fisher quotient, mean distance to the nearest neighbours, weighted centres
// and k-means.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "platform/plat_random.h"
#include "qelcore/Qel_qelbase.h"
#include "qelcore/Qel_univconst.h"
#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_math2/internal/cluster_rows.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"
#include "qelnumerics/internal/round.h"

namespace Qel_math2 {

using cluster_detail::SquaredDistance;
using cluster_detail::TRowTable;
using Qel_matrix::TIntMatrix;
using Qel_matrix::TMatrix;
using Qel_vector::TIntVector;
using Qel_vector::TVector;

namespace {

constexpr double MaxDouble = static_cast<double>(Qel_univconst::uc_MaxDouble);

void Require(const void* Arg, const char* Routine) {
  if (Arg == nullptr) throw EQELMath2Error(std::string(Routine) + ": missing argument");
}

void RequireFinite(bool Finite, const char* Routine) {
  if (!Finite) throw EQELMath2Error(std::string(Routine) + ": data contain a value that is not a finite number");
}

// First and last row clamped into 1..rows and ordered.
void ClampRowWindow(int32_t Rows, int32_t& First, int32_t& Last) {
  First = std::clamp(First, 1, std::max(Rows, 1));
  Last = std::clamp(Last, 1, std::max(Rows, 1));
  if (First > Last) std::swap(First, Last);
}

}  // namespace

double CalcFishQ(double m1, double m2, double s1, double s2) {
  double divisor = s1 * s1 + s2 * s2;
  if (divisor < 1e-6) divisor = 1e-6;
  return (m1 - m2) * (m1 - m2) / divisor;
}

// ---- Mean distance to the k nearest neighbours ----

void MeanDistanceKNN(const TMatrix* DataMat, int32_t k, int32_t FirstRow, int32_t LastRow, TVector* Result) {
  Require(DataMat, "MeanDistanceKNN");
  Require(Result, "MeanDistanceKNN");
  const int32_t rows = DataMat->NrOfRows();
  if (rows < 1) return;
  ClampRowWindow(rows, FirstRow, LastRow);
  k = std::min(std::clamp(k, 1, 50), rows);
  const TRowTable data(*DataMat);
  RequireFinite(data.Finite(), "MeanDistanceKNN");
  const int32_t p = data.Cols();
  std::vector<double> nearest(51);
  for (int32_t i = FirstRow; i <= LastRow; ++i) {
    std::fill(nearest.begin(), nearest.end(), MaxDouble);
    for (int32_t j = FirstRow; j <= LastRow; ++j)
      Qel_math1::SortIntoArray(std::span<double>(nearest), std::sqrt(SquaredDistance(data.Row(i), data.Row(j), p)),
                               true, true);
    double sum = 0.0;
    for (int32_t q = 0; q < k; ++q) sum += nearest[static_cast<size_t>(q)];
    Result->SetVal(i, sum / k);
  }
}

// ---- Weighted centres ----

namespace {

// Puts the caller's matrix back from the saved copy however FindCenters ends.
class TMatrixRestorer {
 public:
  TMatrixRestorer(TMatrix* Target) : FTarget(Target) { FSaved.Assign(Target); }
  ~TMatrixRestorer() {
    try {
      if (FTarget->NrOfColumns() != FSaved.NrOfColumns() || FTarget->NrOfRows() != FSaved.NrOfRows())
        FTarget->Resize(FSaved.NrOfColumns(), FSaved.NrOfRows());
      for (int32_t c = 1; c <= FSaved.NrOfColumns(); ++c)
        for (int32_t r = 1; r <= FSaved.NrOfRows(); ++r)
          if (FTarget->GetVal(c, r) != FSaved.GetVal(c, r) ||
              std::signbit(FTarget->GetVal(c, r)) != std::signbit(FSaved.GetVal(c, r)))
            FTarget->SetVal(c, r, FSaved.GetVal(c, r));
    } catch (...) {
      // A handler that raises while the cells go back must not end the process.
    }
  }
  TMatrixRestorer(const TMatrixRestorer&) = delete;
  TMatrixRestorer& operator=(const TMatrixRestorer&) = delete;

 private:
  TMatrix* FTarget;
  TMatrix FSaved;
};

}  // namespace

void FindCenters(TMatrix* DataMat, int32_t FirstRow, int32_t LastRow, int32_t NumCenters, TMatrix* Centers,
                 double& MeanMinDist) {
  Require(DataMat, "FindCenters");
  Require(Centers, "FindCenters");
  const int32_t rows = DataMat->NrOfRows();
  if (rows < 1) return;
  ClampRowWindow(rows, FirstRow, LastRow);
  RequireFinite(TRowTable(*DataMat).Finite(), "FindCenters");
  TMatrixRestorer restorer(DataMat);

  // The merges work on a row-major mirror of the matrix for speed and write every changed
  // cell through SetVal as well, so the caller's OnChange sees each write.
  TRowTable work(*DataMat);
  const int32_t p = work.Cols();
  auto storeRow = [&](int32_t r) {
    const double* v = work.Row(r);
    for (int32_t c = 1; c <= p; ++c) DataMat->SetVal(c, r, v[c - 1]);
  };
  std::vector<double> weight(static_cast<size_t>(rows) + 1, 1.0);
  int32_t cur = LastRow;
  while (cur - FirstRow + 1 > NumCenters && cur >= FirstRow) {
    Qel_qelbase::AddProcStat(1);
    double best = MaxDouble;
    int32_t bi = 0;
    int32_t bj = 0;
    for (int32_t i = FirstRow; i < cur; ++i)
      for (int32_t j = i + 1; j <= cur; ++j) {
        const double d = SquaredDistance(work.Row(i), work.Row(j), p);
        if (d < best) {
          best = d;
          bi = i;
          bj = j;
        }
      }
    if (bi > 0) {
      double* ri = work.Row(bi);
      const double* rj = work.Row(bj);
      const double wi = weight[static_cast<size_t>(bi)];
      const double wj = weight[static_cast<size_t>(bj)];
      for (int32_t c = 0; c < p; ++c) ri[c] = (ri[c] * wi + rj[c] * wj) / (wi + wj);
      weight[static_cast<size_t>(bi)] = wi + wj;
      storeRow(bi);
      std::copy(work.Row(cur), work.Row(cur) + p, work.Row(bj));
      weight[static_cast<size_t>(bj)] = weight[static_cast<size_t>(cur)];
      storeRow(bj);
    }
    --cur;
  }

  const int32_t last = FirstRow + NumCenters - 1;
  for (int32_t r = FirstRow; r <= last; ++r)
    for (int32_t c = 1; c <= Centers->NrOfColumns(); ++c) Centers->SetVal(c, r - FirstRow + 1, DataMat->GetVal(c, r));

  auto rowOf = [&](int32_t r, std::vector<double>& v) {
    for (int32_t c = 1; c <= p; ++c) v[static_cast<size_t>(c - 1)] = DataMat->GetVal(c, r);
  };
  std::vector<double> a(static_cast<size_t>(p));
  std::vector<double> b(static_cast<size_t>(p));
  double sum = 0.0;
  for (int32_t i = FirstRow; i <= last; ++i) {
    rowOf(i, a);
    double nearest = -1.0;
    for (int32_t j = FirstRow; j <= last; ++j) {
      if (j == i) continue;
      rowOf(j, b);
      const double d = SquaredDistance(a.data(), b.data(), p);
      if (nearest < 0.0 || d < nearest) nearest = d;
    }
    // A lone centre has no neighbour: it reports the customary 1e5.
    sum += nearest < 0.0 ? 1e5 : std::sqrt(nearest);
  }
  MeanMinDist = NumCenters > 0 ? sum / NumCenters : 0.0;
}

// ---- k-means ----

namespace {

// The index of the centre nearest to x (1-based; ties to the lower number).
int32_t NearestCentre(const double* x, const std::vector<double>& centres, int32_t NumClusters, int32_t p,
                      double& Dist) {
  double best = MaxDouble;
  int32_t bestIx = 1;
  for (int32_t j = 0; j < NumClusters; ++j) {
    const double d = SquaredDistance(x, centres.data() + static_cast<size_t>(j) * static_cast<size_t>(p), p);
    if (d < best) {
      best = d;
      bestIx = j + 1;
    }
  }
  Dist = best;
  return bestIx;
}

}  // namespace

double kMeansClustering(const TMatrix* DataMat, int32_t, int32_t, int32_t NumClusters, int32_t RandSeed,
                        TMatrix* Centers, TIntVector* ClustIx, TIntVector* ClustSize) {
  Require(DataMat, "kMeansClustering");
  Require(Centers, "kMeansClustering");
  Require(ClustIx, "kMeansClustering");
  Require(ClustSize, "kMeansClustering");
  const int32_t n = DataMat->NrOfRows();
  const int32_t p = DataMat->NrOfColumns();
  if (NumClusters > n) throw EQELMath2Error("kMeansClustering: number of clusters is greater than number of objects");
  if (NumClusters < 1) return 0.0;
  const TRowTable data(*DataMat);
  RequireFinite(data.Finite(), "kMeansClustering");
  if (Centers->NrOfColumns() != p || Centers->NrOfRows() != NumClusters) Centers->Resize(p, NumClusters);
  if (ClustIx->NrOfElem() != n) ClustIx->Resize(n);
  ClustSize->Resize(NumClusters);

  const size_t sp = static_cast<size_t>(p);
  std::vector<double> centres(static_cast<size_t>(NumClusters) * sp);
  if (RandSeed > 0) plat::RandSeed = static_cast<uint32_t>(RandSeed);
  for (int32_t j = 0; j < NumClusters; ++j) {
    const int32_t r = RandSeed > 0 ? plat::Random(n) + 1 : j + 1;
    std::copy(data.Row(r), data.Row(r) + p, centres.begin() + static_cast<std::ptrdiff_t>(j * sp));
  }

  // 0 = not yet assigned, so the first pass always counts as a change.
  std::vector<int32_t> assign(static_cast<size_t>(n), 0);
  std::vector<int32_t> sizes(static_cast<size_t>(NumClusters), 0);
  bool cancelled = false;
  bool exceeded = false;
  for (int32_t pass = 1;; ++pass) {
    Qel_qelbase::AddProcStat(1);
    bool changed = false;
    for (int32_t i = 0; i < n; ++i) {
      double d;
      const int32_t c = NearestCentre(data.Row(i + 1), centres, NumClusters, p, d);
      if (c != assign[static_cast<size_t>(i)]) {
        assign[static_cast<size_t>(i)] = c;
        changed = true;
      }
    }
    if (changed) {
      std::fill(sizes.begin(), sizes.end(), 0);
      std::fill(centres.begin(), centres.end(), 0.0);
      for (int32_t i = 0; i < n; ++i) {
        const size_t c = static_cast<size_t>(assign[static_cast<size_t>(i)] - 1);
        ++sizes[c];
        const double* x = data.Row(i + 1);
        double* m = centres.data() + c * sp;
        for (int32_t k = 0; k < p; ++k) m[k] += x[k];
      }
      for (int32_t j = 0; j < NumClusters; ++j)
        if (sizes[static_cast<size_t>(j)] > 0)
          for (int32_t k = 0; k < p; ++k)
            centres[static_cast<size_t>(j) * sp + static_cast<size_t>(k)] /= sizes[static_cast<size_t>(j)];
    }
    if (!changed) break;
    if (pass == 1001) {
      exceeded = true;
      break;
    }
    if (Qel_qelbase::AbortMathProc) {
      cancelled = true;
      break;
    }
  }

  auto storeResults = [&](const std::vector<int32_t>& newNumber) {
    for (int32_t i = 0; i < n; ++i)
      ClustIx->SetVal(i + 1, newNumber[static_cast<size_t>(assign[static_cast<size_t>(i)])]);
    for (int32_t j = 0; j < NumClusters; ++j)
      for (int32_t k = 0; k < p; ++k)
        Centers->SetVal(k + 1, newNumber[static_cast<size_t>(j + 1)],
                        centres[static_cast<size_t>(j) * sp + static_cast<size_t>(k)]);
  };
  std::vector<int32_t> identity(static_cast<size_t>(NumClusters) + 1);
  for (int32_t j = 0; j <= NumClusters; ++j) identity[static_cast<size_t>(j)] = j;
  if (cancelled) {
    storeResults(identity);
    for (int32_t j = 0; j < NumClusters; ++j) ClustSize->SetVal(j + 1, sizes[static_cast<size_t>(j)]);
    return -1.0;
  }

  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    const size_t c = static_cast<size_t>(assign[static_cast<size_t>(i)] - 1);
    sum += SquaredDistance(data.Row(i + 1), centres.data() + c * sp, p);
  }

  // Renumber by descending size, with the library's row sort so that ties fall as it puts them.
  TIntMatrix order;
  order.Resize(2, NumClusters);
  for (int32_t j = 1; j <= NumClusters; ++j) {
    order.SetVal(1, j, sizes[static_cast<size_t>(j - 1)]);
    order.SetVal(2, j, j);
  }
  order.SortRows(1, false, 1, 1, 2, NumClusters);
  std::vector<int32_t> newNumber(static_cast<size_t>(NumClusters) + 1, 0);
  for (int32_t j = 1; j <= NumClusters; ++j) {
    newNumber[static_cast<size_t>(order.GetVal(2, j))] = j;
    ClustSize->SetVal(j, order.GetVal(1, j));
  }
  storeResults(newNumber);
  if (exceeded) throw EQELMath2Error("kMeansClustering: max. number of iterations exceeded");
  return sum;
}

double kMeansClustering(const TMatrix* DataMat, int32_t Unused1, int32_t Unused2, int32_t NumClusters, TMatrix* Centers,
                        TIntVector* ClustIx) {
  TIntVector sizes;
  return kMeansClustering(DataMat, Unused1, Unused2, NumClusters, 0, Centers, ClustIx, &sizes);
}

int32_t kMeansEstimatedSteps(int32_t a, int32_t b, int32_t c) {
  const double da = a;
  const double db = b;
  const double dc = c;
  const double est =
      0.18232 * std::sqrt(da * db) - 108 - 0.00092427 * da - 0.00017557 * da * dc + 0.38775 * std::sqrt(da * dc);
  return std::max(20, qelnumerics_internal::ClampRoundToInt(est));
}

}  // namespace Qel_math2
