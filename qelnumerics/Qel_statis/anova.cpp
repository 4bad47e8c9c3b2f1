// Qel_statis: Friedman's rank test, Levene's test and the one-way analysis of variance.
#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <vector>

#include "qelcore/Qel_univconst.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_statis.h"
#include "qelnumerics/Qel_statis/internal/extended.h"
#include "qelnumerics/Qel_vector.h"
#include "qelnumerics/internal/moments.h"
#include "qelnumerics/internal/ranks.h"
#include "qelnumerics/internal/scaled.h"

namespace Qel_statis {

using qelnumerics_internal::TShiftedSums;

namespace {

// The ranks 1..k of the values of a row (no NaN among them), equal values sharing the mean
// of their ranks, with the work space of the sort kept from row to row.
struct TRowRanks {
  std::vector<size_t> Order;
  std::vector<double> Sorted, SortedRanks;

  // Ranks := the ranks of Row; returns Σ t(t² - 1) over the groups of t equal values, the
  // groups in ascending order of value.
  double Rank(const std::vector<double>& Row, std::vector<double>& Ranks) {
    const size_t k = Row.size();
    Order.resize(k);
    std::iota(Order.begin(), Order.end(), size_t{0});
    std::sort(Order.begin(), Order.end(), [&Row](size_t a, size_t b) { return Row[a] < Row[b]; });
    Sorted.resize(k);
    for (size_t i = 0; i < k; ++i) Sorted[i] = Row[Order[i]];
    SortedRanks.resize(k);
    const double ties = qelnumerics_internal::ranks::MeanRanksOfRuns(Sorted, SortedRanks);
    Ranks.resize(k);
    for (size_t i = 0; i < k; ++i) Ranks[Order[i]] = SortedRanks[i];
    return ties;
  }
};

// Sum of squared deviations about the mean of a run, from its shifted sums.
double SumSqDev(const TShiftedSums& s) {
  if (s.n == 0) return 0;
  const double q = s.Q - s.S * s.S / static_cast<double>(s.n);
  return q < 0 ? 0 : q;
}

// The mean of a run about its shift: exact for a run of equal values.
double ShiftedMean(const TShiftedSums& s) { return s.n > 0 ? s.Shift + s.S / static_cast<double>(s.n) : 0; }

// Group index of every value, groups numbered in the order of their first appearance.
struct TGrouping {
  std::vector<int32_t> Of;  // group of each value
  int32_t Count = 0;        // number of groups
};

TGrouping GroupValues(const Qel_vector::TIntVector& g) {
  TGrouping grouping;
  std::map<int32_t, int32_t> seen;
  const int32_t n = g.NrOfElem();
  grouping.Of.resize(static_cast<size_t>(n));
  for (int32_t i = 1; i <= n; ++i) {
    auto [it, added] = seen.try_emplace(g.GetVal(i), grouping.Count);
    if (added) ++grouping.Count;
    grouping.Of[static_cast<size_t>(i - 1)] = it->second;
  }
  return grouping;
}

// Sums of squares of a one-way layout. Each group sums about its own first value and
// the whole about the first value of all, so that a large common mean cancels nothing.
struct TOneWay {
  double Between = 0, Within = 0, Total = 0;
};

TOneWay OneWaySums(const std::vector<double>& x, const TGrouping& grouping) {
  std::vector<TShiftedSums> groups(static_cast<size_t>(grouping.Count));
  TShiftedSums all;
  for (size_t i = 0; i < x.size(); ++i) {
    groups[static_cast<size_t>(grouping.Of[i])].Add(x[i]);
    all.Add(x[i]);
  }
  TOneWay sums;
  // The group means as offsets from the first value, and the grand mean as their weighted
  // mean, in extended precision: a mean rounded to a Double near a large common value
  // keeps few digits of the small differences that the between sum squares.
  const long double origin = all.Shift;
  std::vector<long double> offset(groups.size());
  long double grand = 0;
  for (size_t g = 0; g < groups.size(); ++g) {
    const TShiftedSums& s = groups[g];
    offset[g] = (static_cast<long double>(s.Shift) - origin) + static_cast<long double>(s.S) / s.n;
    grand += s.n * offset[g];
  }
  grand /= all.n;
  long double between = 0;
  for (size_t g = 0; g < groups.size(); ++g) {
    const TShiftedSums& s = groups[g];
    sums.Within += SumSqDev(s);
    const long double dm = offset[g] - grand;
    between += s.n * dm * dm;
  }
  sums.Between = static_cast<double>(between);
  sums.Total = SumSqDev(all);
  return sums;
}

// The checks common to the two tests: -4 lengths differ (or a vector is missing), -1
// fewer than 2 groups, -2 as many groups as values or more, -5 a value that is NaN or
// infinite (no sum of squares holds it); 0 when the data serve.
int32_t CheckOneWay(const Qel_vector::TVector* x, const Qel_vector::TIntVector* g, TGrouping& grouping) {
  if (x == nullptr || g == nullptr || x->NrOfElem() != g->NrOfElem()) return -4;
  grouping = GroupValues(*g);
  if (grouping.Count < 2) return -1;
  if (grouping.Count >= x->NrOfElem()) return -2;
  for (int32_t i = 1; i <= x->NrOfElem(); ++i)
    if (!std::isfinite(x->GetVal(i))) return -5;
  return 0;
}

std::vector<double> Values(const Qel_vector::TVector& x) {
  std::vector<double> v;
  x.CopyToArray(v, 1, x.NrOfElem());
  return v;
}

// The values moved by the power of two that brings the largest to [1, 2), which it returns:
// their squares neither overflow nor fall below the normal range, and the sums of squares of
// data moved by 2^e are those of the unmoved data moved by 4^e, so that F and p do not depend
// on the scale. Moving by a power of two is exact (the values are finite).
int MoveValues(std::vector<double>& v) {
  const int e = qelnumerics_internal::scaled::Exponent(v.data(), v.size());
  for (double& x : v) x = qelnumerics_internal::scaled::Moved(x, -e);
  return e;
}

// F of two mean squares and its p-value; the degenerate cases of no spread within.
double FTestOf(double msBetween, double msWithin, int32_t df1, int32_t df2, double& F) {
  if (msWithin == 0) {
    if (msBetween == 0) {
      F = 0;
      return -3;
    }
    F = static_cast<double>(Qel_univconst::uc_MaxReal);
    return 0;
  }
  F = msBetween / msWithin;
  // The upper tail taken directly: 1 - FDistriIntegral is 0 below about 1e-16.
  internal::Extended P, Q;
  internal::FDistriPQ(F, df1, df2, P, Q);
  return static_cast<double>(Q);
}

}  // namespace

double FriedmanTest(const Qel_matrix::TMatrix* Data, double& Q) {
  Q = 0;
  if (Data == nullptr || Data->NrOfColumns() < 3) return -1;
  const int32_t k = Data->NrOfColumns(), n = Data->NrOfRows();
  std::vector<double> row(static_cast<size_t>(k)), ranks;
  TRowRanks ranker;
  // Ranks place the infinities but not a NaN.
  for (int32_t r = 1; r <= n; ++r)
    for (int32_t c = 1; c <= k; ++c)
      if (std::isnan(Data->GetVal(c, r))) return -1;
  std::vector<double> rankSum(static_cast<size_t>(k), 0.0);
  double ties = 0;
  for (int32_t r = 1; r <= n; ++r) {
    for (int32_t c = 1; c <= k; ++c) row[static_cast<size_t>(c - 1)] = Data->GetVal(c, r);
    ties += ranker.Rank(row, ranks);
    for (size_t c = 0; c < row.size(); ++c) rankSum[c] += ranks[c];
  }
  const double dn = n, dk = k;
  double sumSq = 0;
  for (double R : rankSum) sumSq += R * R;
  double q = 12 * sumSq / (dn * dk * (dk + 1)) - 3 * dn * (dk + 1);
  if (ties > 0) {
    const double denom = dn - ties / ((dk * dk - 1) * dk);
    // Every row all ties: no ranking, no evidence of a difference.
    q = denom > 0 ? q * dn / denom : 0;
  }
  Q = q;
  internal::Extended P, upper;
  internal::Chi2PQ(q, k - 1, P, upper);
  return static_cast<double>(upper);
}

double Anova1F(const Qel_vector::TVector* Data, const Qel_vector::TIntVector* Groups, double& SSBetween,
               double& SSWithin, double& SSTotal, int32_t& DfBetween, int32_t& DfWithin, int32_t& DfTotal, double& F) {
  SSBetween = SSWithin = SSTotal = F = 0;
  DfBetween = DfWithin = DfTotal = 0;
  TGrouping grouping;
  if (const int32_t code = CheckOneWay(Data, Groups, grouping); code != 0) return code;
  const int32_t N = Data->NrOfElem(), k = grouping.Count;
  std::vector<double> x = Values(*Data);
  const int e = MoveValues(x);
  const TOneWay sums = OneWaySums(x, grouping);
  SSBetween = std::ldexp(sums.Between, 2 * e);
  SSWithin = std::ldexp(sums.Within, 2 * e);
  SSTotal = std::ldexp(sums.Total, 2 * e);
  DfBetween = k - 1;
  DfWithin = N - k;
  DfTotal = N - 1;
  return FTestOf(sums.Between / DfBetween, sums.Within / DfWithin, DfBetween, DfWithin, F);
}

double LeveneTest(const Qel_vector::TVector* Data, const Qel_vector::TIntVector* Groups, double& F) {
  F = 0;
  TGrouping grouping;
  if (const int32_t code = CheckOneWay(Data, Groups, grouping); code != 0) return code;
  const int32_t N = Data->NrOfElem(), k = grouping.Count;
  std::vector<double> x = Values(*Data);
  MoveValues(x);
  std::vector<TShiftedSums> groups(static_cast<size_t>(k));
  for (size_t i = 0; i < x.size(); ++i) groups[static_cast<size_t>(grouping.Of[i])].Add(x[i]);
  std::vector<double> z(x.size());
  for (size_t i = 0; i < x.size(); ++i)
    z[i] = std::fabs(x[i] - ShiftedMean(groups[static_cast<size_t>(grouping.Of[i])]));
  const TOneWay sums = OneWaySums(z, grouping);
  return FTestOf(sums.Between / (k - 1), sums.Within / (N - k), k - 1, N - k, F);
}

}  // namespace Qel_statis
