/*
 * Fits the parabola by centring x and y on their means, summing the centred powers in one pass,
 * solving the normal equations for the centred coefficients, then expanding them back to raw x.
 */
#include "qelnumerics/internal/parabola.h"

namespace qelnumerics_internal::fit {

namespace {

double Mean(const double* v, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += v[i];
  return sum / static_cast<double>(n);
}

}  // namespace

TParabola Parabola(const double* x, const double* y, size_t n) {
  const double mx = Mean(x, n), my = Mean(y, n);
  double Su = 0, Sv = 0, Suu = 0, Svv = 0, Suv = 0, Su2v = 0, Su3 = 0, Su4 = 0;
  for (size_t i = 0; i < n; ++i) {
    const double u = x[i] - mx, v = y[i] - my, uu = u * u;
    Su += u;
    Sv += v;
    Suu += uu;
    Svv += v * v;
    Suv += u * v;
    Su2v += uu * v;
    Su3 += uu * u;
    Su4 += uu * uu;
  }
  const double dn = static_cast<double>(n);
  const double c = dn * Suu - Su * Su;
  const double p = dn * Su2v - Suu * Sv;
  const double e = dn * Su3 - Suu * Su;
  const double f = dn * Suv - Su * Sv;
  const double g = dn * Su4 - Suu * Suu;
  // Cramer's rule on c·a1 + e·a2 = f and e·a1 + g·a2 = p; with a zero determinant the curvature is
  // 0 and a1 becomes the straight line's slope f/c.
  const double a2 = e * e != c * g ? (c * p - e * f) / (c * g - e * e) : 0.0;
  const double a1 = c != 0 ? (f - e * a2) / c : 0.0;
  const double a0 = (Sv - a1 * Su - a2 * Suu) / dn;
  TParabola r;
  r.k2 = a2;
  // Substituting u = x - mx: centred a2 = 1, a1 = a0 = 0 with mx = 2, my = 0 give k2 = 1, k1 = -4,
  // k0 = 4, which is (x - 2)².
  r.k1 = a1 - 2 * a2 * mx;
  r.k0 = mx * mx * a2 + a0 - mx * a1 + my;
  const double T = Svv - Sv * Sv / dn;
  r.FitQual = T != 0 ? (Sv * a0 + a1 * Suv + a2 * Su2v - Sv * Sv / dn) / T : 1.0;
  return r;
}

}  // namespace qelnumerics_internal::fit
