// TOnOffBut: a graphic control showing one of four glyphs (on or off, enabled or
// disabled) with up to four captions around it; a click toggles it.
//
// Glyphs. Every style but oobsUser loads a glyph sheet of the library's resources (see
// qelcontrols/internal/resources.h): top row enabled, bottom row disabled, left column on,
// right column off. Pixels of the key colour $EBBEEB are drawn in ColorBackgnd (or let the
// parent show through when Transparent). oobsUser shows four 20 x 20 images the control
// draws itself: a cross for off, a circle for on (the disabled ones blank).
//
// Groups. Buttons of one parent with the same GroupIndex (not 0) behave as radio buttons:
// switching one on switches the others off, and when AllowAllOff is false the one that is
// on stays on. Changing GroupIndex or AllowAllOff hands AllowAllOff to the whole group.
//
// Clicks. A left press toggles the button when MouseAction allows it (oomaFocused: the
// press lies strictly inside the glyph; oomaPlain: anywhere); the release, under the same
// test, fires OnClick, and in oobmSpeedBut mode switches the button off again.
//
// Centring. With AutoCenter on, the glyph follows the control's size through the
// control's own resize handling; OnResize is left to the application.
//
// Output. Opaque buttons copy their picture onto the control; transparent ones combine a
// mask with the parent's pixels (SRCAND) and then the picture (SRCPAINT). Setters that
// change the picture paint at once when opaque and invalidate when transparent (painting
// a transparent button again over its own old picture would merge the two).
#pragma once

#include <array>
#include <memory>

#include "platform/plat_controls.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_onoffbut {

enum TOnOffButStyle {
  oobsUser,
  oobsCheckbox,
  oobsRadioBut,
  oobsSlideTB,
  oobsSlideLR,
  oobsColSlideTB,
  oobsColSlideLR,
  oobsLedRedGreen,
  oobsArrowTopRgt,
  oobsArrowUpDown,
  oobsArrowLeftRight,
  oobsTrafficLPed,
  oobsBeveledLed,
  oobsSmileyYellow,
  oobsSmileyRedGrn,
  oobsBulb,
  oobsButLamp,
  oobsHDLeft,
  oobsHDRight,
  oobsUser1,
  oobsUser2,
  oobsUser3,
  oobsUser4,
  oobsUser5
};
enum TOOButMouseAction { oomaNone, oomaFocused, oomaPlain };
enum TOOButMode { oobmNormalBut, oobmSpeedBut };

// The colour of the glyphs' transparent pixels.
inline constexpr plat::TColor GlyphKeyColor = 0xEBBEEB;

class TOnOffBut : public plat::TGraphicControl {
 public:
  // 100 x 50, the coloured left-right slider, on, enabled, framed fsLowered.
  explicit TOnOffBut(plat::TComponent* AOwner = nullptr);
  ~TOnOffBut() override;
  plat::String ClassName() const override { return "TOnOffBut"; }

  // From another TOnOffBut: placement, captions (not the bottom one), frame, colours,
  // scheme, state, glyphs and user images (as copies), style, mouse action, glyph size,
  // Transparent and the drawn enabled state. Group settings, mode and font stay.
  void Assign(plat::TPersistent* Source) override;

  TOnOffButStyle ButtonStyle() const { return FButStyle; }
  void SetButtonStyle(TOnOffButStyle Value);
  bool OnOff() const { return FOnOff; }
  void SetOnOff(bool Value);
  int32_t GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int32_t Value);
  bool AllowAllOff() const { return FAllowAllOff; }
  void SetAllowAllOff(bool Value);
  TOOButMouseAction MouseAction() const { return FMouseAction; }
  void SetMouseAction(TOOButMouseAction Value) { FMouseAction = Value; }
  TOOButMode Mode() const { return FMode; }
  void SetMode(TOOButMode Value);
  bool AutoCenter() const { return FAutoCenter; }
  void SetAutoCenter(bool Value);
  // The glyph's top-left pixel lies at (LeftSpace + 1, TopSpace + 1).
  int32_t LeftSpace() const { return FLeftSpace; }
  void SetLeftSpace(int32_t Value);
  int32_t TopSpace() const { return FTopSpace; }
  void SetTopSpace(int32_t Value);
  const plat::String& LeftText() const { return FLeftText; }
  void SetLeftText(const plat::String& Value);
  const plat::String& TopText() const { return FTopText; }
  void SetTopText(const plat::String& Value);
  const plat::String& BottomText() const { return FBottomText; }
  void SetBottomText(const plat::String& Value);
  const plat::String& RightText() const { return FRightText; }
  void SetRightText(const plat::String& Value);
  plat::TAlignment LeftTextAlignment() const { return FLTAlignment; }
  void SetLeftTextAlignment(plat::TAlignment Value);
  plat::TAlignment TopTextAlignment() const { return FTTAlignment; }
  void SetTopTextAlignment(plat::TAlignment Value);
  plat::TAlignment BottomTextAlignment() const { return FBTAlignment; }
  void SetBottomTextAlignment(plat::TAlignment Value);
  plat::TAlignment RightTextAlignment() const { return FRTAlignment; }
  void SetRightTextAlignment(plat::TAlignment Value);
  plat::TColor ColorBackgnd() const { return FColorBakG; }
  void SetColorBackgnd(plat::TColor Value);
  plat::TColor ColorText() const { return FColorTxt; }
  void SetColorText(plat::TColor Value);
  Qel_qelbase::TColorScheme ColorScheme() const { return FColorScheme; }
  void SetColorScheme(Qel_qelbase::TColorScheme Value);
  Qel_qelbase::TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(Qel_qelbase::TFrameStyle Value);
  bool Transparent() const { return FTransParent; }
  void SetTransparent(bool Value);
  void SetEnabled(bool Value) override;

  // The size of one glyph of the style in use.
  int32_t GlyphWidth() const { return FGlyphWidth; }
  int32_t GlyphHeight() const { return FGlyphHeight; }

 protected:
  void AssignTo(plat::TPersistent* Dest) override;
  void Paint() override;
  void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int32_t X, int32_t Y) override;
  // The click is fired from MouseUp.
  void Click() override {}
  // Centres the glyph when AutoCenter is on, then fires OnResize.
  void Resize() override;
  void WndProc(plat::TMessage& Message) override;

 private:
  QEL_HIDDEN void LoadGlyphs();
  QEL_HIDDEN void ExtractGlyphs(plat::TBitmap* Sheet);
  QEL_HIDDEN void AdjustAutoCenter();
  QEL_HIDDEN void UpdateExclusive();
  QEL_HIDDEN void ProcessResize();
  QEL_HIDDEN void CMButtonPressed(plat::TMessage& Message);
  // Paints at once, or invalidates a transparent button.
  QEL_HIDDEN void Redraw();
  // The press or release at (X, Y) counts for the button.
  QEL_HIDDEN bool Hits(plat::TMouseButton Button, int32_t X, int32_t Y) const;

  bool FOnOff = true;
  std::array<std::unique_ptr<plat::TBitmap>, 4> FButImg;
  std::array<std::unique_ptr<plat::TBitmap>, 4> FUserImg;
  std::unique_ptr<plat::TBitmap> FMask;
  bool FAutoCenter = true;
  TOnOffButStyle FButStyle = oobsColSlideLR;
  int32_t FGroupIndex = 0;
  TOOButMouseAction FMouseAction = oomaFocused;
  bool FAllowAllOff = true;
  plat::TColor FColorBakG = plat::clBtnFace;
  plat::TColor FColorTxt = plat::clBlack;
  int32_t FGlyphWidth = 0;
  int32_t FGlyphHeight = 0;
  int32_t FLeftSpace = 35;
  int32_t FTopSpace = 18;
  plat::String FLeftText, FTopText, FBottomText, FRightText;
  TOOButMode FMode = oobmNormalBut;
  Qel_qelbase::TFrameStyle FFrameStyle = Qel_qelbase::fsLowered;
  bool FTransParent = false;
  plat::TAlignment FLTAlignment = plat::taRightJustify;
  plat::TAlignment FTTAlignment = plat::taCenter;
  plat::TAlignment FBTAlignment = plat::taCenter;
  plat::TAlignment FRTAlignment = plat::taLeftJustify;
  bool FEnabled = true;
  plat::TColor FColBlackLine = 0x000000;
  plat::TColor FColGrayLine = 0x808080;
  plat::TColor FColWhiteLine = 0xFFFFFF;
  Qel_qelbase::TColorScheme FColorScheme = Qel_qelbase::csBWG;
};

}  // namespace Qel_onoffbut

QEL_API_END
