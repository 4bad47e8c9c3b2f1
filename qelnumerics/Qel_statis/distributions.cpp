// Qel_statis: the normal and Weibull distributions, Fisher's z transform and the
// two-class separation ratio.
#include <cmath>

#include "qelcore/Qel_univconst.h"
#include "qelnumerics/Qel_statis.h"
#include "qelnumerics/Qel_statis/internal/extended.h"

namespace Qel_statis {

using internal::Extended;

namespace {

// Φ(x) = ½(1 + P(½, x²/2)) above 0 and ½ Q(½, x²/2) below, the lower tail taken directly
// rather than as a difference close to 1.
Extended NormalIntegralX(Extended x) {
  if (std::isnan(x)) return x;
  Extended P, Q;
  internal::IncompleteGammaPQ(x * x / 2, 0.5L, P, Q);
  return x > 0 ? (1 + P) / 2 : Q / 2;
}

// Start value of the quantile search: the rational approximation of Abramowitz and
// Stegun 26.2.23, accurate to 4.5e-4.
Extended QuantileStart(Extended p) {
  if (p <= 0 || p >= 1) return 0;
  // The lower half mirrors the upper: with p' = 1 - p, ln(1 - p') is ln p, taken directly
  // so that a tiny p does not vanish in 1 - p.
  const Extended sign = p < 0.5L ? -1 : 1;
  const Extended b = -2 * std::log(p < 0.5L ? p : 1 - p), t = std::sqrt(b);
  return sign *
         (t - (2.515517L + 0.802853L * t + 0.010328L * b) / (1 + 1.432788L * t + (0.189269L + 0.001308L * t) * b));
}

}  // namespace

double nDistriDensity(double x) {
  return static_cast<double>(std::exp(-Extended(x) * x / 2) * Qel_univconst::uc_sqrt2pitom1);
}

double nDistriIntegral(double x) { return static_cast<double>(NormalIntegralX(x)); }

namespace {

// The quantile of a lower-tail probability q in (0, ½), by bisection around the rational
// start value until Φ matches q to 1e-8 relative to q and, near the centre, to 1e-8
// relative to the distance d = ½ - q as well: there Φ - q = d - P(½, x²/2)/2 (for x <= 0),
// formed without the cancellation of ½ against ½, so that tiny quantiles keep their sign and
// their digits. Near 0, Φ in Doubles cannot get that close; there the halvings stop at the
// limit (more would not move the midpoint much further) and the best midpoint seen stands.
double LowerQuantile(double q) {
  const Extended d = 0.5L - q;
  const Extended x0 = QuantileStart(q);
  Extended c = std::fabs(x0);
  if (c < 0.1L) c = 0.1L;
  Extended lo = x0 - 0.1L * c, hi = x0 + 0.1L * c;
  const bool centre = d < q;
  constexpr int maxHalvings = 100;
  Extended best = x0, bestErr = INFINITY;
  for (int i = 0; i < maxHalvings; ++i) {
    const Extended m = (lo + hi) / 2;
    Extended P, Q;
    internal::IncompleteGammaPQ(m * m / 2, 0.5L, P, Q);
    bool above;
    Extended err;
    if (centre) {
      const Extended diff = m > 0 ? d + P / 2 : d - P / 2;
      above = diff > 0;
      err = std::fabs(diff) / d;
    } else {
      const Extended phi = static_cast<double>(m > 0 ? (1 + P) / 2 : Q / 2);
      above = phi > q;
      err = std::fabs(phi - q) / q;
    }
    if (err < 1e-8L) return static_cast<double>(m);
    if (err < bestErr) {
      bestErr = err;
      best = m;
    }
    if (above)
      hi = m;
    else
      lo = m;
  }
  return static_cast<double>(best);
}

}  // namespace

double nDistriQuantile(double p) {
  if (p <= 0 || p >= 1) return 0;
  if (p == 0.5) return 0;
  // The upper half by symmetry, quantile(p) = -quantile(1 - p): 1 - p is exact there, and
  // the search then holds the upper tail to the same relative accuracy as the lower.
  if (p > 0.5) return -LowerQuantile(1 - p);
  return LowerQuantile(p);
}

double WeibullDensity(double x, double Shape, double Scale) {
  if (x <= 0 || Scale <= 0) return 0;
  const Extended X = x, beta = Shape, eta = Scale;
  auto power = [](Extended base, Extended exponent) { return std::exp(exponent * std::log(base)); };
  return static_cast<double>(std::exp(-power(X / eta, beta)) * beta * power(X, beta - 1) / power(eta, beta));
}

double CalcFishQ(double m1, double m2, double s1, double s2) {
  const Extended d = Extended(m1) - m2;
  Extended v = Extended(s1) * s1 + Extended(s2) * s2;
  if (v < 1e-6L) v = 1e-6L;
  return static_cast<double>(d * d / v);
}

double FisherTransform(double r) {
  if (r <= -1 || r >= 1) throw EQELStatisError("FisherTransform: argument out of range");
  const Extended R = r;
  return static_cast<double>(std::log((1 + R) / (1 - R)) / 2);
}

double FisherTransformInv(double z) {
  const Extended e = std::exp(2 * Extended(z));
  // Beyond the extended range the quotient would be inf/inf; its limit is 1.
  if (std::isinf(e)) return 1;
  return static_cast<double>((e - 1) / (e + 1));
}

}  // namespace Qel_statis
