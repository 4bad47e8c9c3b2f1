#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_graphics.h"
#include "platform/plat_graphics/internal/realized_fonts.h"
#include "platform/plat_graphics/internal/text.h"
#include "platform/plat_sysutils.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QEL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QEL_SANITIZED 1
#endif
#endif
#ifdef QEL_SANITIZED
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

using namespace plat;

namespace {

// Bounding box of the pixels that differ from Background (Right and Bottom excluded);
// an empty rectangle when there are none.
TRect InkBox(TBitmap& b, TColor Background = clWhite) {
  TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (Integer y = 0; y < b.Height(); ++y)
    for (Integer x = 0; x < b.Width(); ++x)
      if (b.Canvas()->Pixels(x, y) != Background) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x + 1);
        r.Bottom = std::max(r.Bottom, y + 1);
      }
  return r.Left == INT32_MAX ? TRect{} : r;
}

Integer CountColour(TBitmap& b, TColor c) {
  Integer n = 0;
  for (Integer y = 0; y < b.Height(); ++y)
    for (Integer x = 0; x < b.Width(); ++x) n += b.Canvas()->Pixels(x, y) == c;
  return n;
}

}  // namespace

TEST(Fonts, PlatformNamesMapToInstalledFamilies) {
  const String sans = InstalledFontFamily("Arial");
  EXPECT_TRUE(sans == "Liberation Sans" || sans == "DejaVu Sans") << sans;
  const String mono = InstalledFontFamily("Courier New");
  EXPECT_TRUE(mono == "Liberation Mono" || mono == "DejaVu Sans Mono") << mono;
  const String serif = InstalledFontFamily("Times New Roman");
  EXPECT_TRUE(serif == "Liberation Serif" || serif == "DejaVu Serif") << serif;
  EXPECT_EQ(InstalledFontFamily("MS Sans Serif"), "DejaVu Sans");
  EXPECT_EQ(InstalledFontFamily("dejavu SERIF"), "DejaVu Serif");
  EXPECT_EQ(InstalledFontFamily("No Such Face"), "DejaVu Sans");
  EXPECT_EQ(InstalledFontFamily("No Such Face", fpFixed), "DejaVu Sans Mono");
}

TEST(Fonts, ScreenListsInstalledFamiliesAndMappedNamesSorted) {
  TStrings* fonts = Screen()->Fonts();
  EXPECT_GE(fonts->IndexOf("DejaVu Sans"), 0);
  EXPECT_GE(fonts->IndexOf("Arial"), 0);
  EXPECT_GE(fonts->IndexOf("MS Sans Serif"), 0);
  EXPECT_EQ(fonts->IndexOf("No Such Face"), -1);
  for (Integer i = 1; i < fonts->Count(); ++i)
    EXPECT_LE(CompareText(fonts->Strings(i - 1), fonts->Strings(i)), 0) << fonts->Strings(i);
}

TEST(Fonts, SizeAndHeightFollowTheResolution) {
  TFont f;
  EXPECT_EQ(f.PixelsPerInch(), 96);
  EXPECT_EQ(f.Size(), 8);
  EXPECT_EQ(f.Height(), -11);
  f.SetSize(12);
  EXPECT_EQ(f.Height(), -16);
  f.SetPixelsPerInch(300);  // keeps the height, so the size reads smaller
  EXPECT_EQ(f.Height(), -16);
  EXPECT_EQ(f.Size(), 4);
  TFont g;
  g.Assign(&f);  // the point size stays across resolutions
  EXPECT_EQ(g.Height(), -5);
  int changes = 0;
  g.OnChange = [&](TObject*) { ++changes; };
  g.SetColor(g.Color());
  EXPECT_EQ(changes, 1);
}

TEST(Text, MetricsOfTheDefaultFont) {
  TBitmap b(1, 1);
  TTextMetric m;
  ASSERT_TRUE(b.Canvas()->GetTextMetrics(m));
  EXPECT_EQ(m.tmHeight, m.tmAscent + m.tmDescent);
  EXPECT_EQ(m.tmHeight, 13);  // an 11-pixel em of the sans face
  EXPECT_EQ(m.tmInternalLeading, 2);
  EXPECT_EQ(m.tmWeight, 400);
  EXPECT_TRUE(m.tmPitchAndFamily & TMPF_TRUETYPE);
  EXPECT_TRUE(m.tmPitchAndFamily & TMPF_FIXED_PITCH);  // set: NOT fixed pitch
  b.Canvas()->Font()->SetName("Courier New");
  b.Canvas()->GetTextMetrics(m);
  EXPECT_FALSE(m.tmPitchAndFamily & TMPF_FIXED_PITCH);
  EXPECT_EQ(b.Canvas()->TextWidth("iiii"), b.Canvas()->TextWidth("MMMM"));
  b.Canvas()->Font()->SetStyle({fsBold});
  b.Canvas()->GetTextMetrics(m);
  EXPECT_EQ(m.tmWeight, 700);
}

TEST(Text, WidthsAddUpAndHeightIsTheCellHeight) {
  TBitmap b(1, 1);
  TCanvas* c = b.Canvas();
  EXPECT_EQ(c->TextWidth(""), 0);
  EXPECT_EQ(c->TextWidth("ab"), c->TextWidth("a") + c->TextWidth("b"));
  EXPECT_GT(c->TextWidth("W"), c->TextWidth("i"));
  TTextMetric m;
  c->GetTextMetrics(m);
  EXPECT_EQ(c->TextHeight("x"), m.tmHeight);
  EXPECT_EQ(c->TextExtent("Hello"), (TSize{c->TextWidth("Hello"), m.tmHeight}));
  c->Font()->SetHeight(-40);
  EXPECT_GT(c->TextHeight("x"), 40);
  // A positive height is the cell height.
  c->Font()->SetHeight(30);
  EXPECT_EQ(c->TextHeight("x"), 30);
}

TEST(Text, Utf8IsDecodedAndStrayBytesStandForThemselves) {
  TBitmap b(1, 1);
  TCanvas* c = b.Canvas();
  EXPECT_EQ(c->TextWidth("\xC3\xA9"), c->TextWidth("\xE9"));  // e acute, as UTF-8 and as a lone byte
  EXPECT_EQ(c->TextWidth("a\xC3"), c->TextWidth("a") + c->TextWidth("\xC3"));
  EXPECT_GT(c->TextWidth("\xE2\x82\xAC"), 0);  // the euro sign
}

TEST(Text, TextOutPutsTheCellsTopLeftCornerAtThePoint) {
  TBitmap b(60, 40);
  TCanvas* c = b.Canvas();
  c->Brush()->SetStyle(bsClear);
  TTextMetric m;
  c->GetTextMetrics(m);
  c->TextOut(10, 5, "H");
  const TRect ink = InkBox(b);
  const Integer w = c->TextWidth("H");
  // The glyph stands on the baseline and lies within its cell.
  EXPECT_EQ(ink.Bottom, 5 + m.tmAscent);
  EXPECT_GE(ink.Left, 10);
  EXPECT_LE(ink.Right, 10 + w);
  EXPECT_GT(ink.Top, 5);
  EXPECT_LE(ink.Left, 10 + 2);
  EXPECT_EQ(c->PenPos(), (TPoint{10 + w, 5}));
  EXPECT_EQ(CountColour(b, clBlack) + CountColour(b, clWhite), 60 * 40);  // no shades
}

TEST(Text, SolidBrushPaintsExactlyTheCell) {
  TBitmap b(60, 30);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clRed);
  c->Font()->SetColor(clBlue);
  c->TextOut(7, 4, "xy");
  const TRect ink = InkBox(b);
  EXPECT_EQ(ink, Rect(7, 4, 7 + c->TextWidth("xy"), 4 + c->TextHeight("xy")));
  EXPECT_GT(CountColour(b, clBlue), 0);
}

TEST(Text, UnderlineRunsUnderTheWholeText) {
  TBitmap b(80, 30);
  TCanvas* c = b.Canvas();
  c->Brush()->SetStyle(bsClear);
  TTextMetric m;
  c->GetTextMetrics(m);
  c->TextOut(5, 2, "o o");
  const TRect plain = InkBox(b);
  TBitmap u(80, 30);
  u.Canvas()->Brush()->SetStyle(bsClear);
  u.Canvas()->Font()->SetStyle({fsUnderline});
  u.Canvas()->TextOut(5, 2, "o o");
  const TRect under = InkBox(u);
  EXPECT_GT(under.Bottom, plain.Bottom);
  EXPECT_LE(under.Bottom, 2 + m.tmHeight);
  const Integer w = c->TextWidth("o o");
  for (Integer x = 5; x < 5 + w; ++x) EXPECT_EQ(u.Canvas()->Pixels(x, under.Bottom - 1), clBlack) << x;
}

TEST(Text, OrientationTurnsTheTextAboutItsPoint) {
  TBitmap b(60, 80);
  TCanvas* c = b.Canvas();
  c->Brush()->SetStyle(bsClear);
  c->Font()->SetOrientation(900);  // reads upwards
  const String text = "HHHH";
  const Integer w = c->TextWidth(text), h = c->TextHeight(text);
  c->TextOut(20, 70, text);
  const TRect ink = InkBox(b);
  // The cell now spans to the right of the point and upwards from it.
  EXPECT_GE(ink.Left, 20);
  EXPECT_LE(ink.Right, 20 + h);
  EXPECT_LE(ink.Bottom, 71);
  EXPECT_GE(ink.Top, 70 - w - 1);
  EXPECT_GT(ink.Height(), ink.Width());
}

TEST(Text, TextRectFillsTheRectangleAndClipsTheText) {
  TBitmap b(60, 30);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clRed);
  c->TextRect(Rect(10, 5, 20, 25), 12, 8, "WWWWWWWW");
  EXPECT_EQ(InkBox(b), Rect(10, 5, 20, 25));
  EXPECT_GT(CountColour(b, clBlack), 0);
  EXPECT_EQ(c->PenPos(), (TPoint{0, 0}));
}

TEST(Text, BoldDrawsMoreInk) {
  TBitmap regular(80, 30), bold(80, 30);
  regular.Canvas()->TextOut(2, 2, "Illi");
  bold.Canvas()->Font()->SetStyle({fsBold});
  bold.Canvas()->TextOut(2, 2, "Illi");
  EXPECT_GT(CountColour(bold, clBlack), CountColour(regular, clBlack));
}

namespace {

// Pixels whose red, green and blue differ: ink in colour, not black, white or grey.
Integer CountColourful(TBitmap& b) {
  Integer n = 0;
  for (Integer y = 0; y < b.Height(); ++y)
    for (Integer x = 0; x < b.Width(); ++x) {
      const TColor p = b.Canvas()->Pixels(x, y);
      const Integer r = p & 0xFF, g = (p >> 8) & 0xFF, bl = (p >> 16) & 0xFF;
      n += r != g || g != bl;
    }
  return n;
}

// Text drawn in black on white, its cell at (2, 2).
struct TDrawn {
  TBitmap Bitmap{120, 60};
  explicit TDrawn(const String& Text, TFontQuality Quality = fqDefault, Integer Height = -20) {
    TCanvas* c = Bitmap.Canvas();
    c->Font()->SetHeight(Height);
    c->Font()->SetQuality(Quality);
    c->Brush()->SetStyle(bsClear);
    c->TextOut(2, 2, Text);
  }
  bool SamePixels(TDrawn& Other) {
    for (Integer y = 0; y < Bitmap.Height(); ++y)
      for (Integer x = 0; x < Bitmap.Width(); ++x)
        if (Bitmap.Canvas()->Pixels(x, y) != Other.Bitmap.Canvas()->Pixels(x, y)) return false;
    return true;
  }
};

const String Zhong = "\xE4\xB8\xAD", Ding = "\xE4\xB8\x81";           // two CJK characters
const String Thumb = "\xF0\x9F\x91\x8D", Apple = "\xF0\x9F\x8D\x8E";  // two emoji
const String NoFontHasIt = "\xF4\x8F\xBF\xBD";                        // U+10FFFD, private use

}  // namespace

// The default font has no CJK characters and no emoji: each comes from a font of
// fontconfig's fallback list that has it, so different characters look different (not
// all the one sign of a missing character), CJK in ink and emoji in colour.
TEST(Text, CharactersTheFontLacksComeFromFallbackFonts) {
  TDrawn zhong(Zhong), ding(Ding), missing(NoFontHasIt);
  EXPECT_GT(InkBox(zhong.Bitmap).Width(), 10);
  EXPECT_FALSE(zhong.SamePixels(ding));
  EXPECT_FALSE(zhong.SamePixels(missing));
  EXPECT_EQ(CountColourful(zhong.Bitmap), 0);
  // A CJK character is about an em wide and stands in the font's cell.
  const TRect ink = InkBox(zhong.Bitmap);
  EXPECT_GE(ink.Top, 2);
  EXPECT_LE(ink.Bottom, 2 + zhong.Bitmap.Canvas()->TextHeight("x"));
  EXPECT_GE(zhong.Bitmap.Canvas()->TextWidth(Zhong), 18);

  for (TFontQuality q : {fqDefault, fqAntialiased}) {
    SCOPED_TRACE(q);
    TDrawn thumb(Thumb, q), apple(Apple, q);
    EXPECT_GT(CountColourful(thumb.Bitmap), 50);
    EXPECT_GT(CountColourful(apple.Bitmap), 50);
    EXPECT_FALSE(thumb.SamePixels(apple));
    const TRect box = InkBox(thumb.Bitmap);
    TCanvas* c = thumb.Bitmap.Canvas();
    EXPECT_GE(box.Left, 2);
    EXPECT_LE(box.Right, 2 + c->TextWidth(Thumb) + 1);
    EXPECT_GE(box.Top, 2);
    EXPECT_LE(box.Bottom, 2 + c->TextHeight(Thumb) + 1);
    // Scaled to the font: about an em.
    EXPECT_GT(box.Height(), 12);
    EXPECT_LT(box.Height(), 26);
  }
  // Larger than the colour font's bitmaps, an emoji is scaled up without gaps.
  TBitmap large(200, 200);
  large.Canvas()->Font()->SetHeight(-160);
  large.Canvas()->TextOut(0, 0, Apple);
  const TRect big = InkBox(large);
  EXPECT_GT(big.Height(), 120);
  EXPECT_GT(CountColourful(large), big.Width() * big.Height() / 2);
  // Turned text takes its emoji along, in colour.
  TBitmap turned(60, 80);
  turned.Canvas()->Font()->SetHeight(-20);
  turned.Canvas()->Font()->SetOrientation(900);
  turned.Canvas()->TextOut(10, 70, "a" + Thumb);
  EXPECT_GT(CountColourful(turned), 50);
  EXPECT_LT(InkBox(turned).Top, 70 - turned.Canvas()->TextWidth("a"));
}

// Measuring takes each character from the font that draws it: widths add up, the pen
// moves by the width, and the ink stays inside the measured cell.
TEST(Text, MeasurementAgreesWithTheFallbackFonts) {
  TBitmap b(200, 40);
  TCanvas* c = b.Canvas();
  c->Font()->SetHeight(-20);
  const String text = "a" + Zhong + Thumb + "b";
  const Integer w = c->TextWidth(text);
  EXPECT_EQ(w, c->TextWidth("a") + c->TextWidth(Zhong) + c->TextWidth(Thumb) + c->TextWidth("b"));
  EXPECT_NE(c->TextWidth(Zhong), c->TextWidth(NoFontHasIt));
  EXPECT_EQ(c->TextExtent(text), (TSize{w, c->TextHeight("x")}));
  c->Brush()->SetStyle(bsClear);
  c->TextOut(5, 5, text);
  EXPECT_EQ(c->PenPos(), (TPoint{5 + w, 5}));
  const TRect ink = InkBox(b);
  EXPECT_GE(ink.Left, 5);
  EXPECT_LE(ink.Right, 5 + w);
  // An opaque cell is exactly the measured one, whatever fonts drew inside it.
  TBitmap cell(200, 40);
  cell.Canvas()->Font()->SetHeight(-20);
  cell.Canvas()->Brush()->SetColor(clYellow);
  cell.Canvas()->TextOut(5, 5, text);
  EXPECT_EQ(InkBox(cell), Rect(5, 5, 5 + w, 5 + c->TextHeight("x")));
}

// Text the font covers is drawn by the font alone: the letters before a fallback
// character are the pixels they are without it.
TEST(Text, TextTheFontCoversIsDrawnAsWithoutFallback) {
  for (TFontQuality q : {fqDefault, fqAntialiased}) {
    SCOPED_TRACE(q);
    TDrawn plain("Hello, world", q), mixed("Hello, world" + Zhong + Thumb, q);
    const Integer w = plain.Bitmap.Canvas()->TextWidth("Hello, world");
    for (Integer y = 0; y < plain.Bitmap.Height(); ++y)
      for (Integer x = 0; x < 2 + w; ++x)
        ASSERT_EQ(plain.Bitmap.Canvas()->Pixels(x, y), mixed.Bitmap.Canvas()->Pixels(x, y)) << x << "," << y;
  }
}

namespace {

using gfx::RealizedFonts;

// Bytes allocated and not yet freed: the sanitizer's count where one runs (its own
// bookkeeping and quarantine left out), else malloc's.
int64_t HeapInUse() {
#ifdef QEL_SANITIZED
  return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 m = mallinfo2();
  return static_cast<int64_t>(m.uordblks + m.hblkhd);
#endif
}

// The process's resident memory in bytes, from /proc/self/status.
int64_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  ADD_FAILURE() << "no VmRSS in /proc/self/status";
  return 0;
}

constexpr int64_t MB = 1 << 20;

// The font cache's limit for one test; the old one comes back after it.
struct TCacheLimit {
  std::size_t Old;
  explicit TCacheLimit(std::size_t Bytes) : Old(gfx::FontCache().Limit) { gfx::SetFontCacheLimit(Bytes); }
  ~TCacheLimit() { gfx::SetFontCacheLimit(Old); }
  TCacheLimit(const TCacheLimit&) = delete;
  TCacheLimit& operator=(const TCacheLimit&) = delete;
};

uint64_t Realizations() { return gfx::FontCache().Realizations; }

// A font of the default family at a pixel height that no other test uses.
TFont FontOfHeight(Integer Height) {
  TFont f;
  f.SetHeight(Height);
  return f;
}

// Text in fonts of several kinds, fallback characters included, straight and turned.
struct TSample {
  Integer Height;
  Integer Orientation;
  TFontQuality Quality;
  TFontStyles Style;
};
const String SampleText = "Abg" + Zhong + Thumb;

std::vector<TColor> Draw(const TSample& s) {
  TBitmap b(120, 120);
  TCanvas* c = b.Canvas();
  c->Font()->SetHeight(s.Height);
  c->Font()->SetOrientation(s.Orientation);
  c->Font()->SetQuality(s.Quality);
  c->Font()->SetStyle(s.Style);
  c->Brush()->SetStyle(bsClear);
  c->TextOut(s.Orientation == 0 ? 2 : 40, s.Orientation == 0 ? 2 : 80, SampleText);
  std::vector<TColor> pixels;
  for (Integer y = 0; y < b.Height(); ++y)
    for (Integer x = 0; x < b.Width(); ++x) pixels.push_back(c->Pixels(x, y));
  return pixels;
}

const TSample Samples[] = {
    {-9, 0, fqDefault, {}},
    {-14, 0, fqAntialiased, {fsBold}},
    {-22, 450, fqDefault, {fsItalic}},
    {-22, 450, fqAntialiased, {}},
    {-31, 2700, fqDefault, {fsBold, fsItalic, fsUnderline}},
    {24, 1234, fqAntialiased, {fsStrikeOut}},
};

}  // namespace

// Text at 32 sizes and at every whole degree: the fonts realized for it stay within the
// cache's limit, so that memory grows by little, and none of it for the angles.
TEST(FontCache, TextAtManySizesAndAnglesKeepsMemoryBounded) {
  TBitmap b(100, 100);
  TCanvas* c = b.Canvas();
  c->Brush()->SetStyle(bsClear);
  c->TextOut(50, 50, "Abc");  // fontconfig's and FreeType's own start-up is not the fonts' cost
  const int64_t heap = HeapInUse(), resident = ResidentBytes();
  const uint64_t realized = Realizations();
  for (Integer size = 8; size < 40; ++size)
    for (Integer angle = 0; angle < 3600; angle += 10) {
      c->Font()->SetHeight(-size);
      c->Font()->SetOrientation(angle);
      c->TextOut(50, 50, "Abc");
    }
  EXPECT_LT(HeapInUse() - heap, 48 * MB);
#ifndef QEL_SANITIZED
  // A sanitizer's shadow memory and quarantine would swamp the fonts' share.
  EXPECT_LT(ResidentBytes() - resident, 48 * MB);
#else
  (void)resident;
#endif
  const gfx::FontCacheState state = gfx::FontCache();
  EXPECT_LE(state.Cost, state.Limit);
  EXPECT_LE(Realizations() - realized, 32u);
}

// Far more fonts than the limit holds: the least recently used go, and the memory they
// held with them, as the cache counts it and as malloc sees it.
TEST(FontCache, FontsBeyondTheLimitAreDropped) {
  constexpr std::size_t Limit = 1 << 20;
  TCacheLimit limit(Limit);
  TBitmap b(40, 40);
  TCanvas* c = b.Canvas();
  c->TextOut(0, 0, "Abc");
  const int64_t heap = HeapInUse();
  for (Integer size = 60; size < 460; ++size) {
    c->Font()->SetHeight(-size);
    c->TextOut(0, 0, "Abc");
    const gfx::FontCacheState state = gfx::FontCache();
    ASSERT_LE(state.Cost, Limit) << size;
  }
  // 400 fonts of at least RealizedFonts::FontCost each would hold 10 MB.
  EXPECT_LT(gfx::FontCache().Fonts, Limit / RealizedFonts::FontCost + 1);
  EXPECT_LT(HeapInUse() - heap, 3 * MB);
}

// A font is realized once while it is in the cache, whatever is drawn or measured with
// it and at whatever angle; each thing that changes its glyphs makes another.
TEST(FontCache, DrawingAFontAgainReusesIt) {
  TBitmap b(100, 100);
  TCanvas* c = b.Canvas();
  c->Font()->SetHeight(-43);
  ASSERT_FALSE(gfx::FontCached(*c->Font()));
  const uint64_t before = Realizations();
  for (Integer angle : {0, 900, 450, 0}) {
    c->Font()->SetOrientation(angle);
    c->TextOut(10, 60, "Abc" + Zhong);
    c->TextWidth("xyz");
    TTextMetric m;
    c->GetTextMetrics(m);
  }
  // Underline and strike-out are drawn as bands: the glyphs stay the same.
  c->Font()->SetStyle({fsUnderline, fsStrikeOut});
  c->TextOut(10, 60, "Abc");
  EXPECT_EQ(Realizations() - before, 1u);
  EXPECT_TRUE(gfx::FontCached(*c->Font()));

  struct {
    const char* What;
    void (*Change)(TFont&);
  } const changes[] = {
      {"height", [](TFont& f) { f.SetHeight(-44); }},
      {"bold", [](TFont& f) { f.SetStyle({fsBold}); }},
      {"italic", [](TFont& f) { f.SetStyle({fsItalic}); }},
      {"antialiased", [](TFont& f) { f.SetQuality(fqAntialiased); }},
      {"family", [](TFont& f) { f.SetName("DejaVu Serif"); }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.What);
    TFont f = FontOfHeight(-43);
    change.Change(f);
    const uint64_t n = Realizations();
    gfx::GetFontMetrics(f);
    gfx::GetFontMetrics(f);
    EXPECT_EQ(Realizations() - n, 1u);
  }
}

// The cache drops the font used longest ago, however long ago it was realized.
TEST(FontCache, LeastRecentlyUsedFontGoesFirst) {
  TFont a = FontOfHeight(-51), b = FontOfHeight(-52), c = FontOfHeight(-53), d = FontOfHeight(-54),
        e = FontOfHeight(-55);
  // Metrics alone bring no glyphs: each font costs its own share and no more.
  TCacheLimit limit(3 * RealizedFonts::FontCost);
  for (const TFont* f : {&a, &b, &c}) gfx::GetFontMetrics(*f);
  gfx::GetFontMetrics(a);
  gfx::GetFontMetrics(d);  // b is the least recently used
  EXPECT_TRUE(gfx::FontCached(a));
  EXPECT_FALSE(gfx::FontCached(b));
  EXPECT_TRUE(gfx::FontCached(c));
  EXPECT_TRUE(gfx::FontCached(d));
  gfx::MeasureText(c, "");  // measuring uses it too
  gfx::GetFontMetrics(e);   // now a is
  EXPECT_FALSE(gfx::FontCached(a));
  EXPECT_TRUE(gfx::FontCached(c));
  EXPECT_TRUE(gfx::FontCached(d));
  EXPECT_TRUE(gfx::FontCached(e));
  EXPECT_EQ(gfx::FontCache().Fonts, 3u);
  // Looking does not count as using: d is still the next to go.
  const uint64_t n = Realizations();
  gfx::GetFontMetrics(b);
  EXPECT_EQ(Realizations() - n, 1u);
  EXPECT_FALSE(gfx::FontCached(d));
}

// A font and glyphs that were dropped come back as they were: the same pixels with the
// cache keeping everything, with it keeping one font and its glyphs over a limit that
// cannot hold them, and with it dropping the glyphs at every call.
TEST(FontCache, DroppedFontsAndGlyphsDrawTheSamePixels) {
  std::vector<std::vector<TColor>> kept;
  for (const TSample& s : Samples) kept.push_back(Draw(s));
  for (std::size_t limitBytes : {RealizedFonts::FontCost + 1000, std::size_t{0}}) {
    TCacheLimit limit(limitBytes);
    for (std::size_t i = 0; i < std::size(Samples); ++i) {
      SCOPED_TRACE(testing::Message() << "limit " << limitBytes << ", sample " << i);
      EXPECT_TRUE(Draw(Samples[i]) == kept[i]);
      EXPECT_TRUE(Draw(Samples[i]) == kept[i]);  // drawn with a font that stayed, without its glyphs
      EXPECT_EQ(gfx::FontCache().Fonts, 1u);
    }
  }
}

// Threads drawing on canvases of their own share the cache while it drops fonts all the
// time: each draws what one thread alone would.
TEST(FontCache, ThreadsDrawingAtOnceShareTheCache) {
  std::vector<std::vector<TColor>> expected;
  for (const TSample& s : Samples) expected.push_back(Draw(s));
  TCacheLimit limit(2 * RealizedFonts::FontCost);
  constexpr int Threads = 4, Rounds = 3;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < Rounds; ++round)
        for (std::size_t k = 0; k < std::size(Samples); ++k) {
          const std::size_t i = (k + static_cast<std::size_t>(t)) % std::size(Samples);
          if (Draw(Samples[i]) != expected[i]) ++wrong;
        }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}
