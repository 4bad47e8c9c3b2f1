// TNumIO2: the picture, composed on a bitmap of the control's size and copied in one step.
#include <algorithm>
#include <cmath>

#include "platform/plat_graphics.h"
#include "platform/plat_math.h"
#include "qelcontrols/Qel_numio/TNumIO2.h"

namespace Qel_numio {

using namespace Qel_qelbase;
using plat::TColor;

namespace {

// The colour as painted: system colours resolved, any other high byte dropped (the
// default warning colour carries one).
TColor Rgb(TColor C) {
  if ((static_cast<uint32_t>(C) >> 24) == 0xFF) return plat::ColorToRGB(C);
  return static_cast<TColor>(static_cast<uint32_t>(C) & 0xFFFFFFu);
}

// Later LineTo calls by the callers keep this pen colour.
void Line(plat::TCanvas* C, TColor Color, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  C->Pen()->SetColor(Rgb(Color));
  C->MoveTo(X1, Y1);
  C->LineTo(X2, Y2);
}

// A horizontal run of pixels from X1 to X2 inclusive.
void Run(plat::TCanvas* C, TColor Color, int32_t X1, int32_t X2, int32_t Y) { Line(C, Color, X1, Y, X2 + 1, Y); }

}  // namespace

// The frame of a box covering columns L..R-1 and rows T..B-1: the outline, then the inner
// top-left and the outer bottom-right lines of the style.
void TNumIO2::DrawBoxFrame(plat::TCanvas* C, TFrameStyle Style, TColor SimpleColor, int32_t L, int32_t T, int32_t R,
                           int32_t B) const {
  // fsNone draws nothing at all.
  if (Style == fsNone) return;
  // The outline defaults to gray; fsSimple swaps in the caller's colour and draws no bevel.
  TColor outline = FColGrayLine, inner = 0, outer = 0;
  bool bevel = true;
  switch (Style) {
    case fsSimple:
      outline = SimpleColor;
      bevel = false;
      break;
    case fsLowered:
      inner = FColBlackLine;
      outer = FColWhiteLine;
      break;
    case fsRaised:
      inner = FColWhiteLine;
      outer = FColBlackLine;
      break;
    case fsEmbossed:
      outline = FColWhiteLine;
      inner = outer = FColGrayLine;
      break;
    case fsEngraved:
      inner = outer = FColWhiteLine;
      break;
    case fsNone:
      break;
  }
  // The outline is one path from the bottom-left corner up, across, down and back.
  Line(C, outline, L, B - 1, L, T);
  C->LineTo(R - 1, T);
  C->LineTo(R - 1, B - 1);
  C->LineTo(L, B - 1);
  if (!bevel) return;
  // The inner line runs up the left edge and across the top, one pixel inside the outline.
  Line(C, inner, L + 1, B - 2, L + 1, T + 1);
  C->LineTo(R - 1, T + 1);
  // The outer line covers the bottom and right edges over the outline; ending at T - 1 includes
  // the top-right pixel, since LineTo leaves out its end point.
  Line(C, outer, L, B - 1, R - 1, B - 1);
  C->LineTo(R - 1, T - 1);
}

// Enabled labels sit on the solid outer background; disabled ones draw a white copy one pixel down
// and right, then gray on top with a clear brush so both show.
void TNumIO2::PaintLabel(plat::TCanvas* C, int32_t X, int32_t Y, const std::string& S) const {
  if (FEnabled) {
    C->Font()->SetColor(Rgb(FColorOutText));
    C->Brush()->SetColor(Rgb(FColorOutBG));
    C->Brush()->SetStyle(plat::bsSolid);
    C->TextOut(X, Y, S);
    return;
  }
  C->Brush()->SetStyle(plat::bsClear);
  C->Font()->SetColor(0xFFFFFF);
  C->TextOut(X + 1, Y + 1, S);
  C->Font()->SetColor(0x808080);
  C->TextOut(X, Y, S);
  C->Brush()->SetStyle(plat::bsSolid);
}

void TNumIO2::Paint() {
  // Nothing is drawn while painting is held back, before the window exists.
  if (FSuppressPaint) return;
  // Hidden controls are skipped, except at design time.
  if (!Visible() && !ComponentState().Contains(plat::csDesigning)) return;
  if (FAutoSize) {
    plat::TCanvas* m = FMeasure->Canvas();
    m->Font()->Assign(Font());
    // Auto-size fixes the height to the text height plus 6 before the size is read below.
    plat::TControl::SetHeight(m->TextHeight("E0") + 6);
  }
  const int32_t W = Width(), H = Height();
  if (W <= 0 || H <= 0) return;
  plat::TBitmap bmp(W, H);
  plat::TCanvas* c = bmp.Canvas();
  c->Font()->Assign(Font());
  const int32_t gs = GaugeStrip();
  // The row height comes from a fixed sample string, so it does not change with the value shown.
  const int32_t th = c->TextHeight("(8g]}\xC3\x9C\xC3\x84\xC2\xA7");
  // The text is centred vertically in the area above the gauge strip.
  const int32_t y = (H - gs - th) / 2;
  const int32_t bw = FButVisible ? FButWidth + FButSpace : 0;

  // Background.
  c->Pen()->SetColor(Rgb(FColorOutBG));
  c->Brush()->SetColor(Rgb(FColorOutBG));
  c->Brush()->SetStyle(plat::bsSolid);
  c->Rectangle(0, 0, W, H);

  // Left label.
  if (!FLeftText.empty()) {
    const int32_t w = c->TextWidth(FLeftText);
    const int32_t x = FLTAlignment == plat::taLeftJustify    ? 7
                      : FLTAlignment == plat::taRightJustify ? FLeftSpace - w - 5
                                                             : (FLeftSpace - w) / 2;
    PaintLabel(c, x, y, FLeftText);
  }

  // Spin buttons.
  if (FButVisible) {
    const int32_t x0 = FLeftSpace + FTextBoxWidth + FButSpace;
    // Each half is bh rows, divided by a gray line at row bh - 1.
    const int32_t bh = FButHeight / 2;
    const int32_t xr = x0 + FButWidth;  // the right edge column
    c->Pen()->SetColor(0x808080);
    c->Brush()->SetColor(Rgb(FButColor));
    c->Rectangle(x0, 0, xr + 1, 2 * bh - 1);
    Line(c, 0x808080, x0, bh - 1, xr, bh - 1);
    if (FBut3D) {
      Line(c, 0xFFFFFF, x0 + 1, bh - 2, x0 + 1, 1);
      c->LineTo(xr, 1);
      Line(c, 0xFFFFFF, x0 + 1, 2 * bh - 3, x0 + 1, bh);
      c->LineTo(xr, bh);
      Line(c, 0, x0, 2 * bh - 2, xr, 2 * bh - 2);
      c->LineTo(xr, -1);
    }
    const TColor arrow = FEnabled ? TColor(0) : TColor(0x808080);
    const int32_t xc = x0 + FButWidth / 2;
    const int32_t yu = (bh - 1) / 2, yd = bh + (bh - 2) / 2;
    for (int32_t i = 0; i < 3; ++i) {
      Run(c, arrow, xc - 1 - i, xc + i, yu - 1 + i);  // 2, 4, 6 pixels, pointing up
      // Six, four and two pixels, pointing down.
      Run(c, arrow, xc - 3 + i, xc + 2 - i, yd - 1 + i);
    }
  }

  // Right label.
  if (!FRightText.empty()) {
    const int32_t w = c->TextWidth(FRightText);
    // The right label is placed in the space right of the box and buttons.
    const int32_t x = FRTAlignment == plat::taLeftJustify ? FLeftSpace + bw + FTextBoxWidth + 7
                      : FRTAlignment == plat::taRightJustify
                          ? W - w - 6
                          : (W - (FLeftSpace + bw + FTextBoxWidth + w)) / 2 + FLeftSpace + bw + FTextBoxWidth + 1;
    PaintLabel(c, x, y, FRightText);
  }

  const double v = GetNioValue();

  // Gauge.
  if (FGaugeVisib) {
    const int32_t gx = FGaugeLeftMarg, gy = H - gs + FGaugeTopMarg;
    const int32_t gx2 = gx + FGaugeWidth, gy2 = gy + FGaugeHeight;
    c->Pen()->SetColor(Rgb(FGaugeFrameSt == fsNone ? FGaugeColorBg : FGaugeColorFrm));
    c->Brush()->SetColor(Rgb(FGaugeColorBg));
    c->Rectangle(gx, gy, gx2, gy2);
    // An empty range shows full, NaN shows empty and the rest is clamped; with range 0..50, value
    // 25 and width 100 the bar is 50 pixels.
    double f = FMaximum == FMinimum ? 1.0 : (v - FMinimum) / (FMaximum - FMinimum);
    f = std::isnan(f) ? 0.0 : std::clamp(f, 0.0, 1.0);
    const auto bar = static_cast<int32_t>(plat::Round(FGaugeWidth * f));
    c->Brush()->SetColor(FEnabled ? Rgb(FGaugeColor) : TColor(0x808080));
    c->FillRect({gx, gy, gx + bar, gy2});
    DrawBoxFrame(c, FGaugeFrameSt, FGaugeColorFrm, gx, gy, gx2, gy2);
  }

  // Text box.
  const bool oor = v < FMinimum || v > FMaximum;
  const TColor boxBG = !FEnabled ? TColor(0xC0C0C0) : oor ? Rgb(FColorWarnBG) : Rgb(FColorBoxBG);
  c->Brush()->SetColor(boxBG);
  c->Pen()->SetColor(FFrameStyle == fsNone ? boxBG : Rgb(FColGrayLine));
  // Bevelled styles end the box one row higher.
  const int32_t boxBottom = FFrameStyle == fsNone || FFrameStyle == fsSimple ? H - gs : H - gs - 1;
  c->Rectangle(FLeftSpace, 0, FLeftSpace + FTextBoxWidth + 2, boxBottom);
  DrawBoxFrame(c, FFrameStyle, FColGrayLine, FLeftSpace, 0, FLeftSpace + FTextBoxWidth + 2, boxBottom);

  // Text.
  const int32_t w = c->TextWidth(FInBuffer);
  c->Font()->SetColor(!FEnabled ? TColor(0x808080) : oor ? Rgb(FColorWarnTxt) : Rgb(FColorBoxText));
  c->Brush()->SetStyle(plat::bsClear);
  const int32_t tx = FAlignment == plat::taLeftJustify    ? FLeftSpace + 4
                     : FAlignment == plat::taRightJustify ? FLeftSpace + FTextBoxWidth - w - 2
                                                          : FLeftSpace + (FTextBoxWidth - w) / 2 + 2;
  // The text is clipped to the inside of the frame, so long text cannot spill over.
  c->TextRect({FLeftSpace + 3, 2, FLeftSpace + FTextBoxWidth - 1, H - gs - 3}, tx, y, FInBuffer);
  c->Brush()->SetStyle(plat::bsSolid);

  // Caret.
  const int32_t cw = c->TextWidth(FInBuffer.substr(0, static_cast<size_t>(FCaretPos)));
  const int32_t co = FAlignment == plat::taLeftJustify    ? cw + 3
                     : FAlignment == plat::taRightJustify ? FTextBoxWidth + cw - w - 3
                                                          : cw + (FTextBoxWidth - w) / 2 + 1;
  // The caret offset is relative to FLeftSpace and drawn only strictly inside the box and in the
  // visible blink phase.
  if (co > 0 && co < FTextBoxWidth && FCaretVisib) Line(c, 0, FLeftSpace + co, 3, FLeftSpace + co, H - gs - 3);

  // Selection, inverted.
  if (FSelBegin < FSelEnd && (Focused() || !FHideSel)) {
    const auto clampX = [this](int32_t x) { return std::clamp(x, FLeftSpace, FLeftSpace + FTextBoxWidth); };
    const plat::TRect r{clampX(CharPosToXCoords(FSelBegin)), 3, clampX(CharPosToXCoords(FSelEnd)), H - gs - 3};
    c->SetCopyMode(plat::cmNotSrcCopy);
    c->CopyRect(r, c, r);
    c->SetCopyMode(plat::cmSrcCopy);
  }

  // One copy to the screen shows the finished picture at once, with no partly drawn steps.
  Canvas()->SetCopyMode(plat::cmSrcCopy);
  Canvas()->CopyRect({0, 0, W, H}, c, {0, 0, W, H});
}

}  // namespace Qel_numio
