// The seven-segment display: a short text shown as slanted seven-segment digits. Each
// character it can show (SevenSegCharList) is composed once at 312 x 432 pixels from the
// six segment bitmaps of the library's resources, coloured with ColorText on
// ColorBackGnd, and shrunk with half-tone stretching into a cache of 21 glyphs at the size
// the control needs; painting only copies glyphs from the cache.
//
// The caption is UTF-8: "°" is one character. Points and commas join the character before
// them; a caption longer than NumDigits positions is cut. The control follows its own size
// changes (the cache and the picture), whatever the application does with OnResize. When
// the control is too narrow or too low for its digits no cache is built and the positions
// stay blank.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/plat_controls.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_sevenseg {

// The characters the display shows, in the order of the glyph cache.
inline constexpr std::array<char32_t, 21> SevenSegCharList = {U'0', U'1', U'2', U'3', U'4', U'5', U'6',
                                                              U'7', U'8', U'9', U'-', U'+', U':', U'\u00B0',
                                                              U'A', U'B', U'C', U'D', U'E', U'F', U'.'};

class TSevenSeg : public plat::TGraphicControl {
 public:
  explicit TSevenSeg(plat::TComponent* AOwner = nullptr);
  ~TSevenSeg() override;
  plat::String ClassName() const override { return "TSevenSeg"; }

  void AssignTo(plat::TPersistent* Dest) override;
  void Assign(plat::TPersistent* Source) override;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  int32_t NumDigits() const { return FNumDigits; }
  void SetNumDigits(int32_t Value);
  plat::TColor ColorBackGnd() const { return FColorBakG; }
  void SetColorBackGnd(plat::TColor Value);
  plat::TColor ColorText() const { return FColorTxt; }
  void SetColorText(plat::TColor Value);
  int32_t Margin() const { return FMargin; }
  void SetMargin(int32_t Value);
  int32_t InterDigDist() const { return FInterDigDist; }
  void SetInterDigDist(int32_t Value);
  Qel_qelbase::TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(Qel_qelbase::TFrameStyle Value);
  Qel_qelbase::TColorScheme ColorScheme() const { return FColorScheme; }
  void SetColorScheme(Qel_qelbase::TColorScheme Value);

  // The glyph cache (21 glyphs side by side; empty when the control is too small).
  const plat::TBitmap* ImageCache() const { return ImgCache.get(); }

  void Paint() override;

 protected:
  void ColorizeSegments(plat::TColor Color);
  void CreateDigit(char32_t ch, bool dot);
  void CreateImageCache();
  // Rebuilds the cache and repaints when the size differs from the last build.
  void ProcessResize(plat::TObject* Sender);
  void Resize() override;

 private:
  QEL_HIDDEN int32_t GlyphWidth() const;

  plat::TColor FColorBakG = 0x333333;
  plat::TColor FColorTxt = 0x0000FF;
  std::unique_ptr<plat::TBitmap> DigImg;
  int32_t FNumDigits = 4;
  std::string FCaption = "8.8.8.8.";
  Qel_qelbase::TFrameStyle FFrameStyle = Qel_qelbase::fsLowered;
  int32_t FMargin = 8;
  int32_t FInterDigDist = 2;
  int32_t FWidth = 0, FHeight = 0;
  std::unique_ptr<plat::TBitmap> SegHorz, SegVert, SegDot, SegPlus, SegColon, SegDeg;
  std::unique_ptr<plat::TBitmap> ImgCache;
  plat::TColor FColBlackLine = 0x000000;
  plat::TColor FColGrayLine = 0x808080;
  plat::TColor FColWhiteLine = 0xFFFFFF;
  Qel_qelbase::TColorScheme FColorScheme = Qel_qelbase::csBWG;
  plat::TColor FColorized = 0x000000;  // the colour the segment bitmaps now carry
  bool FReady = false;                 // construction done: setters may build and paint
};

}  // namespace Qel_sevenseg

QEL_API_END
