// The dot-matrix display: dots, raster lines, fonts, fitting and scrolling.
#include <gtest/gtest.h>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_rasterlab.h"

using namespace plat;
using namespace Qel_rasterlab;

namespace {

struct LabForm {
  TForm form;
  TRasterLab* lab;
  LabForm() {
    form.SetBounds(0, 0, 420, 80);
    lab = new TRasterLab(&form);
    lab->SetName("Lab1");
    lab->SetParent(&form);
  }
};

// Whether the dot of glyph column c, row r of the text's first character is lit, with the
// default geometry (pitch 4, text at (1, 1)).
TColor Dot(THostDriver& d, int x0, int c, int r) { return d.Pixel(x0 + c * 4 + 1, 1 + r * 4 + 1); }

TEST(RasterLab, DefaultDotsAndRaster) {
  LabForm f;
  THostDriver d(&f.form);
  f.lab->SetText("A");
  d.Paint();
  d.SaveToPng(QEL_TEST_OUT_DIR "/rasterlab_A.png");
  // "A" of the built-in font: left-most column 0; row 1 = $08 (column 3), row 9 = $77.
  EXPECT_EQ(Dot(d, 1, 3, 1), clLime);
  EXPECT_EQ(Dot(d, 1, 2, 1), TColor(0x404040));
  for (int c = 0; c < 7; ++c) EXPECT_EQ(Dot(d, 1, c, 9), c == 3 ? TColor(0x404040) : clLime) << c;
  // A dot is 3 x 3 pixels at (1 + 4c, 1 + 4r); the raster line between dots is black.
  EXPECT_EQ(d.Pixel(1 + 12, 5), clLime);
  EXPECT_EQ(d.Pixel(1 + 12 + 2, 5 + 2), clLime);
  EXPECT_EQ(d.Pixel(1 + 12 + 3, 5), clBlack);
  EXPECT_EQ(d.Pixel(1 + 12, 5 + 3), clBlack);
  // Unlit dots further right, and the black block column after the character.
  EXPECT_EQ(d.Pixel(201, 30), TColor(0x404040));
  EXPECT_EQ(d.Pixel(200, 30), clBlack);  // raster lines at x = 4b
  EXPECT_EQ(d.Pixel(1 + 7 * 4 + 1, 30), clBlack);
  // Frame: lowered.
  EXPECT_EQ(d.Pixel(1, 30), clBlack);
  EXPECT_EQ(d.Pixel(200, 67), clWhite);
  // Width: (6 - 0 + 2) * 4 + 1.
  EXPECT_EQ(f.lab->TextBitLength(), 33);
  EXPECT_EQ(f.lab->CalcTextBitLength("A!"), 32 + 8);
}

TEST(RasterLab, RasterWithoutSpacingAndFixedWidth) {
  LabForm f;
  THostDriver d(&f.form);
  f.lab->SetCharBlockMode(rdbmRaster);
  f.lab->SetDotSpacing(0);
  f.lab->SetText("");
  d.Paint();
  for (int x = 3; x < 30; ++x) EXPECT_EQ(d.Pixel(x, 10), TColor(0x404040)) << x;
  f.lab->SetDotSpacing(1);
  f.lab->SetProportional(false);
  EXPECT_EQ(f.lab->CalcTextBitLength("!!"), 2 * 8 * 4);
  f.lab->SetProportional(true);
  EXPECT_EQ(f.lab->CalcTextBitLength("!!"), 2 * 2 * 4);
  // Clamps.
  f.lab->SetDotSize(0);
  EXPECT_EQ(f.lab->DotSize(), 1);
  f.lab->SetDotSize(40);
  EXPECT_EQ(f.lab->DotSize(), 32);
  f.lab->SetDotSpacing(-1);
  EXPECT_EQ(f.lab->DotSpacing(), 0);
  f.lab->SetDotSpacing(7);
  EXPECT_EQ(f.lab->DotSpacing(), 3);
  f.lab->SetScrollIncrement(-3);
  EXPECT_EQ(f.lab->ScrollIncrement(), 3);
  f.lab->SetScrollInterval(2);
  EXPECT_EQ(f.lab->ScrollInterval(), 10);
}

TEST(RasterLab, Utf8AndWideCharacters) {
  TRasterLab lab;
  // "Ä" is one character (code 196), the euro sign (above 255) a space.
  EXPECT_EQ(lab.CalcTextBitLength("\xC3\x84"), lab.CalcTextBitLength("A"));
  EXPECT_EQ(lab.CalcTextBitLength("\xE2\x82\xAC"), lab.CalcTextBitLength(" "));
  const TRDCharMatrix& m = lab.CharMatrix();
  EXPECT_EQ(m.BitData[196][0], 0x22u);
  EXPECT_EQ(m.BitData[103][11], 0x1Eu);
  EXPECT_EQ(m.FontWidth, 7);
  EXPECT_EQ(m.FontHeight, 12);
}

TEST(RasterLab, FittingAndFonts) {
  LabForm f;
  THostDriver d(&f.form);
  TRasterLab* lab = f.lab;
  lab->SetAutoHeight(true);
  EXPECT_EQ(lab->Height(), 1 + 4 * 12);
  lab->SetAutoCenter(true);
  EXPECT_EQ(lab->PosX(), (400 - lab->CalcTextBitLength("Text")) / 2 + 2);
  lab->SetPosX(5);  // stored as asked
  lab->SetAutoCenter(false);
  EXPECT_EQ(lab->PosX(), 1);
  // A system font rendered dot by dot, in monochrome.
  lab->Font()->SetName("DejaVu Sans");
  lab->Font()->SetSize(10);
  const TRDCharMatrix& m = lab->CharMatrix();
  EXPECT_GT(m.FontHeight, 5);
  EXPECT_GT(m.FontWidth, 3);
  EXPECT_NE(m.BitData['I'][m.FontHeight - 4], 0u);
  EXPECT_EQ(m.LeftMostBit[32], 0);
  EXPECT_EQ(m.RightMostBit[32], m.FontWidth / 2);
  EXPECT_EQ(lab->Height(), 1 + 4 * m.FontHeight);
  d.SaveToPng(QEL_TEST_OUT_DIR "/rasterlab_sysfont.png");
  lab->Font()->SetName("DeFaulT");
  EXPECT_EQ(lab->CharMatrix().FontHeight, 12);
  EXPECT_EQ(lab->CharMatrix().BitData[65][9], 0x77u);
}

TEST(RasterLab, ScrollsRightAndRestarts) {
  LabForm f;
  THostDriver d(&f.form);
  TRasterLab* lab = f.lab;
  lab->SetText("AB");
  int ticks = 0, restarts = 0;
  lab->SetOnScrollTimer([&](TObject*) { ++ticks; });
  lab->OnScrollLoopRestart = [&](TObject*) { ++restarts; };
  lab->SetScrollIncrement(10);
  lab->SetScrollMode(rdsmRight);
  d.Advance(100);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(lab->ScrollPosX(), 10);
  EXPECT_EQ(Dot(d, 11, 3, 1), clLime);  // the A moved 10 pixels right
  d.Advance(100 * 40);                  // 410 > 400: restart from the left
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(lab->ScrollPosX(), -lab->TextBitLength());
  d.Advance(100 * 50);
  EXPECT_EQ(restarts, 2);
  lab->SetScrollMode(rdsmLeft);
  const int before = lab->ScrollPosX();
  d.Advance(100);
  EXPECT_EQ(lab->ScrollPosX(), before - 10);
  d.Advance(100 * 80);
  EXPECT_GE(restarts, 3);
  lab->SetScrollMode(rdsmUp);
  d.Advance(100);
  lab->SetScrollMode(rdsmDown);
  d.Advance(100 * 20);
  EXPECT_GE(restarts, 4);
  lab->SetScrollMode(rdsmOff);
  EXPECT_EQ(lab->ScrollPosX(), 0);
  EXPECT_EQ(lab->ScrollPosY(), 0);
  const int t = ticks;
  d.Advance(1000);
  EXPECT_EQ(ticks, t);
}

TEST(RasterLab, NoTimerAndDesigning) {
  TForm form;
  THostDriver d(&form);
  TRasterLab lab;
  lab.SetName("Lab1");
  SimulateSetTimerFailures(1);
  try {
    lab.SetScrollMode(rdsmRight);
    FAIL() << "no exception";
  } catch (const EQELRasterLabError& e) {
    EXPECT_STREQ(e.what(), "Component \"Lab1\": no timer available");
  }
  TRasterLab des;
  des.SetDesigning(true);
  des.SetScrollMode(rdsmRight);
  d.Advance(1000);
  EXPECT_EQ(des.ScrollPosX(), 0);

  TRasterLab copy;
  lab.SetText("Hi");
  lab.SetColorDotOn(clRed);
  lab.SetColorDotOff(clNavy);
  copy.Assign(&lab);
  EXPECT_EQ(copy.Text(), "Hi");
  EXPECT_EQ(copy.ColorDotOn(), clRed);
  EXPECT_EQ(copy.ColorDotOff(), TColor(0x404040));
}

}  // namespace
