// The meter's picture, composed on an off-screen bitmap and copied in one step.
#include <cmath>
#include <numbers>

#include "qelcontrols/Qel_meter.h"
#include "qelcore/Qel_stringl.h"
#include "qelcore/Qel_univconst.h"
#include "qelnumerics/Qel_math1.h"

using namespace plat;
using namespace Qel_qelbase;

namespace Qel_meter {

namespace {

// Used to convert the degree angles from DialAngle and the layout into radians.
constexpr double kPi = std::numbers::pi;
// A factor just below 1 that absorbs rounding when decade tick values are compared with the range
// ends.
constexpr double kLogSlack = 0.999999999;

// round(x), kept inside the Integer range (NaN gives 0) so that no conversion overflows.
int32_t Rnd(double x) {
  if (!(x == x)) return 0;
  // Example: Rnd(-0.5) gives 0 and Rnd(1.5) gives 2 under the default round-to-nearest-even mode.
  return static_cast<int32_t>(std::clamp(std::nearbyint(x), -2147483648.0, 2147483647.0));
}
// Bounds the tick loops for ranges the step rules cannot walk (infinite ends).
constexpr int64_t kMaxSteps = 10000;

// Draws a polyline through Path in the given colour. Path must not be empty, because its first
// point is dereferenced. The pen colour stays changed afterwards.
void Line(TCanvas* C, TColor Color, std::initializer_list<TPoint> Path) {
  C->Pen()->SetColor(Color);
  auto p = Path.begin();
  C->MoveTo(p->X, p->Y);
  for (++p; p != Path.end(); ++p) C->LineTo(p->X, p->Y);
}

// Giving pen and brush the same colour makes filled shapes show no separate outline.
void PenAndBrush(TCanvas* C, TColor Color) {
  C->Pen()->SetColor(Color);
  C->Brush()->SetColor(Color);
}

}  // namespace

// Builds a 7-point arrow: a barb, the tip, the other barb, then the shaft edges at HeadMidLeng
// behind the tip and at the centre. Needle length is a percentage of radius − 4. With Thickness 0
// the shaft collapses to a line.
void TMeter::DrawNeedle(TCanvas* C, const TNeedleLayout* L, double Value) const {
  const int32_t cx = FMeterCenterX, cy = FMeterCenterY;
  const double t = DialAngle(Value) * kPi / 180.0;
  const double len = L->PercentNeedleLength() * (FMeterRadius - 4) * 0.01;
  // The tip is rounded first, so the barbs hang from a whole-pixel tip.
  const double xt = Rnd(std::cos(t) * len + cx), yt = Rnd(cy - std::sin(t) * len);
  const double a = L->HeadAngle() * kPi / 180.0;
  // (s, c) is half the thickness along the direction perpendicular to the needle in screen
  // coordinates, so ± (s, c) gives the shaft's two edges.
  const double s = std::sin(t) * L->Thickness() / 2.0, c = std::cos(t) * L->Thickness() / 2.0;
  const double h = L->HeadSize(), m = L->HeadMidLeng();
  const double pts[7][2] = {
      {xt - std::cos(t + a / 2) * h, yt + std::sin(t + a / 2) * h},
      {xt, yt},
      {xt - std::cos(t - a / 2) * h, yt + std::sin(t - a / 2) * h},
      {xt - s - std::cos(t) * m, yt - c + std::sin(t) * m},
      {cx - s, cy - c},
      {cx + s, cy + c},
      {xt + s - std::cos(t) * m, yt + c + std::sin(t) * m},
  };
  const int32_t dx = L->ShadowDx(), dy = L->ShadowDy();
  TPoint poly[7];
  // Points start offset by −(dx, dy), so the shadow lands there. They are shifted back before the
  // needle itself is drawn.
  for (int i = 0; i < 7; ++i) poly[i] = {Rnd(pts[i][0]) - dx, Rnd(pts[i][1]) - dy};
  C->Brush()->SetStyle(bsSolid);
  if (dx != 0 || dy != 0) {
    PenAndBrush(C, L->ShadowColor());
    C->Polygon(poly);
    for (TPoint& p : poly) p = {p.X + dx, p.Y + dy};
  }
  C->Pen()->SetColor(L->ColorOutline());
  C->Brush()->SetColor(L->ColorBody());
  C->Polygon(poly);
}

// OnDial rounds the full coordinate, while RadialEnd rounds the offset before adding the centre;
// the two can differ by a pixel.
TPoint TMeter::OnDial(double ThetaRad, double Radius) const {
  return TPoint{Rnd(std::cos(ThetaRad) * Radius + FMeterCenterX), Rnd(FMeterCenterY - std::sin(ThetaRad) * Radius)};
}

TPoint TMeter::RadialEnd(double ThetaRad) const {
  const double R = FMeterRadius;
  return TPoint{Rnd(std::cos(ThetaRad) * R) + FMeterCenterX, FMeterCenterY - Rnd(std::sin(ThetaRad) * R)};
}

// Nothing is drawn when the rims leave no radius. The layer order matters: PaintCover hides needle
// parts outside the window, the hub draws over the needles, the OnMeterRendered hook sees the
// finished dial, and the frame comes last.
void TMeter::Paint() {
  if (FMeterRadius <= 0) return;
  auto B = std::make_unique<TBitmap>(Width(), Height());
  TCanvas* C = B->Canvas();
  PaintBackground(C);
  if (FScaleBkVis) PaintSectorBand(C);
  // The scale and the caption draw over the band without filling.
  C->Brush()->SetStyle(bsClear);
  if (FScaleVisible) PaintScale(C);
  PaintCaption(C);
  PaintNeedles(C);
  PaintCover(C);
  PaintWindowEdgeAndAnchor(C);
  PaintLimitLamps(C);
  // The application draws over the finished dial, below the frame.
  if (OnMeterRendered) OnMeterRendered(this, C);
  PaintFrame(C);
  // The composed picture reaches the screen in one copy.
  Canvas()->SetCopyMode(SRCCOPY);
  Canvas()->Draw(0, 0, B.get());
}

void TMeter::PaintBackground(TCanvas* C) const {
  const int32_t W = Width(), H = Height();
  // Without a picture the whole client area is filled with the background colour.
  if (FBackGroundImg.empty()) {
    C->Font()->Assign(Font());
    PenAndBrush(C, FColorBakG);
    C->Rectangle(0, 0, W, H);
    return;
  }
  const TBitmap* pic = AuxBGBmp.get();
  const int32_t pw = pic->Width(), ph = pic->Height();
  switch (FBkgndFillMode) {
    case bfSimple:
      C->Rectangle(0, 0, W, H);
      C->Draw(0, 0, pic);
      break;
    case bfStretch:
      C->StretchDraw({0, 0, W, H}, pic);
      break;
    case bfTile:
      // Columns are (W − 1) / pw + 1, that is, ceil(W / pw): W = 297 and pw = 100 give 3 tiles
      // covering 0..300. The size check prevents division by zero.
      if (pw > 0 && ph > 0)
        for (int32_t i = 1; i <= (W - 1) / pw + 1; ++i)
          for (int32_t j = 1; j <= (H - 1) / ph + 1; ++j)
            C->StretchDraw({pw * (i - 1), ph * (j - 1), pw * i, ph * j}, pic);
      break;
  }
}

// Three pies at radius R + 4 colour the low, normal and high stretches of the sweep. A disc of the
// background colour then leaves only an outer band.
void TMeter::PaintSectorBand(TCanvas* C) const {
  const int32_t cx = FMeterCenterX, cy = FMeterCenterY;
  const double R = FMeterRadius, A = FMeterAngle;
  const double thMin = (90 + A / 2) * kPi / 180, thMax = (90 - A / 2) * kPi / 180;
  const double thLow = DialAngle(FLowThreshold) * kPi / 180, thHigh = DialAngle(FHighThreshold) * kPi / 180;
  const int32_t Ro = Rnd(R + 4), Ri = Rnd((100 - FScaleBakWidth) * R / 100);
  auto sector = [&](TColor col, double from, double to) {
    // A pie whose start and end points coincide would cover the whole circle, so empty stretches
    // are skipped.
    if (std::fabs(from - to) <= 1e-6) return;
    PenAndBrush(C, col);
    TPoint p1 = RadialEnd(from), p2 = RadialEnd(to);
    C->Pie(cx - Ro, cy - Ro, cx + Ro + 1, cy + Ro, p1.X, p1.Y, p2.X, p2.Y);
  };
  sector(FColorBakGLow, thLow, thMin);
  sector(FColorBakGNorm, thHigh, thLow);
  sector(FColorBakGHigh, thMax, thHigh);
  PenAndBrush(C, FColorBakG);
  C->Ellipse(cx - Ri, cy - Ri, cx + Ri + 1, cy + Ri);
}

// Draws an Inner-pixel radial tick inward from the rim with the current pen.
void TMeter::DrawTick(TCanvas* C, double ThetaDeg, double Inner) const {
  const double th = ThetaDeg * kPi / 180;
  TPoint a = OnDial(th, FMeterRadius), b = OnDial(th, FMeterRadius - Inner);
  C->MoveTo(a.X, a.Y);
  C->LineTo(b.X, b.Y);
}

// CalcScalePars supplies the first tick, the step and the subdivisions for both tick loops. Minor
// ticks draw first so major ticks lie over them.
void TMeter::PaintScale(TCanvas* C) {
  const int32_t cx = FMeterCenterX, cy = FMeterCenterY;
  const double A = FMeterAngle;
  C->Pen()->SetColor(FColorScale);
  const int32_t r = Rnd(FMeterRadius);
  if (FScaleLine) {
    const double thMin = (90 + A / 2) * kPi / 180, thMax = (90 - A / 2) * kPi / 180;
    TPoint p1 = RadialEnd(thMax), p2 = RadialEnd(thMin);
    C->Arc(cx - r, cy - r, cx + r + 1, cy + r, p1.X, p1.Y, p2.X, p2.Y);
  }
  long double firstTick = 0, distance = 0;
  uint16_t nsub = 1;
  Qel_math1::CalcScalePars(FNrTicks, FMinValue, FMaxValue, firstTick, distance, nsub);
  if (FShortTicks) PaintMinorTicks(C, firstTick, distance, nsub);
  PaintMajorTicks(C, firstTick, distance);
}

// Starts one major step below FirstTick so minor ticks before the first major tick appear.
// Example: first 0, step 10, NSub 5 draws 2, 4, 6 and 8, skipping −8 (below min) and 0 and 10
// (major positions).
void TMeter::PaintMinorTicks(TCanvas* C, long double FirstTick, long double Distance, uint16_t NSub) const {
  const double A = FMeterAngle;
  const double minor = static_cast<double>(Distance) / NSub;
  if (!(minor > 0)) return;
  for (int64_t k = 0; k < kMaxSteps; ++k) {
    const double v = static_cast<double>(FirstTick - Distance) + k * minor;
    if (v - FMaxValue > 0.001 * minor) break;
    const double q = (v - static_cast<double>(FirstTick)) / static_cast<double>(Distance);
    if (std::fabs(q - std::trunc(q)) > 1e-5 && v >= FMinValue) {
      const bool log = FLogarithmic && v - FMinValue > 0 && FMinValue > 0 && FMaxValue > 0;
      DrawTick(C, 90 + A / 2 - A * Fraction(v, log), 4);
    }
  }
}

// Labels sit inward from the rim by half the maximum label's size plus 15 px, so they clear the
// ticks.
void TMeter::PaintMajorTicks(TCanvas* C, long double FirstTick, long double Distance) {
  const int32_t cx = FMeterCenterX, cy = FMeterCenterY;
  const double R = FMeterRadius, A = FMeterAngle;
  const int32_t dc = CalcM(FDecPlaces, FMinValue, FMaxValue);
  C->Font()->Assign(Font());
  const std::string maxText = Qel_stringl::strff(FMaxValue, 1, dc);
  const double ldx = C->TextWidth(maxText) / 2.0 + 15, ldy = C->TextHeight(maxText) / 2.0 + 15;
  auto major = [&](double v, bool logFraction, bool labelled) {
    const double thDeg = 90 + A / 2 - A * Fraction(v, logFraction);
    DrawTick(C, thDeg, 8);
    if (!labelled) return;
    const double th = thDeg * kPi / 180;
    const int32_t lx = Rnd(std::cos(th) * (R - ldx) + cx), ly = Rnd(cy - std::sin(th) * (R - ldy));
    std::string text = Qel_stringl::strff(v, 1, dc);
    // The handler may rewrite the text; an empty result draws the tick without a label.
    if (OnBeforeDrawScaleLabel)
      OnBeforeDrawScaleLabel(this, C, text, lx - C->TextWidth(text) / 2, ly - C->TextHeight(text) / 2);
    if (!text.empty()) C->TextOut(lx - C->TextWidth(text) / 2, ly - C->TextHeight(text) / 2, text);
    C->Pen()->SetColor(FColorScale);  // the handler may have drawn with another pen
    C->Brush()->SetStyle(bsClear);
  };
  const bool logScale = FLogarithmic && FMinValue > 0 && FMaxValue > 0;
  // Uses even steps when linear or when the range spans less than one decade (for example, 2..15).
  // Logarithmic placement still applies through logScale.
  if (!logScale || std::fabs(std::log(FMaxValue / FMinValue) / Qel_univconst::uc_ln10) < 1) {
    if (Distance > 0)
      for (int64_t k = 0; k < kMaxSteps; ++k) {
        const double v = static_cast<double>(FirstTick + k * Distance);
        if (v - FMaxValue > 0.001 * static_cast<double>(Distance)) break;
        major(v, logScale, true);
      }
    return;
  }
  // Over a decade or more: ticks at 1 to 9 of each decade, labels at 1, 2 and 5.
  const int32_t e0 = Qel_math1::IntNeg(std::log(kLogSlack * FMinValue) / static_cast<double>(Qel_univconst::uc_ln10));
  // base is 10 raised to e0, derived from the minimum; each pass of the loop below covers one
  // decade from base · m.
  const double base = std::exp(static_cast<double>(Qel_univconst::uc_ln10) * e0);
  double m = 1;
  int decades = 0;
  do {
    for (int k = 1; k <= 9; ++k) {
      const double v = k * base * m;
      // The slack lets the range ends themselves get ticks: with min 1, v = 1 passes because 1 /
      // 0.999999999 > 1.
      if (v / kLogSlack > FMinValue && v * kLogSlack < FMaxValue) major(v, true, k == 1 || k == 2 || k == 5);
    }
    m *= 10;
  } while (kLogSlack * base * m <= FMaxValue && ++decades < 1000);
}

// The caption is centred horizontally and placed one third of the radius above the dial centre.
void TMeter::PaintCaption(TCanvas* C) const {
  C->Font()->Assign(FFontCaption.get());
  C->Brush()->SetStyle(bsClear);
  C->TextOut(FMeterCenterX - C->TextWidth(FCaption) / 2,
             FMeterCenterY - Rnd(FMeterRadius / 3.0) - C->TextHeight(FCaption) / 2, FCaption);
}

// The handler can set the flag to replace both needles. Otherwise the secondary needle draws first
// so the primary lies on top.
void TMeter::PaintNeedles(TCanvas* C) {
  bool needleDrawn = false;
  if (OnBeforeDrawNeedle) OnBeforeDrawNeedle(this, C, needleDrawn);
  if (needleDrawn) return;
  if (FNeedle2Layout->Visible()) DrawNeedle(C, FNeedle2Layout.get(), FValue2);
  DrawNeedle(C, FNeedleLayout.get(), FValue);
}

// The four rim rectangles in the cover colour hide anything drawn outside the dial window, such as
// needle tails.
void TMeter::PaintCover(TCanvas* C) const {
  const int32_t W = Width(), H = Height();
  C->Brush()->SetStyle(bsSolid);
  PenAndBrush(C, FColorCover);
  C->Rectangle(0, 0, FSRim - 1, H);
  C->Rectangle(0, 0, W, FTRim);
  C->Rectangle(W - FSRim, 0, W, H);
  C->Rectangle(0, H - FBRim, W, H);
}

// The white bottom-right and gray top-left edges give the window a sunken look. The drawn hubs use
// the pen and brush left in the cover colour by PaintCover, which runs just before.
void TMeter::PaintWindowEdgeAndAnchor(TCanvas* C) const {
  const int32_t W = Width(), H = Height(), cx = FMeterCenterX, cy = FMeterCenterY;
  const int32_t S = FAnchorSize;
  auto windowEdge = [&] {
    Line(C, clWhite, {{FSRim - 1, H - FBRim}, {W - FSRim, H - FBRim}, {W - FSRim, FTRim}});
    Line(C, 0x808080, {{W - FSRim, FTRim}, {FSRim - 1, FTRim}, {FSRim - 1, H - FBRim}});
  };
  if (!FAnchorCovered) {
    windowEdge();
  } else if (!FAnchorImage.empty()) {
    windowEdge();
    const int32_t pw = AuxACBmp->Width(), ph = AuxACBmp->Height();
    const int32_t x = cx - pw / 2, y = cy - ph / 2;
    // The mask ANDed first clears where the picture has colour; the picture ORed second fills
    // those pixels; the copy mode is then restored.
    C->SetCopyMode(SRCAND);
    C->Draw(x, y, AuxACMaskBmp.get());
    C->SetCopyMode(SRCPAINT);
    C->Draw(x, y, AuxACBmp.get());
    C->SetCopyMode(SRCCOPY);
  } else if (FMeterLayout == mlCirc270 || FMeterLayout == mlCirc300 || FMeterLayout == mlCirc360) {
    C->Ellipse(cx - S, cy - S, cx + S, cy + S);
    windowEdge();
    C->Pen()->SetColor(clWhite);
    C->Arc(cx - S, cy - S, cx + S, cy + S, cx + S, cy - S, cx - S, cy + S);
    C->Pen()->SetColor(0x808080);
    C->Arc(cx - S, cy - S, cx + S, cy + S, cx - S, cy + S, cx + S, cy - S);
  } else {
    // Straight-bottom layouts get a half-disc hub plus a post down to the bottom rim, and the
    // window edge is drawn around the post.
    C->Pie(cx - S, cy - S, cx + S, cy + S, W, cy, 0, cy);
    C->Rectangle(cx - S, cy, cx + S, H - FBRim);
    Line(C, 0x808080, {{cx + S - 1, cy}, {cx + S - 1, H - FBRim}});
    Line(C, clWhite, {{cx + S - 1, H - FBRim}, {W - FSRim, H - FBRim}, {W - FSRim, FTRim}});
    Line(C, 0x808080, {{W - FSRim, FTRim}, {FSRim - 1, FTRim}, {FSRim - 1, H - FBRim}});
    Line(C, clWhite, {{FSRim - 1, H - FBRim}, {cx - S, H - FBRim}, {cx - S, cy - 1}});
    C->Pen()->SetColor(clWhite);
    C->Arc(cx - S, cy - S, cx + S, cy + S, W, cy, 0, cy);
    C->Pen()->SetColor(0x808080);
    C->Arc(cx - S, cy - S, cx + S, cy + S, cx + S, cy, cx + S, cy - S);
  }
}

// Each lamp is a 10-pixel square, 8 px in from the top and side rims. It shows the active colour
// while its flag is set by the last value setter.
void TMeter::PaintLimitLamps(TCanvas* C) const {
  const int32_t W = Width();
  C->Brush()->SetStyle(bsSolid);
  const int32_t T = FTRim;
  if (FLimWatchHighOn) {
    const int32_t X = W - FSRim;
    C->Pen()->SetColor(clBlack);
    C->Brush()->SetColor(FOFL ? FLimWatchActColor : FLimWatchPsvColor);
    C->Rectangle(X - 18, T + 18, X - 8, T + 8);
    Line(C, clWhite, {{X - 17, T + 17}, {X - 9, T + 17}, {X - 9, T + 8}});
    Line(C, 0xC0C0C0, {{X - 16, T + 16}, {X - 10, T + 16}, {X - 10, T + 9}});
    Line(C, 0x808080, {{X - 17, T + 16}, {X - 17, T + 9}, {X - 9, T + 9}});
  }
  if (FLimWatchLowOn) {
    const int32_t X = FSRim;
    C->Pen()->SetColor(clBlack);
    C->Brush()->SetColor(FUFL ? FLimWatchActColor : FLimWatchPsvColor);
    C->Rectangle(X + 8, T + 18, X + 18, T + 8);
    Line(C, clWhite, {{X + 9, T + 17}, {X + 17, T + 17}, {X + 17, T + 8}});
    Line(C, 0xC0C0C0, {{X + 10, T + 16}, {X + 16, T + 16}, {X + 16, T + 9}});
    Line(C, 0x808080, {{X + 9, T + 16}, {X + 9, T + 9}, {X + 17, T + 9}});
  }
}

void TMeter::PaintFrame(TCanvas* C) const {
  const int32_t W = Width(), H = Height();
  const TColor G = FColGrayLine, Wh = FColWhiteLine;
  // Lowered passes (gray, white) and raised (white, gray); embossed and engraved use the same
  // two-line swap.
  auto bevel = [&](TColor first, TColor second) {
    Line(C, first, {{0, H - 1}, {0, 0}, {W - 1, 0}});
    Line(C, second, {{W - 1, 0}, {W - 1, H - 1}, {0, H - 1}});
  };
  auto emboss = [&](TColor outer, TColor inner) {
    Line(C, outer, {{0, 0}, {W - 2, 0}, {W - 2, H - 2}, {0, H - 2}, {0, 0}});
    Line(C, inner, {{1, H - 3}, {1, 1}, {W - 2, 1}});
    Line(C, inner, {{1, H - 1}, {W - 1, H - 1}, {W - 1, 0}});
  };
  switch (FFrameStyle) {
    case fsNone:
      break;
    case fsSimple:
      Line(C, FColBlackLine, {{0, H - 1}, {0, 0}, {W - 1, 0}, {W - 1, H - 1}, {0, H - 1}});
      break;
    case fsLowered:
      bevel(G, Wh);
      break;
    case fsRaised:
      bevel(Wh, G);
      break;
    case fsEmbossed:
      emboss(Wh, G);
      break;
    case fsEngraved:
      emboss(G, Wh);
      break;
  }
}

}  // namespace Qel_meter
