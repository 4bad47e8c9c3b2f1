// The banded gradient painted on a form: band borders, band colours, flipping and grid.
#include <gtest/gtest.h>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_gradfl.h"

using namespace plat;
using namespace Qel_gradfl;

namespace {

// GradForm puts a default-sized gradient at (10, 10) on a 200 x 160 white form, so every pixel the
// tests read is offset by 10 from the control's own coordinates.
struct GradForm {
  TForm form;
  TGradFill* g;
  GradForm() {
    form.SetBounds(0, 0, 200, 160);
    form.SetColor(clWhite);
    g = new TGradFill(&form);
    g->SetParent(&form);
    g->SetLeft(10);
    g->SetTop(10);
  }
};

}  // namespace

TEST(GradFill, DefaultBandsHaveTheirBordersAndColours) {
  GradForm f;
  THostDriver d(&f.form);
  EXPECT_EQ(f.g->Width(), 121);
  EXPECT_EQ(f.g->Height(), 121);
  EXPECT_EQ(f.g->NrColors(), 16);
  d.SaveToPng(std::string(QEL_TEST_OUT_DIR) + "/gradfill_default.png");
  // Each entry is b * 121 / 16 rounded to the nearest pixel; for example b = 3 gives 22.69, which
  // becomes 23, and b = 2 gives 15.125, which becomes 15.
  const int borders[17] = {0, 8, 15, 23, 30, 38, 45, 53, 61, 68, 76, 83, 91, 98, 106, 113, 121};
  for (int b = 0; b < 16; ++b) {
    // Each band's first row must match its last row, and from band 1 on it must differ from the
    // row just above it, so each band edge falls exactly on the listed border.
    const TColor top = d.Pixel(70, 10 + borders[b]);
    const TColor bottom = d.Pixel(70, 10 + borders[b + 1] - 1);
    EXPECT_EQ(top, bottom) << "band " << b;
    if (b > 0) {
      EXPECT_NE(top, d.Pixel(70, 10 + borders[b] - 1)) << "band " << b;
    }
  }
  // The top-left band carries the first colour, and (130, 130) is the last pixel inside the
  // 121-pixel control.
  EXPECT_EQ(d.Pixel(10, 10), 0x000080);
  EXPECT_EQ(d.Pixel(130, 130), 0x00EFF7);
  EXPECT_EQ(d.Pixel(131, 130), clWhite);  // nothing beyond the control
}

TEST(GradFill, SingleBandShowsTheFirstColourForEveryType) {
  GradForm f;
  f.g->SetNrColors(1);
  THostDriver d(&f.form);
  // With a single band, every fill type paints the whole control in the first colour; Paint runs
  // after each type change so the new type is drawn.
  for (TGradType t : {gtHoriz, gtVert, gtMidBandHoriz, gtMidBandVert}) {
    f.g->SetFillType(t);
    d.Paint();
    EXPECT_EQ(d.Pixel(10, 10), 0x000080) << t;
    EXPECT_EQ(d.Pixel(130, 130), 0x000080) << t;
  }
}

TEST(GradFill, MidBandRisesToTheLastColourAndFallsBack) {
  GradForm f;
  f.g->SetFillType(gtMidBandVert);
  f.g->SetNrColors(15);
  f.g->SetColorFirst(clBlack);
  f.g->SetColorLast(clWhite);
  THostDriver d(&f.form);
  d.SaveToPng(std::string(QEL_TEST_OUT_DIR) + "/gradfill_midband.png");
  // Band b spans MulDiv(b, 121, 15); band 7 (the middle) is white, bands 0 and 14 black.
  EXPECT_EQ(d.Pixel(10, 50), clBlack);
  // Column 130 is the last one, inside band 14.
  EXPECT_EQ(d.Pixel(130, 50), clBlack);
  // Column 60 lies in band 7, which spans 56 to 64 because 7 * 121 / 15 = 56.47 and 8 * 121 / 15 =
  // 64.53.
  EXPECT_EQ(d.Pixel(10 + 60, 50), clWhite);
  // Symmetric: band 1 and band 13 have the same grey.
  EXPECT_EQ(d.Pixel(10 + 10, 50), d.Pixel(10 + 110, 50));
  // Even count: for 16 bands k runs 0..8 then 6..0, so band 9 repeats band 6.
  f.g->SetNrColors(16);
  d.Paint();
  // The expression gives b * 121 / 16 rounded; for example b = 9 gives (2178 + 16) / 32 = 68.
  auto mid = [](int b) { return 10 + (b * 121 * 2 + 16) / 32; };  // a column inside band b
  EXPECT_EQ(d.Pixel(mid(8), 50), clWhite);
  EXPECT_EQ(d.Pixel(mid(9), 50), d.Pixel(mid(6), 50));
  EXPECT_EQ(d.Pixel(mid(15), 50), clBlack);
}

TEST(GradFill, PropertiesClampAndFlip) {
  TGradFill g;
  // NrColors is held between 1 and 255.
  g.SetNrColors(300);
  EXPECT_EQ(g.NrColors(), 255);
  g.SetNrColors(0);
  EXPECT_EQ(g.NrColors(), 1);
  // Flipping swaps the colours that are reported. A first colour set while flipped becomes the
  // last colour once the flip is undone.
  g.SetColorFlipped(true);
  EXPECT_EQ(g.ColorFirst(), clYellow);
  EXPECT_EQ(g.ColorLast(), clMaroon);
  g.SetColorFirst(clBlue);
  EXPECT_EQ(g.ColorFirst(), clBlue);
  g.SetColorFlipped(false);
  EXPECT_EQ(g.ColorFirst(), clMaroon);
  EXPECT_EQ(g.ColorLast(), clBlue);
}

TEST(GradFill, GridLinesFollowTheBandBordersAndTheFrameCoversThem) {
  GradForm f;
  f.g->SetNrColors(4);
  f.g->SetGridMode(gmBoth);
  f.g->SetGridColor(clLime);
  f.g->SetFrameStyle(Qel_qelbase::fsSimple);
  int painted = 0;
  // The handler adds 1 only when the sender is the gradient itself.
  f.g->OnPaint = [&](TObject* s) { painted += s == f.g; };
  THostDriver d(&f.form);
  d.SaveToPng(std::string(QEL_TEST_OUT_DIR) + "/gradfill_grid.png");
  EXPECT_GE(painted, 1);
  // MulDiv(1, 121, 4) = 30: a horizontal and a vertical line there.
  EXPECT_EQ(d.Pixel(10 + 50, 10 + 30), clLime);
  EXPECT_EQ(d.Pixel(10 + 30, 10 + 50), clLime);
  // The row just above the border is not lime.
  EXPECT_NE(d.Pixel(10 + 50, 10 + 29), clLime);
  // The frame is painted over the grid line at the control's left column.
  EXPECT_EQ(d.Pixel(10, 10 + 30), clBlack);  // frame
  EXPECT_EQ(d.Pixel(130, 130), clBlack);
}
