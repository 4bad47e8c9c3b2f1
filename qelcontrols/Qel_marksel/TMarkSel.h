// TMarkSel: a graphic control showing the marks 0 to 51 of DrawMarkOnCanvas in a grid of
// NrOfColumns x NrOfRows cells; the mark nearest the mouse is highlighted and a click (a
// left-button release or a double click) selects it.
//
// Shown marks are laid out in mark order, hidden ones skipped, cell by cell along the
// rows; marks past the last row are not shown and are never picked. Mark 0 is always
// shown, as a cross when ShowZeroAsCross is on. The hover highlight is drawn straight on
// the control's canvas, outside Paint.
#pragma once

#include <array>

#include "platform/plat_controls.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_marksel {

using TMarkClickEvent = std::function<void(plat::TObject* Sender, int32_t X, int32_t Y, int32_t Mark)>;

inline constexpr int32_t MarkSelCount = 52;

class TMarkSel : public plat::TGraphicControl {
 public:
  // 236 x 178, 8 columns and 6 rows, all marks shown, nothing selected.
  explicit TMarkSel(plat::TComponent* AOwner = nullptr);
  plat::String ClassName() const override { return "TMarkSel"; }

  int32_t NrOfColumns() const { return FNrCols; }
  void SetNrOfColumns(int32_t Value);  // 1..51
  int32_t NrOfRows() const { return FNrRows; }
  void SetNrOfRows(int32_t Value);  // 1..51
  // The selected mark, -1 for none; values outside -1..51 are ignored.
  int32_t Selected() const { return FSelected; }
  void SetSelected(int32_t Value);
  bool ShowZeroAsCross() const { return FZeroAsCross; }
  void SetShowZeroAsCross(bool Value);
  plat::TColor ColorBackGnd() const { return FColorBG; }
  void SetColorBackGnd(plat::TColor Value);
  plat::TColor ColorMarks() const { return FColorFG; }
  void SetColorMarks(plat::TColor Value);
  plat::TColor ColorSelFG() const { return FColorSelFG; }
  void SetColorSelFG(plat::TColor Value);
  plat::TColor ColorSelBG() const { return FColorSelBG; }
  void SetColorSelBG(plat::TColor Value);
  plat::TColor ColorHiLiteBG() const { return FColorHiLite; }
  void SetColorHiLiteBG(plat::TColor Value);
  plat::TColor ColorHiLiteSymbol() const { return FColorHiSymb; }
  void SetColorHiLiteSymbol(plat::TColor Value);
  Qel_qelbase::TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(Qel_qelbase::TFrameStyle Value);
  void SetEnabled(bool Value) override;

  // Reading clamps a negative index to 0 and reads mark 0 above 51; writing accepts 1..51.
  bool MarkVisible(int32_t ix) const { return GetVis(ix); }
  void SetMarkVisible(int32_t ix, bool Value) { SetVis(ix, Value); }
  bool GetVis(int32_t ix) const;
  void SetVis(int32_t ix, bool Value);
  void ShowAllMarks();
  void HideAllMarks();

  // Draws the whole selector into Bitmap (its own size) and lays out the marks.
  void DrawMarks(plat::TBitmap* Bitmap);

  // The grid point of a mark laid out by the last paint (false when it is not shown).
  bool MarkCoords(int32_t Mark, plat::TPoint& P) const;
  // The mark under the mouse (-1 before the first).
  int32_t HighlightedMark() const { return FLastHiLite; }

  TMarkClickEvent OnMarkClick;
  TMarkClickEvent OnMarkDblClick;
  plat::TNotifyEvent OnPaint;

 protected:
  void Paint() override;
  void MouseMove(plat::TShiftState Shift, int32_t X, int32_t Y) override;
  void WndProc(plat::TMessage& Message) override;

 private:
  QEL_HIDDEN void WMMarkClick(plat::TMessage& Message);
  QEL_HIDDEN void WMMarkDblClick(plat::TMessage& Message);
  QEL_HIDDEN void Pick(plat::TMessage& Message, const TMarkClickEvent& Event);
  // The shown mark whose grid point lies nearest to (X, Y); 0 when none is shown.
  QEL_HIDDEN int32_t NearestMark(int32_t X, int32_t Y) const;
  QEL_HIDDEN void HiLite(int32_t Mark);
  QEL_HIDDEN void ResetLastHiLite();
  // The symbol of Mark at its place on Canvas in the pen's colour.
  QEL_HIDDEN void DrawSymbol(plat::TCanvas* Canvas, int32_t Mark);
  template <class T>
  void Change(T& Field, const T& Value);

  std::array<bool, MarkSelCount> FMarkVis;
  std::array<plat::TPoint, MarkSelCount> FMarkCoords{};
  std::array<bool, MarkSelCount> FMarkLaidOut{};
  plat::TColor FColorBG = plat::clBtnFace;
  plat::TColor FColorFG = plat::clBlack;
  plat::TColor FColorSelFG = plat::clNavy;
  plat::TColor FColorSelBG = plat::clWhite;
  int32_t FSelected = -1;
  Qel_qelbase::TFrameStyle FFrameStyle = Qel_qelbase::fsEngraved;
  int32_t FLastHiLite = -1;
  plat::TColor FColorHiLite = plat::clRed;
  plat::TColor FColorHiSymb = plat::clWhite;
  int32_t FNrCols = 8;
  int32_t FNrRows = 6;
  bool FEnabled = true;
  bool FZeroAsCross = true;
  int32_t FMarkMarginHorz = 0;
  int32_t FMarkMarginVert = 0;
  int32_t FMarkDistHorz = 0;
  int32_t FMarkDistVert = 0;
};

}  // namespace Qel_marksel

QEL_API_END
