// Module Qel_wavelet: TWavelet1D, a one-dimensional discrete wavelet transform in place
// with Daubechies filters of 2, 4 or 6 taps, over a chosen number of levels, and its
// inverse.
//
// One step on the first L points writes the L/2 low-pass (approximation) values followed
// by the L/2 high-pass (detail) values. Taps that reach before the start of the record
// are handled by the signal extension; with wseWrap the transform is orthonormal and
// periodic, so the inverse undoes it exactly (up to rounding) and energy is kept. Order 1
// round-trips exactly under every extension, its two taps never reaching outside. At
// orders 2 and 3, wseZeroPad and wseSymmetric apply the same tap handling in both
// directions, which no step undoes exactly: each inverse step is off near the start of
// its record, and as every level feeds the next, a round trip through all levels is off
// over the whole signal, not only near its start (on a smooth signal of 256 points every
// point comes back wrong, by up to the signal's own size).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/plat_classes.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_wavelet {

// The module's exception; messages are Component "<Name>": <reason>.
class EQELWaveletError : public Qel_qelbase::EQELError {
 public:
  using Qel_qelbase::EQELError::EQELError;
};

enum TWLSigExtMode { wseWrap, wseZeroPad, wseSymmetric };
enum TWaveletFamily { wlfDaubechies };

class TWavelet1D : public plat::TComponent {
 public:
  // 256 points of 0, order 2, wseWrap, wlfDaubechies.
  explicit TWavelet1D(plat::TComponent* AOwner = nullptr);
  ~TWavelet1D() override;

  plat::String ClassName() const override { return "TWavelet1D"; }

  // n must be a power of two from 1 to 2^23, else EQELWaveletError "data length must be
  // power of 2" (nothing changes); the data become n zeros.
  int32_t Size() const { return FNumData; }
  void SetSize(int32_t n) { SetNumData(n); }
  void SetNumData(int32_t n);

  // K = 1, 2 or 3 (2K taps), else EQELWaveletError "invalid order of Daubechies wavelet
  // family" with the filters unchanged.
  int32_t Order() const { return FOrder; }
  void SetOrder(int32_t K);

  TWLSigExtMode SignalExtMode() const { return FWLSigExtMode; }
  void SetSignalExtMode(TWLSigExtMode m) { SetSigExtMode(m); }
  void SetSigExtMode(TWLSigExtMode m) { FWLSigExtMode = m; }
  TWaveletFamily WaveletFamily() const { return FWaveletFam; }
  void SetWaveletFamily(TWaveletFamily f) { SetWaveletFam(f); }
  void SetWaveletFam(TWaveletFamily f) { FWaveletFam = f; }

  // Point ix (1..n) as a Double; 0 / ignored outside.
  double GetDataVal(int32_t ix) const;
  void SetDataVal(int32_t ix, double v);
  double Data(int32_t ix) const { return GetDataVal(ix); }
  void SetData(int32_t ix, double v) { SetDataVal(ix, v); }

  // The filters in use: h (scaling, sum √2) and g_k = (−1)^k·h_(2K−1−k).
  const std::vector<long double>& CoeffsLP() const { return FCoeffsLP; }
  const std::vector<long double>& CoeffsHP() const { return FCoeffsHP; }

  void Clear();

  // Forward steps on L = n, n/2, ... points, Level times (Level < 1 counts as 1) while
  // L > 1. After all log2 n levels the first point holds the coarsest approximation,
  // followed by the detail bands of increasing length.
  void Transform(int32_t Level);
  // Inverse steps on L = 2, 4, ... points, Level times (Level < 1 counts as 1) while
  // L ≤ n: it undoes a Transform that ran through all log2 n levels.
  void InverseTransform(int32_t Level);
  // One step over all n points.
  void SingleStep(bool inverse);

 private:
  int32_t FNumData = 0;
  std::vector<long double> FData;
  int32_t FOrder = 0;
  std::vector<long double> FCoeffsLP;
  std::vector<long double> FCoeffsHP;
  TWLSigExtMode FWLSigExtMode = wseWrap;
  TWaveletFamily FWaveletFam = wlfDaubechies;
  std::vector<long double> FWork;

  QEL_HIDDEN void Step(int32_t L, bool inverse);
};

}  // namespace Qel_wavelet

QEL_API_END
