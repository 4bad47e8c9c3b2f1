#include "platform/plat_graphics/internal/realized_fonts.h"

#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>

#include "platform/plat_assert.h"

namespace plat::gfx {

namespace {

// The version an OS/2 table has when a font only stands in for a missing one.
constexpr FT_UShort OS2NoTable = 0xFFFF;
// A face that gives no units per em is taken to have the usual TrueType grid, and one
// that gives no ascent and descent to split the em as most Latin fonts do.
constexpr double UnitsPerEmIfNone = 2048;
constexpr double AscentShareIfNone = 0.8;
// The strike-out band's height above the baseline, as a share of the ascent, in a font
// that does not give it.
constexpr double StrikeShareIfNone = 0.26;
// A height of zero asks for the default of 8 points on a 96-pixel-per-inch screen.
constexpr double DefaultEm = 11;
constexpr double MaxEm = 2048;

bool HasOS2(const TT_OS2* os2) { return os2 && os2->version != OS2NoTable; }

// The font's cell, lines and metrics at the requested height: a negative height is the
// em in pixels, a positive one the cell's.
void ComputeMetrics(Realized& r, Integer height, bool bold, bool italic) {
  FT_Face face = r.Face;
  const double upem = face->units_per_EM > 0 ? face->units_per_EM : UnitsPerEmIfNone;
  double asc = face->ascender, desc = -face->descender;
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (HasOS2(os2) && os2->usWinAscent + os2->usWinDescent > 0) {
    asc = os2->usWinAscent;
    desc = os2->usWinDescent;
  }
  if (asc + desc <= 0) {
    asc = upem * AscentShareIfNone;
    desc = upem * (1 - AscentShareIfNone);
  }
  double em;
  if (height < 0)
    em = -static_cast<double>(height);
  else if (height > 0)
    em = std::round(height * upem / (asc + desc));
  else
    em = DefaultEm;
  em = std::clamp(em, 1.0, MaxEm);
  r.Em = static_cast<Integer>(em);
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em));
  const double scale = em / upem;
  FontMetrics& m = r.Metrics;
  m.Ascent = static_cast<Integer>(std::lround(asc * scale));
  m.Descent = static_cast<Integer>(std::lround(desc * scale));
  m.Height = m.Ascent + m.Descent;
  m.InternalLeading = std::max<Integer>(0, m.Height - static_cast<Integer>(em));
  // The line spacing beyond the cell.
  m.ExternalLeading = std::max<Integer>(0, static_cast<Integer>(std::lround((face->height - asc - desc) * scale)));
  m.AveCharWidth =
      static_cast<Integer>(std::lround((HasOS2(os2) ? os2->xAvgCharWidth : face->max_advance_width / 2) * scale));
  m.MaxCharWidth = static_cast<Integer>(std::lround(face->max_advance_width * scale));
  m.Weight = bold ? WeightBold : WeightNormal;
  m.Italic = italic;
  m.FixedPitch = FT_IS_FIXED_WIDTH(face);
  m.TrueType = FT_IS_SFNT(face) && FT_IS_SCALABLE(face);
  r.UnderlineThickness = std::max<Integer>(1, static_cast<Integer>(std::lround(face->underline_thickness * scale)));
  r.UnderlinePos = std::max<Integer>(
      1, static_cast<Integer>(std::lround(-face->underline_position * scale)) - r.UnderlineThickness / 2);
  double strikePos = asc * StrikeShareIfNone, strikeSize = face->underline_thickness;
  if (HasOS2(os2) && os2->yStrikeoutSize > 0) {
    strikePos = os2->yStrikeoutPosition;
    strikeSize = os2->yStrikeoutSize;
  }
  r.StrikeThickness = std::max<Integer>(1, static_cast<Integer>(std::lround(strikeSize * scale)));
  r.StrikePos = -static_cast<Integer>(std::lround(strikePos * scale)) - r.StrikeThickness / 2;
}

// Whole pixels from 26.6, halves up.
Integer AdvanceOf(const FT_GlyphSlot slot) {
  return static_cast<Integer>((slot->advance.x + F26Dot6One / 2) >> F26Dot6Shift);
}

// The colour bitmap of a glyph of a colour font, scaled to the font's size: each pixel the
// average of the bitmap's pixels it covers (blue, green, red, alpha, premultiplied). A font
// drawn without antialiasing gets whole pixels only: those at least half covered, opaque.
bool LoadColourGlyph(Realized& f, uint32_t cp, Glyph& g) {
  FT_Activate_Size(f.Size);
  if (FT_Load_Glyph(f.Face, FT_Get_Char_Index(f.Face, cp), FT_LOAD_COLOR) != 0) return false;
  FT_GlyphSlot slot = f.Face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_BGRA) return false;
  const double k = f.BitmapScale;
  const Integer sw = static_cast<Integer>(bm.width), sh = static_cast<Integer>(bm.rows);
  g.Colour = true;
  g.Advance = static_cast<Integer>(std::lround(slot->advance.x / static_cast<double>(F26Dot6One) * k));
  g.Left = static_cast<Integer>(std::lround(slot->bitmap_left * k));
  g.Top = static_cast<Integer>(std::lround(slot->bitmap_top * k));
  g.Width = sw > 0 ? std::max<Integer>(1, static_cast<Integer>(std::lround(sw * k))) : 0;
  g.Rows = sh > 0 ? std::max<Integer>(1, static_cast<Integer>(std::lround(sh * k))) : 0;
  g.Pitch = g.Width * 4;
  g.Bits.assign(static_cast<size_t>(g.Pitch) * static_cast<size_t>(g.Rows), 0);
  // The source pixels [from, to) that a pixel covers along one axis: at least one.
  auto span = [](Integer d, Integer source, Integer dest) {
    const Integer from = static_cast<Integer>(int64_t{d} * source / dest);
    return std::pair{from, std::max(from + 1, static_cast<Integer>(int64_t{d + 1} * source / dest))};
  };
  for (Integer dy = 0; dy < g.Rows; ++dy) {
    const auto [y0, y1] = span(dy, sh, g.Rows);
    for (Integer dx = 0; dx < g.Width; ++dx) {
      const auto [x0, x1] = span(dx, sw, g.Width);
      uint32_t sum[4] = {0, 0, 0, 0};
      for (Integer y = y0; y < y1; ++y) {
        const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        for (Integer x = x0; x < x1; ++x)
          for (int c = 0; c < 4; ++c) sum[c] += row[x * 4 + c];
      }
      const uint32_t n = static_cast<uint32_t>((y1 - y0) * (x1 - x0));
      uint8_t* px = &g.Bits[static_cast<size_t>(dy) * static_cast<size_t>(g.Pitch) + static_cast<size_t>(dx) * 4];
      for (int c = 0; c < 4; ++c) px[c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
      if (f.Grey || px[3] == 0) continue;
      if (px[3] < 128) {
        std::fill(px, px + 4, 0);
        continue;
      }
      for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>(std::min(255, px[c] * 255 / px[3]));
      px[3] = 255;
    }
  }
  return true;
}

}  // namespace

Realized::~Realized() {
  if (Size) FT_Done_Size(Size);
  if (Sorted) FcFontSetDestroy(Sorted);
}

// Antialiased fonts are hinted as the monochrome ones, so that both measure text alike.
bool LoadOutline(Realized& r, uint32_t cp) {
  FT_Activate_Size(r.Size);
  const FT_UInt gi = FT_Get_Char_Index(r.Face, cp);
  if (FT_Load_Glyph(r.Face, gi, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0) return false;
  FT_GlyphSlot slot = r.Face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  if (r.SynthItalic) FT_GlyphSlot_Oblique(slot);
  if (r.SynthBold) FT_GlyphSlot_Embolden(slot);
  return true;
}

FT_Render_Mode RenderMode(const Realized& r) { return r.Grey ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO; }

void CopyBitmap(const FT_GlyphSlot slot, Glyph& g) {
  const FT_Bitmap& bm = slot->bitmap;
  g.Grey = bm.pixel_mode == FT_PIXEL_MODE_GRAY;
  g.Left = slot->bitmap_left;
  g.Top = slot->bitmap_top;
  g.Width = static_cast<Integer>(bm.width);
  g.Rows = static_cast<Integer>(bm.rows);
  g.Pitch = std::abs(bm.pitch);
  g.Bits.assign(static_cast<size_t>(g.Pitch) * bm.rows, 0);
  for (unsigned row = 0; row < bm.rows; ++row) {
    const unsigned char* src = bm.pitch >= 0 ? bm.buffer + row * static_cast<unsigned>(bm.pitch)
                                             : bm.buffer + (bm.rows - 1 - row) * static_cast<unsigned>(-bm.pitch);
    std::copy(src, src + g.Pitch, g.Bits.begin() + static_cast<std::ptrdiff_t>(row) * g.Pitch);
  }
}

bool RealizedFonts::KeyOf(const TFont& font, Key& key) {
  const String family = FCatalogue.Resolve(font.Name(), font.Pitch());
  if (family.empty()) return false;
  key = Key{family, font.Style().Contains(fsBold), font.Style().Contains(fsItalic), font.Height(), font.Antialiased()};
  return true;
}

Realized* RealizedFonts::Realize(const TFont& font) {
  QEL_ASSERT(FLock.HeldByMe(), "fonts used without their lock");
  if (!FFaces.Ready()) return nullptr;
  Key key;
  if (!KeyOf(font, key)) return nullptr;
  if (auto it = FIndex.find(key); it != FIndex.end()) {
    FOrder.splice(FOrder.begin(), FOrder, it->second);
    return it->second->Font.get();
  }

  const auto& [family, bold, italic, height, grey] = key;
  FontFile file;
  if (!FCatalogue.Match(family, bold, italic, file)) return nullptr;
  FT_Face face = FFaces.Open(file);
  if (!face) return nullptr;
  auto r = std::make_unique<Realized>();
  r->Face = face;
  r->SynthBold = bold && file.Weight < FC_WEIGHT_DEMIBOLD;
  r->SynthItalic = italic && file.Slant == FC_SLANT_ROMAN;
  r->Grey = grey;
  r->Family = family;
  r->Bold = bold;
  r->Italic = italic;
  if (FT_New_Size(face, &r->Size) != 0) return nullptr;
  FT_Activate_Size(r->Size);
  ComputeMetrics(*r, height, bold, italic);

  FOrder.push_front(Entry{key, std::move(r)});
  FIndex.emplace(key, FOrder.begin());
  ++FRealizations;
  Realized& result = *FOrder.front().Font;
  Charge(result, FontCost);
  return &result;
}

bool RealizedFonts::Cached(const TFont& font) {
  QEL_ASSERT(FLock.HeldByMe(), "fonts used without their lock");
  Key key;
  return KeyOf(font, key) && FIndex.contains(key);
}

Realized& RealizedFonts::FaceFor(Realized& r, uint32_t cp) {
  QEL_ASSERT(FLock.HeldByMe(), "fonts used without their lock");
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || FT_Get_Char_Index(r.Face, cp) != 0) return r;
  auto it = r.FaceOf.find(cp);
  if (it != r.FaceOf.end()) return *it->second;
  Realized* use = &r;
  if (FcFontSet* set = FallbackList(r))
    for (int i = 0; i < set->nfont; ++i) {
      FcCharSet* chars = nullptr;
      if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &chars) != FcResultMatch || !FcCharSetHasChar(chars, cp))
        continue;
      Realized* f = FallbackFor(r, set->fonts[i]);
      if (f && FT_Get_Char_Index(f->Face, cp) != 0) {
        use = f;
        break;
      }
    }
  r.FaceOf.emplace(cp, use);
  Charge(r, FaceOfCost);
  return *use;
}

const Glyph& RealizedFonts::PlainGlyph(Realized& r, uint32_t cp) {
  QEL_ASSERT(FLock.HeldByMe(), "fonts used without their lock");
  auto it = r.Cache.find(cp);
  if (it != r.Cache.end()) return it->second;
  Glyph g;
  Realized& f = FaceFor(r, cp);
  if (f.Colour) {
    if (!LoadColourGlyph(f, cp, g)) g = Glyph{};
  } else if (LoadOutline(f, cp)) {
    g.Advance = AdvanceOf(f.Face->glyph);
    if (FT_Render_Glyph(f.Face->glyph, RenderMode(f)) == 0) CopyBitmap(f.Face->glyph, g);
  }
  const std::size_t cost = GlyphOverhead + g.Bits.capacity();
  const Glyph& result = r.Cache.emplace(cp, std::move(g)).first->second;
  r.GlyphCost += cost;
  Charge(r, cost);
  return result;
}

void RealizedFonts::Trim() {
  QEL_ASSERT(FLock.HeldByMe(), "fonts used without their lock");
  QEL_ASSERT(FCost == CostOfFonts(), "the cache's cost is not the sum of its fonts' costs");
  while (FCost > FLimit && FOrder.size() > 1) {
    const Entry& last = FOrder.back();
    QEL_ASSERT(last.Font->Cost <= FCost);
    FCost -= last.Font->Cost;
    FIndex.erase(last.K);
    FOrder.pop_back();
  }
  if (FCost > FLimit && !FOrder.empty()) {
    Realized& r = *FOrder.front().Font;
    QEL_ASSERT(r.GlyphCost <= r.Cost && r.Cost <= FCost,
               "a font's glyphs cost more than the font, or the font more than the cache");
    r.Cache.clear();
    r.Cost -= r.GlyphCost;
    FCost -= r.GlyphCost;
    r.GlyphCost = 0;
  }
  QEL_ASSERT(FCost == CostOfFonts(), "the cache's cost is not the sum of its fonts' costs");
  // Within the limit, unless the most recently used font alone, without glyphs, is over it.
  QEL_ASSERT(FCost <= FLimit || (FOrder.size() == 1 && FOrder.front().Font->GlyphCost == 0));
}

void RealizedFonts::SetLimit(std::size_t bytes) {
  QEL_ASSERT(FLock.HeldByMe(), "fonts used without their lock");
  FLimit = bytes;
  Trim();
}

FontCacheState RealizedFonts::State() const {
  QEL_ASSERT(FLock.HeldByMe(), "fonts used without their lock");
  return {FCost, FLimit, FOrder.size(), FRealizations};
}

// R is a cached font: a fallback font's cost is charged to the font it serves.
void RealizedFonts::Charge(Realized& r, std::size_t bytes) {
  r.Cost += bytes;
  FCost += bytes;
  QEL_ASSERT(FCost == CostOfFonts(), "the cache's cost is not the sum of its fonts' costs");
}

std::size_t RealizedFonts::CostOfFonts() const {
  return std::accumulate(FOrder.begin(), FOrder.end(), std::size_t{0},
                         [](std::size_t sum, const Entry& e) { return sum + e.Font->Cost; });
}

// The fonts fontconfig would draw R's request with, best first, as desktop toolkits
// fall back (each font kept only where it adds characters).
FcFontSet* RealizedFonts::FallbackList(Realized& r) {
  if (r.SortedLoaded) return r.Sorted;
  r.SortedLoaded = true;
  r.Sorted = FCatalogue.FallbackList(r.Family, r.Bold, r.Italic);
  if (r.Sorted) Charge(r, static_cast<std::size_t>(r.Sorted->sfont) * sizeof(FcPattern*));
  return r.Sorted;
}

// A font of R's fallback list realized at R's size and style (null when it cannot be).
Realized* RealizedFonts::FallbackFor(Realized& r, FcPattern* font) {
  FontFile file;
  if (!FontCatalogue::FileOf(font, file)) return nullptr;
  auto it = r.Fallbacks.find(file.Key);
  if (it != r.Fallbacks.end()) return it->second.get();
  std::unique_ptr<Realized>& slot = r.Fallbacks[file.Key];
  FT_Face face = FFaces.Open(file);
  // Fonts of bitmaps only are scaled when they are colour fonts (emoji); others are left
  // to the fonts after them.
  if (!face || (!FT_IS_SCALABLE(face) && !FT_HAS_COLOR(face))) return nullptr;
  auto f = std::make_unique<Realized>();
  f->Face = face;
  f->Em = r.Em;
  f->Grey = r.Grey;
  f->Colour = FT_HAS_COLOR(face);
  f->SynthBold = !f->Colour && r.Bold && file.Weight < FC_WEIGHT_DEMIBOLD;
  f->SynthItalic = !f->Colour && r.Italic && file.Slant == FC_SLANT_ROMAN;
  if (FT_New_Size(face, &f->Size) != 0) return nullptr;
  FT_Activate_Size(f->Size);
  if (FT_IS_SCALABLE(face)) {
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(r.Em)) != 0) return nullptr;
  } else {
    // A font of bitmaps only (colour emoji): its nearest size, scaled to the em.
    if (face->num_fixed_sizes <= 0) return nullptr;
    const FT_Pos want = r.Em * F26Dot6One;
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i)
      if (std::abs(face->available_sizes[i].y_ppem - want) < std::abs(face->available_sizes[best].y_ppem - want))
        best = i;
    if (FT_Select_Size(face, best) != 0) return nullptr;
    f->BitmapScale = static_cast<double>(want) / std::max<FT_Pos>(face->available_sizes[best].y_ppem, F26Dot6One);
  }
  slot = std::move(f);
  Charge(r, FontCost);
  return slot.get();
}

}  // namespace plat::gfx
