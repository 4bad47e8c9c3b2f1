// Qel_statis: the densities of Student's t, the chi-square and the F distribution, with
// their normalising constants from ln Γ. Each is formed as the exponential of its
// logarithm in extended precision, so that large degrees of freedom neither overflow nor
// lose the small factors.
#include <cmath>
#include <numbers>

#include "qelnumerics/Qel_statis.h"
#include "qelnumerics/Qel_statis/internal/extended.h"

namespace Qel_statis {

using internal::Extended;
using internal::LnGammaX;

double tDistriDensity(double x, int32_t df) {
  if (df < 1) return 0;
  const Extended nu = df, X = x;
  // Γ((ν + 1)/2) / (√(νπ) Γ(ν/2)) · (1 + x²/ν)^(-(ν + 1)/2)
  const Extended lnNorm = LnGammaX((nu + 1) / 2) - LnGammaX(nu / 2) - std::log(nu * std::numbers::pi_v<Extended>) / 2;
  return static_cast<double>(std::exp(lnNorm - (nu + 1) / 2 * std::log1p(X * X / nu)));
}

double Chi2DistriDensity(double x, int32_t df) {
  if (df < 1 || !(x >= 0) || std::isinf(x)) return 0;
  const Extended k = Extended(df) / 2;
  if (x == 0) return df == 1 ? INFINITY : df == 2 ? 0.5 : 0;
  // x^(k - 1) e^(-x/2) / (2^k Γ(k)), k = df/2
  const Extended X = x;
  return static_cast<double>(std::exp((k - 1) * std::log(X) - X / 2 - k * std::numbers::ln2_v<Extended> - LnGammaX(k)));
}

double FDistriDensity(double x, int32_t df1, int32_t df2) {
  if (df1 < 1 || df2 < 1 || !(x >= 0) || std::isinf(x)) return 0;
  if (x == 0) return df1 == 1 ? INFINITY : df1 == 2 ? 1 : 0;
  // (d1/d2)^(d1/2) x^(d1/2 - 1) (1 + d1 x/d2)^(-(d1 + d2)/2) / B(d1/2, d2/2)
  const Extended a = Extended(df1) / 2, b = Extended(df2) / 2, X = x;
  const Extended r = Extended(df1) / df2;
  const Extended lnB = LnGammaX(a) + LnGammaX(b) - LnGammaX(a + b);
  return static_cast<double>(std::exp(a * std::log(r) + (a - 1) * std::log(X) - (a + b) * std::log1p(r * X) - lnB));
}

}  // namespace Qel_statis
