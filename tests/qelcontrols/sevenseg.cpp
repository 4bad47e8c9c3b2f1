// The seven-segment display: glyph cache, positions, points and the size limits.
#include <gtest/gtest.h>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_sevenseg.h"

using namespace plat;
using Qel_sevenseg::TSevenSeg;

namespace {

struct SegForm {
  TForm form;
  TSevenSeg* seg;
  SegForm() {
    form.SetBounds(0, 0, 240, 100);
    seg = new TSevenSeg(&form);
    seg->SetParent(&form);
  }
};

// Count of text-coloured pixels (red channel dominant) in a rectangle of the form.
int Lit(THostDriver& d, int x1, int y1, int x2, int y2) {
  int n = 0;
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) {
      const TColor c = d.Pixel(x, y);
      if ((c & 0xFF) > 0x90 && ((c >> 8) & 0xFF) < 0x60) ++n;
    }
  return n;
}

// Geometry of the default control: gw = (216 - 16) div 4 - 2 = 48, cache height 60.
constexpr int GW = 48, CH = 60, M = 8;
int X0(int j) { return (j - 1) * (GW + 2) + M; }
// Lit pixels of the glyph body (without its point corner) and of its point corner.
int Body(THostDriver& d, int j) { return Lit(d, X0(j), M, X0(j) + GW * 5 / 6, M + CH); }
int Point(THostDriver& d, int j) { return Lit(d, X0(j) + GW * 5 / 6, M + CH * 5 / 6, X0(j) + GW, M + CH); }

TEST(SevenSeg, DefaultShowsFourEightsWithPoints) {
  SegForm f;
  THostDriver d(&f.form);
  EXPECT_EQ(f.seg->ImageCache()->Width(), 21 * GW);
  EXPECT_EQ(f.seg->ImageCache()->Height(), CH);
  d.SaveToPng(QEL_TEST_OUT_DIR "/sevenseg_default.png");
  for (int j = 1; j <= 4; ++j) {
    EXPECT_GT(Body(d, j), 300) << j;
    EXPECT_GT(Point(d, j), 5) << j;
  }
  // Between positions and in the margin: background.
  EXPECT_EQ(d.Pixel(X0(2) - 1, 40), TColor(0x333333));
  EXPECT_EQ(d.Pixel(4, 40), TColor(0x333333));
}

TEST(SevenSeg, CaptionsFillPositionsLeftToRight) {
  SegForm f;
  THostDriver d(&f.form);
  TSevenSeg* s = f.seg;
  s->SetCaption("12");
  d.Paint();
  EXPECT_GT(Body(d, 1), 50);
  EXPECT_GT(Body(d, 2), Body(d, 1));  // a two lights more than a one
  EXPECT_EQ(Body(d, 3) + Body(d, 4), 0);
  EXPECT_EQ(Point(d, 1) + Point(d, 2), 0);
  // "..5": two blank positions with points, then a five.
  s->SetCaption("..5");
  d.Paint();
  EXPECT_EQ(Body(d, 1) + Body(d, 2), 0);
  EXPECT_GT(Point(d, 1), 5);
  EXPECT_GT(Point(d, 2), 5);
  EXPECT_GT(Body(d, 3), 100);
  EXPECT_EQ(Point(d, 3), 0);
  // UTF-8 degree sign is one position: "-1.5°C" in six positions.
  s->SetNumDigits(6);
  s->SetCaption(
      "-1.5\xC2\xB0"
      "C");
  d.Paint();
  d.SaveToPng(QEL_TEST_OUT_DIR "/sevenseg_degrees.png");
  const int gw6 = (216 - 16) / 6 - 2;
  auto body6 = [&](int j) {
    const int x0 = (j - 1) * (gw6 + 2) + M;
    return Lit(d, x0, M, x0 + gw6 * 5 / 6, M + CH);
  };
  auto point6 = [&](int j) {
    const int x0 = (j - 1) * (gw6 + 2) + M;
    return Lit(d, x0 + gw6 * 5 / 6, M + CH * 5 / 6, x0 + gw6, M + CH);
  };
  for (int j = 1; j <= 5; ++j) EXPECT_GT(body6(j), 20) << j;
  EXPECT_EQ(body6(6), 0);
  EXPECT_GT(point6(2), 3);
  EXPECT_EQ(point6(3), 0);
  // Lower-case a to f are the capitals' glyphs; unknown characters are blank.
  s->SetNumDigits(4);
  s->SetCaption("bD");
  d.Paint();
  const int b = Body(d, 1), dd = Body(d, 2);
  s->SetCaption("Bd");
  d.Paint();
  EXPECT_EQ(Body(d, 1), b);
  EXPECT_EQ(Body(d, 2), dd);
  s->SetCaption("xyzw");
  d.Paint();
  EXPECT_EQ(Body(d, 1) + Body(d, 2) + Body(d, 3) + Body(d, 4), 0);
}

TEST(SevenSeg, PropertyLimits) {
  TSevenSeg s;
  s.SetColorText(0xFFFFFF);
  // The middle of the top segment of glyph "8" in the cache is near-white, never pure white
  // where it is fully covered.
  bool sawFE = false;
  const TBitmap* cache = s.ImageCache();
  for (int x = 0; x < GW; ++x)
    if (const_cast<TBitmap*>(cache)->Canvas()->Pixels(8 * GW + x, 2) == TColor(0xFEFEFE)) sawFE = true;
  EXPECT_TRUE(sawFE);
  s.SetMargin(100);
  EXPECT_EQ(s.Margin(), 37);
  s.SetNumDigits(0);
  EXPECT_EQ(s.NumDigits(), 4);
  s.SetNumDigits(33);
  EXPECT_EQ(s.NumDigits(), 4);
  s.SetInterDigDist(1000);
  EXPECT_EQ(s.InterDigDist(), 255);
  // gw negative: no cache, nothing drawn outside.
  EXPECT_EQ(s.ImageCache()->Width(), 0);
  s.Paint();
}

TEST(SevenSeg, FollowsSizeWithOwnResizeHandler) {
  SegForm f;
  THostDriver d(&f.form);
  int resized = 0;
  f.seg->OnResize = [&](TObject*) { ++resized; };
  f.seg->SetBounds(0, 0, 116, 76);
  EXPECT_EQ(resized, 1);
  EXPECT_EQ(f.seg->ImageCache()->Width(), 21 * ((116 - 16) / 4 - 2));
  // Too low for any glyph: blank, no cache.
  f.seg->SetBounds(0, 0, 116, 1);
  EXPECT_EQ(f.seg->ImageCache()->Width(), 0);
  f.seg->SetMargin(5);  // the limit Height div 2 - 1 turns negative
  EXPECT_EQ(f.seg->Margin(), -1);
  d.Paint();
  f.seg->SetBounds(0, 0, 4, 76);  // gw = (4 + 2) div 4 - 2 < 0
  EXPECT_EQ(f.seg->ImageCache()->Width(), 0);
  f.seg->SetMargin(8);
  d.Paint();

  TSevenSeg copy;
  f.seg->SetCaption("42");
  f.seg->SetColorText(clLime);
  copy.Assign(f.seg);
  EXPECT_EQ(copy.Caption(), "42");
  EXPECT_EQ(copy.ColorText(), clLime);
  EXPECT_NE(copy.ImageCache(), f.seg->ImageCache());
  EXPECT_EQ(copy.ImageCache()->Width(), 21 * GW);
}

}  // namespace
