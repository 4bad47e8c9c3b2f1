/*
 * Renders TGradFill. DrawGradient paints the colour bands, the optional grid lines and the frame
 * into any bitmap, and Paint uses it on a bitmap the size of the control before copying that to
 * the screen. Each setter stores its value and calls Invalidate, so the picture is rebuilt on the
 * next paint. The three colour setters keep the effective first and last colours in step with the
 * unflipped originals.
 */
#include "qelcontrols/Qel_gradfl/TGradFill.h"

#include <cstdlib>

#include "qelcore/Qel_qelbase/Qel_qelbase_draw.h"

using namespace plat;
using namespace Qel_qelbase;

namespace Qel_gradfl {

namespace {

// a * b / c rounded to the nearest integer, halves away from zero.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  // A zero divisor yields -1 instead of dividing; DrawGradient only divides by n or half when they
  // are at least 1.
  if (c == 0) return -1;
  // The product is taken in 64 bits, so a * b cannot overflow before the division.
  const int64_t p = static_cast<int64_t>(a) * b;
  // Rounds the magnitudes to nearest: 1 * 121 / 16 gives (242 + 16) / 32 = 8, where the exact
  // quotient is 7.5625.
  const int64_t q = (std::llabs(p) * 2 + std::llabs(c)) / (2 * std::llabs(static_cast<int64_t>(c)));
  return static_cast<int32_t>((p < 0) != (c < 0) ? -q : q);
}

}  // namespace

TGradFill::TGradFill(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(Left(), Top(), 121, 121); }

void TGradFill::SetNrColors(int32_t Value) {
  // For example, 0 becomes 1 and 300 becomes 255.
  FNrColors = Value < 1 ? 1 : (Value > 255 ? 255 : Value);
  Invalidate();
}

void TGradFill::SetFillType(TGradType Value) {
  if (Value != FGradType) FGradType = Value;
  Invalidate();
}

void TGradFill::SetColorFirst(TColor Value) {
  FColorFirst = Value;
  (FColorsFlipped ? FColLastOrg : FColFirstOrg) = Value;
  Invalidate();
}

void TGradFill::SetColorLast(TColor Value) {
  FColorLast = Value;
  (FColorsFlipped ? FColFirstOrg : FColLastOrg) = Value;
  Invalidate();
}

void TGradFill::SetColorFlipped(bool Value) {
  FColorsFlipped = Value;
  // The colours are rebuilt from the originals, so setting the same value twice does not swap them
  // again.
  FColorFirst = Value ? FColLastOrg : FColFirstOrg;
  FColorLast = Value ? FColFirstOrg : FColLastOrg;
  Invalidate();
}

void TGradFill::SetFrameStyle(TFrameStyle Value) {
  FFrameStyle = Value;
  Invalidate();
}

void TGradFill::SetGridMode(TGridMode Value) {
  FGridMode = Value;
  Invalidate();
}

void TGradFill::SetGridColor(TColor Value) {
  FGridColor = Value;
  Invalidate();
}

void TGradFill::DrawGradient(TBitmap* Bitmap) {
  if (Bitmap == nullptr) return;
  TCanvas* cv = Bitmap->Canvas();
  const TColor first = ColorToRGB(FColorFirst);
  const TColor last = ColorToRGB(FColorLast);
  const int32_t f[3] = {GetRValue(first), GetGValue(first), GetBValue(first)};
  const int32_t d[3] = {GetRValue(last) - f[0], GetGValue(last) - f[1], GetBValue(last) - f[2]};
  const int32_t n = FNrColors;
  const int32_t w = Bitmap->Width();
  const int32_t h = Bitmap->Height();
  const bool horiz = FGradType == gtHoriz || FGradType == gtMidBandHoriz;
  const bool midBand = FGradType == gtMidBandHoriz || FGradType == gtMidBandVert;
  // With n = 16, half is 8; with n = 1, it is 0, and both branches below are skipped, leaving the
  // first colour.
  const int32_t half = n / 2;
  cv->Brush()->SetStyle(bsSolid);
  for (int32_t b = 0; b < n; ++b) {
    int32_t c[3] = {f[0], f[1], f[2]};
    if (midBand && half > 0) {
      // With n = 16 and half = 8, bands 0 to 8 get k = 0 to 8, band 9 gets 6 and band 15 gets 0.
      // Band 8 reaches the full difference, the last colour.
      const int32_t k = b <= half ? b : n - b - 1;
      for (int i = 0; i < 3; ++i) c[i] = f[i] + MulDiv(k, d[i], half);
    } else if (!midBand && n >= 2) {
      // Because b < n, the offset never reaches d: with n = 16, band 15 gets 15/16 of the
      // difference.
      for (int i = 0; i < 3; ++i) c[i] = f[i] + MulDiv(b, d[i], n);
    }
    cv->Brush()->SetColor(RGB(static_cast<Byte>(c[0]), static_cast<Byte>(c[1]), static_cast<Byte>(c[2])));
    // Neighbouring bands take their edges from the same MulDiv, so they meet without gaps: h =
    // 121, n = 16 puts band 1 at rows 8 to 15.
    if (horiz)
      cv->FillRect({0, MulDiv(b, h, n), w, MulDiv(b + 1, h, n)});
    else
      cv->FillRect({MulDiv(b, w, n), 0, MulDiv(b + 1, w, n), h});
  }
  if (FGridMode != gmNone) {
    cv->Pen()->SetColor(FGridColor);
    cv->Pen()->SetStyle(psSolid);
    cv->Pen()->SetWidth(1);
    // Lines run for b = 1 to n - 1 only, so none is drawn on the outer edges.
    for (int32_t b = 1; b < n; ++b) {
      if (FGridMode == gmHoriz || FGridMode == gmBoth) {
        cv->MoveTo(0, MulDiv(b, h, n));
        cv->LineTo(w, MulDiv(b, h, n));
      }
      if (FGridMode == gmVert || FGridMode == gmBoth) {
        cv->MoveTo(MulDiv(b, w, n), 0);
        cv->LineTo(MulDiv(b, w, n), h);
      }
    }
  }
  // The frame is drawn last, so it covers the band and grid ends at the border.
  DrawFrame(cv, FFrameStyle, 0, 0, w - 1, h - 1, 0xFFFFFF, 0xC0C0C0, 0x808080, 0x000000, 0x000000);
}

void TGradFill::Paint() {
  TBitmap bmp;
  bmp.SetSize(Width(), Height());
  DrawGradient(&bmp);
  Canvas()->Draw(0, 0, &bmp);
  if (OnPaint) OnPaint(this);
}

}  // namespace Qel_gradfl
