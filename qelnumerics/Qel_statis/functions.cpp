// Qel_statis: the incomplete gamma and beta functions, the error functions, ln Γ, ln B
// and the binomial coefficients.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "qelnumerics/Qel_statis.h"
#include "qelnumerics/Qel_statis/internal/extended.h"

namespace Qel_statis {

using internal::Extended;

namespace internal {

Extended LnGammaX(Extended x) {
  if (x <= 0) return 0;
  static constexpr Extended c[6] = {76.18009173L,  -86.50532033L,  24.01409822L,
                                    -1.231739516L, 0.00120858003L, -0.00000536382L};
  Extended s = 1;
  for (int j = 0; j < 6; ++j) s += c[j] / (x + j);
  return (x - 0.5L) * std::log(x + 4.5L) - (x + 4.5L) + std::log(2.5066282746310005L * s);
}

namespace {

constexpr Extended ln2pi = 1.8378770664093454835606594728112353L;

// ln(1 + t) - t, without the cancellation of the difference for small t.
Extended Log1pmx(Extended t) {
  if (std::fabs(t) > 0.01L) return std::log1p(t) - t;
  Extended power = t * t, sum = 0;
  for (int k = 2; k <= 14; ++k, power *= -t) sum -= power / k;
  return sum;
}

// The remainder of Stirling's series, ln Γ(z) - ((z - ½) ln z - z + ½ ln 2π), for z >= 10.
Extended StirlingRest(Extended z) {
  static constexpr Extended c[7] = {1.0L / 12,   -1.0L / 360,      1.0L / 1260, -1.0L / 1680,
                                    1.0L / 1188, -691.0L / 360360, 1.0L / 156};
  const Extended w = 1 / (z * z);
  Extended sum = 0;
  for (int k = 6; k >= 0; --k) sum = sum * w + c[k];
  return sum / z;
}

// The series of P(a, x) and the continued fraction of Q(a, x) without the factor
// x^a e^-x / Γ(a). Each stops at a relative change below eps; false when maxRounds did not
// suffice.
bool GammaSeries(Extended x, Extended a, Extended eps, int maxRounds, Extended& sum) {
  Extended term = 1 / a, ap = a;
  sum = term;
  for (int i = 0; i < maxRounds; ++i) {
    ap += 1;
    term *= x / ap;
    sum += term;
    if (std::fabs(term) < std::fabs(sum) * eps) return true;
  }
  return false;
}

bool GammaFraction(Extended x, Extended a, Extended eps, int maxRounds, Extended& g) {
  // The convergents renormalised by fac as they go.
  Extended a0 = 1, a1 = x, b0 = 0, b1 = 1, fac = 1, gOld = 0;
  g = 0;
  for (int n = 1; n <= maxRounds; ++n) {
    const Extended an = n, ana = an - a;
    a0 = (a1 + a0 * ana) * fac;
    b0 = (b1 + b0 * ana) * fac;
    const Extended anf = an * fac;
    a1 = x * a0 + anf * a1;
    b1 = x * b0 + anf * b1;
    if (a1 != 0) {
      fac = 1 / a1;
      g = b1 * fac;
      if (std::fabs((g - gOld) / g) < eps) return true;
      gOld = g;
    }
  }
  return false;
}

// The coefficients of the uniform expansion of Q(a, x) for large a in powers of η (below),
// for small η where their closed forms cancel.
constexpr Extended TemmeC0[12] = {-1.0L / 3,
                                  1.0L / 12,
                                  -2.0L / 135,
                                  1.0L / 864,
                                  1.0L / 2835,
                                  -139.0L / 777600,
                                  1.0L / 25515,
                                  -571.0L / 261273600,
                                  -281.0L / 151559100,
                                  163879.0L / 197522841600,
                                  -5221.0L / 29554024500,
                                  5246819.0L / 782190452736000};
constexpr Extended TemmeC1[10] = {-1.0L / 540,          -1.0L / 288,
                                  1.0L / 378,           -77.0L / 77760,
                                  1.0L / 4860,          -1.0L / 2488320,
                                  -2743.0L / 151559100, 41969.0L / 5486745600,
                                  -11.0L / 6823440,     47207.0L / 10158317568000};

Extended Horner(const Extended* c, int n, Extended x) {
  Extended s = 0;
  for (int k = n - 1; k >= 0; --k) s = s * x + c[k];
  return s;
}

// P(a, x) and Q(a, x) by the uniform asymptotic expansion in 1/a (two terms), with
// λ = x/a and η = sign(λ - 1) √(2 (λ - 1 - ln λ)):
// Q = ½ erfc(η √(a/2)) + e^(-a η²/2) / √(2πa) (c0(η) + c1(η)/a). Its next term is below
// 1e-9 of the result from a = 300 on.
void GammaUniform(Extended x, Extended a, Extended& P, Extended& Q) {
  const Extended mu = (x - a) / a;
  const Extended halfEta2 = -Log1pmx(mu);
  const Extended eta = std::copysign(std::sqrt(2 * halfEta2), mu);
  Extended c0, c1;
  if (std::fabs(eta) < 0.3L) {
    c0 = Horner(TemmeC0, 12, eta);
    c1 = Horner(TemmeC1, 10, eta);
  } else {
    c0 = 1 / mu - 1 / eta;
    c1 = 1 / (eta * eta * eta) - 1 / (mu * mu * mu) - 1 / (mu * mu) - 1 / (12 * mu);
  }
  const Extended r =
      std::exp(-a * halfEta2) / std::sqrt(2 * a * 3.14159265358979323846264338327950288L) * (c0 + c1 / a);
  const Extended z = eta * std::sqrt(a / 2);
  Q = std::erfc(z) / 2 + r;
  P = std::erfc(-z) / 2 - r;
}

// From this a on, the prefactor through ln Γ loses digits: the large logarithms cancel.
constexpr Extended largeGammaA = 1e8L;

}  // namespace

namespace {

void IncompleteGammaPQRaw(Extended x, Extended a, Extended& P, Extended& Q) {
  if (std::isnan(x) || std::isnan(a)) {
    P = Q = NAN;
    return;
  }
  if (x <= 0 || a <= 0) {
    P = 0;
    Q = 1;
    return;
  }
  if (std::isinf(x) || std::isinf(a)) {
    // Whichever is infinite wins: P(∞, x) = 0 for finite x, P(a, ∞) = 1.
    P = std::isinf(a) ? (std::isinf(x) ? NAN : 0) : 1;
    Q = 1 - P;
    return;
  }
  constexpr Extended eps = 1e-8L;
  if (a < largeGammaA) {
    // The series and the continued fraction to a relative change below 1e-8 in at most about
    // 100 rounds; where that is enough, their result stands.
    const Extended f = std::exp(a * std::log(x) - x - LnGammaX(a));
    Extended s;
    if (x < a + 1) {
      if (GammaSeries(x, a, eps, 99, s)) {
        P = f * s;
        Q = 1 - P;
        return;
      }
    } else if (GammaFraction(x, a, eps, 99, s)) {
      Q = f * s;
      P = 1 - Q;
      return;
    }
    if (a < 300) {
      // Small a close to x: more rounds, until the change is far below the tolerance (the
      // series' terms shrink slowly here, and the sum still grows by many times the last).
      if (x < a + 1) {
        GammaSeries(x, a, 1e-15L, 1000000, s);
        P = f * s;
        Q = 1 - P;
      } else {
        GammaFraction(x, a, 1e-15L, 1000000, s);
        Q = f * s;
        P = 1 - Q;
      }
      return;
    }
  }
  GammaUniform(x, a, P, Q);
}

}  // namespace

void IncompleteGammaPQ(Extended x, Extended a, Extended& P, Extended& Q) {
  IncompleteGammaPQRaw(x, a, P, Q);
  // A prefactor through ln Γ may carry a relative error of 1e-11 or so; where P or Q is 1
  // within that (the least positive a and x), it would leave [0, 1].
  if (!std::isnan(P)) {
    P = std::clamp<Extended>(P, 0, 1);
    Q = std::clamp<Extended>(Q, 0, 1);
  }
}

Extended IncompleteGammaX(Extended x, Extended a) {
  Extended P, Q;
  IncompleteGammaPQ(x, a, P, Q);
  return P;
}

}  // namespace internal

namespace {

// The continued fraction of the incomplete beta function, its convergents renormalised at
// every round, to a relative change below eps; false when maxRounds did not suffice.
bool BetaFraction(Extended x, Extended a, Extended b, Extended eps, int maxRounds, Extended& az) {
  Extended am = 1, bm = 1;
  az = 1;
  Extended bz = 1 - (a + b) * x / (a + 1);
  for (int m = 1; m <= maxRounds; ++m) {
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
    if (std::fabs(az - old) < eps * std::fabs(az)) return true;
  }
  return false;
}

// ln B(a, b) where at most one parameter reaches 10. With one of them large, ln Γ(a + b) -
// ln Γ(big) is taken from Stirling's series as (big - ½) ln(1 + small/big) + small ln(a + b)
// - small + rest(a + b) - rest(big): the two logarithms of Γ are as large as the parameter,
// and their difference from lgamma keeps only the digits that their last bits leave.
Extended LnBetaMixed(Extended a, Extended b) {
  const Extended big = std::max(a, b), small = std::min(a, b);
  if (big < 10) return std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b);
  const Extended s = a + b;
  const Extended rise = (big - 0.5L) * std::log1p(small / big) + small * std::log(s) - small +
                        internal::StirlingRest(s) - internal::StirlingRest(big);
  return std::lgamma(small) - rise;
}

// ln(x^a y^b / B(a, b)) with y = 1 - x, each of x and y given to its own relative
// accuracy (the one next to 1 is formed from the other, whose small part it would lose: its
// logarithm is taken through log1p of the other). With both parameters large, Stirling's
// series lets the large logarithms cancel exactly (p = a / (a + b), q = 1 - p):
// a ln(x/p) + b ln(y/q) + ½ ln(ab / (a + b)) - ½ ln 2π - rest(a) - rest(b) + rest(a + b).
Extended LnBetaFactor(Extended x, Extended y, Extended a, Extended b) {
  const Extended lnx = x > 0.5L ? std::log1p(-y) : std::log(x);
  const Extended lny = y > 0.5L ? std::log1p(-x) : std::log(y);
  if (a >= 10 && b >= 10) {
    const Extended s = a + b, p = a / s, q = b / s;
    // x - p, from the side that is not next to 1.
    const Extended xp = x > 0.5L ? q - y : x - p;
    // ln(1 + t) - t with 1 + t = x/p (and y/q): through log1p near 1, through the
    // logarithms themselves far below it, where 1 + t formed from t would keep few digits.
    const Extended tA = xp / p, tB = -xp / q;
    const Extended lA = tA > -0.5L ? internal::Log1pmx(tA) : lnx - std::log(p) - tA;
    const Extended lB = tB > -0.5L ? internal::Log1pmx(tB) : lny - std::log(q) - tB;
    return a * lA + b * lB + (std::log(a * (b / s)) - internal::ln2pi) / 2 - internal::StirlingRest(a) -
           internal::StirlingRest(b) + internal::StirlingRest(s);
  }
  return a * lnx + b * lny - LnBetaMixed(a, b);
}

// ln of the largest value of t -> u^a (1 - u)^b / B(a, b), u = 1/(1 + e^-t), reached at
// u = p = a/(a + b).
Extended LnBetaPeak(Extended a, Extended b) {
  const Extended s = a + b;
  if (a >= 10 && b >= 10) {
    return (std::log(a * (b / s)) - internal::ln2pi) / 2 - internal::StirlingRest(a) - internal::StirlingRest(b) +
           internal::StirlingRest(s);
  }
  // ln(a/s) = -ln(1 + b/a): a/s next to 1 would lose the small part that a large a multiplies.
  return -a * std::log1p(b / a) - b * std::log1p(a / b) - LnBetaMixed(a, b);
}

// e^d - 1 - d without the cancellation for small d.
Extended Expm1mx(Extended d) {
  if (std::fabs(d) > 0.5L) return std::expm1(d) - d;
  Extended term = d * d / 2, sum = 0;
  for (int k = 3; k < 40 && std::fabs(term) > 1e-22L * std::fabs(sum); ++k) {
    sum += term;
    term *= d / k;
  }
  return sum + term;
}

// The density of t = ln(u/(1 - u)) for u of the beta distribution, u^a (1 - u)^b / B(a, b),
// is log-concave for every a, b > 0, its peak at t* = ln(a/b). phi(d) is its logarithm at
// t* + d less that at the peak, -(a + b) [ln(1 + w) - w + p (e^d - 1 - d)] with p = a/(a + b)
// and w = p (e^d - 1), whose two parts cancel little with p <= ½ (the density is the same
// under t -> -t with a and b exchanged).
struct TBetaLogit {
  Extended a, b, s, p;
  bool mirrored;  // p > ½: evaluated as the mirror image

  TBetaLogit(Extended A, Extended B) : a(A), b(B), s(A + B), mirrored(A > B) { p = mirrored ? b / s : a / s; }
  Extended Phi(Extended d) const {
    if (mirrored) d = -d;
    const Extended em1 = std::expm1(d), w = p * em1;
    return -s * (internal::Log1pmx(w) + p * Expm1mx(d));
  }
};

// 15-point Gauss-Kronrod rule with its embedded 7-point Gauss rule.
constexpr Extended GKNode[8] = {0.991455371120812639206854697526329L, 0.949107912342758524526189684047851L,
                                0.864864423359769072789712788640926L, 0.741531185599394439863864773280788L,
                                0.586087235467691130294144845693013L, 0.405845151377397166906606412076961L,
                                0.207784955007898467600689403773245L, 0.0L};
constexpr Extended GKWeight[8] = {0.022935322010529224963732008058970L, 0.063092092629978553290700663189204L,
                                  0.104790010322250183839876322541518L, 0.140653259715525918745189590510238L,
                                  0.169004726639267902826583426598550L, 0.190350578064785409913256402421014L,
                                  0.204432940075298892414161999234649L, 0.209482141084727828012999174891714L};
constexpr Extended GaussWeight[4] = {0.129484966168869693270611432679082L, 0.279705391489276667901467771423780L,
                                     0.381830050505118944950369775488975L, 0.417959183673469387755102040816327L};

// ∫ f over [lo, hi] by adaptive bisection until each piece's Kronrod and Gauss sums agree
// within tol (absolute), at most maxDepth halvings deep and pieces while budget lasts.
template <class F>
Extended AdaptiveGK(const F& f, Extended lo, Extended hi, Extended tol, int maxDepth, int& budget) {
  --budget;
  const Extended c = (lo + hi) / 2, h = (hi - lo) / 2;
  Extended kronrod = GKWeight[7] * f(c), gauss = GaussWeight[3] * f(c);
  for (int i = 0; i < 7; ++i) {
    const Extended sum = f(c - h * GKNode[i]) + f(c + h * GKNode[i]);
    kronrod += GKWeight[i] * sum;
    if (i % 2 == 1) gauss += GaussWeight[i / 2] * sum;
  }
  kronrod *= h;
  gauss *= h;
  if (maxDepth == 0 || budget <= 0 || std::fabs(kronrod - gauss) <= tol) return kronrod;
  return AdaptiveGK(f, lo, c, tol / 2, maxDepth - 1, budget) + AdaptiveGK(f, c, hi, tol / 2, maxDepth - 1, budget);
}

// ∫ from -∞ to T of the logit density of the beta distribution, for T at or below its peak:
// in y = T - t the integrand e^(phi(T - y) - phi(T)) falls from 1 at least as fast as
// e^(-phi'(T) y) (log-concavity), so it is cut where it has dropped below e^-64 and the rest
// goes to an adaptive Gauss-Kronrod rule.
Extended BetaLowerTailByQuadrature(Extended a, Extended b, Extended T) {
  const TBetaLogit dens(a, b);
  const Extended tPeak = std::log(a) - std::log(b), dT = T - tPeak;
  const Extended phiT = dens.Phi(dT);
  const Extended lnScale = LnBetaPeak(a, b) + phiT;
  if (lnScale < -11400) return 0;  // below the least extended value, whatever the integral
  auto f = [&](Extended y) { return std::exp(dens.Phi(dT - y) - phiT); };
  // A first width from the slope and the curvature at T, doubled until the cut is reached.
  const Extended u = 1 / (1 + std::exp(-T));
  const Extended slope = std::fabs(a - dens.s * u), curv = dens.s * u * (1 - u);
  Extended width = 1 / (slope + std::sqrt(curv));
  if (!(width > 0) || std::isinf(width)) width = 1;
  for (int i = 0; i < 4000 && dens.Phi(dT - width) - phiT > -64; ++i) width *= 2;
  // The integral is at least the piece next to T where the integrand stays above e^-1.
  Extended inner = width;
  while (inner > 0 && dens.Phi(dT - inner) - phiT < -1) inner /= 2;
  // The integrand is exact to about 1e-19 of |phi(T)|, which bounds what the rule can reach.
  const Extended rel = std::max(1e-14L, 1e-18L * std::fabs(phiT));
  int budget = 2000;
  const Extended integral = AdaptiveGK(f, 0, width, rel * std::max<Extended>(inner, 1e-4000L) / 4, 40, budget);
  return std::exp(lnScale) * integral;
}

// I_x(a, b) and its complement by the quadrature above, each side of the peak computing its
// own tail.
void IncompleteBetaByQuadrature(Extended x, Extended a, Extended b, Extended& I, Extended& J) {
  const Extended T = std::log(x) - std::log1p(-x);
  if (T <= std::log(a) - std::log(b)) {
    I = BetaLowerTailByQuadrature(a, b, T);
    J = 1 - I;
  } else {
    J = BetaLowerTailByQuadrature(b, a, -T);
    I = 1 - J;
  }
}

Extended LnBinomX(int32_t n, int32_t k) {
  return internal::LnGammaX(Extended(n) + 1) - internal::LnGammaX(Extended(k) + 1) -
         internal::LnGammaX(Extended(n) - k + 1);
}

}  // namespace

double IncompleteGamma(double x, double a) { return static_cast<double>(internal::IncompleteGammaX(x, a)); }

double Erf(double x) {
  const Extended g = internal::IncompleteGammaX(Extended(x) * x, 0.5L);
  return static_cast<double>(x < 0 ? -g : g);
}

double ErfApprox(double x) {
  const Extended z = std::fabs(Extended(x));
  const Extended t = 1 / (1 + 0.5L * z);
  Extended e =
      t *
      std::exp(
          -z * z - 1.26551223L +
          t * (1.00002368L +
               t * (0.37409196L +
                    t * (0.09678418L +
                         t * (-0.18628806L +
                              t * (0.27886807L +
                                   t * (-1.13520398L + t * (1.48851587L + t * (-0.82215223L + t * 0.17087277L)))))))));
  if (x < 0) e = 2 - e;
  return static_cast<double>(1 - e);
}

double LnGamma(double x) { return static_cast<double>(internal::LnGammaX(x)); }

double LnBeta(double a, double b) {
  if (a < 0 || b < 0) return 0;
  return static_cast<double>(internal::LnGammaX(a) + internal::LnGammaX(b) - internal::LnGammaX(Extended(a) + b));
}

namespace internal {

namespace {

void IncompleteBetaIJRaw(Extended x, Extended a, Extended b, Extended& I, Extended& J) {
  if (std::isnan(x) || !(a > 0) || !(b > 0) || std::isinf(a) || std::isinf(b)) {
    I = J = NAN;
    return;
  }
  if (x <= 0 || x >= 1) {
    I = x <= 0 ? 0 : 1;
    J = 1 - I;
    return;
  }
  // The fraction converges fast below the mean of the distribution; above it the symmetry
  // I_x(a, b) = 1 - I_{1-x}(b, a) takes over.
  const bool lower = x < (a + 1) / (a + b + 2);
  const Extended xs = lower ? x : 1 - x, as = lower ? a : b, bs = lower ? b : a;
  Extended cf, tail;
  // Below this total the prefactor through ln Γ keeps its digits.
  constexpr Extended largeAB = 1e8L;
  if (a + b < largeAB && BetaFraction(xs, as, bs, 1e-8L, 100, cf)) {
    // Where the fraction settles within the usual 100 rounds, its result stands, unless
    // the other side, 1 - tail, is small: the tail's relative error of about 1e-9 then
    // grows by tail/(1 - tail) in it (a parameter far below 1 puts most of the mass in the
    // other tail), and the fraction runs on below.
    tail = std::exp(LnGammaX(a + b) - LnGammaX(a) - LnGammaX(b) + a * std::log(x) + b * std::log(1 - x)) * cf / as;
    if (tail <= 0.95L) {
      I = lower ? tail : 1 - tail;
      J = lower ? 1 - tail : tail;
      return;
    }
  }
  if (BetaFraction(xs, as, bs, 1e-15L, 5000, cf)) {
    // Large parameters near the mean: the fraction needs rounds of the order of √(a + b).
    // It runs until its change is far below the tolerance, which also bounds what is
    // left of its tail.
    tail = std::exp(LnBetaFactor(xs, lower ? 1 - x : x, as, bs)) * cf / as;
  } else {
    // Beyond that the rounds would take milliseconds to seconds: the integral of the
    // density instead.
    IncompleteBetaByQuadrature(x, a, b, I, J);
    return;
  }
  I = lower ? tail : 1 - tail;
  J = lower ? 1 - tail : tail;
}

}  // namespace

void IncompleteBetaIJ(Extended x, Extended a, Extended b, Extended& I, Extended& J) {
  IncompleteBetaIJRaw(x, a, b, I, J);
  // A prefactor through ln Γ may carry a relative error of 1e-11 or so; where I or J is 1
  // within that (the least positive x and a), it would leave [0, 1].
  if (!std::isnan(I)) {
    I = std::clamp<Extended>(I, 0, 1);
    J = std::clamp<Extended>(J, 0, 1);
  }
}

}  // namespace internal

double IncompleteBeta(double x, double a, double b) {
  if (x < 0) return 0;
  if (x > 1) return 1;
  Extended I, J;
  internal::IncompleteBetaIJ(x, a, b, I, J);
  return static_cast<double>(I);
}

int32_t BinomCoeff(int32_t n, int32_t k) {
  if (n < 0 || k < 0 || k > n) return 0;
  // In integers: exp of the logarithms rounds away the last digits of large coefficients.
  // Every partial product C(n - k + i, i) is a whole number below the next, so the loop
  // stops as soon as one leaves the Integer range (C(n, i) only grows up to i = n/2).
  const int64_t kk = std::min<int64_t>(k, int64_t{n} - k);
  uint64_t c = 1;
  for (int64_t i = 1; i <= kk; ++i) {
    c = c * static_cast<uint64_t>(int64_t{n} - kk + i) / static_cast<uint64_t>(i);
    if (c > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(c);
}

double LnBinomCoeff(int32_t n, int32_t k) {
  if (n < 0 || k < 0 || k > n) return -1;
  return static_cast<double>(LnBinomX(n, k));
}

}  // namespace Qel_statis
