// The library's base: its exception class, the shared types of every module, the
// process-wide hooks of progress and cancellation, and the word and name tables. The
// exception class and the types are declared in Qel_qelbase/Qel_qelbase_base.h.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/plat_classes.h"
#include "platform/plat_exceptions.h"
#include "platform/plat_types.h"
#include "qelcore/Qel_qelbase/Qel_qelbase_base.h"  // EQELError, arrays, records, enumerations, events
#include "qelcore/Qel_qelbase/Qel_qelbase_charts.h"
#include "qelcore/Qel_qelbase/Qel_qelbase_draw.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_qelbase {

// The text of a component's message: Component "<Name>": <reason>.
std::string ComponentMessage(const std::string& componentName, const std::string& reason);
// The same for a component, which is named by its Name or, where it has none, by its class:
// Component of class TFastFourier: <reason>. A nullptr counts as a component without a name.
inline std::string ComponentMessage(const plat::TComponent* Component, const std::string& reason) {
  if (Component != nullptr && Component->Name().empty())
    return "Component of class " + Component->ClassName() + ": " + reason;
  return ComponentMessage(Component != nullptr ? Component->Name() : std::string(), reason);
}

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

QEL_API_END
