// Qel_statis: the incomplete gamma and beta functions, the error functions, ln Γ, ln B
// and the binomial coefficients.
#include <cmath>

#include "qelnumerics/Qel_statis.h"
#include "qelnumerics/Qel_statis/extended.h"
#include "qelnumerics/internal/round.h"

namespace Qel_statis {

using detail::Extended;

namespace detail {

Extended LnGammaX(Extended x) {
  if (x <= 0) return 0;
  static constexpr Extended c[6] = {76.18009173L,    -86.50532033L,   24.01409822L,
                                    -1.231739516L,   0.00120858003L, -0.00000536382L};
  Extended s = 1;
  for (int j = 0; j < 6; ++j) s += c[j] / (x + j);
  return (x - 0.5L) * std::log(x + 4.5L) - (x + 4.5L) + std::log(2.5066282746310005L * s);
}

Extended IncompleteGammaX(Extended x, Extended a) {
  if (x <= 0 || a <= 0) return 0;
  constexpr Extended eps = 1e-8L;
  const Extended f = std::exp(a * std::log(x) - x - LnGammaX(a));
  if (x < a + 1) {
    // Series: x^n / (a (a + 1) ... (a + n)).
    Extended term = 1 / a, sum = term, ap = a;
    for (int i = 0; i < 99; ++i) {
      ap += 1;
      term *= x / ap;
      sum += term;
      if (std::fabs(term) < std::fabs(sum) * eps) break;
    }
    return f * sum;
  }
  // Continued fraction for the upper part, the convergents renormalised by fac as they go.
  Extended a0 = 1, a1 = x, b0 = 0, b1 = 1, fac = 1, gOld = 0, g = 0;
  for (int n = 1; n <= 99; ++n) {
    const Extended an = n, ana = an - a;
    a0 = (a1 + a0 * ana) * fac;
    b0 = (b1 + b0 * ana) * fac;
    const Extended anf = an * fac;
    a1 = x * a0 + anf * a1;
    b1 = x * b0 + anf * b1;
    if (a1 != 0) {
      fac = 1 / a1;
      g = b1 * fac;
      if (std::fabs((g - gOld) / g) < eps) break;
      gOld = g;
    }
  }
  return 1 - f * g;
}

}  // namespace detail

namespace {

// The continued fraction of the incomplete beta function, its convergents renormalised at
// every round.
Extended BetaFraction(Extended x, Extended a, Extended b) {
  constexpr Extended eps = 1e-8L;
  Extended am = 1, bm = 1, az = 1;
  Extended bz = 1 - (a + b) * x / (a + 1);
  for (int m = 1; m <= 100; ++m) {
    const Extended em = m, tem = 2 * em;
    Extended d = em * (b - em) * x / ((a + tem - 1) * (a + tem));
    const Extended ap = az + d * am;
    const Extended bp = bz + d * bm;
    d = -(a + em) * (a + b + em) * x / ((a + tem) * (a + tem + 1));
    const Extended app = ap + d * az;
    const Extended bpp = bp + d * bz;
    const Extended old = az;
    am = ap / bpp;
    bm = bp / bpp;
    az = app / bpp;
    bz = 1;
    if (std::fabs(az - old) < eps * std::fabs(az)) break;
  }
  return az;
}

Extended LnBinomX(int32_t n, int32_t k) {
  return detail::LnGammaX(Extended(n) + 1) - detail::LnGammaX(Extended(k) + 1) -
         detail::LnGammaX(Extended(n) - k + 1);
}

}  // namespace

double IncompleteGamma(double x, double a) { return static_cast<double>(detail::IncompleteGammaX(x, a)); }

double Erf(double x) {
  const Extended g = detail::IncompleteGammaX(Extended(x) * x, 0.5L);
  return static_cast<double>(x < 0 ? -g : g);
}

double ErfApprox(double x) {
  const Extended z = std::fabs(Extended(x));
  const Extended t = 1 / (1 + 0.5L * z);
  Extended e =
      t * std::exp(-z * z - 1.26551223L +
                   t * (1.00002368L +
                        t * (0.37409196L +
                             t * (0.09678418L +
                                  t * (-0.18628806L +
                                       t * (0.27886807L +
                                            t * (-1.13520398L +
                                                 t * (1.48851587L + t * (-0.82215223L + t * 0.17087277L)))))))));
  if (x < 0) e = 2 - e;
  return static_cast<double>(1 - e);
}

double LnGamma(double x) { return static_cast<double>(detail::LnGammaX(x)); }

double LnBeta(double a, double b) {
  if (a < 0 || b < 0) return 0;
  return static_cast<double>(detail::LnGammaX(a) + detail::LnGammaX(b) - detail::LnGammaX(Extended(a) + b));
}

double IncompleteBeta(double x, double a, double b) {
  if (x < 0) return 0;
  if (x > 1) return 1;
  const Extended X = x, A = a, B = b;
  Extended f = 0;
  if (x != 0 && x != 1)
    f = std::exp(detail::LnGammaX(A + B) - detail::LnGammaX(A) - detail::LnGammaX(B) + A * std::log(X) +
                 B * std::log(1 - X));
  // The fraction converges fast below the mean of the distribution; above it the symmetry
  // I_x(a, b) = 1 - I_{1-x}(b, a) takes over.
  if (X < (A + 1) / (A + B + 2)) return static_cast<double>(f * BetaFraction(X, A, B) / A);
  return static_cast<double>(1 - f * BetaFraction(1 - X, B, A) / B);
}

int32_t BinomCoeff(int32_t n, int32_t k) {
  if (n < 0 || k < 0 || k > n) return 0;
  return qelnumerics::ClampRoundToInt(static_cast<double>(std::exp(LnBinomX(n, k))));
}

double LnBinomCoeff(int32_t n, int32_t k) {
  if (n < 0 || k < 0 || k > n) return -1;
  return static_cast<double>(LnBinomX(n, k));
}

}  // namespace Qel_statis
