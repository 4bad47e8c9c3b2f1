// TThumbnails: slides Min..Max shown as a grid of square thumbnails, as many columns as
// fit the width, scrolled vertically by a fractional position (FirstThumbIdx: integer
// part = first slide of the top row, fraction = part of a row scrolled up).
//
// The control holds no images. A paint asks OnImageRequest for every visible slide what
// to show (HowToProcess, preset irpShowEmpty) and whether to mark it (MarkIt, preset -1),
// handing it one bitmap per paint (ImgBuffer; the handler draws or loads the picture into
// it, and the control owns it). A paint started from inside one of the paint's events
// returns at once.
//
// Geometry: the pitch P = SlideSize + SlideDistance + 2 x SlideMargin; the slide in column
// c and row r (from 1) has its box at x0 = (c - 1) P + 10, y0 = (r - 1) P + SlideDistance -
// round(frac(FirstThumbIdx) P) + 10, and its picture inside the margin, scaled to keep its
// aspect ratio. With AntiAlias on, pictures are scaled with the half-tone stretch mode
// (smoothed), else with COLORONCOLOR.
//
// Mouse: the slide under the mouse gets a frame in ColorFocus (FocusLinewidth pixels, 0 =
// off), drawn straight on the control's canvas. A left-button release selects the slide
// (ssmSingle: it alone; ssmMultiple: its selection is toggled, the others stay;
// ssmDisabled: nothing) and fires OnImageClick; a double click fires OnImageDblClick. The
// slide number is 0 when the point lies on no slide. Messages at (-1, -1) are ignored.
//
// Min above Max shows no slides and leaves the selection's size alone; selection bits are
// read and written only for slides in Min..Max.
#pragma once

#include <memory>

#include "platform/plat_controls.h"
#include "qelcore/Qel_dstruct.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_thumbnails {

enum TImageRequestProcessing { irpShowEmpty, irpShowSlide, irpShowFrameOnly, irpShowNothing };
enum TSlideSelectMode { ssmDisabled, ssmSingle, ssmMultiple };

using TImageRequestEvent =
    std::function<void(plat::TObject* Sender, int32_t ThumbID, TImageRequestProcessing& HowToProcess, int32_t& MarkIt,
                       plat::TBitmap* ImgBuffer)>;
using TImageClickEvent = std::function<void(plat::TObject* Sender, int32_t X, int32_t Y, int32_t ThumbID)>;
using TSlideRenderedEvent =
    std::function<void(plat::TObject* Sender, plat::TCanvas* Canvas, int32_t X, int32_t Y, int32_t ThumbID)>;

class TThumbnails : public plat::TGraphicControl {
 public:
  // 260 x 400, slides 1..100 of 120 pixels, scroll position 1.0, single selection.
  explicit TThumbnails(plat::TComponent* AOwner = nullptr);
  ~TThumbnails() override;
  plat::String ClassName() const override { return "TThumbnails"; }

  // From another TThumbnails: frames, colours (not ColorMark), scheme, scroll position,
  // range, column and row counts, geometry, handlers (not OnSlideRendered), AntiAlias,
  // hovered slide and FocusLinewidth. Not the selection mode nor the selection.
  void Assign(plat::TPersistent* Source) override;

  int32_t Min() const { return FMin; }
  void SetMin(int32_t Value);
  int32_t Max() const { return FMax; }
  void SetMax(int32_t Value);  // at least 1
  int32_t SlideSize() const { return FThumbBaseSize; }
  void SetSlideSize(int32_t Value);  // 50..Width
  int32_t SlideDistance() const { return FSLideDist; }
  void SetSlideDistance(int32_t Value);  // 0..100
  int32_t SlideMargin() const { return FSlideMargin; }
  void SetSlideMargin(int32_t Value);  // 0..100
  int32_t FocusLinewidth() const { return FHiliteThickness; }
  void SetFocusLinewidth(int32_t Value);  // 0..10
  int32_t FocusedSlide() const { return FLastHiLite; }
  TSlideSelectMode SlideSelectMode() const { return FSelectMode; }
  void SetSlideSelectMode(TSlideSelectMode Value);
  bool AntiAlias() const { return FAntiAlias; }
  void SetAntiAlias(bool Value);
  plat::TColor ColorBackGnd() const { return FColorBG; }
  void SetColorBackGnd(plat::TColor Value);
  plat::TColor ColorCover() const { return FColorCover; }
  void SetColorCover(plat::TColor Value);
  plat::TColor ColorSelected() const { return FColorSelected; }
  void SetColorSelected(plat::TColor Value);
  plat::TColor ColorFocus() const { return FColorHilite; }
  void SetColorFocus(plat::TColor Value);
  plat::TColor ColorMark() const { return FMarkColor; }
  void SetColorMark(plat::TColor Value);
  Qel_qelbase::TColorScheme ColorScheme() const { return FColorScheme; }
  void SetColorScheme(Qel_qelbase::TColorScheme Value);
  Qel_qelbase::TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(Qel_qelbase::TFrameStyle Value);
  Qel_qelbase::TFrameStyle OuterFrameStyle() const { return FOuterFrameStyle; }
  void SetOuterFrameStyle(Qel_qelbase::TFrameStyle Value);
  Qel_qelbase::TFrameStyle InnerFrameStyle() const { return FInnerFrameStyle; }
  void SetInnerFrameStyle(Qel_qelbase::TFrameStyle Value);

  // The scroll position; a written value is limited to Min..Max and aligned to the rows.
  double FirstThumbIdx() const { return FFirstThumbIx; }
  void SetFirstThumbIx(double Value);

  bool SlideSelected(int32_t sldnum) const { return GetSelectedSlide(sldnum); }
  void SetSlideSelected(int32_t sldnum, bool Value) { SetSelectedSlide(sldnum, Value); }
  bool GetSelectedSlide(int32_t sldnum) const;
  void SetSelectedSlide(int32_t sldnum, bool Value);
  void ResetAllSelections();
  // The lowest selected slide, Min - 1 when none is.
  int32_t FirstSelectedSlide() const;
  int32_t NumSlidesSelected() const;

  // The slide under a point, 0 when none.
  int32_t CalcSlideIndex(int32_t XPos, int32_t YPos) const;
  // The top-left corner of a slide's box.
  void CalcSlidePos(int32_t SldNum, int32_t& XPos, int32_t& YPos) const;
  int32_t NumSlidesHoriz() const { return FNumSldX; }
  int32_t NumSlidesVert() const { return FNumSldY; }

  void Paint() override;

  TImageRequestEvent OnImageRequest;
  TSlideRenderedEvent OnSlideRendered;
  TImageClickEvent OnImageClick;
  TImageClickEvent OnImageDblClick;
  plat::TNotifyEvent OnFocusChange;
  plat::TNotifyEvent OnFirstImageRequest;
  plat::TNotifyEvent OnLastImageRequest;

 protected:
  void AssignTo(plat::TPersistent* Dest) override;
  void MouseMove(plat::TShiftState Shift, int32_t X, int32_t Y) override;
  void WndProc(plat::TMessage& Message) override;

 private:
  int32_t Pitch() const { return FThumbBaseSize + FSLideDist + 2 * FSlideMargin; }
  QEL_HIDDEN int32_t ScrollOffset() const;
  // The slide under a point; false when there is none.
  QEL_HIDDEN bool SlideAt(int32_t X, int32_t Y, int32_t& Slide) const;
  QEL_HIDDEN void SizeSelection();
  QEL_HIDDEN void DrawFocusFrame(int32_t Slide, plat::TColor Color);
  QEL_HIDDEN void HiLite(int32_t Slide);
  QEL_HIDDEN void ResetLastHiLite();
  QEL_HIDDEN void WMImageClick(plat::TMessage& Message);
  QEL_HIDDEN void WMImageDblClick(plat::TMessage& Message);
  template <class T>
  void Change(T& Field, const T& Value);

  Qel_qelbase::TFrameStyle FFrameStyle = Qel_qelbase::fsLowered;
  Qel_qelbase::TFrameStyle FOuterFrameStyle = Qel_qelbase::fsRaised;
  Qel_qelbase::TFrameStyle FInnerFrameStyle = Qel_qelbase::fsLowered;
  plat::TColor FColorBG = plat::clBtnFace;
  plat::TColor FColBlackLine = 0x000000;
  plat::TColor FColGrayLine = 0x808080;
  plat::TColor FColWhiteLine = 0xFFFFFF;
  Qel_qelbase::TColorScheme FColorScheme = Qel_qelbase::csBWG;
  double FFirstThumbIx = 1.0;
  int32_t FMin = 1;
  int32_t FMax = 100;
  int32_t FNumSldX = 2;
  int32_t FNumSldY = 1;
  int32_t FThumbBaseSize = 120;
  int32_t FSLideDist = 2;
  int32_t FSlideMargin = 7;
  bool FAntiAlias = false;
  plat::TColor FColorCover = 0xC0C0C0;
  plat::TColor FColorSelected = plat::clNavy;
  plat::TColor FColorHilite = plat::clBlue;
  plat::TColor FMarkColor = plat::clBlack;
  int32_t FLastHiLite = 0;
  int32_t FHiliteThickness = 1;
  bool FIsWorking = false;
  std::unique_ptr<Qel_dstruct::TBitFld> FSelectedSlide;
  TSlideSelectMode FSelectMode = ssmSingle;
};

}  // namespace Qel_thumbnails

QEL_API_END
