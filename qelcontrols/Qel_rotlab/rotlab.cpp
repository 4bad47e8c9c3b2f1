// The rotated label.
#include <cmath>
#include <numbers>

#include "platform/plat_math.h"
#include "qelcontrols/Qel_rotlab.h"

using namespace plat;
using namespace Qel_qelbase;

namespace Qel_rotlab {

TRotLab::TRotLab(TComponent* AOwner) : TCustomLabel(AOwner) {
  // The transparency flag starts set without reaching the label's own (see Transparent).
  TControl::SetColor(clBtnFace);
  Font()->SetName("Arial");
  Font()->SetSize(11);
  // FReady is still false here, so the resize this causes does not re-centre, and PosX and PosY
  // stay 10, 10 until a later resize.
  SetBounds(Left(), Top(), 200, 200);
  FReady = true;
}

void TRotLab::AssignTo(TPersistent* Dest) {
  if (auto* d = dynamic_cast<TRotLab*>(Dest))
    d->Assign(this);
  else
    TCustomLabel::AssignTo(Dest);
}

void TRotLab::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TRotLab*>(Source);
  if (s == nullptr) {
    TCustomLabel::Assign(Source);
    return;
  }
  // Only these six fields are copied; caption, font, alignment, colour and transparency keep their
  // current values.
  FAutoCenter = s->FAutoCenter;
  FFrameStyle = s->FFrameStyle;
  FTextAngle = s->FTextAngle;
  FTextPosX = s->FTextPosX;
  FTextPosY = s->FTextPosY;
  FAntiAlias = s->FAntiAlias;
  Invalidate();
}

void TRotLab::Repaint() {
  // A transparent label is only invalidated, leaving the redraw to the next paint cycle; an opaque
  // one is painted at once.
  if (FTransparent)
    Invalidate();
  else
    Paint();
}

void TRotLab::SetTextAngle(int32_t Value) {
  if (Value == FTextAngle) return;
  FTextAngle = Value;
  Repaint();
}

void TRotLab::SetPosX(int32_t Value) {
  if (Value == FTextPosX) return;
  // With AutoCenter on, the given value is not stored: both coordinates go to the centre, so a 200
  // x 200 label gets 100, 100.
  if (FAutoCenter)
    AdjustAutoCenter();
  else
    FTextPosX = Value;
  Repaint();
}

void TRotLab::SetPosY(int32_t Value) {
  if (Value == FTextPosY) return;
  if (FAutoCenter)
    AdjustAutoCenter();
  else
    FTextPosY = Value;
  Repaint();
}

void TRotLab::SetAutoCenter(bool Value) {
  if (Value == FAutoCenter) return;
  FAutoCenter = Value;
  // Turning AutoCenter off keeps the last centred point.
  if (Value) AdjustAutoCenter();
  Repaint();
}

void TRotLab::SetAntiAlias(bool Value) {
  if (Value == FAntiAlias) return;
  FAntiAlias = Value;
  Repaint();
}

void TRotLab::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Repaint();
}

void TRotLab::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  TCustomLabel::SetTransparent(Value);
  Repaint();
}

void TRotLab::SetColor(TColor Value) {
  if (Value == FBgColor) return;
  FBgColor = Value;
  TControl::SetColor(Value);
  Repaint();
}

void TRotLab::SetFrameStyle(TFrameStyle Value) {
  if (Value == FFrameStyle) return;
  FFrameStyle = Value;
  Repaint();
}

void TRotLab::AdjustAutoCenter() {
  // Integer division: a width of 201 gives 100.
  FTextPosX = Width() / 2;
  FTextPosY = Height() / 2;
}

void TRotLab::ProcessResize(TObject*) {
  if (Parent() == nullptr || !FAutoCenter) return;
  AdjustAutoCenter();
  Repaint();
}

void TRotLab::Resize() {
  // The point is re-centred before the base handler runs.
  if (FReady) ProcessResize(this);
  TCustomLabel::Resize();
}

void TRotLab::DoDrawText(TRect& Rect, int32_t Flags) {
  (void)Rect;
  // A measuring call draws nothing and leaves Rect unchanged.
  if ((Flags & DT_CALCRECT) != 0) return;
  const std::string& text = Caption();
  TCanvas* c = Canvas();
  c->Font()->Assign(Font());
  // The orientation is given in tenths of a degree: 30 becomes 300.
  c->Font()->SetOrientation(FTextAngle * 10);
  c->Font()->SetQuality(FAntiAlias ? fqAntialiased : fqDefault);
  c->Brush()->SetStyle(bsClear);
  // Measured unrotated: the extents along the baseline and across it.
  const int32_t hw = c->TextWidth(text) / 2, hh = c->TextHeight(text) / 2;
  const double t = FTextAngle * std::numbers::pi / 180.0;
  const double s = std::sin(t), co = std::cos(t);
  // d is the distance along the baseline from the text start to the point: 0, half or all of the
  // width.
  const int32_t d = FAlignment == taLeftJustify ? 0 : (FAlignment == taCenter ? hw : 2 * hw);
  // TextOut places the start corner of the rotated text, so the code steps back d along the
  // baseline and hh across it; a text 80 x 20 centred at angle 0 starts at PosX - 40, PosY - 10,
  // and at 90 degrees at PosX - 10, PosY + 40.
  const int32_t x = FTextPosX + static_cast<int32_t>(Round(-d * co - hh * s));
  const int32_t y = FTextPosY + static_cast<int32_t>(Round(d * s - hh * co));
  if (Enabled()) {
    c->TextOut(x, y, text);
  } else {
    // The disabled look is a highlight copy one pixel down-right under a shadow copy; the font
    // colour is then restored.
    const TColor own = c->Font()->Color();
    c->Font()->SetColor(clBtnHighlight);
    c->TextOut(x + 1, y + 1, text);
    c->Font()->SetColor(clBtnShadow);
    c->TextOut(x, y, text);
    c->Font()->SetColor(own);
  }
}

void TRotLab::Paint() {
  if (!Visible()) return;
  TCustomLabel::Paint();
  // The frame is drawn after the text, over the outer pixels.
  DrawFrame(Canvas(), FFrameStyle, 0, 0, Width() - 1, Height() - 1, clWhite, 0xC0C0C0, 0x808080, clBlack, clBlack);
}

}  // namespace Qel_rotlab
