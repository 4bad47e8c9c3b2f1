// The memory-based learner: filling a model cell by cell and then estimating one object
// (the column statistics follow the model lazily, so the fill stays linear in the cells),
// and estimating objects against a filled model (one distance per model row), side by
// side with a plain nearest-neighbour average over a std::vector holding the same values.
// Before timing, the learner's estimate is checked against the plain one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "qelnumerics/Qel_membl.h"

using Qel_membl::TMemBasedLearner;

namespace {

constexpr int32_t kCols = 8;  // 7 independent columns and a target
constexpr int32_t kNeighbours = 5;

std::vector<double> Values(int32_t Rows) {
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> v(static_cast<size_t>(Rows) * kCols);
  for (double& x : v) x = u(gen);
  return v;
}

void Fill(TMemBasedLearner& L, const std::vector<double>& v, int32_t Rows) {
  L.ModelData->Resize(kCols, Rows);
  for (int32_t r = 1; r <= Rows; ++r)
    for (int32_t c = 1; c <= kCols; ++c) L.ModelData->SetElem(c, r, v[static_cast<size_t>((r - 1) * kCols + c - 1)]);
  L.SetAllVars(Qel_membl::mblVarIndep);
  L.SetVarType(kCols, Qel_membl::mblVarTarget);
  L.SetNumNearestNb(kNeighbours);
}

// The average target of the kNeighbours nearest rows, by a partial sort of all distances.
double PlainEstimate(const std::vector<double>& v, int32_t Rows, const std::vector<double>& Sensor) {
  std::vector<std::pair<double, int32_t>> d(static_cast<size_t>(Rows));
  for (int32_t r = 0; r < Rows; ++r) {
    double s = 0;
    for (int32_t c = 0; c < kCols - 1; ++c) {
      const double e = Sensor[static_cast<size_t>(c)] - v[static_cast<size_t>(r * kCols + c)];
      s += e * e;
    }
    d[static_cast<size_t>(r)] = {std::sqrt(s), -r};  // later rows first among ties
  }
  std::partial_sort(d.begin(), d.begin() + kNeighbours, d.end());
  double sum = 0;
  for (int32_t k = 0; k < kNeighbours; ++k)
    sum += v[static_cast<size_t>(-d[static_cast<size_t>(k)].second * kCols + kCols - 1)];
  return sum / kNeighbours;
}

void BM_FillModelCellByCell(benchmark::State& state) {
  const int32_t rows = static_cast<int32_t>(state.range(0));
  const std::vector<double> v = Values(rows);
  for (auto _ : state) {
    TMemBasedLearner L;
    L.SetScalingMode(Qel_membl::mblStandardized);
    Fill(L, v, rows);
    Qel_qelbase::TDoubleArray sensor(kCols, 0.25);
    benchmark::DoNotOptimize(L.ApplyModel(sensor, 0, 0));
  }
  state.SetComplexityN(rows);
}
BENCHMARK(BM_FillModelCellByCell)->RangeMultiplier(4)->Range(256, 16384)->Complexity(benchmark::oN);

void BM_ApplyModel(benchmark::State& state) {
  const int32_t rows = static_cast<int32_t>(state.range(0));
  const std::vector<double> v = Values(rows);
  TMemBasedLearner L;
  Fill(L, v, rows);
  Qel_qelbase::TDoubleArray sensor(kCols, 0.25);
  L.ApplyModel(sensor, 0, 0);
  if (std::abs(sensor[kCols - 1] - PlainEstimate(v, rows, std::vector<double>(kCols, 0.25))) > 1e-12) {
    state.SkipWithError("the learner's estimate differs from the plain one");
    return;
  }
  for (auto _ : state) {
    std::fill(sensor.begin(), sensor.end(), 0.25);
    benchmark::DoNotOptimize(L.ApplyModel(sensor, 0, 0));
  }
  state.SetComplexityN(rows);
}
BENCHMARK(BM_ApplyModel)->RangeMultiplier(4)->Range(256, 16384)->Complexity(benchmark::oN);

void BM_PlainEstimate(benchmark::State& state) {
  const int32_t rows = static_cast<int32_t>(state.range(0));
  const std::vector<double> v = Values(rows);
  const std::vector<double> sensor(kCols, 0.25);
  for (auto _ : state) benchmark::DoNotOptimize(PlainEstimate(v, rows, sensor));
  state.SetComplexityN(rows);
}
BENCHMARK(BM_PlainEstimate)->RangeMultiplier(4)->Range(256, 16384)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
