/*
 * Draws a two-dimensional Integer array into a platform bitmap, one magnified square per cell,
 * then passes the bitmap to the clipboard or to one of three file encoders. SaveArrayAsImg checks
 * magnification, extension and emptiness before drawing anything. Render sizes the bitmap, paints
 * the first pixel row of each cell row cell by cell, and then copies that row into the remaining
 * rows of the same cell row.
 */
#include "qelnumerics/Qel_openarrays/image.h"

#include <algorithm>
#include <limits>

#include "platform/plat_files.h"
#include "platform/plat_graphics/devices.h"
#include "platform/plat_graphics/images.h"
#include "platform/plat_sysutils.h"
#include "qelnumerics/Qel_openarrays/internal/detail.h"

namespace Qel_openarrays {

using namespace internal;

namespace {

// A size beyond the Integer range is passed on as the largest Integer, which the bitmap
// refuses with its own exception.
plat::Integer PixelCount(size_t cells, int32_t mag) {
  // The product is taken in 64 bits so that, for example, 300 million cells times 10 cannot wrap
  // before it is clamped.
  const uint64_t n = static_cast<uint64_t>(cells) * static_cast<uint64_t>(mag);
  return static_cast<plat::Integer>(std::min<uint64_t>(n, std::numeric_limits<plat::Integer>::max()));
}

void Render(const TInt2DArray& Data, const Shape<2>& s, int32_t mag, plat::TBitmap& bmp) {
  bmp.SetSize(PixelCount(s[0], mag), PixelCount(s[1], mag));
  const size_t width = static_cast<size_t>(bmp.Width());
  for (size_t y = 0; y < s[1]; ++y) {
    // Cell x covers pixels x*mag through x*mag+mag-1 of this line; for example, with mag 3, cell 2
    // covers pixels 6 to 8.
    uint32_t* line = bmp.ScanLine(static_cast<plat::Integer>(y * static_cast<size_t>(mag)));
    for (size_t x = 0; x < s[0]; ++x) {
      const TIntArray& col = Data[x];
      // A cell that a ragged column lacks stays white.
      if (y >= col.size()) continue;
      const uint32_t rgb = static_cast<uint32_t>(plat::ColorToRGB(col[y])) & 0x00FFFFFFu;
      std::fill_n(line + x * static_cast<size_t>(mag), mag, rgb);
    }
    // The copy runs the full bitmap width, so cells that a ragged column lacks are repeated as
    // they stand in the first row.
    for (int32_t k = 1; k < mag; ++k)
      std::copy_n(line, width, bmp.ScanLine(static_cast<plat::Integer>(y * static_cast<size_t>(mag)) + k));
  }
}

}  // namespace

int32_t SaveArrayAsImg(const std::string& FileName, const TInt2DArray& Data, int32_t Magnification) {
  int32_t status = 0;
  if (Magnification < 1 || Magnification > 10) status = -2;
  const std::string ext = plat::LowerCase(plat::ExtractFileExt(FileName));
  const bool known = ext == ".bmp" || ext == ".png" || ext == ".jpg";
  // -2 is recorded first and a bad extension overwrites it, so -1 wins over -2.
  if (!ext.empty() && !known) status = -1;
  if (status != 0) return status;
  // A name without an extension names no format.
  if (ext.empty() && !FileName.empty()) return -1;
  const Shape<2> s = ShapeOf(Data);
  if (AnyZero(s)) return -3;

  plat::TBitmap bmp;
  Render(Data, s, Magnification, bmp);
  // Only an empty name reaches the clipboard branch, because a non-empty name without an extension
  // has already returned -1.
  if (FileName.empty()) {
    plat::Clipboard()->Assign(&bmp);
  } else if (ext == ".bmp") {
    bmp.SaveToFile(FileName);
  } else if (ext == ".png") {
    plat::TPngImage png;
    png.Assign(&bmp);
    png.SaveToFile(FileName);
  } else {
    plat::TJPEGImage jpeg;
    jpeg.Assign(&bmp);
    jpeg.SaveToFile(FileName);
  }
  return 0;
}

}  // namespace Qel_openarrays
