// The dot-matrix display: bit fonts, painting, scrolling.
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "platform/plat_sysutils.h"
#include "qelcontrols/Qel_rasterlab.h"
#include "qelcontrols/internal/resources.h"
#include "qelcontrols/internal/timer_window.h"

using namespace plat;
using namespace Qel_qelbase;

namespace Qel_rasterlab {

namespace {

// The font table index of a character: characters above 255 show as a space.
int32_t Code(char32_t ch) { return ch > 255 ? 32 : static_cast<int32_t>(ch); }

// First and last dot column of a glyph; a glyph whose extents were never set (no dots
// when rendered) takes the space's.
void Span(const TRDCharMatrix& M, int32_t code, int32_t& first, int32_t& last) {
  // Reads the glyph's recorded dot extents. Only an unset glyph has first greater than last: a
  // blank glyph rendered by CreateBitFont keeps its starting left 31 and right 0. Such a glyph
  // then falls back to the space's extents.
  first = M.LeftMostBit[code];
  last = M.RightMostBit[code];
  if (first > last) {
    first = M.LeftMostBit[32];
    last = M.RightMostBit[32];
  }
}

// Encodes a font code from 0 to 255 as UTF-8 so that TextOut draws the intended character. Codes
// below 0x80 take one byte and the others take two; for example 0xE9 gives 0xC3 0xA9.
std::string Utf8Of(int32_t code) {
  std::string s;
  if (code < 0x80)
    s += static_cast<char>(code);
  else {
    s += static_cast<char>(0xC0 | (code >> 6));
    s += static_cast<char>(0x80 | (code & 0x3F));
  }
  return s;
}

}  // namespace

TRasterLab::TRasterLab(TComponent* AOwner)
    : TGraphicControl(AOwner), FTimer(std::make_unique<qelcontrols_internal::TTimerWindow>([this] { DoTimer(); })) {
  SetBounds(Left(), Top(), 400, 68);
  Font()->SetName("default");
  Font()->SetSize(8);
  FCMat = CreateBitFont(Font());
  // Until this line FReady is false, so FontChanged returns early instead of rebuilding the bit
  // font while the constructor is still setting the font up.
  FReady = true;
}

// The timer is destroyed first because its callback points back into this object.
TRasterLab::~TRasterLab() { FTimer.reset(); }

void TRasterLab::AssignTo(TPersistent* Dest) {
  if (auto* d = dynamic_cast<TRasterLab*>(Dest))
    d->Assign(this);
  else
    TGraphicControl::AssignTo(Dest);
}

void TRasterLab::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TRasterLab*>(Source);
  if (s == nullptr) {
    TGraphicControl::Assign(Source);
    return;
  }
  // Self-assignment returns without repainting.
  if (s == this) return;
  FFrameStyle = s->FFrameStyle;
  FLabText = s->FLabText;
  FColorLabBakG = s->FColorLabBakG;
  FColorDotOn = s->FColorDotOn;
  FColBlackLine = s->FColBlackLine;
  FColGrayLine = s->FColGrayLine;
  FColWhiteLine = s->FColWhiteLine;
  FColorScheme = s->FColorScheme;
  // Only the frame style, the text, the listed colours and the colour scheme are copied; dot
  // geometry, the font and the scroll settings stay as they were.
  Paint();
}

// ---- fonts ----

TRDCharMatrix TRasterLab::CreateBitFont(const TFont* AFont) {
  TRDCharMatrix M;
  // The font name is lower-cased in ASCII, so "Default" also selects the built-in resource font.
  std::string name = AFont ? AFont->Name() : "default";
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (name == "default") {
    using namespace qelcontrols_internal;
    const auto data = FindResource(ResourceModule, DotFontResource);
    M.FontWidth = 7;
    M.FontHeight = 12;
    // Each record holds the leftmost column, the rightmost column and then 12 row bytes. The loop
    // also stops at the end of the resource data, so a short resource leaves the remaining glyphs
    // unset.
    for (int32_t r = 0; r < DotFontRecords && static_cast<size_t>((r + 1) * DotFontRecordSize) <= data.size(); ++r) {
      const uint8_t* rec = data.data() + r * DotFontRecordSize;
      const int32_t code = DotFontFirstCode + r;
      M.LeftMostBit[code] = rec[0];
      M.RightMostBit[code] = rec[1];
      for (int32_t row = 0; row < 12; ++row) M.BitData[code][row] = rec[2 + row];
    }
    return M;
  }
  // Other fonts are rendered glyph by glyph into a bitmap. Every non-white pixel in the top-left
  // 32×32 area becomes a dot.
  TBitmap bmp(65, 65);
  TCanvas* c = bmp.Canvas();
  c->Font()->Assign(const_cast<TFont*>(AFont));
  // Each pixel must be a dot or not: no smoothed edges.
  c->Font()->SetQuality(fqNonAntialiased);
  c->Font()->SetOrientation(0);
  for (int32_t code = 32; code <= 255; ++code) {
    c->Brush()->SetStyle(bsSolid);
    c->Pen()->SetColor(clWhite);
    c->Brush()->SetColor(clWhite);
    // The rectangle is larger than the bitmap, so it wipes out the previous glyph completely.
    c->Rectangle(0, 0, 100, 100);
    c->Pen()->SetColor(clBlack);
    c->TextOut(0, 0, Utf8Of(code));
    // The extents start inverted, so a glyph with no dots keeps left > right; Span later reads
    // that as unset.
    int32_t left = 31, right = 0;
    for (int32_t y = 0; y < 32; ++y) {
      const uint32_t* line = bmp.ScanLine(y);
      uint32_t word = 0;
      for (int32_t x = 0; x < 32; ++x)
        if ((line[x] & 0xFFFFFF) != 0xFFFFFF) {
          word |= uint32_t{1} << x;
          left = std::min(left, x);
          right = std::max(right, x);
        }
      M.BitData[code][y] = word;
      // FontHeight grows to one past the lowest dotted row of any glyph.
      if (word != 0) M.FontHeight = std::max(M.FontHeight, y + 1);
    }
    M.LeftMostBit[code] = static_cast<uint8_t>(left);
    M.RightMostBit[code] = static_cast<uint8_t>(right);
    // FontWidth becomes the widest dot span of any glyph.
    M.FontWidth = std::max(M.FontWidth, right - left + 1);
  }
  M.LeftMostBit[32] = 0;
  // The space is given half the font width; for example FontWidth 7 gives columns 0..3, which is
  // four dots.
  M.RightMostBit[32] = static_cast<uint8_t>(M.FontWidth / 2);
  return M;
}

void TRasterLab::SetCharMatrix(const TRDCharMatrix& Value) {
  FCMat = Value;
  Paint();
}

void TRasterLab::FontChanged() {
  TGraphicControl::FontChanged();
  // This guard skips the rebuild while the constructor is still running.
  if (!FReady) return;
  FCMat = CreateBitFont(Font());
  if (FAutoHeight) AdjustAutoHeight();
  if (FAutoCenter) AdjustAutoCenter();
  Paint();
}

int32_t TRasterLab::CalcTextBitLength(const std::string& Text) const {
  const int32_t pitch = Pitch();
  int32_t w = 0;
  for (char32_t ch : plat::DecodeUtf8(Text)) {
    int32_t first, last;
    Span(FCMat, Code(ch), first, last);
    // These widths match PaintString's advance. In proportional mode a glyph spanning columns 1..5
    // at pitch 3 takes (5-1+2)*3 = 18 pixels, one blank column included.
    w += FProportional ? (last - first + 2) * pitch : (FCMat.FontWidth + 1) * pitch;
  }
  return w;
}

// ---- fitting ----

int32_t TRasterLab::FrameAllowance() const {
  // Returns the number of pixels that AdjustAutoHeight and AdjustAutoCenter reserve for the frame.
  switch (FFrameStyle) {
    case fsNone:
      return 0;
    case fsEmbossed:
    case fsEngraved:
      return 2;
    default:
      return 1;
  }
}

// For example, fsSimple with pitch 3 and FontHeight 12 gives a height of 1 + 36 = 37.
void TRasterLab::AdjustAutoHeight() { SetHeight(FrameAllowance() + Pitch() * FCMat.FontHeight); }

// For example, width 400, a text length of 180 and fsNone give FXPos = 110 + 0 + 1 = 111.
void TRasterLab::AdjustAutoCenter() { FXPos = (Width() - CalcTextBitLength(FLabText)) / 2 + FrameAllowance() + 1; }

// ---- properties ----

void TRasterLab::SetText(const std::string& Value) {
  if (Value == FLabText) return;
  FLabText = Value;
  if (FAutoCenter) AdjustAutoCenter();
  Paint();
}

// Each generated setter skips the repaint when the value is unchanged.
#define QEL_RL_SETTER(Setter, Field, Type) \
  void TRasterLab::Setter(Type Value) {    \
    if (Value == Field) return;            \
    Field = Value;                         \
    Paint();                               \
  }
QEL_RL_SETTER(SetColorDotOn, FColorDotOn, TColor)
QEL_RL_SETTER(SetColorDotOff, FColorDotOff, TColor)
QEL_RL_SETTER(SetColorLabBakG, FColorLabBakG, TColor)
QEL_RL_SETTER(SetFrameStyle, FFrameStyle, TFrameStyle)
QEL_RL_SETTER(SetCharBlockMode, FCharBlockMode, TRDBlockMode)
QEL_RL_SETTER(SetProportional, FProportional, bool)
QEL_RL_SETTER(SetPosX, FXPos, int32_t)
QEL_RL_SETTER(SetPosY, FYPos, int32_t)
#undef QEL_RL_SETTER

void TRasterLab::SetColorScheme(TColorScheme Value) {
  if (Value == FColorScheme) return;
  FColorScheme = Value;
  // The csBWG scheme uses fixed gray and white lines; other schemes use the system button colours.
  FColGrayLine = Value == csBWG ? TColor(0x808080) : clBtnShadow;
  FColWhiteLine = Value == csBWG ? TColor(0xFFFFFF) : clBtnHighlight;
  Paint();
}

void TRasterLab::SetDotSize(int32_t Value) {
  // The value is clamped before the equality test, so an out-of-range value that clamps to the
  // current size changes nothing.
  Value = std::clamp(Value, 1, 32);
  if (Value == FDotSize) return;
  FDotSize = Value;
  if (FAutoHeight) AdjustAutoHeight();
  if (FAutoCenter) AdjustAutoCenter();
  Paint();
}

void TRasterLab::SetDotSpacing(int32_t Value) {
  Value = std::clamp(Value, 0, 3);
  if (Value == FDotSpacing) return;
  FDotSpacing = Value;
  if (FAutoHeight) AdjustAutoHeight();
  if (FAutoCenter) AdjustAutoCenter();
  Paint();
}

void TRasterLab::SetAutoHeight(bool Value) {
  if (Value == FAutoHeight) return;
  FAutoHeight = Value;
  if (Value) AdjustAutoHeight();
  Paint();
}

void TRasterLab::SetAutoCenter(bool Value) {
  if (Value == FAutoCenter) return;
  FAutoCenter = Value;
  if (Value)
    AdjustAutoCenter();
  else
    FXPos = 1;
  Paint();
}

void TRasterLab::SetScrollMode(TRDScrollMode Value) {
  FScrollMode = Value;
  // At design time the timer is left alone.
  if (!Designing()) {
    // The mode is not compared with the current one. Setting any scrolling mode therefore re-arms
    // the timer flag, which only ScrollTimerEvent clears, in the rdsmOff case.
    if (Value != rdsmOff) FScrTimerEnabled = true;
    UpdateTimer();
  }
  if (Value == rdsmOff) {
    FScrollPosX = 0;
    FScrollPosY = 0;
    Paint();
  }
}

void TRasterLab::SetScrollInterval(int32_t Value) {
  // The interval is never shorter than 10.
  Value = std::max(Value, 10);
  if (Value == FScrollIv) return;
  FScrollIv = Value;
  if (!Designing()) UpdateTimer();
}

void TRasterLab::SetScrollIncrement(int32_t Value) {
  // The direction comes from the scroll mode, so 0 becomes 1 and negative steps are stored as
  // their magnitude.
  if (Value == 0) Value = 1;
  if (Value == FScrollInc) return;
  FScrollInc = Value < 0 ? -Value : Value;
  if (!Designing()) UpdateTimer();
}

void TRasterLab::SetScrollLoop(bool Value) {
  FScrollLoop = Value;
  Paint();
}

void TRasterLab::SetOnScrollTimer(TNotifyEvent Value) {
  FOnScrollTimer = std::move(Value);
  if (!Designing()) UpdateTimer();
}

void TRasterLab::MouseMove(TShiftState Shift, int32_t X, int32_t Y) { TGraphicControl::MouseMove(Shift, X, Y); }

// ---- timer and scrolling ----

void TRasterLab::UpdateTimer() {
  // The timer is stopped first, so a changed interval or mode restarts it with the new settings.
  FTimer->Stop();
  if (FScrollIv > 0 && FScrollMode != rdsmOff && FScrTimerEnabled)
    FTimer->Start<EQELRasterLabError>(static_cast<Cardinal>(FScrollIv), this);
}

void TRasterLab::DoTimer() {
  // The built-in scroll step runs before the user handler, so the handler sees the new offsets.
  ScrollTimerEvent();
  if (FOnScrollTimer) FOnScrollTimer(this);
}

void TRasterLab::DoScrLoopRestart() {
  if (OnScrollLoopRestart) OnScrollLoopRestart(this);
}

void TRasterLab::ScrollTimerEvent() {
  // textH is the text's pixel height, used by the vertical loop tests.
  const int32_t textH = Pitch() * FCMat.FontHeight;
  switch (FScrollMode) {
    case rdsmOff:
      FScrTimerEnabled = false;
      FScrollPosX = 0;
      FScrollPosY = 0;
      break;
    case rdsmRight:
      FScrollPosX += FScrollInc;
      if (FScrollLoop && FScrollPosX > Width()) {
        // The restart puts the text one text length left of its home position. FTextBitLength is
        // the value from the last Paint.
        FScrollPosX = -FTextBitLength;
        DoScrLoopRestart();
      }
      break;
    case rdsmLeft:
      FScrollPosX -= FScrollInc;
      if (FScrollLoop && FXPos + FScrollPosX + FTextBitLength < 0) {
        // The restart makes the text begin at the right edge. For example, Width 400, FXPos 1 and
        // a length of 120 restart once the offset is below -121, and the new offset 399 puts the
        // text at x = 400.
        FScrollPosX = Width() - FXPos;
        DoScrLoopRestart();
      }
      break;
    case rdsmDown:
      FScrollPosY += FScrollInc;
      if (FScrollLoop && FYPos + FScrollPosY > Height()) {
        // The restart places the top of the text one text height above the top edge.
        FScrollPosY = -FYPos - textH;
        DoScrLoopRestart();
      }
      break;
    case rdsmUp:
      FScrollPosY -= FScrollInc;
      if (FScrollLoop && FYPos + FScrollPosY + textH < 0) {
        // The restart places the top of the text at the bottom edge.
        FScrollPosY = Height() - FYPos;
        DoScrLoopRestart();
      }
      break;
  }
  Paint();
}

// ---- painting ----

int32_t TRasterLab::PaintChar(TCanvas* Canvas, const TRDCharMatrix& CMat, int32_t X, int32_t Y, char32_t Ch,
                              int32_t DotSize, int32_t DotSpacing, TColor ColorOn, TColor, TColor, bool FixedWidth) {
  const int32_t pitch = DotSize + DotSpacing;
  const int32_t code = Code(Ch);
  // A fixed-width glyph is drawn over columns 0..FontWidth-1; a proportional glyph only over its
  // own dot span.
  int32_t first = 0, last = CMat.FontWidth - 1;
  if (!FixedWidth) Span(CMat, code, first, last);
  // Row words have 32 bits, so column 31 is the last one that can be drawn.
  last = std::min(last, 31);
  Canvas->Pen()->SetColor(ColorOn);
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->Brush()->SetColor(ColorOn);
  const int32_t rows = std::min(CMat.FontHeight, 32);
  for (int32_t r = 0; r < rows; ++r) {
    const uint32_t word = CMat.BitData[code][r];
    if (word == 0) continue;
    for (int32_t c = std::max(first, 0); c <= last; ++c) {
      if (((word >> c) & 1u) == 0) continue;
      // Columns are counted from first, so proportional glyphs are drawn without their left
      // margin.
      const int32_t x = X + (c - first) * pitch, y = Y + r * pitch;
      if (DotSize == 1)
        Canvas->SetPixels(x, y, ColorOn);
      else
        Canvas->Rectangle(x, y, x + DotSize, y + DotSize);
    }
  }
  // Returns the drawn width in pixels, which PaintString uses to advance in proportional mode.
  return (last - first + 1) * pitch;
}

void TRasterLab::PaintString(TCanvas* Canvas, const TRDCharMatrix& CMat, int32_t X, int32_t Y, const std::string& Text,
                             int32_t DotSize, int32_t DotSpacing, TColor ColorOn, TColor ColorOff, TColor ColorBakG,
                             TRDBlockMode BlockMode, bool Proportional, int32_t& BitLength) {
  const int32_t pitch = DotSize + DotSpacing;
  int32_t x = X;
  // In rdbmOn mode the lambda paints a background strip, one pitch wide and the full control
  // height, just left of the current position. This happens before the first character and after
  // each one.
  auto strip = [&] {
    if (BlockMode != rdbmOn) return;
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Pen()->SetColor(ColorBakG);
    Canvas->Brush()->SetColor(ColorBakG);
    Canvas->Rectangle(x - pitch, 0, x - 1, Height());
  };
  strip();
  for (char32_t ch : plat::DecodeUtf8(Text)) {
    const int32_t w =
        PaintChar(Canvas, CMat, x, Y, ch, DotSize, DotSpacing, ColorOn, ColorOff, ColorBakG, !Proportional);
    // The advance matches CalcTextBitLength: in proportional mode the glyph width plus one blank
    // column.
    x += Proportional ? w + pitch : (CMat.FontWidth + 1) * pitch;
    strip();
  }
  // For example, three fixed-width characters with FontWidth 7 at pitch 2 advance 48 pixels, so
  // BitLength is 49. Paint stores this value for the scroll loop tests.
  BitLength = x - X + 1;
}

void TRasterLab::Paint() {
  // Painting is skipped when the control is hidden, except at design time.
  if (!Visible() && !Designing()) return;
  const int32_t W = Width(), H = Height();
  if (W <= 0 || H <= 0) return;
  // Everything is drawn into an off-screen bitmap that is copied to the canvas in one Draw at the
  // end.
  TBitmap bmp(W, H);
  TCanvas* c = bmp.Canvas();
  c->Font()->Assign(Font());
  // 1. Fill.
  const TColor fill = FCharBlockMode == rdbmOff ? FColorLabBakG : FColorDotOff;
  c->Brush()->SetStyle(bsSolid);
  c->Pen()->SetColor(fill);
  c->Brush()->SetColor(fill);
  // With a frame the fill is inset by one pixel; the frame lines drawn later cover the border.
  if (FFrameStyle == fsNone)
    c->Rectangle(0, 0, W, H);
  else
    c->Rectangle(1, 1, W - 1, H - 1);
  // 2. Raster lines between the unlit dots.
  const int32_t p = Pitch();
  if (FCharBlockMode != rdbmOff) {
    c->Pen()->SetColor(FColorLabBakG);
    c->Brush()->SetColor(FColorLabBakG);
    // The grid phase follows the text position and the scroll offsets, so the unlit dots move with
    // the text.
    const int32_t oy = (FYPos + FScrollPosY) % p, ox = (FXPos + FScrollPosX) % p;
    for (int32_t b = 0; b <= H / p + 1; ++b)
      for (int32_t i = 1; i <= FDotSpacing; ++i) {
        // The FDotSpacing lines sit just before each pitch boundary. For example, with DotSize 3,
        // spacing 1 and oy 0, the lines fall at y = 3, 7, 11 and so on. The loops run one pitch
        // past the edge to cover the shifted partial cell.
        const int32_t y = oy + b * p + i - FDotSpacing - 1;
        c->MoveTo(0, y);
        c->LineTo(W, y);
      }
    for (int32_t b = 0; b <= W / p + 1; ++b)
      for (int32_t i = 1; i <= FDotSpacing; ++i) {
        const int32_t x = ox + b * p + i - FDotSpacing - 1;
        c->MoveTo(x, 0);
        c->LineTo(x, H);
      }
  }
  // 3. The text.
  PaintString(c, FCMat, FXPos + FScrollPosX, FYPos + FScrollPosY, FLabText, FDotSize, FDotSpacing, FColorDotOn,
              FColorDotOff, FColorLabBakG, FCharBlockMode, FProportional, FTextBitLength);
  // 4. The frame.
  auto line = [c](TColor col, std::initializer_list<TPoint> pts) {
    c->Pen()->SetColor(col);
    auto it = pts.begin();
    c->MoveTo(it->X, it->Y);
    for (++it; it != pts.end(); ++it) c->LineTo(it->X, it->Y);
  };
  switch (FFrameStyle) {
    case fsNone:
      break;
    case fsSimple:
      line(FColGrayLine, {{0, 0}, {W - 1, 0}, {W - 1, H - 1}, {0, H - 1}, {0, 0}});
      break;
    case fsLowered:
    case fsRaised: {
      const bool lowered = FFrameStyle == fsLowered;
      // A lowered frame is dark at the top-left and light at the bottom-right; a raised frame
      // swaps the two.
      line(lowered ? FColBlackLine : FColWhiteLine, {{1, H - 3}, {1, 1}, {W - 2, 1}});
      if (lowered)
        line(FColWhiteLine, {{2, H - 1}, {W - 1, H - 1}, {W - 1, 0}});
      else
        line(FColBlackLine, {{0, H - 1}, {W - 1, H - 1}, {W - 1, 0}});
      line(FColGrayLine, {{0, 0}, {W - 2, 0}, {W - 2, H - 2}, {0, H - 2}, {0, 0}});
      break;
    }
    case fsEmbossed:
    case fsEngraved: {
      // Embossed and engraved both draw two rectangles offset by one pixel, with the gray and
      // white colours swapped between the styles.
      const TColor first = FFrameStyle == fsEmbossed ? FColGrayLine : FColWhiteLine;
      const TColor second = FFrameStyle == fsEmbossed ? FColWhiteLine : FColGrayLine;
      line(first, {{1, 1}, {W - 1, 1}, {W - 1, H - 1}, {1, H - 1}, {1, 1}});
      line(second, {{0, 0}, {W - 2, 0}, {W - 2, H - 2}, {0, H - 2}, {0, 0}});
      break;
    }
  }
  // The finished image reaches the control's canvas in a single copy.
  Canvas()->Draw(0, 0, &bmp);
}

}  // namespace Qel_rasterlab
