#include <gtest/gtest.h>

#include <algorithm>

#include "platform/plat_graphics.h"
#include "platform/plat_sysutils.h"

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

const String Zhong = "\xE4\xB8\xAD", Ding = "\xE4\xB8\x81";                   // two CJK characters
const String Thumb = "\xF0\x9F\x91\x8D", Apple = "\xF0\x9F\x8D\x8E";          // two emoji
const String NoFontHasIt = "\xF4\x8F\xBF\xBD";                                // U+10FFFD, private use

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
