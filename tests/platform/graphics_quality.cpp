// Smooth drawing on request: the half-tone stretch mode of copies and the antialiased font
// quality. Both are off by default, and then the canvas draws as before.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/plat_graphics.h"

using namespace plat;

namespace {

TColor Grey(int v) { return RGB(v, v, v); }

// A bitmap of one row per entry of `rows`, each a list of grey levels.
void Fill(TBitmap& b, const std::vector<std::vector<int>>& rows) {
  b.SetSize(static_cast<Integer>(rows[0].size()), static_cast<Integer>(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      b.Canvas()->SetPixels(static_cast<Integer>(x), static_cast<Integer>(y), Grey(rows[y][x]));
}

std::vector<int> RowOf(TBitmap& b, Integer y) {
  std::vector<int> row;
  for (Integer x = 0; x < b.Width(); ++x) row.push_back(GetRValue(b.Canvas()->Pixels(x, y)));
  return row;
}

std::set<TColor> ColoursIn(TBitmap& b) {
  std::set<TColor> colours;
  for (Integer y = 0; y < b.Height(); ++y)
    for (Integer x = 0; x < b.Width(); ++x) colours.insert(b.Canvas()->Pixels(x, y));
  return colours;
}

}  // namespace

TEST(HalftoneStretch, IsOffByDefaultAndNearestPixelThen) {
  TBitmap src, dst(2, 1);
  Fill(src, {{0, 255, 0, 255}});
  EXPECT_EQ(dst.Canvas()->StretchBltMode(), COLORONCOLOR);
  dst.Canvas()->StretchDraw(TRect{0, 0, 2, 1}, &src);
  EXPECT_EQ(RowOf(dst, 0), (std::vector<int>{255, 255}));  // centres fall on source 1 and 3
}

// Each destination pixel averages the source area under it, each source pixel weighted
// by how much of it lies there; the axes may be mirrored.
TEST(HalftoneStretch, AveragesTheCoveredSourceArea) {
  struct Case {
    std::vector<std::vector<int>> Source;
    TRect Dest;  // in a bitmap as wide as the destination
    std::vector<std::vector<int>> Expected;
  };
  const Case cases[] = {
      // halves: 2 x 2 blocks
      {{{0, 255, 0, 255}, {0, 255, 255, 255}}, {0, 0, 2, 1}, {{128, 191}}},
      // three to two: weights 1 and 1/2
      {{{0, 90, 255}}, {0, 0, 2, 1}, {{30, 200}}},
      // mirrored: the same, right to left
      {{{0, 90, 255}}, {2, 0, 0, 1}, {{200, 30}}},
      // enlarged by two: every pixel inside one source pixel
      {{{10, 200}}, {0, 0, 4, 1}, {{10, 10, 200, 200}}},
      // two to three: the middle pixel straddles both
      {{{0, 210}}, {0, 0, 3, 1}, {{0, 105, 210}}},
      // vertical shrink by three
      {{{30}, {60}, {90}}, {0, 0, 1, 1}, {{60}}},
  };
  for (const Case& c : cases) {
    TBitmap src;
    Fill(src, c.Source);
    TBitmap dst(std::abs(c.Dest.Right - c.Dest.Left), static_cast<Integer>(c.Expected.size()));
    dst.Canvas()->SetStretchBltMode(HALFTONE);
    dst.Canvas()->StretchDraw(c.Dest, &src);
    for (size_t y = 0; y < c.Expected.size(); ++y) EXPECT_EQ(RowOf(dst, static_cast<Integer>(y)), c.Expected[y]);
  }
}

TEST(HalftoneStretch, KeepsColourChannelsApartAndAppliesTheCopyMode) {
  TBitmap src(2, 2), dst(1, 1);
  src.Canvas()->SetPixels(0, 0, clRed);
  src.Canvas()->SetPixels(1, 0, clRed);
  src.Canvas()->SetPixels(0, 1, clBlue);
  src.Canvas()->SetPixels(1, 1, clBlue);
  dst.Canvas()->SetStretchBltMode(HALFTONE);
  dst.Canvas()->StretchDraw(TRect{0, 0, 1, 1}, &src);
  EXPECT_EQ(dst.Canvas()->Pixels(0, 0), RGB(128, 0, 128));
  // The averaged source goes through the raster operation like any other.
  dst.Canvas()->SetPixels(0, 0, RGB(0xF0, 0xFF, 0x0F));
  dst.Canvas()->SetCopyMode(SRCAND);
  dst.Canvas()->StretchDraw(TRect{0, 0, 1, 1}, &src);
  EXPECT_EQ(dst.Canvas()->Pixels(0, 0), RGB(128 & 0xF0, 0, 128 & 0x0F));
}

TEST(HalftoneStretch, CopyRectReadsOnlyPixelsInsideTheSource) {
  TBitmap src, dst(2, 1);
  Fill(src, {{40, 80}});
  dst.Canvas()->SetStretchBltMode(HALFTONE);
  // The source rectangle reaches two pixels beyond the right edge: the destination pixel
  // over it gets nothing, the one over the picture the average of what is there.
  dst.Canvas()->CopyRect(TRect{0, 0, 2, 1}, src.Canvas(), TRect{0, 0, 4, 1});
  EXPECT_EQ(RowOf(dst, 0), (std::vector<int>{60, 255}));
}

TEST(FontQuality, DefaultsToMonochromeAndIsCopiedByAssign) {
  TFont f;
  EXPECT_EQ(f.Quality(), fqDefault);
  EXPECT_FALSE(f.Antialiased());
  int changes = 0;
  f.OnChange = [&](TObject*) { ++changes; };
  f.SetQuality(fqAntialiased);
  EXPECT_EQ(changes, 1);
  TFont g;
  g.Assign(&f);
  EXPECT_EQ(g.Quality(), fqAntialiased);
  for (TFontQuality q : {fqDefault, fqDraft, fqProof, fqNonAntialiased}) {
    g.SetQuality(q);
    EXPECT_FALSE(g.Antialiased()) << q;
  }
  g.SetQuality(fqAntialiased);
  EXPECT_TRUE(g.Antialiased());
  EXPECT_EQ(static_cast<int>(fqAntialiased), 4);  // the platform's code for it
}

// Antialiased text blends the font colour into the pixels by the glyphs' coverage; it
// measures as monochrome text does, and monochrome qualities leave two colours only.
TEST(FontQuality, AntialiasedTextBlendsCoverageAndMeasuresAlike) {
  for (Integer orientation : {0, 300}) {
    TBitmap mono(120, 80), smooth(120, 80);
    for (TBitmap* b : {&mono, &smooth}) {
      TCanvas* c = b->Canvas();
      c->Brush()->SetColor(clBlue);
      c->FillRect(TRect{0, 0, 120, 80});
      c->Font()->SetName("Arial");
      c->Font()->SetHeight(-20);
      c->Font()->SetColor(clRed);
      c->Font()->SetOrientation(orientation);
      c->Brush()->SetStyle(bsClear);
    }
    smooth.Canvas()->Font()->SetQuality(fqAntialiased);
    EXPECT_EQ(mono.Canvas()->TextWidth("Ag&Wo"), smooth.Canvas()->TextWidth("Ag&Wo"));
    mono.Canvas()->TextOut(10, 40, "Ag&Wo");
    smooth.Canvas()->TextOut(10, 40, "Ag&Wo");
    EXPECT_EQ(ColoursIn(mono), (std::set<TColor>{clBlue, clRed})) << orientation;
    const std::set<TColor> blended = ColoursIn(smooth);
    EXPECT_GT(blended.size(), 6u) << orientation;
    for (TColor c : blended) {
      // Every pixel lies between the blue background and the red font.
      EXPECT_EQ(GetGValue(c), 0) << orientation;
      EXPECT_NEAR(GetRValue(c) + GetBValue(c), 255, 1) << orientation;
    }
    // The same places are inked, give or take the edges.
    int monoInk = 0, smoothInk = 0, far = 0;
    for (Integer y = 0; y < 80; ++y)
      for (Integer x = 0; x < 120; ++x) {
        const bool m = mono.Canvas()->Pixels(x, y) == clRed;
        const bool s = GetRValue(smooth.Canvas()->Pixels(x, y)) >= 128;
        monoInk += m;
        smoothInk += s;
        if (s && !m) {
          bool near = false;
          for (Integer dy = -1; dy <= 1; ++dy)
            for (Integer dx = -1; dx <= 1; ++dx) near |= mono.Canvas()->Pixels(x + dx, y + dy) == clRed;
          far += !near;
        }
      }
    EXPECT_GT(monoInk, 100);
    EXPECT_NEAR(smoothInk, monoInk, monoInk / 4) << orientation;
    EXPECT_EQ(far, 0) << orientation;
  }
}

TEST(FontQuality, AntialiasedTextStaysInsideTheClipAndTextRect) {
  TBitmap b(60, 30);
  TCanvas* c = b.Canvas();
  c->Font()->SetQuality(fqAntialiased);
  c->Font()->SetHeight(-24);
  c->Brush()->SetColor(clWhite);
  c->TextRect(TRect{10, 0, 30, 30}, 0, 0, "WWWWWW");
  int greys = 0;
  for (Integer y = 0; y < 30; ++y)
    for (Integer x = 0; x < 60; ++x) {
      const TColor p = c->Pixels(x, y);
      if (x < 10 || x >= 30) {
        EXPECT_EQ(p, clWhite) << x << "," << y;
      } else {
        greys += p != clWhite && p != clBlack;
      }
    }
  EXPECT_GT(greys, 0);
}
