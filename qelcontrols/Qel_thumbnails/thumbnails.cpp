/*
 * Implements the thumbnail grid declared in TThumbnails.h. Most setters store a value and repaint.
 * The selection is a bit field indexed by slide number minus Min. Paint recomputes the column
 * count FNumSldX, which the geometry helpers, SetFirstThumbIx and hit testing then use, so
 * positions always follow the last paint's layout. Painting builds an off-screen bitmap and copies
 * it to the canvas once. Hover frames are drawn straight on the control's canvas, and clicks reach
 * WMImageClick and WMImageDblClick through WndProc after the base class has handled the message.
 */
#include "qelcontrols/Qel_thumbnails/TThumbnails.h"

#include <algorithm>

#include "platform/plat_math.h"
#include "qelcore/Qel_qelbase/Qel_qelbase_draw.h"

using namespace plat;
using namespace Qel_qelbase;

namespace Qel_thumbnails {

namespace {

// Draws a frame in the given style with the same fixed colour set on every call, whatever
// ColorScheme is.
void Frame(TCanvas* cv, TFrameStyle style, int32_t l, int32_t t, int32_t r, int32_t b) {
  DrawFrame(cv, style, l, t, r, b, 0xFFFFFF, 0xC0C0C0, 0x808080, 0x000000, 0x000000);
}

// Limits v to lo..hi; for example, Clamp(150, 0, 100) gives 100.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// The selection field starts without an owner, and SetBounds keeps the current position while
// setting the 260 x 400 size.
TThumbnails::TThumbnails(TComponent* AOwner)
    : TGraphicControl(AOwner), FSelectedSlide(std::make_unique<Qel_dstruct::TBitFld>(nullptr)) {
  SetBounds(Left(), Top(), 260, 400);
}

TThumbnails::~TThumbnails() = default;

// Another TThumbnails copies through its own Assign; any other target falls back to the base
// class.
void TThumbnails::AssignTo(TPersistent* Dest) {
  if (auto* d = dynamic_cast<TThumbnails*>(Dest)) {
    d->Assign(this);
    return;
  }
  TGraphicControl::AssignTo(Dest);
}

// Fields are copied directly, without the setters' limits or repaints, and one Paint at the end
// redraws everything; self-assignment does nothing.
void TThumbnails::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TThumbnails*>(Source);
  if (s == nullptr) {
    TGraphicControl::Assign(Source);
    return;
  }
  if (s == this) return;
  FFrameStyle = s->FFrameStyle;
  FOuterFrameStyle = s->FOuterFrameStyle;
  FInnerFrameStyle = s->FInnerFrameStyle;
  FColorBG = s->FColorBG;
  FColBlackLine = s->FColBlackLine;
  FColGrayLine = s->FColGrayLine;
  FColWhiteLine = s->FColWhiteLine;
  FColorScheme = s->FColorScheme;
  FFirstThumbIx = s->FFirstThumbIx;
  FMin = s->FMin;
  FMax = s->FMax;
  FNumSldX = s->FNumSldX;
  FNumSldY = s->FNumSldY;
  FThumbBaseSize = s->FThumbBaseSize;
  FSLideDist = s->FSLideDist;
  FSlideMargin = s->FSlideMargin;
  OnImageRequest = s->OnImageRequest;
  OnImageClick = s->OnImageClick;
  OnImageDblClick = s->OnImageDblClick;
  OnFocusChange = s->OnFocusChange;
  OnFirstImageRequest = s->OnFirstImageRequest;
  OnLastImageRequest = s->OnLastImageRequest;
  FAntiAlias = s->FAntiAlias;
  FColorCover = s->FColorCover;
  FColorSelected = s->FColorSelected;
  FColorHilite = s->FColorHilite;
  FLastHiLite = s->FLastHiLite;
  FHiliteThickness = s->FHiliteThickness;
  Paint();
}

// ---- settings ----

template <class T>
void TThumbnails::Change(T& Field, const T& Value) {
  // An unchanged value skips the repaint.
  if (Field == Value) return;
  Field = Value;
  Paint();
}

void TThumbnails::SizeSelection() {
  // Flags 0 .. Max - Min, one per slide; a field keeps at least two flags.
  if (FMax >= FMin) FSelectedSlide->SetSize(std::max(1, FMax - FMin));
}

// Min has no limit, and bits are not shifted, so existing selection flags keep their offset from
// Min and end up on different slide numbers.
void TThumbnails::SetMin(int32_t Value) {
  if (Value == FMin) return;
  FMin = Value;
  SizeSelection();
  Paint();
}

void TThumbnails::SetMax(int32_t Value) {
  // The value is raised to 1 before the comparison, so SetMax(0) does nothing while Max is already
  // 1.
  if (Value < 1) Value = 1;
  if (Value == FMax) return;
  FMax = Value;
  SizeSelection();
  Paint();
}

void TThumbnails::SetSlideSize(int32_t Value) {
  // The lower bound is applied last, so on a control narrower than 50 pixels the size still
  // becomes 50.
  Value = std::max(50, std::min(Value, Width()));
  Change(FThumbBaseSize, Value);
}
void TThumbnails::SetSlideDistance(int32_t Value) { Change(FSLideDist, Clamp(Value, 0, 100)); }
void TThumbnails::SetSlideMargin(int32_t Value) { Change(FSlideMargin, Clamp(Value, 0, 100)); }
void TThumbnails::SetFocusLinewidth(int32_t Value) { Change(FHiliteThickness, Clamp(Value, 0, 10)); }

// Changing the mode clears every selection.
void TThumbnails::SetSlideSelectMode(TSlideSelectMode Value) {
  if (Value == FSelectMode) return;
  FSelectMode = Value;
  FSelectedSlide->Clear();
  Paint();
}

// Repaints even when the value is unchanged.
void TThumbnails::SetAntiAlias(bool Value) {
  FAntiAlias = Value;
  Paint();
}

void TThumbnails::SetColorBackGnd(TColor Value) { Change(FColorBG, Value); }
void TThumbnails::SetColorCover(TColor Value) { Change(FColorCover, Value); }
void TThumbnails::SetColorSelected(TColor Value) { Change(FColorSelected, Value); }
void TThumbnails::SetColorFocus(TColor Value) { Change(FColorHilite, Value); }
void TThumbnails::SetColorMark(TColor Value) { Change(FMarkColor, Value); }
void TThumbnails::SetFrameStyle(TFrameStyle Value) { Change(FFrameStyle, Value); }
void TThumbnails::SetOuterFrameStyle(TFrameStyle Value) { Change(FOuterFrameStyle, Value); }
void TThumbnails::SetInnerFrameStyle(TFrameStyle Value) { Change(FInnerFrameStyle, Value); }

// Each change resets all three line colours: csBWG gets fixed grey and white, other schemes get
// the system button shadow and highlight.
void TThumbnails::SetColorScheme(TColorScheme Value) {
  if (Value == FColorScheme) return;
  FColorScheme = Value;
  FColBlackLine = 0x000000;
  FColGrayLine = Value == csBWG ? 0x808080 : clBtnShadow;
  FColWhiteLine = Value == csBWG ? 0xFFFFFF : clBtnHighlight;
  Paint();
}

// Clamps to Min..Max, then finds the first slide s of the row holding x and turns the remaining
// slides into a fraction of a row; with 3 columns and x = 5.5, s = 3 * (4 / 3) + 1 = 4 and the
// stored value is 4 + 1.5 / 3 = 4.5.
void TThumbnails::SetFirstThumbIx(double Value) {
  double x = Value;
  if (x < FMin) x = FMin;
  if (x > FMax) x = FMax;
  const int32_t n = FNumSldX;
  const int64_t s = n * (Trunc(x - 1) / n) + 1;
  const double stored = static_cast<double>(s) + (x - static_cast<double>(s)) / n;
  if (stored == FFirstThumbIx) return;
  FFirstThumbIx = stored;
  Paint();
}

// ---- selection ----

bool TThumbnails::GetSelectedSlide(int32_t sldnum) const {
  // Slides outside Min..Max read as unselected without touching the bit field.
  if (sldnum < FMin || sldnum > FMax) return false;
  return FSelectedSlide->GetBit(sldnum - FMin);
}

void TThumbnails::SetSelectedSlide(int32_t sldnum, bool Value) {
  // Out-of-range slides are ignored; each call repaints, so changing many slides one by one
  // repaints once per slide.
  if (sldnum < FMin || sldnum > FMax || sldnum - FMin > FSelectedSlide->Size()) return;
  FSelectedSlide->SetBit(sldnum - FMin, Value);
  Paint();
}

void TThumbnails::ResetAllSelections() {
  FSelectedSlide->Clear();
  Paint();
}

// Linear scan upwards from Min; when Min is above Max, the loop never runs and Min - 1 is
// returned.
int32_t TThumbnails::FirstSelectedSlide() const {
  for (int32_t s = FMin; s <= FMax; ++s)
    if (GetSelectedSlide(s)) return s;
  return FMin - 1;
}

int32_t TThumbnails::NumSlidesSelected() const {
  int32_t n = 0;
  for (int32_t s = FMin; s <= FMax; ++s) n += GetSelectedSlide(s) ? 1 : 0;
  return n;
}

// ---- geometry ----

int32_t TThumbnails::ScrollOffset() const { return static_cast<int32_t>(Round(Frac(FFirstThumbIx) * Pitch())); }

// With pitch 136, 2 columns, first slide 1 and no scroll offset, slide 4 lands at x = 136 * 1 + 10
// = 146 and y = 136 * 1 + 2 + 10 = 148.
void TThumbnails::CalcSlidePos(int32_t SldNum, int32_t& XPos, int32_t& YPos) const {
  const int32_t p = Pitch();
  const int32_t t = static_cast<int32_t>(Trunc(FFirstThumbIx));
  XPos = p * ((SldNum - t) % FNumSldX) + 10;
  YPos = p * ((SldNum - t) / FNumSldX) + FSLideDist - ScrollOffset() + 10;
}

// Columns and rows are found by integer division by the pitch, then checked against the box, so
// points in the SlideDistance gap miss; with pitch 136 and box 134, X = 150 gives a = 1, and 146
// <= 150 <= 280 makes it column 2.
bool TThumbnails::SlideAt(int32_t X, int32_t Y, int32_t& Slide) const {
  const int32_t p = Pitch(), box = FThumbBaseSize + 2 * FSlideMargin;
  int32_t col = 0, row = 0;
  const int32_t a = (X - 10) / p;
  if (p * a + 10 <= X && X <= p * a + box + 10) col = a + 1;
  // Division truncates toward zero, so X just left of 10 would give a = 0 and pass the box test;
  // the explicit edge checks reject it.
  if (X < 10 || X > Width() - 10 || col > FNumSldX) col = 0;
  const int32_t off = ScrollOffset();
  const int32_t e = (Y - 10 + off - FSLideDist) / p;
  const int32_t f = p * e + FSLideDist - off + 10;
  if (f <= Y && Y <= f + box) row = e + 1;
  // The top and bottom 10-pixel bands are painted over with the background, so points there never
  // hit a slide.
  if (Y < 10 || Y > Height() - 10) row = 0;
  if (col < 1 || row < 1) return false;
  const int32_t s = static_cast<int32_t>(Trunc(FFirstThumbIx)) + (row - 1) * FNumSldX + col - 1;
  if (s < FMin || s > FMax) return false;
  Slide = s;
  return true;
}

// Maps a miss to 0, the value the click events pass on.
int32_t TThumbnails::CalcSlideIndex(int32_t XPos, int32_t YPos) const {
  int32_t s = 0;
  return SlideAt(XPos, YPos, s) ? s : 0;
}

// ---- painting ----

void TThumbnails::Paint() {
  // The flag blocks nested paints, and Done clears it on every exit, including an exception thrown
  // from a handler.
  if (!Visible() || FIsWorking) return;
  FIsWorking = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{FIsWorking};

  // All drawing goes to bmp, and the control's canvas is written only once, at the end.
  const int32_t W = Width(), H = Height();
  Canvas()->Font()->Assign(Font());
  TBitmap bmp;
  bmp.SetSize(W, H);
  TCanvas* bc = bmp.Canvas();
  bc->Font()->Assign(Font());
  bc->Pen()->SetColor(FColorBG);
  bc->Brush()->SetColor(FColorBG);
  bc->Brush()->SetStyle(bsSolid);
  bc->Rectangle(0, 0, W, H);

  const int32_t p = Pitch(), m = FSlideMargin, size = FThumbBaseSize;
  // Counts the columns that fit between the 10-pixel edges; with W = 260, SlideDistance 2 and
  // pitch 136, (260 + 2 - 20) / 136 = 1.
  const int32_t n = std::max(1, (W + FSLideDist - 20) / p);
  if (n != FNumSldX) {
    FNumSldX = n;
    // The nested Paint inside SetFirstThumbIx returns at once because FIsWorking is set, so
    // realignment happens within this paint, before first is read.
    SetFirstThumbIx(FFirstThumbIx);
  }
  // One extra row covers the partly visible row at the bottom; for example, H = 400 with pitch 136
  // gives 3.
  FNumSldY = std::max(1, H / p + 1);

  if (OnFirstImageRequest) OnFirstImageRequest(this);
  // The same bitmap goes to each request in this paint, so it still holds the previous slide's
  // picture unless the handler replaces it.
  auto buffer = std::make_unique<TBitmap>();
  const int32_t first = static_cast<int32_t>(Trunc(FFirstThumbIx));
  const int32_t off = ScrollOffset();
  // Columns are the outer loop, so requests run down each column in turn.
  for (int32_t c = 1; c <= n; ++c)
    for (int32_t r = 1; r <= FNumSldY; ++r) {
      const int32_t s = first + (r - 1) * n + c - 1;
      if (s < FMin || s > FMax) continue;
      TImageRequestProcessing how = irpShowEmpty;
      int32_t markIt = -1;
      if (OnImageRequest) OnImageRequest(this, s, how, markIt, buffer.get());
      const int32_t x0 = (c - 1) * p + 10, y0 = (r - 1) * p + FSLideDist - off + 10;
      const int32_t x1 = x0 + size + 2 * m, y1 = y0 + size + 2 * m;
      // irpShowNothing leaves the background; every other choice gets the cover in the selection
      // colour and the outer frame.
      if (how != irpShowNothing) {
        const TColor cover = GetSelectedSlide(s) ? FColorSelected : FColorCover;
        bc->Pen()->SetColor(cover);
        bc->Brush()->SetColor(cover);
        bc->Rectangle(x0, y0, x1 + 1, y1 + 1);
        Frame(bc, FOuterFrameStyle, x0, y0, x1, y1);
      }
      bc->Pen()->SetColor(clBlack);
      // The placeholder is a white box, 20 pixels shorter at the top and at the bottom, with the
      // slide number centred on the whole box.
      if (how == irpShowEmpty) {
        bc->Brush()->SetColor(clWhite);
        bc->Rectangle(x0 + m, y0 + m + 20, x1 - m, y1 - m - 20);
        const String text = std::to_string(s);
        bc->Font()->SetColor(clBlack);
        bc->TextOut((x0 + x1) / 2 - bc->TextWidth(text) / 2, (y0 + y1) / 2 - bc->TextHeight(text) / 2, text);
      } else if (how == irpShowSlide && buffer->Width() > 0 && buffer->Height() > 0) {
        const int32_t w = buffer->Width(), h = buffer->Height();
        TRect dest;
        if (w < h) {
          const int32_t ws = static_cast<int32_t>(Round(static_cast<double>(w) * size / h));
          dest.Left = x0 + m + (size - ws) / 2;
          dest = {dest.Left, y0 + m, dest.Left + ws, y1 - m};
        } else {
          const int32_t hs = static_cast<int32_t>(Round(static_cast<double>(h) * size / w));
          dest.Top = y0 + m + (size - hs) / 2;
          dest = {x0 + m, dest.Top, x1 - m, dest.Top + hs};
        }
        bc->SetStretchBltMode(FAntiAlias ? HALFTONE : COLORONCOLOR);
        bc->SetCopyMode(SRCCOPY);
        bc->StretchDraw(dest, buffer.get());
        Frame(bc, FInnerFrameStyle, dest.Left, dest.Top, dest.Right, dest.Bottom);
      }
      // -1 means no mark; other values are cut to their low byte.
      if (markIt != -1) {
        bc->Pen()->SetColor(FMarkColor);
        DrawMarkOnCanvas(bc, static_cast<uint8_t>(markIt), x0 + 10, y0 + 12);
      }
      // The handler draws on the off-screen canvas, over the cover and picture, so its drawing
      // appears in the final image.
      if (OnSlideRendered) OnSlideRendered(this, bc, x0, y0, s);
    }
  if (OnLastImageRequest) OnLastImageRequest(this);
  buffer.reset();

  // Repaints the top and bottom bands over slides that stick out when scrolled, then draws the
  // outer frame.
  bc->Pen()->SetColor(FColorBG);
  bc->Brush()->SetColor(FColorBG);
  bc->Brush()->SetStyle(bsSolid);
  bc->FillRect({0, 0, W, 10});
  bc->FillRect({0, H - 10, W, H});
  Frame(bc, FFrameStyle, 0, 0, W - 2, H - 2);
  Canvas()->SetCopyMode(SRCCOPY);
  Canvas()->Draw(0, 0, &bmp);
}

// ---- hovering ----

void TThumbnails::DrawFocusFrame(int32_t Slide, TColor Color) {
  // Slide 0 and other out-of-range slides are ignored; the frame is clipped to 2..H-3 vertically,
  // and the bands are restored afterwards.
  if (Slide < FMin || Slide > FMax) return;
  TCanvas* cv = Canvas();
  int32_t x = 0, y = 0;
  CalcSlidePos(Slide, x, y);
  const int32_t m = FSlideMargin, size = FThumbBaseSize, W = Width(), H = Height();
  const int32_t left = x + 2, top = std::max(2, y + 2);
  const int32_t right = x + 2 * m + size - 2, bottom = std::min(H - 3, y + 2 * m + size - 2);
  cv->Pen()->SetWidth(1);
  cv->Pen()->SetStyle(psSolid);
  cv->Pen()->SetColor(Color);
  // Each pass draws one pixel further inward, building a frame FHiliteThickness pixels thick.
  for (int32_t i = 1; i <= FHiliteThickness; ++i)
    DrawRectangle(cv, left + i - 1, top + i - 1, right - i + 1, bottom - i + 1);
  cv->Brush()->SetStyle(bsSolid);
  cv->Brush()->SetColor(FColorBG);
  cv->FillRect({2, 2, W - 2, 10});
  cv->FillRect({2, H - 10, W - 2, H - 2});
}

void TThumbnails::HiLite(int32_t Slide) { DrawFocusFrame(Slide, FColorHilite); }

void TThumbnails::ResetLastHiLite() {
  // Erases by redrawing the frame in the cover colour, or the selection colour if the slide is
  // selected, not by restoring saved pixels.
  DrawFocusFrame(FLastHiLite, GetSelectedSlide(FLastHiLite) ? FColorSelected : FColorCover);
}

void TThumbnails::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  // A width of 0 turns hover tracking off completely, and FLastHiLite stays unchanged.
  if (FHiliteThickness <= 0) return;
  const int32_t s = CalcSlideIndex(X, Y);
  if (s == FLastHiLite) return;
  ResetLastHiLite();
  HiLite(s);
  FLastHiLite = s;
  if (OnFocusChange) OnFocusChange(this);
}

// ---- clicks ----

void TThumbnails::WMImageClick(TMessage& Message) {
  const int32_t x = GetXLParam(Message.LParam), y = GetYLParam(Message.LParam);
  // Messages at (-1, -1) are skipped.
  if (x == -1 && y == -1) return;
  int32_t s = 0;
  const bool hit = SlideAt(x, y, s);
  // In single mode, a click off every slide still clears the selection; the event fires in every
  // mode, with slide 0 on a miss.
  if (FSelectMode == ssmSingle) {
    FSelectedSlide->Clear();
    if (hit) FSelectedSlide->SetBit(s - FMin, true);
    Paint();
  } else if (FSelectMode == ssmMultiple && hit) {
    FSelectedSlide->ToggleBit(s - FMin);
    Paint();
  }
  if (OnImageClick) OnImageClick(this, x, y, s);
}

void TThumbnails::WMImageDblClick(TMessage& Message) {
  const int32_t x = GetXLParam(Message.LParam), y = GetYLParam(Message.LParam);
  if (x == -1 && y == -1) return;
  // A double click changes no selection.
  if (OnImageDblClick) OnImageDblClick(this, x, y, CalcSlideIndex(x, y));
}

void TThumbnails::WndProc(TMessage& Message) {
  // The base class handles the message first, so its mouse handling runs before selection changes.
  TGraphicControl::WndProc(Message);
  if (Message.Msg == WM_LBUTTONUP)
    WMImageClick(Message);
  else if (Message.Msg == WM_LBUTTONDBLCLK)
    WMImageDblClick(Message);
}

}  // namespace Qel_thumbnails
