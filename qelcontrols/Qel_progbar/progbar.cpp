// The progress bar: properties, timer and painting.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "qelcontrols/Qel_progbar.h"
#include "qelcontrols/internal/timer_window.h"
#include "qelcore/Qel_qelcolors.h"
#include "platform/plat_math.h"
#include "qelcore/Qel_stringl.h"

using namespace plat;
using namespace Qel_qelbase;

namespace Qel_progbar {

namespace {
int32_t RoundI(double x) { return static_cast<int32_t>(plat::Round(x)); }
}  // namespace

// The timer window calls DoTimer on each tick. AuxBmp holds the background picture and starts as a
// 10 x 10 bitmap.
TProgBar::TProgBar(TComponent* AOwner)
    : TGraphicControl(AOwner),
      FTimer(std::make_unique<qelcontrols_internal::TTimerWindow>([this] { DoTimer(); })),
      AuxBmp(std::make_unique<TBitmap>(10, 10)) {
  // Keeps the current position and sets the default size of 300 x 28 pixels.
  SetBounds(Left(), Top(), 300, 28);
  // Default gradient runs from blue at entry 0 to red at entry 1023; entry i lies i/1023 of the
  // way, so entry 512 is about halfway.
  for (int32_t i = 0; i < 1024; ++i) FBarColorArray[i] = Qel_qelcolors::InterpolateColor(clBlue, clRed, i / 1023.0);
}

// Resetting the timer first stops ticks before the other members go; as the first declared member
// it would otherwise be destroyed last.
TProgBar::~TProgBar() { FTimer.reset(); }

// Copying onto another TProgBar is done by that bar's Assign; other targets go to the base class.
void TProgBar::AssignTo(TPersistent* Dest) {
  if (auto* d = dynamic_cast<TProgBar*>(Dest))
    d->Assign(this);
  else
    TGraphicControl::AssignTo(Dest);
}

void TProgBar::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TProgBar*>(Source);
  if (s == nullptr) {
    TGraphicControl::Assign(Source);
    return;
  }
  // Assigning a bar to itself neither copies nor repaints.
  if (s == this) return;
  // Copies looks, range, value, gradient, picture and text settings. The auto-increment state
  // (enabled flag, step, intervals, OnAutoInc) stays as it was on this bar.
  FOuterFrameSt = s->FOuterFrameSt;
  FInnerFrameSt = s->FInnerFrameSt;
  FProgValue = s->FProgValue;
  FColorMargin = s->FColorMargin;
  FColBlackLine = s->FColBlackLine;
  FColGrayLine = s->FColGrayLine;
  FColWhiteLine = s->FColWhiteLine;
  FColorScheme = s->FColorScheme;
  FProgMax = s->FProgMax;
  FProgMin = s->FProgMin;
  FDirection = s->FDirection;
  FBarColorArray = s->FBarColorArray;
  // The picture is copied with its file name, so Paint draws the same image without reading the
  // file again.
  AuxBmp->Assign(s->AuxBmp.get());
  FColorBakG = s->FColorBakG;
  FColorGrad = s->FColorGrad;
  FColorGrid = s->FColorGrid;
  FGridDist = s->FGridDist;
  FColorMapMode = s->FColorMapMode;
  FMarginLeft = s->FMarginLeft;
  FMarginRight = s->FMarginRight;
  FMarginTop = s->FMarginTop;
  FMarginBottom = s->FMarginBottom;
  FBakGndFile = s->FBakGndFile;
  FTextPosX = s->FTextPosX;
  FTextPosY = s->FTextPosY;
  FTextDecPlaces = s->FTextDecPlaces;
  FTextAngle = s->FTextAngle;
  FAlignment = s->FAlignment;
  OnShowValue = s->OnShowValue;
  FShowValue = s->FShowValue;
  Paint();
}

// ---- values ----

void TProgBar::SetValue(double V) {
  // Values outside Min..Max are kept as given. DrawBar draws no bar below Min, and above Max the
  // bar runs past the area.
  if (V == FProgValue) return;
  FProgValue = V;
  Paint();
}

void TProgBar::SetMin(double V) {
  if (V == FProgMin) return;
  FProgMin = V;
  Paint();
}

void TProgBar::SetMax(double V) {
  if (V == FProgMax) return;
  FProgMax = V;
  Paint();
}

// SetRange(100, 0) stores Min 0 and Max 100.
void TProgBar::SetRange(double AMin, double AMax) {
  FProgMin = std::min(AMin, AMax);
  FProgMax = std::max(AMin, AMax);
  Paint();
}

// ---- auto-increment ----

void TProgBar::SetAutoInc(bool V) {
  if (V == FTimerEnabled) return;
  FTimerEnabled = V;
  // At design time only the flag is kept; the timer is neither started nor stopped.
  if (Designing()) return;
  if (V)
    InitTimer();
  else
    FTimer->Stop();
}

void TProgBar::SetAutoIncStep(double V) {
  // A negative step counts the value down on each tick.
  if (V != 0 && V != FAutoIncStep) FAutoIncStep = V;
}

void TProgBar::SetStartInterval(int32_t V) {
  // Intervals below 10 ms are raised to 10. A new start interval restarts the sequence from the
  // start, even while it is running.
  V = std::max(V, 10);
  if (V == FStartIv) return;
  FStartIv = V;
  if (!Designing()) InitTimer();
}

void TProgBar::SetRepeatInterval(int32_t V) {
  V = std::max(V, 10);
  if (V == FRepeatIv) return;
  FRepeatIv = V;
  // UpdateTimer switches to the repeat phase at once, so a start wait that is still pending is
  // replaced by the new repeat interval.
  if (!Designing()) UpdateTimer();
}

void TProgBar::SetOnAutoInc(TNotifyEvent V) {
  FOnAutoInc = std::move(V);
  // Also restarts the timer in the repeat phase.
  if (!Designing()) UpdateTimer();
}

// Intervals here are at least 10 ms, so the cast to Cardinal keeps the value.
void TProgBar::StartTimer(int32_t Interval) { FTimer->Start<EQELProgBar>(static_cast<Cardinal>(Interval), this); }

// FIsStart marks that the next tick is the first one; UpdateTimer clears it.
void TProgBar::InitTimer() {
  FIsStart = true;
  FTimer->Stop();
  if (FStartIv > 0 && FTimerEnabled) StartTimer(FStartIv);
}

void TProgBar::UpdateTimer() {
  FIsStart = false;
  FTimer->Stop();
  if (FRepeatIv > 0 && FTimerEnabled) StartTimer(FRepeatIv);
}

// On the first tick the timer is re-armed with RepeatInterval before stepping. With the defaults,
// steps come 1500 ms after InitTimer and then every 700 ms. The value is raised and painted before
// OnAutoInc runs.
void TProgBar::DoTimer() {
  if (FIsStart) UpdateTimer();
  AutoIncEvent();
  if (FOnAutoInc) FOnAutoInc(this);
}

void TProgBar::AutoIncEvent() {
  // Writes the field directly and skips SetValue's equality check. There is no upper limit: the
  // value keeps growing past Max.
  FProgValue += FAutoIncStep;
  Paint();
}

// ---- looks ----

#define QEL_PB_SETTER(Setter, Field, Type) \
  void TProgBar::Setter(Type V) {          \
    if (V == Field) return;                \
    Field = V;                             \
    Paint();                               \
  }
// Each of these setters ignores equal values and repaints only on a change.
QEL_PB_SETTER(SetColorBackGnd, FColorBakG, TColor)
QEL_PB_SETTER(SetColorMargin, FColorMargin, TColor)
QEL_PB_SETTER(SetColorGrid, FColorGrid, TColor)
QEL_PB_SETTER(SetGridDist, FGridDist, int32_t)
QEL_PB_SETTER(SetShowColorGradient, FColorGrad, bool)
QEL_PB_SETTER(SetColorMapMode, FColorMapMode, TColorMapping)
QEL_PB_SETTER(SetFrameStyleOuter, FOuterFrameSt, TFrameStyle)
QEL_PB_SETTER(SetFrameStyleInner, FInnerFrameSt, TFrameStyle)
QEL_PB_SETTER(SetMarginLeft, FMarginLeft, int32_t)
QEL_PB_SETTER(SetMarginRight, FMarginRight, int32_t)
QEL_PB_SETTER(SetMarginTop, FMarginTop, int32_t)
QEL_PB_SETTER(SetMarginBottom, FMarginBottom, int32_t)
QEL_PB_SETTER(SetDirection, FDirection, TDirection)
QEL_PB_SETTER(SetTextAlignment, FAlignment, TAlignment)
#undef QEL_PB_SETTER

void TProgBar::SetColorMin(TColor V) {
  // RecalcGradient overwrites any entries set between the ends through BarColors.
  FBarColorArray[0] = V;
  RecalcGradient();
  Paint();
}

void TProgBar::SetColorMax(TColor V) {
  FBarColorArray[1023] = V;
  RecalcGradient();
  Paint();
}

// Fills entries 1..1022 between the two end colours and keeps the ends.
void TProgBar::RecalcGradient() {
  for (int32_t i = 1; i < 1023; ++i)
    FBarColorArray[i] = Qel_qelcolors::InterpolateColor(FBarColorArray[0], FBarColorArray[1023], i / 1023.0);
}

// Out-of-range indices such as -1 or 1024 read 0; writes to them are ignored.
TColor TProgBar::GetBarColorElem(int32_t ix) const { return ix >= 0 && ix <= 1023 ? FBarColorArray[ix] : 0; }

void TProgBar::SetBarColorElem(int32_t ix, TColor value) {
  if (ix >= 0 && ix <= 1023) FBarColorArray[ix] = value;
}

void TProgBar::SetColorScheme(TColorScheme V) {
  if (V == FColorScheme) return;
  FColorScheme = V;
  // csBWG uses fixed gray and white; any other scheme takes the system button shadow and highlight
  // colours. Black stays black.
  FColGrayLine = V == csBWG ? TColor(0x808080) : clBtnShadow;
  FColWhiteLine = V == csBWG ? TColor(0xFFFFFF) : clBtnHighlight;
  FColBlackLine = 0x000000;
  Paint();
}

// This setter and the text setters below repaint even when the value is unchanged.
void TProgBar::SetTextVisible(bool V) {
  FShowValue = V;
  Paint();
}

void TProgBar::SetTextAngle(int32_t V) {
  FTextAngle = std::clamp(V, 0, 360);
  Paint();
}

void TProgBar::SetTextDecPlaces(int32_t V) {
  // Accepts -2..10; DrawValueText remaps the negative values before formatting.
  FTextDecPlaces = std::clamp(V, -2, 10);
  Paint();
}

void TProgBar::SetTextPosX(int32_t V) {
  // Clamped to the size at the time of the call; a later resize does not re-clamp.
  FTextPosX = std::clamp(V, 0, std::max(Width(), 0));
  Paint();
}

void TProgBar::SetTextPosY(int32_t V) {
  FTextPosY = std::clamp(V, 0, std::max(Height(), 0));
  Paint();
}

void TProgBar::SetBakGndFile(const std::string& Name) {
  // An empty name only clears the file name. The old image stays in AuxBmp, but Paint draws it
  // only while a name is set.
  if (Name.empty()) {
    FBakGndFile.clear();
  } else {
    // Read into a scratch bitmap first so that a file that fails half-way leaves the
    // previous picture whole.
    try {
      TBitmap fresh;
      fresh.LoadFromFile(Name);
      AuxBmp->Assign(&fresh);
      FBakGndFile = Name;
    } catch (...) {
    }
  }
  // Repaints even when loading failed.
  Paint();
}

void TProgBar::MouseMove(TShiftState Shift, int32_t X, int32_t Y) { TGraphicControl::MouseMove(Shift, X, Y); }

// ---- painting ----

void TProgBar::DrawLine(TCanvas* C, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor Color) {
  C->Pen()->SetColor(Color);
  C->MoveTo(X1, Y1);
  C->LineTo(X2, Y2);
}

// Lowered draws black at top-left and white at bottom-right, Raised the reverse; both then lay a
// gray outline along the outer edge. Embossed and Engraved draw two outlines one pixel apart.
void TProgBar::DrawOwnFrame(TCanvas* C, TFrameStyle Style, int32_t L, int32_t T, int32_t R, int32_t B) {
  // A clear brush makes Rectangle draw only the outline and keeps the inside.
  C->Brush()->SetStyle(bsClear);
  auto outline = [&](TColor col, int32_t l, int32_t t, int32_t r, int32_t b) {
    C->Pen()->SetColor(col);
    C->Rectangle(l, t, r, b);
  };
  auto bevel = [&](TColor topLeft, TColor bottomRight) {
    C->Pen()->SetColor(topLeft);
    C->MoveTo(L + 1, B - 3);
    C->LineTo(L + 1, T + 1);
    C->LineTo(R - 1, T + 1);
    C->Pen()->SetColor(bottomRight);
    C->MoveTo(L + 1, B - 1);
    C->LineTo(R - 1, B - 1);
    C->LineTo(R - 1, T);
    outline(FColGrayLine, L, T, R - 1, B - 1);
  };
  switch (Style) {
    case fsNone:
      return;
    case fsSimple:
      outline(FColGrayLine, L, T, R, B);
      return;
    case fsLowered:
      bevel(FColBlackLine, FColWhiteLine);
      break;
    case fsRaised:
      bevel(FColWhiteLine, FColBlackLine);
      break;
    case fsEmbossed:
      outline(FColGrayLine, L + 1, T + 1, R, B);
      outline(FColWhiteLine, L, T, R - 1, B - 1);
      break;
    case fsEngraved:
      outline(FColWhiteLine, L + 1, T + 1, R, B);
      outline(FColGrayLine, L, T, R - 1, B - 1);
      break;
  }
  // For the four bevel and outline styles, the bottom-left and top-right corner pixels are reset
  // to the margin colour. fsNone and fsSimple return before this.
  C->SetPixels(L, B - 1, FColorMargin);
  C->SetPixels(R - 1, T, FColorMargin);
}

void TProgBar::DrawBar(TCanvas* C, int32_t W, int32_t H) {
  // Example with the defaults: W 300 and margins 4 give innerW 292. Value 10 of 0..100 gives
  // fraction 0.1 and L = round(29.2) = 29, so a rightward bar spans x 4 to 33.
  const int32_t innerW = W - FMarginLeft - FMarginRight, innerH = H - FMarginTop - FMarginBottom;
  // Max = Min has no fraction: the bar stays empty. A value below Min draws no bar.
  double fraction = FProgMax == FProgMin ? 0.0 : (FProgValue - FProgMin) / (FProgMax - FProgMin);
  // Negative fractions and NaN both fail the test and become 0.
  if (!(fraction > 0)) fraction = 0;  // also NaN
  const bool vertical = FDirection == dirUpward || FDirection == dirDownward;
  const int32_t S = vertical ? innerH : innerW;
  // Capped at 1e9 so that a value far past Max still converts to int32_t.
  const int32_t L = static_cast<int32_t>(std::min<double>(plat::Round(S * fraction), 1e9));
  // Entry of gradient line h (counted from the bar's fixed end).
  auto entry = [&](int32_t h) -> int32_t {
    double k = 0;
    switch (FColorMapMode) {
      case cgmCover:
        k = RoundI(h * 1023.0 / S);
        break;
      case cgmStretch:
        k = RoundI(h * 1023.0 / L);
        break;
      case cgmMove:
        k = RoundI(h * 1023.0 / S) - RoundI((L - 1) * 1023.0 / S) + 1023;
        break;
    }
    // Indices outside 0..1023 are clamped; they are possible once the bar runs past the area.
    return static_cast<int32_t>(std::clamp(k, 0.0, 1023.0));
  };
  const int32_t top = FMarginTop, bottom = H - FMarginBottom, left = FMarginLeft, right = W - FMarginRight;
  // The bar's rectangle.
  int32_t bl = left, bt = top, br = right, bb = bottom;
  // The moving edge is placed L pixels from the fixed end; the other three sides stay at the
  // area's edges.
  switch (FDirection) {
    case dirUpward:
      bt = bottom - L;
      break;
    case dirDownward:
      bb = top + L;
      break;
    case dirRightward:
      br = left + L;
      break;
    case dirLeftward:
      bl = right - L;
      break;
  }
  if (L > 0) {
    // Without the gradient, the whole bar takes entry 0 (ColorMin).
    if (!FColorGrad) {
      C->Brush()->SetStyle(bsSolid);
      C->Pen()->SetColor(FBarColorArray[0]);
      C->Brush()->SetColor(FBarColorArray[0]);
      C->Rectangle(bl, bt, br, bb);
    } else {
      // A bar past Max runs beyond the control: only the lines inside it are drawn.
      int32_t inside = 0;
      // inside counts pixels from the fixed end to the control's far edge, so no gradient line
      // lands outside the bitmap.
      switch (FDirection) {
        case dirUpward:
          inside = bottom;
          break;
        case dirDownward:
          inside = H - top;
          break;
        case dirRightward:
          inside = W - left;
          break;
        case dirLeftward:
          inside = right;
          break;
      }
      const int32_t lines = std::min(L, inside);
      for (int32_t h = 0; h < lines; ++h) {
        const TColor col = FBarColorArray[entry(h)];
        switch (FDirection) {
          case dirUpward:
            DrawLine(C, left, bottom - h - 1, right, bottom - h - 1, col);
            break;
          case dirDownward:
            DrawLine(C, left, top + h, right, top + h, col);
            break;
          case dirRightward:
            DrawLine(C, left + h, top, left + h, bottom, col);
            break;
          case dirLeftward:
            DrawLine(C, right - h - 1, top, right - h - 1, bottom, col);
            break;
        }
      }
    }
  }
  // A distance of 0 or 1 draws no grid. Lines start at the fixed end and step by GridDist up to
  // the moving edge: with br 33, distance 10 gives x 4, 14 and 24. An empty bar still gets one
  // line at its fixed end.
  if (FGridDist > 1) {
    switch (FDirection) {
      case dirUpward:
        for (int32_t y = H - FMarginBottom - 1; y >= bt; y -= FGridDist) DrawLine(C, left, y, right, y, FColorGrid);
        break;
      case dirDownward:
        for (int32_t y = FMarginTop; y <= bb; y += FGridDist) DrawLine(C, left, y, right, y, FColorGrid);
        break;
      case dirRightward:
        for (int32_t x = FMarginLeft; x <= br; x += FGridDist) DrawLine(C, x, top, x, bottom, FColorGrid);
        break;
      case dirLeftward:
        for (int32_t x = W - FMarginRight - 1; x >= bl; x -= FGridDist) DrawLine(C, x, top, x, bottom, FColorGrid);
        break;
    }
  }
}

void TProgBar::DrawValueText(TCanvas* C) {
  C->Font()->Assign(Font());
  // The font takes the angle multiplied by ten.
  C->Font()->SetOrientation(FTextAngle * 10);
  C->Font()->SetQuality(fqDefault);
  C->Brush()->SetStyle(bsClear);
  // Negative settings are swapped: -1 passes -2 to strff and -2 passes -1.
  const int32_t p = FTextDecPlaces >= 0 ? FTextDecPlaces : (FTextDecPlaces == -1 ? -2 : -1);
  std::string text = Qel_stringl::strff(FProgValue, 1, p);
  // The handler may rewrite the text. Measuring happens afterwards, so the placement follows the
  // replaced text.
  if (OnShowValue) OnShowValue(this, text);
  const int32_t tw = C->TextWidth(text) / 2, th = C->TextHeight(text) / 2;
  const double a = FTextAngle * std::numbers::pi / 180.0;
  const int32_t d = FAlignment == taLeftJustify ? 0 : (FAlignment == taCenter ? tw : 2 * tw);
  // Rotates the alignment offset by the text angle so the anchor lands on TextPosX, TextPosY. At
  // angle 0, centred, with text 40 x 16: tw 20, th 8, so drawing starts at PosX - 20, PosY - 8. At
  // 90 degrees it starts at PosX - 8, PosY + 20.
  const int32_t x = FTextPosX + RoundI(-d * std::cos(a) - th * std::sin(a));
  const int32_t y = FTextPosY + RoundI(d * std::sin(a) - th * std::cos(a));
  C->TextOut(x, y, text);
}

void TProgBar::Paint() {
  // A hidden control paints only at design time; a control with no width or height has nothing to
  // draw.
  if (!Visible() && !Designing()) return;
  const int32_t W = Width(), H = Height();
  if (W <= 0 || H <= 0) return;
  // Everything is drawn into an off-screen bitmap, which is copied to the control's canvas in a
  // single Draw at the end.
  TBitmap bmp(W, H);
  TCanvas* C = bmp.Canvas();
  C->Brush()->SetStyle(bsSolid);
  C->Pen()->SetColor(FColorMargin);
  C->Brush()->SetColor(FColorMargin);
  C->Rectangle(0, 0, W, H);
  const TRect area{FMarginLeft, FMarginTop, W - FMarginRight, H - FMarginBottom};
  C->Pen()->SetColor(FColorBakG);
  C->Brush()->SetColor(FColorBakG);
  C->Rectangle(area);
  bool drawn = false;
  // The picture is stretched over the bar area. With no file name, or if drawing throws, the area
  // is filled solid instead.
  if (!FBakGndFile.empty()) {
    try {
      C->StretchDraw(area, AuxBmp.get());
      drawn = true;
    } catch (...) {
    }
  }
  if (!drawn) {
    C->Brush()->SetStyle(bsSolid);
    C->Pen()->SetColor(FColorBakG);
    C->Brush()->SetColor(FColorBakG);
    C->Rectangle(area);
  }
  // The order sets what lies on top: bar and grid over the background, then the inner frame, then
  // the outer frame, and the text last.
  DrawBar(C, W, H);
  DrawOwnFrame(C, FInnerFrameSt, area.Left, area.Top, area.Right, area.Bottom);
  DrawOwnFrame(C, FOuterFrameSt, 0, 0, W, H);
  if (FShowValue) DrawValueText(C);
  Canvas()->Draw(0, 0, &bmp);
}

}  // namespace Qel_progbar
