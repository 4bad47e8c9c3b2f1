// Smoothing and frequency filters of Qel_math2: moving average, median and triangular
// smoothing, Savitzky-Golay smoothing and derivatives, windowed-sinc kernels applied by a
// moving kernel, and recursive Chebyshev (or Butterworth) filters run forward and
// backward for zero phase. Included by Qel_math2.h.
//
// The signal is the range FirstElem..LastElem of SourceVec; results go to DestVec through
// its element access (one OnChange per written element, and the window routines and
// MovingKernelFilter fire it once more at the end). Checks raise EQELMath2Error before
// anything is written. The source range is read before the first write, so SourceVec and
// DestVec may be the same vector.
#pragma once

#include <cstdint>

#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_matrix {
class TMatrix;
}
namespace Qel_vector {
class TVector;
}

namespace Qel_math2 {

// Savitzky-Golay convolution weights; row r (0-based) serves the window length
// w = 2r + 5 (5, 7, .., 25): the normaliser, the centre weight and the weights of the
// offsets ±1 .. ±12 (0 beyond the half window).
// Quadratic/cubic smoothing.
inline constexpr int32_t GolayPoly[11][14] = {
    {35, 17, 12, -3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {21, 7, 6, 3, -2, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {231, 59, 54, 39, 14, -21, 0, 0, 0, 0, 0, 0, 0, 0},
    {429, 89, 84, 69, 44, 9, -36, 0, 0, 0, 0, 0, 0, 0},
    {143, 25, 24, 21, 16, 9, 0, -11, 0, 0, 0, 0, 0, 0},
    {1105, 167, 162, 147, 122, 87, 42, -13, -78, 0, 0, 0, 0, 0},
    {323, 43, 42, 39, 34, 27, 18, 7, -6, -21, 0, 0, 0, 0},
    {2261, 269, 264, 249, 224, 189, 144, 89, 24, -51, -136, 0, 0, 0},
    {3059, 329, 324, 309, 284, 249, 204, 149, 84, 9, -76, -171, 0, 0},
    {805, 79, 78, 75, 70, 63, 54, 43, 30, 15, -2, -21, -42, 0},
    {5175, 467, 462, 447, 422, 387, 342, 287, 222, 147, 62, -33, -138, -253},
};
// Second derivative of a quadratic/cubic fit.
inline constexpr int32_t Golay2ndDeriv[11][14] = {
    {7, -2, -1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {42, -4, -3, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {462, -20, -17, -8, 7, 28, 0, 0, 0, 0, 0, 0, 0, 0},
    {429, -10, -9, -6, -1, 6, 15, 0, 0, 0, 0, 0, 0, 0},
    {1001, -14, -13, -10, -5, 2, 11, 22, 0, 0, 0, 0, 0, 0},
    {6188, -56, -53, -44, -29, -8, 19, 52, 91, 0, 0, 0, 0, 0},
    {3876, -24, -23, -20, -15, -8, 1, 12, 25, 40, 0, 0, 0, 0},
    {6783, -30, -29, -26, -21, -14, -5, 6, 19, 34, 51, 0, 0, 0},
    {33649, -110, -107, -98, -83, -62, -35, -2, 37, 82, 133, 190, 0, 0},
    {17710, -44, -43, -40, -35, -28, -19, -8, 5, 20, 37, 56, 77, 0},
    {26910, -52, -51, -48, -43, -36, -27, -16, -3, 12, 29, 48, 69, 92},
};

// ---- Window smoothing and derivatives ----
//
// FirstElem and LastElem are clamped into 1..SourceVec's element count and exchanged when
// reversed. With h = (WindowLength − 1)/2 and n = LastElem − FirstElem + 1, DestVec
// element i − FirstElem + 1 receives the window value at source element i for
// i = FirstElem + h .. LastElem − h; the h elements at either end copy the nearest
// computed one. DestVec is not resized. Raises EQELMath2Error "<routine>: " followed by
// "either SourceVec or DestVec is undefined" for a null vector, then a range message when
// LastElem − FirstElem < WindowLength, an out-of-range message for a window below 3 (the
// averages) or outside 5..25 (Savitzky-Golay), and an odd-length message for an even one.

// Σ x_j / w.
void MovingAverageSmooth(const Qel_vector::TVector* SourceVec, int32_t FirstElem, int32_t LastElem,
                         Qel_vector::TVector* DestVec, int32_t WindowLength);
// The median of the window.
void MovingMedianSmooth(const Qel_vector::TVector* SourceVec, int32_t FirstElem, int32_t LastElem,
                        Qel_vector::TVector* DestVec, int32_t WindowLength);
// Triangular weights h + 1 − |j|, normalised to sum 1.
void WeightedAverageSmooth(const Qel_vector::TVector* SourceVec, int32_t FirstElem, int32_t LastElem,
                           Qel_vector::TVector* DestVec, int32_t WindowLength);
// Savitzky-Golay quadratic/cubic smoothing (GolayPoly).
void PolynomialSmooth(const Qel_vector::TVector* SourceVec, int32_t FirstElem, int32_t LastElem,
                      Qel_vector::TVector* DestVec, int32_t WindowLength);
// Savitzky-Golay second derivative per sample step squared (Golay2ndDeriv).
void SecondDeriv(const Qel_vector::TVector* SourceVec, int32_t FirstElem, int32_t LastElem,
                 Qel_vector::TVector* DestVec, int32_t WindowLength);
// Savitzky-Golay first derivative per sample step: Σ j·x_j / (h(h + 1)(2h + 1)/3).
void FirstDeriv(const Qel_vector::TVector* SourceVec, int32_t FirstElem, int32_t LastElem, Qel_vector::TVector* DestVec,
                int32_t WindowLength);

// ---- Windowed-sinc kernels ----
//
// NumWeights weights centred on element NumWeights div 2 + 1 (1-based); frequencies are
// fractions of the sampling rate, clamped into 0..0.5. WindowType 1 is Hamming, 2
// Blackman, any other value none. The low-pass kernel is scaled to sum 1 (left alone when
// its sum is 0); the high-pass is its spectral inverse; the band-stop is the low-pass for
// the smaller frequency plus the high-pass for the larger; the band-pass is the band-stop
// inverted. The vector forms size the kernel with SetVecSize (NumWeights < 1 leaves it
// as it is) and raise EQELMath2Error "<routine>: missing argument" for a null kernel; the
// array forms give NumWeights elements (none for NumWeights < 1).
void CalcSincLPKernel(int32_t NumWeights, double CutOffFreq, int32_t WindowType, Qel_vector::TVector* Kernel);
void CalcSincLPKernel(int32_t NumWeights, double CutOffFreq, int32_t WindowType, Qel_qelbase::TDoubleArray& Kernel);
void CalcSincHPKernel(int32_t NumWeights, double CutOffFreq, int32_t WindowType, Qel_vector::TVector* Kernel);
void CalcSincHPKernel(int32_t NumWeights, double CutOffFreq, int32_t WindowType, Qel_qelbase::TDoubleArray& Kernel);
void CalcSincBSKernel(int32_t NumWeights, double Freq1, double Freq2, int32_t WindowType, Qel_vector::TVector* Kernel);
void CalcSincBSKernel(int32_t NumWeights, double Freq1, double Freq2, int32_t WindowType,
                      Qel_qelbase::TDoubleArray& Kernel);
void CalcSincBPKernel(int32_t NumWeights, double Freq1, double Freq2, int32_t WindowType, Qel_vector::TVector* Kernel);
void CalcSincBPKernel(int32_t NumWeights, double Freq1, double Freq2, int32_t WindowType,
                      Qel_qelbase::TDoubleArray& Kernel);

// DestVec (resized to SourceVec's element count) element i − FirstElem + 1 :=
// Σ_j x(i + j − 1 − K div 2)·kernel_j over the K kernel weights, for i = FirstElem..LastElem;
// samples beyond the range repeat its edge samples, the kernel is not mirrored. Raises
// EQELMath2Error "MovingKernelfilter: SourceVec, DestVec and/or FilterKernel is undefined"
// and "MovingKernelfilter: specified range for smoothing is smaller than the length of the
// kernel" (LastElem − FirstElem < K).
void MovingKernelFilter(const Qel_vector::TVector* SourceVec, int32_t FirstElem, int32_t LastElem,
                        Qel_vector::TVector* DestVec, const Qel_vector::TVector* FilterKernel);

// ---- Recursive filters ----

// Chebyshev filter of NPoles poles (a cascade of two-pole sections, bilinear transform),
// low-pass or high-pass, CutOffFreq a fraction of the sampling rate (0..0.5), Ripple in
// percent (0..29; 0 gives a Butterworth filter). a0 receives the first feed-forward
// coefficient; Coeffs is resized to 2 columns x NPoles rows: cell (1, i) = a_i, (2, i) = b_i.
// Raises EQELMath2Error, in this order, "CalcChebFilterCoeffs: NPoles must be at least 2",
// "CalcChebFilterCoeffs: NPoles must be even", "CalcChebFilterCoeffs: NPoles must not exceed
// 20", "CalcChebFilterCoeffs: invalid Ripple value", "CalcChebFilterCoeffs: invalid cutoff
// frequency", "CalcChebFilterCoeffs: missing argument" (null Coeffs), and "CalcChebFilterCoeffs:
// the filter would be unstable" for a cut-off of 0 or 0.5, where the design's own poles lie
// on the unit circle.
// The b_i are the cascade's, expanded in double precision, so that stored designs keep
// them; the a_i are scaled so that the pass-band gain of the returned coefficients,
// (a0 + sum a_i s_i) / (1 - sum b_i s_i) with s_i = 1 for a low-pass (zero frequency) and
// (-1)^i for a high-pass (the Nyquist frequency), is 1 within a few units of rounding; the
// denominator is summed exactly, since with many poles near z = 1 it is far smaller than
// the b_i.
// Between the ends the design is stable, but the one recursion of many clustered poles is
// so ill-conditioned that roundings of its coefficients, each within an ulp, can move the
// poles far. So the coefficients are judged as returned: their poles are placed exactly
// (every double is a dyadic rational, and the test runs in integers), and their magnitude,
// in extended precision, is compared with the design's own (the analogue prototype's,
// which the transforms carry over exactly) across the whole band: from the pass band's
// reference point to the cut-off within 1 %, and on to the other end of the band within
// 1 dB where the design lies above -60 dB, and at -60 dB or below where it does (the
// roundings of the many zeros there leave a floor that the design does not have). A pole on
// or outside the circle, a pass band lost to rounding (every a_i 0), or a departure beyond
// those anywhere raises "CalcChebFilterCoeffs: the design cannot be held by one recursion
// in double precision", with a0 and Coeffs untouched.
// Refused, then, are cut-offs near either end. Measured over ripples from 0 to 29 and
// cut-offs 0.1 % apart, and rounded up, every design is accepted whose cut-off lies more
// than d from the nearer end of 0..0.5, with d:
//   poles                              2       4       6       8       10      12     14     16     18     20
//   Butterworth, or a ripple with the  5.5e-7  7.5e-4  0.005   0.016   0.037   0.06   0.06   0.078  0.086  0.092
//     stop band at that end
//   a ripple with the pass band at     7.5e-8  2.8e-4  0.003   0.012   0.028   0.055  0.066  0.09   0.11   0.13
//     that end (a low-pass near 0, a high-pass near 0.5)
// Nearer the end designs are refused, but for a few whose roundings happen to hold them:
// measured, none below d/46 for 4 poles, d/10 for 6, d/5 for 8 and 10, d/4 for 12 and
// d/2.5 for 14 or more; for 2 poles they are scattered down to d/100, as far as they were
// looked for.
void CalcChebFilterCoeffs(int32_t NPoles, bool HighPass, double CutOffFreq, double Ripple, double& a0,
                          Qel_matrix::TMatrix* Coeffs);

// Zero-phase recursive filtering with the coefficients of CalcChebFilterCoeffs: forward,
// then backward, over the source taken as 0 outside its elements, with a margin of
// NPoles + 1 samples at both ends. DestVec elements FirstElem..LastElem (clamped into
// SourceVec and ordered as above; DestVec is not resized) receive the result. Raises
// EQELMath2Error "ChebychevFilter: SourceVec, DestVec and/or coefficient matrix is
// undefined" for a null argument.
void ChebychevFilter(const Qel_vector::TVector* SourceVec, int32_t FirstElem, int32_t LastElem,
                     Qel_vector::TVector* DestVec, double a0, const Qel_matrix::TMatrix* Coeffs);

}  // namespace Qel_math2

QEL_API_END
