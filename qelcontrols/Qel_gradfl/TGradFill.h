// TGradFill: a fixed number of uniform colour bands from a first to a last colour, either
// running in one direction (gtHoriz: bands stacked top to bottom, gtVert: left to right)
// or rising to the last colour in the middle band and falling back towards both edges
// (gtMidBandHoriz, gtMidBandVert).
//
// Band b of N covers MulDiv(b, size, N) to MulDiv(b + 1, size, N) (rounded to nearest).
// One-directional bands take channel f + MulDiv(b, d, N) (so the last band stops one step
// short of the last colour); mid-band bands f + MulDiv(k, d, N div 2) with k counting up
// to the middle band and down after it. A single band (N = 1) shows the first colour for
// every type.
//
// Grid lines (GridMode): gmHoriz draws horizontal lines in GridColor at the rows
// MulDiv(b, H, N), gmVert vertical lines at the columns MulDiv(b, W, N), b = 1 .. N - 1,
// gmBoth both. Along the bands these are the band borders; across them they divide the
// control into N equal strips as well. The frame is drawn over the lines.
#pragma once

#include "platform/plat_controls.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_gradfl {

enum TGradType { gtHoriz, gtVert, gtMidBandHoriz, gtMidBandVert };
enum TGridMode { gmNone, gmHoriz, gmVert, gmBoth };

class TGradFill : public plat::TGraphicControl {
 public:
  // 121 x 121, 16 horizontal bands from maroon to yellow, no frame, no grid.
  explicit TGradFill(plat::TComponent* AOwner = nullptr);
  plat::String ClassName() const override { return "TGradFill"; }

  // 1..255; values outside are clamped.
  int32_t NrColors() const { return FNrColors; }
  void SetNrColors(int32_t Value);
  TGradType FillType() const { return FGradType; }
  void SetFillType(TGradType Value);
  // The effective first and last colour (exchanged while ColorFlipped is on).
  plat::TColor ColorFirst() const { return FColorFirst; }
  void SetColorFirst(plat::TColor Value);
  plat::TColor ColorLast() const { return FColorLast; }
  void SetColorLast(plat::TColor Value);
  bool ColorFlipped() const { return FColorsFlipped; }
  void SetColorFlipped(bool Value);
  Qel_qelbase::TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(Qel_qelbase::TFrameStyle Value);
  TGridMode GridMode() const { return FGridMode; }
  void SetGridMode(TGridMode Value);
  plat::TColor GridColor() const { return FGridColor; }
  void SetGridColor(plat::TColor Value);

  // Draws the bands, the grid and the frame over the whole of Bitmap (its own size).
  void DrawGradient(plat::TBitmap* Bitmap);

  // Fired after each paint.
  plat::TNotifyEvent OnPaint;

 protected:
  void Paint() override;

 private:
  int32_t FNrColors = 16;
  TGradType FGradType = gtHoriz;
  plat::TColor FColorFirst = plat::clMaroon;
  plat::TColor FColorLast = plat::clYellow;
  plat::TColor FColFirstOrg = plat::clMaroon;
  plat::TColor FColLastOrg = plat::clYellow;
  bool FColorsFlipped = false;
  Qel_qelbase::TFrameStyle FFrameStyle = Qel_qelbase::fsNone;
  TGridMode FGridMode = gmNone;
  plat::TColor FGridColor = plat::clNavy;
};

}  // namespace Qel_gradfl

QEL_API_END
