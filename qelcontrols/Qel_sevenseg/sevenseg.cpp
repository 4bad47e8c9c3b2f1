// The seven-segment display: segment bitmaps, glyph cache and painting.
#include <algorithm>
#include <vector>

#include "platform/plat_sysutils.h"
#include "qelcontrols/Qel_sevenseg.h"
#include "qelcontrols/internal/resources.h"

using namespace plat;
using namespace Qel_qelbase;

namespace Qel_sevenseg {

namespace {

struct TSlot {
  int32_t x, y;
};
// Top-left corners of slots 1 to 11 in the 312 x 432 digit image.
constexpr TSlot SegmentSlots[12] = {{0, 0},     {94, 0},   {37, 23},   {244, 23}, {57, 197},  {0, 220},
                                    {207, 220}, {20, 394}, {269, 394}, {57, 120}, {122, 121}, {150, 0}};
// For segment slots 1 to 7: 0 = SEGVERT, 1 = SEGHORZ.
constexpr int32_t SegmentKinds[8] = {0, 1, 0, 0, 1, 0, 0, 1};
// Lit slots of patterns 0 to 16 (0 ends a list).
constexpr int32_t DigitPatterns[17][7] = {
    {1, 2, 3, 5, 6, 7, 0}, {3, 6, 0, 0, 0, 0, 0}, {1, 3, 4, 5, 7, 0, 0}, {1, 3, 4, 6, 7, 0, 0}, {2, 3, 4, 6, 0, 0, 0},
    {1, 2, 4, 6, 7, 0, 0}, {1, 2, 4, 5, 6, 7, 0}, {1, 3, 6, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 6, 7, 0},
    {4, 0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6, 0}, {2, 4, 5, 6, 7, 0, 0}, {1, 2, 5, 7, 0, 0, 0}, {3, 4, 5, 6, 7, 0, 0},
    {1, 2, 4, 5, 7, 0, 0}, {1, 2, 4, 5, 0, 0, 0}};
// SegmentSlots coordinates are relative to this composing image, which every glyph is shrunk from.
constexpr int32_t DigW = 312, DigH = 432;

std::unique_ptr<TBitmap> LoadSegment(const char* Name) {
  auto bmp = std::make_unique<TBitmap>();
  LoadBitmapResource(bmp.get(), qelcontrols_internal::ResourceModule, Name);
  bmp->SetPixelFormat(pf32bit);
  return bmp;
}

}  // namespace

TSevenSeg::TSevenSeg(TComponent* AOwner)
    : TGraphicControl(AOwner),
      DigImg(std::make_unique<TBitmap>(DigW, DigH)),
      SegHorz(LoadSegment("SEGHORZ")),
      SegVert(LoadSegment("SEGVERT")),
      SegDot(LoadSegment("SEGDOT")),
      SegPlus(LoadSegment("SEGPLUS")),
      SegColon(LoadSegment("SEGCOLON")),
      SegDeg(LoadSegment("SEGDEG")),
      ImgCache(std::make_unique<TBitmap>()) {
  DigImg->SetPixelFormat(pf32bit);
  ImgCache->SetPixelFormat(pf32bit);
  // With the default margin 8, four digits and distance 2, glyphs are (216 - 16) / 4 - 2 = 48 wide
  // and 76 - 16 = 60 high.
  SetBounds(Left(), Top(), 216, 76);
  FWidth = Width();
  FHeight = Height();
  // FReady is set before the first build because CreateImageCache returns at once without it;
  // FWidth and FHeight hold the size of this build.
  FReady = true;
  CreateImageCache();
}

TSevenSeg::~TSevenSeg() = default;

void TSevenSeg::AssignTo(TPersistent* Dest) {
  if (auto* d = dynamic_cast<TSevenSeg*>(Dest))
    d->Assign(this);
  else
    TGraphicControl::AssignTo(Dest);
}

void TSevenSeg::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TSevenSeg*>(Source);
  if (s == nullptr) {
    TGraphicControl::Assign(Source);
    return;
  }
  // Assigning a display to itself does nothing.
  if (s == this) return;
  FColorBakG = s->FColorBakG;
  FColorTxt = s->FColorTxt;
  FNumDigits = s->FNumDigits;
  FCaption = s->FCaption;
  FFrameStyle = s->FFrameStyle;
  FColBlackLine = s->FColBlackLine;
  FColGrayLine = s->FColGrayLine;
  FColWhiteLine = s->FColWhiteLine;
  FColorScheme = s->FColorScheme;
  FMargin = s->FMargin;
  FInterDigDist = s->FInterDigDist;
  // Colours, digit count and spacing all shape the cache, so it is rebuilt before invalidating.
  CreateImageCache();
  Invalidate();
}

// ---- properties ----

void TSevenSeg::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  // The caption only selects glyphs already in the cache, so no rebuild is needed.
  Paint();
}

void TSevenSeg::SetNumDigits(int32_t Value) {
  // Values outside 1 to 32 are ignored; at least 1 keeps the division in GlyphWidth defined.
  if (Value == FNumDigits || Value < 1 || Value > 32) return;
  FNumDigits = Value;
  CreateImageCache();
  Paint();
}

void TSevenSeg::SetColorBackGnd(TColor Value) {
  if (Value == FColorBakG) return;
  FColorBakG = Value;
  CreateImageCache();
  Paint();
}

void TSevenSeg::SetColorText(TColor Value) {
  if (Value == FColorTxt) return;
  FColorTxt = Value;
  CreateImageCache();
  Paint();
}

void TSevenSeg::SetMargin(int32_t Value) {
  if (Value == FMargin) return;
  // The margin is capped at half the height minus one: height 76 allows at most 37, leaving a
  // glyph height of 2. The equality test above compares the uncapped value.
  FMargin = std::min(Value, Height() / 2 - 1);
  CreateImageCache();
  Paint();
}

void TSevenSeg::SetInterDigDist(int32_t Value) {
  // Only an upper cap applies.
  Value = std::min(Value, 255);
  if (Value == FInterDigDist) return;
  FInterDigDist = Value;
  CreateImageCache();
  Paint();
}

void TSevenSeg::SetFrameStyle(TFrameStyle Value) {
  if (Value == FFrameStyle) return;
  FFrameStyle = Value;
  // The frame style does not change the glyph cache, so invalidating is enough.
  Invalidate();
}

void TSevenSeg::SetColorScheme(TColorScheme Value) {
  if (Value == FColorScheme) return;
  FColorScheme = Value;
  // csBWG uses fixed grey and white; any other scheme takes the system button colours.
  FColGrayLine = Value == csBWG ? TColor(0x808080) : clBtnShadow;
  FColWhiteLine = Value == csBWG ? TColor(0xFFFFFF) : clBtnHighlight;
  Invalidate();
}

// ---- glyphs ----

void TSevenSeg::ColorizeSegments(TColor Color) {
  // This keeps the final flood fill in CreateDigit, which replaces the white around the segments,
  // from also reaching the segments.
  if (Color == 0xFFFFFF) Color = 0xFEFEFE;  // never the white of the working background
  auto fill = [Color](TBitmap* b, int32_t x, int32_t y) {
    TCanvas* c = b->Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color);
    const TColor here = c->Pixels(x, y);
    // The fill replaces the connected area of the colour found at the seed and is skipped when
    // that colour already matches.
    if (here != Color) c->FloodFill(x, y, here, fsSurface);
  };
  for (TBitmap* b : {SegVert.get(), SegHorz.get(), SegDot.get(), SegPlus.get()})
    fill(b, b->Width() / 2, b->Height() / 2);
  // The colon has two dots, each filled from its own seed 18 pixels in from opposite corners.
  fill(SegColon.get(), 18, SegColon->Height() - 18);
  fill(SegColon.get(), SegColon->Width() - 18, 18);
  fill(SegDeg.get(), 25, SegDeg->Height() / 2);
  FColorized = Color;
}

void TSevenSeg::CreateDigit(char32_t ch, bool dot) {
  TCanvas* c = DigImg->Canvas();
  c->SetCopyMode(cmSrcCopy);
  c->Brush()->SetStyle(bsSolid);
  c->Pen()->SetColor(clWhite);
  c->Brush()->SetColor(clWhite);
  c->Rectangle(0, 0, DigW, DigH);
  // From here each segment bitmap is ANDed onto the white base, so segment pixels keep their
  // colour and overlaps combine.
  c->SetCopyMode(cmSrcAnd);
  c->Brush()->SetColor(FColorBakG);
  // -1 means no seven-segment pattern: +, : and the degree sign place only their own bitmap, and a
  // character with no case stays blank.
  int32_t pattern = -1;
  auto place = [c](int32_t slot, const TBitmap* b) { c->Draw(SegmentSlots[slot].x, SegmentSlots[slot].y, b); };
  if (ch == U'+')
    place(9, SegPlus.get());
  else if (ch == U':')
    place(10, SegColon.get());
  else if (ch == U'\u00B0')
    place(11, SegDeg.get());
  else if (ch == U',' || ch == U'.')
    dot = true;
  else if (ch == U'-')
    pattern = 10;
  else if (ch >= U'0' && ch <= U'9')
    pattern = static_cast<int32_t>(ch - U'0');
  else if (ch >= U'A' && ch <= U'F')
    pattern = 11 + static_cast<int32_t>(ch - U'A');
  else if (ch >= U'a' && ch <= U'f')
    pattern = 11 + static_cast<int32_t>(ch - U'a');
  if (pattern >= 0)
    for (int32_t slot : DigitPatterns[pattern])
      if (slot != 0) place(slot, SegmentKinds[slot] == 0 ? SegVert.get() : SegHorz.get());
  if (dot) place(8, SegDot.get());
  c->SetCopyMode(cmSrcCopy);
  c->Brush()->SetColor(FColorBakG);
  const TColor corner = c->Pixels(1, 1);
  // Flooding from the corner turns the white outside the segments into the background colour; a
  // white background is already matched and skipped.
  if (corner != FColorBakG) c->FloodFill(1, 1, corner, fsSurface);
}

// With the defaults: (216 - 2 * 8) / 4 - 2 = 48.
int32_t TSevenSeg::GlyphWidth() const { return (Width() - 2 * FMargin) / FNumDigits - FInterDigDist; }

void TSevenSeg::CreateImageCache() {
  if (!FReady) return;
  const int32_t gw = GlyphWidth(), ch = Height() - 2 * FMargin;
  if (gw <= 0 || ch <= 0) {
    // Too small for a glyph: no cache, the positions stay blank.
    ImgCache->SetSize(0, 0);
    return;
  }
  // The glyph at cache index i occupies x from i * gw to (i + 1) * gw.
  ImgCache->SetSize(21 * gw, ch);
  TCanvas* c = ImgCache->Canvas();
  c->SetCopyMode(cmSrcCopy);
  c->Brush()->SetStyle(bsSolid);
  c->Pen()->SetColor(FColorBakG);
  c->Brush()->SetColor(FColorBakG);
  c->Rectangle(0, 0, 21 * gw, ch);
  // The segment bitmaps are recoloured to the text colour on every build.
  ColorizeSegments(FColorTxt);
  // Half-tone stretching averages pixels while the 312 x 432 image is shrunk to gw x ch.
  c->SetStretchBltMode(HALFTONE);
  for (int32_t i = 0; i < 21; ++i) {
    // No cached glyph carries a point except the last, the point itself, which Paint copies for
    // separators.
    CreateDigit(SevenSegCharList[i], false);
    c->CopyRect({i * gw, 0, (i + 1) * gw, ch}, DigImg->Canvas(), {0, 0, DigW, DigH});
  }
}

void TSevenSeg::ProcessResize(TObject*) {
  // Only a real size change rebuilds the cache.
  if (Width() == FWidth && Height() == FHeight) return;
  FWidth = Width();
  FHeight = Height();
  CreateImageCache();
  Paint();
}

void TSevenSeg::Resize() {
  if (FReady) ProcessResize(this);
  TGraphicControl::Resize();
}

// ---- painting ----

void TSevenSeg::Paint() {
  // At design time the control paints even when hidden.
  if (!FReady || (!Visible() && !ComponentState().Contains(csDesigning))) return;
  const int32_t W = Width(), H = Height();
  if (W <= 0 || H <= 0) return;
  // The picture is built in a bitmap and copied to the screen in one draw.
  TBitmap B(W, H);
  TCanvas* c = B.Canvas();
  c->Font()->Assign(Font());
  c->Brush()->SetStyle(bsSolid);
  c->Pen()->SetColor(FColorBakG);
  c->Brush()->SetColor(FColorBakG);
  c->Rectangle(0, 0, W, H);
  const int32_t gw = GlyphWidth(), chH = ImgCache->Height();
  // Decoding to code points makes the degree sign a single position.
  const std::vector<char32_t> text = plat::DecodeUtf8(FCaption);
  const size_t n = text.size();
  if (!ImgCache->Empty() && n > 0) {
    TCanvas* cache = ImgCache->Canvas();
    c->SetCopyMode(cmSrcCopy);
    auto isSep = [](char32_t ch) { return ch == U'.' || ch == U','; };
    size_t i = 0;
    // j counts positions and i characters; a separator after a character is used with it, so "1.5"
    // fills two positions: 1 with a point, then 5.
    for (int32_t j = 1; j <= FNumDigits && i < n; ++j) {
      const char32_t ch = text[i++];
      char32_t glyph = ch;
      bool dot = false;
      // A separator with no character before it gets its own position showing only a point.
      if (isSep(ch)) {
        glyph = 0;
        dot = true;
      } else if (i < n && isSep(text[i])) {
        dot = true;
        ++i;
      }
      // With the defaults, position 2 starts at 1 * (48 + 2) + 8 = 58.
      const int32_t x0 = (j - 1) * (gw + FInterDigDist) + FMargin;
      // Lower-case letters are folded to upper case; only A to F then have glyphs, so other
      // letters leave the position blank.
      if (glyph >= U'a' && glyph <= U'z') glyph -= 32;
      const auto it =
          glyph == 0 ? SevenSegCharList.end() : std::find(SevenSegCharList.begin(), SevenSegCharList.end(), glyph);
      if (it != SevenSegCharList.end()) {
        const int32_t k = static_cast<int32_t>(it - SevenSegCharList.begin()) + 1;
        c->CopyRect({x0, FMargin, x0 + gw, H - FMargin}, cache, {(k - 1) * gw, 0, k * gw, chH});
      }
      // The point is the lower-right sixth of the point glyph, copied to the same corner of the
      // position; with gw 48 and a height of 60 the source is x 1000 to 1008, y 50 to 60.
      if (dot)
        c->CopyRect({x0 + gw * 5 / 6, FMargin + chH * 5 / 6, x0 + gw, H - FMargin}, cache,
                    {20 * gw + gw * 5 / 6, chH * 5 / 6, 21 * gw, chH});
    }
  }
  // The frame is drawn into the bitmap over the margins, so it reaches the screen in the same
  // draw.
  DrawFrame(c, FFrameStyle, 0, 0, W - 1, H - 1, clWhite, 0xC0C0C0, 0x808080, clBlack, clBlack);
  Canvas()->SetCopyMode(cmSrcCopy);
  Canvas()->Draw(0, 0, &B);
}

}  // namespace Qel_sevenseg
