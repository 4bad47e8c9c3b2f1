// Parenthesis check, Gaussian peaks, the two-dimensional Gaussian, the sigmoid and the
// Gaussian kernel values.
#include <algorithm>
#include <cmath>
#include <string>

#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"

namespace Qel_math2 {

using Qel_qelbase::TDouble2DArray;
using Qel_qelbase::TDoubleArray;

namespace {

// The kernel's clamp: exp(-20) is the smallest value it gives.
double GaussOfSquaredDistance(double sum, double width) {
  // The squared distance is scaled by the squared width, so sum 4 with width 2 gives a = 1 and a
  // result of exp(-1) ≈ 0.368.
  double a = sum / (width * width);
  if (a > 20) a = 20;
  return std::exp(-a);
}

}  // namespace

// Returns the final nesting depth (0 when balanced, positive for unclosed '('), or minus the
// 1-based position of the first ')' that closes nothing: "a)(" gives -2.
int32_t CheckParanthInExp(const std::string& Expression) {
  int32_t depth = 0;
  for (size_t i = 0; i < Expression.size(); ++i) {
    if (Expression[i] == '(') {
      ++depth;
    } else if (Expression[i] == ')') {
      if (--depth < 0) return -static_cast<int32_t>(i + 1);
    }
  }
  return depth;
}

int32_t CreateGaussianPeaks(const TPeakParamsList& Peaks, TDoubleArray& Data) {
  int32_t result = 0;
  // Both checks run, so a Data shorter than 3 reports -2 even when Peaks is also empty.
  if (Peaks.empty()) result = -1;
  if (Data.size() < 3) result = -2;
  if (result != 0) return result;
  // Sample positions are 1-based: element i - 1 is evaluated at x = i, and each peak adds
  // peak[2]·exp(-((x - peak[0])/peak[1])²), its height peak[2] reached at x = peak[0].
  for (size_t i = 1; i <= Data.size(); ++i) {
    double sum = 0;
    for (const TGaussPeakParams& peak : Peaks) {
      const double z = (static_cast<double>(i) - peak[0]) / peak[1];
      sum += peak[2] * std::exp(-z * z);
    }
    Data[i - 1] = sum;
  }
  return 0;
}

int32_t Gauss2D(int32_t x0, int32_t y0, double Width, double Amplitude, TDouble2DArray& Data) {
  int32_t result = 0;
  if (Width <= 0) result = -1;
  // Checked after Width, so a too small Data reports -2 even when Width is also invalid.
  if (Data.size() < 2 || Data[0].size() < 2) result = -2;
  if (result != 0) return result;
  const double w2 = Width * Width;
  // The outer index is x and the inner y, both 1-based, so the value Amplitude lands on Data[x0 -
  // 1][y0 - 1].
  for (size_t i = 1; i <= Data.size(); ++i) {
    const double dx = static_cast<double>(i) - x0;
    TDoubleArray& col = Data[i - 1];
    for (size_t j = 1; j <= col.size(); ++j) {
      const double dy = static_cast<double>(j) - y0;
      col[j - 1] = Amplitude * std::exp(-(dx * dx + dy * dy) / w2);
    }
  }
  return 0;
}

int32_t CreateSigmoidArray(TDoubleArray& Data, double Slope, double Offset, double Height, int32_t Centre) {
  if (Data.size() < 3) return -1;
  for (size_t i = 1; i <= Data.size(); ++i)
    Data[i - 1] = Offset + Height / (1 + std::exp(-Slope * (static_cast<double>(i) - Centre)));
  return 0;
}

double CalcGaussKernel(const Qel_vector::TVector* u, const Qel_vector::TVector* v, double Width) {
  if (u == nullptr || v == nullptr) throw EQELMath2Error("CalcGaussKernel: missing argument");
  double sum = 0;
  for (int32_t k = 1; k <= v->NrOfElem(); ++k) {
    const double d = u->GetVal(k) - v->GetVal(k);
    sum += d * d;
  }
  return GaussOfSquaredDistance(sum, Width);
}

double CalcGaussKernelMat(const Qel_vector::TVector* u, const Qel_matrix::TMatrix* Matrix, int32_t Row, double Width) {
  if (u == nullptr || Matrix == nullptr) throw EQELMath2Error("CalcGaussKernelMat: missing argument");
  double sum = 0;
  // Row Row of Matrix is compared with u column by column, since GetVal takes (column, row).
  for (int32_t c = 1; c <= Matrix->NrOfColumns(); ++c) {
    const double d = u->GetVal(c) - Matrix->GetVal(c, Row);
    sum += d * d;
  }
  return GaussOfSquaredDistance(sum, Width);
}

}  // namespace Qel_math2
