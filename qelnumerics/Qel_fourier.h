// Module Qel_fourier: TFastFourier, a radix-2 fast Fourier transform of one complex record
// of SpectrumSize points, with weighting windows and spectrum accessors.
//
// Sign and scaling: Transform computes X_k = Σ_j x_j·e^(+2πi·jk/n) in place without
// scaling; InverseTransform uses the negative exponent and divides by n. Spectrum line
// l (0 ≤ l ≤ n/2) joins the points l and n − l; the Nyquist line n/2 is one point and is
// counted once, so a Nyquist cosine of amplitude 1 has magnitude 1.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/plat_classes.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_fourier {

// The module's exception; messages are Component "<Name>": <reason>.
class EQELFourierError : public Qel_qelbase::EQELError {
 public:
  using Qel_qelbase::EQELError::EQELError;
};

enum TFastFourierWgtWin {
  fwRectangle,
  fwTriangle,
  fwCos2,
  fwGauss,
  fwHamming,
  fwBlackman,
  fwBlkmHarris,
  fwBlkmNuttall,
  fwUserDef
};

class TFastFourier : public plat::TComponent {
 public:
  // 256 points of 0, fwRectangle, 256 user weights of 1.0.
  explicit TFastFourier(plat::TComponent* AOwner = nullptr);
  ~TFastFourier() override;

  plat::String ClassName() const override { return "TFastFourier"; }

  // The data: point k (0-based) has its real part at 2k and its imaginary part at 2k + 1.
  // Its length stays 2·SpectrumSize; the transforms refuse a record of another length.
  std::vector<double> FData;

  // ---- Size and window ----

  int32_t SpectrumSize() const { return FNumData; }
  void SetSpectrumSize(int32_t n) { SetNumData(n); }
  // n must be a power of two from 1 to 2^23, else EQELFourierError "data length must be
  // power of 2" (nothing changes). The data become 2n zeros and the user weights n zeros.
  void SetNumData(int32_t n);

  TFastFourierWgtWin WeightingWindow() const { return FWgtWin; }
  void SetWeightingWindow(TFastFourierWgtWin w) { SetWgtWin(w); }
  void SetWgtWin(TFastFourierWgtWin w) { FWgtWin = w; }

  // ---- Points (ix = 1..n is point ix - 1; 0 / ignored outside) ----

  double GetRealVal(int32_t ix) const;
  double GetImagVal(int32_t ix) const;
  void SetRealVal(int32_t ix, double v);
  void SetImagVal(int32_t ix, double v);
  double RealSpec(int32_t ix) const { return GetRealVal(ix); }
  double ImagSpec(int32_t ix) const { return GetImagVal(ix); }
  void SetRealSpec(int32_t ix, double v) { SetRealVal(ix, v); }
  void SetImagSpec(int32_t ix, double v) { SetImagVal(ix, v); }

  // User weight ix (1..n) of fwUserDef.
  double GetWgtVal(int32_t ix) const;
  void SetWgtVal(int32_t ix, double v);
  double WgtFunction(int32_t ix) const { return GetWgtVal(ix); }
  void SetWgtFunction(int32_t ix, double v) { SetWgtVal(ix, v); }

  void Clear();
  void ClearReal();
  void ClearImag();

  // ---- Transforms ----

  // Multiplies the data by the window (the data themselves change: a second Transform
  // weights the transformed data again), then the forward transform.
  void Transform();
  // The inverse transform, no window.
  void InverseTransform();

  // ---- Frequencies ----

  // ix/(SampleTime·n) for 1 ≤ ix ≤ n/2, else 0.
  double FreqOfLine(int32_t ix, double SampleTime) const;
  // round(n·f·SampleTime) when that lies in 1..n/2, else 0.
  int32_t LineOfFreq(double f, double SampleTime) const;

  // ---- Spectrum lines (ix 0..n/2; 0 outside) ----

  // |X_0|²/n; (|X_ix|² + |X_{n−ix}|²)/n; |X_{n/2}|²/n at the Nyquist line.
  double GetPowerSpec(int32_t ix) const;
  // |X_0|/n; |X_ix + conj(X_{n−ix})|/n; |X_{n/2}|/n at the Nyquist line.
  double GetMagnitude(int32_t ix) const;
  // arctan(Im X_ix / Re X_ix) for 1 ≤ ix ≤ n/2 (±π/2 when Re X_ix = 0), else 0.
  double GetPhase(int32_t ix) const;
  // Fourier-series coefficients: cos m = Re X_0/n, (Re X_m + Re X_{n−m})/n, Re X_{n/2}/n;
  // sin m = (Im X_m − Im X_{n−m})/n for 1 ≤ m ≤ n/2 (0 at the Nyquist line).
  double GetFSerCos(int32_t m) const;
  double GetFSerSin(int32_t m) const;
  double PowerSpec(int32_t ix) const { return GetPowerSpec(ix); }
  double Magnitude(int32_t ix) const { return GetMagnitude(ix); }
  double Phase(int32_t ix) const { return GetPhase(ix); }
  double FourSerCosCoeff(int32_t m) const { return GetFSerCos(m); }
  double FourSerSinCoeff(int32_t m) const { return GetFSerSin(m); }

  // √(Σ of the line powers n·PowerSpec over lines FirstIx..LastIx)/n; the indexes are
  // clamped into 0..n/2 and exchanged when reversed.
  double RMS(int32_t FirstIx, int32_t LastIx) const;

  // ---- Cached extremes (recomputed when the data changed) ----

  // Largest power of lines 1..n/2 − 1 (0 for n < 4) and largest magnitude of lines
  // 1..n/2; line 0 is left out of both.
  double GetMaxPower() const;
  double GetMaxMagni() const;
  // Extremes of the real and of the imaginary parts over all points.
  double GetMaxReal() const;
  double GetMaxImag() const;
  double GetMinReal() const;
  double GetMinImag() const;
  double PowerMax() const { return GetMaxPower(); }
  double MagniMax() const { return GetMaxMagni(); }
  double RealMax() const { return GetMaxReal(); }
  double ImagMax() const { return GetMaxImag(); }
  double RealMin() const { return GetMinReal(); }
  double ImagMin() const { return GetMinImag(); }

 private:
  int32_t FNumData = 0;
  TFastFourierWgtWin FWgtWin = fwRectangle;
  mutable bool MaxValuesValid = false;
  mutable double FMaxReal = 0, FMaxImag = 0, FMinReal = 0, FMinImag = 0;
  mutable double FMaxPower = 0, FMaxMagni = 0;
  std::vector<double> FUserWgt;
  // Twiddle factors of every stage for the last transformed size and direction, and for
  // small sizes the pairs of points the bit reversal exchanges.
  std::vector<double> FTwiddles;
  std::vector<uint32_t> FSwaps;
  int32_t FTwiddleSize = 0;
  int FTwiddleSign = 0;
  int FTwiddleWidth = 0;  // the vector width the split lanes' twiddles were laid out for

  QEL_HIDDEN void CheckData() const;
  double Re(int32_t k) const { return FData[2 * static_cast<size_t>(k)]; }
  double Im(int32_t k) const { return FData[2 * static_cast<size_t>(k) + 1]; }
  bool DataIntact() const { return FData.size() == 2 * static_cast<size_t>(FNumData); }
  QEL_HIDDEN double LinePower(int32_t l) const;
  QEL_HIDDEN double LineMagnitude(int32_t l) const;
  QEL_HIDDEN void ApplyWindow();
  QEL_HIDDEN void Radix2(int sign);
  QEL_HIDDEN void UpdateExtremes() const;
};

}  // namespace Qel_fourier

QEL_API_END
