#include "platform/plat_graphics/internal/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <tuple>
#include <unordered_map>

#include "platform/plat_graphics/canvas.h"
#include "platform/plat_sysutils.h"

namespace plat::gfx {

namespace {

// The usual platform font names and the installed families that stand in for them, best
// first. DejaVu is always there; Liberation matches the metrics of three of them.
struct Alias {
  const char* Name;
  std::array<const char*, 3> Families;
};
constexpr Alias FontTable[] = {
    {"Arial", {"Liberation Sans", "DejaVu Sans", nullptr}},
    {"Helvetica", {"Liberation Sans", "DejaVu Sans", nullptr}},
    {"Calibri", {"Liberation Sans", "DejaVu Sans", nullptr}},
    {"Trebuchet MS", {"Liberation Sans", "DejaVu Sans", nullptr}},
    {"Arial Narrow", {"Liberation Sans Narrow", "DejaVu Sans Condensed", "DejaVu Sans"}},
    {"MS Sans Serif", {"DejaVu Sans", "Liberation Sans", nullptr}},
    {"Microsoft Sans Serif", {"DejaVu Sans", "Liberation Sans", nullptr}},
    {"MS Shell Dlg", {"DejaVu Sans", "Liberation Sans", nullptr}},
    {"MS Shell Dlg 2", {"DejaVu Sans", "Liberation Sans", nullptr}},
    {"Tahoma", {"DejaVu Sans", "Liberation Sans", nullptr}},
    {"Verdana", {"DejaVu Sans", "Liberation Sans", nullptr}},
    {"Segoe UI", {"DejaVu Sans", "Liberation Sans", nullptr}},
    {"System", {"DejaVu Sans", "Liberation Sans", nullptr}},
    {"Small Fonts", {"DejaVu Sans", "Liberation Sans", nullptr}},
    {"Lucida Sans Unicode", {"DejaVu Sans", "Liberation Sans", nullptr}},
    {"Arial Unicode MS", {"DejaVu Sans", "Liberation Sans", nullptr}},
    {"Times New Roman", {"Liberation Serif", "DejaVu Serif", nullptr}},
    {"Times", {"Liberation Serif", "DejaVu Serif", nullptr}},
    {"MS Serif", {"DejaVu Serif", "Liberation Serif", nullptr}},
    {"Georgia", {"DejaVu Serif", "Liberation Serif", nullptr}},
    {"Cambria", {"DejaVu Serif", "Liberation Serif", nullptr}},
    {"Book Antiqua", {"DejaVu Serif", "Liberation Serif", nullptr}},
    {"Palatino Linotype", {"DejaVu Serif", "Liberation Serif", nullptr}},
    {"Courier New", {"Liberation Mono", "DejaVu Sans Mono", nullptr}},
    {"Courier", {"Liberation Mono", "DejaVu Sans Mono", nullptr}},
    {"Lucida Console", {"DejaVu Sans Mono", "Liberation Mono", nullptr}},
    {"Consolas", {"DejaVu Sans Mono", "Liberation Mono", nullptr}},
    {"Fixedsys", {"DejaVu Sans Mono", "Liberation Mono", nullptr}},
    {"Terminal", {"DejaVu Sans Mono", "Liberation Mono", nullptr}},
};
constexpr std::array<const char*, 3> FixedFallback = {"DejaVu Sans Mono", "Liberation Mono", nullptr};
constexpr std::array<const char*, 3> DefaultFallback = {"DejaVu Sans", "Liberation Sans", nullptr};

String Lower(const String& s) {
  String r = s;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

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

struct FaceEntry {
  FT_Face Face = nullptr;
};

// A font at one pixel size, style and angle, with its glyph cache. Characters its face
// lacks come from the fonts of fontconfig's fallback list for the same request, each
// realized at the same size: they share this font's baseline, cell and cache.
struct Realized {
  Realized() = default;
  Realized(const Realized&) = delete;
  Realized& operator=(const Realized&) = delete;
  ~Realized() {
    if (Size) FT_Done_Size(Size);
    if (Sorted) FcFontSetDestroy(Sorted);
  }

  FT_Face Face = nullptr;
  FT_Size Size = nullptr;
  String Family;
  bool Bold = false;
  bool Italic = false;
  Integer Em = 0;  // pixels per em
  bool SynthBold = false;
  bool SynthItalic = false;
  bool Grey = false;        // antialiased: glyphs rendered with grey coverage
  bool Colour = false;      // a colour font: glyphs come as colour bitmaps
  double BitmapScale = 1;   // from a colour font's fixed bitmap size to Em
  Integer Orientation = 0;  // tenths of a degree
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
};

using RealKey = std::tuple<String, bool, bool, Integer, Integer, bool>;

class FontSystem {
 public:
  static FontSystem& Get() {
    static FontSystem instance;
    return instance;
  }

  std::mutex Lock;

  ~FontSystem() {
    FRealized.clear();
    for (auto& [key, f] : FFaces)
      if (f.Face) FT_Done_Face(f.Face);
    if (FLibrary) FT_Done_FreeType(FLibrary);
    if (FConfig) FcConfigDestroy(FConfig);
    FcFini();
  }

  const std::vector<String>& Families() {
    LoadFamilies();
    return FFamilies;
  }

  // The installed family of that name (its own spelling), or empty.
  String Installed(const String& name) {
    LoadFamilies();
    auto it = FLowerFamilies.find(Lower(name));
    return it == FLowerFamilies.end() ? String() : it->second;
  }

  String Resolve(const String& name, TFontPitch pitch) {
    String fam = Installed(name);
    if (!fam.empty()) return fam;
    const String lname = Lower(name);
    for (const Alias& a : FontTable) {
      if (Lower(a.Name) != lname) continue;
      for (const char* f : a.Families)
        if (f && !(fam = Installed(f)).empty()) return fam;
    }
    for (const char* f : (pitch == fpFixed ? FixedFallback : DefaultFallback))
      if (f && !(fam = Installed(f)).empty()) return fam;
    return FFamilies.empty() ? String() : FFamilies.front();
  }

  Realized* Realize(const TFont& font) {
    if (!Init()) return nullptr;
    const String family = Resolve(font.Name(), font.Pitch());
    if (family.empty()) return nullptr;
    const bool bold = font.Style().Contains(fsBold);
    const bool italic = font.Style().Contains(fsItalic);
    RealKey key{family, bold, italic, font.Height(), font.Orientation() % 3600, font.Antialiased()};
    auto it = FRealized.find(key);
    if (it != FRealized.end()) return it->second.get();

    FT_Face face = nullptr;
    int weight = 0, slant = 0;
    if (!OpenFace(family, bold, italic, face, weight, slant)) return nullptr;
    auto r = std::make_unique<Realized>();
    r->Face = face;
    r->SynthBold = bold && weight < FC_WEIGHT_DEMIBOLD;
    r->SynthItalic = italic && slant == FC_SLANT_ROMAN;
    r->Orientation = font.Orientation() % 3600;
    r->Grey = font.Antialiased();
    r->Family = family;
    r->Bold = bold;
    r->Italic = italic;
    if (FT_New_Size(face, &r->Size) != 0) return nullptr;
    FT_Activate_Size(r->Size);
    ComputeMetrics(*r, font.Height(), bold, italic);
    Realized* result = r.get();
    FRealized.emplace(key, std::move(r));
    return result;
  }

  // The font that draws the character: R itself when its face has it (and for control
  // characters, which no font draws), else the first font of the fallback list that has
  // it, else R (whose face draws its sign for a missing character).
  Realized& FaceFor(Realized& r, uint32_t cp) {
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || FT_Get_Char_Index(r.Face, cp) != 0) return r;
    auto it = r.FaceOf.find(cp);
    if (it != r.FaceOf.end()) return *it->second;
    Realized* use = &r;
    if (FcFontSet* set = SortedFor(r))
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
    return *use;
  }

 private:
  FontSystem() = default;

  bool Init() {
    if (FLibrary) return true;
    if (FInitFailed) return false;
    if (FT_Init_FreeType(&FLibrary) != 0) {
      FLibrary = nullptr;
      FInitFailed = true;
      return false;
    }
    return true;
  }

  FcConfig* Config() {
    if (!FConfig) FConfig = FcInitLoadConfigAndFonts();
    return FConfig;
  }

  void LoadFamilies() {
    if (FFamiliesLoaded) return;
    FFamiliesLoaded = true;
    FcConfig* config = Config();
    if (!config) return;
    FcPattern* pat = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_OUTLINE, static_cast<char*>(nullptr));
    FcFontSet* fs = FcFontList(config, pat, os);
    if (fs) {
      for (int i = 0; i < fs->nfont; ++i) {
        FcChar8* s = nullptr;
        for (int k = 0; FcPatternGetString(fs->fonts[i], FC_FAMILY, k, &s) == FcResultMatch; ++k) {
          String name(reinterpret_cast<const char*>(s));
          FLowerFamilies.emplace(Lower(name), name);
        }
      }
      FcFontSetDestroy(fs);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    for (const auto& [lower, name] : FLowerFamilies) FFamilies.push_back(name);
  }

  // The request for a family in a style, as fontconfig completes it (the caller destroys it).
  FcPattern* Request(FcConfig* config, const String& family, bool bold, bool italic) {
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    return pat;
  }

  // The font file of a font pattern, its weight and slant; false when it names no file.
  static bool FontFile(FcPattern* font, String& key, String& path, int& index, int& weight, int& slant) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return false;
    path = reinterpret_cast<const char*>(file);
    index = 0;
    weight = FC_WEIGHT_REGULAR;
    slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    key = path + "#" + std::to_string(index);
    return true;
  }

  // The face of a font file, opened once.
  FT_Face FaceOfFile(const String& key, const String& path, int index) {
    auto it = FFaces.find(key);
    if (it == FFaces.end()) {
      FaceEntry e;
      if (FT_New_Face(FLibrary, path.c_str(), index, &e.Face) != 0) return nullptr;
      it = FFaces.emplace(key, e).first;
    }
    return it->second.Face;
  }

  bool OpenFace(const String& family, bool bold, bool italic, FT_Face& face, int& weight, int& slant) {
    FcConfig* config = Config();
    if (!config) return false;
    FcPattern* pat = Request(config, family, bold, italic);
    FcResult res;
    FcPattern* match = FcFontMatch(config, pat, &res);
    FcPatternDestroy(pat);
    if (!match) return false;
    String key, path;
    int index = 0;
    const bool ok = FontFile(match, key, path, index, weight, slant);
    FcPatternDestroy(match);
    if (!ok) return false;
    face = FaceOfFile(key, path, index);
    return face != nullptr;
  }

  // The fonts fontconfig would draw R's request with, best first, as desktop toolkits
  // fall back (each font kept only where it adds characters).
  FcFontSet* SortedFor(Realized& r) {
    if (r.SortedLoaded) return r.Sorted;
    r.SortedLoaded = true;
    FcConfig* config = Config();
    if (!config) return nullptr;
    FcPattern* pat = Request(config, r.Family, r.Bold, r.Italic);
    FcResult res;
    r.Sorted = FcFontSort(config, pat, FcTrue, nullptr, &res);
    FcPatternDestroy(pat);
    return r.Sorted;
  }

  // A font of R's fallback list realized at R's size and style (null when it cannot be).
  Realized* FallbackFor(Realized& r, FcPattern* font) {
    String key, path;
    int index = 0, weight = 0, slant = 0;
    if (!FontFile(font, key, path, index, weight, slant)) return nullptr;
    auto it = r.Fallbacks.find(key);
    if (it != r.Fallbacks.end()) return it->second.get();
    std::unique_ptr<Realized>& slot = r.Fallbacks[key];
    FT_Face face = FaceOfFile(key, path, index);
    // Fonts of bitmaps only are scaled when they are colour fonts (emoji); others are left
    // to the fonts after them.
    if (!face || (!FT_IS_SCALABLE(face) && !FT_HAS_COLOR(face))) return nullptr;
    auto f = std::make_unique<Realized>();
    f->Face = face;
    f->Em = r.Em;
    f->Grey = r.Grey;
    f->Orientation = r.Orientation;
    f->Colour = FT_HAS_COLOR(face);
    f->SynthBold = !f->Colour && r.Bold && weight < FC_WEIGHT_DEMIBOLD;
    f->SynthItalic = !f->Colour && r.Italic && slant == FC_SLANT_ROMAN;
    if (FT_New_Size(face, &f->Size) != 0) return nullptr;
    FT_Activate_Size(f->Size);
    if (FT_IS_SCALABLE(face)) {
      if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(r.Em)) != 0) return nullptr;
    } else {
      // A font of bitmaps only (colour emoji): its nearest size, scaled to the em.
      if (face->num_fixed_sizes <= 0) return nullptr;
      int best = 0;
      for (int i = 1; i < face->num_fixed_sizes; ++i)
        if (std::abs(face->available_sizes[i].y_ppem - r.Em * 64) < std::abs(face->available_sizes[best].y_ppem - r.Em * 64))
          best = i;
      if (FT_Select_Size(face, best) != 0) return nullptr;
      f->BitmapScale = r.Em * 64.0 / std::max<FT_Pos>(face->available_sizes[best].y_ppem, 64);
    }
    slot = std::move(f);
    return slot.get();
  }

  static void ComputeMetrics(Realized& r, Integer height, bool bold, bool italic) {
    FT_Face face = r.Face;
    const double upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    double asc = face->ascender, desc = -face->descender;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
      asc = os2->usWinAscent;
      desc = os2->usWinDescent;
    }
    if (asc + desc <= 0) {
      asc = upem * 0.8;
      desc = upem * 0.2;
    }
    double em;
    if (height < 0) em = -static_cast<double>(height);
    else if (height > 0) em = std::round(height * upem / (asc + desc));
    else em = 11;  // the default of 8 points on a 96-pixel-per-inch screen
    em = std::clamp(em, 1.0, 2048.0);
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
    m.AveCharWidth = static_cast<Integer>(std::lround((os2 && os2->version != 0xFFFF ? os2->xAvgCharWidth : face->max_advance_width / 2) * scale));
    m.MaxCharWidth = static_cast<Integer>(std::lround(face->max_advance_width * scale));
    m.Weight = bold ? 700 : 400;
    m.Italic = italic;
    m.FixedPitch = FT_IS_FIXED_WIDTH(face);
    m.TrueType = FT_IS_SFNT(face) && FT_IS_SCALABLE(face);
    r.UnderlineThickness = std::max<Integer>(1, static_cast<Integer>(std::lround(face->underline_thickness * scale)));
    r.UnderlinePos = std::max<Integer>(1, static_cast<Integer>(std::lround(-face->underline_position * scale)) -
                                              r.UnderlineThickness / 2);
    double strikePos = asc * 0.26, strikeSize = face->underline_thickness;
    if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
      strikePos = os2->yStrikeoutPosition;
      strikeSize = os2->yStrikeoutSize;
    }
    r.StrikeThickness = std::max<Integer>(1, static_cast<Integer>(std::lround(strikeSize * scale)));
    r.StrikePos = -static_cast<Integer>(std::lround(strikePos * scale)) - r.StrikeThickness / 2;
  }

  FT_Library FLibrary = nullptr;
  bool FInitFailed = false;
  FcConfig* FConfig = nullptr;
  bool FFamiliesLoaded = false;
  std::map<String, String> FLowerFamilies;
  std::vector<String> FFamilies;
  std::map<String, FaceEntry> FFaces;
  std::map<RealKey, std::unique_ptr<Realized>> FRealized;
};

// Loads the glyph's outline with hinting and synthetic styles; false when it has none.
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

Integer AdvanceOf(const FT_GlyphSlot slot) { return static_cast<Integer>((slot->advance.x + 32) >> 6); }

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
  g.Advance = static_cast<Integer>(std::lround(slot->advance.x / 64.0 * k));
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

// The glyph unrotated (cached), from the font that has the character.
const Glyph* PlainGlyph(Realized& r, uint32_t cp) {
  auto it = r.Cache.find(cp);
  if (it != r.Cache.end()) return &it->second;
  Glyph g;
  Realized& f = FontSystem::Get().FaceFor(r, cp);
  if (f.Colour) {
    if (!LoadColourGlyph(f, cp, g)) g = Glyph{};
  } else if (LoadOutline(f, cp)) {
    g.Advance = AdvanceOf(f.Face->glyph);
    if (FT_Render_Glyph(f.Face->glyph, RenderMode(f)) == 0) CopyBitmap(f.Face->glyph, g);
  }
  return &r.Cache.emplace(cp, std::move(g)).first->second;
}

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
  constexpr double Far = 1 << 30;
  if (lo[0] < -Far || hi[0] > Far || lo[1] < -Far || hi[1] > Far) return;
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
  FontSystem& fs = FontSystem::Get();
  std::lock_guard<std::mutex> guard(fs.Lock);
  Realized* r = fs.Realize(font);
  return r ? r->Metrics : FontMetrics{};
}

Integer MeasureText(const TFont& font, const String& text) {
  FontSystem& fs = FontSystem::Get();
  std::lock_guard<std::mutex> guard(fs.Lock);
  Realized* r = fs.Realize(font);
  if (!r) return 0;
  int64_t w = 0;
  for (char32_t cp : DecodeUtf8(text)) w += PlainGlyph(*r, cp)->Advance;
  return static_cast<Integer>(std::min<int64_t>(w, INT32_MAX));
}

TextLayout LayoutText(const TFont& font, const String& text, Integer x, Integer y, bool withGlyphs, RowRange rows) {
  TextLayout L;
  FontSystem& fs = FontSystem::Get();
  std::lock_guard<std::mutex> guard(fs.Lock);
  Realized* r = fs.Realize(font);
  if (!r) {
    L.Cell = {PointF{double(x), double(y)}, PointF{double(x), double(y)}, PointF{double(x), double(y)},
              PointF{double(x), double(y)}};
    return L;
  }
  const std::vector<char32_t> cps = DecodeUtf8(text);
  const FontMetrics& m = r->Metrics;
  int64_t width = 0;
  for (char32_t cp : cps) width += PlainGlyph(*r, cp)->Advance;
  L.Width = static_cast<Integer>(std::min<int64_t>(width, INT32_MAX));
  L.Height = m.Height;

  const double theta = r->Orientation / 10.0 * std::numbers::pi / 180.0;
  const double c = std::cos(theta), s = std::sin(theta);
  // Text-local (u along the baseline, v downwards) to the canvas, origin on the baseline.
  const double ox = x + m.Ascent * s, oy = y + m.Ascent * c;
  auto at = [&](double u, double v) { return PointF{ox + u * c + v * s, oy - u * s + v * c}; };
  const bool rotated = r->Orientation != 0;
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
    // Glyphs far outside any bitmap are skipped, so that positions stay in range.
    constexpr int64_t Far = int64_t{1} << 30;
    int64_t pen = x;
    const int64_t base = int64_t(y) + m.Ascent;
    for (char32_t cp : cps) {
      const Glyph* g = PlainGlyph(*r, cp);
      if (pen > -Far && pen < Far && base > -Far && base < Far)
        AddGlyphSpans(L, *g, static_cast<Integer>(pen), static_cast<Integer>(base), rows);
      pen += g->Advance;
    }
  } else {
    FT_Matrix rot;
    rot.xx = static_cast<FT_Fixed>(std::lround(c * 65536));
    rot.xy = static_cast<FT_Fixed>(std::lround(-s * 65536));
    rot.yx = static_cast<FT_Fixed>(std::lround(s * 65536));
    rot.yy = static_cast<FT_Fixed>(std::lround(c * 65536));
    double px = ox, py = oy;
    for (char32_t cp : cps) {
      const Glyph* plain = PlainGlyph(*r, cp);
      const Integer adv = plain->Advance;
      Realized& f = fs.FaceFor(*r, cp);
      if (plain->Colour) {
        AddTurnedColour(L, *plain, px, py, c, s, rows);
      } else if (!f.Colour && LoadOutline(f, cp)) {
        FT_GlyphSlot slot = f.Face->glyph;
        FT_Outline_Transform(&slot->outline, &rot);
        const double ix = std::floor(px), iy = std::floor(py);
        constexpr double Far = 1 << 30;
        FT_Outline_Translate(&slot->outline, static_cast<FT_Pos>(std::lround((px - ix) * 64)),
                             static_cast<FT_Pos>(std::lround(-(py - iy) * 64)));
        if (FT_Render_Glyph(slot, RenderMode(f)) == 0) {
          Glyph g;
          CopyBitmap(slot, g);
          if (std::fabs(ix) < Far && std::fabs(iy) < Far)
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
  FontSystem& fs = FontSystem::Get();
  std::lock_guard<std::mutex> guard(fs.Lock);
  return fs.Resolve(name, pitch);
}

std::vector<String> FontNames() {
  FontSystem& fs = FontSystem::Get();
  std::lock_guard<std::mutex> guard(fs.Lock);
  std::vector<String> names = fs.Families();
  for (const Alias& a : FontTable) {
    if (!fs.Installed(a.Name).empty()) continue;
    for (const char* f : a.Families)
      if (f && !fs.Installed(f).empty()) {
        names.push_back(a.Name);
        break;
      }
  }
  std::sort(names.begin(), names.end(), [](const String& a, const String& b) { return Lower(a) < Lower(b); });
  return names;
}

}  // namespace plat::gfx

namespace plat {

String InstalledFontFamily(const String& Name, TFontPitch Pitch) { return gfx::ResolveFamily(Name, Pitch); }

}  // namespace plat
