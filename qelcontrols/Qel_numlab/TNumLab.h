// TNumLab: a graphic control that shows one number in a framed value field, with a text on
// its left (from 0 to LeftSpace) and one on its right (after LeftSpace + LabelWidth).
//
// The number is formatted by DisplayType and Precision through plat::Format with width 1:
// dtFloat "%*.*g", dtFixP "%*.*f", dtExp "%*.*e" (Precision counts all digits: 12345 with
// Precision 2 is "1.2E+004"), dtInt "%*.*d" of the value rounded (halves to even). Then,
// except for dtHex, dtDateTime, dtState and dtBin, "." and "," follow Comma and a "+" goes
// in front of values above 0 when ForcePlusSign is set; OnBeforeDisplay may rewrite the
// text; a text wider than LabelWidth - 6 pixels shows OverflowIndicator (never for dtState).
//
// The further display types show (our choice; Precision is their number of digits):
//   dtZeroInt   the rounded value, zero-padded to Precision digits ("-007");
//   dtHex       the rounded value in upper-case hexadecimal, at least Precision digits,
//               negatives as 64-bit two's complement;
//   dtBin, dtOct  the same in binary and octal;
//   dtDateTime  plat::FormatDateTime(DTFormat, value);
//   dtState     StateText;
//   dtDeg       decimal degrees with Precision decimals and a degree sign ("12.50°");
//   dtDegMin    whole degrees and minutes with Precision decimals ("12°30.00'");
//   dtDegMinSec whole degrees, whole minutes and seconds with Precision decimals
//               ("12°30'00.00\"");
//   dtEEng      engineering form: a mantissa of 1 to below 1000 with Precision decimals and
//               an exponent that is a multiple of three ("12.35E+003");
//   dtEEngNoDP  the same with the mantissa rounded to a whole number ("12E+003").
// The degree forms and the engineering forms put a "-" in front of negative values.
//
// A value that has no integer form (NaN, an infinity, or beyond the 64-bit range) shows
// OverflowIndicator in every integer display (dtInt, dtZeroInt, dtHex, dtBin, dtOct): the
// label raises nothing while painting. The indicator then takes no sign or separator
// change, but OnBeforeDisplay still sees it. Reals that are not finite show "NAN", "INF"
// or "-INF" in dtFloat, dtFixP and dtExp, and in the degree and engineering forms.
//
// The host has no visual styles, so the style colours of the painting never apply.
#pragma once

#include <functional>

#include "platform/plat_controls.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_numlab {

enum TDisplay {
  dtFloat,
  dtFixP,
  dtExp,
  dtHex,
  dtZeroInt,
  dtInt,
  dtDateTime,
  dtState,
  dtBin,
  dtOct,
  dtDeg,
  dtDegMin,
  dtDegMinSec,
  dtEEng,
  dtEEngNoDP
};

using TBeforeDisplayEvent = std::function<void(plat::TObject* Sender, std::string& Text)>;

class TNumLab : public plat::TGraphicControl {
 public:
  explicit TNumLab(plat::TComponent* AOwner = nullptr);
  plat::String ClassName() const override { return "TNumLab"; }

  // Copies the label's settings from another TNumLab (not Comma, ForcePlusSign, DTFormat,
  // Enabled and the event), then repaints; other sources as the base.
  void Assign(plat::TPersistent* Source) override;

  double Value() const { return FLabValue; }
  void SetValue(double V);
  TDisplay DisplayType() const { return FDisplayType; }
  void SetDisplayType(TDisplay V);
  int32_t Precision() const { return FDecP; }
  // Negative values are ignored; values above 15 store 15.
  void SetPrecision(int32_t V);
  bool Comma() const { return FComma; }
  void SetComma(bool V);
  bool ForcePlusSign() const { return FPlusSign; }
  void SetForcePlusSign(bool V);
  bool Empty() const { return FEmpty; }
  void SetEmpty(bool V);
  const std::string& LeftText() const { return FLeftText; }
  void SetLeftText(const std::string& V);
  const std::string& RightText() const { return FRightText; }
  void SetRightText(const std::string& V);
  int32_t LeftSpace() const { return FLeftSpace; }
  // Negative values are ignored; values above the width store the width.
  void SetLeftSpace(int32_t V);
  int32_t LabelWidth() const { return FLabWidth; }
  void SetLabelWidth(int32_t V);
  plat::TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(plat::TAlignment V);
  plat::TAlignment LeftTextAlignment() const { return FLTAlignment; }
  void SetLeftTextAlignment(plat::TAlignment V);
  plat::TAlignment RightTextAlignment() const { return FRTAlignment; }
  void SetRightTextAlignment(plat::TAlignment V);
  const std::string& OverflowIndicator() const { return FOverFlowIndi; }
  void SetOverflowIndicator(const std::string& V);
  const std::string& StateText() const { return FStateText; }
  void SetStateText(const std::string& V);
  const std::string& DTFormat() const { return FDtFormat; }
  void SetDTFormat(const std::string& V);
  Qel_qelbase::TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(Qel_qelbase::TFrameStyle V);
  plat::TColor ColorLabBakG() const { return FColorLabBakG; }
  void SetColorLabBakG(plat::TColor V);
  plat::TColor ColorLabText() const { return FColorLabText; }
  void SetColorLabText(plat::TColor V);
  plat::TColor ColorOutBakG() const { return FColorOutBakG; }
  void SetColorOutBakG(plat::TColor V);
  plat::TColor ColorOutText() const { return FColorOutText; }
  void SetColorOutText(plat::TColor V);
  Qel_qelbase::TColorScheme ColorScheme() const { return FColorScheme; }
  void SetColorScheme(Qel_qelbase::TColorScheme V);
  bool Transparent() const { return FTransParent; }
  // A change to true invalidates the control instead of painting it.
  void SetTransparent(bool V);
  bool Enabled() const { return FEnabled; }
  // Always stores, passes the value to the control and refreshes it.
  void SetEnabled(bool V) override;

  // Area under the mouse at the last move: 0 left text, 1 value field, 2 right text.
  int32_t MouseAreaCode() const { return FMouseAreaCode; }

  // The text the value field shows now (before the overflow check), as Paint forms it.
  std::string DisplayText();

  TBeforeDisplayEvent OnBeforeDisplay;

  void Paint() override;

 protected:
  void AssignTo(plat::TPersistent* Dest) override;
  void MouseMove(plat::TShiftState Shift, plat::Integer X, plat::Integer Y) override;

 private:
  template <typename T>
  void Store(T& Field, const T& V) {
    if (Field == V) return;
    Field = V;
    Paint();
  }
  std::string FormatValue(bool& Overflow) const;

  int32_t FLeftSpace = 35;
  bool FEmpty = false;
  int32_t FLabWidth = 80;
  int32_t FDecP = 2;
  bool FComma = false;
  bool FPlusSign = false;
  bool FTransParent = false;
  std::string FLeftText, FRightText;
  Qel_qelbase::TFrameStyle FFrameStyle = Qel_qelbase::fsLowered;
  std::string FStateText = "undefined";
  plat::TAlignment FAlignment = plat::taCenter;
  plat::TAlignment FLTAlignment = plat::taRightJustify;
  plat::TAlignment FRTAlignment = plat::taLeftJustify;
  int32_t FMouseAreaCode = 0;
  std::string FOverFlowIndi = "*********";
  double FLabValue = 0;
  bool FEnabled = true;
  plat::TColor FColorLabBakG = plat::clBtnFace, FColorLabText = plat::clBlack;
  plat::TColor FColorOutBakG = plat::clBtnFace, FColorOutText = plat::clBlack;
  plat::TColor FColBlackLine = plat::clBlack, FColGrayLine = 0x808080, FColWhiteLine = 0xFFFFFF;
  Qel_qelbase::TColorScheme FColorScheme = Qel_qelbase::csBWG;
  TDisplay FDisplayType = dtFixP;
  std::string FDtFormat = "mmm-dd, yyyy";
};

}  // namespace Qel_numlab

QEL_API_END
