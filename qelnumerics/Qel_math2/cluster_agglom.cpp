// Qel_math2: agglomerative hierarchical clustering with six linkage methods.
//
// Every step merges the live pair a < b with the smallest distance, the first such pair in
// order of a, then b. A full scan per step costs O(n²); each live slot i keeps instead
// the smallest distance to a live slot j > i and the first such j, so that a step scans
// n slots and repairs only the rows whose neighbour was merged. The pair found is the one
// the full scan finds, and the distances follow the same formulas in the same order.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "qelcore/Qel_qelbase.h"
#include "qelcore/Qel_univconst.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_math2/internal/cluster_rows.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"

namespace Qel_math2 {

using Qel_matrix::TIntMatrix;
using Qel_matrix::TMatrix;
using Qel_vector::TVector;

namespace {

constexpr double MaxDouble = static_cast<double>(Qel_univconst::uc_MaxDouble);

// Gives DataMat its old OnCalcDistance back on every path.
class TDistEventSwap {
 public:
  TDistEventSwap(TMatrix* M, const Qel_matrix::TOnCalcDistanceEvent& Event) : FMat(M), FOld(M->OnCalcDistance) {
    M->OnCalcDistance = Event;
  }
  ~TDistEventSwap() { FMat->OnCalcDistance = FOld; }
  TDistEventSwap(const TDistEventSwap&) = delete;
  TDistEventSwap& operator=(const TDistEventSwap&) = delete;

 private:
  TMatrix* FMat;
  Qel_matrix::TOnCalcDistanceEvent FOld;
};

void RequireFinite(bool Finite) {
  if (!Finite) throw EQELMath2Error("AgglomClustering: data contain a value that is not a finite number");
}

// What one pass over the distance matrix finds.
struct TDistanceScan {
  bool NaN = false, Infinite = false;
  double Top = 0;           // the largest finite magnitude
  double Least = INFINITY;  // the smallest magnitude other than 0
  size_t Zeros = 0;
};

// Copies len distances from Src to Dst and adds what they hold to Scan, two at a time
// without a branch, so that the scan costs little beside the copy.
void CopyAndScan(const double* Src, double* Dst, size_t len, TDistanceScan& Scan) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
  const __m128d largest = _mm_set1_pd(DBL_MAX), inf = _mm_set1_pd(INFINITY), zero = _mm_setzero_pd();
  __m128d nan = zero, infinite = zero, top = zero, least = inf;
  __m128i zeros = _mm_setzero_si128();
  for (; i + 2 <= len; i += 2) {
    const __m128d x = _mm_loadu_pd(Src + i);
    _mm_storeu_pd(Dst + i, x);
    const __m128d a = _mm_and_pd(x, magnitude);
    nan = _mm_or_pd(nan, _mm_cmpunord_pd(x, x));
    infinite = _mm_or_pd(infinite, _mm_cmpeq_pd(a, inf));
    top = _mm_max_pd(top, _mm_and_pd(a, _mm_cmple_pd(a, largest)));  // 0 for NaN and infinity
    const __m128d positive = _mm_cmpgt_pd(a, zero);
    least = _mm_min_pd(least, _mm_or_pd(_mm_and_pd(positive, a), _mm_andnot_pd(positive, inf)));
    zeros = _mm_sub_epi64(zeros, _mm_castpd_si128(_mm_cmpeq_pd(x, zero)));  // a true lane is -1
  }
  double t[2], l[2];
  int64_t z[2];
  _mm_storeu_pd(t, top);
  _mm_storeu_pd(l, least);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(z), zeros);
  Scan.NaN |= _mm_movemask_pd(nan) != 0;
  Scan.Infinite |= _mm_movemask_pd(infinite) != 0;
  Scan.Top = std::max({Scan.Top, t[0], t[1]});
  Scan.Least = std::min({Scan.Least, l[0], l[1]});
  Scan.Zeros += static_cast<size_t>(z[0] + z[1]);
#endif
  // The rest, or where SSE2 is not there all of them, one at a time.
  for (; i < len; ++i) {
    const double d = Src[i], a = std::fabs(d);
    Dst[i] = d;
    Scan.NaN |= std::isnan(d);
    Scan.Infinite |= std::isinf(d);
    if (a <= DBL_MAX) Scan.Top = std::max(Scan.Top, a);
    if (a > 0) Scan.Least = std::min(Scan.Least, a);
    Scan.Zeros += d == 0;
  }
}

// The built-in measures of finite data: an infinite distance overflowed, and a squared
// Euclidean distance below the normal range lost its digits (all of them where two rows
// that differ give 0). A tree drawn from them would not be the data's: refused.
void RequireDistancesInRange(const TMatrix& Data, Qel_qelbase::TDistMode Mode, const std::vector<double>& dist,
                             int32_t n, const TDistanceScan& scan) {
  bool inRange = !scan.Infinite;
  if (inRange && Mode == Qel_qelbase::dmEuclidSqr) {
    inRange = scan.Least >= DBL_MIN;
    // Zeros beyond the diagonal's: only equal rows may give them.
    if (inRange && scan.Zeros > static_cast<size_t>(n)) {
      const cluster_detail::TRowTable rows(Data);
      for (int32_t i = 0; inRange && i < n; ++i)
        for (int32_t j = i + 1; inRange && j < n; ++j)
          inRange = dist[static_cast<size_t>(i) * static_cast<size_t>(n) + static_cast<size_t>(j)] != 0 ||
                    std::equal(rows.Row(i + 1), rows.Row(i + 1) + rows.Cols(), rows.Row(j + 1));
    }
  }
  if (!inRange) throw EQELMath2Error("AgglomClustering: distances out of the floating-point range");
}

// The power of two by which the distances are moved so that the updates neither overflow
// nor underflow: 0 (no move, the plain bits) while the largest finite one lies between
// 2^-500 and 2^500, else the one that brings it into [1, 2). Every update is a weighted
// sum of distances, so the moved ones give the plain results moved, bit for bit.
int DistanceExponent(const TDistanceScan& scan) {
  return scan.Top == 0 || (scan.Top >= 0x1p-500 && scan.Top <= 0x1p500) ? 0 : std::ilogb(scan.Top);
}

class TLinkage {
 public:
  TLinkage(std::vector<double>&& D, int32_t n) : FD(std::move(D)), FN(n) {
    const size_t sn = static_cast<size_t>(n);
    FLive.assign(sn, 1);
    FSize.assign(sn, 1.0);
    FNear.assign(sn, -1);
    FNearD.assign(sn, MaxDouble);
    for (int32_t i = 0; i < n; ++i) RescanRow(i);
  }

  double& D(int32_t i, int32_t j) {
    return FD[static_cast<size_t>(i) * static_cast<size_t>(FN) + static_cast<size_t>(j)];
  }
  double Size(int32_t i) const { return FSize[static_cast<size_t>(i)]; }

  // The pair to merge (0-based, a < b). When no distance lies below the largest Double,
  // the first live pair: no object may drop out of the tree.
  void FindPair(int32_t& a, int32_t& b) const {
    double best = MaxDouble;
    a = -1;
    int32_t firstLive = -1;
    for (int32_t i = 0; i < FN; ++i) {
      if (!FLive[static_cast<size_t>(i)]) continue;
      if (firstLive < 0 && FNear[static_cast<size_t>(i)] >= 0) firstLive = i;
      if (FNear[static_cast<size_t>(i)] >= 0 && FNearD[static_cast<size_t>(i)] < best) {
        best = FNearD[static_cast<size_t>(i)];
        a = i;
      }
    }
    if (a < 0) {
      a = firstLive;
      b = a + 1;
      while (!FLive[static_cast<size_t>(b)]) ++b;
    } else {
      b = FNear[static_cast<size_t>(a)];
    }
  }

  // Merges slot a into slot b with the new distances d_i already in row and column b.
  void Merge(int32_t a, int32_t b) {
    FLive[static_cast<size_t>(a)] = 0;
    FSize[static_cast<size_t>(b)] += FSize[static_cast<size_t>(a)];
    FSize[static_cast<size_t>(a)] = 0;
    for (int32_t i = 0; i < FN; ++i) {
      if (!FLive[static_cast<size_t>(i)]) continue;
      const int32_t near = FNear[static_cast<size_t>(i)];
      if (i == b || near == a || near == b) {
        RescanRow(i);
      } else if (i < b) {
        const double d = D(i, b);
        if (d < FNearD[static_cast<size_t>(i)] || (d == FNearD[static_cast<size_t>(i)] && b < near) || near < 0) {
          if (d < MaxDouble) {
            FNear[static_cast<size_t>(i)] = b;
            FNearD[static_cast<size_t>(i)] = d;
          }
        }
      }
    }
  }

  bool Live(int32_t i) const { return FLive[static_cast<size_t>(i)] != 0; }

 private:
  // Smallest distance of slot i to a live slot j > i, strictly smaller winning; none
  // below the largest Double leaves FNear at -1.
  void RescanRow(int32_t i) {
    double best = MaxDouble;
    int32_t at = -1;
    const double* row = &FD[static_cast<size_t>(i) * static_cast<size_t>(FN)];
    for (int32_t j = i + 1; j < FN; ++j)
      if (FLive[static_cast<size_t>(j)] && row[j] < best) {
        best = row[j];
        at = j;
      }
    FNear[static_cast<size_t>(i)] = at;
    FNearD[static_cast<size_t>(i)] = best;
    if (at < 0) {
      // Keep the row in the race for the fallback pair when a live partner exists.
      for (int32_t j = i + 1; j < FN; ++j)
        if (FLive[static_cast<size_t>(j)]) {
          FNear[static_cast<size_t>(i)] = j;
          FNearD[static_cast<size_t>(i)] = MaxDouble;
          break;
        }
    }
  }

  std::vector<double> FD;
  int32_t FN;
  std::vector<char> FLive;
  std::vector<double> FSize;
  std::vector<int32_t> FNear;
  std::vector<double> FNearD;
};

}  // namespace

int32_t AgglomClustering(plat::TObject* Sender, TMatrix* DataMat, Qel_qelbase::TDistMode DistMode,
                         TClusterMethod Method, double FlexParam, TIntMatrix* Dendro, TVector* MergeDist,
                         TVector* NodePos, const Qel_qelbase::TFeedbackProc& Feedback,
                         const Qel_matrix::TOnCalcDistanceEvent& DistEvent) {
  if (DataMat == nullptr || Dendro == nullptr || MergeDist == nullptr || NodePos == nullptr)
    throw EQELMath2Error("AgglomClustering: missing argument");
  if (Feedback) Feedback(Sender, Qel_qelbase::ProcStat, 0);
  const double alpha = std::clamp(FlexParam, 0.5, 1.0);
  const int32_t n = DataMat->NrOfRows();
  if (n < 2) {
    Dendro->Resize(3, 0);
    MergeDist->Resize(1);
    MergeDist->SetVal(1, 0.0);
    NodePos->Resize(1);
    NodePos->SetVal(1, n == 1 ? 1.0 : 0.0);
    return 0;
  }

  std::vector<double> dist(static_cast<size_t>(n) * static_cast<size_t>(n));
  TDistanceScan scan;
  {
    TDistEventSwap swap(DataMat, DistEvent);
    TMatrix dmat;
    dmat.Resize(n, n);
    DataMat->CalcDistMat(DistMode, &dmat);
    for (int32_t c = 1; c <= n; ++c) {
      std::span<const double> col = dmat.ColumnData(c);
      CopyAndScan(col.data(), dist.data() + static_cast<size_t>(c - 1) * static_cast<size_t>(n), col.size(), scan);
    }
  }
  // A NaN distance (from such data, or from a user's distance) cannot be ordered; an
  // infinite one can, and merges last.
  if (scan.NaN) RequireFinite(false);
  if (DistMode != Qel_qelbase::dmUserDef) {
    RequireFinite(cluster_detail::TRowTable(*DataMat).Finite());
    RequireDistancesInRange(*DataMat, DistMode, dist, n, scan);
  }
  const int scale = DistanceExponent(scan);
  if (scale != 0)
    for (double& d : dist) d = std::ldexp(d, -scale);

  if (MergeDist->NrOfElem() != n - 1) MergeDist->Resize(n - 1);
  if (NodePos->NrOfElem() != 2 * n - 1) NodePos->Resize(2 * n - 1);
  if (Dendro->NrOfColumns() != 3 || Dendro->NrOfRows() != n - 1) Dendro->Resize(3, n - 1);

  TLinkage link(std::move(dist), n);
  std::vector<int32_t> cluster(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) cluster[static_cast<size_t>(i)] = i + 1;
  std::vector<int32_t> child1(static_cast<size_t>(n), 0);  // by merge s
  std::vector<int32_t> child2(static_cast<size_t>(n), 0);
  std::vector<double> height(static_cast<size_t>(n), 0.0);

  Qel_qelbase::AbortMathProc = false;
  bool cancelled = false;
  for (int32_t s = 1; s < n; ++s) {
    if (Qel_qelbase::AbortMathProc) {
      cancelled = true;
      break;
    }
    Qel_qelbase::ProcStat += 1;
    if (Feedback) Feedback(Sender, Qel_qelbase::ProcStat, 100.0 * s / n);
    int32_t a, b;
    link.FindPair(a, b);
    const double dab = link.D(a, b);
    const double na = link.Size(a);
    const double nb = link.Size(b);
    for (int32_t i = 0; i < n; ++i) {
      if (!link.Live(i) || i == a || i == b) continue;
      const double dai = link.D(a, i);
      const double dbi = link.D(b, i);
      const double ni = link.Size(i);
      double d = 0.0;
      switch (Method) {
        case cmSingleLink:
          d = std::min(dai, dbi);
          break;
        case cmCompleteLink:
          d = std::max(dai, dbi);
          break;
        case cmWard:
          d = (dai * (na + ni) + dbi * (nb + ni) - dab * ni) / (na + nb + ni);
          break;
        case cmAvgLink:
          d = (dai + dbi) / 2;
          break;
        case cmFlexLink:
          d = (dai + dbi) * alpha + dab * (1 - 2 * alpha);
          break;
        case cmUpgma:
          d = dai * na / (na + nb) + dbi * nb / (na + nb);
          break;
      }
      link.D(i, b) = d;
      link.D(b, i) = d;
    }
    child1[static_cast<size_t>(s)] = cluster[static_cast<size_t>(a)];
    child2[static_cast<size_t>(s)] = cluster[static_cast<size_t>(b)];
    height[static_cast<size_t>(s)] = dab;
    cluster[static_cast<size_t>(b)] = n + s;
    cluster[static_cast<size_t>(a)] = 0;
    link.Merge(a, b);
  }

  if (cancelled) {
    Dendro->Fill(0);
    for (int32_t i = 1; i <= n - 1; ++i) MergeDist->SetVal(i, 0.0);
    for (int32_t i = 1; i <= 2 * n - 1; ++i) NodePos->SetVal(i, 0.0);
    return -1;
  }

  for (int32_t s = 1; s < n; ++s) {
    Dendro->SetVal(1, s, child1[static_cast<size_t>(s)]);
    Dendro->SetVal(2, s, child2[static_cast<size_t>(s)]);
    Dendro->SetVal(3, s, n + s);
    MergeDist->SetVal(s, std::ldexp(height[static_cast<size_t>(s)], scale));
  }

  // Leaf order: the last merge gives (column 1, column 2); a merged cluster then unfolds
  // in place into (its column 2, its column 1), until only objects are left.
  std::vector<double> pos(static_cast<size_t>(2 * n), 0.0);
  std::vector<int32_t> stack{child2[static_cast<size_t>(n - 1)], child1[static_cast<size_t>(n - 1)]};
  int32_t place = 0;
  while (!stack.empty()) {
    const int32_t c = stack.back();
    stack.pop_back();
    if (c > n) {
      const size_t s = static_cast<size_t>(c - n);
      stack.push_back(child1[s]);
      stack.push_back(child2[s]);
    } else {
      pos[static_cast<size_t>(c)] = ++place;
    }
  }
  for (int32_t s = 1; s < n; ++s)
    pos[static_cast<size_t>(n + s)] = (pos[static_cast<size_t>(child1[static_cast<size_t>(s)])] +
                                       pos[static_cast<size_t>(child2[static_cast<size_t>(s)])]) /
                                      2;
  for (int32_t i = 1; i <= 2 * n - 1; ++i) NodePos->SetVal(i, pos[static_cast<size_t>(i)]);
  return 0;
}

}  // namespace Qel_math2
