// TCurveFit beside GSL on the same data: a polynomial of degree 5 fitted to 1e6 pairs by
// CalcPolyFit (design matrix and singular value decomposition) against GSL's
// gsl_multifit_linear, timed two ways with the same work on both sides:
// - EnterAndFit: from the pairs in memory to the coefficients: our side enters the pairs
//   (EnterStatValue) into a fresh TCurveFit and fits; GSL's side allocates and fills its
//   design matrix and fits;
// - Fit: the fit alone, the data entered before timing on both sides (our pairs entered
//   once, GSL's design matrix, vector and workspace made once).
// The entry of 1e6 pairs alone is timed as well. Both fits first check that the sides give
// the same coefficients (to 1e-9 of the largest) and the same r².
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "qelnumerics/Qel_math2.h"

#ifdef QEL_HAVE_GSL
#include <gsl/gsl_multifit.h>
#include <gsl/gsl_statistics_double.h>
#endif

namespace {

using Qel_math2::TCurveFit;

constexpr int Points = 1000000;
constexpr int Order = 5;

struct TData {
  std::vector<double> x, y;
};

// x uniform on [-1, 1], y a quintic with a deterministic scatter.
const TData& Data() {
  static const TData d = [] {
    TData t;
    uint64_t s = 88172645463325252ull;
    for (int i = 0; i < Points; ++i) {
      s ^= s << 13;
      s ^= s >> 7;
      s ^= s << 17;
      const double x = -1 + 2 * static_cast<double>(s >> 11) / 9007199254740992.0;
      const double noise = static_cast<double>((s >> 3) % 1000) / 1000.0 - 0.5;
      t.x.push_back(x);
      t.y.push_back(1 - 2 * x + 0.5 * x * x + 3 * x * x * x - x * x * x * x + 0.25 * std::pow(x, 5) + 0.1 * noise);
    }
    return t;
  }();
  return d;
}

TCurveFit& Filled() {
  static TCurveFit* const f = [] {
    auto* fit = new TCurveFit;  // kept for the whole run
    const TData& d = Data();
    for (int i = 0; i < Points; ++i) fit->EnterStatValue(d.x[i], d.y[i]);
    return fit;
  }();
  return *f;
}

bool QelFit(std::vector<double>& c, double& r2) {
  bool nearSingular;
  return Filled().CalcPolyFit(Order, c, r2, nearSingular);
}

#ifdef QEL_HAVE_GSL
// GSL's design matrix, vector and workspace for the data.
struct TGslProblem {
  gsl_matrix* X = gsl_matrix_alloc(Points, Order + 1);
  gsl_vector* y = gsl_vector_alloc(Points);
  gsl_vector* b = gsl_vector_alloc(Order + 1);
  gsl_matrix* cov = gsl_matrix_alloc(Order + 1, Order + 1);
  gsl_multifit_linear_workspace* w = gsl_multifit_linear_alloc(Points, Order + 1);

  TGslProblem() {
    const TData& d = Data();
    for (int i = 0; i < Points; ++i) {
      double p = 1;
      for (int k = 0; k <= Order; ++k) {
        gsl_matrix_set(X, i, k, p);
        p *= d.x[i];
      }
      gsl_vector_set(y, i, d.y[i]);
    }
  }
  ~TGslProblem() {
    gsl_multifit_linear_free(w);
    gsl_matrix_free(cov);
    gsl_vector_free(b);
    gsl_vector_free(y);
    gsl_matrix_free(X);
  }
  TGslProblem(const TGslProblem&) = delete;
  TGslProblem& operator=(const TGslProblem&) = delete;

  bool Fit(std::vector<double>& c, double& r2) const {
    double chisq;
    const int status = gsl_multifit_linear(X, y, b, cov, &chisq, w);
    c.resize(Order + 1);
    for (int k = 0; k <= Order; ++k) c[k] = gsl_vector_get(b, k);
    r2 = 1 - chisq / gsl_stats_tss(Data().y.data(), 1, Points);
    return status == 0;
  }
};

const TGslProblem& Prepared() {
  static const TGslProblem* const p = new TGslProblem;  // kept for the whole run
  return *p;
}

bool GslFit(std::vector<double>& c, double& r2) { return TGslProblem().Fit(c, r2); }

// Both sides agree before either is timed.
bool Agree() {
  static const bool ok = [] {
    std::vector<double> a, b;
    double ra, rb;
    if (!QelFit(a, ra) || !GslFit(b, rb)) return false;
    double largest = 0;
    for (double v : b) largest = std::max(largest, std::fabs(v));
    for (int k = 0; k <= Order; ++k)
      if (std::fabs(a[k] - b[k]) > 1e-9 * largest) return false;
    return std::fabs(ra - rb) < 1e-9;
  }();
  return ok;
}
#endif

bool CheckAgreement(benchmark::State& state) {
#ifdef QEL_HAVE_GSL
  if (!Agree()) {
    state.SkipWithError("TCurveFit and GSL disagree");
    return false;
  }
#endif
  (void)state;
  return true;
}

void BM_Qel_EnterAndFit(benchmark::State& state) {
  if (!CheckAgreement(state)) return;
  const TData& d = Data();
  std::vector<double> c;
  double r2;
  bool nearSingular;
  for (auto _ : state) {
    TCurveFit fit;
    for (int i = 0; i < Points; ++i) fit.EnterStatValue(d.x[i], d.y[i]);
    fit.CalcPolyFit(Order, c, r2, nearSingular);
    benchmark::DoNotOptimize(c.data());
  }
}
BENCHMARK(BM_Qel_EnterAndFit)->Unit(benchmark::kMillisecond);

void BM_Qel_Fit(benchmark::State& state) {
  if (!CheckAgreement(state)) return;
  std::vector<double> c;
  double r2;
  for (auto _ : state) {
    QelFit(c, r2);
    benchmark::DoNotOptimize(c.data());
  }
}
BENCHMARK(BM_Qel_Fit)->Unit(benchmark::kMillisecond);

#ifdef QEL_HAVE_GSL
void BM_Gsl_EnterAndFit(benchmark::State& state) {
  if (!CheckAgreement(state)) return;
  std::vector<double> c;
  double r2;
  for (auto _ : state) {
    GslFit(c, r2);
    benchmark::DoNotOptimize(c.data());
  }
}
BENCHMARK(BM_Gsl_EnterAndFit)->Unit(benchmark::kMillisecond);

void BM_Gsl_Fit(benchmark::State& state) {
  if (!CheckAgreement(state)) return;
  const TGslProblem& p = Prepared();
  std::vector<double> c;
  double r2;
  for (auto _ : state) {
    p.Fit(c, r2);
    benchmark::DoNotOptimize(c.data());
  }
}
BENCHMARK(BM_Gsl_Fit)->Unit(benchmark::kMillisecond);
#endif

void BM_Qel_EnterStatValue(benchmark::State& state) {
  const TData& d = Data();
  for (auto _ : state) {
    TCurveFit fit;
    for (int i = 0; i < Points; ++i) fit.EnterStatValue(d.x[i], d.y[i]);
    benchmark::DoNotOptimize(fit.NumData());
  }
}
BENCHMARK(BM_Qel_EnterStatValue)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
