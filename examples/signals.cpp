// Signal processing: the spectrum of two tones through a Blackman-Harris window, a wavelet
// decomposition and its exact reconstruction, and a noisy step smoothed by moving windows
// and Savitzky-Golay weights, cleaned by a windowed-sinc low-pass and a zero-phase
// Chebyshev filter.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "qelcore/qelcore.h"
#include "qelnumerics/qelnumerics.h"

namespace {

using Qel_vector::TVector;

// Spectrum builds its sine arguments from kPi, and Filters builds the hum from it.
constexpr double kPi = std::numbers::pi;

// Root-mean-square difference over elements first..last.
double RmsDiff(const TVector& a, const std::vector<double>& b, int first, int last) {
  // a is read through Elem(i), which counts from 1, and b is a std::vector counted from 0, hence
  // b[i - 1]; both bounds are included, so 20..180 averages 161 squared differences.
  double s = 0;
  for (int i = first; i <= last; ++i) s += std::pow(a.Elem(i) - b[static_cast<size_t>(i - 1)], 2);
  return std::sqrt(s / (last - first + 1));
}

// At 1 ms steps, 1024 samples span 1.024 s, so an n-point transform resolves about 0.977 Hz.
// Neither 50 Hz nor 120 Hz lands exactly on a line, and the window keeps the leakage close to each
// peak.
void Spectrum() {
  // 1024 samples at 1 kHz: 50 Hz of amplitude 1 and 120 Hz of amplitude 0.25.
  Qel_fourier::TFastFourier fft;
  const int n = 1024;
  const double dt = 0.001;
  // The size is set before the values are filled in, and SetRealVal counts from 1, so sample j
  // goes to j + 1.
  fft.SetNumData(n);
  for (int j = 0; j < n; ++j)
    fft.SetRealVal(j + 1, std::sin(2 * kPi * 50 * j * dt) + 0.25 * std::sin(2 * kPi * 120 * j * dt));
  fft.SetWgtWin(Qel_fourier::fwBlkmHarris);
  fft.Transform();
  std::printf("Spectrum of 50 Hz + 120 Hz, %d points, Blackman-Harris window\n", n);
  std::printf("  line spacing %.4f Hz; lines above 2 %% of the largest magnitude:\n", fft.FreqOfLine(1, dt));
  // A line is printed when it is above 2 % of the largest magnitude and no lower than both
  // neighbours. Only the first half is scanned because a real signal's upper half mirrors it.
  for (int l = 1; l <= n / 2; ++l)
    if (fft.Magnitude(l) > 0.02 * fft.MagniMax() && fft.Magnitude(l) >= fft.Magnitude(l - 1) &&
        fft.Magnitude(l) >= fft.Magnitude(l + 1))
      std::printf("  peak at line %3d = %7.2f Hz, magnitude %.4f\n", l, fft.FreqOfLine(l, dt), fft.Magnitude(l));
  std::printf("  line of 120 Hz: %d\n\n", fft.LineOfFreq(120, dt));
}

void Wavelets() {
  Qel_wavelet::TWavelet1D wl;
  const int n = 16;
  wl.SetNumData(n);
  wl.SetOrder(3);
  std::vector<double> x(n);
  // The ramp climbs from 1.0 at i = 0 to 1.7 at i = 7, then jumps to 2.2 at i = 8 and falls to 1.5
  // at i = 15.
  for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = i < 8 ? 1.0 + 0.1 * i : 3.0 - 0.1 * i;
  for (int i = 1; i <= n; ++i) wl.SetDataVal(i, x[static_cast<size_t>(i - 1)]);
  wl.Transform(4);
  std::printf("Daubechies-6 decomposition of a ramp with a jump (16 points, 4 levels):\n ");
  for (int i = 1; i <= n; ++i) std::printf(" %.3f", wl.Data(i));
  // Transform overwrote the data in place with the coefficients printed above, and the inverse
  // restores it in place. err is therefore the largest distance from the original x.
  wl.InverseTransform(4);
  double err = 0;
  for (int i = 1; i <= n; ++i) err = std::max(err, std::fabs(wl.Data(i) - x[static_cast<size_t>(i - 1)]));
  std::printf("\n  largest error after the inverse: %.2e\n\n", err);
}

void Filters() {
  // A step from 0 to 1 at sample 100 plus a 0.2-cycle hum and pseudo-random noise.
  const int n = 200;
  std::vector<double> clean(n);
  TVector noisy, out;
  noisy.SetVecSize(n);
  out.SetVecSize(n);
  // The fixed seed and the uint32_t wrap make the noise identical on every run.
  uint32_t s = 1;
  for (int i = 1; i <= n; ++i) {
    s = s * 1664525u + 1013904223u;
    clean[static_cast<size_t>(i - 1)] = i > 100 ? 1.0 : 0.0;
    // The top 24 bits of s, divided by 2^24, fall in [0, 1). The noise therefore stays within
    // ±0.05. The hum has a period of 5 samples and an amplitude of 0.2.
    noisy.SetVal(
        i, clean[static_cast<size_t>(i - 1)] + 0.2 * std::sin(2 * kPi * 0.2 * i) + 0.1 * ((s >> 8) / 16777216.0 - 0.5));
  }
  // The score skips the first and last 19 samples, where the longest window (31 taps) has
  // neighbours on one side only.
  std::printf("Noisy step, RMS deviation from the clean step over samples 20..180:\n");
  std::printf("  unfiltered                   %.4f\n", RmsDiff(noisy, clean, 20, 180));
  // Each filter writes to out, so each result is scored before the next filter overwrites it. Five
  // samples span one whole hum period, so the moving average cancels the hum.
  Qel_math2::MovingAverageSmooth(&noisy, 1, n, &out, 5);
  std::printf("  moving average, 5            %.4f\n", RmsDiff(out, clean, 20, 180));
  Qel_math2::MovingMedianSmooth(&noisy, 1, n, &out, 7);
  std::printf("  moving median, 7             %.4f\n", RmsDiff(out, clean, 20, 180));
  Qel_math2::WeightedAverageSmooth(&noisy, 1, n, &out, 9);
  std::printf("  triangular average, 9        %.4f\n", RmsDiff(out, clean, 20, 180));
  Qel_math2::PolynomialSmooth(&noisy, 1, n, &out, 11);
  std::printf("  Savitzky-Golay, 11           %.4f\n", RmsDiff(out, clean, 20, 180));
  TVector kernel;
  Qel_math2::CalcSincLPKernel(31, 0.08, 2, &kernel);
  Qel_math2::MovingKernelFilter(&noisy, 1, n, &out, &kernel);
  std::printf("  sinc low-pass 0.08, 31 taps  %.4f\n", RmsDiff(out, clean, 20, 180));
  Qel_matrix::TMatrix coeffs;
  double a0 = 0;
  // This call fills a0 and coeffs, which ChebychevFilter then needs, so it must come first.
  Qel_math2::CalcChebFilterCoeffs(4, false, 0.08, 0.5, a0, &coeffs);
  Qel_math2::ChebychevFilter(&noisy, 1, n, &out, a0, &coeffs);
  std::printf("  Chebyshev 4 poles, 0.5 %%     %.4f\n", RmsDiff(out, clean, 20, 180));
  // The derivative is written over noisy, so the noisy data is gone after this point. The strict
  // comparison below keeps the first of several equal maxima.
  Qel_math2::FirstDeriv(&out, 1, n, &noisy, 9);
  int steepest = 1;
  for (int i = 2; i <= n; ++i)
    if (noisy.Elem(i) > noisy.Elem(steepest)) steepest = i;
  std::printf("  steepest rise of the filtered step (first derivative, 9): sample %d\n", steepest);
}

}  // namespace

int main() {
  Spectrum();
  Wavelets();
  Filters();
  return 0;
}
