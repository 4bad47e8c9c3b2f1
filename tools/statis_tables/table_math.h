// The mathematics behind the critical-value tables of Qel_statis, computed from first
// principles: the exact null distribution of Wilcoxon's signed-rank statistic, the
// Dean-Dixon ratio distributions of normal samples by numerical integration over the
// joint density of the order statistics, and the exact 5 % bounds of the Durbin-Watson
// statistic by Imhof's inversion of the characteristic function.
//
// Header-only, used by the table generator (gen_statis_tables.cpp) and by the tests,
// which recompute the cheap parts and compare them with the checked-in tables.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

namespace statis_tables {

// ---- Root finding ----

// The x in [lo, hi] with f(x) = target for a monotone f, by regula falsi with the
// Illinois modification; at most 200 steps.
inline double SolveMonotone(const std::function<double(double)>& f, double target, double lo, double hi,
                            double tol = 1e-10) {
  double flo = f(lo) - target, fhi = f(hi) - target;
  int side = 0;
  for (int it = 0; it < 200; ++it) {
    const double x = (flo * hi - fhi * lo) / (flo - fhi);
    const double fx = f(x) - target;
    if (std::fabs(fx) < 1e-15 || hi - lo < tol) return x;
    if ((fx < 0) == (flo < 0)) {
      lo = x;
      flo = fx;
      if (side == -1) fhi /= 2;
      side = -1;
    } else {
      hi = x;
      fhi = fx;
      if (side == 1) flo /= 2;
      side = 1;
    }
  }
  return (lo + hi) / 2;
}

// ---- Wilcoxon signed-rank statistic ----

// P(W = s), s = 0 .. n(n+1)/2, for the sum W of the ranks with positive sign among n
// untied ranks: each rank joins the sum with probability ½.
inline std::vector<double> WilcoxonDistribution(int n) {
  std::vector<double> p(static_cast<size_t>(n * (n + 1) / 2 + 1), 0.0);
  p[0] = 1;
  int top = 0;
  for (int r = 1; r <= n; ++r) {
    top += r;
    for (int s = top; s >= 0; --s) p[s] = (p[s] + (s >= r ? p[s - r] : 0)) / 2;
  }
  return p;
}

// The critical value T at the two-sided level alpha: the largest T with P(W <= T) <=
// alpha/2; 0 when even P(W = 0) is beyond it.
inline int WilcoxonCritical(const std::vector<double>& dist, double alpha) {
  double cum = 0;
  int t = -1;
  for (size_t s = 0; s < dist.size(); ++s) {
    cum += dist[s];
    if (cum > alpha / 2) break;
    t = static_cast<int>(s);
  }
  return std::max(t, 0);
}

// ---- Dean-Dixon ratios ----

inline double NormalLower(double x) { return 0.5 * std::erfc(-x / std::numbers::sqrt2); }
inline double NormalUpper(double x) { return 0.5 * std::erfc(x / std::numbers::sqrt2); }
inline double NormalDensity(double x) { return std::exp(-x * x / 2) / std::sqrt(2 * std::numbers::pi); }
// Φ(hi) - Φ(lo) for lo <= hi without the loss of both ends lying in the same far tail.
inline double NormalMass(double lo, double hi) {
  if (lo >= 0) return NormalUpper(lo) - NormalUpper(hi);
  if (hi <= 0) return NormalLower(hi) - NormalLower(lo);
  return 1 - NormalLower(lo) - NormalUpper(hi);
}

// Nodes and weights of six-point Gauss-Legendre quadrature on [-1, 1].
inline constexpr double GLx[6] = {-0.9324695142031521, -0.6612093864662645, -0.2386191860831969,
                                  0.2386191860831969,  0.6612093864662645,  0.9324695142031521};
inline constexpr double GLw[6] = {0.1713244923791704, 0.3607615730481386, 0.4679139345726910,
                                  0.4679139345726910, 0.3607615730481386, 0.1713244923791704};

// Composite Gauss-Legendre nodes on [lo, hi], panels no wider than width.
inline void GaussNodes(double lo, double hi, double width, std::vector<double>& x, std::vector<double>& w) {
  x.clear();
  w.clear();
  const int panels = std::max(1, static_cast<int>(std::ceil((hi - lo) / width)));
  const double h = (hi - lo) / panels;
  for (int k = 0; k < panels; ++k) {
    const double mid = lo + (k + 0.5) * h;
    for (int i = 0; i < 6; ++i) {
      x.push_back(mid + h / 2 * GLx[i]);
      w.push_back(h / 2 * GLw[i]);
    }
  }
}

// Dixon's ratio of n normal samples in its lower form, (x(p) - x(1)) / (x(n+1-q) - x(1))
// with p = 2 or 3 (the gap) and q = 1, 2 or 3 (the denominator's end): r10 is (2, 1), r11
// (2, 2), r21 (3, 2), r22 (3, 3). The upper form has the same distribution.
struct TDixonRatio {
  int p, q;
};

inline TDixonRatio DixonRatioFor(int n) {
  if (n <= 7) return {2, 1};
  if (n <= 10) return {2, 2};
  if (n <= 13) return {3, 2};
  return {3, 3};
}

// P(r > c) for the ratio of n normal samples. With a = x(1), b = x(p), d = x(j), j = n+1-q,
// the joint density is K f(a) f(b) f(d) (F(b)-F(a))^(p-2) (F(d)-F(b))^(j-p-1) (1-F(d))^(n-j);
// the integral over b > a + c(d - a) is a polynomial in F(b), which leaves a double
// integral over a and d done by composite Gauss-Legendre quadrature.
inline double DixonTail(int n, TDixonRatio r, double c, double panel = 0.25) {
  const int j = n + 1 - r.q, m = j - r.p - 1, top = n - j;
  const double logK = std::lgamma(n + 1.0) - std::lgamma(r.p - 1.0) - std::lgamma(m + 1.0) - std::lgamma(top + 1.0);
  const double K = std::exp(logK);
  std::vector<double> ax, aw, dx, dw;
  GaussNodes(-9, 5, panel, ax, aw);
  double sum = 0;
  for (size_t ia = 0; ia < ax.size(); ++ia) {
    const double a = ax[ia];
    const double fa = NormalDensity(a);
    if (fa == 0) continue;
    GaussNodes(a, 9, panel, dx, dw);
    double inner = 0;
    for (size_t id = 0; id < dx.size(); ++id) {
      const double d = dx[id];
      const double W = NormalMass(a + c * (d - a), d);
      double g = std::pow(W, m + 1) / (m + 1);
      if (r.p == 3) g = NormalMass(a, d) * g - std::pow(W, m + 2) / (m + 2);
      inner += dw[id] * NormalDensity(d) * std::pow(NormalUpper(d), top) * g;
    }
    sum += aw[ia] * fa * inner;
  }
  return K * sum;
}

// The c with P(r > c) = alpha.
inline double DixonCritical(int n, double alpha, double panel = 0.25) {
  const TDixonRatio r = DixonRatioFor(n);
  return SolveMonotone([&](double c) { return -DixonTail(n, r, c, panel); }, -alpha, 1e-9, 1 - 1e-9, 1e-9);
}

// ---- Durbin-Watson bounds ----

// The eigenvalues 2(1 - cos(πj/n)), j = 1 .. n-1, of the statistic's quadratic form.
inline std::vector<double> DurbinWatsonEigen(int n) {
  std::vector<double> v;
  for (int j = 1; j < n; ++j) v.push_back(2 * (1 - std::cos(std::numbers::pi * j / n)));
  return v;
}

// P(Σ v_i z_i² / Σ z_i² < c) for independent standard normal z_i, by Imhof's formula
// P(Q < 0) = ½ - (1/π) ∫ sin θ(u) / (u ρ(u)) du with Q = Σ (v_i - c) z_i², integrated
// by the trapezoidal rule in ln u (the integrand falls off exponentially at both ends).
inline double RatioOfFormsBelow(const std::vector<double>& v, double c, double h = 0.1) {
  double lmax = 0;
  for (double x : v) lmax = std::max(lmax, std::fabs(x - c));
  double sum = 0;
  for (double t = std::log(1e-12 / lmax);; t += h) {
    const double u = std::exp(t);
    double theta = 0, logRho = 0;
    for (double x : v) {
      const double l = (x - c) * u;
      theta += std::atan(l);
      logRho += std::log1p(l * l);
    }
    theta /= 2;
    logRho /= 4;
    sum += std::sin(theta) * std::exp(-logRho);
    if (logRho > 40) break;
  }
  return 0.5 - sum * h / std::numbers::pi;
}

// The exact 5 % bounds dL, dU for n observations and k regressors besides the constant:
// the statistic lies between the ratios built on the n-k-1 smallest and on the n-k-1
// largest non-zero eigenvalues.
inline void DurbinWatsonBounds(int n, int k, double& dL, double& dU, double level = 0.05) {
  const std::vector<double> all = DurbinWatsonEigen(n);
  const int m = n - k - 1;
  const std::vector<double> low(all.begin(), all.begin() + m), high(all.end() - m, all.end());
  dL = SolveMonotone([&](double c) { return RatioOfFormsBelow(low, c); }, level, low.front(), low.back(), 1e-10);
  dU = SolveMonotone([&](double c) { return RatioOfFormsBelow(high, c); }, level, high.front(), high.back(), 1e-10);
}

// ---- Kolmogorov's distribution ----

// P(Dn >= d) of the two-sided one-sample statistic, exact by Durbin's matrix formula
// P(Dn < d) = n!/n^n · (H^n)_kk (k = ⌊nd⌋ + 1); without rescaling, so for small n only.
inline double KolmogorovTail(int n, double d) {
  if (d <= 0) return 1;
  if (d >= 1) return 0;
  const int k = static_cast<int>(n * d) + 1, m = 2 * k - 1;
  const long double h = k - static_cast<long double>(n) * d;
  std::vector<long double> H(static_cast<size_t>(m) * m), Q;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) {
      long double v = i - j + 1 >= 0 ? 1 : 0;
      if (j == 0) v -= std::pow(h, i + 1);
      if (i == m - 1) v -= std::pow(h, m - j);
      if (i == m - 1 && j == 0 && 2 * h - 1 > 0) v += std::pow(2 * h - 1, m);
      for (int g = 2; g <= i - j + 1; ++g) v /= g;
      H[static_cast<size_t>(i) * m + j] = v;
    }
  Q = H;
  for (int p = 1; p < n; ++p) {
    std::vector<long double> R(static_cast<size_t>(m) * m, 0);
    for (int i = 0; i < m; ++i)
      for (int l = 0; l < m; ++l)
        for (int j = 0; j < m; ++j)
          R[static_cast<size_t>(i) * m + j] += Q[static_cast<size_t>(i) * m + l] * H[static_cast<size_t>(l) * m + j];
    Q = R;
  }
  long double t = Q[static_cast<size_t>(k - 1) * m + (k - 1)];
  for (int i = 1; i <= n; ++i) t = t * i / n;
  return static_cast<double>(1 - t);
}

// The d with P(Dn >= d) = alpha.
inline double KolmogorovCritical(int n, double alpha) {
  return SolveMonotone([&](double d) { return -KolmogorovTail(n, d); }, -alpha, 1e-6, 1 - 1e-9, 1e-12);
}

}  // namespace statis_tables
