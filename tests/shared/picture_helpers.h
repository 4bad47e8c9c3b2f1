// The picture the headless host paints of a form: what a window of the same form must show
// on the screen, on X11 and on Wayland alike.
#pragma once

#include <cstdint>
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

}  // namespace picture_helpers
