// The shared declarations of module Qel_qelbase: the library's exception class and the types
// every module uses (arrays, records, enumerations, event types). Included by
// qelcore/Qel_qelbase.h and by the module's class headers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/plat_exceptions.h"
#include "platform/plat_types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {
class TObject;
class Variant;
}  // namespace plat

namespace Qel_qelbase {

// Root of the library's own exception classes; adds nothing to the platform's.
class EQELError : public plat::Exception {
 public:
  using plat::Exception::Exception;
};

// ---------------------------------------------------------------------------------------
// Dynamic arrays: 0-based; multi-level arrays are [column][row][layer][time slot].

using TDoubleArray = std::vector<double>;
using TDouble2DArray = std::vector<TDoubleArray>;
using TDouble3DArray = std::vector<TDouble2DArray>;
using TDouble4DArray = std::vector<TDouble3DArray>;
using TIntArray = std::vector<int32_t>;
using TInt2DArray = std::vector<TIntArray>;
using TInt3DArray = std::vector<TInt2DArray>;
using TInt4DArray = std::vector<TInt3DArray>;
using TSingleArray = std::vector<float>;
using TBoolArray = std::vector<plat::Boolean>;
using TBool2DArray = std::vector<TBoolArray>;
using TStrArray = std::vector<std::string>;
using TStr2DArray = std::vector<TStrArray>;
using TVariantArray = std::vector<plat::Variant>;
using TBytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------------------
// Records.

struct TPointDouble {
  double X = 0;
  double Y = 0;
  friend constexpr bool operator==(TPointDouble, TPointDouble) = default;
};

using TPDblArray = std::vector<TPointDouble>;
using TPIntArray = std::vector<plat::TPoint>;

// Left, Top, Right, Bottom; the corners are also reachable as points.
struct TRectDouble {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
  constexpr TPointDouble TopLeft() const { return {Left, Top}; }
  constexpr TPointDouble BottomRight() const { return {Right, Bottom}; }
  constexpr void SetTopLeft(TPointDouble p) {
    Left = p.X;
    Top = p.Y;
  }
  constexpr void SetBottomRight(TPointDouble p) {
    Right = p.X;
    Bottom = p.Y;
  }
  friend constexpr bool operator==(TRectDouble, TRectDouble) = default;
};

struct TColoredPoint {
  double X = 0;
  double Y = 0;
  uint16_t Flag = 0;
  plat::TColor Color = 0;
};

// Column, row, layer and time slot of a cell of four-dimensional data.
struct TCellPosition4D {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t L = 0;
  int32_t T = 0;
};

// ---------------------------------------------------------------------------------------
// Static arrays.

using TQuad = std::array<plat::TPoint, 4>;
using TBuf4096 = std::array<uint8_t, 4096>;
using TBuf16K = std::array<uint8_t, 16384>;
// Only the type behind a pointer to a raw buffer; never allocated as such.
using TDataBuffer = std::array<uint8_t, 2147483647>;

// ---------------------------------------------------------------------------------------
// Enumerations (ordinals from 0 in the order given).

enum TBkgFill { bfSimple, bfStretch, bfTile };
enum TBoundingBox { bbNone, bbFrame, bbFaces };
enum TColorScheme { csBWG, csSystem };
enum TDecPSep { dsSystem, dsDot, dsComma, dsBoth };
enum TFigType { ftNoFigs, ftNum, ftTime, ftDateTime, ftUserText };
enum TScaleType { sctXB, sctXT, sctYL, sctYR };
enum TVerticalAlignment { vaTop, vaCenter, vaBottom };
enum TYearLength { ylNone, ylYY, ylYYYY };
enum TDateOrder { doMMDDYY, doDDMMYY, doYYMMDD };
enum TDateForTime { dtNone, dtOnePerChart, dtOnePerDay, dtAllTicks };
enum TShadowStyle { ssFlying, ssBox };
enum TFrameStyle { fsNone, fsSimple, fsLowered, fsRaised, fsEmbossed, fsEngraved };
enum TDistMode { dmJaccard, dmManhattan, dmEuclid, dmEuclidSqr, dmDice, dmUserDef };
enum TTimeFormat { tfHHMMSS, tfHHhMM, tfAMPM };
enum TDirection { dirUpward, dirDownward, dirLeftward, dirRightward };
enum TOrientation { orVert, orHoriz };
enum TEdgeOp { eopMin, eopMax, eopSum, eopMean };
enum TAxis { atXAxis, atYAxis, atZAxis };
enum TDims { dimX, dimY, dimL, dimT };
enum TTriState { tsFalse, tsTrue, tsUndefined };
enum TCrossHMode { chOff, chHoriz, chVert, chBoth, chCrossBox, chBox };
enum TTxtLblAttachMode { tlamNone, tlamXOnly, tlamYOnly, tlamBoth };
enum TTxtLblMode { tlOff, tlsimple, tlBox, tlUnderline, tlShadow };
enum TDegreeFormat { dfDeg, dfDegMin, dfDegMinSec, dfNumeric };
enum TCSVDelimiters { csvUnknown, csvBlank, csvSemicolon, csvComma, csvColon, csvTab };
enum TZoomPanMode { zpmPan, zpmColZoomLeft, zpmColZoomRight };
enum TLanguage { lgUnknown, lgEnglish, lgGerman, lgFrench, lgSpanish };
enum TVarKind { rnum, dnum, snum, inum, lnum, Bool, strg };
enum TMouseBoxState { msNormal, msFirstCorner, msRectDraw, msFinished };
enum TMouseActMode {
  maNone,
  maPan,
  maPanHoriz,
  maPanVert,
  maPanGrid,
  maRubberBand,
  maZoom,
  maZoomWind,
  maZoomWindPos,
  maZoomDrag,
  maDragCrossH,
  maDragLabel,
  maRotate,
  maRotAndZoom,
  maRotXOnly,
  maRotZOnly,
  maSelectRect,
  maDrawMTrace,
  maZoomPanColors
};
enum TZoomState { zsNormal, zsDrawWin };

// ---------------------------------------------------------------------------------------
// Event types (Sender first) and procedural types.

using TOnPercentDoneEvent = std::function<void(plat::TObject* Sender, int32_t PercentDone)>;
// Fired once per exchange while a container sorts; each container gives its ExchgWhat codes.
using TSortExchgEvent = std::function<void(plat::TObject* Sender, uint8_t ExchgWhat, int32_t index1, int32_t index2,
                                           int32_t first, int32_t last)>;
// The handler sets Abort to stop the work.
using TOnCheckAbortEvent = std::function<void(plat::TObject* Sender, bool& Abort)>;
using TSelectRectEvent =
    std::function<void(plat::TObject* Sender, int32_t Layer, double LoX, double LoY, double HiX, double HiY)>;
using TZoomPanEvent = std::function<void(plat::TObject* Sender)>;
using TOnRubberBandActionEvent = std::function<void(plat::TObject* Sender, plat::TPoint& APoint)>;

using FeedBackProcType = std::function<void(double StateCnt)>;
using TFeedbackProc = std::function<void(plat::TObject* Sender, double StateCnt, double PercentDone)>;

}  // namespace Qel_qelbase

QEL_API_END
