// Qel_statis: the Durbin-Watson statistic and its 5 % bounds.
#include <algorithm>
#include <cmath>
#include <limits>

#include "qelnumerics/Qel_statis.h"
#include "qelnumerics/Qel_statis/internal/tables.h"

namespace Qel_statis {

namespace {

// Evaluates c[0] + c[1] t + … + c[6] t⁶ by Horner's rule; callers pass t = n − 150 or n − 350 to
// centre it on its range.
double Correction(const double (&c)[7], double t) {
  double sum = 0;
  for (int j = 6; j >= 0; --j) sum = sum * t + c[j];
  return sum;
}

}  // namespace

// Squared successive differences over the sum of squares, summed in long double; any non-finite
// residual gives NaN, fewer than three give 2, all zeros give 0.
double DurbinWatson(std::span<const double> Residuals) {
  const size_t n = Residuals.size();
  if (!std::all_of(Residuals.begin(), Residuals.end(), [](double e) { return std::isfinite(e); }))
    return std::numeric_limits<double>::quiet_NaN();
  if (n < 3) return 2.0;
  // The loop starts at i = 1, so the first residual's square enters here.
  long double num = 0, den = Residuals[0] * static_cast<long double>(Residuals[0]);
  for (size_t i = 1; i < n; ++i) {
    const long double d = static_cast<long double>(Residuals[i]) - Residuals[i - 1];
    num += d * d;
    den += static_cast<long double>(Residuals[i]) * Residuals[i];
  }
  return den == 0 ? 0 : static_cast<double>(num / den);
}

// Out-of-range arguments return false and leave dL and dU untouched; n − k ≥ 5 with k ≥ 1 keeps
// row n − 6 at 0 or above.
bool DurbinWatsonCrit5pct(int32_t n, int32_t k, double& dL, double& dU) {
  if (n - k < 5 || k < 1 || k > 20 || n < 5 || n > 2000) return false;
  // For example, n = 400 gives 2 + 0.1 · (−1.645) ≈ 1.836.
  const double base = 2 + std::sqrt(4.0 / n) * nDistriQuantile(0.05);
  const int32_t r = k - 1;
  if (n <= 100) {
    dL = internal::DurbinWatsonLow[n - 6][r];
    dU = internal::DurbinWatsonHigh[n - 6][r];
  } else if (n <= 200) {
    dL = base + Correction(internal::DurbinWatsonPolyLow1[r], n - 150.0);
    dU = base + Correction(internal::DurbinWatsonPolyHigh1[r], n - 150.0);
  } else if (n <= 500) {
    dL = base + Correction(internal::DurbinWatsonPolyLow2[r], n - 350.0);
    dU = base + Correction(internal::DurbinWatsonPolyHigh2[r], n - 350.0);
  } else {
    // Above n = 500 the offset from base is 1/(c0 + c1 n).
    dL = base + 1 / (internal::DurbinWatsonAsymLow[r][0] + n * internal::DurbinWatsonAsymLow[r][1]);
    dU = base + 1 / (internal::DurbinWatsonAsymHigh[r][0] + n * internal::DurbinWatsonAsymHigh[r][1]);
  }
  return true;
}

}  // namespace Qel_statis
