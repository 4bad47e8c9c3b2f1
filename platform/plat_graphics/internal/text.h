// Internal to the graphics: fonts through fontconfig and FreeType, and text layout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/plat_graphics/internal/raster.h"
#include "platform/plat_graphics/gdiobjects.h"
#include "platform/plat_export.h"

QEL_TEST_API_BEGIN

namespace plat::gfx {

// The weights a font reports, as the platform numbers them.
inline constexpr Integer WeightNormal = 400;
inline constexpr Integer WeightBold = 700;

struct FontMetrics {
  Integer Ascent = 0;
  Integer Descent = 0;
  Integer Height = 0;
  Integer InternalLeading = 0;
  Integer ExternalLeading = 0;
  Integer AveCharWidth = 0;
  Integer MaxCharWidth = 0;
  Integer Weight = WeightNormal;
  bool Italic = false;
  bool FixedPitch = false;
  bool TrueType = false;
};

// A band across the text (underline, strike-out) as its four corners.
using Quad = std::array<PointF, 4>;

// A pixel that an antialiased glyph covers in part: Alpha of 255 would be full cover.
struct CoveragePixel {
  Integer X;
  Integer Y;
  uint8_t Alpha;
};

// A pixel of a colour glyph (emoji): its colour premultiplied by Alpha, in the
// platform's byte order.
struct ColourPixel {
  Integer X;
  Integer Y;
  uint32_t Color;
  uint8_t Alpha;
};

struct TextLayout {
  Integer Width = 0;                   // sum of the advances
  Integer Height = 0;                  // cell height
  Quad Cell{};                         // the text's cell, rotated with the font
  Spans Glyphs;                        // pixels the glyphs cover fully (only when asked for)
  std::vector<CoveragePixel> Partial;  // pixels covered in part (antialiased fonts only)
  std::vector<ColourPixel> Colour;     // pixels of colour glyphs, drawn over the rest
  std::vector<Quad> Bands;
};

// Each character is drawn and measured with the font's face when it has it, else with the
// first font of fontconfig's fallback list for the same family and style that has it (a
// colour font's glyphs in colour); the cell and baseline stay the font's own.
FontMetrics GetFontMetrics(const TFont& font);
Integer MeasureText(const TFont& font, const String& text);
// Lays out the text with the top-left corner of its (unrotated) cell at (x, y); glyph
// pixels only when withGlyphs, and only those on the rows of `rows`.
TextLayout LayoutText(const TFont& font, const String& text, Integer x, Integer y, bool withGlyphs, RowRange rows);

// The installed family that draws the font name (see InstalledFontFamily).
String ResolveFamily(const String& name, TFontPitch pitch);
// Installed families plus the table's names whose families are installed.
std::vector<String> FontNames();

// The cache of realized fonts (a font at one pixel size and style, with its glyphs): the
// least recently used go while the cost is over the limit. For tests and diagnostics.
struct FontCacheState {
  std::size_t Cost = 0;  // bytes, as the cache counts them
  std::size_t Limit = 0;
  std::size_t Fonts = 0;      // fonts in the cache
  uint64_t Realizations = 0;  // fonts realized since the process started
};
FontCacheState FontCache();
// Sets the limit and drops what goes beyond it at once.
void SetFontCacheLimit(std::size_t bytes);
// Whether the font is in the cache (its place there stays).
bool FontCached(const TFont& font);

}  // namespace plat::gfx

QEL_TEST_API_END
