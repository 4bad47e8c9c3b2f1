// Qel_statis: measures of contingency tables (hypergeometric probability of a 2 x 2
// table, Fisher's exact test, adjusted Rand index, Goodman and Kruskal's lambda), the
// normal confidence interval and the hypergeometric density.
#include <algorithm>
#include <cmath>

#include "platform/plat_math.h"
#include "qelcore/Qel_univconst.h"
#include "qelnumerics/Qel_openarrays.h"
#include "qelnumerics/Qel_statis.h"

namespace Qel_statis {

using Qel_qelbase::TInt2DArray;

namespace {

// Accepts exactly two rows of two cells. Any other shape, margins included, is refused.
bool Is2x2(const TInt2DArray& T) { return T.size() == 2 && T[0].size() == 2 && T[1].size() == 2; }

// The sum is taken in int64, so four large int32 counts cannot overflow before the limit of 1000
// is checked.
int64_t Total2x2(const TInt2DArray& T) { return int64_t{T[0][0]} + T[0][1] + T[1][0] + T[1][1]; }

// A table with margins: rectangular, at least one count cell besides the margins.
bool IsMarginTable(const TInt2DArray& T) {
  // Only the shape is checked here; the margins are not recomputed. Lambda checks that they are
  // the sums, but AdjustedRandIx reads them as given.
  if (T.size() < 2 || T[0].size() < 2) return false;
  return std::all_of(T.begin(), T.end(), [&](const Qel_qelbase::TIntArray& c) { return c.size() == T[0].size(); });
}

// Hypergeometric probability of a valid 2 x 2 table (counts >= 0, total <= 1000).
double Prob2x2(int32_t a, int32_t b, int32_t c, int32_t d) {
  // The two row margins' factorials times the two column margins' factorials, over the four cell
  // factorials and the total's factorial, are formed in logarithms and then exponentiated.
  // Example: a = b = c = d = 1 gives 2!^4/(1!^4·4!) = 16/24 ≈ 0.667.
  const auto& lf = Qel_univconst::uc_LnFactorial;
  return std::exp(lf[a + b] + lf[c + d] + lf[a + c] + lf[b + d] - lf[a] - lf[b] - lf[c] - lf[d] - lf[a + b + c + d]);
}

// The number of unordered pairs, x(x-1)/2. Both 0 and 1 give 0.
int64_t Pairs(int64_t x) { return x * (x - 1) / 2; }

}  // namespace

int32_t Prob2x2Contingency(const TInt2DArray& Table, double& P) {
  P = 0;
  if (!Is2x2(Table)) return -1;
  // A table that is both negative and too large gets -3, just as in FisherExactTest, where -3 is
  // set last.
  if (Qel_openarrays::MinArray(Table) < 0) return -3;
  if (Total2x2(Table) > 1000) return -2;
  P = Prob2x2(Table[0][0], Table[0][1], Table[1][0], Table[1][1]);
  return 0;
}

int32_t FisherExactTest(const TInt2DArray& Table, double& PLow, double& PHigh, double& PTwo) {
  PLow = PHigh = PTwo = 0;
  if (!Is2x2(Table)) return -1;
  int32_t result = 0;
  if (Total2x2(Table) > 1000) result = -2;
  if (Qel_openarrays::MinArray(Table) < 0) result = -3;
  if (result != 0) return result;

  double pObs = 0;
  Prob2x2Contingency(Table, pObs);
  TInt2DArray observed;
  Qel_openarrays::CloneArray(Table, observed);
  const int32_t a = observed[0][0], b = observed[0][1], c = observed[1][0], d = observed[1][1];
  // R0 and R1 sum a cell pair down the first index, and C0 and C1 along the second. Every table
  // enumerated below keeps all four margins.
  const int32_t R0 = a + c, R1 = b + d, C0 = a + b, C1 = c + d;

  // The smallest margin, the first of equal ones; the enumerated cell runs along it.
  enum { kR0, kR1, kC0, kC1 } which = kR0;
  // M is the smallest margin. So one cell runs over 0..M, and all M+1 tables with these margins
  // are reached without a negative cell.
  int32_t M = R0;
  if (R1 < M) M = R1, which = kR1;
  if (C0 < M) M = C0, which = kC0;
  if (C1 < M) M = C1, which = kC1;

  std::vector<double> prob(static_cast<size_t>(M) + 1);
  TInt2DArray work{{0, 0}, {0, 0}};
  int32_t k = 0;
  for (int32_t i = 0; i <= M; ++i) {
    int32_t& wa = work[0][0];
    int32_t& wb = work[0][1];
    int32_t& wc = work[1][0];
    int32_t& wd = work[1][1];
    switch (which) {
      case kR0:
        // Each case puts i in one cell and derives the others from the margins. For kR0, wa + wc =
        // R0, wa + wb = C0 and wc + wd = C1, which also makes wb + wd = R1.
        wa = i, wb = C0 - i, wc = R0 - i, wd = C1 - R0 + i;
        break;
      case kR1:
        wa = C0 - i, wb = i, wc = R0 - C0 + i, wd = R1 - i;
        break;
      case kC0:
        wa = i, wb = C0 - i, wc = R0 - i, wd = R1 - C0 + i;
        break;
      case kC1:
        wa = R0 - i, wb = R1 - C1 + i, wc = i, wd = C1 - i;
        break;
    }
    Prob2x2Contingency(work, prob[static_cast<size_t>(i)]);
    // k records which enumerated table is the observed one, so prob[k] equals pObs.
    if (Qel_openarrays::EqualArrays(work, observed)) k = i;
  }

  // Tables whose probability matches the observed one up to rounding count as equally
  // probable: the products of factorials that form them are rounded differently.
  const double limit = pObs * (1 + 1e-7);
  // PLow and PHigh both include the observed table. Example: [[1,1],[1,1]] has M = 2 and
  // probabilities 1/6, 4/6, 1/6 with k = 1, so PLow = PHigh = 5/6 and PTwo = 1.
  for (int32_t i = 0; i <= M; ++i) {
    const double pi = prob[static_cast<size_t>(i)];
    if (i <= k) PLow += pi;
    if (i >= k) PHigh += pi;
    if (pi <= limit) PTwo += pi;
  }
  return 0;
}

double AdjustedRandIx(const TInt2DArray& Table) {
  // In a margin table the last row holds the column margins and the last column the row margins.
  // Any other shape gives 0.
  if (!IsMarginTable(Table)) return 0;
  const size_t r = Table.size() - 1, c = Table[0].size() - 1;
  int64_t S = 0, A = 0, B = 0;
  for (size_t i = 0; i < r; ++i)
    for (size_t j = 0; j < c; ++j) S += Pairs(Table[i][j]);
  for (size_t j = 0; j < c; ++j) A += Pairs(Table[r][j]);
  for (size_t i = 0; i < r; ++i) B += Pairs(Table[i][c]);
  const int64_t P = Pairs(Table[r][c]);
  // With fewer than two items in total there is no pair to compare, and the result is 1.
  if (P == 0) return 1;
  const double E = static_cast<double>(A) * static_cast<double>(B) / static_cast<double>(P);
  const double denom = (static_cast<double>(A) + static_cast<double>(B)) / 2 - E;
  // A zero denominator needs A = B = 0 or A = B = P: identical partitions.
  if (denom == 0) return 1;
  // Example: [[2,0,2],[0,2,2],[2,2,4]] gives S = 2, A = B = 2, P = 6, E = 2/3, and (2 - 2/3)/(4/3)
  // = 1.
  return (static_cast<double>(S) - E) / denom;
}

int32_t Lambda(const TInt2DArray& Table, double& Lambda1, double& Lambda2) {
  Lambda1 = Lambda2 = 0;
  if (!IsMarginTable(Table)) return -1;
  const size_t r = Table.size() - 1, c = Table[0].size() - 1;
  // Each row and each column of counts must add up to its margin. Otherwise the result is -1 and
  // both lambdas stay 0.
  for (size_t i = 0; i < r; ++i) {
    int64_t sum = 0;
    for (size_t j = 0; j < c; ++j) sum += Table[i][j];
    if (sum != Table[i][c]) return -1;
  }
  for (size_t j = 0; j < c; ++j) {
    int64_t sum = 0;
    for (size_t i = 0; i < r; ++i) sum += Table[i][j];
    if (sum != Table[r][j]) return -1;
  }
  const double N = Table[r][c];

  // Lambda1 sets the maxima within each Table[i] against the largest entry of the margin row.
  // Lambda2 sets the maxima down each column against the largest entry of the margin column.
  int64_t sumColMax = 0, maxRowMargin = 0;
  for (size_t i = 0; i < r; ++i) sumColMax += *std::max_element(Table[i].begin(), Table[i].begin() + c);
  maxRowMargin = *std::max_element(Table[r].begin(), Table[r].begin() + c);
  int64_t sumRowMax = 0, maxColMargin = Table[0][c];
  for (size_t j = 0; j < c; ++j) {
    int32_t m = Table[0][j];
    for (size_t i = 1; i < r; ++i) m = std::max(m, Table[i][j]);
    sumRowMax += m;
  }
  for (size_t i = 1; i < r; ++i) maxColMargin = std::max<int64_t>(maxColMargin, Table[i][c]);

  const double d1 = N - static_cast<double>(maxRowMargin), d2 = N - static_cast<double>(maxColMargin);
  // A zero denominator, where one margin holds the whole total, leaves that lambda at 0. Example:
  // [[3,1,4],[0,4,4],[3,5,8]] gives (7-5)/(8-5) = 2/3 and (7-4)/(8-4) = 0.75.
  if (d1 != 0) Lambda1 = static_cast<double>(sumColMax - maxRowMargin) / d1;
  if (d2 != 0) Lambda2 = static_cast<double>(sumRowMax - maxColMargin) / d2;
  return 0;
}

// Returns the half-width of the interval. If nDistriQuantile(0.025) is -1.96, then Alpha = 0.05,
// StdDev = 2 and n = 16 give 1.96·2/4 = 0.98.
double ConfidenceInterval(double Alpha, double StdDev, int32_t n) {
  // quantile(1 - α/2) = -quantile(α/2): a small α keeps its digits, which 1 - α/2 would round away.
  return -nDistriQuantile(0.5 * Alpha) * StdDev / std::sqrt(static_cast<double>(n));
}

double HyperGeoDistriDensity(double p, int32_t NPop, int32_t NSample, int32_t k) {
  if (p < 0 || p > 1 || std::isnan(p))
    throw EQELStatisError("HyperGeoDistriDensity: probability p must be between 0.0 and 1.0");
  if (NPop < 1) throw EQELStatisError("HyperGeoDistriDensity: npop must be greater than 0");
  if (NPop < NSample) throw EQELStatisError("HyperGeoDistriDensity: nsample must not be greater than npop");
  if (NSample < 1) throw EQELStatisError("HyperGeoDistriDensity: nsample must not be less than 1");
  // M, the number of successes in the population, is p·NPop rounded by plat::Round.
  const int64_t M = plat::Round(p * NPop);
  const int64_t N = NPop, n = NSample;
  // A k outside max(0, n + M - N)..min(M, n) cannot occur and gives 0.
  if (k < 0 || k > M || k > n || k < n + M - N) return 0;
  auto lf = [](int64_t m) { return static_cast<long double>(LnGamma(static_cast<double>(m + 1))); };
  // The log-factorials form C(M,k)·C(N-M,n-k)/C(N,n). Example: p = 0.5, NPop = 10, NSample = 4 and
  // k = 2 give M = 5 and 10·10/210 ≈ 0.476.
  return static_cast<double>(
      std::exp(lf(M) - lf(k) - lf(M - k) + lf(N - M) - lf(n - k) - lf(N - M - n + k) - lf(N) + lf(n) + lf(N - n)));
}

}  // namespace Qel_statis
