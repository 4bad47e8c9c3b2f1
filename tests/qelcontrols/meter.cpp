// The meter: dial geometry, range rules and events, conversions, pictures and the painted
// picture checked pixel by pixel on the geometry the control fixes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_meter.h"

using namespace plat;
using namespace Qel_meter;

namespace {

constexpr TColor kParent = 0x406040;
constexpr double kPi = std::numbers::pi;

struct MeterForm {
  TForm form;
  TMeter* m;
  MeterForm(int W = 297, int H = 209) {
    form.SetBounds(0, 0, 320, 240);
    form.SetColor(kParent);
    m = new TMeter(&form);
    m->SetParent(&form);
    m->SetBounds(0, 0, W, H);
  }
};

// The pixel at radius r in dial direction theta (degrees).
TPoint OnDial(const TMeter& m, double thetaDeg, double r) {
  double t = thetaDeg * kPi / 180;
  return {static_cast<int>(std::lround(m.MeterCenterX() + r * std::cos(t))),
          static_cast<int>(std::lround(m.MeterCenterY() - r * std::sin(t)))};
}

// Whether the pixel at P or one of its eight neighbours has colour C (the rounding of a
// line's pixels and of a computed point may differ by one).
bool Near(THostDriver& d, TPoint P, TColor C) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (d.Pixel(P.X + dx, P.Y + dy) == C) return true;
  return false;
}

struct Events {
  int over = 0, under = 0, normal = 0;
  void Hook(TMeter& m) {
    m.OnOverFlow = [this](TObject*) { ++over; };
    m.OnUnderFlow = [this](TObject*) { ++under; };
    m.OnNormalRange = [this](TObject*) { ++normal; };
  }
  bool Is(int o, int u, int n) const { return over == o && under == u && normal == n; }
};

std::string OutDir() {
  std::string dir = std::string(QEL_TEST_OUT_DIR) + "/meter";
  std::filesystem::create_directories(dir);
  return dir;
}

// A 24-bit BMP of w x h pixels, all of colour c ($00BBGGRR), except a black border.
std::string WriteBmp(const std::string& name, int w, int h, TColor c) {
  TBitmap b(w, h);
  b.SetPixelFormat(pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.ScanLine(y)[x] = (x == 0 || y == 0 || x == w - 1 || y == h - 1) ? 0u : static_cast<uint32_t>(c);
  std::string path = OutDir() + "/" + name;
  b.SaveToFile(path);
  return path;
}

}  // namespace

TEST(Meter, DialGeometryPerLayout) {
  TMeter m;
  EXPECT_EQ(m.Width(), 297);
  EXPECT_EQ(m.Height(), 209);
  struct {
    TMeterLayout layout;
    int angle;
    double radius;
    int cx, cy;
  } cases[] = {
      {mlCirc90, 90, 175, 148, 191},           {mlCirc120, 120, (148.5 - 18) * 1.1547, 148, 191},
      {mlCirc180, 180, 148.5 - 18, 148, 191},  {mlCirc270, 270, 175 / 1.7071, 148, 16 + 103},  // round(16 + 102.51)
      {mlCirc300, 300, 175 / 1.866, 148, 110}, {mlCirc360, 360, 87.5, 148, 104},               // round(103.5) is even
  };
  for (auto c : cases) {
    m.SetMeterLayout(c.layout);
    EXPECT_EQ(m.MeterAngle(), c.angle) << c.layout;
    EXPECT_NEAR(m.MeterRadius(), c.radius, 1e-9) << c.layout;
    EXPECT_EQ(m.MeterCenterX(), c.cx) << c.layout;
    EXPECT_EQ(m.MeterCenterY(), c.cy) << c.layout;
  }
  EXPECT_NEAR(cases[1].radius, 150.69, 0.01);
  EXPECT_NEAR(cases[4].radius, 93.78, 0.01);
  m.SetMeterLayout(mlCirc90);
  m.SetRimTop(20);
  EXPECT_EQ(m.MeterRadius(), 163);
  m.SetBounds(0, 0, 100, 50);
  EXPECT_EQ(m.MeterRadius(), 4);
  EXPECT_EQ(m.MeterCenterY(), 32);
}

TEST(Meter, ValueAndThresholdsFireOneEventAndSetTheLamps) {
  TMeter m;
  Events e;
  e.Hook(m);
  m.SetValue(5);  // default range 0..1, ThresholdHigh 1
  EXPECT_EQ(m.Value(), 1);
  EXPECT_TRUE(m.OverFlowFlag());
  EXPECT_TRUE(e.Is(1, 0, 0));
  m.SetValue(1);  // unchanged: nothing
  EXPECT_TRUE(e.Is(1, 0, 0));
  m.SetThresholdLow(0.2);
  m.SetThresholdHigh(0.8);
  e = {};
  e.Hook(m);
  m.SetValue(0.5);
  EXPECT_TRUE(e.Is(0, 0, 1));
  EXPECT_FALSE(m.OverFlowFlag());
  EXPECT_FALSE(m.UnderFlowFlag());
  m.SetValue(0.2);
  EXPECT_TRUE(e.Is(0, 1, 1));
  EXPECT_TRUE(m.UnderFlowFlag());
  m.SetValue(0.8);
  EXPECT_TRUE(e.Is(1, 1, 1));
  // An invisible main needle: no event, flags cleared.
  m.NeedleLayout()->SetVisible(false);
  m.SetValue(0.1);
  EXPECT_TRUE(e.Is(1, 1, 1));
  EXPECT_FALSE(m.UnderFlowFlag());
  // The second value stays quiet until its needle is visible.
  m.SetValueSec(0.9);
  EXPECT_TRUE(e.Is(1, 1, 1));
  EXPECT_EQ(m.ValueSec(), 0.9);
  m.NeedleLayoutSec()->SetVisible(true);
  m.SetValueSec(7);
  EXPECT_EQ(m.ValueSec(), 1);
  EXPECT_TRUE(e.Is(2, 1, 1));
  EXPECT_TRUE(m.OverFlowFlag());
}

TEST(Meter, RangeSettersKeepTheStateConsistent) {
  {
    TMeter m;
    Events e;
    e.Hook(m);
    m.SetMeterMinValue(3);
    EXPECT_EQ(m.MeterMaxValue(), 4);
    EXPECT_EQ(m.Value(), 3);
    EXPECT_EQ(m.ThresholdLow(), 3);
    EXPECT_EQ(m.ThresholdHigh(), 3);
    EXPECT_TRUE(e.Is(0, 0, 0));
  }
  {
    TMeter m;
    m.SetMeterMinValue(0.7);
    m.SetMeterMaxValue(2);
    m.SetLogarithmic(true);
    EXPECT_TRUE(m.Logarithmic());
    m.SetMeterMaxValue(0.5);
    EXPECT_DOUBLE_EQ(m.MeterMinValue(), 0.05);
    m.SetMeterMinValue(0);  // below the logarithmic floor: ignored
    EXPECT_DOUBLE_EQ(m.MeterMinValue(), 0.05);
  }
  {
    TMeter m;
    m.SetLogarithmic(true);  // Min is 0: stays linear
    EXPECT_FALSE(m.Logarithmic());
    Events e;
    e.Hook(m);
    m.SetThresholdLow(2);
    EXPECT_EQ(m.ThresholdLow(), 1);
    EXPECT_EQ(m.ThresholdHigh(), 1);
    EXPECT_TRUE(m.UnderFlowFlag());
    EXPECT_TRUE(e.Is(0, 1, 0));
    m.SetThresholdLow(0.8);
    m.SetThresholdHigh(0.5);
    EXPECT_EQ(m.ThresholdLow(), 0.5);
    m.SetThresholdLow(0.8);
    EXPECT_EQ(m.ThresholdHigh(), 0.8);
  }
  TMeter m;
  m.SetMeterNrTicks(50);
  EXPECT_EQ(m.MeterNrTicks(), 21);
  m.SetMeterDecPlaces(-2);
  EXPECT_EQ(m.MeterDecPlaces(), 0);
  m.SetScaleBkWidth(150);
  EXPECT_EQ(m.ScaleBkWidth(), 100);
  EXPECT_EQ(m.CalcM(-2, 0, 1), 2);
  EXPECT_EQ(m.CalcM(-2, 0, 50), 0);
  EXPECT_EQ(m.CalcM(-2, 0, 500), 0);
  EXPECT_EQ(m.CalcM(-2, 0, 1e7), -1);
  EXPECT_EQ(m.CalcM(-2, 1, 1), -1);
  EXPECT_EQ(m.CalcM(1, 0, 1), 1);
}

TEST(Meter, LoadingOnlyStoresAndLoadedClampsTheValue) {
  TMeter m;
  Events e;
  e.Hook(m);
  LoadComponent(&m, [&] {
    m.SetValue(50);
    m.SetThresholdLow(-5);
    m.SetMeterMaxValue(10);
    EXPECT_EQ(m.Value(), 50);
    EXPECT_EQ(m.ThresholdLow(), -5);
  });
  EXPECT_EQ(m.Value(), 10);
  EXPECT_EQ(m.ThresholdLow(), -5);  // Loaded limits Value only
  EXPECT_TRUE(e.Is(0, 0, 0));
}

TEST(Meter, ConversionsBetweenValuesAnglesAndPixels) {
  TMeter m;  // mlCirc90, pivot (148, 191)
  double v = -1;
  EXPECT_TRUE(m.ConvertPixelToValue(148, 50, v));
  EXPECT_DOUBLE_EQ(v, 0.5);
  EXPECT_TRUE(m.ConvertPixelToValue(148, 191, v));
  EXPECT_DOUBLE_EQ(v, 0.5);
  EXPECT_FALSE(m.ConvertPixelToValue(148, 200, v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(m.ConvertPixelToValue(48, 91, v));  // upper left, 45 degrees: the minimum
  EXPECT_NEAR(v, 0, 1e-12);
  EXPECT_FALSE(m.ConvertPixelToValue(40, 150, v));
  EXPECT_DOUBLE_EQ(m.CalcNeedleAngle(0), 135);
  EXPECT_DOUBLE_EQ(m.CalcNeedleAngle(7), 225);
  int x, y;
  m.ConvertToPixelCoords(0.5, 100, x, y);
  EXPECT_EQ(x, 148);
  EXPECT_EQ(y, 191 - 175);
  m.ConvertToPixelCoords(1, 50, x, y);
  EXPECT_EQ(x, 148 + static_cast<int>(std::lround(87.5 * std::cos(kPi / 4))));
  m.SetMeterMinValue(1);
  m.SetMeterMaxValue(100);
  m.SetLogarithmic(true);
  EXPECT_TRUE(m.ConvertPixelToValue(148, 50, v));
  EXPECT_NEAR(v, 10, 1e-9);
  EXPECT_DOUBLE_EQ(m.CalcNeedleAngle(10), 180);
}

TEST(Meter, MouseMovesReportValues) {
  MeterForm f;
  THostDriver d(&f.form);
  std::vector<std::pair<bool, double>> seen;
  f.m->OnMouseMoveInMeter = [&](TObject* s, bool within, TShiftState, double v) {
    EXPECT_EQ(s, f.m);
    seen.push_back({within, v});
  };
  d.MouseMove(148, 60);
  d.MouseMove(148, 200);
  d.MouseMove(48, 91);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[0].first);
  EXPECT_DOUBLE_EQ(seen[0].second, 0.5);
  EXPECT_FALSE(seen[1].first);
  EXPECT_EQ(seen[1].second, 0);
  EXPECT_TRUE(seen[2].first);
  EXPECT_NEAR(seen[2].second, 0, 1e-12);
}

TEST(Meter, ScaleTicksAndLabels) {
  MeterForm f;
  TMeter& m = *f.m;
  std::vector<std::string> labels;
  std::vector<TPoint> at;
  m.OnBeforeDrawScaleLabel = [&](TObject*, TCanvas*, std::string& t, int32_t x, int32_t y) {
    labels.push_back(t);
    at.push_back({x, y});
    if (t == "0.4") t.clear();  // suppresses the label, not the tick
  };
  m.OnBeforeDrawNeedle = [](TObject*, TCanvas*, bool& done) { done = true; };
  THostDriver d(&f.form);
  labels.clear();
  at.clear();
  m.Invalidate();
  d.Paint();
  EXPECT_EQ(labels, (std::vector<std::string>{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}));
  TCanvas* cv = m.Canvas();
  cv->Font()->Assign(m.Font());
  const TColor scale = 0x800000;
  for (size_t i = 0; i < labels.size(); ++i) {
    double theta = 135 - 90 * (0.2 * i);
    // Major tick from R to R - 8, minor ticks from R to R - 4 every 0.05.
    EXPECT_TRUE(Near(d, OnDial(m, theta, 175 - 6), scale)) << i;
    if (i + 1 < labels.size()) {
      EXPECT_TRUE(Near(d, OnDial(m, theta - 90 * 0.05, 175 - 2), scale)) << i;
      EXPECT_FALSE(Near(d, OnDial(m, theta - 90 * 0.05, 175 - 8), scale)) << i;
    }
    // Label ink (the font's colour) inside the box from TextWidth and TextHeight.
    const std::string text = labels[i] == "" ? "0.4" : labels[i];
    const int tw = cv->TextWidth(text), th = cv->TextHeight(text);
    int ink = 0;
    for (int y = at[i].Y - 3; y < at[i].Y + th + 3; ++y)
      for (int x = at[i].X - 3; x < at[i].X + tw + 3; ++x)
        if (d.Pixel(x, y) == ColorToRGB(m.Font()->Color())) {
          ++ink;
          EXPECT_TRUE(x >= at[i].X && x < at[i].X + tw && y >= at[i].Y && y < at[i].Y + th) << text;
        }
    if (i == 2)
      EXPECT_EQ(ink, 0);
    else
      EXPECT_GT(ink, 0) << text;
  }
  // A logarithmic range of three decades: ticks at every 1..9 step, labels at 1, 2 and 5.
  m.SetMeterMinValue(1);
  m.SetMeterMaxValue(1000);
  m.SetLogarithmic(true);
  m.SetMeterDecPlaces(0);
  labels.clear();
  m.Invalidate();
  d.Paint();
  EXPECT_EQ(labels, (std::vector<std::string>{"1", "2", "5", "10", "20", "50", "100", "200", "500", "1000"}));
  for (double v : {3.0, 40.0, 700.0}) {
    EXPECT_TRUE(Near(d, OnDial(m, 135 - 90 * std::log10(v) / 3, 175 - 6), scale)) << v;
  }
  d.SaveToPng(OutDir() + "/log_scale.png");
}

TEST(Meter, SectorsNeedleCoverLampsAndFrame) {
  MeterForm f;
  TMeter& m = *f.m;
  m.SetScaleBkVisible(true);
  m.SetThresholdLow(0.3);
  m.SetThresholdHigh(0.7);
  m.SetValue(0.5);
  THostDriver d(&f.form);
  d.Paint();
  const int W = 297, H = 209, cx = 148, cy = 191;
  // The band of 4 pixels outside the radius in the three sector colours; inside, background.
  auto at = [&](double v, double r) {
    TPoint p = OnDial(m, 135 - 90 * v, r);
    return d.Pixel(p.X, p.Y);
  };
  EXPECT_EQ(at(0.1, 177), TColor(0x00FF00));
  EXPECT_EQ(at(0.5, 177), TColor(0x0080FF));
  EXPECT_EQ(at(0.9, 177), TColor(0x0000FF));
  EXPECT_EQ(at(0.1, 170), clWhite);
  // The scale arc on the radius.
  EXPECT_EQ(at(0.37, 175), TColor(0x800000));
  // The needle points straight up: outline black, body grey, tip at R - 4.
  EXPECT_EQ(d.Pixel(cx, cy - 171), clBlack);
  EXPECT_NE(d.Pixel(cx, cy - 173), clBlack);
  EXPECT_EQ(d.Pixel(cx, cy - 160), TColor(0xC0C0C0));
  // Cover, window edge, half anchor and lamps.
  EXPECT_EQ(d.Pixel(4, 100), ColorToRGB(clBtnFace));
  EXPECT_EQ(d.Pixel(100, H - 4), ColorToRGB(clBtnFace));
  EXPECT_EQ(d.Pixel(100, H - 10), clWhite);
  EXPECT_EQ(d.Pixel(100, 8), TColor(0x808080));
  EXPECT_EQ(d.Pixel(cx, cy - 12), ColorToRGB(clBtnFace));
  EXPECT_EQ(d.Pixel(cx - 24, cy + 5), clWhite);
  EXPECT_EQ(d.Pixel(W - 10 - 13, 8 + 13), TColor(0x808080));  // passive
  EXPECT_EQ(d.Pixel(W - 10 - 18, 8 + 13), clBlack);
  EXPECT_EQ(d.Pixel(W - 10 - 9, 8 + 12), clWhite);
  EXPECT_EQ(d.Pixel(10 + 13, 8 + 13), TColor(0x808080));
  // Raised frame: white top and left, grey right and bottom.
  EXPECT_EQ(d.Pixel(0, 50), clWhite);
  EXPECT_EQ(d.Pixel(50, 0), clWhite);
  EXPECT_EQ(d.Pixel(W - 1, 50), TColor(0x808080));
  EXPECT_EQ(d.Pixel(50, H - 1), TColor(0x808080));
  d.SaveToPng(OutDir() + "/sectors.png");

  // Over the upper threshold the upper lamp lights; the needle lies on the right.
  m.SetValue(1);
  d.Paint();
  EXPECT_EQ(d.Pixel(W - 10 - 13, 8 + 13), TColor(0x0000FF));
  EXPECT_EQ(d.Pixel(10 + 13, 8 + 13), TColor(0x808080));
  TPoint tip = OnDial(m, 45, 165);
  EXPECT_EQ(d.Pixel(tip.X, tip.Y), TColor(0xC0C0C0));

  // The shadow lies at the needle's place minus the offset; a thin needle is a line.
  m.SetValue(0.5);
  m.NeedleLayout()->SetShadowDx(3);
  m.NeedleLayout()->SetShadowDy(3);
  m.NeedleLayout()->SetShadowColor(0x00AA00);
  d.Paint();
  EXPECT_EQ(d.Pixel(cx - 3, cy - 171 - 3), TColor(0x00AA00));
  EXPECT_EQ(d.Pixel(cx - 3, cy - 100), TColor(0x00AA00));
  EXPECT_EQ(d.Pixel(cx, cy - 100), clBlack);
  EXPECT_NE(d.Pixel(cx + 1, cy - 100), clBlack);
  d.SaveToPng(OutDir() + "/shadow.png");

  // The frame styles on the outermost pixels.
  struct {
    Qel_qelbase::TFrameStyle style;
    TColor left, right, innerLeft;
  } frames[] = {
      {Qel_qelbase::fsSimple, clBlack, clBlack, ColorToRGB(clBtnFace)},
      {Qel_qelbase::fsLowered, 0x808080, clWhite, ColorToRGB(clBtnFace)},
      {Qel_qelbase::fsEmbossed, clWhite, 0x808080, 0x808080},
      {Qel_qelbase::fsEngraved, 0x808080, clWhite, clWhite},
  };
  for (auto fr : frames) {
    m.SetFrameStyle(fr.style);
    d.Paint();
    EXPECT_EQ(d.Pixel(0, 50), fr.left) << fr.style;
    EXPECT_EQ(d.Pixel(W - 1, 50), fr.right) << fr.style;
    EXPECT_EQ(d.Pixel(1, 50), fr.innerLeft) << fr.style;
  }
}

TEST(Meter, NeedleEventsSecondNeedleAndRoundAnchor) {
  MeterForm f;
  TMeter& m = *f.m;
  THostDriver d(&f.form);
  int drawn = 0, rendered = 0;
  m.OnBeforeDrawNeedle = [&](TObject*, TCanvas* c, bool& done) {
    ++drawn;
    c->Pen()->SetColor(0xFF00FF);
    c->MoveTo(148, 100);
    c->LineTo(148, 195);
    done = true;
  };
  m.OnMeterRendered = [&](TObject*, TCanvas*) { ++rendered; };
  m.SetValue(0.5);
  d.Paint();
  EXPECT_GT(drawn, 0);
  EXPECT_EQ(drawn, rendered);
  EXPECT_EQ(d.Pixel(148, 150), TColor(0xFF00FF));         // the handler's needle
  EXPECT_EQ(d.Pixel(148, 180), ColorToRGB(clBtnFace));    // covered by the anchor
  EXPECT_EQ(d.Pixel(10 + 13, 8 + 13), TColor(0x808080));  // lamps still drawn
  m.OnBeforeDrawNeedle = nullptr;

  // The second needle in its own style.
  m.NeedleLayoutSec()->SetVisible(true);
  m.NeedleLayoutSec()->SetColorBody(0x0000FF);
  m.NeedleLayoutSec()->SetThickness(6);
  m.SetValueSec(1);
  d.Paint();
  TPoint p = OnDial(m, 45, 120);
  EXPECT_EQ(d.Pixel(p.X, p.Y), TColor(0x0000FF));

  // A needle layout assigned copies the style.
  TNeedleLayout style;
  style.SetColorBody(0x00FFFF);
  style.SetPercentNeedleLength(50);
  style.SetVisible(true);
  m.SetNeedleLayout(&style);
  EXPECT_EQ(m.NeedleLayout()->ColorBody(), TColor(0x00FFFF));
  EXPECT_EQ(m.NeedleLayout()->PercentNeedleLength(), 50);
  d.Paint();
  EXPECT_NE(d.Pixel(148, 191 - 160), clBlack);

  // Round anchor of the 300-degree dial.
  m.SetMeterLayout(mlCirc300);
  m.SetAnchorSize(20);
  m.SetColorBakG(0xE0E0FF);
  d.Paint();
  const int cx = m.MeterCenterX(), cy = m.MeterCenterY();
  EXPECT_EQ(d.Pixel(cx + 10, cy + 5), ColorToRGB(clBtnFace));
  // The ring: grey pixels only on the lower-right half, white ones on the upper-left half.
  int greyLowerRight = 0, greyUpperLeft = 0, whiteUpperLeft = 0;
  for (int y = cy - 22; y <= cy + 22; ++y)
    for (int x = cx - 22; x <= cx + 22; ++x) {
      const double r = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      const double along = (x + 0.5 - cx) + (y + 0.5 - cy);  // > 0: lower-right of the 45-degree line
      if (r < 17 || r > 21 || std::fabs(along) < 6) continue;
      const TColor c = d.Pixel(x, y);
      if (c == TColor(0x808080)) (along > 0 ? greyLowerRight : greyUpperLeft)++;
      if (c == clWhite && along < 0) ++whiteUpperLeft;
    }
  EXPECT_GT(greyLowerRight, 30);
  EXPECT_EQ(greyUpperLeft, 0);
  EXPECT_GT(whiteUpperLeft, 30);
  d.SaveToPng(OutDir() + "/round_anchor.png");
}

TEST(Meter, TooSmallPaintsNothing) {
  MeterForm f(60, 30);
  EXPECT_LE(f.m->MeterRadius(), 0);
  THostDriver d(&f.form);
  d.Paint();
  for (int y = 0; y < 30; y += 3)
    for (int x = 0; x < 60; x += 3) ASSERT_EQ(d.Pixel(x, y), kParent);
}

TEST(Meter, PicturesFromFiles) {
  MeterForm f;
  TMeter& m = *f.m;
  THostDriver d(&f.form);
  m.SetBackGroundImg(OutDir() + "/no_such_file.bmp");
  EXPECT_EQ(m.BackGroundImg(), "");

  // Background tiled; a truncated file raises the picture error with the name kept.
  const std::string bg = WriteBmp("bg.bmp", 40, 30, 0xFFE0E0);
  m.SetScaleVisible(false);
  m.SetBkgndFillMode(Qel_qelbase::bfTile);
  m.SetBackGroundImg(bg);
  EXPECT_EQ(m.BackGroundImg(), bg);
  d.Paint();
  EXPECT_EQ(d.Pixel(45, 35), TColor(0xFFE0E0));
  EXPECT_EQ(d.Pixel(40, 35), clBlack);  // tile border at x = 40
  std::string cut = OutDir() + "/cut.bmp";
  {
    std::ifstream in(bg, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(cut, std::ios::binary) << data.substr(0, data.size() / 2);
  }
  EXPECT_THROW(m.SetBackGroundImg(cut), EInvalidGraphic);
  EXPECT_EQ(m.BackGroundImg(), cut);
  { std::ofstream(cut, std::ios::binary) << "BM"; }
  EXPECT_THROW(m.SetBackGroundImg(cut), EInvalidGraphic);

  // Anchor picture: black parts let the meter show through.
  m.SetBackGroundImg("");
  const std::string anchor = WriteBmp("anchor.bmp", 21, 21, 0x0000C0);
  m.SetAnchorImage(anchor);
  EXPECT_EQ(m.AnchorImage(), anchor);
  d.Paint();
  const int cx = m.MeterCenterX(), cy = m.MeterCenterY();
  EXPECT_EQ(d.Pixel(cx, cy), TColor(0x0000C0));
  EXPECT_EQ(d.Pixel(cx - 10, cy - 5), clWhite);  // black border: the background shows
  d.SaveToPng(OutDir() + "/anchor.png");
  m.SetAnchorImage(cut);
  EXPECT_EQ(m.AnchorImage(), "");
  m.SetAnchorImage(OutDir() + "/no_such_file.bmp");
  EXPECT_EQ(m.AnchorImage(), "");

  // Loaded loads the named pictures and empties a name it cannot read.
  LoadComponent(&m, [&] {
    m.SetAnchorImage(anchor);
    m.SetBackGroundImg(bg);
  });
  EXPECT_EQ(m.AnchorImage(), anchor);
  EXPECT_EQ(m.BackGroundImg(), bg);
}

TEST(Meter, MatchesTheGoldenPicture) {
  MeterForm f;
  TMeter& m = *f.m;
  m.SetCaption("Volt");
  m.SetScaleBkVisible(true);
  m.SetMeterMaxValue(250);
  m.SetThresholdLow(50);
  m.SetThresholdHigh(200);
  m.NeedleLayout()->SetShadowDx(3);
  m.NeedleLayout()->SetShadowDy(3);
  m.SetValue(182.5);
  THostDriver d(&f.form);
  TBitmap* shown = d.Paint();
  const std::string golden = std::string(QEL_TEST_DATA_DIR) + "/qelcontrols/meter_golden.png";
  TBitmap got(297, 209);
  got.Canvas()->CopyRect({0, 0, 297, 209}, shown->Canvas(), {0, 0, 297, 209});
  TPngImage png;
  png.Assign(&got);
  png.SaveToFile(OutDir() + "/golden_actual.png");
  if (std::getenv("QEL_UPDATE_GOLDEN")) png.SaveToFile(golden);
  TPngImage want;
  want.LoadFromFile(golden);
  TBitmap ref;
  ref.Assign(&want);
  ASSERT_EQ(ref.Width(), 297);
  ASSERT_EQ(ref.Height(), 209);
  // Text may rasterize a little differently with other font builds: allow 1.5% of pixels.
  TBitmap diff(297, 209);
  int differing = 0;
  for (int y = 0; y < 209; ++y)
    for (int x = 0; x < 297; ++x) {
      const bool same = (ref.ScanLine(y)[x] & 0xFFFFFF) == (got.ScanLine(y)[x] & 0xFFFFFF);
      diff.ScanLine(y)[x] = same ? 0xFFFFFF : 0x0000FF;
      differing += !same;
    }
  if (differing > 297 * 209 * 15 / 1000) {
    TPngImage out;
    out.Assign(&diff);
    out.SaveToFile(OutDir() + "/golden_diff.png");
    FAIL() << differing << " pixels differ; see " << OutDir() << "/golden_diff.png";
  }
}

TEST(Meter, UnplaceableValuesNeitherHangNorCrash) {
  MeterForm f;
  TMeter& m = *f.m;
  THostDriver d(&f.form);
  m.SetValue(std::nan(""));
  m.SetMeterMinValue(std::nan(""));
  EXPECT_EQ(m.Value(), 0);
  EXPECT_EQ(m.MeterMinValue(), 0);
  m.SetMeterMaxValue(HUGE_VAL);
  m.SetValue(1e300);
  d.Paint();
  m.SetMeterMinValue(1);
  m.SetLogarithmic(true);
  d.Paint();
  EXPECT_EQ(m.Value(), 1e300);
}
