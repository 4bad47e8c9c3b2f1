// Internal to the graphics: FreeType and the font files it has opened.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>

#include "platform/plat_graphics/internal/font_catalogue.h"
#include "platform/plat_export.h"

QEL_TEST_API_BEGIN

namespace plat::gfx {

// Each face of a font file is opened once and stays open: there are only as many as
// the installed font files hold, and the realized fonts keep sizes of them. Not
// thread-safe: the caller holds the fonts' lock (checked).
class FontFaces {
 public:
  explicit FontFaces(const FontsLock& lock) : FLock(lock) {}
  FontFaces(const FontFaces&) = delete;
  FontFaces& operator=(const FontFaces&) = delete;
  ~FontFaces();

  // Starts FreeType at the first call; false when it cannot start.
  bool Ready();
  // The face of the file, opened at the first call; null when it cannot be opened.
  FT_Face Open(const FontFile& file);

 private:
  const FontsLock& FLock;
  FT_Library FLibrary = nullptr;
  bool FInitFailed = false;
  std::map<String, FT_Face> FFaces;  // by FontFile::Key
};

}  // namespace plat::gfx

QEL_TEST_API_END
