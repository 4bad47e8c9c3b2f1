// The library's base: its exception class, the shared types of every module, the
// process-wide hooks of progress and cancellation, and the word and name tables.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/plat_exceptions.h"
#include "platform/plat_types.h"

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

// The text of a component's message: Component "<Name>": <reason>.
std::string ComponentMessage(const std::string& componentName, const std::string& reason);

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

// ---------------------------------------------------------------------------------------
// Process-wide progress and cancellation of long numeric work: they belong to the
// application, which resets ProcStat and sets AbortMathProc; the library only adds to
// ProcStat and, where a routine says so, clears AbortMathProc. MathFeedBackProc is called
// with the new ProcStat after each step. They follow one long computation at a time, but
// ProcStat and AbortMathProc are atomic, so that computations on several threads at once
// are defined behaviour (their steps then add up in one ProcStat). Neither orders other
// memory: a flag and a counter are all they are. MathFeedBackProc is to be set while no
// computation runs.

inline std::atomic<double> ProcStat = 0;
inline double LastProcStat = 0;  // for applications; the library never touches it
inline std::atomic<bool> AbortMathProc = false;
inline FeedBackProcType MathFeedBackProc;

// Adds a step's weight to ProcStat and reports the new value to MathFeedBackProc.
inline void AddProcStat(double weight) {
  const double now = ProcStat.fetch_add(weight, std::memory_order_relaxed) + weight;
  if (MathFeedBackProc) MathFeedBackProc(now);
}

// ---------------------------------------------------------------------------------------
// Word tables, indexed by language first. Texts are UTF-8; Capacity is the largest
// length in characters of the 8-bit original.

template <size_t N, int Low, size_t Capacity>
struct TWordTable {
  std::array<std::array<std::string_view, N>, 5> Rows;
  static constexpr int LowIndex = Low;
  static constexpr int HighIndex = Low + static_cast<int>(N) - 1;
  static constexpr size_t MaxLength = Capacity;
  // The word of `index` (LowIndex to HighIndex) in `lang`.
  constexpr std::string_view operator()(TLanguage lang, int index) const {
    return Rows[lang][static_cast<size_t>(index - Low)];
  }
};

extern const TWordTable<12, 1, 4> MonthShort;
extern const TWordTable<12, 1, 10> MonthLong;
extern const TWordTable<7, 1, 3> WeekDayShort;  // Monday first
extern const TWordTable<7, 1, 10> WeekDayLong;  // Monday first
extern const TWordTable<13, 0, 6> NumWords;
// LanguageID(row, named): the name of language `named` written in language `row`.
extern const TWordTable<5, 0, 15> LanguageID;

inline constexpr std::array<std::string_view, 5> ISO639_2Char = {"??", "en", "de", "fr", "es"};
inline constexpr std::array<std::string_view, 5> ISO639_3Char = {"???", "eng", "ger", "fre", "spa"};

// ---------------------------------------------------------------------------------------
// Name tables: the member names of each enumeration, in the order of the type.

inline constexpr std::array<std::string_view, 3> xmlVerticalAlignment = {"vaTop", "vaCenter", "vaBottom"};
inline constexpr std::array<std::string_view, 3> xmlAlignment = {"taLeftJustify", "taRightJustify", "taCenter"};
inline constexpr std::array<std::string_view, 3> xmlBkgFill = {"bfSimple", "bfStretch", "bfTile"};
inline constexpr std::array<std::string_view, 3> xmlBoundingBox = {"bbNone", "bbFrame", "bbFaces"};
inline constexpr std::array<std::string_view, 2> xmlColorScheme = {"csBWG", "csSystem"};
inline constexpr std::array<std::string_view, 5> xmlFigType = {"ftNoFigs", "ftNum", "ftTime", "ftDateTime",
                                                               "ftUserText"};
inline constexpr std::array<std::string_view, 4> xmlScaleType = {"sctXB", "sctXT", "sctYL", "sctYR"};
inline constexpr std::array<std::string_view, 3> xmlYearLength = {"ylNone", "ylYY", "ylYYYY"};
inline constexpr std::array<std::string_view, 3> xmlDateOrder = {"doMMDDYY", "doDDMMYY", "doYYMMDD"};
inline constexpr std::array<std::string_view, 4> xmlDateForTime = {"dtNone", "dtOnePerChart", "dtOnePerDay",
                                                                   "dtAllTicks"};
inline constexpr std::array<std::string_view, 2> xmlShadowStyle = {"ssFlying", "ssBox"};
inline constexpr std::array<std::string_view, 6> xmlFrameStyle = {"fsNone",   "fsSimple",   "fsLowered",
                                                                  "fsRaised", "fsEmbossed", "fsEngraved"};
inline constexpr std::array<std::string_view, 3> xmlTimeFormat = {"tfHHMMSS", "tfHHhMM", "tfAMPM"};
inline constexpr std::array<std::string_view, 4> xmlDirection = {"dirUpward", "dirDownward", "dirLeftward",
                                                                 "dirRightward"};
inline constexpr std::array<std::string_view, 5> xmlLanguage = {"lgUnknown", "lgEnglish", "lgGerman", "lgFrench",
                                                                "lgSpanish"};
inline constexpr std::array<std::string_view, 7> xmlVarKind = {"rnum", "dnum", "snum", "inum", "lnum", "bool", "strg"};
inline constexpr std::array<std::string_view, 4> xmlMouseBoxState = {"msNormal", "msFirstCorner", "msRectDraw",
                                                                     "msFinished"};
inline constexpr std::array<std::string_view, 19> xmlMouseActMode = {
    "maNone",     "maPan",         "maPanHoriz",   "maPanVert",    "maPanGrid",      "maRubberBand", "maZoom",
    "maZoomWind", "maZoomWindPos", "maZoomDrag",   "maDragCrossH", "maDragLabel",    "maRotate",     "maRotAndZoom",
    "maRotXOnly", "maRotZOnly",    "maSelectRect", "maDrawMTrace", "maZoomPanColors"};
inline constexpr std::array<std::string_view, 2> xmlZoomState = {"zsNormal", "zsDrawWin"};
inline constexpr std::array<std::string_view, 6> xmlCrossHMode = {"chOff",  "chHoriz",    "chVert",
                                                                  "chBoth", "chCrossBox", "chBox"};
inline constexpr std::array<std::string_view, 5> xmlTxtLblMode = {"tlOff", "tlsimple", "tlBox", "tlUnderline",
                                                                  "tlShadow"};
inline constexpr std::array<std::string_view, 4> xmlTxtLblAttachMode = {"tlamNone", "tlamXOnly", "tlamYOnly",
                                                                        "tlamBoth"};
inline constexpr std::array<std::string_view, 4> xmlFontStyle = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

// One delimiter character per TCSVDelimiters member (character 0 for csvUnknown).
inline constexpr std::array<char, 6> CSVDELIMITERS = {'\0', ' ', ';', ',', ':', '\t'};
inline constexpr std::array<std::string_view, 6> CSVDELIMITERIDS = {"undefined", "blank", "semicolon",
                                                                    "comma",     "colon", "tab"};
inline constexpr std::array<std::string_view, 6> DistModeId = {
    "Jaccard coefficient", "Manhattan", "Euclidean", "squared Euclidean", "Dice coefficient", "user defined"};
// HTML entity references of the Latin-1 characters 160 to 255, in code order.
extern const std::array<std::string_view, 96> HTMLLat1Entities;

// The member whose character in CSVDELIMITERS is Delim; csvUnknown when none is
// (character 0 included).
TCSVDelimiters ResolveCSVDelimiter(char Delim);

}  // namespace Qel_qelbase
#include "qelcore/Qel_qelbase/Qel_qelbase_draw.h"
#include "qelcore/Qel_qelbase/Qel_qelbase_charts.h"
