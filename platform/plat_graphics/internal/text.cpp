#include "platform/plat_graphics/internal/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>
#include <numbers>

#include "platform/plat_graphics/canvas.h"
#include "platform/plat_graphics/internal/font_catalogue.h"
#include "platform/plat_graphics/internal/font_faces.h"
#include "platform/plat_graphics/internal/fonts_lock.h"
#include "platform/plat_graphics/internal/realized_fonts.h"
#include "platform/plat_sysutils.h"

namespace plat::gfx {

namespace {

// The fonts of the process, used only under their lock (see FontsLock).
struct Fonts {
  static Fonts& Get() {
    static Fonts instance;
    return instance;
  }

  FontsLock Lock;
  // Destroyed in the reverse order: the realized fonts hold sizes of the faces and
  // fallback lists of fontconfig's.
  FontCatalogue Catalogue{Lock};
  FontFaces Faces{Lock};
  RealizedFonts Cache{Lock, Catalogue, Faces};
};

// Made as the library loads, before any thread of the program can fork: a child forked
// while another thread was making them would wait for ever for that thread to finish. Nothing
// heavy is done yet: fontconfig and FreeType start on first use, under the fonts' lock,
// which a fork waits for.
[[maybe_unused]] const bool FontsMadeAtLoad = (Fonts::Get(), true);

// The fonts, locked for one call. When the call is done with the fonts and glyphs it got,
// the cache drops what goes beyond its limit.
class FontsInUse {
 public:
  FontsInUse() : FFonts(Fonts::Get()), FGuard(FFonts.Lock) {}
  FontsInUse(const FontsInUse&) = delete;
  FontsInUse& operator=(const FontsInUse&) = delete;
  ~FontsInUse() { FFonts.Cache.Trim(); }

  Fonts* operator->() { return &FFonts; }

 private:
  Fonts& FFonts;
  std::lock_guard<FontsLock> FGuard;
};

// Whether a glyph at this position is near enough to any bitmap to be drawn: those beyond
// are skipped, so that positions stay in range.
bool NearBitmaps(double v) { return v > -FarOutside && v < FarOutside; }

// The premultiplied colour (the platform's byte order) and alpha of a colour glyph's pixel.
ColourPixel ColourAt(const Glyph& g, Integer Col, Integer Row, Integer X, Integer Y) {
  const uint8_t* px = &g.Bits[static_cast<size_t>(Row) * static_cast<size_t>(g.Pitch) + static_cast<size_t>(Col) * 4];
  return {X, Y, uint32_t{px[2]} | (uint32_t{px[1]} << 8) | (uint32_t{px[0]} << 16), px[3]};
}

// A colour glyph turned about its pen position (PenX, PenY) by the angle (cosine C, sine
// S): each pixel of its turned box takes the glyph pixel it falls on.
void AddTurnedColour(TextLayout& L, const Glyph& g, double PenX, double PenY, double C, double S, RowRange Rows) {
  double lo[2] = {1e18, 1e18}, hi[2] = {-1e18, -1e18};
  for (double u : {double(g.Left), double(g.Left + g.Width)})
    for (double v : {double(-g.Top), double(g.Rows - g.Top)}) {
      const double px = PenX + u * C + v * S, py = PenY - u * S + v * C;
      lo[0] = std::min(lo[0], px), hi[0] = std::max(hi[0], px);
      lo[1] = std::min(lo[1], py), hi[1] = std::max(hi[1], py);
    }
  if (lo[0] < -FarOutside || hi[0] > FarOutside || lo[1] < -FarOutside || hi[1] > FarOutside) return;
  for (Integer y = std::max(static_cast<Integer>(std::floor(lo[1])), Rows.Lo);
       y <= std::min(static_cast<Integer>(std::ceil(hi[1])), Rows.Hi); ++y)
    for (Integer x = static_cast<Integer>(std::floor(lo[0])); x <= static_cast<Integer>(std::ceil(hi[0])); ++x) {
      const double dx = x + 0.5 - PenX, dy = y + 0.5 - PenY;
      const Integer col = static_cast<Integer>(std::floor(dx * C - dy * S)) - g.Left;
      const Integer row = static_cast<Integer>(std::floor(dx * S + dy * C)) + g.Top;
      if (col < 0 || col >= g.Width || row < 0 || row >= g.Rows) continue;
      const ColourPixel p = ColourAt(g, col, row, x, y);
      if (p.Alpha != 0) L.Colour.push_back(p);
    }
}

// Full pixels go to the spans, pixels of partial grey coverage to Partial, those of a
// colour glyph to Colour.
void AddGlyphSpans(TextLayout& L, const Glyph& g, Integer penX, Integer baseY, RowRange rows) {
  Spans& out = L.Glyphs;
  for (Integer row = 0; row < g.Rows; ++row) {
    const Integer y = baseY - g.Top + row;
    if (y < rows.Lo || y > rows.Hi) continue;
    if (g.Colour) {
      for (Integer col = 0; col < g.Width; ++col) {
        const ColourPixel p = ColourAt(g, col, row, penX + g.Left + col, y);
        if (p.Alpha != 0) L.Colour.push_back(p);
      }
      continue;
    }
    const uint8_t* bits = g.Bits.data() + static_cast<size_t>(row) * static_cast<size_t>(g.Pitch);
    Integer runStart = -1;
    for (Integer col = 0; col <= g.Width; ++col) {
      bool on;
      if (!g.Grey) {
        on = col < g.Width && ((bits[col >> 3] >> (7 - (col & 7))) & 1);
      } else {
        const uint8_t a = col < g.Width ? bits[col] : 0;
        on = a == 255;
        if (a != 0 && a != 255) L.Partial.push_back({penX + g.Left + col, y, a});
      }
      if (on && runStart < 0) runStart = col;
      if (!on && runStart >= 0) {
        out.push_back({y, penX + g.Left + runStart, penX + g.Left + col - 1});
        runStart = -1;
      }
    }
  }
}

}  // namespace

FontMetrics GetFontMetrics(const TFont& font) {
  FontsInUse fonts;
  Realized* r = fonts->Cache.Realize(font);
  return r ? r->Metrics : FontMetrics{};
}

Integer MeasureText(const TFont& font, const String& text) {
  FontsInUse fonts;
  Realized* r = fonts->Cache.Realize(font);
  if (!r) return 0;
  int64_t w = 0;
  for (char32_t cp : DecodeUtf8(text)) w += fonts->Cache.PlainGlyph(*r, cp).Advance;
  return static_cast<Integer>(std::min<int64_t>(w, INT32_MAX));
}

TextLayout LayoutText(const TFont& font, const String& text, Integer x, Integer y, bool withGlyphs, RowRange rows) {
  TextLayout L;
  FontsInUse fonts;
  Realized* r = fonts->Cache.Realize(font);
  if (!r) {
    L.Cell = {PointF{double(x), double(y)}, PointF{double(x), double(y)}, PointF{double(x), double(y)},
              PointF{double(x), double(y)}};
    return L;
  }
  const std::vector<char32_t> cps = DecodeUtf8(text);
  const FontMetrics& m = r->Metrics;
  int64_t width = 0;
  for (char32_t cp : cps) width += fonts->Cache.PlainGlyph(*r, cp).Advance;
  L.Width = static_cast<Integer>(std::min<int64_t>(width, INT32_MAX));
  L.Height = m.Height;

  const Integer orientation = font.Orientation() % 3600;  // tenths of a degree
  const double theta = orientation / 10.0 * std::numbers::pi / 180.0;
  const double c = std::cos(theta), s = std::sin(theta);
  // Text-local (u along the baseline, v downwards) to the canvas, origin on the baseline.
  const double ox = x + m.Ascent * s, oy = y + m.Ascent * c;
  auto at = [&](double u, double v) { return PointF{ox + u * c + v * s, oy - u * s + v * c}; };
  const bool rotated = orientation != 0;
  if (!rotated) {
    const double right = double(x) + L.Width, bottom = double(y) + m.Height;
    L.Cell = {PointF{double(x), double(y)}, PointF{right, double(y)}, PointF{right, bottom}, PointF{double(x), bottom}};
  } else {
    L.Cell = {at(0, -m.Ascent), at(L.Width, -m.Ascent), at(L.Width, m.Descent), at(0, m.Descent)};
  }
  auto band = [&](double top, double thick) {
    L.Bands.push_back({at(0, top), at(L.Width, top), at(L.Width, top + thick), at(0, top + thick)});
  };
  if (font.Style().Contains(fsUnderline)) band(r->UnderlinePos, r->UnderlineThickness);
  if (font.Style().Contains(fsStrikeOut)) band(r->StrikePos, r->StrikeThickness);
  if (!withGlyphs) return L;

  if (!rotated) {
    int64_t pen = x;
    const int64_t base = int64_t(y) + m.Ascent;
    for (char32_t cp : cps) {
      const Glyph& g = fonts->Cache.PlainGlyph(*r, cp);
      if (NearBitmaps(static_cast<double>(pen)) && NearBitmaps(static_cast<double>(base)))
        AddGlyphSpans(L, g, static_cast<Integer>(pen), static_cast<Integer>(base), rows);
      pen += g.Advance;
    }
  } else {
    FT_Matrix rot;
    rot.xx = static_cast<FT_Fixed>(std::lround(c * F16Dot16One));
    rot.xy = static_cast<FT_Fixed>(std::lround(-s * F16Dot16One));
    rot.yx = static_cast<FT_Fixed>(std::lround(s * F16Dot16One));
    rot.yy = static_cast<FT_Fixed>(std::lround(c * F16Dot16One));
    double px = ox, py = oy;
    for (char32_t cp : cps) {
      const Glyph& plain = fonts->Cache.PlainGlyph(*r, cp);
      const Integer adv = plain.Advance;
      Realized& f = fonts->Cache.FaceFor(*r, cp);
      if (plain.Colour) {
        AddTurnedColour(L, plain, px, py, c, s, rows);
      } else if (!f.Colour && LoadOutline(f, cp)) {
        FT_GlyphSlot slot = f.Face->glyph;
        FT_Outline_Transform(&slot->outline, &rot);
        const double ix = std::floor(px), iy = std::floor(py);
        FT_Outline_Translate(&slot->outline, static_cast<FT_Pos>(std::lround((px - ix) * F26Dot6One)),
                             static_cast<FT_Pos>(std::lround(-(py - iy) * F26Dot6One)));
        if (FT_Render_Glyph(slot, RenderMode(f)) == 0) {
          Glyph g;
          CopyBitmap(slot, g);
          if (NearBitmaps(ix) && NearBitmaps(iy))
            AddGlyphSpans(L, g, static_cast<Integer>(ix), static_cast<Integer>(iy), rows);
        }
      }
      px += adv * c;
      py -= adv * s;
    }
  }
  return L;
}

String ResolveFamily(const String& name, TFontPitch pitch) {
  FontsInUse fonts;
  return fonts->Catalogue.Resolve(name, pitch);
}

std::vector<String> FontNames() {
  FontsInUse fonts;
  return fonts->Catalogue.Names();
}

FontCacheState FontCache() {
  FontsInUse fonts;
  return fonts->Cache.State();
}

void SetFontCacheLimit(std::size_t bytes) {
  FontsInUse fonts;
  fonts->Cache.SetLimit(bytes);
}

bool FontCached(const TFont& font) {
  FontsInUse fonts;
  return fonts->Cache.Cached(font);
}

}  // namespace plat::gfx

namespace plat {

String InstalledFontFamily(const String& Name, TFontPitch Pitch) { return gfx::ResolveFamily(Name, Pitch); }

}  // namespace plat
