// The numeric label: formatting, setters and the painted field, texts and indicator,
// opaque and transparent over a coloured parent.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_numlab.h"

using namespace plat;
using namespace Qel_numlab;

namespace {

// A parent colour that no part of the label uses, so a transparent label can be seen through.
constexpr TColor kParent = 0x00E0E0;  // yellow-ish form

// Puts the 160x28 label at (10, 10) on the coloured form; the tests add 10 to every label
// coordinate.
struct LabelForm {
  TForm form;
  TNumLab* lab;
  LabelForm() {
    form.SetBounds(0, 0, 200, 50);
    form.SetColor(kParent);
    lab = new TNumLab(&form);
    lab->SetParent(&form);
    lab->SetBounds(10, 10, 160, 28);
  }
};

// Columns holding pixels of colour Ink within rows y0..y1 of the form, as [first, last].
std::pair<int, int> InkColumns(THostDriver& d, int x0, int x1, int y0, int y1, TColor Ink) {
  // Scans columns x0 up to x1 and rows y0 up to y1, both upper ends excluded, stopping each column
  // at its first pixel of Ink. It returns the first and last columns found, or -1 for both when
  // none has ink.
  int first = -1, last = -1;
  for (int x = x0; x < x1; ++x)
    for (int y = y0; y < y1; ++y)
      if (d.Pixel(x, y) == Ink) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}

}  // namespace

// DisplayType, precision, comma and plus sign decide the text. The integer format rounds halves to
// even, so 2.5 gives 2 and -2.5 gives -2. The plus sign is left off for zero. NaN, the infinities
// and 1e19, beyond 64 bits, show the overflow indicator. Hex -1 shows 64 bits. dtEEng keeps
// exponents in steps of three, so 999.96 rounds up to 1.0E+003. The date of 0 uses the default
// DTFormat.
TEST(NumLab, FormatsByDisplayType) {
  TNumLab lab;
  EXPECT_EQ(lab.Width(), 160);
  EXPECT_EQ(lab.Height(), 28);
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    TDisplay type;
    int prec;
    bool comma, plus;
    double v;
    std::string want;
  } cases[] = {
      {dtFixP, 2, false, false, 3.14159, "3.14"},
      {dtFixP, 2, true, false, 3.14159, "3,14"},
      {dtFixP, 2, false, true, 3.14159, "+3.14"},
      {dtFixP, 2, false, true, 0, "0.00"},
      {dtFixP, 2, false, true, -1, "-1.00"},
      {dtInt, 2, false, false, 2.5, "2"},
      {dtInt, 2, false, false, 3.5, "4"},
      {dtInt, 2, false, false, -2.5, "-2"},
      {dtExp, 2, false, false, 12345, "1.2E+004"},
      {dtExp, 2, true, false, 12345, "1,2E+004"},
      {dtFloat, 4, false, false, 3.14159, "3.142"},
      {dtFloat, 3, false, false, 1234567, "1.23E006"},
      // A value with no integer form shows the indicator instead of raising.
      {dtInt, 2, false, true, std::nan(""), "*********"},
      {dtInt, 2, false, true, inf, "*********"},
      {dtInt, 2, false, true, -inf, "*********"},
      {dtInt, 2, false, true, 1e19, "*********"},
      {dtInt, 2, false, false, -9.2e18, "-9200000000000000000"},
      // The further types.
      {dtZeroInt, 4, false, false, -7.2, "-0007"},
      {dtHex, 4, false, true, 255, "00FF"},
      {dtHex, 1, false, false, -1, "FFFFFFFFFFFFFFFF"},
      {dtBin, 8, false, false, 5, "00000101"},
      {dtOct, 1, false, true, 8, "+10"},
      {dtState, 2, false, true, 5, "undefined"},
      {dtDeg, 1, true, false, 12.25, "12,2\xC2\xB0"},
      {dtDegMin, 1, false, false, -12.5,
       "-12\xC2\xB0"
       "30.0'"},
      {dtDegMinSec, 0, false, false, 12.999999,
       "13\xC2\xB0"
       "00'00\""},
      {dtEEng, 2, false, false, 12345, "12.35E+003"},
      {dtEEng, 1, false, false, 999.96, "1.0E+003"},
      {dtEEngNoDP, 2, false, false, 0.0123, "12E-003"},
      {dtDateTime, 2, false, true, 0, "Dec-30, 1899"},
  };
  // All four settings are set again for every case, since each one persists on the label.
  for (const Case& c : cases) {
    lab.SetDisplayType(c.type);
    lab.SetPrecision(c.prec);
    lab.SetComma(c.comma);
    lab.SetForcePlusSign(c.plus);
    lab.SetValue(c.v);
    EXPECT_EQ(lab.DisplayText(), c.want) << "type " << c.type << " value " << c.v;
  }
  // OnBeforeDisplay edits the formatted text. The plus sign left on from the last case gives
  // "+1.00" inside the brackets.
  lab.OnBeforeDisplay = [](TObject*, std::string& t) { t = "<" + t + ">"; };
  lab.SetDisplayType(dtFixP);
  lab.SetValue(1);
  EXPECT_EQ(lab.DisplayText(), "<+1.00>");
}

// Precision above 15 is clamped and a negative one ignored. LeftSpace is clamped to the width of
// 160 and a negative one ignored. LabelWidth takes 1000 unclamped.
TEST(NumLab, SettersClampAndIgnore) {
  TNumLab lab;
  lab.SetPrecision(20);
  EXPECT_EQ(lab.Precision(), 15);
  lab.SetPrecision(-1);
  EXPECT_EQ(lab.Precision(), 15);
  lab.SetLeftSpace(500);
  EXPECT_EQ(lab.LeftSpace(), 160);
  lab.SetLeftSpace(-3);
  EXPECT_EQ(lab.LeftSpace(), 160);
  lab.SetLabelWidth(1000);
  EXPECT_EQ(lab.LabelWidth(), 1000);
  EXPECT_EQ(lab.OverflowIndicator(), "*********");
  EXPECT_EQ(lab.DTFormat(), "mmm-dd, yyyy");
  EXPECT_EQ(lab.DisplayType(), dtFixP);
  EXPECT_EQ(lab.FrameStyle(), Qel_qelbase::fsLowered);
  EXPECT_EQ(lab.Alignment(), taCenter);
  EXPECT_EQ(lab.LeftTextAlignment(), taRightJustify);
  EXPECT_EQ(lab.RightTextAlignment(), taLeftJustify);
}

// Assign copies the value, precision, texts, indicator, colours, scheme and display type. It does
// not copy Comma, ForcePlusSign or DTFormat. Assigning from a plain TPersistent raises
// EConvertError.
TEST(NumLab, AssignCopiesTheListedFieldsOnly) {
  TNumLab a, b;
  a.SetValue(7);
  a.SetPrecision(4);
  a.SetLeftText("L");
  a.SetOverflowIndicator("#");
  a.SetColorLabBakG(clRed);
  a.SetColorScheme(Qel_qelbase::csSystem);
  a.SetDisplayType(dtExp);
  a.SetComma(true);
  a.SetForcePlusSign(true);
  a.SetDTFormat("yyyy");
  b.Assign(&a);
  EXPECT_EQ(b.Value(), 7);
  EXPECT_EQ(b.Precision(), 4);
  EXPECT_EQ(b.LeftText(), "L");
  EXPECT_EQ(b.OverflowIndicator(), "#");
  EXPECT_EQ(b.ColorLabBakG(), clRed);
  EXPECT_EQ(b.ColorScheme(), Qel_qelbase::csSystem);
  EXPECT_EQ(b.DisplayType(), dtExp);
  EXPECT_FALSE(b.Comma());
  EXPECT_FALSE(b.ForcePlusSign());
  EXPECT_EQ(b.DTFormat(), "mmm-dd, yyyy");
  TPersistent plain;
  EXPECT_THROW(b.Assign(&plain), EConvertError);
}

TEST(NumLab, PaintsFieldTextsAndTheIndicator) {
  LabelForm f;
  TNumLab& lab = *f.lab;
  lab.SetLeftText("U");
  lab.SetRightText("V");
  lab.SetColorLabBakG(0xFFFFC0);
  THostDriver d(&f.form);
  const int LS = lab.LeftSpace(), LW = lab.LabelWidth(), X = 10, Y = 10, H = 28;
  // The label's canvas gets the label's font, so the widths and heights measured here match the
  // painted text.
  TCanvas* cv = lab.Canvas();
  cv->Font()->Assign(lab.Font());

  // The value, centred in the field, inside the box computed from TextWidth and TextHeight.
  lab.SetValue(3.14159);
  d.Paint();
  int tw = cv->TextWidth("3.14"), th = cv->TextHeight("3.14");
  // The field's text area starts 2 pixels after LeftSpace, and the value is centred in LabelWidth.
  // The checks allow a few pixels for glyph edges.
  int tx = LS + 2 + (LW - tw) / 2;
  auto ink = InkColumns(d, X + LS + 3, X + LS + LW - 1, Y + 2, Y + H - 3, clBlack);
  EXPECT_GE(ink.first, X + tx);
  EXPECT_LE(ink.first, X + tx + 2);
  EXPECT_LE(ink.second, X + tx + tw);
  EXPECT_GE(ink.second, X + tx + tw - 3);
  // The vertical offset is centred on the height of a probe string, not of the value. Every black
  // pixel in the field must fall within ty..ty+th.
  int ty = (H - cv->TextHeight("(8g]}\xC3\x9C\xC3\x84\xC2\xA7")) / 2;
  for (int y = Y + 2; y < Y + H - 3; ++y)
    for (int x = X + LS + 3; x < X + LS + LW - 1; ++x)
      if (d.Pixel(x, y) == clBlack) {
        EXPECT_GE(y, Y + ty);
        EXPECT_LT(y, Y + ty + th);
      }
  // The field is filled with its colour; outside the field the control's background.
  EXPECT_EQ(d.Pixel(X + LS + 6, Y + 4), TColor(0xFFFFC0));
  EXPECT_EQ(d.Pixel(X + 2, Y + 2), ColorToRGB(clBtnFace));
  // Left text right-justified ending 5 pixels before the field, right text 7 after it.
  ink = InkColumns(d, X, X + LS, Y, Y + H, clBlack);
  // The right-justified left text ends at least 5 pixels before the field, and within half a "U"
  // of that point.
  EXPECT_LE(ink.second, X + LS - 5);
  EXPECT_GE(ink.second, X + LS - 5 - cv->TextWidth("U") / 2);
  ink = InkColumns(d, X + LS + LW + 1, X + 160, Y, Y + H, clBlack);
  EXPECT_GE(ink.first, X + LS + LW + 7);
  EXPECT_LE(ink.first, X + LS + LW + 9);
  d.SaveToPng(QEL_TEST_OUT_DIR "/numlab_value.png");

  // Too wide: the indicator, placed by its own width under every alignment.
  lab.SetValue(123456789012.0);
  tw = cv->TextWidth("*********");
  for (TAlignment al : {taLeftJustify, taCenter, taRightJustify}) {
    lab.SetAlignment(al);
    d.Paint();
    // The indicator is placed by its own width: LS + 4 when left-justified, LS + LW - tw - 2 when
    // right-justified, and centred as the value otherwise.
    tx = al == taLeftJustify ? LS + 4 : al == taRightJustify ? LS + LW - tw - 2 : LS + 2 + (LW - tw) / 2;
    ink = InkColumns(d, X + LS + 3, X + LS + LW - 1, Y + 2, Y + H - 3, clBlack);
    EXPECT_GE(ink.first, X + tx) << al;
    EXPECT_LE(ink.first, X + tx + 2) << al;
    EXPECT_LE(ink.second, X + tx + tw) << al;
  }
  d.SaveToPng(QEL_TEST_OUT_DIR "/numlab_overflow.png");

  // dtState is never replaced, even when it does not fit.
  lab.SetStateText("a state text far too long for the field");
  lab.SetDisplayType(dtState);
  lab.SetAlignment(taLeftJustify);
  d.Paint();
  ink = InkColumns(d, X + LS + 3, X + LS + LW - 1, Y + 2, Y + H - 3, clBlack);
  // Even the state text's overlong line is drawn. It is cut so that its last ink lies at the
  // field's edge, LS + LW - 2.
  EXPECT_EQ(ink.second, X + LS + LW - 2);  // cut at the field's edge

  // Empty: the frame without text and without the fill.
  lab.SetEmpty(true);
  // An empty label paints neither text nor fill, but its frame at LS + 1 is still drawn.
  d.Paint();
  EXPECT_EQ(InkColumns(d, X + LS + 3, X + LS + LW - 1, Y + 2, Y + H - 3, clBlack).first, -1);
  EXPECT_EQ(d.Pixel(X + LS + 6, Y + 4), ColorToRGB(clBtnFace));
  EXPECT_NE(d.Pixel(X + LS + 1, Y + 5), ColorToRGB(clBtnFace));  // the frame
}

// When transparent, the parent's colour shows on both sides of the field, while the field keeps
// its own fill and the left text is still drawn.
TEST(NumLab, TransparentShowsTheParentAroundTheField) {
  LabelForm f;
  TNumLab& lab = *f.lab;
  lab.SetLeftText("U");
  lab.SetColorLabBakG(0xFFFFC0);
  lab.SetTransparent(true);
  lab.SetValue(2);
  THostDriver d(&f.form);
  d.Paint();
  const int LS = lab.LeftSpace(), X = 10, Y = 10;
  EXPECT_EQ(d.Pixel(X + 2, Y + 2), kParent);
  EXPECT_EQ(d.Pixel(X + 150, Y + 20), kParent);
  EXPECT_EQ(d.Pixel(X + LS + 6, Y + 4), TColor(0xFFFFC0));
  EXPECT_NE(InkColumns(d, X, X + LS, Y, Y + 28, clBlack).first, -1);
  // With a coloured text the field is laid on white, so the text keeps its colour.
  lab.SetColorLabText(0x0000C0);
  d.Paint();
  EXPECT_NE(InkColumns(d, X + LS + 3, X + LS + 80, Y + 2, Y + 25, 0x0000C0).first, -1);
  d.SaveToPng(QEL_TEST_OUT_DIR "/numlab_transparent.png");
}

// A disabled text is drawn in grey with a white shadow and no black.
TEST(NumLab, DisabledTextsHaveAShadow) {
  LabelForm f;
  f.lab->SetLeftText("U");
  f.lab->SetEnabled(false);
  THostDriver d(&f.form);
  d.Paint();
  EXPECT_NE(InkColumns(d, 10, 45, 10, 38, 0x808080).first, -1);
  EXPECT_NE(InkColumns(d, 10, 45, 10, 38, clWhite).first, -1);
  EXPECT_EQ(InkColumns(d, 10, 45, 10, 38, clBlack).first, -1);
}

TEST(NumLab, MouseAreaCodeFollowsTheMouse) {
  LabelForm f;
  THostDriver d(&f.form);
  TNumLab& lab = *f.lab;
  const int LS = lab.LeftSpace(), LW = lab.LabelWidth();
  struct {
    int x, code;
  } moves[] = {{LS + 1, 1}, {LS + LW + 1, 2}, {LS, 0}, {LS + LW, 1}, {2, 0}};
  for (auto m : moves) {
    d.MouseMove(10 + m.x, 20);
    EXPECT_EQ(lab.MouseAreaCode(), m.code) << m.x;
  }
}
