// The dot-matrix display: a text shown as square dots, like an LED or LCD panel. The
// characters come from a bit font (TRDCharMatrix): the built-in 7 x 12 font, or one
// rendered at run time from a system font (drawn without smoothing, so that each pixel is
// a dot or not). Unlit dots may show as a raster in ColorDotOff; a timer scrolls the text.
//
// Choices of this library where the behaviour is open:
// - The text is UTF-8 and is decoded as the canvas decodes it; a character above 255 is
//   shown as a space (it never reaches the font tables); codes 0 to 31 show their table
//   entries, which are empty.
// - A glyph without dots whose extents were never set (left-most column after the
//   right-most) is spaced as the space.
// - rdsmLeft moves the text left, rdsmDown down and rdsmUp up by ScrollIncrement per tick;
//   with ScrollLoop, once the text has left the control completely it re-enters from the
//   opposite edge (rdsmLeft: its start at the right edge; rdsmDown: just above the top;
//   rdsmUp: at the bottom edge) and OnScrollLoopRestart fires.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/plat_controls.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace qelcontrols_internal {
class TTimerWindow;
}

namespace Qel_rasterlab {

struct TRDCharMatrix {
  int32_t FontWidth = 0;
  int32_t FontHeight = 0;
  std::array<uint8_t, 256> LeftMostBit{};
  std::array<uint8_t, 256> RightMostBit{};
  std::array<std::array<uint32_t, 32>, 256> BitData{};
};

enum TRDBlockMode { rdbmOff, rdbmOn, rdbmRaster };
enum TRDScrollMode { rdsmOff, rdsmLeft, rdsmRight, rdsmDown, rdsmUp };

class EQELRasterLabError : public Qel_qelbase::EQELError {
 public:
  using Qel_qelbase::EQELError::EQELError;
};

class TRasterLab : public plat::TGraphicControl {
 public:
  explicit TRasterLab(plat::TComponent* AOwner = nullptr);
  ~TRasterLab() override;
  plat::String ClassName() const override { return "TRasterLab"; }

  void AssignTo(plat::TPersistent* Dest) override;
  void Assign(plat::TPersistent* Source) override;

  // The built-in font for no font or a font named "default" (any case), else the font
  // rendered dot by dot.
  TRDCharMatrix CreateBitFont(const plat::TFont* AFont);
  const TRDCharMatrix& CharMatrix() const { return FCMat; }
  // Replaces the font and repaints (height and centring are not re-fitted).
  void SetCharMatrix(const TRDCharMatrix& Value);
  // Width in pixels of Text under the current font, dot size, spacing and proportional switch.
  int32_t CalcTextBitLength(const std::string& Text) const;

  const std::string& Text() const { return FLabText; }
  void SetText(const std::string& Value);
  plat::TColor ColorDotOn() const { return FColorDotOn; }
  void SetColorDotOn(plat::TColor Value);
  plat::TColor ColorDotOff() const { return FColorDotOff; }
  void SetColorDotOff(plat::TColor Value);
  plat::TColor ColorLabBakG() const { return FColorLabBakG; }
  void SetColorLabBakG(plat::TColor Value);
  Qel_qelbase::TColorScheme ColorScheme() const { return FColorScheme; }
  void SetColorScheme(Qel_qelbase::TColorScheme Value);
  Qel_qelbase::TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(Qel_qelbase::TFrameStyle Value);
  TRDBlockMode CharBlockMode() const { return FCharBlockMode; }
  void SetCharBlockMode(TRDBlockMode Value);
  int32_t DotSize() const { return FDotSize; }
  void SetDotSize(int32_t Value);
  int32_t DotSpacing() const { return FDotSpacing; }
  void SetDotSpacing(int32_t Value);
  bool Proportional() const { return FProportional; }
  void SetProportional(bool Value);
  int32_t PosX() const { return FXPos; }
  void SetPosX(int32_t Value);
  int32_t PosY() const { return FYPos; }
  void SetPosY(int32_t Value);
  bool AutoHeight() const { return FAutoHeight; }
  void SetAutoHeight(bool Value);
  bool AutoCenter() const { return FAutoCenter; }
  void SetAutoCenter(bool Value);
  TRDScrollMode ScrollMode() const { return FScrollMode; }
  void SetScrollMode(TRDScrollMode Value);
  int32_t ScrollInterval() const { return FScrollIv; }
  void SetScrollInterval(int32_t Value);
  int32_t ScrollIncrement() const { return FScrollInc; }
  void SetScrollIncrement(int32_t Value);
  bool ScrollLoop() const { return FScrollLoop; }
  void SetScrollLoop(bool Value);
  const plat::TNotifyEvent& OnScrollTimer() const { return FOnScrollTimer; }
  void SetOnScrollTimer(plat::TNotifyEvent Value);
  plat::TNotifyEvent OnScrollLoopRestart;

  // Scroll offsets added to the text position, and the text's width at the last paint.
  int32_t ScrollPosX() const { return FScrollPosX; }
  int32_t ScrollPosY() const { return FScrollPosY; }
  int32_t TextBitLength() const { return FTextBitLength; }

  void Paint() override;

 protected:
  void PaintString(plat::TCanvas* Canvas, const TRDCharMatrix& CMat, int32_t X, int32_t Y, const std::string& Text,
                   int32_t DotSize, int32_t DotSpacing, plat::TColor ColorOn, plat::TColor ColorOff,
                   plat::TColor ColorBakG, TRDBlockMode BlockMode, bool Proportional, int32_t& BitLength);
  int32_t PaintChar(plat::TCanvas* Canvas, const TRDCharMatrix& CMat, int32_t X, int32_t Y, char32_t Ch,
                    int32_t DotSize, int32_t DotSpacing, plat::TColor ColorOn, plat::TColor ColorOff,
                    plat::TColor ColorBakG, bool FixedWidth);
  void AdjustAutoHeight();
  void AdjustAutoCenter();
  void ScrollTimerEvent();
  void FontChanged() override;
  void MouseMove(plat::TShiftState Shift, int32_t X, int32_t Y) override;
  void DoTimer();
  void DoScrLoopRestart();
  void UpdateTimer();

 private:
  bool Designing() const { return ComponentState().Contains(plat::csDesigning); }
  int32_t Pitch() const { return FDotSize + FDotSpacing; }
  QEL_HIDDEN int32_t FrameAllowance() const;

  TRDCharMatrix FCMat;
  Qel_qelbase::TFrameStyle FFrameStyle = Qel_qelbase::fsLowered;
  TRDScrollMode FScrollMode = rdsmOff;
  int32_t FScrollPosX = 0, FScrollPosY = 0;
  bool FScrollLoop = true;
  std::unique_ptr<qelcontrols_internal::TTimerWindow> FTimer;
  bool FScrTimerEnabled = false;
  bool FAutoCenter = false;
  int32_t FTextBitLength = 0;
  plat::TNotifyEvent FOnScrollTimer;
  int32_t FScrollIv = 100;
  int32_t FScrollInc = 1;
  std::string FLabText = "Text";
  plat::TColor FColorLabBakG = plat::clBlack;
  plat::TColor FColorDotOn = plat::clLime;
  plat::TColor FColorDotOff = 0x404040;
  plat::TColor FColBlackLine = 0x000000;
  plat::TColor FColGrayLine = 0x808080;
  plat::TColor FColWhiteLine = 0xFFFFFF;
  bool FAutoHeight = false;
  TRDBlockMode FCharBlockMode = rdbmOn;
  Qel_qelbase::TColorScheme FColorScheme = Qel_qelbase::csBWG;
  bool FProportional = true;
  int32_t FDotSize = 3;
  int32_t FDotSpacing = 1;
  int32_t FXPos = 1, FYPos = 1;
  bool FReady = false;  // construction done: font changes rebuild the bit font
};

}  // namespace Qel_rasterlab

QEL_API_END
