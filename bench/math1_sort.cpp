// The comb sort of SortArray and the selection of QuickSelect beside std::sort and
// std::nth_element on the same random data, 1e3 to 1e7 elements. Each benchmark first
// checks that both sides give the same result, and every timed iteration copies the next
// of several unsorted inputs afresh (the copy is a small part of either side's time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "qelnumerics/Qel_math1.h"

namespace {

// Different inputs per size, taken in turn by the timed iterations, so that the branch
// predictor cannot learn them (fewer of the large ones, which no predictor holds). At 1e3
// it learns eight inputs of a branching selection or sort whole, which no caller's data
// repeat: 64 there.
size_t Variants(size_t n) { return n <= 1000 ? 64 : n <= 100000 ? 8 : 2; }

template <class T>
const std::vector<T>& Data(size_t n, size_t variant = 0) {
  static std::map<std::pair<size_t, size_t>, std::vector<T>> cache;
  auto& v = cache[{n, variant}];
  if (v.empty()) {
    std::mt19937_64 gen(12345 + n + 1000003 * variant);
    v.resize(n);
    if constexpr (std::is_floating_point_v<T>) {
      std::uniform_real_distribution<T> dist(-1e6, 1e6);
      for (auto& x : v) x = dist(gen);
    } else {
      std::uniform_int_distribution<T> dist(INT32_MIN, INT32_MAX);
      for (auto& x : v) x = dist(gen);
    }
  }
  return v;
}

template <class T>
bool SortsAgree(size_t n) {
  auto ours = Data<T>(n);
  auto theirs = ours;
  Qel_math1::SortArray(std::span<T>(ours), true);
  std::sort(theirs.begin(), theirs.end());
  return ours == theirs;
}

bool SelectionsAgree(size_t n) {
  auto ours = Data<double>(n);
  auto theirs = ours;
  const size_t k = n / 2;
  const double got = Qel_math1::QuickSelect(ours, static_cast<int32_t>(k), 0, static_cast<int32_t>(n - 1));
  std::nth_element(theirs.begin(), theirs.begin() + static_cast<std::ptrdiff_t>(k), theirs.end());
  return got == theirs[k];
}

template <class T>
void BM_SortArray(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  if (!SortsAgree<T>(n)) {
    state.SkipWithError("SortArray and std::sort disagree");
    return;
  }
  std::vector<T> work(n);
  for (size_t v = 0; v < Variants(n); ++v) Data<T>(n, v);  // made before the timing
  size_t turn = 0;
  for (auto _ : state) {
    const auto& src = Data<T>(n, turn++ % Variants(n));
    std::copy(src.begin(), src.end(), work.begin());
    Qel_math1::SortArray(std::span<T>(work), true);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

template <class T>
void BM_StdSort(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<T> work(n);
  for (size_t v = 0; v < Variants(n); ++v) Data<T>(n, v);  // made before the timing
  size_t turn = 0;
  for (auto _ : state) {
    const auto& src = Data<T>(n, turn++ % Variants(n));
    std::copy(src.begin(), src.end(), work.begin());
    std::sort(work.begin(), work.end());
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

void BM_QuickSelect(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  if (!SelectionsAgree(n)) {
    state.SkipWithError("QuickSelect and std::nth_element disagree");
    return;
  }
  std::vector<double> work(n);
  for (size_t v = 0; v < Variants(n); ++v) Data<double>(n, v);  // made before the timing
  size_t turn = 0;
  for (auto _ : state) {
    const auto& src = Data<double>(n, turn++ % Variants(n));
    std::copy(src.begin(), src.end(), work.begin());
    benchmark::DoNotOptimize(Qel_math1::QuickSelect(work, static_cast<int32_t>(n / 2), 0, static_cast<int32_t>(n - 1)));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

void BM_NthElement(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<double> work(n);
  for (size_t v = 0; v < Variants(n); ++v) Data<double>(n, v);  // made before the timing
  size_t turn = 0;
  for (auto _ : state) {
    const auto& src = Data<double>(n, turn++ % Variants(n));
    std::copy(src.begin(), src.end(), work.begin());
    std::nth_element(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(n / 2), work.end());
    benchmark::DoNotOptimize(work[n / 2]);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n = 1000; n <= 10000000; n *= 10) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_SortArray<double>)->Apply(Sizes);
BENCHMARK(BM_StdSort<double>)->Apply(Sizes);
BENCHMARK(BM_SortArray<int32_t>)->Apply(Sizes);
BENCHMARK(BM_StdSort<int32_t>)->Apply(Sizes);
BENCHMARK(BM_QuickSelect)->Apply(Sizes);
BENCHMARK(BM_NthElement)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
