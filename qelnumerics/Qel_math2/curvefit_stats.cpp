// TCurveFit: descriptive statistics, the circular mean and the rank statistics.
#include <algorithm>
#include <cmath>
#include <limits>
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

// The standard deviation from sums about a shift; 0 below 3 values. The sums are kept in
// extended precision, whose range holds the square of every Double: where the sum of squares
// fits a Double well, the variance is formed in Doubles, as it always was; where it would
// overflow or lose its bits below the normal range (spreads beyond about 1e135 or below
// 1e-145), the variance is formed in extended precision and only its root becomes a Double.
double StdDevFromSums(long double S, long double Q, int32_t n) {
  if (n < 3) return 0;
  if (Q == 0 || (Q >= 0x1p-900L && Q <= 0x1p900L))
    return std::sqrt(VarianceFromSums(static_cast<double>(S), static_cast<double>(Q), n));
  const long double dn = n;
  const long double v = (Q - S * S / dn) / (dn - 1);
  return v < 0 ? 0.0 : static_cast<double>(std::sqrt(v));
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

namespace {

// True when a stored x or y is NaN: such data have no order, and the rank statistics are
// NaN, as Pearson's r is.
bool AnyNaN(const TMatrix& Data, int32_t n) {
  const size_t count = static_cast<size_t>(std::max(n, 0));
  for (int32_t c = 1; c <= 2; ++c)
    for (const double v : Data.ColumnData(c).first(count))
      if (std::isnan(v)) return true;
  return false;
}

// -1, 0 or 1 as a is below, equal to or above b. Compared rather than subtracted, so that
// no difference or product of differences can underflow to a tie (data near 1e-170) and
// two equal infinities are a tie rather than NaN.
int Order(double a, double b) { return (a > b) - (a < b); }

}  // namespace

void TCurveFit::CountPairs() {
  if (FKendallValid) return;
  int64_t concord = 0, discord = 0, ties1 = 0, ties2 = 0;
  if (FNumData > 2) {
    const auto xs = FData->ColumnData(1), ys = FData->ColumnData(2);
    const size_t n = static_cast<size_t>(FNumData);
    for (size_t i = 0; i + 1 < n; ++i) {
      const double xi = xs[i], yi = ys[i];
      for (size_t j = i + 1; j < n; ++j) {
        const int dx = Order(xi, xs[j]), dy = Order(yi, ys[j]);
        const int prod = dx * dy;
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
  if (AnyNaN(*FData, FNumData)) {
    p = std::numeric_limits<double>::quiet_NaN();
    return p;
  }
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
  if (AnyNaN(*FData, FNumData)) return std::numeric_limits<double>::quiet_NaN();
  CountPairs();
  const double C = static_cast<double>(FKendallConcord), D = static_cast<double>(FKendallDiscord);
  return C + D == 0 ? 0.0 : (C - D) / (C + D);
}

double TCurveFit::SpearmanRankCorr() const {
  const int32_t n = FNumData;
  if (n < 3) return 0;
  if (AnyNaN(*FData, n)) return std::numeric_limits<double>::quiet_NaN();
  const size_t count = static_cast<size_t>(n);
  std::vector<double> rx(count), ry(count);
  // Ranks come from comparisons alone, so that data moved by any power of two rank alike.
  const double Tx = qelnumerics_internal::ranks::MeanRanks(FData->ColumnData(1).first(count), rx, 12);
  const double Ty = qelnumerics_internal::ranks::MeanRanks(FData->ColumnData(2).first(count), ry, 12);
  Qel_math1::TKahanSum dsq;
  for (size_t i = 0; i < count; ++i) {
    const double d = rx[i] - ry[i];
    dsq.Add(d * d);
  }
  const double dn = n;
  const double w = dn * (dn * dn - 1);
  if (Tx == 0 && Ty == 0) return 1 - 6 * dsq.Sum / w;
  if (12 * Tx == w || 12 * Ty == w) return 0;
  return (w - 6 * (Tx + Ty + dsq.Sum)) / std::sqrt((w - 12 * Tx) * (w - 12 * Ty));
}

}  // namespace Qel_math2
