// The classifier evaluation on 1e6 scored pairs: the ROC curve with its area and the
// 110-threshold scan (TCFEvaluator::OptimizeThresholds), the sort it needs first, and one
// confusion matrix; side by side with what a user would write with the standard library
// (std::sort of the pairs, the area from the ranks, each scan threshold found by binary
// search in the sorted scores). Before timing, the two areas are checked to agree.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "qelnumerics/Qel_statis.h"

using namespace Qel_statis;

namespace {

constexpr size_t kPairs = 1000000;

struct Data {
  std::vector<double> truth, scores;
  Data() {
    std::mt19937_64 gen(42);
    std::bernoulli_distribution cls(0.3);
    std::normal_distribution<double> noise(0, 1);
    truth.resize(kPairs);
    scores.resize(kPairs);
    for (size_t i = 0; i < kPairs; ++i) {
      truth[i] = cls(gen) ? 1 : 0;
      scores[i] = truth[i] + noise(gen);
    }
  }
};

const Data& D() {
  static const Data d;
  return d;
}

void Fill(TCFEvaluator& ev) {
  ev.SetNData(static_cast<int32_t>(kPairs));
  for (size_t i = 0; i < kPairs; ++i) {
    ev.SetTrueData(static_cast<int32_t>(i + 1), D().truth[i]);
    ev.SetEstimData(static_cast<int32_t>(i + 1), D().scores[i]);
  }
}

struct Reference {
  double auc = 0;
  double bestAccuracy = 0;
};

// Sort by descending score, the area from the positives ranked ahead of each negative,
// then the 110 thresholds by binary search over prefix counts of positives.
Reference StdEvaluate(const std::vector<double>& truth, const std::vector<double>& scores) {
  const size_t n = truth.size();
  std::vector<std::pair<double, bool>> pairs(n);
  for (size_t i = 0; i < n; ++i) pairs[i] = {scores[i], truth[i] > 0.5};
  std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<int64_t> positivesAhead(n + 1, 0);
  int64_t ranked = 0;
  for (size_t i = 0; i < n; ++i) {
    positivesAhead[i + 1] = positivesAhead[i] + pairs[i].second;
    if (!pairs[i].second) ranked += positivesAhead[i];
  }
  const int64_t P = positivesAhead[n], N = static_cast<int64_t>(n) - P;
  Reference r;
  r.auc = static_cast<double>(ranked) / (static_cast<double>(P) * static_cast<double>(N));
  const double lo = pairs.back().first, hi = pairs.front().first, step = (hi - lo) * 0.01;
  for (int s = 0; s < 110; ++s) {
    const double t = lo - 5 * step + s * step;
    // Pairs at or above t form a prefix of the descending order.
    const size_t k = static_cast<size_t>(
        std::partition_point(pairs.begin(), pairs.end(), [t](const auto& p) { return p.first >= t; }) - pairs.begin());
    const int64_t tp = positivesAhead[k], fp = static_cast<int64_t>(k) - tp, tn = N - fp;
    r.bestAccuracy = std::max(r.bestAccuracy, static_cast<double>(tp + tn) / static_cast<double>(n));
  }
  return r;
}

void BM_Qel_OptimizeThresholds_Unsorted(benchmark::State& state) {
  TCFEvaluator ev;
  Fill(ev);
  Qel_qelbase::TDouble2DArray roc;
  int32_t best = 0;
  double auc = 0, tMcc = 0, tAcc = 0, tInf = 0;
  ev.OptimizeThresholds(roc, best, auc, tMcc, tAcc, tInf);
  if (std::fabs(auc - StdEvaluate(D().truth, D().scores).auc) > 1e-12) state.SkipWithError("areas differ");
  for (auto _ : state) {
    state.PauseTiming();
    Fill(ev);  // unsorted again
    state.ResumeTiming();
    ev.OptimizeThresholds(roc, best, auc, tMcc, tAcc, tInf);
    benchmark::DoNotOptimize(auc);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPairs));
}
BENCHMARK(BM_Qel_OptimizeThresholds_Unsorted)->Unit(benchmark::kMillisecond);

void BM_Qel_OptimizeThresholds_Sorted(benchmark::State& state) {
  TCFEvaluator ev;
  Fill(ev);
  ev.SortEstimated();
  Qel_qelbase::TDouble2DArray roc;
  int32_t best = 0;
  double auc = 0, tMcc = 0, tAcc = 0, tInf = 0;
  for (auto _ : state) {
    ev.OptimizeThresholds(roc, best, auc, tMcc, tAcc, tInf);
    benchmark::DoNotOptimize(auc);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPairs));
}
BENCHMARK(BM_Qel_OptimizeThresholds_Sorted)->Unit(benchmark::kMillisecond);

void BM_Qel_CalcConfusionMatrix(benchmark::State& state) {
  TCFEvaluator ev;
  Fill(ev);
  ev.SortEstimated();
  for (auto _ : state) {
    ev.CalcConfusionMatrix(0.5);
    benchmark::DoNotOptimize(ev.Accuracy());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPairs));
}
BENCHMARK(BM_Qel_CalcConfusionMatrix)->Unit(benchmark::kMillisecond);

void BM_Std_SortAreaAndScan(benchmark::State& state) {
  for (auto _ : state) {
    const Reference r = StdEvaluate(D().truth, D().scores);
    benchmark::DoNotOptimize(r.auc);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPairs));
}
BENCHMARK(BM_Std_SortAreaAndScan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
