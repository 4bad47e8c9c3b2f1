/*
 * Implements the two-state glyph button. LoadGlyphs fills the four picture bitmaps, either from
 * the user images or by having ExtractGlyphs cut a resource sheet into quadrants. Paint picks one
 * of them by the index 2*on + enabled. Clicks and SetOnOff change FOnOff. When a button turns on,
 * UpdateExclusive broadcasts CM_BUTTONPRESSED to the parent, and WndProc routes that message to
 * CMButtonPressed in the other buttons of the same group. Paint draws a picture bitmap and a
 * matching mask, with black marking opaque pixels, so transparent buttons can be combined with the
 * parent. The glyph size must be known before AdjustAutoCenter can centre.
 */
#include "qelcontrols/Qel_onoffbut/TOnOffBut.h"

#include "platform/plat_controls/resources.h"
#include "qelcontrols/internal/resources.h"
#include "qelcore/Qel_qelbase/Qel_qelbase_draw.h"

using namespace plat;
using namespace Qel_qelbase;

namespace Qel_onoffbut {

namespace {

// The glyph sheet of each style, by ordinal (oobsUser has none).
constexpr const char* SheetNames[] = {
    nullptr,   "CHECKBOX", "RADIOBUT", "SLIDETOPBOT", "SLIDELFTRGT", "COLSLIDETB", "COLSLIDELR", "LEDREDGREEN",
    "ARROWTR", "ARROWUD",  "ARROWLR",  "TRAFFICLGT",  "BEVELEDLED",  "SMILEYS",    "SMILEYRG",   "BULB",
    "BUTLAMP", "HDLEFT",   "HDRIGHT",  "USER1",       "USER2",       "USER3",      "USER4",      "USER5"};

constexpr const char* TextSample = "(8g]}\xC3\x9C\xC3\x84\xC2\xA7";  // "(8g]}ÜÄ§"

std::unique_ptr<TBitmap> NewBitmap(int32_t w, int32_t h) {
  auto b = std::make_unique<TBitmap>();
  b->SetSize(w, h);
  return b;
}

}  // namespace

TOnOffBut::TOnOffBut(TComponent* AOwner) : TGraphicControl(AOwner) {
  for (int i = 0; i < 4; ++i) {
    FButImg[i] = std::make_unique<TBitmap>();
    // The user images are white 20 x 20 squares with a black pen ready. Indexes 0 and 2, the
    // disabled ones, stay blank.
    FUserImg[i] = NewBitmap(20, 20);
    TCanvas* cv = FUserImg[i]->Canvas();
    cv->Pen()->SetColor(clWhite);
    cv->Brush()->SetColor(clWhite);
    cv->Rectangle(0, 0, 20, 20);
    cv->Pen()->SetColor(clBlack);
  }
  // Off and enabled: a cross; on and enabled: a circle.
  TCanvas* off = FUserImg[1]->Canvas();
  off->MoveTo(0, 0);
  off->LineTo(20, 20);
  off->MoveTo(0, 20);
  off->LineTo(20, 0);
  FUserImg[3]->Canvas()->Ellipse(5, 5, 15, 15);
  // The mask must exist before the first Paint, which resizes it.
  FMask = std::make_unique<TBitmap>();
  LoadGlyphs();
  SetBounds(Left(), Top(), 100, 50);
}

TOnOffBut::~TOnOffBut() = default;

void TOnOffBut::AssignTo(TPersistent* Dest) {
  if (auto* d = dynamic_cast<TOnOffBut*>(Dest)) {
    d->Assign(this);
    return;
  }
  TGraphicControl::AssignTo(Dest);
}

void TOnOffBut::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TOnOffBut*>(Source);
  if (s == nullptr) {
    TGraphicControl::Assign(Source);
    return;
  }
  // Self-assignment would make each bitmap Assign copy onto itself.
  if (s == this) return;
  FLeftSpace = s->FLeftSpace;
  FTopSpace = s->FTopSpace;
  FAutoCenter = s->FAutoCenter;
  FLeftText = s->FLeftText;
  FTopText = s->FTopText;
  FRightText = s->FRightText;
  FFrameStyle = s->FFrameStyle;
  FRTAlignment = s->FRTAlignment;
  FLTAlignment = s->FLTAlignment;
  FTTAlignment = s->FTTAlignment;
  FColorBakG = s->FColorBakG;
  FColBlackLine = s->FColBlackLine;
  FColGrayLine = s->FColGrayLine;
  FColWhiteLine = s->FColWhiteLine;
  FColorScheme = s->FColorScheme;
  FOnOff = s->FOnOff;
  // The bitmaps are copied into this button's own images, so the two buttons never share pictures.
  for (int i = 0; i < 4; ++i) {
    FButImg[i]->Assign(s->FButImg[i].get());
    FUserImg[i]->Assign(s->FUserImg[i].get());
  }
  FButStyle = s->FButStyle;
  FMouseAction = s->FMouseAction;
  FColorTxt = s->FColorTxt;
  FGlyphWidth = s->FGlyphWidth;
  FGlyphHeight = s->FGlyphHeight;
  FTransParent = s->FTransParent;
  FEnabled = s->FEnabled;
  // Invalidate rather than Redraw, since a transparent source setting may have arrived.
  Invalidate();
}

// ---- glyphs and placement ----

void TOnOffBut::LoadGlyphs() {
  if (FButStyle == oobsUser) {
    for (int i = 0; i < 4; ++i) FButImg[i]->Assign(FUserImg[i].get());
    // The glyph size comes from user image 0, so all four user images are expected to share its
    // size.
    FGlyphWidth = FUserImg[0]->Width();
    FGlyphHeight = FUserImg[0]->Height();
    return;
  }
  TBitmap sheet;
  // SheetNames[0] is never used, because oobsUser returned above. The sheet is local, and the
  // glyphs are copied out of it before it goes.
  LoadBitmapResource(&sheet, qelcontrols_internal::ResourceModule, SheetNames[FButStyle]);
  ExtractGlyphs(&sheet);
}

void TOnOffBut::ExtractGlyphs(TBitmap* Sheet) {
  // Each glyph is half the sheet; an odd 41-pixel sheet gives 20-pixel glyphs.
  FGlyphWidth = Sheet->Width() / 2;
  FGlyphHeight = Sheet->Height() / 2;
  const int32_t w = FGlyphWidth, h = FGlyphHeight;
  // Quadrant corners for the indexes 0 (off, disabled) to 3 (on, enabled).
  const TPoint corner[4] = {{w, h}, {w, 0}, {0, h}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    FButImg[i]->SetSize(w, h);
    TCanvas* cv = FButImg[i]->Canvas();
    cv->SetCopyMode(SRCCOPY);
    cv->CopyRect({0, 0, w, h}, Sheet->Canvas(), {corner[i].X, corner[i].Y, corner[i].X + w, corner[i].Y + h});
  }
}

void TOnOffBut::AdjustAutoCenter() {
  // A 100 x 50 control with a 40 x 20 glyph gives LeftSpace 30 and TopSpace 15. A glyph larger
  // than the control gives negative spaces, which Paint clips.
  FLeftSpace = (Width() - FGlyphWidth) / 2;
  FTopSpace = (Height() - FGlyphHeight) / 2;
}

void TOnOffBut::ProcessResize() {
  // No centring happens without a parent or with AutoCenter off.
  if (Parent() != nullptr && FAutoCenter) {
    AdjustAutoCenter();
    Redraw();
  }
}

void TOnOffBut::Resize() {
  ProcessResize();
  TGraphicControl::Resize();
}

void TOnOffBut::Redraw() {
  if (FTransParent)
    Invalidate();
  else
    Paint();
}

void TOnOffBut::SetButtonStyle(TOnOffButStyle Value) {
  if (Value == FButStyle) return;
  FButStyle = Value;
  // The glyph size may change with the style, so the glyphs load before centring, and the button
  // always invalidates.
  LoadGlyphs();
  if (FAutoCenter) AdjustAutoCenter();
  Invalidate();
}

void TOnOffBut::SetAutoCenter(bool Value) {
  if (Value == FAutoCenter) return;
  FAutoCenter = Value;
  if (Value) AdjustAutoCenter();
  Redraw();
}

void TOnOffBut::SetLeftSpace(int32_t Value) {
  if (Value < 0 || Value == FLeftSpace) return;
  // With AutoCenter on, Value is ignored and the centred position is recomputed.
  if (FAutoCenter)
    AdjustAutoCenter();
  else
    FLeftSpace = Value > Width() ? Width() : Value;
  Invalidate();
}

void TOnOffBut::SetTopSpace(int32_t Value) {
  if (Value < 0 || Value == FTopSpace) return;
  if (FAutoCenter)
    AdjustAutoCenter();
  else
    FTopSpace = Value > Height() ? Height() : Value;
  Invalidate();
}

// ---- plain settings ----

namespace {
template <class T>
bool Change(T& field, const T& value) {
  // It returns whether the field changed, so setters redraw only on real changes.
  if (field == value) return false;
  field = value;
  return true;
}
}  // namespace

void TOnOffBut::SetLeftText(const String& Value) {
  if (Change(FLeftText, Value)) Invalidate();
}
void TOnOffBut::SetTopText(const String& Value) {
  if (Change(FTopText, Value)) Invalidate();
}
void TOnOffBut::SetBottomText(const String& Value) {
  if (Change(FBottomText, Value)) Invalidate();
}
void TOnOffBut::SetRightText(const String& Value) {
  if (Change(FRightText, Value)) Invalidate();
}
void TOnOffBut::SetLeftTextAlignment(TAlignment Value) {
  if (Change(FLTAlignment, Value)) Invalidate();
}
void TOnOffBut::SetTopTextAlignment(TAlignment Value) {
  if (Change(FTTAlignment, Value)) Invalidate();
}
void TOnOffBut::SetBottomTextAlignment(TAlignment Value) {
  if (Change(FBTAlignment, Value)) Invalidate();
}
void TOnOffBut::SetRightTextAlignment(TAlignment Value) {
  if (Change(FRTAlignment, Value)) Invalidate();
}
void TOnOffBut::SetColorBackgnd(TColor Value) {
  if (Change(FColorBakG, Value)) Redraw();
}
void TOnOffBut::SetColorText(TColor Value) {
  if (Change(FColorTxt, Value)) Redraw();
}
void TOnOffBut::SetFrameStyle(TFrameStyle Value) {
  if (Change(FFrameStyle, Value)) Redraw();
}

void TOnOffBut::SetColorScheme(TColorScheme Value) {
  if (Value == FColorScheme) return;
  FColorScheme = Value;
  FColBlackLine = 0x000000;
  // csBWG uses fixed grey and white lines, and other schemes use the system's button shadow and
  // highlight.
  FColGrayLine = Value == csBWG ? 0x808080 : clBtnShadow;
  FColWhiteLine = Value == csBWG ? 0xFFFFFF : clBtnHighlight;
  Invalidate();
}

void TOnOffBut::SetTransparent(bool Value) {
  if (Change(FTransParent, Value)) Invalidate();
}

void TOnOffBut::SetEnabled(bool Value) {
  // It always stores the value and invalidates, even when nothing changed.
  FEnabled = Value;
  TGraphicControl::SetEnabled(Value);
  Invalidate();
}

void TOnOffBut::SetMode(TOOButMode Value) {
  FMode = Value;
  // Switching to speed mode turns the button off at once; no group message is sent.
  if (Value == oobmSpeedBut) FOnOff = false;
  Invalidate();
}

// ---- switching ----

void TOnOffBut::SetOnOff(bool Value) {
  if (Value == FOnOff) return;
  // In a group that forbids all-off, the button that is on cannot be switched off directly; only
  // another member turning on clears it.
  if (!Value && FGroupIndex != 0 && !FAllowAllOff) return;
  FOnOff = Value;
  Redraw();
  // The broadcast comes after this button is already on, so the receivers see both buttons on and
  // switch themselves off.
  if (FOnOff) UpdateExclusive();
}

void TOnOffBut::SetGroupIndex(int32_t Value) {
  if (Value == FGroupIndex) return;
  FGroupIndex = Value;
  // Joining a group announces this button's AllowAllOff, and its state if it is on, to the group.
  UpdateExclusive();
}

void TOnOffBut::SetAllowAllOff(bool Value) {
  if (Value == FAllowAllOff) return;
  FAllowAllOff = Value;
  UpdateExclusive();
}

void TOnOffBut::UpdateExclusive() {
  if (FGroupIndex == 0 || Parent() == nullptr) return;
  TMessage msg;
  msg.Msg = CM_BUTTONPRESSED;
  // The group travels in WParam and the sender in LParam, as a TControl pointer that the receivers
  // cast back.
  msg.WParam = static_cast<WPARAM>(FGroupIndex);
  msg.LParam = reinterpret_cast<LPARAM>(static_cast<TControl*>(this));
  Parent()->Broadcast(msg);
}

void TOnOffBut::CMButtonPressed(TMessage& Message) {
  auto* sender = dynamic_cast<TOnOffBut*>(reinterpret_cast<TControl*>(Message.LParam));
  // Messages from this button itself, from other control types or from other groups are ignored.
  if (sender == nullptr || sender == this || static_cast<WPARAM>(FGroupIndex) != Message.WParam) return;
  // A receiver turns off only when both it and the sender are on. A receiver that is off keeps its
  // state.
  if (FOnOff && sender->FOnOff) {
    FOnOff = false;
    Redraw();
  }
  // Every group member adopts the sender's AllowAllOff, so the setting spreads across the group.
  FAllowAllOff = sender->FAllowAllOff;
}

void TOnOffBut::WndProc(TMessage& Message) {
  if (Message.Msg == CM_BUTTONPRESSED) {
    // The message is handled here and not passed on to the base.
    CMButtonPressed(Message);
    return;
  }
  TGraphicControl::WndProc(Message);
}

bool TOnOffBut::Hits(TMouseButton Button, int32_t X, int32_t Y) const {
  if (Button != mbLeft || FMouseAction == oomaNone) return false;
  if (FMouseAction == oomaPlain) return true;
  // The test is strict on both sides: with LeftSpace 30 and a 40-pixel glyph, X from 31 to 69
  // hits.
  return FLeftSpace < X && X < FLeftSpace + FGlyphWidth && FTopSpace < Y && Y < FTopSpace + FGlyphHeight;
}

void TOnOffBut::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // The base runs first, so the mouse-down event fires even when the press misses.
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (!Hits(Button, X, Y)) return;
  // A grouped button that is on with all-off forbidden ignores clicks.
  if (FGroupIndex != 0 && FOnOff && !FAllowAllOff) return;
  FOnOff = !FOnOff;
  Redraw();
  if (FOnOff) UpdateExclusive();
}

void TOnOffBut::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (!Hits(Button, X, Y)) return;
  if (FMode == oobmSpeedBut) {
    FOnOff = false;
    Redraw();
  }
  // The base Click is called here because the class's own Click is empty, so the click fires only
  // when the release passes Hits.
  TGraphicControl::Click();
}

// ---- painting ----

void TOnOffBut::Paint() {
  if (!Visible()) return;
  TCanvas* cv = Canvas();
  cv->Font()->Assign(Font());
  // The caption height comes from a fixed sample text, so placement does not depend on the
  // caption's letters.
  const int32_t h = cv->TextHeight(TextSample);
  const int32_t W = Width(), H = Height();
  TBitmap bmp;
  bmp.SetSize(W, H);
  FMask->SetSize(W, H);
  TCanvas* mc = FMask->Canvas();
  TCanvas* bc = bmp.Canvas();
  mc->Font()->Assign(Font());
  // The mask starts white everywhere; black will mark the pixels the button covers.
  mc->Pen()->SetColor(clWhite);
  mc->Brush()->SetColor(clWhite);
  mc->Brush()->SetStyle(bsSolid);
  mc->Rectangle(0, 0, W, H);
  mc->Font()->SetColor(clBlack);
  bc->Font()->Assign(Font());
  // Black works as a transparent background because the final OR copy leaves the parent's pixels
  // unchanged under it.
  const TColor back = FTransParent ? clBlack : FColorBakG;
  bc->Pen()->SetColor(back);
  bc->Brush()->SetColor(back);
  bc->Brush()->SetStyle(bsSolid);
  bc->Rectangle(0, 0, W, H);

  const int32_t LS = FLeftSpace, TS = FTopSpace, GW = FGlyphWidth, GH = FGlyphHeight;
  auto caption = [&](const String& text, TAlignment al, int side) {
    if (text.empty()) return;
    const int32_t tw = bc->TextWidth(text);
    int32_t x = 0, y = 0;
    switch (side) {
      case 0:  // left
        // A right-justified left caption ends 3 pixels before LeftSpace; a centred one is centred
        // over the space left of the glyph.
        x = al == taLeftJustify ? 4 : al == taRightJustify ? LS - tw - 3 : (LS - tw) / 2;
        y = TS + (GH - h) / 2;
        break;
      case 1:  // right
        x = al == taLeftJustify    ? LS + GW + 4
            : al == taRightJustify ? W - tw - 4
                                   : (W - tw - LS - GW) / 2 + LS + GW + 1;
        y = TS + (GH - h) / 2;
        break;
      default:  // top (2), bottom (3)
        x = al == taLeftJustify ? 4 : al == taRightJustify ? W - tw - 4 : LS + (GW - tw) / 2;
        // The top caption sits 4 pixels above the glyph, and the bottom caption 4 pixels below it.
        y = side == 2 ? TS - h - 4 : TS + GH + 4;
        break;
    }
    if (FEnabled) {
      bc->Font()->SetColor(FColorTxt);
      bc->TextOut(x, y, text);
    } else {
      bc->Brush()->SetStyle(bsClear);
      bc->Font()->SetColor(0xFFFFFF);
      bc->TextOut(x + 1, y + 1, text);
      bc->Font()->SetColor(0x808080);
      bc->TextOut(x, y, text);
      bc->Brush()->SetStyle(bsSolid);
    }
    // Each caption is also written in black on the mask, so it stays opaque over the parent.
    mc->TextOut(x, y, text);
  };
  caption(FLeftText, FLTAlignment, 0);
  caption(FRightText, FRTAlignment, 1);
  caption(FTopText, FTTAlignment, 2);
  caption(FBottomText, FBTAlignment, 3);

  // This index picks the glyph: 3 when on and enabled, and 0 when off and disabled.
  TBitmap* glyph = FButImg[2 * (FOnOff ? 1 : 0) + (FEnabled ? 1 : 0)].get();
  const TRect gr{LS + 1, TS + 1, LS + 1 + glyph->Width(), TS + 1 + glyph->Height()};
  mc->Brush()->SetColor(clWhite);
  mc->FillRect(gr);
  bc->SetCopyMode(SRCCOPY);
  bc->Draw(gr.Left, gr.Top, glyph);
  // ColorToRGB turns a system colour such as the default clBtnFace into the RGB value SetPixels
  // writes.
  const TColor keyOut = FTransParent ? clBlack : ColorToRGB(FColorBakG);
  for (int32_t y = gr.Top; y < gr.Bottom; ++y)
    for (int32_t x = gr.Left; x < gr.Right; ++x) {
      // The glyph may reach past the control when spaces are large or negative, so out-of-range
      // pixels are skipped.
      if (x < 0 || y < 0 || x >= W || y >= H) continue;
      // Key-colour pixels take the background and stay white in the mask; every other glyph pixel
      // turns black in the mask.
      if (bc->Pixels(x, y) == GlyphKeyColor)
        bc->SetPixels(x, y, keyOut);
      else
        mc->SetPixels(x, y, clBlack);
    }
  DrawFrame(bc, FFrameStyle, 0, 0, W - 1, H - 1, 0xFFFFFF, 0xC0C0C0, 0x808080, 0x000000, 0x000000);
  // The frame is drawn all black on the mask, so it covers the parent too.
  DrawFrame(mc, FFrameStyle, 0, 0, W - 1, H - 1, 0, 0, 0, 0, 0);

  if (FTransParent) {
    // The AND clears the covered pixels to black and leaves the parent elsewhere. The OR then adds
    // the picture, whose background is black.
    cv->SetCopyMode(SRCAND);
    cv->Draw(0, 0, FMask.get());
    cv->SetCopyMode(SRCPAINT);
    cv->Draw(0, 0, &bmp);
    cv->SetCopyMode(SRCCOPY);
  } else {
    cv->SetCopyMode(SRCCOPY);
    cv->Draw(0, 0, &bmp);
  }
}

}  // namespace Qel_onoffbut
