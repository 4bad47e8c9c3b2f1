// The picture the headless host paints of a form: what a window of the same form must show
// on the screen, on X11 and on Wayland alike.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/plat_controls.h"

namespace picture_helpers {

// The picture of a form filled by Fill(Form), pixel by pixel in rows.
template <class TFill>
std::vector<uint32_t> HeadlessPicture(TFill Fill) {
  plat::TForm form;
  Fill(&form);
  plat::THostDriver driver(&form);
  plat::TBitmap* b = driver.Paint();
  std::vector<uint32_t> pixels;
  for (plat::Integer y = 0; y < b->Height(); ++y)
    for (plat::Integer x = 0; x < b->Width(); ++x) pixels.push_back(b->ScanLine(y)[x]);
  return pixels;
}

// Where Picture (rows of Width pixels) holds Part (its rows of PartWidth pixels) whole: the
// place of Part's upper left pixel, the topmost first; (-1, -1) when nowhere.
inline std::pair<int, int> Where(const std::vector<uint32_t>& Picture, int Width, const std::vector<uint32_t>& Part,
                                 int PartWidth) {
  if (Width <= 0 || PartWidth <= 0 || PartWidth > Width || Part.empty()) return {-1, -1};
  const int height = static_cast<int>(Picture.size()) / Width, partHeight = static_cast<int>(Part.size()) / PartWidth;
  for (int y = 0; y + partHeight <= height; ++y)
    for (int x = 0; x + PartWidth <= Width; ++x) {
      bool same = true;
      for (int py = 0; py < partHeight && same; ++py)
        for (int px = 0; px < PartWidth && same; ++px)
          same =
              Picture[static_cast<size_t>((y + py) * Width + x + px)] == Part[static_cast<size_t>(py * PartWidth + px)];
      if (same) return {x, y};
    }
  return {-1, -1};
}

// The pixels of Rect of Picture, in rows.
inline std::vector<uint32_t> Part(plat::TBitmap& Picture, const plat::TRect& Rect) {
  std::vector<uint32_t> out;
  for (plat::Integer y = Rect.Top; y < Rect.Bottom; ++y)
    out.insert(out.end(), Picture.ScanLine(y) + Rect.Left, Picture.ScanLine(y) + Rect.Right);
  return out;
}

}  // namespace picture_helpers
