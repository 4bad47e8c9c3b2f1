// TNumIO2: properties, value, keyboard, mouse and the caret timer.
#include <algorithm>
#include <cmath>

#include "platform/plat_controls/forms.h"
#include "platform/plat_graphics.h"
#include "platform/plat_math.h"
#include "platform/plat_sysutils.h"
#include "qelcontrols/Qel_numio/TNumIO2.h"
#include "qelcontrols/Qel_numio/internal/numtext.h"
#include "qelcontrols/internal/timer_window.h"
#include "qelcore/Qel_stringl.h"
#include "qelcore/Qel_univconst.h"
#include "qelnumerics/Qel_math1.h"

namespace Qel_numio {

using namespace Qel_qelbase;
using plat::TColor;

// Starts at 160 by 28 pixels, not a tab stop, with the caret timer already running; the one-pixel
// bitmap only lends its canvas to text measuring in TextW and to the auto-size step of Paint.
TNumIO2::TNumIO2(plat::TComponent* AOwner) : plat::TCustomControl(AOwner) {
  FMeasure = std::make_unique<plat::TBitmap>(1, 1);
  plat::TControl::SetBounds(Left(), Top(), 160, 28);
  SetTabStop(false);
  // The callback captures this, which is why the destructor drops the timer before anything else
  // is torn down.
  FCaretTimerH = std::make_unique<qelcontrols_internal::TTimerWindow>([this] { CaretTimerEvent(); });
  // UpdateTimer also makes the caret visible and paints at once.
  UpdateTimer();
}

// Resetting the timer first keeps its callback from reaching a control that is being destroyed.
TNumIO2::~TNumIO2() { FCaretTimerH.reset(); }

void TNumIO2::CreateWnd() {
  plat::TCustomControl::CreateWnd();
  // Clears the flag that makes Paint return at once, so painting starts once the window exists.
  FSuppressPaint = false;
}

// ---- timer ----

void TNumIO2::UpdateTimer() {
  // Stopping before starting resets the blink phase, so the caret stays solidly shown for a full
  // interval after each focus, click or read-only change.
  FCaretTimerH->Stop();
  FCaretVisib = true;
  FCaretTimerH->Start<EQELNumIO2Error>(500, this);
  Paint();
}

void TNumIO2::StopTimer() {
  FCaretTimerH->Stop();
  FCaretVisib = false;
}

// Each tick toggles the caret only while the control has focus; once focus is gone the timer stops
// itself and hides the caret, so no separate focus-out handling is needed.
void TNumIO2::CaretTimerEvent() {
  if (Focused()) {
    FCaretVisib = !FCaretVisib;
  } else {
    StopTimer();
  }
  Paint();
}

void TNumIO2::SetFocus() {
  plat::TCustomControl::SetFocus();
  // A read-only control never blinks a caret.
  if (!FReadOnly) UpdateTimer();
}

void TNumIO2::Click() {
  // Focus is taken before the timer restarts, so the next tick's Focused test keeps the caret
  // blinking.
  if (CanFocus()) SetFocus();
  if (!FReadOnly) UpdateTimer();
  plat::TCustomControl::Click();
}

void TNumIO2::Changed() {
  if (OnChange) OnChange(this);
}

// ---- assignment ----

void TNumIO2::Assign(plat::TPersistent* Source) {
  // Only another TNumIO2 is copied field by field; any other source goes to the base class.
  auto* src = dynamic_cast<TNumIO2*>(Source);
  if (src == nullptr) {
    plat::TCustomControl::Assign(Source);
    return;
  }
  // Copies text, layout, colours, format, range and editing state including caret and selection;
  // the button and gauge settings and ButtonPivots are not part of this copy.
  FLeftSpace = src->FLeftSpace;
  FTextBoxWidth = src->FTextBoxWidth;
  FDecP = src->FDecP;
  FSigDig = src->FSigDig;
  FLeftText = src->FLeftText;
  FRightText = src->FRightText;
  FFrameStyle = src->FFrameStyle;
  FAlignment = src->FAlignment;
  FLTAlignment = src->FLTAlignment;
  FRTAlignment = src->FRTAlignment;
  FColorBoxBG = src->FColorBoxBG;
  FColorBoxText = src->FColorBoxText;
  FColorOutBG = src->FColorOutBG;
  FColorOutText = src->FColorOutText;
  FColBlackLine = src->FColBlackLine;
  FColGrayLine = src->FColGrayLine;
  FColWhiteLine = src->FColWhiteLine;
  FColorScheme = src->FColorScheme;
  FInputFormat = src->FInputFormat;
  FInBuffer = src->FInBuffer;
  FCaretPos = src->FCaretPos;
  FCaretVisib = src->FCaretVisib;
  FMouseAreaCode = src->FMouseAreaCode;
  FColorWarnBG = src->FColorWarnBG;
  FColorWarnTxt = src->FColorWarnTxt;
  FSelBegin = src->FSelBegin;
  FSelEnd = src->FSelEnd;
  FDecPSep = src->FDecPSep;
  FKeyShifted = src->FKeyShifted;
  FKeyCntrl = src->FKeyCntrl;
  FHideSel = src->FHideSel;
  FMinimum = src->FMinimum;
  FMaximum = src->FMaximum;
  FOnlineCheck = src->FOnlineCheck;
  FBeep = src->FBeep;
  FReadOnly = src->FReadOnly;
  FAutoSize = src->FAutoSize;
  Paint();
}

void TNumIO2::AssignTo(plat::TPersistent* Dest) {
  if (auto* dst = dynamic_cast<TNumIO2*>(Dest)) {
    // Both copy directions share the single routine in Assign.
    dst->Assign(this);
    return;
  }
  plat::TCustomControl::AssignTo(Dest);
}

// ---- value and text ----

double TNumIO2::GetNioValue() const {
  // The value is parsed from the text buffer on every call; no number is cached.
  const std::string& s = FInBuffer;
  int32_t pos = 1;
  switch (FInputFormat) {
    case itExp:
    case itFloat:
    case itFixPoint:
      return Qel_math1::ScanFPNum(s, true, 3, pos);
    case itInt: {
      // Empty or malformed integer text reads as zero; well-formed text that TryStrToInt cannot
      // fit reads as 2147483647, whatever its sign.
      if (s.empty() || !Qel_math1::IsValidDecInt(s)) return 0;
      plat::Integer v = 0;
      return plat::TryStrToInt(s, v) ? v : 2147483647.0;
    }
    case itHex:
      return Qel_math1::ScanHex(s, pos);
    case itOct:
      return Qel_math1::ScanOctal(s, pos);
    case itBin:
      return Qel_math1::ScanBin(s, pos);
    // The first character picks the base, $ for hex, % for binary and & for octal, and is stripped
    // before scanning, so "$1F" scans "1F" as hex; anything else is read as a decimal floating
    // number.
    case itDynamic: {
      if (s.empty()) return 0;
      const std::string rest = s.substr(1);
      if (s[0] == '$') return Qel_math1::ScanHex(rest, pos);
      if (s[0] == '%') return Qel_math1::ScanBin(rest, pos);
      if (s[0] == '&') return Qel_math1::ScanOctal(rest, pos);
      return Qel_math1::ScanFPNum(s, true, 3, pos);
    }
  }
  return 0;
}

void TNumIO2::SetNioValue(double X) {
  using namespace internal;
  // Only the hex, octal and binary patterns use this 32-bit rounding; the other formats work from
  // X itself.
  const int32_t bits = RoundToBits32(X);
  switch (FInputFormat) {
    case itExp:
      FInBuffer = SciText(X, FSigDig + 6);
      break;
    case itFloat:
    case itFixPoint:
      // Float and fixed point both write FDecP decimals.
      FInBuffer = Qel_stringl::strff(X, 1, FDecP);
      break;
    case itInt:
    case itDynamic: {
      // NaN becomes 0 and the value is clamped to about the Int64 range before rounding, so 1e20
      // is written as 9200000000000000000; dynamic format is written back as plain decimal,
      // without a base prefix.
      const double r = std::isnan(X) ? 0 : std::clamp(X, -9.2e18, 9.2e18);
      FInBuffer = plat::IntToStr(static_cast<plat::Int64>(plat::Round(r)));
      break;
    }
    case itHex:
    case itOct:
    case itBin:
      FInBuffer = PatternText(bits, FInputFormat);
      break;
  }
  // The caret and the selection stay, but inside the text.
  const auto len = static_cast<int32_t>(FInBuffer.size());
  FCaretPos = std::min(FCaretPos, len);
  FSelEnd = std::min(FSelEnd, len);
  // Begin is clamped to the already clamped end, so the selection never gets a negative length.
  FSelBegin = std::min(FSelBegin, FSelEnd);
  Paint();
}

int32_t TNumIO2::GetNioIntValue() const {
  const double v = GetNioValue();
  // Values outside the 32-bit range raise EQELNumIO2Error instead of wrapping; others round to the
  // nearest integer.
  if (v > 2147483647.0 || v < -2147483648.0) throw EQELNumIO2Error(ComponentMessage(this, "integer overflow"));
  return static_cast<int32_t>(plat::Round(v));
}

// Tests text against the current format without changing anything; KeyDownNio uses it to reject
// keystrokes and SetNioText to reject whole strings.
bool TNumIO2::CheckValidity(const std::string& Instring) const {
  const std::string& s = Instring;
  switch (FInputFormat) {
    case itExp:
      return Qel_math1::IsValidDouble(s, true, FDecPSep);
    case itFloat:
      return Qel_math1::IsValidFPNum(s, FDecPSep);
    case itFixPoint:
      // Fixed point also requires the point at the position the text length minus FDecP gives, so
      // the decimals count must match exactly.
      return Qel_math1::IsValidFPNum(s, FDecPSep) && plat::Pos(".", s) == static_cast<int32_t>(s.size()) - FDecP;
    case itInt:
      return Qel_math1::IsValidDecInt(s);
    case itHex:
      return Qel_math1::IsValidHex(s);
    case itOct:
      return Qel_math1::IsValidOct(s);
    case itBin:
      return Qel_math1::IsValidBin(s);
    case itDynamic:
      // Empty text is invalid in dynamic format.
      if (s.empty()) return false;
      if (s[0] == '$') return Qel_math1::IsValidHex(s.substr(1));
      if (s[0] == '%') return Qel_math1::IsValidBin(s.substr(1));
      if (s[0] == '&') return Qel_math1::IsValidOct(s.substr(1));
      return Qel_math1::IsValidDouble(s, true, FDecPSep);
  }
  return false;
}

// The bounds are inclusive; Paint makes the same test to pick the warning colours.
bool TNumIO2::OutOfRange() const {
  const double v = GetNioValue();
  return v < FMinimum || v > FMaximum;
}

void TNumIO2::SetNioText(const std::string& S) {
  // Empty text is always taken, even where CheckValidity would refuse it; other invalid text is
  // ignored and leaves the buffer as it was.
  if (!S.empty() && !CheckValidity(S)) return;
  FInBuffer = S;
  // A new text puts the caret at the start and clears the selection.
  FCaretPos = FSelBegin = FSelEnd = 0;
  Paint();
}

void TNumIO2::SetInputFormat(TInFormat Value) {
  if (Value == FInputFormat) return;
  // The value is read in the old format before switching and rewritten in the new one, so a change
  // from float to hex keeps the number, not the characters.
  const double v = GetNioValue();
  FInputFormat = Value;
  SetNioValue(v);
}

void TNumIO2::SetDecPlaceSep(TDecPSep Value) {
  if (Value == FDecPSep) return;
  const auto sepOf = [](TDecPSep d) {
    // dsSystem resolves to the locale separator, dsComma to a comma and anything else to a point.
    return d == dsSystem ? plat::FormatSettings().DecimalSeparator : d == dsComma ? ',' : '.';
  };
  // Switching to dsBoth leaves the text untouched.
  if (Value != dsBoth) {
    const char now = sepOf(Value);
    // Coming from dsBoth either separator may be present, so both are replaced.
    if (FDecPSep == dsBoth) {
      FInBuffer = Qel_stringl::ReplaceCharInString(FInBuffer, '.', now);
      FInBuffer = Qel_stringl::ReplaceCharInString(FInBuffer, ',', now);
    } else if (const char old = sepOf(FDecPSep); old != now) {
      FInBuffer = Qel_stringl::ReplaceCharInString(FInBuffer, old, now);
    }
  }
  FDecPSep = Value;
  Paint();
}

void TNumIO2::SetFixPointDecPlaces(int32_t Value) {
  // Zero or negative counts are ignored and anything above 15 is capped; the buffer is then
  // rewritten with the new count.
  if (Value <= 0 || Value == FDecP) return;
  FDecP = std::min(Value, 15);
  SetNioValue(GetNioValue());
}

void TNumIO2::SetSignificantDigits(int32_t Value) {
  if (Value <= 0 || Value == FSigDig) return;
  // Same limits as the decimal places; rewriting through SetNioValue makes exponent text follow
  // the new digit count.
  FSigDig = std::min(Value, 15);
  SetNioValue(GetNioValue());
}

void TNumIO2::SetRangeLow(double Value) {
  FMinimum = Value;
  // A low bound above the high one drags the high one along, keeping FMinimum <= FMaximum: range
  // 0..10 with SetRangeLow(20) becomes 20..20.
  if (Value > FMaximum) FMaximum = Value;
  Paint();
}

void TNumIO2::SetRangeHigh(double Value) {
  FMaximum = Value;
  // The mirror case: a high bound below the low one drags the low one down.
  if (Value < FMinimum) FMinimum = Value;
  Paint();
}

void TNumIO2::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  // Entering read-only hides the caret at once; leaving it restarts the blink.
  if (Value) {
    StopTimer();
    Paint();
  } else {
    UpdateTimer();
  }
}

void TNumIO2::SetSelBegin(int32_t Value) {
  // The position is clamped to 0..length and the caret follows the moved end; the other end is
  // pushed along so begin never passes end.
  const int32_t n = std::clamp(Value, 0, static_cast<int32_t>(FInBuffer.size()));
  FSelBegin = FCaretPos = n;
  if (FSelEnd < n) FSelEnd = n;
  Paint();
}

void TNumIO2::SetSelEnd(int32_t Value) {
  const int32_t n = std::clamp(Value, 0, static_cast<int32_t>(FInBuffer.size()));
  FSelEnd = FCaretPos = n;
  if (FSelBegin > n) FSelBegin = n;
  Paint();
}

// ---- layout and colour setters ----

namespace {
// Assigns only on a difference and reports it, so these setters repaint only when something
// changed.
template <typename T>
bool Store(T& Field, T Value) {
  if (Field == Value) return false;
  Field = Value;
  return true;
}
}  // namespace

void TNumIO2::SetLeftSpace(int32_t Value) {
  // Negative values are ignored and the space is capped at the control width.
  if (Value < 0 || Value == FLeftSpace) return;
  FLeftSpace = std::min(Value, Width());
  Paint();
}

void TNumIO2::SetTextBoxWidth(int32_t Value) {
  if (Store(FTextBoxWidth, Value)) Paint();
}

void TNumIO2::SetHeight(int32_t Value) {
  // The control is at least 18 pixels high, and the button height shrinks with it so the buttons
  // never outgrow the control.
  const int32_t h = std::max(Value, 18);
  plat::TControl::SetHeight(h);
  if (FButHeight > h) FButHeight = h;
  Paint();
}

void TNumIO2::SetAutoSize(bool Value) {
  if (Store(FAutoSize, Value)) Paint();
}

void TNumIO2::SetEnabled(bool Value) {
  // FEnabled is the copy Paint reads to choose the greyed look.
  FEnabled = Value;
  plat::TCustomControl::SetEnabled(Value);
  Refresh();
}

void TNumIO2::SetLeftText(const std::string& Value) {
  if (Store(FLeftText, Value)) Paint();
}
void TNumIO2::SetRightText(const std::string& Value) {
  if (Store(FRightText, Value)) Paint();
}
void TNumIO2::SetAlignment(plat::TAlignment Value) {
  if (Store(FAlignment, Value)) Paint();
}
void TNumIO2::SetLeftTextAlignment(plat::TAlignment Value) {
  if (Store(FLTAlignment, Value)) Paint();
}
void TNumIO2::SetRightTextAlignment(plat::TAlignment Value) {
  if (Store(FRTAlignment, Value)) Paint();
}
void TNumIO2::SetFrameStyle(TFrameStyle Value) {
  if (Store(FFrameStyle, Value)) Paint();
}
void TNumIO2::SetHideSelection(bool Value) {
  if (Store(FHideSel, Value)) Paint();
}
void TNumIO2::SetColorBoxBG(TColor Value) {
  if (Store(FColorBoxBG, Value)) Paint();
}
void TNumIO2::SetColorBoxText(TColor Value) {
  if (Store(FColorBoxText, Value)) Paint();
}
void TNumIO2::SetColorOutBG(TColor Value) {
  if (Store(FColorOutBG, Value)) Paint();
}
void TNumIO2::SetColorOutText(TColor Value) {
  if (Store(FColorOutText, Value)) Paint();
}
void TNumIO2::SetColorWarnBG(TColor Value) {
  // The warning colours repaint even when unchanged.
  FColorWarnBG = Value;
  Paint();
}
void TNumIO2::SetColorWarnText(TColor Value) {
  FColorWarnTxt = Value;
  Paint();
}

void TNumIO2::SetColorScheme(TColorScheme Value) {
  if (!Store(FColorScheme, Value)) return;
  // Only the gray and white lines follow the scheme: csBWG uses fixed gray and white, other
  // schemes the system button shadow and highlight; the black line is left as it is.
  FColGrayLine = Value == csBWG ? TColor(0x808080) : plat::clBtnShadow;
  FColWhiteLine = Value == csBWG ? TColor(0xFFFFFF) : plat::clBtnHighlight;
  Paint();
}

void TNumIO2::SetButVisible(bool Value) {
  if (Store(FButVisible, Value)) Paint();
}
void TNumIO2::SetBut3D(bool Value) {
  if (Store(FBut3D, Value)) Paint();
}
void TNumIO2::SetButWidth(int32_t Value) {
  // The width is clamped to 8..50 before comparing, so a value that clamps to the current width
  // does not repaint.
  if (Store(FButWidth, std::clamp(Value, 8, 50))) Paint();
}
void TNumIO2::SetButSpace(int32_t Value) {
  if (Store(FButSpace, std::clamp(Value, 0, 50))) Paint();
}
void TNumIO2::SetButHeight(int32_t Value) {
  // The height goes from 18 up to the control height; the upper bound is applied last, so a
  // control under 18 pixels wins.
  if (Store(FButHeight, std::min(std::max(Value, 18), Height()))) Paint();
}
void TNumIO2::SetButIncrem(double Value) {
  if (Store(FButIncrem, Value)) Paint();
}
void TNumIO2::SetButColor(TColor Value) {
  if (Store(FButColor, Value)) Paint();
}

void TNumIO2::SetGaugeVisible(bool Value) {
  if (Store(FGaugeVisib, Value)) Paint();
}
void TNumIO2::SetGaugeHeight(int32_t Value) {
  if (Value == FGaugeHeight) return;
  // The gauge keeps at least 3 pixels and leaves 18 pixels above itself and its margin for the
  // text row; with Height 40 and margin 2 the cap is 20, and the floor of 3 wins if the two
  // collide.
  FGaugeHeight = std::max(std::min(Value, Height() - FGaugeTopMarg - 18), 3);
  Paint();
}
void TNumIO2::SetGaugeTopMargin(int32_t Value) {
  if (Value == FGaugeTopMarg) return;
  // The margin ranges from 0 to the height left after the gauge and the 18-pixel text row.
  FGaugeTopMarg = std::max(std::min(Value, Height() - FGaugeHeight - 18), 0);
  Paint();
}
void TNumIO2::SetGaugeWidth(int32_t Value) {
  if (Value == FGaugeWidth) return;
  // At least 10 pixels, but no wider than what lies right of the left margin; the upper bound is
  // applied last.
  FGaugeWidth = std::min(std::max(Value, 10), Width() - FGaugeLeftMarg);
  Paint();
}
void TNumIO2::SetGaugeLeftMargin(int32_t Value) {
  if (Value == FGaugeLeftMarg) return;
  // The margin ranges from 0 to the width left after the gauge.
  FGaugeLeftMarg = std::max(std::min(Value, Width() - FGaugeWidth), 0);
  Paint();
}
void TNumIO2::SetGaugeColor(TColor Value) {
  if (Store(FGaugeColor, Value)) Paint();
}
void TNumIO2::SetGaugeColorBg(TColor Value) {
  if (Store(FGaugeColorBg, Value)) Paint();
}
void TNumIO2::SetGaugeColorFrame(TColor Value) {
  if (Store(FGaugeColorFrm, Value)) Paint();
}
void TNumIO2::SetGaugeFrameStyle(TFrameStyle Value) {
  if (Store(FGaugeFrameSt, Value)) Paint();
}

// ---- geometry ----

int32_t TNumIO2::TextW(const std::string& S) const {
  // Measuring happens on the private bitmap with a copy of the control's font, so the control's
  // own canvas is not needed.
  plat::TCanvas* c = FMeasure->Canvas();
  c->Font()->Assign(Font());
  return c->TextWidth(S);
}

// Rows reserved below the text row for the gauge, its top margin and one spare pixel, or 0 when
// hidden; mouse handling and Paint both subtract this from Height.
int32_t TNumIO2::GaugeStrip() const { return FGaugeVisib ? FGaugeHeight + FGaugeTopMarg + 1 : 0; }

// The X of the gap before character N, using the same offsets Paint uses to place the text; a
// negative N counts as 0.
int32_t TNumIO2::CharPosToXCoords(int32_t N) const {
  const int32_t w = TextW(FInBuffer);
  const int32_t cw = TextW(FInBuffer.substr(0, static_cast<size_t>(std::max(N, 0))));
  switch (FAlignment) {
    case plat::taLeftJustify:
      return cw + FLeftSpace + 4;
    case plat::taRightJustify:
      return cw + FLeftSpace + FTextBoxWidth - w - 2;
    case plat::taCenter:
      break;
  }
  return cw + FLeftSpace + (FTextBoxWidth - w) / 2 + 2;
}

// Inverse of CharPosToXCoords by average character width, not per glyph: for "1234" 28 pixels
// wide, a is 7, and left-aligned with FLeftSpace 0 a click at X 13 gives c 10 and position (10 +
// 3) / 7 = 1.
int32_t TNumIO2::XCoordsToCharPos(int32_t X) const {
  if (FInBuffer.empty()) return 0;
  const auto len = static_cast<int32_t>(FInBuffer.size());
  const int32_t w = TextW(FInBuffer);
  // A font narrower than one pixel a character must not divide by zero.
  const int32_t a = std::max(w / len, 1);
  int32_t c = 0;
  switch (FAlignment) {
    case plat::taLeftJustify:
      c = X - FLeftSpace - 3;
      break;
    case plat::taRightJustify:
      c = X + w - FLeftSpace - FTextBoxWidth + 3;
      break;
    case plat::taCenter:
      c = X - FLeftSpace - (FTextBoxWidth - w) / 2 - 1;
      break;
  }
  // Clicks before the text map to position 0 and clicks past it to the length.
  c = std::max(c, 0);
  return std::min((std::min(w, c) + a / 2) / a, len);
}

// X maps linearly onto FMinimum..FMaximum across the gauge, snaps to the nearest pivot when there
// are any, and is clamped; with margin 10, width 100 and range 0..50, X 60 gives 25.
double TNumIO2::GaugeValueAt(int32_t X) const {
  // A control narrower than its gauge margin leaves no strip to divide by.
  double v = FGaugeWidth <= 0
                 ? FMinimum
                 : FMinimum + static_cast<double>(X - FGaugeLeftMarg) / FGaugeWidth * (FMaximum - FMinimum);
  if (ButtonPivots.size() == 1) {
    v = ButtonPivots[0];
  } else if (!ButtonPivots.empty()) {
    // Ties keep the earlier pivot, because only a strictly smaller distance replaces the current
    // choice.
    double best = static_cast<double>(Qel_univconst::uc_MaxReal);
    double nearest = v;
    for (double p : ButtonPivots)
      if (std::fabs(p - v) < best) {
        best = std::fabs(p - v);
        nearest = p;
      }
    v = nearest;
  }
  return std::clamp(v, FMinimum, FMaximum);
}

// Without pivots the value steps by FButIncrem and is clamped to the range; with pivots it lands
// on a pivot, and that result is not clamped.
double TNumIO2::SpinValue(bool Up) const {
  const double f = GetNioValue();
  if (ButtonPivots.empty()) {
    const double v = Up ? f + FButIncrem : f - FButIncrem;
    return std::min(std::max(v, FMinimum), FMaximum);
  }
  // eps is 10 to the power of -FDecP, 0.01 when FDecP is 2.
  const double eps = std::exp(-FDecP * std::log(10.0));
  size_t l = 0;
  double best = static_cast<double>(Qel_univconst::uc_MaxReal);
  for (size_t i = 0; i < ButtonPivots.size(); ++i)
    if (std::fabs(ButtonPivots[i] - f) < best) {
      best = std::fabs(ButtonPivots[i] - f);
      l = i;
    }
  // The nearest pivot is the result unless the value already sits on or beyond it: with pivots 1,
  // 2, 5, value 2 steps down to 1 or up to 5, while value 3 (nearest 2) steps down to 2 or up to
  // 5; steps follow list order.
  if (!Up && l > 0 && f <= ButtonPivots[l] + eps) --l;
  if (Up && f >= ButtonPivots[l] - eps && l + 1 < ButtonPivots.size()) ++l;
  return ButtonPivots[l];
}

// ---- keyboard ----

void TNumIO2::WndProc(plat::TMessage& Message) {
  switch (Message.Msg) {
    // Key-down is handled entirely here and answered with Result 1, so the base never sees it;
    // key-up only clears the Shift and Ctrl flags before going to the base.
    case plat::CN_KEYDOWN:
      KeyDownNio(static_cast<plat::Word>(Message.WParam));
      Message.Result = 1;
      return;
    case plat::CN_KEYUP:
      if (Message.WParam == plat::VK_SHIFT) FKeyShifted = false;
      if (Message.WParam == plat::VK_CONTROL) FKeyCntrl = false;
      break;
    // Focus gained through the system restarts the blink too, not only SetFocus and Click.
    case plat::WM_SETFOCUS:
      plat::TCustomControl::WndProc(Message);
      if (!FReadOnly) UpdateTimer();
      return;
    default:
      break;
  }
  plat::TCustomControl::WndProc(Message);
}

// Removes FSelBegin..FSelEnd and collapses caret and selection to the start; with ZeroWhenEmpty
// set and nothing left, the buffer is refilled with the text of 0 in the current format.
void TNumIO2::DeleteSelection(bool ZeroWhenEmpty) {
  FInBuffer.erase(static_cast<size_t>(FSelBegin), static_cast<size_t>(FSelEnd - FSelBegin));
  if (ZeroWhenEmpty && FInBuffer.empty()) SetNioValue(0);
  FCaretPos = FSelEnd = FSelBegin;
}

// Edits FInBuffer for one key, then validates the result, fixes selection and caret, fires Changed
// and repaints; Shift and Ctrl are flags set here and cleared on key-up in WndProc.
void TNumIO2::KeyDownNio(plat::Word Key) {
  // A form that previews keys sees each key first, through the parent.
  if (plat::TCustomForm* form = plat::GetParentForm(this); form != nullptr && form->KeyPreview() && Parent())
    Parent()->Perform(plat::WM_KEYDOWN, Key, 0);
  if (Key == plat::VK_SHIFT) {
    FKeyShifted = true;
    return;
  }
  if (Key == plat::VK_CONTROL) {
    FKeyCntrl = true;
    return;
  }
  // Read-only lets only Ctrl+C through.
  if (FReadOnly && !(FKeyCntrl && Key == 'C')) return;
  // Kept so the online check can undo the edit.
  const std::string oldText = FInBuffer;
  const int32_t oldCaret = FCaretPos;
  bool changed = false;
  const bool hasSel = FSelBegin < FSelEnd;
  const auto len = [this] { return static_cast<int32_t>(FInBuffer.size()); };
  if (FKeyCntrl) {
    const std::string selected =
        FInBuffer.substr(static_cast<size_t>(FSelBegin), static_cast<size_t>(FSelEnd - FSelBegin));
    switch (Key) {
      case 'C':
        plat::Clipboard()->SetAsText(selected);
        break;
      case 'X':
        plat::Clipboard()->SetAsText(selected);
        DeleteSelection(true);
        changed = true;
        break;
      case 'V':
        // Pasted text goes in at the caret without replacing a selection; the online check below
        // is its only filter.
        if (plat::Clipboard()->HasFormat(plat::CF_TEXT)) {
          const std::string t = plat::Clipboard()->AsText();
          FInBuffer.insert(static_cast<size_t>(FCaretPos), t);
          FCaretPos += static_cast<int32_t>(t.size());
          changed = true;
        }
        break;
      default:
        // Any other Ctrl key beeps when FBeep is set.
        if (FBeep) plat::MessageBeep(0xFFFF);
        break;
    }
  } else {
    char ch = 0;
    switch (Key) {
      case plat::VK_BACK:
        if (hasSel) {
          DeleteSelection(true);
        } else if (FCaretPos > 0) {
          FInBuffer.erase(static_cast<size_t>(FCaretPos - 1), 1);
          --FCaretPos;
        }
        // Backspace and Delete report a change even when nothing was removed.
        changed = true;
        break;
      case plat::VK_TAB:
        // Tab asks the parent to move focus to the next control.
        if (Parent()) Parent()->Perform(plat::WM_NEXTDLGCTL, 0, 0);
        break;
      case plat::VK_END:
        FCaretPos = len();
        break;
      case plat::VK_HOME:
        FCaretPos = 0;
        break;
      case plat::VK_LEFT:
      // Up and Down act like Left and Right.
      case plat::VK_UP:
        if (FCaretPos > 0) --FCaretPos;
        break;
      case plat::VK_RIGHT:
      case plat::VK_DOWN:
        if (FCaretPos < len()) ++FCaretPos;
        break;
      case plat::VK_DELETE:
        if (hasSel) {
          DeleteSelection(true);
        } else if (FCaretPos < len()) {
          FInBuffer.erase(static_cast<size_t>(FCaretPos), 1);
        }
        changed = true;
        break;
      case plat::VK_ADD:
      case plat::VK_OEM_PLUS:
        ch = '+';
        break;
      case plat::VK_SUBTRACT:
      case plat::VK_OEM_MINUS:
        ch = '-';
        break;
      case plat::VK_DECIMAL:
      // The numpad decimal key and the comma key both type a comma; only the period key types a
      // point.
      case plat::VK_OEM_COMMA:
        ch = ',';
        break;
      case plat::VK_OEM_PERIOD:
        ch = '.';
        break;
      default:
        // Letters A to F arrive as upper-case key codes and are typed as they are, covering hex
        // digits; other letters beep.
        if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'F'))
          ch = static_cast<char>(Key);
        else if (Key >= plat::VK_NUMPAD0 && Key <= plat::VK_NUMPAD9)
          ch = static_cast<char>('0' + Key - plat::VK_NUMPAD0);
        else if (FBeep)
          plat::MessageBeep(0xFFFF);
        break;
    }
    if (ch != 0) {
      // With Shift held, the digits 4, 5 and 6 type the dynamic-format prefixes $, % and &.
      if (FKeyShifted && ch == '4') ch = '$';
      if (FKeyShifted && ch == '5') ch = '%';
      if (FKeyShifted && ch == '6') ch = '&';
      // A typed character replaces the selection; ZeroWhenEmpty is false so the buffer is not
      // refilled before the insert.
      if (hasSel) DeleteSelection(false);
      FInBuffer.insert(static_cast<size_t>(FCaretPos), 1, ch);
      ++FCaretPos;
      changed = true;
    }
  }
  // With online checking, empty text or a lone sign passes as a partial entry; any other invalid
  // result restores the old text and caret, cancels the change and may beep.
  if (FOnlineCheck && !(FInBuffer.empty() || FInBuffer == "-" || FInBuffer == "+" || CheckValidity(FInBuffer))) {
    FInBuffer = oldText;
    FCaretPos = oldCaret;
    changed = false;
    if (FBeep) plat::MessageBeep(0xFFFF);
  }
  // The text may have shrunk, so the selection is clamped to it.
  FSelEnd = std::min(FSelEnd, len());
  FSelBegin = std::min(FSelBegin, FSelEnd);
  // In fixed point a caret right of the point selects the character after it, so the next digit
  // overwrites it: with FDecP 2 and "12.34", caret 3 selects the 3.
  if (FInputFormat == itFixPoint && FCaretPos > len() - FDecP - 1) {
    FSelBegin = FCaretPos;
    FSelEnd = std::min(FCaretPos + 1, len());
  } else {
    // Otherwise the selection collapses, so any key clears it.
    FSelBegin = FSelEnd;
  }
  FCaretVisib = true;
  if (changed) Changed();
  Paint();
}

// ---- mouse ----

void TNumIO2::MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int32_t X, int32_t Y) {
  // A click shows the caret at once unless read-only.
  if (!FReadOnly) FCaretVisib = true;
  const int32_t gs = GaugeStrip();
  // The text row is everything above the gauge strip; a click there places the caret and clears
  // the selection.
  if (Y > 0 && Y < Height() - gs) {
    FCaretPos = FSelBegin = FSelEnd = XCoordsToCharPos(X);
    Paint();
  }
  // A click in the gauge sets the value; Changed waits for MouseUp through FValueChanged, so a
  // click or drag reports once.
  if (FGaugeVisib && Y > Height() - gs && X >= FGaugeLeftMarg && X <= FGaugeLeftMarg + FGaugeWidth) {
    SetNioValue(GaugeValueAt(X));
    FValueChanged = true;
  }
  // The buttons start FButSpace past the text box; the upper half of FButHeight spins up, the
  // lower half down, and Changed fires at once.
  const int32_t x0 = FLeftSpace + FTextBoxWidth + FButSpace;
  if (FButVisible && X > x0 && X < x0 + FButWidth && Y > 0 && Y < FButHeight) {
    SetNioValue(SpinValue(Y <= FButHeight / 2));
    Changed();
  }
  plat::TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TNumIO2::MouseMove(plat::TShiftState Shift, int32_t X, int32_t Y) {
  // 0 is left of the text box, 1 inside it and 2 to its right.
  FMouseAreaCode = X > FLeftSpace + FTextBoxWidth ? 2 : X > FLeftSpace ? 1 : 0;
  if (Shift.Contains(plat::ssLeft)) {
    const int32_t gs = GaugeStrip();
    // Dragging in the text row moves the selection end when right of FSelBegin and the begin
    // otherwise; both setters move the caret as well.
    if (Y > 0 && Y < Height() - gs) {
      const int32_t p = XCoordsToCharPos(X);
      if (p > FSelBegin)
        SetSelEnd(p);
      else
        SetSelBegin(p);
    } else if (FGaugeVisib && Y > Height() - gs && X >= FGaugeLeftMarg - 1 && X <= FGaugeLeftMarg + FGaugeWidth + 1) {
      const double v = GaugeValueAt(X);
      SetNioValue(v);
      FValueChanged = true;
      if (OnGaugeChange) OnGaugeChange(this, Shift, v);
    }
  }
  plat::TCustomControl::MouseMove(Shift, X, Y);
}

void TNumIO2::MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int32_t X, int32_t Y) {
  if (FValueChanged) {
    FValueChanged = false;
    Changed();
  }
  plat::TCustomControl::MouseUp(Button, Shift, X, Y);
}

}  // namespace Qel_numio
