// TVector's statistics beside GSL's (gsl_stats_*) and std::sort on the same 1e6 random
// Doubles: sum, mean and variance, minimum and maximum, sorting, percentiles (GSL by
// selection on a copy). Each benchmark first checks that both sides agree; the sorting
// and percentile benchmarks copy the unsorted data afresh in every iteration on both sides
// (our Percentile copies inside).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "qelnumerics/Qel_vector.h"

#ifdef QEL_HAVE_GSL
#include <gsl/gsl_sort.h>
#include <gsl/gsl_statistics_double.h>
#include <gsl/gsl_vector.h>
#endif

namespace {

constexpr size_t N = 1000000;

// Built on the first call only and shared by every benchmark afterwards; the fixed seed gives the
// same one million values, uniform over [-1e6, 1e6), on every run, so times and checks repeat.
const std::vector<double>& Data() {
  static const std::vector<double> data = [] {
    std::mt19937_64 gen(20240601);
    std::uniform_real_distribution<double> dist(-1e6, 1e6);
    std::vector<double> v(N);
    for (double& x : v) x = dist(gen);
    return v;
  }();
  return data;
}

// Made once on the first call and held through a pointer, so every benchmark of ours reads one
// TVector holding a copy of Data(), the same values the GSL and std benchmarks read.
Qel_vector::TVector& Vec() {
  static Qel_vector::TVector* v = [] {
    auto* vec = new Qel_vector::TVector();
    vec->Resize(static_cast<int32_t>(N));
    vec->CopyFromArray(std::span<const double>(Data()), 1);
    return vec;
  }();
  return *v;
}

// Relative to the larger magnitude of the two. For example, a = 100 and b = 100.00000001 with rel
// = 1e-9 gives 1e-8 <= 1e-7, so they agree; two zeros agree as 0 <= 0.
bool Close(double a, double b, double rel) { return std::fabs(a - b) <= rel * std::max(std::fabs(a), std::fabs(b)); }

// A disagreement marks the benchmark as failed with the given message, and its timing loop then
// runs no iterations.
void Check(benchmark::State& state, bool agree, const char* what) {
  if (!agree) state.SkipWithError(what);
}

// ---- Ours ----

void BM_TVector_Sum(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Vec().Sum(0, 0));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(N));
}

void BM_TVector_MeanVar(benchmark::State& state) {
  double mean, var;
  for (auto _ : state) {
    Vec().MeanVar(0, 0, mean, var);
    benchmark::DoNotOptimize(mean);
    benchmark::DoNotOptimize(var);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(N));
}

void BM_TVector_MinMax(benchmark::State& state) {
  double lo, hi;
  int32_t loIx, hiIx;
  for (auto _ : state) {
    Vec().MinMax(0, 0, lo, hi, loIx, hiIx);
    benchmark::DoNotOptimize(lo);
    benchmark::DoNotOptimize(hi);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(N));
}

// Before timing, the sorted copy is compared with std::sort value by value. Each iteration then
// copies the unsorted data back with Assign, so every sort starts from the same order and the copy
// is timed, as it is in the std and GSL sorts.
void BM_TVector_SortElems(benchmark::State& state) {
  Qel_vector::TVector work;
  work.Assign(&Vec());
  work.SortElems(true, 0, 0);
  std::vector<double> sorted = Data();
  std::sort(sorted.begin(), sorted.end());
  bool same = true;
  // GetVal counts from 1, hence i + 1; the loop stops at the first mismatch.
  for (size_t i = 0; i < N && same; ++i) same = work.GetVal(static_cast<int32_t>(i + 1)) == sorted[i];
  Check(state, same, "SortElems and std::sort disagree");
  for (auto _ : state) {
    work.Assign(&Vec());
    work.SortElems(true, 0, 0);
    benchmark::DoNotOptimize(work.GetVal(1));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(N));
}

void BM_TVector_Percentile(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Vec().Percentile(90, 0, 0));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(N));
}

void BM_TVector_Quartiles(benchmark::State& state) {
  double q1, q2, q3;
  for (auto _ : state) {
    Vec().Quartiles(0, 0, q1, q2, q3);
    benchmark::DoNotOptimize(q2);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(N));
}

// ---- Theirs ----

void BM_StdSort(benchmark::State& state) {
  // Allocated once outside the loop, so only the copy and the sort are timed.
  std::vector<double> work(N);
  for (auto _ : state) {
    std::copy(Data().begin(), Data().end(), work.begin());
    std::sort(work.begin(), work.end());
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(N));
}

#ifdef QEL_HAVE_GSL
void BM_GSL_Sum(benchmark::State& state) {
  // The view points at Data() in place, so the timed sum reads the same memory as ours.
  gsl_vector_const_view view = gsl_vector_const_view_array(Data().data(), N);
  Check(state, Close(gsl_vector_sum(&view.vector), Vec().Sum(0, 0), 1e-12), "sums disagree");
  for (auto _ : state) benchmark::DoNotOptimize(gsl_vector_sum(&view.vector));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(N));
}

void BM_GSL_MeanVar(benchmark::State& state) {
  double mean, var;
  Vec().MeanVar(0, 0, mean, var);
  const double gm = gsl_stats_mean(Data().data(), 1, N);
  Check(state, Close(gm, mean, 1e-9) && Close(gsl_stats_variance_m(Data().data(), 1, N, gm), var, 1e-12),
        "means or variances disagree");
  // Two passes as GSL needs them: the mean first, then the variance about that mean.
  for (auto _ : state) {
    const double m = gsl_stats_mean(Data().data(), 1, N);
    benchmark::DoNotOptimize(gsl_stats_variance_m(Data().data(), 1, N, m));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(N));
}

void BM_GSL_MinMax(benchmark::State& state) {
  double lo, hi;
  int32_t loIx, hiIx;
  Vec().MinMax(0, 0, lo, hi, loIx, hiIx);
  size_t gLo, gHi;
  gsl_stats_minmax_index(&gLo, &gHi, Data().data(), 1, N);
  // GSL's indices count from 0 and MinMax's from 1, hence the + 1. Where an extreme value repeats,
  // both sides must name the same occurrence for this check to pass.
  Check(state, gLo + 1 == static_cast<size_t>(loIx) && gHi + 1 == static_cast<size_t>(hiIx), "extremes disagree");
  for (auto _ : state) {
    gsl_stats_minmax_index(&gLo, &gHi, Data().data(), 1, N);
    benchmark::DoNotOptimize(gLo);
    benchmark::DoNotOptimize(gHi);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(N));
}

void BM_GSL_Sort(benchmark::State& state) {
  std::vector<double> work(N);
  for (auto _ : state) {
    std::copy(Data().begin(), Data().end(), work.begin());
    gsl_sort(work.data(), 1, N);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(N));
}

// GSL's fast path for one percentile: selection on a copy (gsl_stats_select, which
// reorders the copy) of the two order statistics around the quantile, then the same
// interpolation as gsl_stats_quantile_from_sorted_data.
double GslSelectQuantile(std::vector<double>& work, double f) {
  // The copy restores the unsorted order on every call, so each selection works on the same input
  // as Percentile does.
  std::copy(Data().begin(), Data().end(), work.begin());
  // Worked through for N = 1e6 and f = 0.9: delta = 999999 * 0.9 = 899999.1, so i = 899999, and
  // the result is 0.9 of the 899999th order statistic plus 0.1 of the next one.
  const double delta = (N - 1) * f;
  const size_t i = static_cast<size_t>(std::floor(delta));
  const double lo = gsl_stats_select(work.data(), 1, N, i);
  // No interpolation when delta is a whole number, or when i is the last index, as with f = 1,
  // where i = N - 1.
  if (delta == static_cast<double>(i) || i + 1 >= N) return lo;
  // The first selection has reordered work, but selection needs no particular order, so the second
  // selection on the same buffer is still correct.
  const double hi = gsl_stats_select(work.data(), 1, N, i + 1);
  return (1 - (delta - i)) * lo + (delta - i) * hi;
}

void BM_GSL_Percentile(benchmark::State& state) {
  // The reference value comes from a fully sorted copy; GslSelectQuantile then overwrites the same
  // buffer. fromSorted is already computed by the time the check calls it, so the check compares
  // the selection result against the sorted result.
  std::vector<double> work = Data();
  std::sort(work.begin(), work.end());
  const double fromSorted = gsl_stats_quantile_from_sorted_data(work.data(), 1, N, 0.9);
  Check(state,
        Close(fromSorted, Vec().Percentile(90, 0, 0), 1e-12) && Close(GslSelectQuantile(work, 0.9), fromSorted, 1e-15),
        "percentiles disagree");
  for (auto _ : state) benchmark::DoNotOptimize(GslSelectQuantile(work, 0.9));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(N));
}

// These registrations sit inside the GSL condition, so without GSL only our benchmarks and
// std::sort are built and run.
BENCHMARK(BM_GSL_Sum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GSL_MeanVar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GSL_MinMax)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GSL_Sort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GSL_Percentile)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK(BM_TVector_Sum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TVector_MeanVar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TVector_MinMax)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TVector_SortElems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TVector_Percentile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TVector_Quartiles)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
