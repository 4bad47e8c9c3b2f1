// TNumIO2: a numeric entry box that draws itself: a label on its left, a text box with its
// own caret and selection, optional spin buttons, a label on its right and an optional
// gauge strip along the bottom that shows the value within the range and sets it by click
// or drag. Every keystroke is tested against the input format and undone when the text
// would be no number; a value outside the range shows in the warning colours. The caret
// blinks every 500 ms on a private timer window while the control has the focus.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/plat_controls/controls.h"
#include "qelcontrols/Qel_numio/TNumIO.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace qelcontrols_internal {
class TTimerWindow;
}

namespace Qel_numio {

class EQELNumIO2Error : public Qel_qelbase::EQELError {
 public:
  using Qel_qelbase::EQELError::EQELError;
};

using TOnGaugeChangeEvent = std::function<void(plat::TObject* Sender, plat::TShiftState Shift, double GaugeValue)>;

class TNumIO2 : public plat::TCustomControl {
 public:
  // 160 x 28; starts its caret timer (EQELNumIO2Error "no timer available" when the
  // platform has none left).
  explicit TNumIO2(plat::TComponent* AOwner = nullptr);
  ~TNumIO2() override;
  plat::String ClassName() const override { return "TNumIO2"; }

  // From another TNumIO2: the layout, labels, colours, format, text, caret, selection,
  // range and flags; not the buttons, gauge, pivots, events or timer.
  void Assign(plat::TPersistent* Source) override;
  void AssignTo(plat::TPersistent* Dest) override;

  // ---- text and value ----
  const std::string& Text() const { return FInBuffer; }
  // Ignored when S is not empty and is no valid text of the format; caret and selection to 0.
  void SetText(const std::string& S) { SetNioText(S); }
  void SetNioText(const std::string& S);
  double Value() const { return GetNioValue(); }
  void SetValue(double X) { SetNioValue(X); }
  double GetNioValue() const;
  // The text in the form of the format; caret and selection stay; no OnChange.
  void SetNioValue(double X);
  // round(Value); EQELNumIO2Error "integer overflow" outside the Integer range.
  int32_t IntegerValue() const { return GetNioIntValue(); }
  int32_t GetNioIntValue() const;
  // Whether Instring is a valid text of the input format.
  bool CheckValidity(const std::string& Instring) const;
  bool OutOfRange() const;

  TInFormat InputFormat() const { return FInputFormat; }
  // The value is kept and written again in the new format.
  void SetInputFormat(TInFormat Value);
  Qel_qelbase::TDecPSep DecPlaceSep() const { return FDecPSep; }
  // Converts the separators of the present text to the new one (unless dsBoth).
  void SetDecPlaceSep(Qel_qelbase::TDecPSep Value);
  int32_t FixPointDecPlaces() const { return FDecP; }
  void SetFixPointDecPlaces(int32_t Value);
  int32_t SignificantDigits() const { return FSigDig; }
  void SetSignificantDigits(int32_t Value);
  double RangeLow() const { return FMinimum; }
  void SetRangeLow(double Value);
  double RangeHigh() const { return FMaximum; }
  void SetRangeHigh(double Value);
  bool Beep() const { return FBeep; }
  void SetBeep(bool Value) { FBeep = Value; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);

  // ---- caret and selection (character offsets) ----
  int32_t CaretPos() const { return FCaretPos; }
  bool CaretVisible() const { return FCaretVisib; }
  int32_t SelBegin() const { return FSelBegin; }
  void SetSelBegin(int32_t Value);
  int32_t SelEnd() const { return FSelEnd; }
  void SetSelEnd(int32_t Value);
  bool HideSelection() const { return FHideSel; }
  void SetHideSelection(bool Value);
  // Zone under the mouse: 0 left label, 1 text box, 2 right of the box.
  int32_t MouseAreaCode() const { return FMouseAreaCode; }

  // ---- layout ----
  int32_t LeftSpace() const { return FLeftSpace; }
  void SetLeftSpace(int32_t Value);
  int32_t TextBoxWidth() const { return FTextBoxWidth; }
  void SetTextBoxWidth(int32_t Value);
  // At least 18; the buttons shrink with it.
  void SetHeight(int32_t Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  void SetEnabled(bool Value) override;
  const std::string& LeftText() const { return FLeftText; }
  void SetLeftText(const std::string& Value);
  const std::string& RightText() const { return FRightText; }
  void SetRightText(const std::string& Value);
  plat::TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(plat::TAlignment Value);
  plat::TAlignment LeftTextAlignment() const { return FLTAlignment; }
  void SetLeftTextAlignment(plat::TAlignment Value);
  plat::TAlignment RightTextAlignment() const { return FRTAlignment; }
  void SetRightTextAlignment(plat::TAlignment Value);
  Qel_qelbase::TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(Qel_qelbase::TFrameStyle Value);

  // ---- colours ----
  plat::TColor ColorBoxBG() const { return FColorBoxBG; }
  void SetColorBoxBG(plat::TColor Value);
  plat::TColor ColorBoxText() const { return FColorBoxText; }
  void SetColorBoxText(plat::TColor Value);
  plat::TColor ColorOutBG() const { return FColorOutBG; }
  void SetColorOutBG(plat::TColor Value);
  plat::TColor ColorOutText() const { return FColorOutText; }
  void SetColorOutText(plat::TColor Value);
  // Stored as given; only the RGB bytes are painted.
  plat::TColor ColorWarnBG() const { return FColorWarnBG; }
  void SetColorWarnBG(plat::TColor Value);
  plat::TColor ColorWarnText() const { return FColorWarnTxt; }
  void SetColorWarnText(plat::TColor Value);
  Qel_qelbase::TColorScheme ColorScheme() const { return FColorScheme; }
  void SetColorScheme(Qel_qelbase::TColorScheme Value);

  // ---- spin buttons ----
  bool ButVisible() const { return FButVisible; }
  void SetButVisible(bool Value);
  bool But3D() const { return FBut3D; }
  void SetBut3D(bool Value);
  int32_t ButWidth() const { return FButWidth; }
  void SetButWidth(int32_t Value);
  int32_t ButSpace() const { return FButSpace; }
  void SetButSpace(int32_t Value);
  int32_t ButHeight() const { return FButHeight; }
  void SetButHeight(int32_t Value);
  double ButIncrem() const { return FButIncrem; }
  void SetButIncrem(double Value);
  plat::TColor ButColor() const { return FButColor; }
  void SetButColor(plat::TColor Value);

  // ---- gauge ----
  bool GaugeVisible() const { return FGaugeVisib; }
  void SetGaugeVisible(bool Value);
  int32_t GaugeHeight() const { return FGaugeHeight; }
  void SetGaugeHeight(int32_t Value);
  int32_t GaugeWidth() const { return FGaugeWidth; }
  void SetGaugeWidth(int32_t Value);
  int32_t GaugeLeftMargin() const { return FGaugeLeftMarg; }
  void SetGaugeLeftMargin(int32_t Value);
  int32_t GaugeTopMargin() const { return FGaugeTopMarg; }
  void SetGaugeTopMargin(int32_t Value);
  plat::TColor GaugeColor() const { return FGaugeColor; }
  void SetGaugeColor(plat::TColor Value);
  plat::TColor GaugeColorBg() const { return FGaugeColorBg; }
  void SetGaugeColorBg(plat::TColor Value);
  plat::TColor GaugeColorFrame() const { return FGaugeColorFrm; }
  void SetGaugeColorFrame(plat::TColor Value);
  Qel_qelbase::TFrameStyle GaugeFrameStyle() const { return FGaugeFrameSt; }
  void SetGaugeFrameStyle(Qel_qelbase::TFrameStyle Value);

  // Snap values of the gauge and the spin buttons (ascending); empty: none.
  std::vector<double> ButtonPivots;

  // Focus restarts the caret timer (unless ReadOnly).
  void SetFocus() override;
  // Fires OnChange when assigned.
  void Changed();

  plat::TNotifyEvent OnChange;
  TOnGaugeChangeEvent OnGaugeChange;

 protected:
  void CreateWnd() override;
  void WndProc(plat::TMessage& Message) override;
  void Click() override;
  void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(plat::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int32_t X, int32_t Y) override;
  void Paint() override;

 private:
  QEL_HIDDEN void UpdateTimer();
  QEL_HIDDEN void StopTimer();
  QEL_HIDDEN void CaretTimerEvent();
  QEL_HIDDEN void KeyDownNio(plat::Word Key);
  // Removes the selected characters; with ZeroWhenEmpty an emptied text becomes Value 0.
  QEL_HIDDEN void DeleteSelection(bool ZeroWhenEmpty);
  QEL_HIDDEN int32_t TextW(const std::string& S) const;
  QEL_HIDDEN int32_t GaugeStrip() const;
  QEL_HIDDEN int32_t CharPosToXCoords(int32_t N) const;
  QEL_HIDDEN int32_t XCoordsToCharPos(int32_t X) const;
  QEL_HIDDEN double GaugeValueAt(int32_t X) const;
  QEL_HIDDEN double SpinValue(bool Up) const;
  QEL_HIDDEN void DrawBoxFrame(plat::TCanvas* C, Qel_qelbase::TFrameStyle Style, plat::TColor SimpleColor, int32_t L,
                               int32_t T, int32_t R, int32_t B) const;
  QEL_HIDDEN void PaintLabel(plat::TCanvas* C, int32_t X, int32_t Y, const std::string& S) const;

  int32_t FLeftSpace = 35;
  bool FSuppressPaint = true;
  int32_t FTextBoxWidth = 80;
  bool FValueChanged = false;
  int32_t FDecP = 2;
  int32_t FSigDig = 6;
  bool FEnabled = true;
  int32_t FButWidth = 18;
  int32_t FButSpace = 3;
  double FButIncrem = 1.0;
  bool FButVisible = false;
  bool FBut3D = true;
  int32_t FButHeight = 28;
  plat::TColor FButColor = 0xC0C0C0;
  std::unique_ptr<qelcontrols_internal::TTimerWindow> FCaretTimerH;
  std::string FInBuffer;
  int32_t FCaretPos = 0;
  bool FCaretVisib = true;
  bool FGaugeVisib = false;
  int32_t FGaugeHeight = 8;
  int32_t FGaugeWidth = 82;
  int32_t FGaugeLeftMarg = 35;
  int32_t FGaugeTopMarg = 3;
  plat::TColor FGaugeColor = 0x800000;
  plat::TColor FGaugeColorBg = 0xC0C0C0;
  plat::TColor FGaugeColorFrm = 0x808080;
  Qel_qelbase::TFrameStyle FGaugeFrameSt = Qel_qelbase::fsLowered;
  std::string FLeftText, FRightText;
  Qel_qelbase::TFrameStyle FFrameStyle = Qel_qelbase::fsLowered;
  plat::TAlignment FAlignment = plat::taCenter;
  plat::TAlignment FLTAlignment = plat::taRightJustify;
  plat::TAlignment FRTAlignment = plat::taLeftJustify;
  int32_t FMouseAreaCode = 0;
  plat::TColor FColorBoxBG = 0xFFFFFF, FColorBoxText = 0;
  plat::TColor FColorOutBG = static_cast<plat::TColor>(0xFF00000Fu), FColorOutText = 0;
  plat::TColor FColBlackLine = 0, FColGrayLine = 0x808080, FColWhiteLine = 0xFFFFFF;
  plat::TColor FColorWarnBG = 0x6088FFF0, FColorWarnTxt = 0x0000FF;
  Qel_qelbase::TColorScheme FColorScheme = Qel_qelbase::csBWG;
  int32_t FSelBegin = 0, FSelEnd = 0;
  Qel_qelbase::TDecPSep FDecPSep = Qel_qelbase::dsBoth;
  TInFormat FInputFormat = itFloat;
  bool FKeyShifted = false, FKeyCntrl = false;
  bool FHideSel = true;
  double FMaximum = 1000.0, FMinimum = 0.0;
  bool FOnlineCheck = true;
  bool FBeep = false;
  bool FReadOnly = false;
  bool FAutoSize = false;
  mutable std::unique_ptr<plat::TBitmap> FMeasure;  // measures texts in the control's font
};

}  // namespace Qel_numio

QEL_API_END
