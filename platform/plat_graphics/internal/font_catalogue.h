// Internal to the graphics: the font families fontconfig knows, the table that maps the
// platform's font names to them, and the font files that draw a family in a style.
#pragma once

#include <fontconfig/fontconfig.h>

#include <map>
#include <vector>

#include "platform/plat_graphics/gdiobjects.h"
#include "platform/plat_graphics/internal/fonts_lock.h"
#include "platform/plat_export.h"

QEL_TEST_API_BEGIN

namespace plat::gfx {

// One face of a font file as fontconfig describes it.
struct FontFile {
  String Key;  // the path and the face's index in the file: one per face
  String Path;
  int Index = 0;
  int Weight = FC_WEIGHT_REGULAR;
  int Slant = FC_SLANT_ROMAN;
};

// Not thread-safe: the caller holds the fonts' lock (checked).
class FontCatalogue {
 public:
  explicit FontCatalogue(const FontsLock& lock) : FLock(lock) {}
  FontCatalogue(const FontCatalogue&) = delete;
  FontCatalogue& operator=(const FontCatalogue&) = delete;
  ~FontCatalogue();

  // The installed families, sorted case-blind.
  const std::vector<String>& Families();
  // The installed family of that name (its own spelling), or empty.
  String Installed(const String& name);
  // The installed family that draws the font name: the family itself, else the table's
  // stand-ins for a platform name, else the default sans or monospaced family.
  String Resolve(const String& name, TFontPitch pitch);
  // Installed families plus the table's names whose families are installed, sorted.
  std::vector<String> Names();

  // The font file fontconfig draws the family with in that style; false when none.
  bool Match(const String& family, bool bold, bool italic, FontFile& file);
  // The fonts fontconfig would draw the family in that style with, best first, each kept
  // only where it adds characters; the caller destroys the set. Null when there are none.
  FcFontSet* FallbackList(const String& family, bool bold, bool italic);
  // The font file of a font pattern; false when it names no file.
  static bool FileOf(FcPattern* font, FontFile& file);

 private:
  FcConfig* Config();
  static void WarnWithoutFonts(FcConfig* config);
  void LoadFamilies();
  FcPattern* Request(FcConfig* config, const String& family, bool bold, bool italic);

  const FontsLock& FLock;
  FcConfig* FConfig = nullptr;
  bool FFamiliesLoaded = false;
  std::map<String, String> FLowerFamilies;  // lower-case name to the family's spelling
  std::vector<String> FFamilies;
};

}  // namespace plat::gfx

QEL_TEST_API_END
