// Kernel convolution, compass and Kirsch edge kernels, the correlation of two bitmap
// areas, a parenthesis check and signal generators (Gaussian peaks, a two-dimensional
// Gaussian, a sigmoid, Gaussian kernel values) of Qel_math2. Included by Qel_math2.h.
//
// Two-dimensional arrays are indexed [column][row] from 0. The routines answer with the
// result codes given; only CalcImgCorrelation raises.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/plat_types.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {
class TBitmap;
}
namespace Qel_matrix {
class TMatrix;
}
namespace Qel_vector {
class TVector;
}

namespace Qel_math2 {

// What CalcImgCorrelation compares of each pixel.
enum TImgCompareMode { icmRed, icmBlue, icmGreen, icmHue, icmLightness, icmSaturation, icmGrayValues };

// One Gaussian peak: [0] position, [1] width, [2] height.
using TGaussPeakParams = std::array<double, 3>;
using TPeakParamsList = std::vector<TGaussPeakParams>;

// The eight 3 x 3 compass kernels and the eight Kirsch kernels, by direction 0..7.
inline constexpr double CompassKernels[8][3][3] = {
    {{-1, -1, -1}, {1, -2, 1}, {1, 1, 1}}, {{1, -1, -1}, {1, -2, -1}, {1, 1, 1}}, {{1, 1, -1}, {1, -2, -1}, {1, 1, -1}},
    {{1, 1, 1}, {1, -2, -1}, {1, -1, -1}}, {{1, 1, 1}, {1, -2, 1}, {-1, -1, -1}}, {{1, 1, 1}, {-1, -2, 1}, {-1, -1, 1}},
    {{-1, 1, 1}, {-1, -2, 1}, {-1, 1, 1}}, {{-1, -1, 1}, {-1, -2, 1}, {1, 1, 1}},
};
inline constexpr double KirschKernels[8][3][3] = {
    {{-3, -3, -3}, {-3, 0, -3}, {5, 5, 5}}, {{-3, -3, -3}, {5, 0, -3}, {5, 5, -3}},
    {{5, -3, -3}, {5, 0, -3}, {5, -3, -3}}, {{5, 5, -3}, {5, 0, -3}, {-3, -3, -3}},
    {{5, 5, 5}, {-3, 0, -3}, {-3, -3, -3}}, {{-3, 5, 5}, {-3, 0, 5}, {-3, -3, -3}},
    {{-3, -3, 5}, {-3, 0, 5}, {-3, -3, 5}}, {{-3, -3, -3}, {-3, 0, 5}, {-3, 5, 5}},
};

// Result[x][y] := Σ_p Σ_i Data[x + p - h][y + i - h]·Kernel[p][i] (p, i = 0..K - 1,
// h = K div 2; the kernel is not mirrored), indexes beyond the data replaced by the
// nearest edge cell. Returns -1 when the kernel is not square (a sub-array of another
// length than the kernel's), else -2 when K is even, -3 when K < 3 (the last failing
// test decides: a 2 x 2 kernel gives -3), and -4 when the data's columns differ in
// length; Result is then unchanged. Data with fewer than K columns or rows gives an empty
// Result and 0. OnPercentDone (may be empty) reports the interior cells (those whose
// window lies inside the data) done: with step = ((nc - K)·(nr - K)) div 100, at least
// 1, it is called with nullptr and counter/step whenever the count is a multiple of step.
// Result may be the same array as Data or Kernel; otherwise its storage is reused.
int32_t KernelConvolve(const Qel_qelbase::TDouble2DArray& Kernel, const Qel_qelbase::TDouble2DArray& Data,
                       Qel_qelbase::TDouble2DArray& Result, const Qel_qelbase::TOnPercentDoneEvent& OnPercentDone);
// KernelConvolve with the kernel of the direction (0..7); -1, with Result unchanged, for
// another direction.
int32_t ApplyCompassKernel(int32_t Direction, const Qel_qelbase::TDouble2DArray& Data,
                           Qel_qelbase::TDouble2DArray& Result, const Qel_qelbase::TOnPercentDoneEvent& OnPercentDone);
int32_t ApplyKirschKernel(int32_t Direction, const Qel_qelbase::TDouble2DArray& Data,
                          Qel_qelbase::TDouble2DArray& Result, const Qel_qelbase::TOnPercentDoneEvent& OnPercentDone);

// Pearson's correlation of the pixels of Area1 of Bitmap1 with those of Area2 of Bitmap2
// (Right and Bottom included; pixels paired by their offset from the top-left corners),
// compared by Mode: the red, blue or green channel, icmHue the intensity and icmLightness
// the hue of Qel_qelcolors::RGBtoHSI, icmSaturation its saturation, icmGrayValues the grey
// value of Qel_qelcolors::RGBtoGray. 0 for fewer than three pixels. Raises EQELMath2Error,
// before any pixel is read, with "image ranges to compare are not of equal size" when the
// areas differ in width or height, "image ranges to compare must lie inside the bitmaps"
// when a pixel to read lies outside its bitmap, "CalcImgCorrelation: missing argument"
// for a null bitmap.
double CalcImgCorrelation(const plat::TBitmap* Bitmap1, const plat::TBitmap* Bitmap2, plat::TRect Area1,
                          plat::TRect Area2, TImgCompareMode Mode);

// 0 when the parentheses of Expression balance; n > 0 for n unclosed "("; -p when the
// ")" at the 1-based position p has no "(" before it.
int32_t CheckParanthInExp(const std::string& Expression);

// Data[i - 1] := Σ over the peaks of height·exp(-((i - position)/width)²), i = 1..length.
// -1 for no peaks, -2 (checked last, so it wins) for fewer than 3 elements; 0 otherwise.
int32_t CreateGaussianPeaks(const TPeakParamsList& Peaks, Qel_qelbase::TDoubleArray& Data);

// Data[i - 1][j - 1] := Amplitude·exp(-((i - x0)² + (j - y0)²)/Width²). -1 for
// Width <= 0, -2 (checked last) for fewer than 2 columns or rows (rows counted in the first
// column; each column is filled over its own length); 0 otherwise.
int32_t Gauss2D(int32_t x0, int32_t y0, double Width, double Amplitude, Qel_qelbase::TDouble2DArray& Data);

// Data[i - 1] := Offset + Height/(1 + exp(-Slope·(i - Centre))), i = 1..length; -1, with
// Data unchanged, for fewer than 3 elements.
int32_t CreateSigmoidArray(Qel_qelbase::TDoubleArray& Data, double Slope, double Offset, double Height, int32_t Centre);

// exp(-min(Σ (u_k - v_k)²/Width², 20)), k = 1..v's element count (elements beyond u
// count as 0): never below exp(-20). Raises EQELMath2Error "CalcGaussKernel: missing
// argument" for a null vector.
double CalcGaussKernel(const Qel_vector::TVector* u, const Qel_vector::TVector* v, double Width);
// The same of u and row Row of Matrix, over the matrix's columns. Raises
// "CalcGaussKernelMat: missing argument" for a null argument.
double CalcGaussKernelMat(const Qel_vector::TVector* u, const Qel_matrix::TMatrix* Matrix, int32_t Row, double Width);

}  // namespace Qel_math2

QEL_API_END
