// The meter's model: defaults, range rules and events, dial geometry, conversions and
// pictures.
#include <cmath>

#include "platform/plat_files.h"
#include "qelcontrols/Qel_meter.h"
#include "qelnumerics/Qel_math1.h"

using namespace plat;
using namespace Qel_qelbase;

namespace Qel_meter {

namespace {

// Below this a range end cannot be shown on a logarithmic scale.
constexpr long double kLogFloor = 1e-100L;
// Degrees per radian; used by both geometry conversions below to turn the dial's degree angles
// into radians and back.
constexpr double kRadToDeg = 57.295779513082320877;

// round(x), kept inside the Integer range (NaN gives 0) so that no conversion overflows.
int32_t Rnd(double x) {
  // NaN is the only value that compares unequal to itself.
  if (!(x == x)) return 0;
  // Casting an out-of-range double to int32_t is undefined, so the value is clamped first;
  // nearbyint uses the current rounding mode, so by default Rnd(2.5) gives 2.
  return static_cast<int32_t>(std::clamp(std::nearbyint(x), -2147483648.0, 2147483647.0));
}

}  // namespace

// ---- TNeedleLayout ----------------------------------------------------------------------

void TNeedleLayout::Changed() {
  // Each meter-owned layout has this set to StyleChanged, so any layout change repaints the meter.
  if (OnChange) OnChange(this);
}

// Copies every style field from another TNeedleLayout and then fires Changed once; other source
// types go to the base Assign.
void TNeedleLayout::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TNeedleLayout*>(Source);
  if (!s) {
    TPersistent::Assign(Source);
    return;
  }
  // Self-assignment returns early, so no change notification fires.
  if (s == this) return;
  FColorFill = s->FColorFill;
  FColorLine = s->FColorLine;
  FSize1 = s->FSize1;
  FThickness = s->FThickness;
  FPctNeedleLeng = s->FPctNeedleLeng;
  FAngle1 = s->FAngle1;
  FBackShift1 = s->FBackShift1;
  FShadowDx = s->FShadowDx;
  FShadowDy = s->FShadowDy;
  FShadowColor = s->FShadowColor;
  FVisible = s->FVisible;
  Changed();
}

// ---- construction -------------------------------------------------------------------------

TMeter::TMeter(TComponent* AOwner) : TGraphicControl(AOwner) {
  // Both needles get the same defaults and differ only in visibility. OnChange is attached after
  // the setters run, so setting the defaults cannot reach StyleChanged.
  auto makeLayout = [this](bool visible) {
    auto l = std::make_unique<TNeedleLayout>();
    l->SetColorBody(0xC0C0C0);
    l->SetColorOutline(clBlack);
    l->SetHeadSize(20);
    l->SetThickness(0);
    l->SetPercentNeedleLength(100);
    l->SetHeadAngle(30);
    l->SetHeadMidLeng(20);
    l->SetShadowColor(0x808080);
    l->SetVisible(visible);
    l->OnChange = [this](TObject* Sender) { StyleChanged(Sender); };
    return l;
  };
  FNeedleLayout = makeLayout(true);
  FNeedle2Layout = makeLayout(false);
  FFontCaption = std::make_unique<TFont>();
  FFontCaption->Assign(Font());
  AuxBGBmp = std::make_unique<TBitmap>(10, 10);
  AuxACBmp = std::make_unique<TBitmap>(10, 10);
  AuxACMaskBmp = std::make_unique<TBitmap>(10, 10);
  // Default size is 297 x 209; the SetBounds override also recomputes the dial geometry.
  SetBounds(Left(), Top(), 297, 209);
  CalcMeterLayoutParams();
}

TMeter::~TMeter() = default;

// Every move or resize recomputes the centre and radius, so the dial follows the control's size.
void TMeter::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  TGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  CalcMeterLayoutParams();
}

// ---- geometry -------------------------------------------------------------------------------

void TMeter::CalcMeterLayoutParams() {
  // Derives the radius, centre and sweep from the size, the rims and FMeterLayout. Example: 297 x
  // 209, all rims 0, mlCirc90 gives radius 193 and centre (148, 201), using integer W / 2.
  const int32_t W = Width(), H = Height();
  // Vertical room between the rims, less a 16-pixel margin.
  const double inner = static_cast<double>(H) - FTRim - FBRim - 16;  // height inside the rims
  FMeterRadius = H - FBRim - FTRim - 16;
  FMeterCenterX = W / 2;
  FMeterCenterY = H - FBRim - 8;
  FMeterAngle = 90;
  // For dials that reach below their centre, the radius is the smaller of the half-width cap and
  // inner / heightFactor, so heightFactor times the radius fits between the rims. The centre then
  // sits radius + 8 below the top rim.
  auto roundDial = [&](double heightFactor) {
    FMeterRadius = W / 2 - FSRim - 8;
    if (inner / heightFactor < FMeterRadius) FMeterRadius = inner / heightFactor;
    FMeterCenterY = Rnd(FTRim + 8 + FMeterRadius);
  };
  switch (FMeterLayout) {
    case mlCirc90:
      break;
    case mlCirc120: {
      FMeterAngle = 120;
      // Width caps only ever shrink the radius set above; they never enlarge it.
      double r = (W / 2.0 - FSRim - 8) * 1.1547;
      if (r < FMeterRadius) FMeterRadius = r;
      break;
    }
    case mlCirc180: {
      FMeterAngle = 180;
      double r = W / 2.0 - FSRim - 8;
      if (r < FMeterRadius) FMeterRadius = r;
      break;
    }
    case mlCirc270:
      FMeterAngle = 270;
      roundDial(1.7071);
      break;
    case mlCirc300:
      FMeterAngle = 300;
      roundDial(1.866);
      break;
    case mlCirc360:
      FMeterAngle = 360;
      roundDial(2.0);
      break;
  }
}

// Gives v's position along the range as 0 at FMinValue and 1 at FMaxValue. Example: range 1..100,
// v = 10 gives 0.5 when logarithmic and 9/99 ≈ 0.091 when linear. The log branch needs v and both
// ends positive.
double TMeter::Fraction(double v, bool Log) const {
  if (Log) return (std::log(v) - std::log(FMinValue)) / (std::log(FMaxValue) - std::log(FMinValue));
  return (v - FMinValue) / (FMaxValue - FMinValue);
}

// Returns the angle in degrees, counterclockwise from the positive x axis. With a 90-degree sweep
// the minimum sits at 135, the maximum at 45 and the midpoint straight up at 90. If any operand is
// not positive, it falls back to linear spacing.
double TMeter::DialAngle(double v) const {
  const bool log = FLogarithmic && v > 0 && FMinValue > 0 && FMaxValue > 0;
  return 90.0 + FMeterAngle / 2.0 - FMeterAngle * Fraction(v, log);
}

// Gives the same position measured in the other direction: 180 − A/2 at the minimum up to 180 +
// A/2 at the maximum. ConvertToPixelCoords converts it back through −90 − angle.
double TMeter::CalcNeedleAngle(double value) const {
  value = std::clamp(value, FMinValue, FMaxValue);
  return 180.0 - FMeterAngle / 2.0 + FMeterAngle * Fraction(value, FLogarithmic);
}

// pctradius is a percentage of the dial radius; for example, 50 gives a point halfway out along
// the value's radius.
void TMeter::ConvertToPixelCoords(double value, double pctradius, int32_t& X, int32_t& Y) const {
  value = std::clamp(value, FMinValue, FMaxValue);
  const double psi = (-90.0 - CalcNeedleAngle(value)) / kRadToDeg;
  const double r = 0.01 * pctradius * FMeterRadius;
  X = Rnd(FMeterCenterX + r * std::cos(psi));
  Y = Rnd(FMeterCenterY - r * std::sin(psi));
}

bool TMeter::ConvertPixelToValue(int32_t XPos, int32_t YPos, double& MeterValue) const {
  // The pointer's angle is shifted and wrapped into 0..360, so that the test below checks the same
  // band CalcNeedleAngle produces.
  double phi = Qel_math1::AngleToXAxis(XPos - FMeterCenterX, YPos - FMeterCenterY) * kRadToDeg - 90.0;
  if (phi < 0) phi += 360.0;
  const double A = FMeterAngle, start = 180.0 - A / 2.0;
  // Inside the sweep, the angle is mapped back to a value linearly or through logs. Example: sweep
  // 90, range 0..100, phi 180 gives start 135 and (45 / 90) · 100 = 50.
  if (phi >= start && phi <= 180.0 + A / 2.0) {
    if (FLogarithmic)
      MeterValue = std::exp((std::log(FMaxValue) - std::log(FMinValue)) * (phi - start) / A + std::log(FMinValue));
    else
      MeterValue = FMinValue + (phi - start) / A * (FMaxValue - FMinValue);
    return true;
  }
  // Outside the sweep the value is 0 and the result is false.
  MeterValue = 0;
  return false;
}

// Any DecPlaces other than −2 is returned unchanged. For −2 the count comes from the span d: d ≥
// 1e6 or ≤ 1e-4 gives −1, and d ≥ 100 gives 0. Otherwise the result is 2 − round(ln d / 2.5): d =
// 10 gives 1, d = 1 gives 2, and d = 0.01 gives 4.
int32_t TMeter::CalcM(int32_t DecPlaces, double a, double b) const {
  if (DecPlaces != -2) return DecPlaces;
  const double d = std::fabs(a - b);
  if (d >= 1e6 || d <= 1e-4) return -1;
  if (d >= 100) return 0;
  return 2 - Rnd(std::log(d) / 2.5);
}

// ---- range and events -------------------------------------------------------------------------

void TMeter::DoOverFlowEvent() {
  if (OnOverFlow) OnOverFlow(this);
}
void TMeter::DoUnderFlowEvent() {
  if (OnUnderFlow) OnUnderFlow(this);
}
void TMeter::DoNormalRangeEvent() {
  if (OnNormalRange) OnNormalRange(this);
}
void TMeter::MouseMoveInMeter(bool WithinRange, TShiftState Shift, double MeterValue) {
  if (OnMouseMoveInMeter) OnMouseMoveInMeter(this, WithinRange, Shift, MeterValue);
}
// Any needle-layout change repaints the whole meter.
void TMeter::StyleChanged(TObject*) { Paint(); }

// While loading, the flag is stored raw because the range may not be streamed yet.
void TMeter::SetLogarithmic(bool V) {
  if (Loading()) {
    FLogarithmic = V;
    return;
  }
  if (V == FLogarithmic) return;
  // Turning the scale logarithmic only takes effect when both range ends exceed kLogFloor;
  // otherwise the flag stays false.
  FLogarithmic = V && FMinValue > kLogFloor && FMaxValue > kLogFloor;
  Paint();
}

void TMeter::SetMeterMinValue(double V) {
  if (std::isnan(V)) return;  // no place on the scale
  // In logarithmic mode, an end below the floor is ignored without notice.
  if (FLogarithmic && V < kLogFloor) return;
  // Streamed values skip the ordering rules; Loaded later clamps only FValue.
  if (Loading()) {
    FMinValue = V;
    return;
  }
  if (V == FMinValue) return;
  FMinValue = V;
  // Keeps max above min, and the negated test also replaces a NaN maximum. Example: max 20, new
  // min 50 gives max 51.
  if (!(FMaxValue > FMinValue)) FMaxValue = FMinValue + 1;
  // Values and thresholds below the new minimum are raised to it, without firing any range event.
  for (double* p : {&FValue, &FValue2, &FLowThreshold, &FHighThreshold})
    if (*p < FMinValue) *p = FMinValue;
  Paint();
}

void TMeter::SetMeterMaxValue(double V) {
  if (std::isnan(V)) return;  // no place on the scale
  if (FLogarithmic && V < kLogFloor) return;
  if (Loading()) {
    FMaxValue = V;
    return;
  }
  if (V == FMaxValue) return;
  FMaxValue = V;
  // If max drops to or below min, min becomes max − 1. A logarithmic scale instead uses max / 10
  // when max − 1 is not positive; for example, max 0.5 gives min 0.05.
  if (!(FMinValue < FMaxValue)) {
    FMinValue = FMaxValue - 1;
    if (FLogarithmic && FMinValue <= 0) FMinValue = FMaxValue / 10;
  }
  for (double* p : {&FValue, &FValue2, &FLowThreshold, &FHighThreshold})
    if (*p > FMaxValue) *p = FMaxValue;
  Paint();
}

void TMeter::SetThresholdLow(double V) {
  if (std::isnan(V)) return;  // no place on the scale
  if (FLogarithmic && V < kLogFloor) return;
  if (Loading()) {
    FLowThreshold = V;
    return;
  }
  if (V == FLowThreshold) return;
  // The threshold is clamped into the range, and the high threshold is pushed up so low ≤ high
  // still holds.
  FLowThreshold = std::clamp(V, FMinValue, FMaxValue);
  if (FLowThreshold > FHighThreshold) FHighThreshold = FLowThreshold;
  // The underflow lamp is recomputed from the primary value only, and an event fires if that value
  // is at or below the new threshold.
  FUFL = false;
  if (FValue <= FLowThreshold) {
    FUFL = true;
    DoUnderFlowEvent();
  }
  Paint();
}

void TMeter::SetThresholdHigh(double V) {
  if (std::isnan(V)) return;  // no place on the scale
  if (FLogarithmic && V < kLogFloor) return;
  if (Loading()) {
    FHighThreshold = V;
    return;
  }
  if (V == FHighThreshold) return;
  FHighThreshold = std::clamp(V, FMinValue, FMaxValue);
  if (FHighThreshold < FLowThreshold) FLowThreshold = FHighThreshold;
  FOFL = false;
  if (FValue >= FHighThreshold) {
    FOFL = true;
    DoOverFlowEvent();
  }
  Paint();
}

// The equality test comes before the loading check, so repeating the current value is ignored even
// while streaming.
void TMeter::SetValue(double V) {
  if (std::isnan(V)) return;  // no place on the scale
  if (V == FValue) return;
  if (Loading()) {
    FValue = V;
    return;
  }
  FValue = std::clamp(V, FMinValue, FMaxValue);
  // Both flags are cleared, then at most one is set. Example with thresholds 20 and 80: 80 raises
  // overflow, 50 normal, 20 underflow. No flag or event is set while the primary needle is hidden.
  FOFL = FUFL = false;
  if (FNeedleLayout->Visible()) {
    if (FValue >= FHighThreshold) {
      FOFL = true;
      DoOverFlowEvent();
    } else if (FValue > FLowThreshold) {
      DoNormalRangeEvent();
    } else {
      FUFL = true;
      DoUnderFlowEvent();
    }
  }
  Paint();
}

// Shares FOFL and FUFL with the primary needle, so the lamps show whichever needle was set last.
void TMeter::SetValueSec(double V) {
  if (std::isnan(V)) return;  // no place on the scale
  if (V == FValue2) return;
  if (Loading()) {
    FValue2 = V;
    return;
  }
  FValue2 = std::clamp(V, FMinValue, FMaxValue);
  FOFL = FUFL = false;
  // A hidden secondary needle returns here without repainting, so the cleared flags appear only at
  // the next paint.
  if (!FNeedle2Layout->Visible()) return;
  if (FValue2 >= FHighThreshold) {
    FOFL = true;
    DoOverFlowEvent();
  } else if (FValue2 > FLowThreshold) {
    DoNormalRangeEvent();
  } else {
    FUFL = true;
    DoUnderFlowEvent();
  }
  Paint();
}

// ---- plain properties -----------------------------------------------------------------------

void TMeter::SetMeterLayout(TMeterLayout V) { StoreGeometry(FMeterLayout, V); }
void TMeter::SetMeterDecPlaces(int32_t V) {
  if (V == FDecPlaces) return;
  // The stored count is clamped to 0..4, but the equality test above compares the unclamped
  // argument.
  FDecPlaces = std::clamp(V, 0, 4);
  Paint();
}
void TMeter::SetMeterNrTicks(int32_t V) {
  if (V == FNrTicks) return;
  // Tick count is clamped to 2..21 and passed to CalcScalePars in PaintScale.
  FNrTicks = std::clamp(V, 2, 21);
  Paint();
}
void TMeter::SetRimTop(int32_t V) { StoreGeometry(FTRim, V); }
void TMeter::SetRimBottom(int32_t V) { StoreGeometry(FBRim, V); }
void TMeter::SetRimSide(int32_t V) { StoreGeometry(FSRim, V); }
void TMeter::SetAnchorSize(int32_t V) { Store(FAnchorSize, V); }
void TMeter::SetAnchorCovered(bool V) { Store(FAnchorCovered, V); }
void TMeter::SetBkgndFillMode(TBkgFill V) {
  FBkgndFillMode = V;
  Paint();
}
void TMeter::SetCaption(const std::string& V) {
  FCaption = V;
  Paint();
}
void TMeter::SetFontCaption(TFont* V) {
  FFontCaption->Assign(V);
  Paint();
}
void TMeter::SetColorBakG(TColor V) { Store(FColorBakG, V); }
void TMeter::SetColorCover(TColor V) { Store(FColorCover, V); }
void TMeter::SetColorScale(TColor V) { Store(FColorScale, V); }
void TMeter::SetColorSclBkLow(TColor V) { Store(FColorBakGLow, V); }
void TMeter::SetColorSclBkNorm(TColor V) { Store(FColorBakGNorm, V); }
void TMeter::SetColorSclBkHigh(TColor V) { Store(FColorBakGHigh, V); }
void TMeter::SetColorScheme(TColorScheme V) {
  if (V == FColorScheme) return;
  FColorScheme = V;
  // csBWG uses fixed gray and white lines; every other scheme uses the system button colours.
  // PaintFrame draws its bevels with these.
  FColGrayLine = V == csBWG ? TColor(0x808080) : clBtnShadow;
  FColWhiteLine = V == csBWG ? TColor(0xFFFFFF) : clBtnHighlight;
  Paint();
}
void TMeter::SetFrameStyle(TFrameStyle V) { Store(FFrameStyle, V); }
void TMeter::SetLimWatchHighOn(bool V) { Store(FLimWatchHighOn, V); }
void TMeter::SetLimWatchLowOn(bool V) { Store(FLimWatchLowOn, V); }
void TMeter::SetLimWatchActColor(TColor V) { Store(FLimWatchActColor, V); }
void TMeter::SetLimWatchPsvColor(TColor V) { Store(FLimWatchPsvColor, V); }
void TMeter::SetMeterShortTicks(bool V) { Store(FShortTicks, V); }
void TMeter::SetMeterScaleLine(bool V) { Store(FScaleLine, V); }
// Band width is a percentage of the radius; PaintSectorBand covers an inner disc of (100 − width)
// % of the radius.
void TMeter::SetScaleBkWidth(double V) {
  // NaN counts as 0.
  FScaleBakWidth = V >= 0 ? std::min(V, 100.0) : 0.0;
  Paint();
}
void TMeter::SetScaleBkVisible(bool V) {
  FScaleBkVis = V;
  Paint();
}
void TMeter::SetScaleVisible(bool V) {
  FScaleVisible = V;
  Paint();
}
void TMeter::SetNeedleLayout(TNeedleLayout* V) {
  // Copies the given layout's fields into the meter's own object, so the caller keeps ownership of
  // V.
  FNeedleLayout->Assign(V);
  Paint();
}
void TMeter::SetNeedleLayoutSec(TNeedleLayout* V) {
  FNeedle2Layout->Assign(V);
  Paint();
}

// ---- mouse ----------------------------------------------------------------------------------

void TMeter::WndProc(TMessage& Message) {
  // Only mouse moves are diverted; all other messages take the base path.
  if (Message.Msg == WM_MOUSEMOVE)
    WMMouseMoveInMeter(Message);
  else
    TGraphicControl::WndProc(Message);
}

void TMeter::WMMouseMoveInMeter(TMessage& Message) {
  // Base handling runs first, so normal mouse behaviour is kept before the pointer is turned into
  // a dial value.
  TGraphicControl::WndProc(Message);
  double v = 0;
  bool within = ConvertPixelToValue(GetXLParam(Message.LParam), GetYLParam(Message.LParam), v);
  MouseMoveInMeter(within, KeysToShiftState(Message.WParam), v);
}

// ---- pictures -------------------------------------------------------------------------------

void TMeter::SetBackGroundImg(const std::string& V) {
  // A missing file clears the name, which makes PaintBackground use the plain colour; the previous
  // bitmap is kept.
  if (FileExists(V)) {
    FBackGroundImg = V;
    // Read into a fresh bitmap, so that a failed read keeps the previous picture whole.
    auto bmp = std::make_unique<TBitmap>();
    bmp->LoadFromFile(V);
    AuxBGBmp = std::move(bmp);
  } else {
    FBackGroundImg.clear();
  }
  Paint();
}

// Loads the same file into the picture and into the bitmap that BuildMask turns into its mask. On
// a std::exception the name is cleared, so painting falls back to the drawn hub.
void TMeter::LoadAnchor() {
  try {
    AuxACBmp->LoadFromFile(FAnchorImage);
    AuxACMaskBmp->LoadFromFile(FAnchorImage);
  } catch (const std::exception&) {
    FAnchorImage.clear();
  }
}

// Turns the mask copy, per 8-bit channel, into 0xFF where the picture's channel is 0 and 0
// elsewhere. Example: 0x00FF0000 becomes 0xFF00FFFF. With SRCAND and then SRCPAINT, zero channels
// of the anchor picture let the dial show through.
void TMeter::BuildMask() {
  TBitmap& m = *AuxACMaskBmp;
  for (Integer y = 0; y < m.Height(); ++y) {
    uint32_t* row = m.ScanLine(y);
    for (Integer x = 0; x < m.Width(); ++x) {
      uint32_t p = row[x], r = 0;
      for (int b = 0; b < 32; b += 8)
        if (((p >> b) & 0xFFu) == 0) r |= 0xFFu << b;
      row[x] = r;
    }
  }
}

// The mask is rebuilt only after a successful path check and load, so it matches the new picture.
void TMeter::SetAnchorImage(const std::string& V) {
  if (FileExists(V)) {
    FAnchorImage = V;
    LoadAnchor();
    BuildMask();
  } else {
    FAnchorImage.clear();
  }
  Paint();
}

// Runs after streaming. Only the primary value is clamped into the range, and no range event
// fires. The pictures are reread from their stored names, and the mask is rebuilt even when no
// anchor image is set.
void TMeter::Loaded() {
  TGraphicControl::Loaded();
  if (FValue > FMaxValue)
    FValue = FMaxValue;
  else if (FValue < FMinValue)
    FValue = FMinValue;
  // Reads into a fresh bitmap, so a failed read keeps the previous picture and only clears the
  // name.
  if (!FBackGroundImg.empty()) {
    try {
      auto bmp = std::make_unique<TBitmap>();
      bmp->LoadFromFile(FBackGroundImg);
      AuxBGBmp = std::move(bmp);
    } catch (const std::exception&) {
      FBackGroundImg.clear();
    }
  }
  if (!FAnchorImage.empty()) LoadAnchor();
  BuildMask();
  Paint();
}

}  // namespace Qel_meter
