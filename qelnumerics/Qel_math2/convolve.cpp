// Kernel convolution with edge replication, the compass and Kirsch kernels, and the
// correlation of two bitmap areas.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/plat_graphics.h"
#include "qelcore/Qel_qelcolors.h"
#include "qelnumerics/Qel_math2.h"

namespace Qel_math2 {

using Qel_qelbase::TDouble2DArray;
using Qel_qelbase::TOnPercentDoneEvent;

namespace {

// -1, -2 or -3 for a kernel that cannot be used (the last failing test decides), else 0.
int32_t CheckKernel(const TDouble2DArray& kernel) {
  const size_t k = kernel.size();
  int32_t result = 0;
  if (k > 0 && std::any_of(kernel.begin(), kernel.end(), [k](const auto& col) { return col.size() != k; })) result = -1;
  if (k % 2 == 0) result = -2;
  if (k < 3) result = -3;
  return result;
}

// One border cell, every index clamped into the data.
double EdgeCell(const TDouble2DArray& kernel, const TDouble2DArray& data, int64_t x, int64_t y) {
  const int64_t k = static_cast<int64_t>(kernel.size()), h = k / 2;
  const int64_t lastX = static_cast<int64_t>(data.size()) - 1, lastY = static_cast<int64_t>(data[0].size()) - 1;
  double sum = 0;
  for (int64_t p = 0; p < k; ++p) {
    const auto& col = data[static_cast<size_t>(std::clamp(x + p - h, int64_t{0}, lastX))];
    const auto& kcol = kernel[static_cast<size_t>(p)];
    for (int64_t i = 0; i < k; ++i)
      sum += col[static_cast<size_t>(std::clamp(y + i - h, int64_t{0}, lastY))] * kcol[static_cast<size_t>(i)];
  }
  return sum;
}

// The interior cells of column x, for a kernel size known when compiling: the products
// of a cell are summed in registers, eight cells at a time so that their sums proceed
// side by side.
template <size_t K>
void InteriorColumn(const TDouble2DArray& kernel, const TDouble2DArray& data, size_t x, double* out) {
  constexpr size_t h = K / 2, B = 8;
  const size_t nr = data[0].size();
  const double* col[K];
  double w[K][K];
  for (size_t p = 0; p < K; ++p) {
    col[p] = data[x + p - h].data();
    for (size_t i = 0; i < K; ++i) w[p][i] = kernel[p][i];
  }
  size_t y = h;
  for (; y + B + h <= nr; y += B) {
    double s[B] = {};
    for (size_t p = 0; p < K; ++p)
      for (size_t i = 0; i < K; ++i) {
        const double* c = col[p] + (y + i - h);
        const double wt = w[p][i];
#pragma GCC unroll 8
        for (size_t j = 0; j < B; ++j) s[j] += c[j] * wt;
      }
    for (size_t j = 0; j < B; ++j) out[y + j] = s[j];
  }
  for (; y + h < nr; ++y) {
    double s = 0;
    for (size_t p = 0; p < K; ++p)
      for (size_t i = 0; i < K; ++i) s += col[p][y + i - h] * w[p][i];
    out[y] = s;
  }
}

// The same for any kernel size: each product is added to the cell's running sum in
// memory, a whole column per kernel cell (the same order of sums).
void InteriorColumn(const TDouble2DArray& kernel, const TDouble2DArray& data, size_t x, double* out) {
  const size_t k = kernel.size(), h = k / 2, nr = data[0].size();
  std::fill(out + h, out + (nr - h), 0.0);
  for (size_t p = 0; p < k; ++p) {
    const double* src = data[x + p - h].data();
    for (size_t i = 0; i < k; ++i) {
      const double w = kernel[p][i];
      for (size_t y = h; y + h < nr; ++y) out[y] += src[y + i - h] * w;
    }
  }
}

int32_t ApplyFixedKernel(const double (&table)[3][3], const TDouble2DArray& Data, TDouble2DArray& Result,
                         const TOnPercentDoneEvent& OnPercentDone) {
  TDouble2DArray kernel(3, Qel_qelbase::TDoubleArray(3));
  for (size_t p = 0; p < 3; ++p)
    for (size_t i = 0; i < 3; ++i) kernel[p][i] = table[p][i];
  return KernelConvolve(kernel, Data, Result, OnPercentDone);
}

// The value of one pixel ($00BBGGRR) that Mode compares.
double PixelValue(uint32_t color, TImgCompareMode mode) {
  const int32_t r = static_cast<int32_t>(color & 0xFF), g = static_cast<int32_t>((color >> 8) & 0xFF),
                b = static_cast<int32_t>((color >> 16) & 0xFF);
  double hue, sat, intensity;
  switch (mode) {
    case icmRed:
      return r;
    case icmBlue:
      return b;
    case icmGreen:
      return g;
    case icmGrayValues:
      return Qel_qelcolors::RGBtoGray(r, g, b);
    case icmHue:
    case icmLightness:
    case icmSaturation:
      break;
  }
  Qel_qelcolors::RGBtoHSI(r, g, b, hue, sat, intensity);
  // icmHue compares intensities and icmLightness hues, as the modes have always done.
  if (mode == icmHue) return intensity;
  if (mode == icmLightness) return hue;
  return sat;
}

bool Inside(const plat::TBitmap& bmp, const plat::TRect& area) {
  return area.Left >= 0 && area.Top >= 0 && area.Right < bmp.Width() && area.Bottom < bmp.Height();
}

}  // namespace

int32_t KernelConvolve(const TDouble2DArray& Kernel, const TDouble2DArray& Data, TDouble2DArray& Result,
                       const TOnPercentDoneEvent& OnPercentDone) {
  if (const int32_t check = CheckKernel(Kernel); check != 0) return check;
  const size_t nr = Data.empty() ? 0 : Data[0].size();
  if (std::any_of(Data.begin(), Data.end(), [nr](const auto& col) { return col.size() != nr; })) return -4;
  const size_t k = Kernel.size(), h = k / 2, nc = Data.size();
  if (nc < k || nr < k) {
    Result.clear();
    return 0;
  }

  // Every cell is written below: the caller's array is reused where it is not an input.
  TDouble2DArray scratch;
  const bool aliased = &Result == &Data || &Result == &Kernel;
  TDouble2DArray& res = aliased ? scratch : Result;
  res.resize(nc);
  for (auto& col : res) col.resize(nr);
  const int64_t step = std::max<int64_t>(1, static_cast<int64_t>(nc - k) * static_cast<int64_t>(nr - k) / 100);
  int64_t counter = 0;

  // Interior, column by column; every cell sums its products in the order p outer, i
  // inner, as a cell-by-cell loop would.
  for (size_t x = h; x + h < nc; ++x) {
    switch (k) {
      case 3:
        InteriorColumn<3>(Kernel, Data, x, res[x].data());
        break;
      case 5:
        InteriorColumn<5>(Kernel, Data, x, res[x].data());
        break;
      case 7:
        InteriorColumn<7>(Kernel, Data, x, res[x].data());
        break;
      case 9:
        InteriorColumn<9>(Kernel, Data, x, res[x].data());
        break;
      default:
        InteriorColumn(Kernel, Data, x, res[x].data());
        break;
    }
    const int64_t cells = static_cast<int64_t>(nr - 2 * h);
    if (OnPercentDone) {
      for (int64_t c = (counter / step + 1) * step; c <= counter + cells; c += step)
        OnPercentDone(nullptr, static_cast<int32_t>(c / step));
    }
    counter += cells;
  }

  // Borders: the outer columns, then the outer rows of the columns between them.
  for (size_t x = 0; x < nc; ++x) {
    if (x < h || x + h >= nc) {
      for (size_t y = 0; y < nr; ++y)
        res[x][y] = EdgeCell(Kernel, Data, static_cast<int64_t>(x), static_cast<int64_t>(y));
    }
  }
  for (size_t x = h; x + h < nc; ++x) {
    for (size_t y = 0; y < nr; ++y)
      if (y < h || y + h >= nr) res[x][y] = EdgeCell(Kernel, Data, static_cast<int64_t>(x), static_cast<int64_t>(y));
  }
  if (aliased) Result = std::move(scratch);
  return 0;
}

int32_t ApplyCompassKernel(int32_t Direction, const TDouble2DArray& Data, TDouble2DArray& Result,
                           const TOnPercentDoneEvent& OnPercentDone) {
  if (Direction < 0 || Direction > 7) return -1;
  return ApplyFixedKernel(CompassKernels[Direction], Data, Result, OnPercentDone);
}

int32_t ApplyKirschKernel(int32_t Direction, const TDouble2DArray& Data, TDouble2DArray& Result,
                          const TOnPercentDoneEvent& OnPercentDone) {
  if (Direction < 0 || Direction > 7) return -1;
  return ApplyFixedKernel(KirschKernels[Direction], Data, Result, OnPercentDone);
}

double CalcImgCorrelation(const plat::TBitmap* Bitmap1, const plat::TBitmap* Bitmap2, plat::TRect Area1,
                          plat::TRect Area2, TImgCompareMode Mode) {
  if (Bitmap1 == nullptr || Bitmap2 == nullptr) throw EQELMath2Error("CalcImgCorrelation: missing argument");
  if (Area1.Width() != Area2.Width() || Area1.Height() != Area2.Height())
    throw EQELMath2Error("image ranges to compare are not of equal size");
  // An area turned inside out holds no pixel and reads nothing.
  const bool empty = Area1.Right < Area1.Left || Area1.Bottom < Area1.Top;
  if (!empty && (!Inside(*Bitmap1, Area1) || !Inside(*Bitmap2, Area2)))
    throw EQELMath2Error("image ranges to compare must lie inside the bitmaps");

  const int32_t dx = Area2.Left - Area1.Left, dy = Area2.Top - Area1.Top;
  TCurveFit fit;
  for (int32_t x = Area1.Left; x <= Area1.Right; ++x) {
    for (int32_t y = Area1.Top; y <= Area1.Bottom; ++y) {
      const uint32_t c1 = Bitmap1->ScanLine(y)[x];
      const uint32_t c2 = Bitmap2->ScanLine(y + dy)[x + dx];
      fit.EnterStatValue(PixelValue(c1, Mode), PixelValue(c2, Mode));
    }
  }
  int32_t n;
  double meanX, meanY, sdX, sdY, meanDiff, sdDiff, rxy;
  fit.CalcStatistics(n, meanX, meanY, sdX, sdY, meanDiff, sdDiff, rxy);
  return rxy;
}

}  // namespace Qel_math2
