// Qel_statis: critical values of Wilcoxon's signed-rank statistic.
#include <cmath>

#include "qelnumerics/Qel_statis.h"
#include "qelnumerics/Qel_statis/internal/tables.h"
#include "qelnumerics/internal/parabola.h"
#include "qelnumerics/internal/round.h"

namespace Qel_statis {

namespace {

// The two-sided levels of the table's columns.
constexpr double WilcoxonLevels[5] = {0.1, 0.05, 0.02, 0.01, 0.001};

}  // namespace

int32_t WilcoxonSRQuantile(int32_t n, double alpha, bool TwoSided) {
  if (n < 8 || n > 1000000 || !(alpha >= 0.000499999 && alpha <= 0.20000001)) return -1;
  if (n > 100) {
    const double z = -nDistriQuantile(TwoSided ? alpha / 2 : alpha);
    const double dn = n;
    const double t = dn * (dn + 1) / 4 - z * std::sqrt(dn * (dn + 1) * (2 * dn + 1) / 24);
    // Past about n = 92000 the value no longer fits an Integer.
    if (t >= 2147483647.5) return -1;
    return qelnumerics_internal::ClampRoundToInt(t);
  }
  // A parabola in ln p through the levels the row can reach.
  const int used = n == 8 ? 3 : n <= 10 ? 4 : 5;
  double lnp[5], value[5];
  for (int j = 0; j < used; ++j) {
    lnp[j] = std::log(WilcoxonLevels[j]);
    value[j] = internal::WilcoxonTable[n - 8][j];
  }
  const auto fit = qelnumerics_internal::fit::Parabola(lnp, value, static_cast<size_t>(used));
  const double la = std::log(TwoSided ? alpha : 2 * alpha);
  const int32_t t = qelnumerics_internal::ClampRoundToInt(fit.k0 + fit.k1 * la + fit.k2 * la * la);
  return t < 0 ? 0 : t;
}

}  // namespace Qel_statis
