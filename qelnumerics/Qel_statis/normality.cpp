// Qel_statis: the Kolmogorov-Smirnov and Lilliefors tests against the normal
// distribution, Kolmogorov's distribution and the Lilliefors approximations.
#include <algorithm>
#include <cmath>
#include <vector>

#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_statis.h"
#include "qelnumerics/Qel_vector.h"

namespace Qel_statis {

namespace {

// α of each TSignifLevel.
constexpr double KSAlpha[5] = {0.20, 0.15, 0.10, 0.05, 0.01};

// Massey's critical values of the one-sample statistic: rows n = 1 .. 20, columns
// TSignifLevel.
constexpr double KSTable[20][5] = {
    {0.900, 0.925, 0.950, 0.975, 0.995}, {0.684, 0.726, 0.776, 0.842, 0.929}, {0.565, 0.597, 0.642, 0.708, 0.828},
    {0.494, 0.525, 0.564, 0.624, 0.733}, {0.446, 0.474, 0.510, 0.565, 0.669}, {0.410, 0.436, 0.470, 0.521, 0.618},
    {0.381, 0.405, 0.438, 0.486, 0.577}, {0.358, 0.381, 0.411, 0.457, 0.543}, {0.339, 0.360, 0.388, 0.432, 0.514},
    {0.322, 0.342, 0.368, 0.410, 0.490}, {0.307, 0.326, 0.352, 0.391, 0.468}, {0.295, 0.313, 0.338, 0.375, 0.450},
    {0.284, 0.302, 0.325, 0.361, 0.433}, {0.274, 0.292, 0.314, 0.349, 0.418}, {0.266, 0.283, 0.304, 0.338, 0.404},
    {0.258, 0.274, 0.295, 0.328, 0.392}, {0.250, 0.266, 0.286, 0.318, 0.381}, {0.244, 0.259, 0.278, 0.309, 0.371},
    {0.237, 0.252, 0.272, 0.301, 0.363}, {0.231, 0.246, 0.264, 0.294, 0.356}};

// Beyond the table: c/√n.
constexpr double KSAsymptotic[5] = {1.073, 1.138, 1.224, 1.358, 1.628};

// Lilliefors' critical value 1/√(n P1(q) + P2(q)), q = 1 - α, ascending powers of q.
constexpr double LillieforsP1[7] = {6.32207539843126, -17.1398870006148, 38.42812675101057, -45.93241384693391,
                                    7.88697700041829, 29.79317711037858, -18.48090137098585};
constexpr double LillieforsP2[7] = {12.940399038404,  -53.458334259532,  186.923866119699, -410.582178349305,
                                    517.377862566267, -343.581476222384, 92.123451358715};

bool ValidLevel(TSignifLevel level) { return level >= Dot20 && level <= Dot01; }

// D = max |F_n - Φ| over the jumps of the empirical distribution of the sorted data.
double NormalDistance(const Qel_vector::TVector& data) {
  const int32_t n = data.NrOfElem();
  double D = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const double f = nDistriIntegral(data.Elem(i));
    D = std::max({D, std::fabs(static_cast<double>(i) / n - f), std::fabs(static_cast<double>(i - 1) / n - f)});
  }
  return D;
}

// Square matrices, row-major. The matrix is built in extended precision; its powers are
// formed in Doubles, as in the published method (13 or more correct digits), because a
// large n asks for dozens of products of matrices of order up to 99.
using TMatrixX = std::vector<long double>;
using TMatrixD = std::vector<double>;

TMatrixD Multiply(const TMatrixD& a, const TMatrixD& b, int m) {
  const size_t M = static_cast<size_t>(m);
  TMatrixD c(M * M, 0.0);
  for (size_t i = 0; i < M; ++i) {
    double* ci = &c[i * M];
    for (size_t l = 0; l < M; ++l) {
      const double ail = a[i * M + l];
      if (ail == 0) continue;
      const double* bl = &b[l * M];
      for (size_t j = 0; j < M; ++j) ci[j] += ail * bl[j];
    }
  }
  return c;
}

// H^n with a decimal exponent carried beside it: whenever the centre cell passes 1e140,
// the matrix is scaled by 1e-140.
void Power(const TMatrixD& h, int m, int32_t n, TMatrixD& q, int64_t& e) {
  if (n == 1) {
    q = h;
    e = 0;
  } else {
    Power(h, m, n / 2, q, e);
    q = Multiply(q, q, m);
    e *= 2;
    if (n % 2 == 1) q = Multiply(h, q, m);
  }
  const size_t centre = static_cast<size_t>(m / 2) * m + static_cast<size_t>(m / 2);
  if (q[centre] > 1e140) {
    for (double& x : q) x *= 1e-140;
    e += 140;
  }
}

// The exact method works on a matrix of order 2 trunc(n D) + 1, raised to the n-th power in
// about 2 log2 n products. From this n D on the matrix grows too costly and Kolmogorov's
// limiting distribution with its finite-n correction takes over (within about 4e-5 of the
// exact value there). Below it the exact method serves whatever n is; every n <= 500 stays
// below it.
constexpr double KSExactMaxND = 50;

// The cell (k, k) of H^n, as a mantissa q and a decimal exponent e, by n products of H
// with a vector that starts as the k-th unit vector: H is zero above its first
// superdiagonal, so a product costs about m²/2, against 2 log2 n full matrix products for
// the power. The products run in Doubles, four partial sums a row (the cells are positive
// sums of probabilities, and Doubles keep 13 or more digits of the result, as in the
// published method); the vector is scaled by 1e-140 whenever its k-th cell passes 1e140.
void PowerCell(const TMatrixD& hd, int m, int32_t n, int k, long double& q, int64_t& e) {
  const size_t M = static_cast<size_t>(m);
  std::vector<double> v(M, 0.0), w(M);
  v[static_cast<size_t>(k - 1)] = 1;
  e = 0;
  for (int32_t step = 0; step < n; ++step) {
    for (size_t i = 0; i < M; ++i) {
      const double* row = &hd[i * M];
      const size_t count = std::min(i + 2, M);
      double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
      size_t j = 0;
      for (; j + 4 <= count; j += 4) {
        s0 += row[j] * v[j];
        s1 += row[j + 1] * v[j + 1];
        s2 += row[j + 2] * v[j + 2];
        s3 += row[j + 3] * v[j + 3];
      }
      for (; j < count; ++j) s0 += row[j] * v[j];
      w[i] = (s0 + s1) + (s2 + s3);
    }
    v.swap(w);
    if (v[static_cast<size_t>(k - 1)] > 1e140) {
      for (double& x : v) x *= 1e-140;
      e += 140;
    }
  }
  q = v[static_cast<size_t>(k - 1)];
}

// P(K > x) for Kolmogorov's limiting distribution K: 2 Σ (-1)^(k-1) e^(-2 k² x²), or for
// small x, where that sum converges slowly, 1 - √(2π)/x Σ e^(-(2k-1)² π² / (8 x²)).
double KolmogorovUpperTail(double x) {
  if (x <= 0) return 1;
  constexpr double pi = 3.14159265358979323846;
  double sum = 0;
  if (x < 1) {
    for (int k = 1; k <= 10; ++k) sum += std::exp(-(2 * k - 1) * (2 * k - 1) * pi * pi / (8 * x * x));
    return std::clamp(1 - std::sqrt(2 * pi) / x * sum, 0.0, 1.0);
  }
  for (int k = 1; k <= 100; ++k) {
    const double term = std::exp(-2.0 * k * k * x * x);
    sum += k % 2 == 1 ? term : -term;
    if (term < 1e-20 * sum) break;
  }
  return std::clamp(2 * sum, 0.0, 1.0);
}

// P(Dn >= D) for a large n: the limiting distribution at √n D shifted by the first terms of
// its expansion in 1/√n, 1/(6√n) + (√n D - 1)/(4n).
double KSPValueLimit(int32_t n, double D) {
  const double rn = std::sqrt(static_cast<double>(n)), x = rn * D;
  return KolmogorovUpperTail(x + 1 / (6 * rn) + (x - 1) / (4 * static_cast<double>(n)));
}

// True when no element is NaN (and, with Finite, none infinite).
bool Comparable(const Qel_vector::TVector& data, bool Finite) {
  for (int32_t i = 1; i <= data.NrOfElem(); ++i) {
    const double v = data.Elem(i);
    if (std::isnan(v) || (Finite && std::isinf(v))) return false;
  }
  return true;
}

}  // namespace

double PerformKSNormalityTest(Qel_vector::TVector* data, bool DataSorted) {
  // A NaN has no place in the order; an infinity has one, and Φ of it is 0 or 1.
  if (!data || !Comparable(*data, false)) return -1;
  if (!DataSorted) data->SortElems(true, 1, data->NrOfElem());
  return NormalDistance(*data);
}

double PerformLillieforsTest(Qel_vector::TVector* data, bool DataSorted) {
  // Standardising needs finite values.
  if (!data || !Comparable(*data, true)) return -1;
  if (!DataSorted) data->SortElems(true, 1, data->NrOfElem());
  double mean, stddev;
  data->Standardize(mean, stddev);
  return NormalDistance(*data);
}

double KolmogSmir1SampleTestStat(int32_t n, TSignifLevel level) {
  if (!ValidLevel(level) || n < 1) return -1;
  if (n <= 20) return KSTable[n - 1][level];
  return KSAsymptotic[level] / std::sqrt(static_cast<double>(n));
}

double KSPValue(int32_t n, double D) {
  if (n < 1 || std::isnan(D)) return -1;
  if (D <= 0) return 1;
  if (D >= 1) return 0;
  const double s = D * D * n;
  if (s > 7.24 || (s > 3.76 && n >= 100))
    return 2 * std::exp(-(2.000071 + 0.331 / std::sqrt(static_cast<double>(n)) + 1.409 / n) * s);
  if (n * D >= KSExactMaxND) return KSPValueLimit(n, D);
  // Durbin's matrix formula for P(Dn < D), in Marsaglia, Tsang and Wang's arrangement.
  const int k = static_cast<int>(n * D) + 1, m = 2 * k - 1;
  const long double h = k - static_cast<long double>(n) * D;
  TMatrixX H(static_cast<size_t>(m) * m);
  auto at = [&](TMatrixX& a, int i, int j) -> long double& { return a[static_cast<size_t>(i - 1) * m + (j - 1)]; };
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= m; ++j) at(H, i, j) = i - j + 1 >= 0 ? 1 : 0;
  for (int i = 1; i <= m; ++i) at(H, i, 1) -= std::pow(h, i);
  for (int j = 1; j <= m; ++j) at(H, m, j) -= std::pow(h, m - j + 1);
  if (2 * h - 1 > 0) at(H, m, 1) += std::pow(2 * h - 1, m);
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= m; ++j)
      if (i - j + 1 > 0)
        for (int g = 1; g <= i - j + 1; ++g) at(H, i, j) /= g;
  long double t;
  int64_t e = 0;
  const TMatrixD Hd(H.begin(), H.end());
  if (static_cast<double>(n) * m / 2 <= 2 * std::log2(static_cast<double>(n) + 1) * m * m) {
    PowerCell(Hd, m, n, k, t, e);
  } else {
    TMatrixD Q;
    Power(Hd, m, n, Q, e);
    t = Q[static_cast<size_t>(k - 1) * m + (k - 1)];
  }
  if (n <= 100000) {
    for (int32_t i = 1; i <= n; ++i) {
      t = t * i / n;
      if (t < 1e-140L) {
        t *= 1e140L;
        e -= 140;
      }
    }
  } else {
    // n!/n^n by Stirling's series, ln(n!/n^n) = ½ ln(2πn) - n + 1/(12n) - 1/(360n³) (the
    // next term is far below the rounding here), its decimal exponent carried in e.
    const long double N = n;
    const long double lg =
        (0.5L * std::log(2 * 3.14159265358979323846264338327950288L * N) + 1 / (12 * N) - 1 / (360 * N * N * N) - N) /
        2.30258509299404568401799145468436421L;
    const long double whole = std::floor(lg);
    t *= std::pow(10.0L, lg - whole);
    e += static_cast<int64_t>(whole);
  }
  const long double below = t * std::pow(10.0L, static_cast<long double>(e));
  return std::clamp(static_cast<double>(1 - below), 0.0, 1.0);
}

double KSQuantile(int32_t n, TSignifLevel level) {
  double D = KolmogSmir1SampleTestStat(n, level);
  if (D < 0) return -1;
  const double alpha = KSAlpha[level];
  double best = D, bestMiss = HUGE_VAL;
  // The multiplicative step D := (1 + v) D first; then secant steps through the last two
  // points, which need a handful of p-values where the multiplicative step alone crept on
  // for dozens (each an exact p-value of a matrix power). A secant step that points the
  // wrong way, or leaves (0, 1), falls back to the multiplicative step.
  double prevD = 0, prevV = 0;
  for (int round = 0; round < 1000; ++round) {
    const double v = KSPValue(n, D) - alpha;
    if (std::fabs(v) < bestMiss) {
      bestMiss = std::fabs(v);
      best = D;
    }
    if (std::fabs(v) <= 1e-4) break;
    double next = D * (1 + v);
    if (round > 0 && v != prevV && D != prevD) {
      const double slope = (v - prevV) / (D - prevD);
      const double secant = D - v / slope;
      if (slope < 0 && secant > 0 && secant < 1) next = secant;
    }
    prevD = D;
    prevV = v;
    D = next;
  }
  return best;
}

double LillieforsPValue(int32_t n, double D) {
  if (n <= 5) return -1;
  if (n > 100) {
    D *= std::pow(n / 100.0, 0.49);
    n = 100;
  }
  const double m = n + 2.78019;
  double z = -7.01256 * D * D * m + 2.99587 * D * std::sqrt(m) - 0.122119 +
             0.97498 / std::sqrt(static_cast<double>(n)) + 1.67997 / n;
  if (z > 0) z = 0;
  return std::exp(z);
}

double LillieforsQuantile(int32_t n, double alpha) {
  const double q = 1 - alpha;
  const double r = n * Qel_math1::Polynomial(LillieforsP1, 6, q) + Qel_math1::Polynomial(LillieforsP2, 6, q);
  if (!(r > 0)) return -1;
  return 1 / std::sqrt(r);
}

}  // namespace Qel_statis
