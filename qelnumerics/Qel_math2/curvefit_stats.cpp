// TCurveFit: descriptive statistics, the circular mean and the rank statistics.
#include <cmath>
#include <vector>

#include "qelcore/Qel_univconst.h"
#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_statis.h"
#include "qelnumerics/internal/moments.h"
#include "qelnumerics/internal/ranks.h"

namespace Qel_math2 {

using Qel_matrix::TMatrix;
using qelnumerics_internal::VarianceFromSums;

namespace {

// The standard deviation from sums about a shift; 0 below 3 values.
double StdDevFromSums(long double S, long double Q, int32_t n) {
  if (n < 3) return 0;
  return std::sqrt(VarianceFromSums(static_cast<double>(S), static_cast<double>(Q), n));
}

}  // namespace

// ---- Moments --------------------------------------------------------------------------

double TCurveFit::MeanX() const { return FNumData > 0 ? static_cast<double>(sumx / FNumData) : 0.0; }
double TCurveFit::MeanY() const { return FNumData > 0 ? static_cast<double>(sumy / FNumData) : 0.0; }
double TCurveFit::MeanDiff() const { return FNumData > 0 ? static_cast<double>(sumDiff / FNumData) : 0.0; }

double TCurveFit::StdDevX() const { return StdDevFromSums(su, suq, FNumData); }
double TCurveFit::StdDevY() const { return StdDevFromSums(sv, svq, FNumData); }

// x - y about the difference of the shifts is u - v.
double TCurveFit::StdDevDiff() const { return StdDevFromSums(su - sv, suq - 2 * suv + svq, FNumData); }

double TCurveFit::CorrCoeff() const {
  if (FNumData <= 2 || sumxq <= 0 || sumyq <= 0) return 0;
  const long double n = FNumData;
  const long double Sxx = suq - su * su / n, Syy = svq - sv * sv / n;
  if (Sxx == 0 || Syy == 0) return 0;
  return static_cast<double>((suv - su * sv / n) / std::sqrt(std::fabs(Sxx * Syy)));
}

void TCurveFit::CalcStatistics(int32_t& NumData, double& MeanX, double& MeanY, double& StdevX, double& StdevY,
                               double& MeanDiff, double& StdevDiff, double& rxy) const {
  MeanX = MeanY = StdevX = StdevY = MeanDiff = StdevDiff = rxy = 0;
  if (FNumData > 0) {
    MeanX = this->MeanX();
    MeanY = this->MeanY();
    MeanDiff = this->MeanDiff();
  }
  if (FNumData > 2) {
    StdevX = StdDevX();
    StdevY = StdDevY();
    StdevDiff = StdDevDiff();
    rxy = CorrCoeff();
  }
  NumData = FNumData;
}

// ---- Order statistics and shape -------------------------------------------------------

double TCurveFit::ColumnPercentile(int32_t Col, double prob) const {
  if (FNumData < 1) return 0;
  return FData->Percentile(prob, Col, 1, Col, FNumData);
}

bool TCurveFit::ColumnQuartiles(int32_t Col, double& q1, double& q2, double& q3) const {
  if (FNumData < 1) {
    q1 = q2 = q3 = 0;
    return false;
  }
  return FData->Quartiles(Col, 1, Col, FNumData, q1, q2, q3);
}

void TCurveFit::ColumnSkewKurt(int32_t Col, double& Skewness, double& Kurtosis) const {
  Skewness = Kurtosis = 0;
  if (FNumData >= 1) FData->SkewKurtSample(Col, 1, Col, FNumData, Skewness, Kurtosis);
}

double TCurveFit::PercentileX(double prob) const { return ColumnPercentile(1, prob); }
double TCurveFit::PercentileY(double prob) const { return ColumnPercentile(2, prob); }
bool TCurveFit::QuartilesX(double& q1, double& q2, double& q3) const { return ColumnQuartiles(1, q1, q2, q3); }
bool TCurveFit::QuartilesY(double& q1, double& q2, double& q3) const { return ColumnQuartiles(2, q1, q2, q3); }

double TCurveFit::SkewnessX() const {
  double s, k;
  ColumnSkewKurt(1, s, k);
  return s;
}
double TCurveFit::SkewnessY() const {
  double s, k;
  ColumnSkewKurt(2, s, k);
  return s;
}
double TCurveFit::KurtosisX() const {
  double s, k;
  ColumnSkewKurt(1, s, k);
  return k;
}
double TCurveFit::KurtosisY() const {
  double s, k;
  ColumnSkewKurt(2, s, k);
  return k;
}

// ---- Circular mean --------------------------------------------------------------------

double TCurveFit::ColumnMeanAngle(int32_t Col) const {
  if (FNumData < 1) return 0;
  const double toRad = M_PI / 180;
  double S = 0, C = 0;
  for (const double v : FData->ColumnData(Col).first(static_cast<size_t>(FNumData))) {
    S += std::sin(v * toRad);
    C += std::cos(v * toRad);
  }
  const double e = std::atan(S / C) * 180 / M_PI;
  if (C < 0) return e + 180;
  if (S < 0) return e + 360;
  return e;
}

double TCurveFit::MeanAngleX() const { return ColumnMeanAngle(1); }
double TCurveFit::MeanAngleY() const { return ColumnMeanAngle(2); }

// ---- Rank statistics ------------------------------------------------------------------

void TCurveFit::CountPairs() {
  if (FKendallValid) return;
  int64_t concord = 0, discord = 0, ties1 = 0, ties2 = 0;
  if (FNumData > 2) {
    const auto xs = FData->ColumnData(1), ys = FData->ColumnData(2);
    const size_t n = static_cast<size_t>(FNumData);
    for (size_t i = 0; i + 1 < n; ++i) {
      const double xi = xs[i], yi = ys[i];
      for (size_t j = i + 1; j < n; ++j) {
        const double dx = xi - xs[j], dy = yi - ys[j];
        const double prod = dx * dy;
        if (prod > 0)
          ++concord;
        else if (prod < 0)
          ++discord;
        else if (dx != 0)
          ++ties1;
        else if (dy != 0)
          ++ties2;
      }
    }
  }
  FKendallConcord = concord;
  FKendallDiscord = discord;
  FKendallTies1 = ties1;
  FKendallTies2 = ties2;
  FKendallValid = true;
}

double TCurveFit::KendallsTau(double& p) {
  CountPairs();
  const double C = static_cast<double>(FKendallConcord), D = static_cast<double>(FKendallDiscord);
  const double den =
      std::sqrt((C + D + static_cast<double>(FKendallTies1)) * (C + D + static_cast<double>(FKendallTies2)));
  if (den == 0) {
    p = 0;
    return 0;
  }
  const double tau = (C - D) / den;
  const double n = FNumData;
  const double z = tau / std::sqrt((4 * n + 10) / (9 * n * (n - 1)));
  // 1 - erf(|z|/√2) is the two-sided normal tail 2 Φ(-|z|), taken directly: the difference
  // from 1 is 0 below about 1e-16.
  p = 2 * Qel_statis::nDistriIntegral(-std::fabs(z));
  return tau;
}

double TCurveFit::KruskalGamma() {
  CountPairs();
  const double C = static_cast<double>(FKendallConcord), D = static_cast<double>(FKendallDiscord);
  return C + D == 0 ? 0.0 : (C - D) / (C + D);
}

namespace {

// Column RankCol := the positions 1..n of the rows as sorted by column KeyCol, averaged
// over runs of equal keys; returns Σ t(t² - 1)/12 over the runs of t >= 2.
double AssignRanks(TMatrix& Work, int32_t KeyCol, int32_t RankCol, int32_t n) {
  Work.SortRows(KeyCol, true, 1, 1, 4, n);
  std::vector<double> ranks(static_cast<size_t>(n));
  const double ties =
      qelnumerics_internal::ranks::MeanRanksOfRuns(Work.ColumnData(KeyCol).first(ranks.size()), ranks, 12);
  for (int32_t r = 1; r <= n; ++r) Work.SetVal(RankCol, r, ranks[static_cast<size_t>(r - 1)]);
  return ties;
}

}  // namespace

double TCurveFit::SpearmanRankCorr() const {
  const int32_t n = FNumData;
  if (n < 3) return 0;
  TMatrix work;
  work.Resize(4, n);
  for (int32_t i = 1; i <= n; ++i) {
    work.SetVal(1, i, FData->GetVal(1, i));
    work.SetVal(2, i, FData->GetVal(2, i));
  }
  const double Tx = AssignRanks(work, 1, 3, n);
  const double Ty = AssignRanks(work, 2, 4, n);
  Qel_math1::TKahanSum dsq;
  for (int32_t i = 1; i <= n; ++i) {
    const double d = work.GetVal(3, i) - work.GetVal(4, i);
    dsq.Add(d * d);
  }
  const double dn = n;
  const double w = dn * (dn * dn - 1);
  if (Tx == 0 && Ty == 0) return 1 - 6 * dsq.Sum / w;
  if (12 * Tx == w || 12 * Ty == w) return 0;
  return (w - 6 * (Tx + Ty + dsq.Sum)) / std::sqrt((w - 12 * Tx) * (w - 12 * Ty));
}

}  // namespace Qel_math2
