// Sorting a string table of tens of thousands of rows (the report list's cells), set
// beside std::sort of the same strings with the same case-blind order. Each benchmark first
// checks that its side puts the texts in that order (texts equal but for case may stand
// either way round).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "qelcore/Qel_dstruct.h"

namespace {

// Short mixed-case texts, such as names or codes in a report.
std::vector<std::string> MakeTexts(size_t n) {
  std::mt19937 gen(42);
  std::vector<std::string> texts(n);
  for (auto& t : texts) {
    t.resize(5 + gen() % 11);
    for (char& c : t) c = static_cast<char>((gen() % 2 ? 'A' : 'a') + gen() % 26);
  }
  return texts;
}

std::string Lowered(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// The case-blind order both sides must give: the lowered texts, sorted.
std::vector<std::string> LoweredOrder(const std::vector<std::string>& texts) {
  std::vector<std::string> keys;
  keys.reserve(texts.size());
  for (const auto& t : texts) keys.push_back(Lowered(t));
  std::sort(keys.begin(), keys.end());
  return keys;
}

bool CaseBlindLess(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

void FillTable(Qel_dstruct::TStringArray& t, const std::vector<std::string>& texts) {
  t.SetAllocRowsBy(1024);
  t.Resize(3, static_cast<int32_t>(texts.size()));
  for (size_t i = 0; i < texts.size(); ++i) {
    const auto r = static_cast<int32_t>(i + 1);
    t.SetString(1, r, texts[i]);
    t.SetString(2, r, std::to_string(i % 97));
  }
}

// True when the table, sorted on column 1, shows its texts in the case-blind order.
bool TableSorted(Qel_dstruct::TStringArray& t, const std::vector<std::string>& texts) {
  t.UnSort();
  t.Sort(1, 0, true);
  const std::vector<std::string> want = LoweredOrder(texts);
  for (size_t i = 0; i < want.size(); ++i)
    if (Lowered(t.GetString(1, static_cast<int32_t>(i + 1))) != want[i]) return false;
  return true;
}

void BM_TStringArraySort(benchmark::State& state) {
  const auto texts = MakeTexts(static_cast<size_t>(state.range(0)));
  Qel_dstruct::TStringArray t;
  FillTable(t, texts);
  if (!TableSorted(t, texts)) {
    state.SkipWithError("the table's order differs from the case-blind order");
    return;
  }
  for (auto _ : state) {
    t.UnSort();
    t.Sort(1, 0, true);
    benchmark::DoNotOptimize(t.GetSortOrder(1));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// With a key handler the keys are taken afresh for every comparison, as the table has to.
void BM_TStringArraySortWithKeyHandler(benchmark::State& state) {
  const auto texts = MakeTexts(static_cast<size_t>(state.range(0)));
  Qel_dstruct::TStringArray t;
  FillTable(t, texts);
  t.OnBeforeSortExchange = [](plat::TObject*, const std::string&, std::string&) {};
  if (!TableSorted(t, texts)) {
    state.SkipWithError("the table's order differs from the case-blind order");
    return;
  }
  for (auto _ : state) {
    t.UnSort();
    t.Sort(1, 0, true);
    benchmark::DoNotOptimize(t.GetSortOrder(1));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// std::sort of the strings themselves, case-blind.
void BM_StdSortStrings(benchmark::State& state) {
  const auto texts = MakeTexts(static_cast<size_t>(state.range(0)));
  {
    std::vector<std::string> v = texts;
    std::sort(v.begin(), v.end(), CaseBlindLess);
    std::vector<std::string> got;
    for (const auto& x : v) got.push_back(Lowered(x));
    if (got != LoweredOrder(texts)) {
      state.SkipWithError("std::sort's order differs from the case-blind order");
      return;
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::string> v = texts;
    state.ResumeTiming();
    std::sort(v.begin(), v.end(), CaseBlindLess);
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// std::sort of an index by keys lowered beforehand: what the table does, by other means.
void BM_StdSortIndexByLoweredKeys(benchmark::State& state) {
  const auto texts = MakeTexts(static_cast<size_t>(state.range(0)));
  std::vector<int32_t> ix(texts.size());
  {
    std::vector<std::string> keys;
    for (const auto& t : texts) keys.push_back(Lowered(t));
    for (size_t i = 0; i < ix.size(); ++i) ix[i] = static_cast<int32_t>(i);
    std::sort(ix.begin(), ix.end(),
              [&](int32_t a, int32_t b) { return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)]; });
    const std::vector<std::string> want = LoweredOrder(texts);
    for (size_t i = 0; i < ix.size(); ++i)
      if (keys[static_cast<size_t>(ix[i])] != want[i]) {
        state.SkipWithError("the index's order differs from the case-blind order");
        return;
      }
  }
  for (auto _ : state) {
    std::vector<std::string> keys;
    keys.reserve(texts.size());
    for (const auto& t : texts) keys.push_back(Lowered(t));
    for (size_t i = 0; i < ix.size(); ++i) ix[i] = static_cast<int32_t>(i);
    std::sort(ix.begin(), ix.end(),
              [&](int32_t a, int32_t b) { return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)]; });
    benchmark::DoNotOptimize(ix.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_TStringArraySort)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TStringArraySortWithKeyHandler)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSortStrings)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSortIndexByLoweredKeys)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
