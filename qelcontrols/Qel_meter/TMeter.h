// TMeter: one value (and an optional second one) shown as the needle of an analogue
// instrument, with coloured scale sectors below, between and above two thresholds, two
// limit lamps, a caption, an optional background picture and an optional picture over the
// needle's pivot (the anchor). TNeedleLayout holds the style of one needle.
//
// Angles. The dial angle of a value v is 90 + A/2 - A * f(v) degrees, counter-clockwise
// from the positive x axis, f the linear or logarithmic fraction of v in [Min, Max]; the
// minimum lies upper left, the maximum upper right. CalcNeedleAngle measures the same
// direction clockwise from straight down.
//
// Dial geometry (sweep A, radius R, pivot (cx, cy)), recomputed on every change of the
// size, a rim or the layout. The default rule: R = Height - RimBottom - RimTop - 16,
// cx = Width div 2, cy = Height - RimBottom - 8. Per layout:
//   mlCirc90   A = 90, the default rule.
//   mlCirc120  A = 120, R limited to (Width / 2 - RimSide - 8) * 1.1547.
//   mlCirc180  A = 180, R limited to Width / 2 - RimSide - 8 (a half circle standing on
//              the bottom rim).                                           [our choice]
//   mlCirc270  A = 270, R = min(Width div 2 - RimSide - 8,
//              (Height - RimTop - RimBottom - 16) / 1.7071) (the scale ends reach
//              R * sin 45 degrees below the pivot), cy = round(RimTop + 8 + R).
//                                                                           [our choice]
//   mlCirc300  A = 300, R = min(Width div 2 - RimSide - 8,
//              (Height - RimTop - RimBottom - 16) / 1.866), cy = round(RimTop + 8 + R).
//   mlCirc360  A = 360, R = min(Width div 2 - RimSide - 8,
//              (Height - RimTop - RimBottom - 16) / 2), cy = round(RimTop + 8 + R);
//              minimum and maximum meet straight below the pivot.          [our choice]
// mlCirc180 gets the half anchor, mlCirc270 and mlCirc360 the round one.
//
// Range. While the meter is being loaded (csLoading) the setters of Value, ValueSec,
// MeterMinValue, MeterMaxValue, ThresholdLow, ThresholdHigh and Logarithmic only store;
// Loaded then limits Value to the range. Otherwise the setters keep Min < Max and the
// values and thresholds inside the range; Value fires exactly one of OnOverFlow (at or
// above ThresholdHigh), OnNormalRange and OnUnderFlow (at or below ThresholdLow) while
// NeedleLayout is visible, and sets the lamp flags; ValueSec does the same with
// NeedleLayoutSec. The thresholds fire OnUnderFlow / OnOverFlow when Value is beyond them.
//
// A NaN handed to a range setter (Value, ValueSec, MeterMinValue, MeterMaxValue, the
// thresholds) is ignored: it has no place on the scale. Infinite range ends are accepted;
// the picture then shows what it can and the tick loops stop after a fixed number of steps.
//
// The second needle (our choice): while NeedleLayoutSec.Visible is true, Paint draws a
// needle for ValueSec in the style of NeedleLayoutSec (same angle rule, polygon and
// shadow), before the main needle so that the main needle lies on top. It is drawn only
// when OnBeforeDrawNeedle leaves NeedleDrawn false, like the main needle.
//
// Pictures. BackGroundImg and AnchorImage name BMP files read by plat::TBitmap. An existing
// background file that cannot be read raises plat::EInvalidGraphic (or the file error) from
// SetBackGroundImg, with the name stored and the previous picture kept; every other picture
// failure empties the name. The anchor's mask turns each zero byte of the picture's 32-bit
// pixel rows into 255 and every other byte into 0 (black parts become transparent); our
// rows always hold 32 bits per pixel, so no pixels are mixed.
//
// NeedleLayout assignment (our choice): assigning a TNeedleLayout copies every property of
// the table (colours, sizes, angle, shadow, Visible), not OnChange, then fires Changed.
//
// The host has no visual styles; the meter draws with its own colours only.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>

#include "platform/plat_controls.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_meter {

enum TMeterLayout { mlCirc90, mlCirc120, mlCirc180, mlCirc270, mlCirc300, mlCirc360 };

using TMouseMoveInMeterEvent =
    std::function<void(plat::TObject* Sender, bool WithinRange, plat::TShiftState Shift, double MeterValue)>;
using TmtBeforeDrawScaleLabelEvent = std::function<void(plat::TObject* Sender, plat::TCanvas* Canvas,
                                                        std::string& CurrentTickLabel, int32_t ChartX, int32_t ChartY)>;
using TMeterRenderedEvent = std::function<void(plat::TObject* Sender, plat::TCanvas* Canvas)>;
using TBeforeDrawNeedleEvent = std::function<void(plat::TObject* Sender, plat::TCanvas* Canvas, bool& NeedleDrawn)>;

// The style of one needle. A new layout has every field zero or false; the meter sets
// the defaults of its own two. Every setter stores a changed value and calls Changed.
class TNeedleLayout : public plat::TPersistent {
 public:
  TNeedleLayout() = default;
  plat::String ClassName() const override { return "TNeedleLayout"; }

  // Copies every property from another TNeedleLayout (not OnChange), then Changed.
  void Assign(plat::TPersistent* Source) override;

  plat::TColor ColorBody() const { return FColorFill; }
  void SetColorBody(plat::TColor V) { Store(FColorFill, V); }
  plat::TColor ColorOutline() const { return FColorLine; }
  void SetColorOutline(plat::TColor V) { Store(FColorLine, V); }
  int32_t HeadSize() const { return FSize1; }
  void SetHeadSize(int32_t V) { Store(FSize1, V); }
  int32_t Thickness() const { return FThickness; }
  void SetThickness(int32_t V) { Store(FThickness, V); }
  // Clamped into 0..100.
  int32_t PercentNeedleLength() const { return FPctNeedleLeng; }
  void SetPercentNeedleLength(int32_t V) { Store(FPctNeedleLeng, std::clamp(V, 0, 100)); }
  // Clamped into 0..180.
  int32_t HeadAngle() const { return FAngle1; }
  void SetHeadAngle(int32_t V) { Store(FAngle1, std::clamp(V, 0, 180)); }
  int32_t HeadMidLeng() const { return FBackShift1; }
  void SetHeadMidLeng(int32_t V) { Store(FBackShift1, V); }
  int32_t ShadowDx() const { return FShadowDx; }
  void SetShadowDx(int32_t V) { Store(FShadowDx, V); }
  int32_t ShadowDy() const { return FShadowDy; }
  void SetShadowDy(int32_t V) { Store(FShadowDy, V); }
  plat::TColor ShadowColor() const { return FShadowColor; }
  void SetShadowColor(plat::TColor V) { Store(FShadowColor, V); }
  bool Visible() const { return FVisible; }
  void SetVisible(bool V) { Store(FVisible, V); }

  plat::TNotifyEvent OnChange;

 protected:
  // Fires OnChange.
  void Changed();

 private:
  template <typename T>
  void Store(T& Field, T V) {
    if (Field == V) return;
    Field = V;
    Changed();
  }
  plat::TColor FColorFill = 0;
  plat::TColor FColorLine = 0;
  int32_t FSize1 = 0;
  int32_t FThickness = 0;
  int32_t FPctNeedleLeng = 0;
  int32_t FAngle1 = 0;
  int32_t FBackShift1 = 0;
  int32_t FShadowDx = 0;
  int32_t FShadowDy = 0;
  plat::TColor FShadowColor = 0;
  bool FVisible = false;
};

class TMeter : public plat::TGraphicControl {
 public:
  explicit TMeter(plat::TComponent* AOwner = nullptr);
  ~TMeter() override;
  plat::String ClassName() const override { return "TMeter"; }

  // ---- conversions ----
  // Direction of the value (limited to the range) clockwise from straight down, degrees.
  double CalcNeedleAngle(double value) const;
  // The pixel at pctradius percent of the radius in the value's direction.
  void ConvertToPixelCoords(double value, double pctradius, int32_t& X, int32_t& Y) const;
  // The value of the scale direction through the pixel; false (and 0) outside the sector.
  bool ConvertPixelToValue(int32_t XPos, int32_t YPos, double& MeterValue) const;
  // Decimals of the scale labels: DecPlaces unless it is -2, which chooses by the span.
  int32_t CalcM(int32_t DecPlaces, double a, double b) const;
  // Recomputes sweep, radius and pivot from the size, rims and layout.
  void CalcMeterLayoutParams();

  void SetBounds(plat::Integer ALeft, plat::Integer ATop, plat::Integer AWidth, plat::Integer AHeight) override;
  void Loaded() override;
  void Paint() override;

  // ---- computed geometry ----
  int32_t MeterAngle() const { return FMeterAngle; }
  double MeterRadius() const { return FMeterRadius; }
  int32_t MeterCenterX() const { return FMeterCenterX; }
  int32_t MeterCenterY() const { return FMeterCenterY; }
  // The lamp flags: Value reached ThresholdHigh (over) / ThresholdLow (under).
  bool OverFlowFlag() const { return FOFL; }
  bool UnderFlowFlag() const { return FUFL; }

  // ---- range ----
  double Value() const { return FValue; }
  void SetValue(double V);
  double ValueSec() const { return FValue2; }
  void SetValueSec(double V);
  double MeterMinValue() const { return FMinValue; }
  void SetMeterMinValue(double V);
  double MeterMaxValue() const { return FMaxValue; }
  void SetMeterMaxValue(double V);
  double ThresholdLow() const { return FLowThreshold; }
  void SetThresholdLow(double V);
  double ThresholdHigh() const { return FHighThreshold; }
  void SetThresholdHigh(double V);
  bool Logarithmic() const { return FLogarithmic; }
  void SetLogarithmic(bool V);

  // ---- layout and scale ----
  TMeterLayout MeterLayout() const { return FMeterLayout; }
  void SetMeterLayout(TMeterLayout V);
  int32_t MeterDecPlaces() const { return FDecPlaces; }
  void SetMeterDecPlaces(int32_t V);
  int32_t MeterNrTicks() const { return FNrTicks; }
  void SetMeterNrTicks(int32_t V);
  int32_t RimTop() const { return FTRim; }
  void SetRimTop(int32_t V);
  int32_t RimBottom() const { return FBRim; }
  void SetRimBottom(int32_t V);
  int32_t RimSide() const { return FSRim; }
  void SetRimSide(int32_t V);
  int32_t AnchorSize() const { return FAnchorSize; }
  void SetAnchorSize(int32_t V);
  bool AnchorCovered() const { return FAnchorCovered; }
  void SetAnchorCovered(bool V);
  const std::string& AnchorImage() const { return FAnchorImage; }
  void SetAnchorImage(const std::string& V);
  const std::string& BackGroundImg() const { return FBackGroundImg; }
  void SetBackGroundImg(const std::string& V);
  Qel_qelbase::TBkgFill BkgndFillMode() const { return FBkgndFillMode; }
  void SetBkgndFillMode(Qel_qelbase::TBkgFill V);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& V);
  plat::TFont* FontCaption() const { return FFontCaption.get(); }
  void SetFontCaption(plat::TFont* V);
  plat::TColor ColorBakG() const { return FColorBakG; }
  void SetColorBakG(plat::TColor V);
  plat::TColor ColorCover() const { return FColorCover; }
  void SetColorCover(plat::TColor V);
  plat::TColor ColorScale() const { return FColorScale; }
  void SetColorScale(plat::TColor V);
  plat::TColor ColorSclBkLow() const { return FColorBakGLow; }
  void SetColorSclBkLow(plat::TColor V);
  plat::TColor ColorSclBkNorm() const { return FColorBakGNorm; }
  void SetColorSclBkNorm(plat::TColor V);
  plat::TColor ColorSclBkHigh() const { return FColorBakGHigh; }
  void SetColorSclBkHigh(plat::TColor V);
  Qel_qelbase::TColorScheme ColorScheme() const { return FColorScheme; }
  void SetColorScheme(Qel_qelbase::TColorScheme V);
  Qel_qelbase::TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(Qel_qelbase::TFrameStyle V);
  bool LimWatchHighOn() const { return FLimWatchHighOn; }
  void SetLimWatchHighOn(bool V);
  bool LimWatchLowOn() const { return FLimWatchLowOn; }
  void SetLimWatchLowOn(bool V);
  plat::TColor LimWatchActColor() const { return FLimWatchActColor; }
  void SetLimWatchActColor(plat::TColor V);
  plat::TColor LimWatchPsvColor() const { return FLimWatchPsvColor; }
  void SetLimWatchPsvColor(plat::TColor V);
  bool MeterShortTicks() const { return FShortTicks; }
  void SetMeterShortTicks(bool V);
  bool MeterScaleLine() const { return FScaleLine; }
  void SetMeterScaleLine(bool V);
  // Clamped into 0..100 percent of the radius.
  double ScaleBkWidth() const { return FScaleBakWidth; }
  void SetScaleBkWidth(double V);
  bool ScaleBkVisible() const { return FScaleBkVis; }
  void SetScaleBkVisible(bool V);
  bool ScaleVisible() const { return FScaleVisible; }
  void SetScaleVisible(bool V);
  TNeedleLayout* NeedleLayout() const { return FNeedleLayout.get(); }
  void SetNeedleLayout(TNeedleLayout* V);
  TNeedleLayout* NeedleLayoutSec() const { return FNeedle2Layout.get(); }
  void SetNeedleLayoutSec(TNeedleLayout* V);

  // ---- event helpers ----
  void DoOverFlowEvent();
  void DoUnderFlowEvent();
  void DoNormalRangeEvent();
  void MouseMoveInMeter(bool WithinRange, plat::TShiftState Shift, double MeterValue);
  // The OnChange handler of both needle layouts: repaints.
  void StyleChanged(plat::TObject* Sender);

  TMouseMoveInMeterEvent OnMouseMoveInMeter;
  plat::TNotifyEvent OnOverFlow;
  plat::TNotifyEvent OnUnderFlow;
  plat::TNotifyEvent OnNormalRange;
  TmtBeforeDrawScaleLabelEvent OnBeforeDrawScaleLabel;
  TMeterRenderedEvent OnMeterRendered;
  TBeforeDrawNeedleEvent OnBeforeDrawNeedle;

 protected:
  void WndProc(plat::TMessage& Message) override;
  // The mouse-move message: the inherited handling, then OnMouseMoveInMeter in value terms.
  void WMMouseMoveInMeter(plat::TMessage& Message);

 private:
  template <typename T>
  void Store(T& Field, const T& V) {
    if (Field == V) return;
    Field = V;
    Paint();
  }
  template <typename T>
  void StoreGeometry(T& Field, const T& V) {
    if (Field == V) return;
    Field = V;
    CalcMeterLayoutParams();
    Paint();
  }
  bool Loading() const { return ComponentState().Contains(plat::csLoading); }
  // Fraction of v in the range, logarithmic when asked for and possible.
  QEL_HIDDEN double Fraction(double v, bool Log) const;
  QEL_HIDDEN double DialAngle(double v) const;  // degrees
  QEL_HIDDEN void DrawNeedle(plat::TCanvas* C, const TNeedleLayout* L, double Value) const;
  // The point at the angle (radians) and distance from the dial's centre; the end of the
  // dial's radius there as the sector and arc calls take it.
  QEL_HIDDEN plat::TPoint OnDial(double ThetaRad, double Radius) const;
  QEL_HIDDEN plat::TPoint RadialEnd(double ThetaRad) const;
  // The steps of Paint, in their order, on the off-screen canvas C.
  QEL_HIDDEN void PaintBackground(plat::TCanvas* C) const;
  QEL_HIDDEN void PaintSectorBand(plat::TCanvas* C) const;
  QEL_HIDDEN void PaintScale(plat::TCanvas* C);
  QEL_HIDDEN void DrawTick(plat::TCanvas* C, double ThetaDeg, double Inner) const;
  QEL_HIDDEN void PaintMinorTicks(plat::TCanvas* C, long double FirstTick, long double Distance, uint16_t NSub) const;
  QEL_HIDDEN void PaintMajorTicks(plat::TCanvas* C, long double FirstTick, long double Distance);
  QEL_HIDDEN void PaintCaption(plat::TCanvas* C) const;
  QEL_HIDDEN void PaintNeedles(plat::TCanvas* C);
  QEL_HIDDEN void PaintCover(plat::TCanvas* C) const;
  QEL_HIDDEN void PaintWindowEdgeAndAnchor(plat::TCanvas* C) const;
  QEL_HIDDEN void PaintLimitLamps(plat::TCanvas* C) const;
  QEL_HIDDEN void PaintFrame(plat::TCanvas* C) const;
  QEL_HIDDEN void LoadAnchor();
  QEL_HIDDEN void BuildMask();

  std::string FBackGroundImg;
  std::string FAnchorImage;
  std::unique_ptr<plat::TBitmap> AuxBGBmp, AuxACBmp, AuxACMaskBmp;
  Qel_qelbase::TBkgFill FBkgndFillMode = Qel_qelbase::bfSimple;
  bool FAnchorCovered = true;
  int32_t FAnchorSize = 24;
  std::string FCaption;
  bool FScaleVisible = true;
  bool FLogarithmic = false;
  bool FLimWatchHighOn = true, FLimWatchLowOn = true;
  bool FOFL = false, FUFL = false;
  plat::TColor FLimWatchActColor = 0x0000FF, FLimWatchPsvColor = 0x808080;
  plat::TColor FColorScale = 0x800000;
  Qel_qelbase::TFrameStyle FFrameStyle = Qel_qelbase::fsRaised;
  int32_t FDecPlaces = 1;
  int32_t FNrTicks = 3;
  int32_t FBRim = 10, FSRim = 10, FTRim = 8;
  bool FShortTicks = true, FScaleLine = true;
  plat::TColor FColorBakG = 0xFFFFFF;
  plat::TColor FColorCover = plat::clBtnFace;
  plat::TColor FColBlackLine = plat::clBlack, FColGrayLine = 0x808080, FColWhiteLine = 0xFFFFFF;
  Qel_qelbase::TColorScheme FColorScheme = Qel_qelbase::csBWG;
  plat::TColor FColorBakGLow = 0x00FF00, FColorBakGNorm = 0x0080FF, FColorBakGHigh = 0x0000FF;
  std::unique_ptr<plat::TFont> FFontCaption;
  double FScaleBakWidth = 0;
  bool FScaleBkVis = false;
  double FLowThreshold = 0, FHighThreshold = 1;
  std::unique_ptr<TNeedleLayout> FNeedleLayout, FNeedle2Layout;
  TMeterLayout FMeterLayout = mlCirc90;
  int32_t FMeterAngle = 90;
  double FMeterRadius = 0;
  int32_t FMeterCenterX = 0, FMeterCenterY = 0;
  double FValue = 0, FValue2 = 0;
  double FMinValue = 0, FMaxValue = 1;
};

}  // namespace Qel_meter

QEL_API_END
