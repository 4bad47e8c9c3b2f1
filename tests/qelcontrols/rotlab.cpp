// The rotated label: the ink around its anchor at 0 and 90 degrees, centring and copying.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_rotlab.h"

using namespace plat;
using Qel_rotlab::TRotLab;

namespace {

// Each test gets a white 220 by 220 form holding a borderless, white-backed label with black
// "Hello world" text, so any non-white pixel in the label's area is ink from the caption.
struct LabelForm {
  TForm form;
  TRotLab* lab;
  LabelForm() {
    form.SetBounds(0, 0, 220, 220);
    form.SetColor(clWhite);
    lab = new TRotLab(&form);
    lab->SetParent(&form);
    lab->SetCaption("Hello world");
    lab->Font()->SetColor(clBlack);
    lab->SetFrameStyle(Qel_qelbase::fsNone);
    lab->SetColor(clWhite);
    lab->SetPosX(0);  // centred: any new value re-centres
  }
};

// The box starts inverted, so the first ink pixel sets all four edges; if no ink is found, x2
// stays below x1.
struct Box {
  int x1 = 10000, y1 = 10000, x2 = -1, y2 = -1;
};
// Bounding box of the pixels that are neither white nor background inside the label.
Box Ink(THostDriver& d, TColor bg = clWhite) {
  Box b;
  d.Paint();
  // Only x and y from 2 to 197 are scanned, which leaves out a two-pixel strip at each edge of the
  // 200-pixel label.
  for (int y = 2; y < 198; ++y)
    for (int x = 2; x < 198; ++x)
      if (d.Pixel(x, y) != bg) {
        b.x1 = std::min(b.x1, x);
        b.y1 = std::min(b.y1, y);
        b.x2 = std::max(b.x2, x);
        b.y2 = std::max(b.y2, y);
      }
  return b;
}

// Automatic sizing keeps the 200 by 200 size, so centring puts the anchor at (100, 100); the ink's
// width must be within 4 pixels of the measured text width, and its rows must stay within half the
// text height of y = 100.
TEST(RotLab, CentredAtZeroDegrees) {
  LabelForm f;
  THostDriver d(&f.form);
  EXPECT_EQ(f.lab->Width(), 200);  // automatic sizing leaves the size
  EXPECT_EQ(f.lab->PosX(), 100);
  EXPECT_EQ(f.lab->PosY(), 100);
  TCanvas* c = f.lab->Canvas();
  // The canvas takes the label's font before measuring, so the text width and height match what
  // the label actually draws.
  c->Font()->Assign(f.lab->Font());
  const int tw = c->TextWidth("Hello world"), th = c->TextHeight("Hello world");
  const Box b = Ink(d);
  d.SaveToPng(QEL_TEST_OUT_DIR "/rotlab_0.png");
  EXPECT_NEAR((b.x1 + b.x2) / 2.0, 100, 3);
  EXPECT_NEAR(b.x2 - b.x1 + 1, tw, 4);
  EXPECT_GE(b.y1, 100 - th / 2);
  EXPECT_LE(b.y2, 100 + th / 2 + 1);
}

// With centring off, the anchor stays at (100, 180); rotated by 90 degrees and left-justified, the
// text's ink is as tall as the text is wide and as wide as the text is high.
TEST(RotLab, UpwardsFromTheAnchorAtNinetyDegrees) {
  LabelForm f;
  THostDriver d(&f.form);
  f.lab->SetAutoCenter(false);
  f.lab->SetPosX(100);
  f.lab->SetPosY(180);
  f.lab->SetAlignment(taLeftJustify);
  f.lab->SetTextAngle(90);
  TCanvas* c = f.lab->Canvas();
  c->Font()->Assign(f.lab->Font());
  const int tw = c->TextWidth("Hello world"), th = c->TextHeight("Hello world");
  const Box b = Ink(d);
  d.SaveToPng(QEL_TEST_OUT_DIR "/rotlab_90.png");
  // The baseline runs upward from y = 180; the text's height spans x = 100 - hh .. 100 + hh.
  EXPECT_LE(b.y2, 180);
  EXPECT_NEAR(b.y2 - b.y1 + 1, tw, 4);
  EXPECT_GE(b.x1, 100 - th / 2 - 1);
  EXPECT_LE(b.x2, 100 + th / 2 + 1);
  // A width below the text height plus 2 shows that the caption was really turned, not drawn
  // level.
  EXPECT_LT(b.x2 - b.x1, th + 2);
}

TEST(RotLab, DisabledDrawsHighlightAndShadow) {
  LabelForm f;
  THostDriver d(&f.form);
  // With anti-aliasing off, only the exact highlight and shadow colours are counted, so no blended
  // pixels are included.
  f.lab->SetAntiAlias(false);
  f.lab->SetEnabled(false);
  d.Paint();
  int hi = 0, sh = 0;
  for (int y = 80; y < 120; ++y)
    for (int x = 10; x < 190; ++x) {
      const TColor p = d.Pixel(x, y);
      // Highlight pixels count only when that colour differs from the white background; otherwise
      // they cannot be told apart.
      if (p == ColorToRGB(clBtnHighlight) && p != clWhite) ++hi;
      if (p == ColorToRGB(clBtnShadow)) ++sh;
    }
  EXPECT_GT(sh, 20);
  if (ColorToRGB(clBtnHighlight) != clWhite) {
    EXPECT_GT(hi, 5);
  }
}

TEST(RotLab, CentringFollowsSizeAndAssignKeepsCaption) {
  LabelForm f;
  THostDriver d(&f.form);
  int resized = 0;
  f.lab->OnResize = [&](TObject*) { ++resized; };
  // A 120 by 80 resize fires OnResize once and re-centres the anchor at half the width and half
  // the height.
  f.lab->SetBounds(0, 0, 120, 80);
  EXPECT_EQ(resized, 1);
  EXPECT_EQ(f.lab->PosX(), 60);
  EXPECT_EQ(f.lab->PosY(), 40);
  f.lab->SetPosX(5);  // centred: ignored
  EXPECT_EQ(f.lab->PosX(), 60);
  f.lab->SetAutoCenter(false);
  f.lab->SetBounds(0, 0, 200, 200);
  EXPECT_EQ(f.lab->PosX(), 60);  // stays where it was

  TRotLab other;
  other.SetCaption("keep");
  f.lab->SetTextAngle(45);
  // Assign copies the angle, the anchor and the centring flag, but the target keeps its own
  // caption.
  other.Assign(f.lab);
  EXPECT_EQ(other.TextAngle(), 45);
  EXPECT_EQ(other.PosX(), 60);
  EXPECT_FALSE(other.AutoCenter());
  EXPECT_EQ(other.Caption(), "keep");
}

TEST(RotLab, FrameAndDefaults) {
  TForm form;
  form.SetBounds(0, 0, 220, 220);
  THostDriver d(&form);
  TRotLab* lab = new TRotLab(&form);
  lab->SetParent(&form);
  EXPECT_TRUE(lab->Transparent());
  EXPECT_TRUE(lab->AntiAlias());
  EXPECT_EQ(lab->Alignment(), taCenter);
  EXPECT_EQ(lab->Font()->Name(), "Arial");
  EXPECT_EQ(lab->Font()->Size(), 11);
  d.Paint();
  // Lowered frame drawn by the library's DrawFrame: the outer ring's bottom-right is white.
  EXPECT_EQ(d.Pixel(199, 100), clWhite);
  // The left edge differs from the white right edge, so the frame is drawn shaded rather than in
  // one colour.
  EXPECT_NE(d.Pixel(0, 100), d.Pixel(199, 100));
}

}  // namespace
