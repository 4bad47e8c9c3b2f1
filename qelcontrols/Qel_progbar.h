// The progress bar: a Double value between Min and Max shown as a bar inside margins and
// two bevelled frames, optionally coloured from a 1024-entry gradient, with grid lines, a
// background image and the value as text at any angle. Its own timer can raise the value
// by a fixed step (auto-increment): first after StartInterval, then every RepeatInterval.
//
// Choices of this library where the behaviour is open:
// - dirDownward grows a bar from the top of the bar area down, dirLeftward from its right
//   end leftward; gradient entries and grid lines are counted from the bar's fixed end.
// - Max equal to Min draws an empty bar (fraction 0).
// - A Value below Min draws no bar, with or without the gradient.
// - BarColors outside 0..1023 reads 0 and ignores writes.
// - A background file that cannot be read (missing, truncated, damaged) leaves the
//   previous file name and image in place.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/plat_controls.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace qelcontrols_internal {
class TTimerWindow;
}

namespace Qel_progbar {

enum TColorMapping { cgmCover, cgmStretch, cgmMove };

using TBeforeShowValueEvent = std::function<void(plat::TObject* Sender, std::string& ValueText)>;

class EQELProgBar : public Qel_qelbase::EQELError {
 public:
  using Qel_qelbase::EQELError::EQELError;
};

class TProgBar : public plat::TGraphicControl {
 public:
  explicit TProgBar(plat::TComponent* AOwner = nullptr);
  ~TProgBar() override;
  plat::String ClassName() const override { return "TProgBar"; }

  void AssignTo(plat::TPersistent* Dest) override;
  void Assign(plat::TPersistent* Source) override;

  double Value() const { return FProgValue; }
  void SetValue(double V);
  double Min() const { return FProgMin; }
  void SetMin(double V);
  double Max() const { return FProgMax; }
  void SetMax(double V);
  // The smaller of the two becomes Min, the larger Max; always repaints.
  void SetRange(double AMin, double AMax);

  bool AutoInc() const { return FTimerEnabled; }
  void SetAutoInc(bool V);
  double AutoIncStep() const { return FAutoIncStep; }
  // Ignores 0.
  void SetAutoIncStep(double V);
  int32_t StartInterval() const { return FStartIv; }
  void SetStartInterval(int32_t V);
  int32_t RepeatInterval() const { return FRepeatIv; }
  void SetRepeatInterval(int32_t V);
  const plat::TNotifyEvent& OnAutoInc() const { return FOnAutoInc; }
  void SetOnAutoInc(plat::TNotifyEvent V);

  const std::string& BackGroundImg() const { return FBakGndFile; }
  void SetBakGndFile(const std::string& Name);
  void SetBackGroundImg(const std::string& Name) { SetBakGndFile(Name); }

  plat::TColor ColorBackGnd() const { return FColorBakG; }
  void SetColorBackGnd(plat::TColor V);
  plat::TColor ColorMargin() const { return FColorMargin; }
  void SetColorMargin(plat::TColor V);
  plat::TColor ColorGrid() const { return FColorGrid; }
  void SetColorGrid(plat::TColor V);
  int32_t GridDist() const { return FGridDist; }
  void SetGridDist(int32_t V);
  bool ShowColorGradient() const { return FColorGrad; }
  void SetShowColorGradient(bool V);
  TColorMapping ColorMapMode() const { return FColorMapMode; }
  void SetColorMapMode(TColorMapping V);
  plat::TColor ColorMin() const { return FBarColorArray[0]; }
  void SetColorMin(plat::TColor V);
  plat::TColor ColorMax() const { return FBarColorArray[1023]; }
  void SetColorMax(plat::TColor V);
  plat::TColor GetBarColorElem(int32_t ix) const;
  void SetBarColorElem(int32_t ix, plat::TColor value);
  plat::TColor BarColors(int32_t ix) const { return GetBarColorElem(ix); }
  void SetBarColors(int32_t ix, plat::TColor value) { SetBarColorElem(ix, value); }

  Qel_qelbase::TColorScheme ColorScheme() const { return FColorScheme; }
  void SetColorScheme(Qel_qelbase::TColorScheme V);
  Qel_qelbase::TFrameStyle FrameStyleOuter() const { return FOuterFrameSt; }
  void SetFrameStyleOuter(Qel_qelbase::TFrameStyle V);
  Qel_qelbase::TFrameStyle FrameStyleInner() const { return FInnerFrameSt; }
  void SetFrameStyleInner(Qel_qelbase::TFrameStyle V);
  int32_t MarginLeft() const { return FMarginLeft; }
  void SetMarginLeft(int32_t V);
  int32_t MarginRight() const { return FMarginRight; }
  void SetMarginRight(int32_t V);
  int32_t MarginTop() const { return FMarginTop; }
  void SetMarginTop(int32_t V);
  int32_t MarginBottom() const { return FMarginBottom; }
  void SetMarginBottom(int32_t V);
  Qel_qelbase::TDirection Direction() const { return FDirection; }
  void SetDirection(Qel_qelbase::TDirection V);

  bool TextVisible() const { return FShowValue; }
  void SetTextVisible(bool V);
  plat::TAlignment TextAlignment() const { return FAlignment; }
  void SetTextAlignment(plat::TAlignment V);
  int32_t TextAngle() const { return FTextAngle; }
  void SetTextAngle(int32_t V);
  int32_t TextDecPlaces() const { return FTextDecPlaces; }
  void SetTextDecPlaces(int32_t V);
  int32_t TextPosX() const { return FTextPosX; }
  void SetTextPosX(int32_t V);
  int32_t TextPosY() const { return FTextPosY; }
  void SetTextPosY(int32_t V);

  TBeforeShowValueEvent OnShowValue;

  void Paint() override;

 protected:
  void MouseMove(plat::TShiftState Shift, int32_t X, int32_t Y) override;

 private:
  bool Designing() const { return ComponentState().Contains(plat::csDesigning); }
  QEL_HIDDEN void DoTimer();
  QEL_HIDDEN void AutoIncEvent();
  QEL_HIDDEN void InitTimer();
  QEL_HIDDEN void UpdateTimer();
  QEL_HIDDEN void StartTimer(int32_t Interval);
  QEL_HIDDEN void RecalcGradient();
  QEL_HIDDEN void DrawBar(plat::TCanvas* C, int32_t W, int32_t H);
  QEL_HIDDEN void DrawLine(plat::TCanvas* C, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, plat::TColor Color);
  QEL_HIDDEN void DrawOwnFrame(plat::TCanvas* C, Qel_qelbase::TFrameStyle Style, int32_t L, int32_t T, int32_t R,
                               int32_t B);
  QEL_HIDDEN void DrawValueText(plat::TCanvas* C);

  std::unique_ptr<qelcontrols_internal::TTimerWindow> FTimer;
  bool FTimerEnabled = false;
  plat::TNotifyEvent FOnAutoInc;
  double FAutoIncStep = 1.0;
  int32_t FRepeatIv = 700;
  int32_t FStartIv = 1500;
  bool FIsStart = true;
  Qel_qelbase::TFrameStyle FOuterFrameSt = Qel_qelbase::fsRaised;
  Qel_qelbase::TFrameStyle FInnerFrameSt = Qel_qelbase::fsLowered;
  double FProgValue = 10;
  double FProgMax = 100;
  double FProgMin = 0;
  Qel_qelbase::TDirection FDirection = Qel_qelbase::dirRightward;
  std::array<plat::TColor, 1024> FBarColorArray{};
  std::unique_ptr<plat::TBitmap> AuxBmp;
  plat::TColor FColorMargin = plat::clSilver;
  plat::TColor FColorBakG = plat::clSilver;
  plat::TColor FColorGrid = plat::clBlack;
  bool FColorGrad = false;
  int32_t FGridDist = 0;
  plat::TColor FColBlackLine = 0x000000;
  plat::TColor FColGrayLine = 0x808080;
  plat::TColor FColWhiteLine = 0xFFFFFF;
  Qel_qelbase::TColorScheme FColorScheme = Qel_qelbase::csBWG;
  TColorMapping FColorMapMode = cgmStretch;
  int32_t FMarginLeft = 4, FMarginRight = 4, FMarginTop = 4, FMarginBottom = 4;
  std::string FBakGndFile;
  int32_t FTextPosX = 14, FTextPosY = 14;
  int32_t FTextDecPlaces = 0;
  int32_t FTextAngle = 0;
  plat::TAlignment FAlignment = plat::taCenter;
  bool FShowValue = true;
};

}  // namespace Qel_progbar

QEL_API_END
