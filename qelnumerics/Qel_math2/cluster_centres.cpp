// Qel_math2: Fisher quotient, mean distance to the nearest neighbours, weighted centres
// and k-means.
#include <algorithm>
#include <cfloat>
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
#include "qelnumerics/internal/elemw.h"
#include "qelnumerics/internal/round.h"
#include "qelnumerics/internal/scaled.h"

namespace Qel_math2 {

using cluster_detail::ScaledSquaredDistance;
using cluster_detail::TRowTable;
using Qel_matrix::TIntMatrix;
using Qel_matrix::TMatrix;
using Qel_vector::TIntVector;
using Qel_vector::TVector;
using qelnumerics_internal::scaled::TSquares;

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
  // The 51 smallest distances in ascending order; slots not yet filled take any distance,
  // however large, and those never filled count as uc_MaxDouble.
  constexpr size_t ListSize = 51;
  std::vector<double> nearest(ListSize);
  const bool fused = qelnumerics_internal::pair_sums::Fused();
  // Each row's sums to all rows of the window at once, in the vector kernel; a sum whose
  // squares may have left the range is made again as a scaled distance.
  std::vector<double> columns(static_cast<size_t>(rows) * static_cast<size_t>(p)),
      sums(static_cast<size_t>(LastRow - FirstRow + 1));
  cluster_detail::ByColumns(data.Row(1), rows, p, columns.data());
  for (int32_t i = FirstRow; i <= LastRow; ++i) {
    size_t filled = 0;
    cluster_detail::SquaredDistances(data.Row(i), columns.data(), rows, p, FirstRow - 1, LastRow - FirstRow + 1,
                                     sums.data());
    for (int32_t j = FirstRow; j <= LastRow; ++j) {
      const double s = sums[static_cast<size_t>(j - FirstRow)];
      const double d = qelnumerics_internal::scaled::Fits(s)
                           ? std::sqrt(s)
                           : cluster_detail::Distance(data.Row(i), data.Row(j), p, fused);
      if (filled == ListSize && !(d < nearest.back())) continue;
      const size_t end = std::min(filled, ListSize - 1);
      const size_t at =
          static_cast<size_t>(std::upper_bound(nearest.begin(), nearest.begin() + end, d) - nearest.begin());
      std::move_backward(nearest.begin() + at, nearest.begin() + end, nearest.begin() + end + 1);
      nearest[at] = d;
      filled = std::min(filled + 1, ListSize);
    }
    std::fill(nearest.begin() + filled, nearest.end(), MaxDouble);
    // The mean of distances whose sum may overflow though the mean does not.
    Result->SetVal(i, qelnumerics_internal::scaled::Mean(nearest.data(), static_cast<size_t>(k)));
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

// (x wx + y wy) / (wx + wy) for weights of at least 1. Where the plain sum overflows or the
// mean falls below the normal range, from x and y moved by the power of two that brings the
// larger into [1, 2), and back: exact moves, so the bits are those of the plain formula on
// the moved values.
double WeightedMean(double x, double wx, double y, double wy) {
  const double sum = x * wx + y * wy, m = sum / (wx + wy);
  if ((std::isfinite(sum) && (std::fabs(m) >= DBL_MIN || sum == 0)) || !std::isfinite(x) || !std::isfinite(y)) return m;
  const int e = std::ilogb(std::max(std::fabs(x), std::fabs(y)));
  return std::ldexp((std::ldexp(x, -e) * wx + std::ldexp(y, -e) * wy) / (wx + wy), e);
}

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
  const bool fused = qelnumerics_internal::pair_sums::Fused();
  // The mirror again column by column, kept in step with it: each row's sums to the rows
  // after it go side by side in the vector kernel.
  std::vector<double> columns(static_cast<size_t>(rows) * static_cast<size_t>(p)), sums(static_cast<size_t>(rows));
  cluster_detail::ByColumns(work.Row(1), rows, p, columns.data());
  auto mirrorRow = [&](int32_t r) {
    for (int32_t c = 0; c < p; ++c)
      columns[static_cast<size_t>(c) * static_cast<size_t>(rows) + static_cast<size_t>(r - 1)] = work.Row(r)[c];
  };
  int32_t cur = LastRow;
  while (cur - FirstRow + 1 > NumCenters && cur >= FirstRow) {
    Qel_qelbase::AddProcStat(1);
    // The plain squared distances decide unless the smallest may have left the range; then
    // all pairs are compared again as scaled sums.
    double best = 0;
    int32_t bi = 0;
    int32_t bj = 0;
    for (int32_t i = FirstRow; i < cur; ++i) {
      cluster_detail::SquaredDistances(work.Row(i), columns.data(), rows, p, i, cur - i, sums.data());
      for (int32_t j = i + 1; j <= cur; ++j) {
        const double d = sums[static_cast<size_t>(j - i - 1)];
        if (bi == 0 || d < best) {
          best = d;
          bi = i;
          bj = j;
        }
      }
    }
    if (bi > 0 && !cluster_detail::PlainSmallestHolds(best, work.Row(bi), work.Row(bj), p)) {
      TSquares scaledBest;
      bi = 0;
      for (int32_t i = FirstRow; i < cur; ++i)
        for (int32_t j = i + 1; j <= cur; ++j) {
          const TSquares d = ScaledSquaredDistance(work.Row(i), work.Row(j), p, fused);
          if (bi == 0 || d < scaledBest) {
            scaledBest = d;
            bi = i;
            bj = j;
          }
        }
    }
    if (bi > 0) {
      double* ri = work.Row(bi);
      const double* rj = work.Row(bj);
      const double wi = weight[static_cast<size_t>(bi)];
      const double wj = weight[static_cast<size_t>(bj)];
      for (int32_t c = 0; c < p; ++c) ri[c] = WeightedMean(ri[c], wi, rj[c], wj);
      weight[static_cast<size_t>(bi)] = wi + wj;
      mirrorRow(bi);
      storeRow(bi);
      std::copy(work.Row(cur), work.Row(cur) + p, work.Row(bj));
      weight[static_cast<size_t>(bj)] = weight[static_cast<size_t>(cur)];
      mirrorRow(bj);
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
  std::vector<double> minDist;
  for (int32_t i = FirstRow; i <= last; ++i) {
    rowOf(i, a);
    TSquares nearest;
    bool found = false;
    for (int32_t j = FirstRow; j <= last; ++j) {
      if (j == i) continue;
      rowOf(j, b);
      const TSquares d = ScaledSquaredDistance(a.data(), b.data(), p, fused);
      if (!found || d < nearest) nearest = d;
      found = true;
    }
    // A lone centre has no neighbour: it reports the customary 1e5.
    minDist.push_back(found ? nearest.Root() : 1e5);
  }
  MeanMinDist = minDist.empty() ? 0.0 : qelnumerics_internal::scaled::Mean(minDist.data(), minDist.size());
}

// ---- k-means ----

namespace {

// The index of the centre nearest to x (1-based; ties to the lower number). The plain
// squared distances decide unless the smallest of them may have left the range; then all
// are compared again as scaled sums.
[[gnu::noinline]] int32_t NearestCentreScaled(const double* x, const double* centres, int32_t NumClusters, int32_t p) {
  TSquares best;
  int32_t bestIx = 1;
  const bool fused = qelnumerics_internal::pair_sums::Fused();
  for (int32_t j = 0; j < NumClusters; ++j) {
    const TSquares d = ScaledSquaredDistance(x, centres + static_cast<size_t>(j) * static_cast<size_t>(p), p, fused);
    if (j == 0 || d < best) {
      best = d;
      bestIx = j + 1;
    }
  }
  return bestIx;
}

// The same index from the plain squared distances to all centres at once: centresT holds
// the centres column by column (column k of centre j at k * NumClusters + j), so that the
// lanes of the vector kernel carry different centres, each summing its squares in column
// order as SquaredDistance does. dist takes the NumClusters sums.
int32_t NearestCentre(const double* x, const std::vector<double>& centres, const std::vector<double>& centresT,
                      int32_t NumClusters, int32_t p, double* dist) {
  const size_t sp = static_cast<size_t>(p);
  const size_t k = static_cast<size_t>(NumClusters);
  cluster_detail::SquaredDistances(x, centresT.data(), NumClusters, p, 0, NumClusters, dist);
  double best = dist[0];
  int32_t bestIx = 1;
  for (size_t j = 1; j < k; ++j)
    if (dist[j] < best) {
      best = dist[j];
      bestIx = static_cast<int32_t>(j) + 1;
    }
  const double* const c = centres.data();
  if (cluster_detail::PlainSmallestHolds(best, x, c + static_cast<size_t>(bestIx - 1) * sp, p)) return bestIx;
  return NearestCentreScaled(x, c, NumClusters, p);
}

// The centres (row by row) column by column, as NearestCentre reads them.
void TransposeCentres(const std::vector<double>& centres, int32_t NumClusters, int32_t p,
                      std::vector<double>& centresT) {
  cluster_detail::ByColumns(centres.data(), NumClusters, p, centresT.data());
}

// Turns the sums of the clusters' objects, column by column, into their means (a cluster
// without objects keeps its zeros). A sum that overflowed, or a mean below the normal
// range, is made again from its objects' values moved by a power of two.
void MeansFromSums(const TRowTable& data, const std::vector<int32_t>& assign, const std::vector<int32_t>& sizes,
                   int32_t p, std::vector<double>& centres) {
  const size_t sp = static_cast<size_t>(p);
  std::vector<std::vector<int32_t>> members;  // by cluster, filled when first needed
  std::vector<double> values;
  for (size_t j = 0; j < sizes.size(); ++j) {
    if (sizes[j] == 0) continue;
    for (size_t k = 0; k < sp; ++k) {
      double& m = centres[j * sp + k];
      const double sum = m;
      m = sum / sizes[j];
      if (std::isfinite(sum) && (std::fabs(m) >= DBL_MIN || sum == 0)) continue;
      if (members.empty()) {
        members.resize(sizes.size());
        for (size_t i = 0; i < assign.size(); ++i)
          members[static_cast<size_t>(assign[i] - 1)].push_back(static_cast<int32_t>(i + 1));
      }
      values.clear();
      for (int32_t r : members[j]) values.push_back(data.Row(r)[k]);
      m = qelnumerics_internal::scaled::Mean(values.data(), values.size());
    }
  }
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

  std::vector<double> centresT(centres.size());
  std::vector<double> dist(static_cast<size_t>(NumClusters));
  TransposeCentres(centres, NumClusters, p, centresT);

  // 0 = not yet assigned, so the first pass always counts as a change.
  std::vector<int32_t> assign(static_cast<size_t>(n), 0);
  std::vector<int32_t> sizes(static_cast<size_t>(NumClusters), 0);
  bool cancelled = false;
  bool exceeded = false;
  for (int32_t pass = 1;; ++pass) {
    Qel_qelbase::AddProcStat(1);
    bool changed = false;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t c = NearestCentre(data.Row(i + 1), centres, centresT, NumClusters, p, dist.data());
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
      MeansFromSums(data, assign, sizes, p, centres);
      TransposeCentres(centres, NumClusters, p, centresT);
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

  // Each object's squared distance as a scaled sum, totalled at one power: the plain sum
  // where every square fits, else the total moved back once.
  std::vector<TSquares> squares(static_cast<size_t>(n));
  const bool fused = qelnumerics_internal::pair_sums::Fused();
  for (int32_t i = 0; i < n; ++i) {
    const size_t c = static_cast<size_t>(assign[static_cast<size_t>(i)] - 1);
    squares[static_cast<size_t>(i)] = ScaledSquaredDistance(data.Row(i + 1), centres.data() + c * sp, p, fused);
  }
  const double sum = qelnumerics_internal::scaled::Total(squares.data(), squares.size());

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
