// Qel_math2: the k nearest neighbours of a query and the estimate of a target value from them.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "qelcore/Qel_univconst.h"
#include "qelnumerics/internal/elemw.h"
#include "qelnumerics/internal/scaled.h"
#include "qelnumerics/internal/tiles.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_math2/internal/cluster_rows.h"
#include "qelnumerics/Qel_math2/internal/leastsq.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"

namespace Qel_math2 {

using Qel_matrix::TMatrix;
using Qel_vector::TVector;

namespace {

using cluster_detail::AllFinite;
using cluster_detail::TRowTable;
namespace tiles = qelnumerics_internal::tiles;

constexpr double MaxDouble = static_cast<double>(Qel_univconst::uc_MaxDouble);
constexpr int32_t MaxNeighbours = 100;

void Require(const void* Arg, const char* Routine) {
  if (Arg == nullptr) throw EQELMath2Error(std::string(Routine) + ": missing argument");
}

void RequireFinite(bool Finite, const char* Routine) {
  if (!Finite) throw EQELMath2Error(std::string(Routine) + ": data contain a value that is not a finite number");
}

// The ascending list of the 101 smallest distances: a new value goes before the entries
// equal to it, the last entry drops out. Slots never filled keep row 0 and uc_MaxDouble,
// but any finite distance, even one above that mark, fills a free slot.
struct TNeighbourList {
  std::vector<double> Dist = std::vector<double>(MaxNeighbours + 1, MaxDouble);
  std::vector<int32_t> Row = std::vector<int32_t>(MaxNeighbours + 1, 0);
  size_t Filled = 0;

  // The largest distance that can still enter.
  double Limit() const { return Filled < Dist.size() ? std::numeric_limits<double>::max() : Dist.back(); }

  void Insert(double d, int32_t r) {
    if (!(d <= Limit())) return;
    const size_t end = std::min(Filled, Dist.size() - 1);
    const size_t at = static_cast<size_t>(std::lower_bound(Dist.begin(), Dist.begin() + end, d) - Dist.begin());
    std::move_backward(Dist.begin() + at, Dist.begin() + end, Dist.begin() + end + 1);
    std::move_backward(Row.begin() + at, Row.begin() + end, Row.begin() + end + 1);
    Dist[at] = d;
    Row[at] = r;
    Filled = std::min(Filled + 1, Dist.size());
  }
};

// A bound on the sums of squares whose square root, correctly rounded, can be Limit or less:
// every larger sum has a root above Limit. Limit^2 (1 + 2^-49), rounded twice, still exceeds
// Limit^2 (1 + 2^-50), whose root exceeds Limit by more than half a unit in its last place.
// Where Limit^2 is not a normal number (or overflows) no sum is left out.
double RootBound(double Limit) {
  if (!(Limit >= 0x1p-500) || Limit > 0x1p500) return std::numeric_limits<double>::infinity();
  return Limit * Limit * (1 + 0x1p-49);
}

// Rows tested together for a sum that can enter the list.
constexpr size_t Run = 16;

// Sums of squares below this may hold a square that underflowed and lost digits that the
// sum's last place still shows; from here up such a square is under 2^-54 of the sum.
constexpr double TinySum = 0x1p-968;

// Hit := some s[i] (i < m) is at most Bound; Rescale := some s[i] is not finite (a sum of
// squares is not negative, so a finite one is at most the largest Double) or below TinySum,
// so that its squares may have overflowed or underflowed. Two rows a comparison, without a
// branch.
void TestRun(const double* s, size_t m, double Bound, bool& Hit, bool& Rescale) {
#if !defined(__SSE2__)
  bool hit = false, odd = false;
  for (size_t i = 0; i < m; ++i) {
    hit |= s[i] <= Bound;
    odd |= !(s[i] <= MaxDouble) || s[i] < TinySum;
  }
  Hit = hit;
  Rescale = odd;
#else
  const __m128d bound = _mm_set1_pd(Bound), largest = _mm_set1_pd(MaxDouble), tiny = _mm_set1_pd(TinySum);
  __m128d hit = _mm_setzero_pd(), odd = _mm_setzero_pd();
  size_t i = 0;
  for (; i + 2 <= m; i += 2) {
    const __m128d x = _mm_loadu_pd(s + i);
    hit = _mm_or_pd(hit, _mm_cmple_pd(x, bound));
    odd = _mm_or_pd(odd, _mm_or_pd(_mm_cmpnle_pd(x, largest), _mm_cmplt_pd(x, tiny)));  // true for NaN
  }
  if (i < m) {
    const __m128d x = _mm_set_sd(s[i]);  // the other lane 1: neither a hit nor odd
    const __m128d y = _mm_move_sd(_mm_set1_pd(1.0), x);
    hit = _mm_or_pd(hit, _mm_cmple_sd(x, bound));
    odd = _mm_or_pd(odd, _mm_or_pd(_mm_cmpnle_pd(y, largest), _mm_cmplt_pd(y, tiny)));
  }
  Hit = _mm_movemask_pd(hit) != 0;
  Rescale = _mm_movemask_pd(odd) != 0;
#endif
}

// The Euclidean distance between the query q (n values) and a row (its first Have values
// Ld apart from Row, 0 beyond), for a row whose sum of squares overflowed or may have
// underflowed: the differences are scaled by a power of two that brings the largest to
// [1, 2), so that no square leaves the range, and the root is scaled back. The scaling is
// exact wherever the squares would have fitted, and so is the root's (by a power of four
// under the root), so that such rows keep the bits of the plain sum (each square added as
// the kernels of Isa add it, as the plain sum's are). A difference that itself overflows is
// taken from the halved values. Data that are not finite give no meaningful value (the
// caller refuses them).
double ScaledDistance(tiles::TIsa Isa, const double* q, size_t n, const double* Row, size_t Have, size_t Ld) {
  double half = 1;
  auto diff = [&](size_t c) { return c < Have ? q[c] * half - Row[c * Ld] * half : q[c] * half; };
  auto largest = [&] {
    double l = 0;
    for (size_t c = 0; c < n; ++c) l = std::max(l, std::fabs(diff(c)));
    return l;
  };
  double top = largest();
  if (top > MaxDouble) {
    half = 0.5;
    top = largest();
  }
  if (top == 0 || !std::isfinite(top)) return top;
  const int e = std::ilogb(top);
  double sum = 0;
  for (size_t c = 0; c < n; ++c) {
    const double d = std::ldexp(diff(c), -e);
    sum = tiles::MulAdd(Isa, sum, d, d);
  }
  return std::ldexp(std::sqrt(sum), e) / half;
}

}  // namespace

void FindNearestNeighbors(int32_t k, const TMatrix* DataMat, int32_t FirstRow, int32_t LastRow, const TVector* Query,
                          TMatrix* Result, const TCalcDistFunc& DistFunc) {
  Require(DataMat, "FindNearestNeighbors");
  Require(Query, "FindNearestNeighbors");
  Require(Result, "FindNearestNeighbors");
  const int32_t rows = DataMat->NrOfRows();
  k = std::min({k, MaxNeighbours, rows});
  FirstRow = std::max(FirstRow, 1);
  LastRow = std::min(LastRow, rows);

  TNeighbourList list;
  const int32_t n = Query->NrOfElem();
  const int32_t have = std::min(n, DataMat->NrOfColumns());
  std::vector<double> q(static_cast<size_t>(n));
  for (int32_t c = 1; c <= n; ++c) q[static_cast<size_t>(c - 1)] = Query->GetVal(c);
  if (DistFunc) {
    for (int32_t r = FirstRow; r <= LastRow; ++r) list.Insert(DistFunc(r), r);
  } else {
    RequireFinite(AllFinite(q), "FindNearestNeighbors");
    // Blocks of rows: the sums of a block go side by side on the processor's vectors over the
    // columns kept one after the other in storage, each row still summing its terms in column
    // order. A value that is not finite makes its row's sum not finite, so the data are only
    // searched for one when a sum is not finite (finite data can also overflow).
    constexpr int32_t Block = 4096;
    std::vector<double> sums(static_cast<size_t>(std::clamp(LastRow - FirstRow + 1, 0, Block)));
    const tiles::TIsa isa = tiles::ActiveIsa();  // the kernel's kind of term, for the sums made beside it
    const double* const base = have > 0 ? DataMat->ColumnData(1).data() : nullptr;
    const size_t ld = have > 1 ? static_cast<size_t>(DataMat->ColumnData(2).data() - base) : 0;
    bool suspect = false;
    for (int32_t r0 = FirstRow; r0 <= LastRow; r0 += Block) {
      const size_t len = static_cast<size_t>(std::min(Block, LastRow - r0 + 1));
      double* const s = sums.data();
      qelnumerics_internal::elemw::DistanceSums(qelnumerics_internal::elemw::dtSquare, q.data(),
                                                static_cast<size_t>(have), base, ld, static_cast<size_t>(r0 - 1), len,
                                                s);
      for (int32_t c = have; c < n; ++c) {
        const double qc = q[static_cast<size_t>(c)];
        for (size_t i = 0; i < len; ++i) s[i] = tiles::MulAdd(isa, s[i], qc, qc);  // (0 - q)²
      }
      // Only a sum whose root can enter the list is rooted and offered; runs of sums are
      // first tested together, as few of them can. A sum whose squares may have left the
      // range is made again, scaled, whatever its value; one that is not finite also has
      // the data searched below.
      double bound = RootBound(list.Limit());
      for (size_t i0 = 0; i0 < len; i0 += Run) {
        const size_t m = std::min(Run, len - i0);
        const double* const run = s + i0;
        bool hit = false, rescale = false;
        TestRun(run, m, bound, hit, rescale);
        for (size_t i = 0; (hit || rescale) && i < m; ++i) {
          const int32_t r = r0 + static_cast<int32_t>(i0 + i);
          if (!(run[i] >= TinySum && run[i] <= MaxDouble)) {
            suspect |= !(run[i] <= MaxDouble);
            const double* const row = base == nullptr ? nullptr : base + static_cast<size_t>(r - 1);
            list.Insert(ScaledDistance(isa, q.data(), static_cast<size_t>(n), row, static_cast<size_t>(have), ld), r);
          } else if (run[i] <= bound) {
            list.Insert(std::sqrt(run[i]), r);
          } else {
            continue;
          }
          bound = RootBound(list.Limit());
        }
      }
    }
    // The rows of the window compared, over the columns compared.
    for (int32_t c = 1; suspect && c <= have; ++c)
      RequireFinite(AllFinite(DataMat->ColumnData(c).subspan(static_cast<size_t>(FirstRow - 1),
                                                             static_cast<size_t>(LastRow - FirstRow + 1))),
                    "FindNearestNeighbors");
  }
  for (int32_t i = 1; i <= k; ++i) {
    Result->SetVal(1, i, list.Row[static_cast<size_t>(i - 1)]);
    Result->SetVal(2, i, list.Dist[static_cast<size_t>(i - 1)]);
  }
}

namespace {

// The quadratic terms 1; x_1..x_p; x_1²..x_p²; x_g·x_h for g < h, in this order.
void QuadraticTerms(const std::vector<double>& x, std::vector<double>& terms) {
  const size_t p = x.size();
  terms.clear();
  terms.push_back(1.0);
  for (size_t g = 0; g < p; ++g) terms.push_back(x[g]);
  for (size_t g = 0; g < p; ++g) terms.push_back(x[g] * x[g]);
  for (size_t g = 0; g < p; ++g)
    for (size_t h = g + 1; h < p; ++h) terms.push_back(x[g] * x[h]);
}

// The fit is made on values moved by powers of two: the x (the neighbours' and the query's)
// by the one that brings the largest into [1, 2), the y likewise, and the estimate is moved
// back. Then no term of the design leaves the range, the singular values keep their
// proportions (and the cut of the small ones its meaning) at any scale, and data moved by a
// power of two give the estimate of the unmoved data, moved, bit for bit.
double BiQuadEstimate(const TMatrix* DataMat, const std::vector<int32_t>& rows, const std::vector<double>& y,
                      const TVector* Query) {
  namespace scaled = qelnumerics_internal::scaled;
  const int32_t p = DataMat->NrOfColumns();
  const int32_t k = static_cast<int32_t>(rows.size());
  const int32_t nTerms = 1 + 2 * p + p * (p - 1) / 2;
  const size_t sp = static_cast<size_t>(p);
  std::vector<double> xs(static_cast<size_t>(k + 1) * sp);  // the neighbours' rows, then the query
  for (int32_t i = 0; i < k; ++i)
    for (int32_t c = 1; c <= p; ++c)
      xs[static_cast<size_t>(i) * sp + static_cast<size_t>(c - 1)] = DataMat->GetVal(c, rows[static_cast<size_t>(i)]);
  for (int32_t c = 1; c <= p; ++c) xs[static_cast<size_t>(k) * sp + static_cast<size_t>(c - 1)] = Query->GetVal(c);
  const int ex = scaled::Exponent(xs.data(), xs.size()), ey = scaled::Exponent(y.data(), y.size());
  for (double& v : xs) v = std::ldexp(v, -ex);

  TMatrix design;
  design.Resize(nTerms, k);
  TVector rhs;
  rhs.Resize(k);
  std::vector<double> x(sp);
  std::vector<double> terms;
  for (int32_t i = 1; i <= k; ++i) {
    std::copy_n(xs.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(i - 1) * sp), sp, x.begin());
    QuadraticTerms(x, terms);
    for (int32_t t = 1; t <= nTerms; ++t) design.SetVal(t, i, terms[static_cast<size_t>(t - 1)]);
    rhs.SetVal(i, std::ldexp(y[static_cast<size_t>(i - 1)], -ey));
  }
  TVector coeff;
  coeff.Resize(nTerms);
  bool nearSingular = false;
  if (!SingValLeastSquares(&design, &rhs, &coeff, nullptr, nearSingular)) return 0.0;
  std::copy_n(xs.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(k) * sp), sp, x.begin());
  QuadraticTerms(x, terms);
  double est = 0.0;
  for (int32_t t = 1; t <= nTerms; ++t) est += coeff.GetVal(t) * terms[static_cast<size_t>(t - 1)];
  return std::ldexp(est, ey);
}

}  // namespace

void EstimateByKNN(const TMatrix* DataMat, const TVector* Target, int32_t k, TKnnWMode WMode, double Param,
                   const TVector* Query, double& Estimate, double& MeanDist) {
  Require(DataMat, "EstimateByKNN");
  Require(Target, "EstimateByKNN");
  Require(Query, "EstimateByKNN");
  bool finite = TRowTable(*DataMat).Finite();
  for (int32_t r = 1; finite && r <= Target->NrOfElem(); ++r) finite = std::isfinite(Target->GetVal(r));
  for (int32_t c = 1; finite && c <= Query->NrOfElem(); ++c) finite = std::isfinite(Query->GetVal(c));
  RequireFinite(finite, "EstimateByKNN");
  // FindNearestNeighbors keeps at most 100; more would count empty slots as neighbours.
  k = std::min({k, DataMat->NrOfRows(), MaxNeighbours});
  if (k < 1) {
    Estimate = 0.0;
    MeanDist = 0.0;
    return;
  }
  // Rows and a query near or below the smallest normal number have distances that keep too
  // few bits for the weights' ratios: the neighbours are then found among the rows and the
  // query moved by the power of two that brings their largest value to [1, 2), exactly, and
  // the mean distance moved back.
  double top = 0;
  for (int32_t c = 1; c <= DataMat->NrOfColumns(); ++c)
    for (int32_t r = 1; r <= DataMat->NrOfRows(); ++r) top = std::max(top, std::fabs(DataMat->GetVal(c, r)));
  for (int32_t c = 1; c <= Query->NrOfElem(); ++c) top = std::max(top, std::fabs(Query->GetVal(c)));
  const int e = top != 0 && top < 0x1p-900 ? std::ilogb(top) : 0;
  TMatrix movedData;
  TVector movedQuery;
  if (e != 0) {
    movedData.Resize(DataMat->NrOfColumns(), DataMat->NrOfRows());
    for (int32_t c = 1; c <= DataMat->NrOfColumns(); ++c)
      for (int32_t r = 1; r <= DataMat->NrOfRows(); ++r) movedData.SetVal(c, r, std::ldexp(DataMat->GetVal(c, r), -e));
    movedQuery.Resize(Query->NrOfElem());
    for (int32_t c = 1; c <= Query->NrOfElem(); ++c) movedQuery.SetVal(c, std::ldexp(Query->GetVal(c), -e));
  }
  TMatrix work;
  work.Resize(2, k);
  FindNearestNeighbors(k, e != 0 ? &movedData : DataMat, 1, DataMat->NrOfRows(), e != 0 ? &movedQuery : Query, &work,
                       nullptr);
  std::vector<int32_t> rows(static_cast<size_t>(k));
  std::vector<double> d(static_cast<size_t>(k));
  std::vector<double> y(static_cast<size_t>(k));
  for (int32_t i = 1; i <= k; ++i) {
    rows[static_cast<size_t>(i - 1)] = static_cast<int32_t>(work.GetVal(1, i));
    d[static_cast<size_t>(i - 1)] = work.GetVal(2, i);
    y[static_cast<size_t>(i - 1)] = Target->GetVal(rows[static_cast<size_t>(i - 1)]);
  }
  // The sum of the distances may overflow where their mean does not.
  double md = qelnumerics_internal::scaled::Mean(d.data(), d.size());
  MeanDist = std::ldexp(md, e);
  if (md == 0.0) md = 0.001;

  if (WMode != kwmMedian) Estimate = 0.0;
  switch (WMode) {
    case kwmGauss: {
      double sw = 0.0;
      double swy = 0.0;
      for (size_t i = 0; i < y.size(); ++i) {
        const double z = Param * d[i] / md;
        const double w = std::exp(-(z * z));
        sw += w;
        swy += w * y[i];
      }
      Estimate = swy / sw;
      break;
    }
    case kwmAverage: {
      double s = 0.0;
      for (double v : y) s += v;
      Estimate = s / k;
      break;
    }
    case kwmMedian: {
      TVector v;
      v.Resize(k);
      for (int32_t i = 1; i <= k; ++i) v.SetVal(i, y[static_cast<size_t>(i - 1)]);
      double q1, q2, q3;
      v.Quartiles(1, k, q1, q2, q3);
      Estimate = q2;
      break;
    }
    case kwmLinear: {
      double sw = 0.0;
      double swy = 0.0;
      for (size_t i = 0; i < y.size(); ++i) {
        const double w = 1.0 - d[i] / md / Param;
        if (w > 0.0) {
          sw += w;
          swy += w * y[i];
        }
      }
      if (sw > 0.0) Estimate = swy / sw;
      break;
    }
    case kwmBiQuad:
      Estimate = BiQuadEstimate(DataMat, rows, y, Query);
      break;
  }
}

}  // namespace Qel_math2
