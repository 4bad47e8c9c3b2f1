// Internal to the graphics: fonts realized at a pixel size and style, with their glyphs,
// kept in a cache of bounded cost.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/plat_graphics/internal/font_catalogue.h"
#include "platform/plat_graphics/internal/font_faces.h"
#include "platform/plat_graphics/internal/fonts_lock.h"
#include "platform/plat_graphics/internal/text.h"
#include "platform/plat_export.h"

QEL_TEST_API_BEGIN

namespace plat::gfx {

// FreeType's fixed-point numbers: 26.6 for lengths in pixels, 16.16 for a matrix's terms.
inline constexpr int F26Dot6Shift = 6;
inline constexpr FT_Pos F26Dot6One = FT_Pos{1} << F26Dot6Shift;
inline constexpr FT_Fixed F16Dot16One = FT_Fixed{1} << 16;

// A rendered glyph: rows of bits (most significant first), of coverage bytes when Grey,
// or of premultiplied blue, green, red and alpha bytes when Colour, placed relative to
// the pen.
struct Glyph {
  Integer Left = 0;  // from the pen to the bitmap's left column
  Integer Top = 0;   // from the baseline up to the bitmap's top row
  Integer Width = 0;
  Integer Rows = 0;
  Integer Pitch = 0;
  bool Grey = false;
  bool Colour = false;
  std::vector<uint8_t> Bits;
  Integer Advance = 0;  // unrotated, whole pixels
};

// A font at one pixel size and style, with its glyphs. Characters its face lacks come
// from the fonts of fontconfig's fallback list for the same request, each realized at
// the same size: they share this font's baseline, cell and glyphs. Nothing in it depends
// on the angle: turned text turns these glyphs' outlines as it draws them.
struct Realized {
  Realized() = default;
  Realized(const Realized&) = delete;
  Realized& operator=(const Realized&) = delete;
  ~Realized();

  FT_Face Face = nullptr;
  FT_Size Size = nullptr;
  String Family;
  bool Bold = false;
  bool Italic = false;
  Integer Em = 0;  // pixels per em
  bool SynthBold = false;
  bool SynthItalic = false;
  bool Grey = false;       // antialiased: glyphs rendered with grey coverage
  bool Colour = false;     // a colour font: glyphs come as colour bitmaps
  double BitmapScale = 1;  // from a colour font's fixed bitmap size to Em
  FontMetrics Metrics;
  Integer UnderlinePos = 0;  // below the baseline, top of the band
  Integer UnderlineThickness = 1;
  Integer StrikePos = 0;  // negative: above the baseline, top of the band
  Integer StrikeThickness = 1;
  std::unordered_map<uint32_t, Glyph> Cache;  // unrotated glyphs only
  // The fallback list (loaded at the first character the face lacks), the fonts of it
  // realized so far by file, and the face chosen for each character.
  FcFontSet* Sorted = nullptr;
  bool SortedLoaded = false;
  std::map<String, std::unique_ptr<Realized>> Fallbacks;
  std::unordered_map<uint32_t, Realized*> FaceOf;
  // What it holds as the cache counts it, all of it and its glyphs' part.
  std::size_t Cost = 0;
  std::size_t GlyphCost = 0;
};

// The realized fonts, most recently used first. Their cost is a fixed one per font
// (fallback fonts included) plus the bytes of their glyphs; Trim drops the least
// recently used fonts while the cost is over the limit. Not thread-safe: the caller holds
// the fonts' lock (checked), and uses no font or glyph it got after a Trim. The running
// cost is checked against the sum of the fonts' costs as it changes.
class RealizedFonts {
 public:
  // A font's FreeType size with its hinting state (22 to 26 KB for the installed fonts)
  // and its record here.
  static constexpr std::size_t FontCost = 24 * 1024;
  // A glyph's record and its node in the font's map, beyond the bitmap's bytes.
  static constexpr std::size_t GlyphOverhead = sizeof(std::pair<const uint32_t, Glyph>) + 4 * sizeof(void*);
  // A character's entry in the map of the faces that draw them.
  static constexpr std::size_t FaceOfCost = sizeof(std::pair<const uint32_t, Realized*>) + 4 * sizeof(void*);
  // A few hundred fonts with a hundred glyphs each, or tens of thousands of glyphs.
  static constexpr std::size_t DefaultLimit = std::size_t{16} << 20;

  RealizedFonts(const FontsLock& lock, FontCatalogue& catalogue, FontFaces& faces)
      : FLock(lock), FCatalogue(catalogue), FFaces(faces) {}
  RealizedFonts(const RealizedFonts&) = delete;
  RealizedFonts& operator=(const RealizedFonts&) = delete;

  // The font from the cache, else realized; it becomes the most recently used. Null when
  // no installed font can draw it.
  Realized* Realize(const TFont& font);
  // Whether the font is in the cache; its place there stays.
  bool Cached(const TFont& font);
  // The font that draws the character: R itself when its face has it (and for control
  // characters, which no font draws), else the first font of the fallback list that has
  // it, else R (whose face draws its sign for a missing character).
  Realized& FaceFor(Realized& r, uint32_t cp);
  // The glyph unrotated, from the font that has the character.
  const Glyph& PlainGlyph(Realized& r, uint32_t cp);

  // Drops the least recently used fonts until the cost is within the limit. The most
  // recently used font stays; when it alone is over the limit, its glyphs go.
  void Trim();
  void SetLimit(std::size_t bytes);
  FontCacheState State() const;

 private:
  using Key = std::tuple<String, bool, bool, Integer, bool>;  // family, bold, italic, height, grey
  struct Entry {
    Key K;
    std::unique_ptr<Realized> Font;
  };

  bool KeyOf(const TFont& font, Key& key);
  void Charge(Realized& r, std::size_t bytes);
  // The sum of the cached fonts' costs, which FCost keeps.
  std::size_t CostOfFonts() const;
  FcFontSet* FallbackList(Realized& r);
  Realized* FallbackFor(Realized& r, FcPattern* font);

  const FontsLock& FLock;
  FontCatalogue& FCatalogue;
  FontFaces& FFaces;
  std::list<Entry> FOrder;  // most recently used first
  std::map<Key, std::list<Entry>::iterator> FIndex;
  std::size_t FCost = 0;
  std::size_t FLimit = DefaultLimit;
  uint64_t FRealizations = 0;
};

// Loads the glyph's outline into the face's slot with hinting and synthetic styles;
// false when it has none.
bool LoadOutline(Realized& r, uint32_t cp);
FT_Render_Mode RenderMode(const Realized& r);
// The slot's bitmap into G, rows top down.
void CopyBitmap(const FT_GlyphSlot slot, Glyph& g);

}  // namespace plat::gfx

QEL_TEST_API_END
