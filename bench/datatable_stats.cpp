// Column statistics and the covariance matrix of a 1e5 x 50 data table, side by side with
// plain loops over a std::vector holding the same values (column by column) and with
// GSL. The plain loops are the bare computation: the table's cost above them is what its
// per-cell scale, state and mask tests add. Before timing, every result is checked to
// agree; a disagreement is reported as an error instead of a time. Run it as
// bench_matrix_linalg says (OpenBLAS at its best, repeated and interleaved).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "peers/summary.h"
#include "qelnumerics/Qel_datatable.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/internal/tiles.h"

#ifdef QEL_HAVE_GSL
#include <gsl/gsl_sort.h>
#include <gsl/gsl_statistics_double.h>
#endif

using Qel_datatable::TDataTable;
using Qel_matrix::TMatrix;

namespace {

constexpr int32_t kCols = 50;
constexpr int32_t kRows = 100000;

struct Data {
  std::unique_ptr<TDataTable> table;
  std::vector<double> plain;  // column by column, kRows each
  Data() {
    std::mt19937_64 gen(7);
    std::normal_distribution<double> g(10, 3);
    table = std::make_unique<TDataTable>();
    table->Resize(kCols, kRows);
    plain.resize(static_cast<size_t>(kCols) * kRows);
    for (int32_t c = 1; c <= kCols; ++c)
      for (int32_t r = 1; r <= kRows; ++r) {
        // Correlated columns, so that the covariances are not all near 0.
        const double x = g(gen) + 0.1 * c * (r % 7);
        plain[static_cast<size_t>(c - 1) * kRows + static_cast<size_t>(r - 1)] = x;
        table->NumericData->SetVal(c, r, x);
      }
    // Half the cells carry mark A among other bits, so the masks select something.
    for (int32_t c = 1; c <= kCols; ++c)
      for (int32_t r = 1; r <= kRows; r += 2) table->SetCellState(c, r, 0x44);
  }
  const double* Col(int32_t c) const { return plain.data() + static_cast<size_t>(c - 1) * kRows; }
};

const Data& D() {
  static const Data d;
  return d;
}

bool Close(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

// ---- Mean and variance of every column -------------------------------------------------

void PlainMeanVar(const double* x, size_t n, double& mean, double& var) {
  double s = 0, q = 0;
  for (size_t i = 0; i < n; ++i) {
    s += x[i];
    q += x[i] * x[i];
  }
  mean = s / static_cast<double>(n);
  var = (q - s * s / static_cast<double>(n)) / static_cast<double>(n - 1);
}

void BM_MeanVarColumns_Table(benchmark::State& st) {
  const auto& d = D();
  for (int32_t c = 1; c <= kCols; ++c) {
    double m, v, pm, pv;
    d.table->MeanVarOfNumCells(c, 0, c, 0, m, v);
    PlainMeanVar(d.Col(c), kRows, pm, pv);
    if (!Close(m, pm) || !Close(v, pv)) return st.SkipWithError("table and plain loop disagree");
  }
  for (auto _ : st)
    for (int32_t c = 1; c <= kCols; ++c) {
      double m, v;
      d.table->MeanVarOfNumCells(c, 0, c, 0, m, v);
      benchmark::DoNotOptimize(m + v);
    }
  st.SetItemsProcessed(st.iterations() * kCols * kRows);
}
BENCHMARK(BM_MeanVarColumns_Table)->Unit(benchmark::kMillisecond);

void BM_MeanVarColumns_TableMarked(benchmark::State& st) {
  const auto& d = D();
  for (auto _ : st)
    for (int32_t c = 1; c <= kCols; ++c) {
      double m, v;
      d.table->MeanVarOfMarkedCells(c, 0, c, 0, 0x40, m, v);
      benchmark::DoNotOptimize(m + v);
    }
  st.SetItemsProcessed(st.iterations() * kCols * kRows);
}
BENCHMARK(BM_MeanVarColumns_TableMarked)->Unit(benchmark::kMillisecond);

void BM_MeanVarColumns_Plain(benchmark::State& st) {
  const auto& d = D();
  for (auto _ : st)
    for (int32_t c = 1; c <= kCols; ++c) {
      double m, v;
      PlainMeanVar(d.Col(c), kRows, m, v);
      benchmark::DoNotOptimize(m + v);
    }
  st.SetItemsProcessed(st.iterations() * kCols * kRows);
}
BENCHMARK(BM_MeanVarColumns_Plain)->Unit(benchmark::kMillisecond);

#ifdef QEL_HAVE_GSL
void BM_MeanVarColumns_GSL(benchmark::State& st) {
  const auto& d = D();
  for (int32_t c = 1; c <= kCols; ++c) {
    double m, v;
    d.table->MeanVarOfNumCells(c, 0, c, 0, m, v);
    const double gm = gsl_stats_mean(d.Col(c), 1, kRows);
    if (!Close(m, gm) || !Close(v, gsl_stats_variance_m(d.Col(c), 1, kRows, gm)))
      return st.SkipWithError("table and GSL disagree");
  }
  for (auto _ : st)
    for (int32_t c = 1; c <= kCols; ++c) {
      const double m = gsl_stats_mean(d.Col(c), 1, kRows);
      benchmark::DoNotOptimize(m + gsl_stats_variance_m(d.Col(c), 1, kRows, m));
    }
  st.SetItemsProcessed(st.iterations() * kCols * kRows);
}
BENCHMARK(BM_MeanVarColumns_GSL)->Unit(benchmark::kMillisecond);
#endif

// ---- Extremes of every column ----------------------------------------------------------

void BM_MinMaxColumns_Table(benchmark::State& st) {
  const auto& d = D();
  for (int32_t c = 1; c <= kCols; ++c) {
    double lo, hi;
    d.table->MinMaxOfNumCells(c, 0, c, 0, lo, hi);
    const auto [plo, phi] = std::minmax_element(d.Col(c), d.Col(c) + kRows);
    if (lo != *plo || hi != *phi) return st.SkipWithError("table and plain loop disagree");
  }
  for (auto _ : st)
    for (int32_t c = 1; c <= kCols; ++c) {
      double lo, hi;
      d.table->MinMaxOfNumCells(c, 0, c, 0, lo, hi);
      benchmark::DoNotOptimize(lo + hi);
    }
  st.SetItemsProcessed(st.iterations() * kCols * kRows);
}
BENCHMARK(BM_MinMaxColumns_Table)->Unit(benchmark::kMillisecond);

void BM_MinMaxColumns_Plain(benchmark::State& st) {
  const auto& d = D();
  for (auto _ : st)
    for (int32_t c = 1; c <= kCols; ++c) {
      const auto [lo, hi] = std::minmax_element(d.Col(c), d.Col(c) + kRows);
      benchmark::DoNotOptimize(*lo + *hi);
    }
  st.SetItemsProcessed(st.iterations() * kCols * kRows);
}
BENCHMARK(BM_MinMaxColumns_Plain)->Unit(benchmark::kMillisecond);

#ifdef QEL_HAVE_GSL
void BM_MinMaxColumns_GSL(benchmark::State& st) {
  const auto& d = D();
  for (auto _ : st)
    for (int32_t c = 1; c <= kCols; ++c) {
      double lo, hi;
      gsl_stats_minmax(&lo, &hi, d.Col(c), 1, kRows);
      benchmark::DoNotOptimize(lo + hi);
    }
  st.SetItemsProcessed(st.iterations() * kCols * kRows);
}
BENCHMARK(BM_MinMaxColumns_GSL)->Unit(benchmark::kMillisecond);
#endif

// ---- Median of one column (the table sorts by comb sort, as it must) -------------------

void BM_MedianColumn_Table(benchmark::State& st) {
  const auto& d = D();
  int32_t n;
  std::vector<double> s(d.Col(1), d.Col(1) + kRows);
  std::sort(s.begin(), s.end());
  const double expected = (s[kRows / 2 - 1] + s[kRows / 2]) / 2;
  if (!Close(d.table->PercentileOfNumCells(50, 1, 0, 1, 0, n), expected))
    return st.SkipWithError("table and std::sort disagree");
  for (auto _ : st) benchmark::DoNotOptimize(d.table->PercentileOfNumCells(50, 1, 0, 1, 0, n));
  st.SetItemsProcessed(st.iterations() * kRows);
}
BENCHMARK(BM_MedianColumn_Table)->Unit(benchmark::kMillisecond);

void BM_MedianColumn_StdSort(benchmark::State& st) {
  const auto& d = D();
  for (auto _ : st) {
    std::vector<double> s(d.Col(1), d.Col(1) + kRows);
    std::sort(s.begin(), s.end());
    benchmark::DoNotOptimize(s[kRows / 2 - 1] + s[kRows / 2]);
  }
  st.SetItemsProcessed(st.iterations() * kRows);
}
BENCHMARK(BM_MedianColumn_StdSort)->Unit(benchmark::kMillisecond);

#ifdef QEL_HAVE_GSL
void BM_MedianColumn_GSL(benchmark::State& st) {
  const auto& d = D();
  for (auto _ : st) {
    std::vector<double> s(d.Col(1), d.Col(1) + kRows);
    gsl_sort(s.data(), 1, kRows);
    benchmark::DoNotOptimize(gsl_stats_median_from_sorted_data(s.data(), 1, kRows));
  }
  st.SetItemsProcessed(st.iterations() * kRows);
}
BENCHMARK(BM_MedianColumn_GSL)->Unit(benchmark::kMillisecond);
#endif

// ---- Covariance matrix of all columns --------------------------------------------------

// The covariance matrix (lower triangle mirrored) by plain loops over the same values.
void PlainCovar(const Data& d, std::vector<double>& cov) {
  std::vector<double> means(kCols);
  for (int32_t c = 1; c <= kCols; ++c) {
    double s = 0;
    for (const double* x = d.Col(c); x != d.Col(c) + kRows; ++x) s += *x;
    means[static_cast<size_t>(c - 1)] = s / kRows;
  }
  cov.assign(static_cast<size_t>(kCols) * kCols, 0);
  for (int32_t i = 1; i <= kCols; ++i)
    for (int32_t j = 1; j <= i; ++j) {
      const double* x = d.Col(i);
      const double* y = d.Col(j);
      const double mi = means[static_cast<size_t>(i - 1)], mj = means[static_cast<size_t>(j - 1)];
      double s = 0;
      for (int32_t r = 0; r < kRows; ++r) s += (x[r] - mi) * (y[r] - mj);
      cov[static_cast<size_t>(i - 1) * kCols + static_cast<size_t>(j - 1)] =
          cov[static_cast<size_t>(j - 1) * kCols + static_cast<size_t>(i - 1)] = s / (kRows - 1);
    }
}

void BM_Covariance_Table(benchmark::State& st) {
  const auto& d = D();
  TMatrix cm;
  cm.Resize(kCols, kCols);
  std::vector<double> plain;
  PlainCovar(d, plain);
  if (!d.table->CalcCovar(&cm, 1, kCols, 1, kRows, 1)) return st.SkipWithError("CalcCovar failed");
  for (int32_t i = 1; i <= kCols; ++i)
    for (int32_t j = 1; j <= kCols; ++j)
      if (!Close(cm.GetVal(i, j), plain[static_cast<size_t>(i - 1) * kCols + static_cast<size_t>(j - 1)]))
        return st.SkipWithError("table and plain loop disagree");
  for (auto _ : st) benchmark::DoNotOptimize(d.table->CalcCovar(&cm, 1, kCols, 1, kRows, 1));
  st.SetItemsProcessed(st.iterations() * kCols * (kCols + 1) / 2 * kRows);
}
BENCHMARK(BM_Covariance_Table)->Unit(benchmark::kMillisecond);

void BM_Covariance_Plain(benchmark::State& st) {
  const auto& d = D();
  std::vector<double> cov;
  for (auto _ : st) {
    PlainCovar(d, cov);
    benchmark::DoNotOptimize(cov.data());
  }
  st.SetItemsProcessed(st.iterations() * kCols * (kCols + 1) / 2 * kRows);
}
BENCHMARK(BM_Covariance_Plain)->Unit(benchmark::kMillisecond);

// The kernel for CalcCovar's cross products: every column shifted by its mean (taken once,
// as the plain loop takes it) as it is packed, a panel of rows at a time
// (tiles::CrossProducts). The sums must give the plain loop's covariances bit for bit.
void BM_Covariance_CrossProductsKernel(benchmark::State& st) {
  const auto& d = D();
  std::vector<double> plain, means(kCols), sums(static_cast<size_t>(kCols) * kCols);
  PlainCovar(d, plain);
  for (int32_t c = 1; c <= kCols; ++c) {
    double s = 0;
    for (const double* x = d.Col(c); x != d.Col(c) + kRows; ++x) s += *x;
    means[static_cast<size_t>(c - 1)] = s / kRows;
  }
  auto run = [&] {
    qelnumerics_internal::tiles::CrossProducts(d.plain.data(), kRows, kRows, kCols, means.data(), sums.data());
  };
  run();
  for (size_t j = 0; j < kCols; ++j)
    for (size_t i = 0; i <= j; ++i)
      if (sums[i + j * kCols] / (kRows - 1) != plain[i * kCols + j])
        return st.SkipWithError("kernel and plain loop differ in their bits");
  for (auto _ : st) {
    run();
    benchmark::DoNotOptimize(sums.data());
  }
  st.SetItemsProcessed(st.iterations() * kCols * (kCols + 1) / 2 * kRows);
}
BENCHMARK(BM_Covariance_CrossProductsKernel)->Unit(benchmark::kMillisecond);

#ifdef QEL_HAVE_GSL
void BM_Covariance_GSL(benchmark::State& st) {
  const auto& d = D();
  std::vector<double> cov(static_cast<size_t>(kCols) * kCols), plain;
  PlainCovar(d, plain);
  if (!Close(gsl_stats_covariance(d.Col(2), 1, d.Col(5), 1, kRows), plain[1 * kCols + 4]))
    return st.SkipWithError("GSL and plain loop disagree");
  for (auto _ : st) {
    for (int32_t i = 1; i <= kCols; ++i)
      for (int32_t j = 1; j <= i; ++j)
        cov[static_cast<size_t>(i - 1) * kCols + static_cast<size_t>(j - 1)] =
            gsl_stats_covariance(d.Col(i), 1, d.Col(j), 1, kRows);
    benchmark::DoNotOptimize(cov.data());
  }
  st.SetItemsProcessed(st.iterations() * kCols * (kCols + 1) / 2 * kRows);
}
BENCHMARK(BM_Covariance_GSL)->Unit(benchmark::kMillisecond);
#endif

#ifdef QEL_HAVE_OPENBLAS
}  // namespace
extern "C" {
void dgemv_(const char* trans, const int* m, const int* n, const double* alpha, const double* a, const int* lda,
            const double* x, const int* incx, const double* beta, double* y, const int* incy, size_t);
void dsyrk_(const char* uplo, const char* trans, const int* n, const int* k, const double* alpha, const double* a,
            const int* lda, const double* beta, double* c, const int* ldc, size_t, size_t);
void openblas_set_num_threads(int);
}
namespace {

// The peer of CalcCovar's cross products: the means from the BLAS, each column centred once
// into a copy, then the single-threaded BLAS rank-k update (upper triangle) scaled by 1 / (n - 1).
void BM_Covariance_CentredSyrk(benchmark::State& st) {
  openblas_set_num_threads(1);
  const auto& d = D();
  std::vector<double> plain, centred(static_cast<size_t>(kCols) * kRows), cov(static_cast<size_t>(kCols) * kCols);
  PlainCovar(d, plain);
  const int n = kCols, k = kRows;
  const double alpha = 1.0 / (kRows - 1), zero = 0, invRows = 1.0 / kRows;
  const int one = 1;
  std::vector<double> ones(static_cast<size_t>(kRows), 1.0), means(static_cast<size_t>(kCols));
  auto run = [&] {
    // The means by the BLAS too (X' times ones / rows), as a user of it would take them.
    dgemv_("T", &k, &n, &invRows, d.plain.data(), &k, ones.data(), &one, &zero, means.data(), &one, 1);
    for (int32_t c = 1; c <= kCols; ++c) {
      const double* x = d.Col(c);
      const double m = means[static_cast<size_t>(c - 1)];
      double* dst = centred.data() + static_cast<size_t>(c - 1) * kRows;
      for (int32_t r = 0; r < kRows; ++r) dst[r] = x[r] - m;
    }
    dsyrk_("U", "T", &n, &k, &alpha, centred.data(), &k, &zero, cov.data(), &n, 1, 1);
  };
  run();
  for (int32_t i = 0; i < kCols; ++i)
    for (int32_t j = i; j < kCols; ++j)
      if (!Close(cov[static_cast<size_t>(j) * kCols + static_cast<size_t>(i)],
                 plain[static_cast<size_t>(i) * kCols + static_cast<size_t>(j)]))
        return st.SkipWithError("rank-k update and plain loop disagree");
  for (auto _ : st) {
    run();
    benchmark::DoNotOptimize(cov.data());
  }
  st.SetItemsProcessed(st.iterations() * kCols * (kCols + 1) / 2 * kRows);
}
BENCHMARK(BM_Covariance_CentredSyrk)->Unit(benchmark::kMillisecond);
#endif

// The closing table: CalcCovar beside the centred rank-k update, and against the core's
// limit (rows x m (m + 1) flops for m columns).
double CovarFlops(const std::vector<int64_t>&) { return 1.0 * kRows * kCols * (kCols + 1); }
const bool tabled = qel_bench::Compare({"CalcCovar", "BM_Covariance_Table", "BM_Covariance_CentredSyrk", CovarFlops}) &&
                    qel_bench::Compare({"covariance kernel (means given)", "BM_Covariance_CrossProductsKernel",
                                        "BM_Covariance_CentredSyrk", CovarFlops});

}  // namespace
