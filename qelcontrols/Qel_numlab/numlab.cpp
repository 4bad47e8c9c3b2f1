/*
 * Formats a label's number and paints the label. The helpers in the anonymous namespace do the
 * integer, radix, degree and engineering conversions. FormatValue picks one of them by
 * FDisplayType, DisplayText then swaps separators, adds the plus sign and calls OnBeforeDisplay,
 * and Paint places that text in the value field. Most setters go through Store, which repaints
 * only when the field actually changes. Paint builds the whole picture on an off-screen bitmap and
 * copies it in one Draw. In transparent mode the copy is ANDed onto the control's canvas, so white
 * pixels let the parent show.
 */
#include <cmath>
#include <memory>

#include "platform/plat_compiler.h"
#include "platform/plat_datetime.h"
#include "platform/plat_sysutils.h"
#include "qelcontrols/Qel_numlab.h"
#include "qelcore/Qel_qelbase/Qel_qelbase_draw.h"

using namespace plat;
using namespace Qel_qelbase;

namespace Qel_numlab {

namespace {

// The value rounded to the nearest integer (halves to even); false when it has no 64-bit form.
bool RoundToInt64(double v, Int64& r) {
  // Every comparison with NaN is false, so NaN and both infinities are rejected here.
  if (!(v > -9223372036854775808.0 - 1.0 && v < 9223372036854775808.0)) return false;
  // nearbyint in the default rounding mode sends halves to even: 2.5 becomes 2 and 3.5 becomes 4.
  double n = std::nearbyint(v);
  // A value just below 2^63 can round up to 2^63, which has no Int64 form.
  if (n < -9223372036854775808.0 || n >= 9223372036854775808.0) return false;
  r = static_cast<Int64>(n);
  return true;
}

std::string Digits(Int64 v, unsigned Base, int32_t MinDigits) {
  // Digits are produced least significant first and inserted at the front. The do-while gives "0"
  // for zero, and -1 in base 16 gives sixteen 'F's.
  uint64_t u = static_cast<uint64_t>(v);  // negatives as two's complement
  std::string r;
  do {
    r.insert(r.begin(), "0123456789ABCDEF"[u % Base]);
    u /= Base;
  } while (u != 0);
  // Left padding with zeros up to MinDigits: 255 in base 16 with MinDigits 4 gives "00FF".
  if (static_cast<int32_t>(r.size()) < MinDigits) r.insert(0, static_cast<size_t>(MinDigits) - r.size(), '0');
  return r;
}

const char* const kDegree = "\xC2\xB0";

std::string Degrees(double v, TDisplay Kind, int32_t Prec) {
  if (!std::isfinite(v)) return Format("%f", {v});
  std::string sign = v < 0 ? "-" : "";
  double a = std::fabs(v);
  if (Kind == dtDeg) return sign + Format("%.*f", {Prec, a}) + kDegree;
  // Round the smallest unit first so that carries reach minutes and degrees.
  double unit = Kind == dtDegMin ? 60.0 : 3600.0;
  // scaled is the magnitude in minutes (or seconds), rounded to Prec decimals. For 12.5 with
  // dtDegMin and Prec 2: 12.5*60*100 = 75000, so scaled = 750.
  double scaled = std::nearbyint(a * unit * std::pow(10.0, Prec)) / std::pow(10.0, Prec);
  if (!std::isfinite(scaled)) return sign + Format("%.*f", {Prec, a}) + kDegree;  // far too wide anyway
  // For scaled 750 in minutes: deg = 12 and rest = 30. 12.99999 with Prec 0 rounds to 780 minutes,
  // giving 13 degrees and 0 minutes.
  double deg = std::floor(scaled / unit);
  double rest = scaled - deg * unit;
  std::string degText = Format("%.0f", {deg}) + kDegree;
  // The width counts two integer digits, the point and Prec decimals. Prec 2 gives 5, as in
  // "05.25", and Prec 0 gives 2.
  int32_t width = Prec > 0 ? Prec + 3 : 2;
  if (Kind == dtDegMin) {
    std::string m = Format("%.*f", {Prec, rest});
    if (static_cast<int32_t>(m.size()) < width) m.insert(0, static_cast<size_t>(width) - m.size(), '0');
    return sign + degText + m + "'";
  }
  // rest is in seconds below 3600. For 12.5 with Prec 2: rest = 1800, mins = 30, seconds "00.00",
  // giving 12°30'00.00".
  double mins = std::floor(rest / 60.0);
  std::string s = Format("%.*f", {Prec, rest - mins * 60.0});
  if (static_cast<int32_t>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
  return sign + degText + Format("%.2d", {static_cast<int>(mins)}) + "'" + s + "\"";
}

std::string Engineering(double v, int32_t Prec) {
  if (!std::isfinite(v)) return Format("%f", {v});
  std::string sign = v < 0 ? "-" : "";
  double a = std::fabs(v);
  int e3 = 0;
  if (a != 0) {
    // The largest multiple of three at or below the decimal exponent. 12345 has log10 of about
    // 4.09, giving e3 = 3 and a mantissa of 12.345. 0.00123 gives e3 = -3 and a mantissa of 1.23.
    e3 = static_cast<int>(std::floor(std::log10(a) / 3.0)) * 3;
    // Rounding the mantissa may carry it to 1000: move on to the next group then.
    if (a / std::pow(10.0, e3) >= 1000.0 - 0.5 * std::pow(10.0, -Prec)) e3 += 3;
  }
  // The exponent magnitude is padded to at least three digits, and its sign is added separately.
  std::string exp = Format("%.3d", {e3 < 0 ? -e3 : e3});
  return sign + Format("%.*f", {Prec, a / std::pow(10.0, e3)}) + "E" + (e3 < 0 ? "-" : "+") + exp;
}

}  // namespace

// Keeps the current position and sets the default size of 160 x 28.
TNumLab::TNumLab(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(Left(), Top(), 160, 28); }

void TNumLab::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TNumLab*>(Source);
  if (!s) {
    TGraphicControl::Assign(Source);
    return;
  }
  // The fields are written directly rather than through the setters, so the label repaints only
  // once, at the end.
  FLeftSpace = s->FLeftSpace;
  FEmpty = s->FEmpty;
  FLabWidth = s->FLabWidth;
  FDecP = s->FDecP;
  FLeftText = s->FLeftText;
  FRightText = s->FRightText;
  FFrameStyle = s->FFrameStyle;
  FAlignment = s->FAlignment;
  FRTAlignment = s->FRTAlignment;
  FLTAlignment = s->FLTAlignment;
  FOverFlowIndi = s->FOverFlowIndi;
  FLabValue = s->FLabValue;
  FStateText = s->FStateText;
  FTransParent = s->FTransParent;
  FColorLabBakG = s->FColorLabBakG;
  FColorLabText = s->FColorLabText;
  FColorOutBakG = s->FColorOutBakG;
  FColorOutText = s->FColorOutText;
  FColBlackLine = s->FColBlackLine;
  FColGrayLine = s->FColGrayLine;
  FColWhiteLine = s->FColWhiteLine;
  FColorScheme = s->FColorScheme;
  FDisplayType = s->FDisplayType;
  Paint();
}

void TNumLab::AssignTo(TPersistent* Dest) {
  // Copying into another TNumLab runs that label's Assign, so the field list lives in one place.
  if (dynamic_cast<TNumLab*>(Dest))
    Dest->Assign(this);
  else
    TGraphicControl::AssignTo(Dest);
}

void TNumLab::SetValue(double V) {
  // NaN never equals itself, so setting NaN again repaints; harmless.
  Store(FLabValue, V);
}
void TNumLab::SetDisplayType(TDisplay V) { Store(FDisplayType, V); }
void TNumLab::SetPrecision(int32_t V) {
  if (V < 0) return;
  // 20 stores 15. The Store comparison uses the clamped value, so setting 20 while Precision is
  // already 15 does not repaint.
  Store(FDecP, std::min(V, 15));
}
void TNumLab::SetComma(bool V) { Store(FComma, V); }
void TNumLab::SetForcePlusSign(bool V) { Store(FPlusSign, V); }
void TNumLab::SetEmpty(bool V) { Store(FEmpty, V); }
void TNumLab::SetLeftText(const std::string& V) { Store(FLeftText, V); }
void TNumLab::SetRightText(const std::string& V) { Store(FRightText, V); }
void TNumLab::SetLeftSpace(int32_t V) {
  if (V < 0) return;
  // The clamp uses the width at the time of the call: on a 160-pixel control, 200 stores 160.
  Store(FLeftSpace, std::min(V, Width()));
}
void TNumLab::SetLabelWidth(int32_t V) { Store(FLabWidth, V); }
void TNumLab::SetAlignment(TAlignment V) { Store(FAlignment, V); }
void TNumLab::SetLeftTextAlignment(TAlignment V) { Store(FLTAlignment, V); }
void TNumLab::SetRightTextAlignment(TAlignment V) { Store(FRTAlignment, V); }
void TNumLab::SetOverflowIndicator(const std::string& V) { Store(FOverFlowIndi, V); }
void TNumLab::SetStateText(const std::string& V) { Store(FStateText, V); }
void TNumLab::SetDTFormat(const std::string& V) { Store(FDtFormat, V); }
void TNumLab::SetFrameStyle(TFrameStyle V) { Store(FFrameStyle, V); }
void TNumLab::SetColorLabBakG(TColor V) { Store(FColorLabBakG, V); }
void TNumLab::SetColorLabText(TColor V) { Store(FColorLabText, V); }
void TNumLab::SetColorOutBakG(TColor V) { Store(FColorOutBakG, V); }
void TNumLab::SetColorOutText(TColor V) { Store(FColorOutText, V); }

void TNumLab::SetColorScheme(TColorScheme V) {
  if (V == FColorScheme) return;
  FColorScheme = V;
  // csBWG uses fixed grey and white lines, and other schemes follow the system's button shadow and
  // highlight colours.
  if (V == csBWG) {
    FColGrayLine = 0x808080;
    FColWhiteLine = 0xFFFFFF;
  } else {
    FColGrayLine = clBtnShadow;
    FColWhiteLine = clBtnHighlight;
  }
  Paint();
}

void TNumLab::SetTransparent(bool V) {
  if (V == FTransParent) return;
  FTransParent = V;
  if (V)
    Invalidate();
  else
    Paint();
}

void TNumLab::SetEnabled(bool V) {
  FEnabled = V;
  TGraphicControl::SetEnabled(V);
  Refresh();
}

void TNumLab::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  FMouseAreaCode = 0;
  // X equal to LeftSpace still counts as left text. With LeftSpace 35 and LabelWidth 80, X of 35
  // gives 0, 36 to 115 give 1, and 116 and beyond give 2. Y is not used.
  if (X > FLeftSpace) FMouseAreaCode = 1;
  if (X > FLeftSpace + FLabWidth) FMouseAreaCode = 2;
  TGraphicControl::MouseMove(Shift, X, Y);
}

std::string TNumLab::FormatValue(bool& Overflow) const {
  Overflow = false;
  const double v = FLabValue;
  Int64 n = 0;
  switch (FDisplayType) {
    case dtFloat:
      // Width 1 means no padding; only the precision shapes the text.
      return Format("%*.*g", {1, FDecP, v});
    case dtFixP:
      return Format("%*.*f", {1, FDecP, v});
    case dtExp:
      return Format("%*.*e", {1, FDecP, v});
    case dtInt:
    case dtZeroInt:
    case dtHex:
    case dtBin:
    case dtOct:
      if (!RoundToInt64(v, n)) {
        Overflow = true;
        return FOverFlowIndi;
      }
      // dtInt formats with precision 0, so Precision has no effect on it.
      if (FDisplayType == dtInt) return Format("%*.*d", {1, 0, static_cast<long long>(n)});
      // A precision on %d pads with zeros after the sign: -7 with Precision 3 gives "-007".
      if (FDisplayType == dtZeroInt) return Format("%*.*d", {1, FDecP, static_cast<long long>(n)});
      return Digits(n, FDisplayType == dtHex ? 16 : FDisplayType == dtBin ? 2 : 8, FDecP);
    case dtDateTime:
      return FormatDateTime(FDtFormat, v);
    case dtState:
      return FStateText;
    case dtDeg:
    case dtDegMin:
    case dtDegMinSec:
      return Degrees(v, FDisplayType, FDecP);
    case dtEEng:
      return Engineering(v, FDecP);
    case dtEEngNoDP:
      return Engineering(v, 0);
  }
  // Reached only for values outside the enumeration; such values paint an empty field.
  return std::string();
}

// GCC 12 reports -Wrestrict inside std::string when "literal" + a temporary string is
// inlined: a false positive of that compiler, silenced here alone.
QEL_GCC_WARNING_OFF("-Wrestrict")
std::string TNumLab::DisplayText() {
  bool overflow;
  std::string text = FormatValue(overflow);
  // dtZeroInt, dtOct and the real forms are not plain and do get the separator swap and the plus
  // sign.
  const bool plain =
      FDisplayType == dtHex || FDisplayType == dtDateTime || FDisplayType == dtState || FDisplayType == dtBin;
  if (!plain && !overflow) {
    for (char& c : text)
      if (FComma ? c == '.' : c == ',') c = FComma ? ',' : '.';
    // Only values strictly above 0 get the sign, so 0 and NaN get none.
    if (FPlusSign && FLabValue > 0) text.insert(0, "+");
  }
  // The event sees the text after the separator and sign changes. Paint measures the event's
  // result for the overflow test.
  if (OnBeforeDisplay) OnBeforeDisplay(this, text);
  return text;
}
QEL_GCC_WARNING_ON

void TNumLab::Paint() {
  // The label paints while visible, or always in the designer.
  if (!Visible() && !ComponentState().Contains(csDesigning)) return;
  const Integer W = Width(), H = Height(), LS = FLeftSpace, LW = FLabWidth;
  if (W <= 0 || H <= 0) return;
  TCanvas* cv = Canvas();
  cv->Font()->Assign(Font());
  // A fixed sample text gives a line height that does not depend on which digits are shown, so the
  // vertical position ty stays steady.
  const Integer TH = cv->TextHeight("(8g]}\xC3\x9C\xC3\x84\xC2\xA7");
  const Integer ty = (H - TH) / 2;

  auto B = std::make_unique<TBitmap>(W, H);
  TCanvas* bc = B->Canvas();
  bc->Font()->Assign(Font());
  // White is the neutral colour for the final AND copy in transparent mode.
  const TColor back = FTransParent ? clWhite : FColorOutBakG;
  bc->Pen()->SetColor(back);
  bc->Brush()->SetColor(back);
  bc->Rectangle(0, 0, W, H);

  auto outText = [&](const std::string& t, bool leftText) {
    Integer TW = bc->TextWidth(t);
    Integer x = 0;
    TAlignment al = leftText ? FLTAlignment : FRTAlignment;
    if (leftText) {
      // A right-justified left text ends 5 pixels before LeftSpace, and a left-justified one
      // starts at 7.
      x = al == taLeftJustify ? 7 : al == taRightJustify ? LS - TW - 5 : (LS - TW) / 2;
    } else {
      x = al == taLeftJustify ? LS + LW + 7 : al == taRightJustify ? W - TW - 6 : (W - LS - LW - TW) / 2 + LS + LW + 1;
    }
    if (FEnabled) {
      bc->Font()->SetColor(FColorOutText);
      bc->TextOut(x, ty, t);
    } else {
      // The shadow sits one pixel right (left for right-justified right text) and below.
      Integer sx = (!leftText && al == taRightJustify) ? x - 1 : x + 1;
      // A clear brush keeps the second TextOut from painting its background over the white shadow.
      bc->Brush()->SetStyle(bsClear);
      bc->Font()->SetColor(clWhite);
      bc->TextOut(sx, ty + 1, t);
      bc->Font()->SetColor(0x808080);
      bc->TextOut(x, ty, t);
      bc->Brush()->SetColor(back);
    }
  };
  outText(FLeftText, true);
  outText(FRightText, false);

  bc->Pen()->SetColor(FFrameStyle == fsNone ? FColorLabBakG : FFrameStyle == fsEmbossed ? FColWhiteLine : FColGrayLine);
  bc->Brush()->SetColor(FColorLabBakG);
  DrawFrame(bc, FFrameStyle, LS + 1, 0, LS + LW, H - 2, clWhite, 0xC0C0C0, 0x808080, clBlack, clBlack);

  if (!FEmpty) {
    std::string text = DisplayText();
    // The text must fit within LabelWidth minus 6 pixels. dtState always shows its own text, and
    // TextRect then clips it to the field.
    if (bc->TextWidth(text) > LW - 6 && FDisplayType != dtState) text = FOverFlowIndi;
    const Integer TW = bc->TextWidth(text);
    bc->Font()->SetColor(FEnabled ? FColorLabText : clBtnShadow);
    // With LeftSpace 35, LabelWidth 80 and a 30-pixel text: left gives 39, right gives 83, and
    // centre gives 62.
    Integer x = FAlignment == taLeftJustify    ? LS + 4
                : FAlignment == taRightJustify ? LS + LW - TW - 2
                                               : LS + 2 + (LW - TW) / 2;
    // The clip rectangle keeps the text inside the frame's inner edge.
    bc->TextRect({LS + 3, 2, LS + LW - 1, H - 3}, x, ty, text);
  }

  if (FTransParent) {
    // The field is filled on the control's canvas first. ANDing the bitmap's white areas leaves
    // that fill and the parent's pixels, so only darker text and lines mark them.
    const TColor fill = FColorLabText == clBlack ? FColorLabBakG : clWhite;
    cv->Pen()->SetColor(fill);
    cv->Brush()->SetColor(fill);
    cv->Rectangle(LS + 2, 2, LS + LW, H - 2);
    cv->SetCopyMode(SRCAND);
  } else {
    cv->SetCopyMode(SRCCOPY);
  }
  cv->Draw(0, 0, B.get());
  // The canvas is left in plain copy mode for any later drawing.
  cv->SetCopyMode(SRCCOPY);
}

}  // namespace Qel_numlab
