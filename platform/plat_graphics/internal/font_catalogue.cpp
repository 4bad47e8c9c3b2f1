#include "platform/plat_graphics/internal/font_catalogue.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/plat_assert.h"

// The switches of LeakSanitizer where a program runs one (the address and leak sanitizers
// define them), null otherwise.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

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

// fontconfig's configuration and fonts. fontconfig keeps the elements of a pattern by their
// offset from the pattern, not by a pointer, so that a leak checker finds no way to them: the
// patterns the configuration keeps (such as the one of Debian's 70-no-bitmaps.conf, which
// rejects bitmap fonts) read as leaked at any check made while the configuration lives,
// during the run (a fuzzing engine checks after each input) or at an exit that comes before
// the fonts are torn down. What the loading allocates is marked as no leak; our own
// allocations, and fontconfig's after the loading, are still checked.
FcConfig* LoadConfigAndFonts() {
  if (__lsan_disable != nullptr) __lsan_disable();
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (__lsan_enable != nullptr) __lsan_enable();
  return config;
}

}  // namespace

FontCatalogue::~FontCatalogue() {
  if (FConfig) FcConfigDestroy(FConfig);
  FcFini();
}

const std::vector<String>& FontCatalogue::Families() {
  QEL_ASSERT(FLock.HeldByMe(), "fonts used without their lock");
  LoadFamilies();
  return FFamilies;
}

String FontCatalogue::Installed(const String& name) {
  QEL_ASSERT(FLock.HeldByMe(), "fonts used without their lock");
  LoadFamilies();
  auto it = FLowerFamilies.find(Lower(name));
  return it == FLowerFamilies.end() ? String() : it->second;
}

String FontCatalogue::Resolve(const String& name, TFontPitch pitch) {
  QEL_ASSERT(FLock.HeldByMe(), "fonts used without their lock");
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

std::vector<String> FontCatalogue::Names() {
  QEL_ASSERT(FLock.HeldByMe(), "fonts used without their lock");
  std::vector<String> names = Families();
  for (const Alias& a : FontTable) {
    if (!Installed(a.Name).empty()) continue;
    for (const char* f : a.Families)
      if (f && !Installed(f).empty()) {
        names.push_back(a.Name);
        break;
      }
  }
  std::sort(names.begin(), names.end(), [](const String& a, const String& b) { return Lower(a) < Lower(b); });
  return names;
}

bool FontCatalogue::Match(const String& family, bool bold, bool italic, FontFile& file) {
  QEL_ASSERT(FLock.HeldByMe(), "fonts used without their lock");
  FcConfig* config = Config();
  if (!config) return false;
  FcPattern* pat = Request(config, family, bold, italic);
  FcResult res;
  FcPattern* match = FcFontMatch(config, pat, &res);
  FcPatternDestroy(pat);
  if (!match) return false;
  const bool ok = FileOf(match, file);
  FcPatternDestroy(match);
  return ok;
}

// As desktop toolkits fall back.
FcFontSet* FontCatalogue::FallbackList(const String& family, bool bold, bool italic) {
  QEL_ASSERT(FLock.HeldByMe(), "fonts used without their lock");
  FcConfig* config = Config();
  if (!config) return nullptr;
  FcPattern* pat = Request(config, family, bold, italic);
  FcResult res;
  FcFontSet* set = FcFontSort(config, pat, FcTrue, nullptr, &res);
  FcPatternDestroy(pat);
  return set;
}

bool FontCatalogue::FileOf(FcPattern* font, FontFile& file) {
  FcChar8* path = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch) return false;
  file.Path = reinterpret_cast<const char*>(path);
  file.Index = 0;
  file.Weight = FC_WEIGHT_REGULAR;
  file.Slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(font, FC_INDEX, 0, &file.Index);
  FcPatternGetInteger(font, FC_WEIGHT, 0, &file.Weight);
  FcPatternGetInteger(font, FC_SLANT, 0, &file.Slant);
  file.Key = file.Path + "#" + std::to_string(file.Index);
  return true;
}

FcConfig* FontCatalogue::Config() {
  if (!FConfig) {
    FConfig = LoadConfigAndFonts();
    WarnWithoutFonts(FConfig);
  }
  return FConfig;
}

// Without a font no text shows anywhere; the reason goes to the standard error stream once
// per process (a catalogue made again, after a fork, says nothing more).
void FontCatalogue::WarnWithoutFonts(FcConfig* config) {
  static std::atomic<bool> warned{false};
  FcFontSet* fonts = config != nullptr ? FcConfigGetFonts(config, FcSetSystem) : nullptr;
  if ((fonts != nullptr && fonts->nfont > 0) || warned.exchange(true)) return;
  const char* named = std::getenv("FONTCONFIG_FILE");
  FcChar8* file = FcConfigFilename(nullptr);
  const std::string where = named != nullptr && *named != 0 ? std::string("FONTCONFIG_FILE=") + named
                            : file != nullptr               ? reinterpret_cast<const char*>(file)
                                                            : "fontconfig's default configuration";
  if (file != nullptr) FcStrFree(file);
  const std::string message = config == nullptr ? "Warning: no fonts: fontconfig's configuration (" + where +
                                                      ") did not load; no text will show.\n"
                                                : "Warning: no fonts: fontconfig's configuration (" + where +
                                                      ") names no font that is installed; no text will show.\n";
  std::fputs(message.c_str(), stderr);
  std::fflush(stderr);
}

void FontCatalogue::LoadFamilies() {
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
FcPattern* FontCatalogue::Request(FcConfig* config, const String& family, bool bold, bool italic) {
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  return pat;
}

}  // namespace plat::gfx
