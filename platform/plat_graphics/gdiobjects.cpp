/*
 * Implements the writers of the pen, brush and font: each writer stores its value and then calls
 * Changed, which fires OnChange when a handler is set, so whoever listens to a tool hears of every
 * change. Assign copies the fields directly and fires OnChange once for the whole copy. The font
 * stores Height and derives Size from it and its PixelsPerInch through MulDiv. A new font takes
 * the screen's resolution and starts at 8 points.
 */
#include "platform/plat_graphics/gdiobjects.h"

#include <cmath>

#include "platform/plat_graphics/devices.h"

namespace plat {

namespace {

// Rounds a * b / c to the nearest integer, halves away from zero.
Integer MulDiv(Integer a, Integer b, Integer c) {
  if (c == 0) return -1;
  // The product is taken in long double so that large factors do not overflow before the division.
  // For example, MulDiv(8, 96, 72) is 768 / 72 = 10.67, which rounds to 11.
  long double v = static_cast<long double>(a) * b / c;
  return static_cast<Integer>(std::llround(v));
}

}  // namespace

void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

// ---- TPen ----

void TPen::SetColor(TColor Value) {
  FColor = Value;
  Changed();
}
void TPen::SetWidth(Integer Value) {
  FWidth = Value;
  Changed();
}
void TPen::SetStyle(TPenStyle Value) {
  FStyle = Value;
  Changed();
}
void TPen::SetMode(TPenMode Value) {
  FMode = Value;
  Changed();
}

void TPen::Assign(TPersistent* Source) {
  if (auto* pen = dynamic_cast<TPen*>(Source)) {
    FColor = pen->FColor;
    FWidth = pen->FWidth;
    FStyle = pen->FStyle;
    FMode = pen->FMode;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

// ---- TBrush ----

void TBrush::SetColor(TColor Value) {
  FColor = Value;
  if (FStyle == bsClear) FStyle = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle Value) {
  FStyle = Value;
  Changed();
}

void TBrush::Assign(TPersistent* Source) {
  if (auto* brush = dynamic_cast<TBrush*>(Source)) {
    FColor = brush->FColor;
    FStyle = brush->FStyle;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

// ---- TFont ----

TFont::TFont() {
  FPixelsPerInch = Screen()->PixelsPerInch();
  // At 96 pixels per inch this is -MulDiv(8, 96, 72) = -11, which is an 8-point character height.
  FHeight = -MulDiv(8, FPixelsPerInch, 72);
}

void TFont::SetName(const String& Value) {
  FName = Value;
  Changed();
}

// A height of -11 at 96 ppi gives -MulDiv(-11, 72, 96) = -(-8.25 rounded to -8) = 8 points.
Integer TFont::Size() const { return -MulDiv(FHeight, 72, FPixelsPerInch); }

void TFont::SetSize(Integer Value) { SetHeight(-MulDiv(Value, FPixelsPerInch, 72)); }

void TFont::SetHeight(Integer Value) {
  FHeight = Value;
  Changed();
}

void TFont::SetPixelsPerInch(Integer Value) {
  // Values of zero or less are ignored, and no OnChange fires because Height itself is unchanged.
  if (Value > 0) FPixelsPerInch = Value;
}

void TFont::SetColor(TColor Value) {
  FColor = Value;
  Changed();
}
void TFont::SetStyle(TFontStyles Value) {
  FStyle = Value;
  Changed();
}
void TFont::SetPitch(TFontPitch Value) {
  FPitch = Value;
  Changed();
}
void TFont::SetOrientation(Integer Value) {
  FOrientation = Value;
  Changed();
}
void TFont::SetQuality(TFontQuality Value) {
  FQuality = Value;
  Changed();
}

void TFont::Assign(TPersistent* Source) {
  if (auto* font = dynamic_cast<TFont*>(Source)) {
    FName = font->FName;
    FColor = font->FColor;
    FStyle = font->FStyle;
    FPitch = font->FPitch;
    FOrientation = font->FOrientation;
    FQuality = font->FQuality;
    // A source height of -11 at 96 ppi, copied into a font at 300 ppi, becomes -11 * 300 / 96 =
    // -34.4, which rounds to -34, so the point size stays about the same.
    FHeight = MulDiv(font->FHeight, FPixelsPerInch, font->FPixelsPerInch);
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

}  // namespace plat
