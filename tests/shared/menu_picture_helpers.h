// The rows of a popup menu as the desktop host shows them: a test finds a row on the screen
// by its picture.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/plat_controls.h"
#include "tests/shared/picture_helpers.h"

namespace picture_helpers {

// The inside of the row of Item in the picture of the open menu Items (without the frame
// that marks the hot row): what shows of the row wherever the menu shows it whole.
struct TRowPicture {
  std::vector<uint32_t> Pixels;
  int Width = 0, Height = 0;
};

inline TRowPicture RowPicture(plat::TMenuItem* Items, plat::TMenuItem* Item) {
  plat::TBitmap picture;
  Items->PaintItems(&picture);
  int top = -1, bottom = -1;
  for (int y = 0; y < picture.Height(); ++y)
    if (Items->ItemAtY(y) == Item) {
      if (top < 0) top = y;
      bottom = y + 1;
    }
  TRowPicture r;
  if (top < 0) return r;
  const plat::TRect inside{3, top + 1, picture.Width() - 3, bottom - 1};
  r.Pixels = Part(picture, inside);
  r.Width = inside.Width();
  r.Height = inside.Height();
  return r;
}

}  // namespace picture_helpers
