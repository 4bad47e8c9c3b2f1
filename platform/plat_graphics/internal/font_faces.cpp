/*
 * Starts FreeType when first needed and caches each opened face by its FontFile key; the
 * destructor closes every face, then the library.
 */
#include "platform/plat_graphics/internal/font_faces.h"

#include "platform/plat_assert.h"

namespace plat::gfx {

FontFaces::~FontFaces() {
  for (auto& [key, face] : FFaces) FT_Done_Face(face);
  if (FLibrary) FT_Done_FreeType(FLibrary);
}

bool FontFaces::Ready() {
  QEL_ASSERT(FLock.HeldByMe(), "fonts used without their lock");
  if (FLibrary) return true;
  // A failed start is remembered, so later calls fail at once without trying FreeType again.
  if (FInitFailed) return false;
  if (FT_Init_FreeType(&FLibrary) != 0) {
    FLibrary = nullptr;
    FInitFailed = true;
    return false;
  }
  return true;
}

FT_Face FontFaces::Open(const FontFile& file) {
  QEL_ASSERT(FLock.HeldByMe(), "fonts used without their lock");
  auto it = FFaces.find(file.Key);
  if (it != FFaces.end()) return it->second;
  if (!Ready()) return nullptr;
  FT_Face face = nullptr;
  // A face that fails to open is not cached, so a later call tries again.
  if (FT_New_Face(FLibrary, file.Path.c_str(), file.Index, &face) != 0) return nullptr;
  FFaces.emplace(file.Key, face);
  return face;
}

}  // namespace plat::gfx
