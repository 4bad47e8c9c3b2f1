// TGrep's search in nanoseconds per byte of text. The hard case is "a*" followed by 62
// "." and "b" on a text of "a" alone: 64 tokens, every position a possible start and
// every thread alive until the text ends; it runs at 1, 16 and 64 MiB, once without a
// match and once with a "b" at the end, which the search must carry from the first
// position to the last. The ordinary patterns search a text of words for a word near
// its end, a set repeated, a run to the end of a line, and an anchored run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>

#include "qelcore/Qel_stringl.h"

namespace {

const std::string& AllA(size_t bytes, bool endsInB) {
  static std::map<std::pair<size_t, bool>, std::string> cache;
  std::string& s = cache[{bytes, endsInB}];
  if (s.empty()) {
    s.assign(bytes, 'a');
    if (endsInB) s.back() = 'b';
  }
  return s;
}

// Lower-case words of 2 to 9 letters separated by blanks, a line break every 80 or so
// characters, with "needle" and "42 kg" near the end.
const std::string& Words(size_t bytes) {
  static std::map<size_t, std::string> cache;
  std::string& s = cache[bytes];
  if (s.empty()) {
    std::mt19937 rng(76);
    size_t column = 0;
    while (s.size() + 32 < bytes) {
      for (int n = 2 + static_cast<int>(rng() % 8); n > 0; --n) s += static_cast<char>('a' + rng() % 26);
      column += 10;
      s += column >= 80 ? '\n' : ' ';
      if (column >= 80) column = 0;
    }
    s += " needle 42 kg\n";
  }
  return s;
}

// A star and 62 single wildcards before the last letter: 64 tokens, as many states as the bit
// scan keeps in one 64-bit word, every one of them live on a text of a's.
std::string StarThen62AnyPattern() { return "a*" + std::string(62, '.') + "b"; }

void Search(benchmark::State& state, const std::string& pattern, const std::string& text, bool expected) {
  Qel_stringl::TGrep grep;
  grep.SetRegExp(pattern);
  int32_t at = 0;
  if (grep.MatchString(text, at) != expected) {
    state.SkipWithError("unexpected result");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(grep.MatchString(text, at));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  // Seconds per 1e-9 byte: nanoseconds per byte (printed with the "s" of an inverted rate).
  state.counters["ns_per_byte"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(text.size()) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_StarThen62AnyNoMatch(benchmark::State& state) {
  Search(state, StarThen62AnyPattern(), AllA(static_cast<size_t>(state.range(0)) << 20, false), false);
}
BENCHMARK(BM_StarThen62AnyNoMatch)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_StarThen62AnyMatchAtEnd(benchmark::State& state) {
  Search(state, StarThen62AnyPattern(), AllA(static_cast<size_t>(state.range(0)) << 20, true), true);
}
BENCHMARK(BM_StarThen62AnyMatchAtEnd)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_WordNearTheEnd(benchmark::State& state) { Search(state, "needle", Words(size_t{16} << 20), true); }
BENCHMARK(BM_WordNearTheEnd)->Unit(benchmark::kMillisecond);

void BM_NumberAndUnit(benchmark::State& state) { Search(state, "[0-9]+ ?kg", Words(size_t{16} << 20), true); }
BENCHMARK(BM_NumberAndUnit)->Unit(benchmark::kMillisecond);

void BM_WordThenRestOfLine(benchmark::State& state) { Search(state, "ne+dle.*g$", Words(size_t{16} << 20), false); }
BENCHMARK(BM_WordThenRestOfLine)->Unit(benchmark::kMillisecond);

void BM_AnchoredRun(benchmark::State& state) { Search(state, "^[a-z \n]*needle", Words(size_t{16} << 20), true); }
BENCHMARK(BM_AnchoredRun)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
