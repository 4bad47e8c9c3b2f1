// TFastFourier's forward transform beside FFTW on the same data, 2^10 to 2^22 points.
// Our forward transform uses the exponent +2πi·jk/n, which is FFTW's FFTW_BACKWARD
// (unscaled, too). Each iteration copies the same input into place and transforms it in
// place, on both sides, results interleaved in natural order, as many times as the second
// argument says (2^22 points in all for the closing table, so that every size runs for
// milliseconds); FFTW also runs out of place, straight from the input, which spares it the
// copy. The first run of each size checks that both spectra agree to 1e-12 of the largest
// line.
//
// Ours and FFTW's measured plan take turns, size by size, for three rounds, and the
// closing table keeps the fastest round of each, so that a load that comes and goes on a
// shared machine falls on both sides alike. BM_Paired gives the steadier figure: the median
// of many short rounds of ours, then FFTW's; run with --benchmark_filter=Paired for it alone.
// The first line names the instruction set our kernels run; --isa=avx2 (or sse2) holds them
// to a lesser one than the processor has.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "peers/isa.h"
#include "peers/summary.h"
#include "qelnumerics/Qel_fourier.h"
#include "qelnumerics/internal/tiles.h"

#ifdef QEL_HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

std::vector<double> Input(int64_t n) {
  std::vector<double> v(2 * static_cast<size_t>(n));
  uint64_t s = 12345;
  for (double& x : v) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    x = static_cast<double>(s >> 11) / 9007199254740992.0 - 0.5;
  }
  return v;
}

// The instruction set of our kernels: the processor's best, or the one --isa names.
const bool isaOption = qel_bench::IsaOption();

// Rounds of ours and the peer in turns.
constexpr int Rounds = 3;

// The input placed at the same offset within a cache line as the record it is copied to, on
// both sides: where the two offsets differ by 16 bytes, the C library's copy runs many times
// slower on some processors, longer than the transform itself at 2^10 or 2^14 points, and
// the allocator decides by chance which side it hits.
class TInputLike {
 public:
  // Not inlined: inlined into BM_Paired, GCC 12 warns of a copy of a negative size it
  // cannot rule out.
  [[gnu::noinline]] TInputLike(const std::vector<double>& In, const void* Dest) : FBuf(In.size() + 8) {
    const auto gap = (reinterpret_cast<uintptr_t>(Dest) - reinterpret_cast<uintptr_t>(FBuf.data())) % 64;
    FData = FBuf.data() + gap / sizeof(double);
    std::copy(In.begin(), In.end(), FData);
  }
  const double* data() const { return FData; }

 private:
  std::vector<double> FBuf;
  double* FData;
};

void BM_Qel_Transform(benchmark::State& state) {
  const int64_t n = state.range(0);
  const int64_t batch = state.range(1);
  Qel_fourier::TFastFourier f;
  f.SetNumData(static_cast<int32_t>(n));
  f.Transform();  // builds the twiddle table once, as FFTW plans once
  const std::vector<double> input = Input(n);
  const TInputLike in(input, f.FData.data());
  for (auto _ : state)
    for (int64_t b = 0; b < batch; ++b) {
      std::memcpy(f.FData.data(), in.data(), input.size() * sizeof(double));
      f.Transform();
      benchmark::DoNotOptimize(f.FData.data());
    }
  state.SetItemsProcessed(state.iterations() * batch * n);
}
// The closing table: beside FFTW's measured plan, in place on both sides.
const bool tabled = qel_bench::Compare({"FFT", "BM_Qel_Transform", "BM_FFTW_Backward"});

#ifdef QEL_HAVE_FFTW
// The largest difference between FFTW's spectrum of `in` and ours, relative to the largest
// line.
double Disagreement(const std::vector<double>& in, const fftw_complex* spectrum) {
  Qel_fourier::TFastFourier f;
  f.SetNumData(static_cast<int32_t>(in.size() / 2));
  f.FData = in;
  f.Transform();
  double maxLine = 0, maxDiff = 0;
  const double* d = reinterpret_cast<const double*>(spectrum);
  for (size_t i = 0; i < in.size(); ++i) {
    maxLine = std::max(maxLine, std::fabs(d[i]));
    maxDiff = std::max(maxDiff, std::fabs(d[i] - f.FData[i]));
  }
  return maxDiff / maxLine;
}

void FftwBackward(benchmark::State& state, unsigned planFlags) {
  const int64_t n = state.range(0);
  const std::vector<double> in = Input(n);
  auto* data = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * static_cast<size_t>(n)));
  fftw_plan plan = fftw_plan_dft_1d(static_cast<int>(n), data, data, FFTW_BACKWARD, planFlags);

  // Agreement first, once per size and plan: the same input through both.
  static std::set<std::pair<int64_t, unsigned>> checked;
  if (checked.insert({n, planFlags}).second) {
    std::memcpy(data, in.data(), in.size() * sizeof(double));
    fftw_execute(plan);
    const double gap = Disagreement(in, data);
    if (gap > 1e-12) state.SkipWithError("spectra disagree");
    state.counters["max_rel_diff"] = gap;
  }

  const int64_t batch = state.range(1);
  const TInputLike like(in, data);
  for (auto _ : state)
    for (int64_t b = 0; b < batch; ++b) {
      std::memcpy(data, like.data(), in.size() * sizeof(double));
      fftw_execute(plan);
      benchmark::DoNotOptimize(data);
    }
  state.SetItemsProcessed(state.iterations() * batch * n);
  fftw_destroy_plan(plan);
  fftw_free(data);
}
void BM_FFTW_Backward(benchmark::State& state) { FftwBackward(state, FFTW_MEASURE); }

// FFTW from the input array straight into a second array, the input left as it was: the
// same work (input to spectrum) without the copy that our in-place transform needs.
void BM_FFTW_Backward_OutOfPlace(benchmark::State& state) {
  const int64_t n = state.range(0);
  const std::vector<double> in = Input(n);
  auto* src = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * static_cast<size_t>(n)));
  auto* dst = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * static_cast<size_t>(n)));
  fftw_plan plan = fftw_plan_dft_1d(static_cast<int>(n), src, dst, FFTW_BACKWARD, FFTW_MEASURE | FFTW_PRESERVE_INPUT);
  std::memcpy(src, in.data(), in.size() * sizeof(double));  // planning may have written it
  fftw_execute(plan);
  if (Disagreement(in, dst) > 1e-12) state.SkipWithError("spectra disagree");
  for (auto _ : state) {
    fftw_execute(plan);
    benchmark::DoNotOptimize(dst);
  }
  state.SetItemsProcessed(state.iterations() * n);
  fftw_destroy_plan(plan);
  fftw_free(dst);
  fftw_free(src);
}
BENCHMARK(BM_FFTW_Backward_OutOfPlace)->RangeMultiplier(4)->Range(1 << 10, 1 << 22)->Unit(benchmark::kMicrosecond);

// Ours and FFTW's measured plan by turns within one run, as bench_dense_pairs sets the dense
// kernels beside their peers: every round times a batch of ours, then a batch of FFTW's (2^18
// points each, the same copy and in-place transform as above), and the counters give the
// median and quartiles of the rounds' ratios ours / FFTW beside the best times per transform
// in microseconds. A load that comes and goes falls on both halves of a round alike, so the
// median holds still where the fastest rounds of the runs above move by a sixth.
constexpr int PairedRounds = 51;

void BM_Paired(benchmark::State& state) {
  const int64_t n = state.range(0);
  const int64_t batch = std::max<int64_t>(1, (int64_t{1} << 18) / n);
  const std::vector<double> in = Input(n);
  Qel_fourier::TFastFourier f;
  f.SetNumData(static_cast<int32_t>(n));
  f.Transform();
  auto* data = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * static_cast<size_t>(n)));
  fftw_plan plan = fftw_plan_dft_1d(static_cast<int>(n), data, data, FFTW_BACKWARD, FFTW_MEASURE);
  const TInputLike ours(in, f.FData.data());
  const TInputLike peer(in, data);
  const size_t bytes = in.size() * sizeof(double);
  std::memcpy(data, in.data(), bytes);
  fftw_execute(plan);
  if (Disagreement(in, data) > 1e-12) state.SkipWithError("spectra disagree");
  auto seconds = [batch](auto&& step) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int64_t b = 0; b < batch; ++b) step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / static_cast<double>(batch);
  };
  std::vector<double> ratios;
  double bestOurs = 1e300, bestPeer = 1e300;
  for (auto _ : state) {
    ratios.clear();
    for (int r = 0; r < PairedRounds; ++r) {
      const double a = seconds([&] {
        std::memcpy(f.FData.data(), ours.data(), bytes);
        f.Transform();
        benchmark::DoNotOptimize(f.FData.data());
      });
      const double b = seconds([&] {
        std::memcpy(data, peer.data(), bytes);
        fftw_execute(plan);
        benchmark::DoNotOptimize(data);
      });
      ratios.push_back(a / b);
      bestOurs = std::min(bestOurs, a);
      bestPeer = std::min(bestPeer, b);
    }
  }
  std::sort(ratios.begin(), ratios.end());
  const size_t k = ratios.size();
  state.counters["median"] = ratios[k / 2];
  state.counters["q1"] = ratios[k / 4];
  state.counters["q3"] = ratios[3 * k / 4];
  state.counters["ours_us"] = bestOurs * 1e6;
  state.counters["peer_us"] = bestPeer * 1e6;
  fftw_destroy_plan(plan);
  fftw_free(data);
}
BENCHMARK(BM_Paired)->RangeMultiplier(4)->Range(1 << 10, 1 << 22)->Iterations(1)->Unit(benchmark::kMillisecond);

// FFTW's exhaustive plan search, for the small sizes only: it plans for seconds (minutes
// past 2^16) and finds the same plan as the measured one at 2^10, a faster one at 2^14.
void BM_FFTW_Backward_Patient(benchmark::State& state) { FftwBackward(state, FFTW_PATIENT); }
BENCHMARK(BM_FFTW_Backward_Patient)
    ->ArgsProduct({benchmark::CreateRange(1 << 10, 1 << 14, 4), {1}})
    ->Unit(benchmark::kMicrosecond);
#endif

// Ours and the measured plan in turns: every size of a round, then the next round.
const bool registered = [] {
  for (int round = 0; round < Rounds; ++round)
    for (int64_t n = int64_t{1} << 10; n <= int64_t{1} << 22; n *= 4) {
      const int64_t batch = (int64_t{1} << 22) / n;
      benchmark::RegisterBenchmark("BM_Qel_Transform", BM_Qel_Transform)
          ->Args({n, batch})
          ->Unit(benchmark::kMillisecond);
#ifdef QEL_HAVE_FFTW
      benchmark::RegisterBenchmark("BM_FFTW_Backward", BM_FFTW_Backward)
          ->Args({n, batch})
          ->Unit(benchmark::kMillisecond);
#endif
    }
  return true;
}();

}  // namespace
