// TWavelet1D: Daubechies filters and the transform steps, in extended precision.
#include <algorithm>
#include <new>

#include "qelnumerics/Qel_wavelet.h"

namespace Qel_wavelet {

using Qel_qelbase::ComponentMessage;

namespace {

constexpr int32_t kMaxPoints = 1 << 23;

// Daubechies scaling filters with 2, 4 and 6 taps, normalised to sum √2.
constexpr long double kDaub2[] = {0.7071067811865476L, 0.7071067811865476L};
constexpr long double kDaub4[] = {0.48296291314453416L, 0.8365163037378079L, 0.2241438680420134L,
                                  -0.12940952255126037L};
constexpr long double kDaub6[] = {0.33267055295008263L,  0.8068915093110925L,   0.45987750211849154L,
                                  -0.13501102001025458L, -0.08544127388202666L, 0.03522629188570953L};

}  // namespace

TWavelet1D::TWavelet1D(plat::TComponent* AOwner) : plat::TComponent(AOwner) {
  SetNumData(256);
  SetOrder(2);
}

TWavelet1D::~TWavelet1D() = default;

void TWavelet1D::SetNumData(int32_t n) {
  // A power of two has one bit set, so n & (n − 1) is zero only for powers of two: 16 & 15 = 0
  // passes, while 12 & 11 = 8 is rejected.
  if (n < 1 || n > kMaxPoints || (n & (n - 1)) != 0)
    throw EQELWaveletError(ComponentMessage(this, "data length must be power of 2"));
  // Both buffers are built before either swap, and FNumData changes only after them, so a failed
  // allocation leaves the old data and size in place.
  try {
    std::vector<long double> data(static_cast<size_t>(n), 0.0L);
    std::vector<long double> work(static_cast<size_t>(n), 0.0L);
    FData.swap(data);
    FWork.swap(work);
  } catch (const std::bad_alloc&) {
    throw EQELWaveletError(ComponentMessage(this, "not enough memory on heap"));
  }
  FNumData = n;
}

void TWavelet1D::SetOrder(int32_t K) {
  const long double* h = nullptr;
  switch (K) {
    case 1:
      h = kDaub2;
      break;
    case 2:
      h = kDaub4;
      break;
    case 3:
      h = kDaub6;
      break;
    default:
      throw EQELWaveletError(ComponentMessage(this, "invalid order of Daubechies wavelet family"));
  }
  const size_t taps = 2 * static_cast<size_t>(K);
  FCoeffsLP.assign(h, h + taps);
  FCoeffsHP.resize(taps);
  // The high-pass filter is the low-pass filter reversed, with every odd tap negated; for K = 1
  // this gives g = {h1, −h0}.
  for (size_t k = 0; k < taps; ++k) FCoeffsHP[k] = (k % 2 ? -1.0L : 1.0L) * FCoeffsLP[taps - 1 - k];
  FOrder = K;
}

double TWavelet1D::GetDataVal(int32_t ix) const {
  return ix >= 1 && ix <= FNumData ? static_cast<double>(FData[static_cast<size_t>(ix - 1)]) : 0.0;
}

void TWavelet1D::SetDataVal(int32_t ix, double v) {
  if (ix >= 1 && ix <= FNumData) FData[static_cast<size_t>(ix - 1)] = v;
}

void TWavelet1D::Clear() { std::fill(FData.begin(), FData.end(), 0.0L); }

// One step on the first L points (L a power of two ≤ n).
void TWavelet1D::Step(int32_t L, bool inverse) {
  if (L < 2) return;
  const int32_t H = L / 2;
  const int32_t taps = 2 * FOrder;
  // Because L is a power of two, masking with L − 1 wraps an index modulo L; for L = 8, t = −2
  // becomes 6.
  const uint32_t mask = static_cast<uint32_t>(L - 1);
  long double* x = FData.data();
  long double* w = FWork.data();
  // The work area is zeroed because both directions add into it rather than assign.
  std::fill(w, w + L, 0.0L);
  for (int32_t l = 1; l <= H; ++l) {
    for (int32_t m = 1; m <= taps; ++m) {
      // The last tap reaches 2l − 1 ≤ L − 1, so only the start of the record can fall outside. For
      // l = 1 with four taps, t runs from −2 to 1.
      int32_t t = 2 * l - taps + m - 1;
      if (t < 0) {
        if (FWLSigExtMode == wseZeroPad) continue;
        // A symmetric extension mirrors −1 to 0 and −2 to 1; the mask then leaves such indices
        // unchanged.
        if (FWLSigExtMode == wseSymmetric) t = -t - 1;
        t = static_cast<int32_t>(static_cast<uint32_t>(t) & mask);
      }
      const long double h = FCoeffsLP[static_cast<size_t>(m - 1)];
      const long double g = FCoeffsHP[static_cast<size_t>(m - 1)];
      if (inverse) {
        // The inverse scatters each pair (approximation, detail) back along the same taps, the
        // transpose of the forward gather.
        w[t] += h * x[l - 1];
        w[t] += g * x[H + l - 1];
      } else {
        w[l - 1] += h * x[t];
        w[H + l - 1] += g * x[t];
      }
    }
  }
  // Results are copied back only after the loop, so no read sees a partly written record.
  std::copy(w, w + L, x);
}

void TWavelet1D::Transform(int32_t Level) {
  Level = std::max(Level, 1);
  // L halves on each level and stops at 1.
  for (int32_t L = FNumData; Level > 0 && L > 1; --Level, L /= 2) Step(L, false);
}

void TWavelet1D::InverseTransform(int32_t Level) {
  Level = std::max(Level, 1);
  for (int32_t L = 2; Level > 0 && L <= FNumData; --Level, L *= 2) Step(L, true);
}

void TWavelet1D::SingleStep(bool inverse) { Step(FNumData, inverse); }

}  // namespace Qel_wavelet
