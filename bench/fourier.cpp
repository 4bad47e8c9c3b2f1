// TFastFourier's forward transform beside FFTW on the same data, 2^10 to 2^22 points.
// Our forward transform uses the exponent +2πi·jk/n, which is FFTW's FFTW_BACKWARD
// (unscaled, too). Each iteration copies the same input into place and transforms it in
// place, on both sides, results interleaved in natural order; FFTW also runs out of place,
// straight from the input, which spares it the copy. The first run of each size checks that
// both spectra agree to 1e-12 of the largest line.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "peers/summary.h"
#include "qelnumerics/Qel_fourier.h"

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

void BM_Qel_Transform(benchmark::State& state) {
  const int64_t n = state.range(0);
  const std::vector<double> in = Input(n);
  Qel_fourier::TFastFourier f;
  f.SetNumData(static_cast<int32_t>(n));
  f.Transform();  // builds the twiddle table once, as FFTW plans once
  for (auto _ : state) {
    std::memcpy(f.FData.data(), in.data(), in.size() * sizeof(double));
    f.Transform();
    benchmark::DoNotOptimize(f.FData.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Qel_Transform)->RangeMultiplier(4)->Range(1 << 10, 1 << 22)->Unit(benchmark::kMicrosecond);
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

  // Agreement first: the same input through both.
  std::memcpy(data, in.data(), in.size() * sizeof(double));
  fftw_execute(plan);
  const double gap = Disagreement(in, data);
  if (gap > 1e-12) state.SkipWithError("spectra disagree");

  for (auto _ : state) {
    std::memcpy(data, in.data(), in.size() * sizeof(double));
    fftw_execute(plan);
    benchmark::DoNotOptimize(data);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["max_rel_diff"] = gap;
  fftw_destroy_plan(plan);
  fftw_free(data);
}
void BM_FFTW_Backward(benchmark::State& state) { FftwBackward(state, FFTW_MEASURE); }
BENCHMARK(BM_FFTW_Backward)->RangeMultiplier(4)->Range(1 << 10, 1 << 22)->Unit(benchmark::kMicrosecond);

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

// FFTW's exhaustive plan search, for the small sizes only: it plans for seconds (minutes
// past 2^16) and finds the same plan as the measured one at 2^10, a faster one at 2^14.
void BM_FFTW_Backward_Patient(benchmark::State& state) { FftwBackward(state, FFTW_PATIENT); }
BENCHMARK(BM_FFTW_Backward_Patient)->RangeMultiplier(4)->Range(1 << 10, 1 << 14)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
