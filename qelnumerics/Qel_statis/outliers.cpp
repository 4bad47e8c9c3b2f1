// Qel_statis: Dean and Dixon's and Grubbs' outlier tests.
#include <algorithm>
#include <cmath>
#include <vector>

#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_statis.h"
#include "qelnumerics/Qel_statis/internal/tables.h"
#include "qelnumerics/Qel_vector.h"

namespace Qel_statis {

namespace {

// Accepts only the levels from Dot001 to Dot500, which are also the column indexes of the Dixon
// table.
bool ValidLevel(TSignifLevelEx level) { return level >= Dot001 && level <= Dot500; }

// A zero spread gives ratio 0 instead of a division by zero, so a sample whose compared values are
// all equal never shows an outlier.
double Ratio(double num, double den) { return den == 0 ? 0 : num / den; }

// The t whose lower-tail probability under Student's t distribution with df degrees of
// freedom is p. The two-sided tail 2(1 - p) of |t| is I_x(df/2, ½) with x = df/(df + t²),
// which falls as x falls: x is found by bisection (at most 200 halvings), then t from x.
// 0 for df <= 0 or p outside (0, 1).
double StudentTQuantile(double p, int32_t df) {
  if (df <= 0 || !(p > 0 && p < 1)) return 0;
  if (p == 0.5) return 0;
  // The t distribution is symmetric, so only the two-sided tail is searched; for example, p =
  // 0.975 gives tail 0.05, and the sign is set at the end.
  const double tail = 2 * (p > 0.5 ? 1 - p : p);
  const double a = df / 2.0;
  double lo = 0, hi = 1;
  for (int i = 0; i < 200 && hi - lo > 1e-17 * hi; ++i) {
    const double x = (lo + hi) / 2;
    if (IncompleteBeta(x, a, 0.5) > tail)
      hi = x;
    else
      lo = x;
  }
  const double x = (lo + hi) / 2;
  // Solves x = df/(df + t²) for t.
  const double t = std::sqrt(df * (1 - x) / x);
  return p > 0.5 ? t : -t;
}

bool AllFinite(const std::vector<double>& v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

}  // namespace

double DeanDixonCriticalValues(int32_t n, TSignifLevelEx level) {
  if (n < 3 || n > 100 || !ValidLevel(level)) return -1;
  return internal::DeanDixonTable[n - 3][level];
}

// Sorts a copy of the data, computes the low-end and high-end ratios for the size class of n, and
// keeps the larger one. If it exceeds the critical value, returns the 1-based position of the
// suspect in the caller's unsorted order; otherwise returns 0.
int32_t DeanDixonTest(const Qel_vector::TVector* data, TSignifLevelEx level, double& ratio) {
  ratio = 0;
  const int32_t n = data ? data->NrOfElem() : 0;
  if (n < 3) throw EQELStatisError("DeanDixonTest: number of data points is too low");
  if (n > 100) throw EQELStatisError("DeanDixonTest: number of data points is too high");
  std::vector<double> s(static_cast<size_t>(n));
  for (int32_t i = 1; i <= n; ++i) s[static_cast<size_t>(i - 1)] = data->Elem(i);
  if (!AllFinite(s)) throw EQELStatisError("DeanDixonTest: data contain a value that is not a finite number");
  Qel_math1::SortArray(s, true);
  // x(i) 1-based, as the ratios are written.
  auto x = [&](int32_t i) { return s[static_cast<size_t>(i - 1)]; };
  double low, high;
  // For n = 5 and data 1, 2, 3, 4, 10: high = (10 - 4)/(10 - 1) = 0.667 and low = (2 - 1)/9 =
  // 0.111, so 10 is the candidate.
  if (n <= 7) {
    low = Ratio(x(2) - x(1), x(n) - x(1));
    high = Ratio(x(n) - x(n - 1), x(n) - x(1));
  } else if (n <= 10) {
    low = Ratio(x(2) - x(1), x(n - 1) - x(1));
    high = Ratio(x(n) - x(n - 1), x(n) - x(2));
  } else if (n <= 13) {
    low = Ratio(x(3) - x(1), x(n - 1) - x(1));
    high = Ratio(x(n) - x(n - 2), x(n) - x(2));
  } else {
    low = Ratio(x(3) - x(1), x(n - 2) - x(1));
    high = Ratio(x(n) - x(n - 2), x(n) - x(3));
  }
  // A tie between the two ratios picks the smallest value.
  const double candidate = high > low ? x(n) : x(1);
  ratio = high > low ? high : low;
  if (!(ratio > DeanDixonCriticalValues(n, level))) return 0;
  // With repeated values, the first element equal to the candidate is reported.
  for (int32_t i = 1; i <= n; ++i)
    if (data->Elem(i) == candidate) return i;
  return 0;
}

double GrubbsCriticalValues(int32_t n, double alpha, bool TwoSided) {
  if (!(alpha > 0 && alpha < 1)) return -1;
  // The level is split over the n points and the two tails; for example, n = 10 with alpha = 0.05
  // two-sided gives p = 0.9975 with 8 degrees of freedom.
  const double p = 1 - alpha / ((TwoSided ? 2.0 : 1.0) * n);
  const double t = StudentTQuantile(p, n - 2);
  // The quantile above returns 0 for df <= 0, so n <= 2 still ends here with -1.
  if (n <= 2) return -1;
  return (n - 1) / std::sqrt(static_cast<double>(n)) * std::sqrt(t * t / (n - 2 + t * t));
}

int32_t GrubbsTest(const Qel_vector::TVector* data, double alpha, double& G) {
  G = 0;
  if (!(alpha > 0 && alpha < 1)) throw EQELStatisError("GrubbsTest: invalid level of significance");
  const int32_t n = data ? data->NrOfElem() : 0;
  if (n <= 3) throw EQELStatisError("GrubbsTest: number of data points is too low");
  for (int32_t i = 1; i <= n; ++i)
    if (!std::isfinite(data->Elem(i)))
      throw EQELStatisError("GrubbsTest: data contain a value that is not a finite number");
  double mean, var;
  data->MeanVar(1, n, mean, var);
  const double s = std::sqrt(var);
  // Constant data give s = 0, and the result is then G = 0 with no outlier.
  if (!(s > 0)) return 0;
  int32_t pos = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const double g = std::fabs(data->Elem(i) - mean) / s;
    // The strict comparison keeps the first of several equally distant points.
    if (g > G) {
      G = g;
      pos = i;
    }
  }
  return G > GrubbsCriticalValues(n, alpha, true) ? pos : 0;
}

}  // namespace Qel_statis
