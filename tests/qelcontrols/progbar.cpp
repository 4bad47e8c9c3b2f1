// The progress bar: geometry of the bar, gradient mappings, text and the auto-increment timer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_progbar.h"
#include "platform/plat_math.h"
#include "qelcore/Qel_qelcolors.h"

using namespace plat;
using namespace Qel_progbar;

namespace {

struct BarForm {
  TForm form;
  TProgBar* bar;
  BarForm() {
    form.SetBounds(0, 0, 320, 60);
    bar = new TProgBar(&form);
    bar->SetName("Bar1");
    bar->SetParent(&form);
  }
};

class ProgBar : public ::testing::Test {
 protected:
  void TearDown() override { Application()->OnException = nullptr; }
};

TEST_F(ProgBar, DefaultBarAndText) {
  BarForm f;
  THostDriver d(&f.form);
  f.bar->SetTextVisible(false);
  d.Paint();
  // Bar from x = 4 to 33 (round(292 * 0.1) = 29 columns), rows 4 to 23, in ColorMin.
  EXPECT_EQ(d.Pixel(10, 10), clBlue);
  EXPECT_EQ(d.Pixel(32, 20), clBlue);
  EXPECT_EQ(d.Pixel(33, 10), clSilver);
  // Inner frame (lowered): black at (5, 5), white line at the bottom.
  EXPECT_EQ(d.Pixel(5, 5), clBlack);
  EXPECT_EQ(d.Pixel(100, 23), clWhite);
  // Outer frame (raised): white top-left bevel, black bottom, margin corners.
  EXPECT_EQ(d.Pixel(100, 1), clWhite);
  EXPECT_EQ(d.Pixel(100, 27), clBlack);
  EXPECT_EQ(d.Pixel(0, 27), clSilver);
  f.bar->SetTextVisible(true);
  d.SaveToPng(QEL_TEST_OUT_DIR "/progbar_default.png");
  // The text "10" is centred on (14, 14): ink on both sides of x = 14.
  int left = 0, right = 0;
  for (int y = 5; y < 23; ++y)
    for (int x = 5; x < 30; ++x)
      if (d.Pixel(x, y) != clBlue) (x < 14 ? left : right)++;
  EXPECT_GT(left, 0);
  EXPECT_GT(right, 0);
}

TEST_F(ProgBar, RangeStepsAndClamps) {
  TProgBar b;
  b.SetRange(100, 0);
  EXPECT_EQ(b.Min(), 0);
  EXPECT_EQ(b.Max(), 100);
  b.SetAutoIncStep(0);
  EXPECT_EQ(b.AutoIncStep(), 1.0);
  b.SetStartInterval(3);
  EXPECT_EQ(b.StartInterval(), 10);
  b.SetRepeatInterval(-5);
  EXPECT_EQ(b.RepeatInterval(), 10);
  b.SetTextAngle(400);
  EXPECT_EQ(b.TextAngle(), 360);
  b.SetTextDecPlaces(-7);
  EXPECT_EQ(b.TextDecPlaces(), -2);
  b.SetTextPosX(1000);
  EXPECT_EQ(b.TextPosX(), 300);
  // Gradient ends and out-of-range entries.
  EXPECT_EQ(b.ColorMin(), clBlue);
  EXPECT_EQ(b.ColorMax(), clRed);
  EXPECT_EQ(b.BarColors(512), Qel_qelcolors::InterpolateColor(clBlue, clRed, 512 / 1023.0));
  b.SetBarColors(512, clLime);
  EXPECT_EQ(b.BarColors(512), clLime);
  EXPECT_EQ(b.BarColors(1024), 0);
  EXPECT_EQ(b.BarColors(-1), 0);
  b.SetBarColors(1024, clLime);  // ignored
  b.SetColorMax(clYellow);       // recomputes the inner entries
  EXPECT_EQ(b.BarColors(512), Qel_qelcolors::InterpolateColor(clBlue, clYellow, 512 / 1023.0));
}

// Colour of the bar's column f, for a bar of Value on a gradient of distinct entries.
TEST_F(ProgBar, GradientMappings) {
  BarForm f;
  THostDriver d(&f.form);
  TProgBar* b = f.bar;
  b->SetTextVisible(false);
  b->SetShowColorGradient(true);
  b->SetFrameStyleInner(Qel_qelbase::fsNone);                    // every column of the bar area shows
  for (int i = 0; i < 1024; ++i) b->SetBarColors(i, TColor(i));  // entry i has colour i
  b->SetValue(50);                                               // L = 146 of S = 292
  const int L = 146, S = 292;
  struct Case {
    TColorMapping mode;
    int tipEntry;
  } cases[] = {{cgmCover, static_cast<int>(Round((L - 1) * 1023.0 / S))},
               {cgmStretch, static_cast<int>(Round((L - 1) * 1023.0 / L))},
               {cgmMove, 1023}};
  for (const Case& c : cases) {
    b->SetColorMapMode(c.mode);
    d.Paint();
    EXPECT_EQ(d.Pixel(4 + L - 1, 12), TColor(c.tipEntry)) << c.mode;
    EXPECT_EQ(d.Pixel(4 + L, 12), clSilver) << c.mode;
  }
  b->SetColorMapMode(cgmCover);
  d.Paint();
  EXPECT_EQ(d.Pixel(4, 12), TColor(0));
  EXPECT_EQ(d.Pixel(4 + 100, 12), TColor(Round(100 * 1023.0 / S)));
  // Full bar: cover shows at the tip the entry of its place in the bar area.
  b->SetValue(100);
  d.Paint();
  EXPECT_EQ(d.Pixel(4 + S - 1, 12), TColor(Round((S - 1) * 1023.0 / S)));
  // Below Min: no bar lines.
  b->SetValue(-5);
  d.Paint();
  EXPECT_EQ(d.Pixel(10, 12), clSilver);
  // Max = Min: an empty bar.
  b->SetShowColorGradient(false);
  b->SetValue(5);
  b->SetRange(5, 5);
  d.Paint();
  EXPECT_EQ(d.Pixel(10, 12), clSilver);
}

TEST_F(ProgBar, DirectionsAndGrid) {
  BarForm f;
  f.form.SetBounds(0, 0, 320, 120);
  THostDriver d(&f.form);
  TProgBar* b = f.bar;
  b->SetTextVisible(false);
  b->SetBounds(0, 0, 40, 108);  // inner 32 x 100
  b->SetValue(30);
  b->SetDirection(Qel_qelbase::dirUpward);
  d.Paint();
  EXPECT_EQ(d.Pixel(20, 101), clBlue);  // above the inner frame
  EXPECT_EQ(d.Pixel(20, 74), clBlue);   // 30 rows: 74..103
  EXPECT_EQ(d.Pixel(20, 73), clSilver);
  b->SetDirection(Qel_qelbase::dirDownward);
  d.Paint();
  EXPECT_EQ(d.Pixel(20, 10), clBlue);
  EXPECT_EQ(d.Pixel(20, 33), clBlue);
  EXPECT_EQ(d.Pixel(20, 34), clSilver);
  b->SetBounds(0, 0, 108, 40);  // inner 100 wide
  b->SetDirection(Qel_qelbase::dirLeftward);
  d.Paint();
  EXPECT_EQ(d.Pixel(101, 20), clBlue);
  EXPECT_EQ(d.Pixel(74, 20), clBlue);
  EXPECT_EQ(d.Pixel(73, 20), clSilver);
  b->SetDirection(Qel_qelbase::dirRightward);
  b->SetGridDist(10);
  d.Paint();
  EXPECT_EQ(d.Pixel(14, 20), clBlack);  // grid at x = 4, 14, 24, 34 (while x <= 34)
  EXPECT_EQ(d.Pixel(34, 20), clBlack);
  EXPECT_EQ(d.Pixel(15, 20), clBlue);
  EXPECT_EQ(d.Pixel(44, 20), clSilver);
  d.SaveToPng(QEL_TEST_OUT_DIR "/progbar_grid.png");
}

TEST_F(ProgBar, AutoIncrementTimer) {
  BarForm f;
  THostDriver d(&f.form);
  int steps = 0;
  f.bar->SetOnAutoInc([&](TObject* s) {
    EXPECT_EQ(s, f.bar);
    ++steps;
  });
  f.bar->SetAutoInc(true);
  d.Advance(1499);
  EXPECT_EQ(f.bar->Value(), 10);
  d.Advance(1);
  EXPECT_EQ(f.bar->Value(), 11);
  d.Advance(699);
  EXPECT_EQ(f.bar->Value(), 11);
  d.Advance(1);
  EXPECT_EQ(f.bar->Value(), 12);
  d.Advance(700 * 100);  // passes Max and goes on
  EXPECT_EQ(f.bar->Value(), 112);
  EXPECT_EQ(steps, 102);
  f.bar->SetAutoInc(false);
  d.Advance(5000);
  EXPECT_EQ(f.bar->Value(), 112);
}

TEST_F(ProgBar, StoredAutoIncStartsWhileLoading) {
  BarForm f;
  THostDriver d(&f.form);
  LoadComponent(f.bar, [&] { f.bar->SetAutoInc(true); });
  d.Advance(1500);
  EXPECT_EQ(f.bar->Value(), 11);
}

TEST_F(ProgBar, DesigningStartsNoTimer) {
  TForm form;
  form.SetBounds(0, 0, 320, 60);
  THostDriver d(&form);
  TProgBar b(nullptr);
  b.SetDesigning(true);
  b.SetAutoInc(true);
  d.Advance(5000);
  EXPECT_EQ(b.Value(), 10);
}

TEST_F(ProgBar, NoTimerAvailable) {
  TForm form;
  THostDriver d(&form);
  TProgBar b;
  b.SetName("Bar1");
  SimulateSetTimerFailures(1);
  try {
    b.SetAutoInc(true);
    FAIL() << "no exception";
  } catch (const EQELProgBar& e) {
    EXPECT_STREQ(e.what(), "Component \"Bar1\": no timer available");
  }
  // From the tick that switches to the repeat interval, the error goes to the application.
  TProgBar c;
  c.SetName("Bar2");
  std::string seen;
  Application()->OnException = [&](TObject*, const std::exception& e) { seen = e.what(); };
  c.SetAutoInc(true);
  SimulateSetTimerFailures(1);
  d.Advance(1500);
  EXPECT_EQ(seen, "Component \"Bar2\": no timer available");
}

TEST_F(ProgBar, BackgroundImageAndAssign) {
  const std::string dir = QEL_TEST_OUT_DIR;
  TBitmap img(8, 8);
  img.Canvas()->Brush()->SetColor(clGreen);
  img.Canvas()->FillRect({0, 0, 8, 8});
  img.SaveToFile(dir + "/progbar_bg.bmp");
  // A truncated copy of the same file.
  {
    std::ifstream in(dir + "/progbar_bg.bmp", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream out(dir + "/progbar_bad.bmp", std::ios::binary);
    out.write(bytes.data(), 60);
  }
  BarForm f;
  THostDriver d(&f.form);
  TProgBar* b = f.bar;
  b->SetTextVisible(false);
  b->SetBackGroundImg(dir + "/progbar_bg.bmp");
  EXPECT_EQ(b->BackGroundImg(), dir + "/progbar_bg.bmp");
  d.Paint();
  EXPECT_EQ(d.Pixel(200, 12), clGreen);
  b->SetBackGroundImg(dir + "/progbar_bad.bmp");
  b->SetBackGroundImg(dir + "/missing.bmp");
  EXPECT_EQ(b->BackGroundImg(), dir + "/progbar_bg.bmp");
  d.Paint();
  EXPECT_EQ(d.Pixel(200, 12), clGreen);

  TProgBar copy;
  copy.SetAutoIncStep(5);
  b->SetValue(42);
  b->SetColorMargin(clNavy);
  copy.Assign(b);
  EXPECT_EQ(copy.Value(), 42);
  EXPECT_EQ(copy.ColorMargin(), clNavy);
  EXPECT_EQ(copy.BackGroundImg(), b->BackGroundImg());
  EXPECT_EQ(copy.AutoIncStep(), 5);  // timer settings stay
  TProgBar other;
  b->AssignTo(&other);
  EXPECT_EQ(other.Value(), 42);
  b->SetBackGroundImg("");
  d.Paint();
  EXPECT_EQ(d.Pixel(200, 12), clSilver);
}

TEST_F(ProgBar, ValueTextFormatting) {
  BarForm f;
  THostDriver d(&f.form);
  std::string shown;
  f.bar->OnShowValue = [&](TObject*, std::string& t) {
    shown = t;
    t = "x";
  };
  f.bar->SetValue(12.5);
  EXPECT_EQ(shown, "12");  // halves to even, 0 decimals
  f.bar->SetTextDecPlaces(2);
  EXPECT_EQ(shown, "12.50");
  f.bar->SetTextDecPlaces(-1);
  EXPECT_NE(shown.find("E+01"), std::string::npos) << shown;
}

}  // namespace
