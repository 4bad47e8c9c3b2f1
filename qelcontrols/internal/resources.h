// The resources compiled into qelcontrols: the files of qelcontrols/internal/resources/, drawn by
// tools/resgen/qelresgen.cpp and embedded by cmake/QelResources.cmake. Each is
// registered under the module ResourceModule and its file name in upper case, so a
// control loads a bitmap with plat::LoadBitmapResource(&bmp, ResourceModule, "SEGVERT").
//
// Bitmaps (black shapes on white for the seven-segment parts; glyph sheets of 2 x 2
// glyphs on the key colour $EBBEEB, top row enabled, left column on):
//   SEGVERT 68 x 190, SEGHORZ 200 x 38, SEGDOT 38 x 38 (1 bit); SEGPLUS 200 x 190,
//   SEGDEG 160 x 138, SEGCOLON 68 x 190 (24 bits); EMPTYBOX, CHECKEDBOX 16 x 16 (8 bits);
//   CHECKBOX, RADIOBUT, SLIDETOPBOT, SLIDELFTRGT, COLSLIDETB, COLSLIDELR, LEDREDGREEN,
//   ARROWTR, ARROWUD, ARROWLR, TRAFFICLGT, BEVELEDLED, SMILEYS, SMILEYRG, BULB, BUTLAMP,
//   HDLEFT, HDRIGHT, USER1 to USER5 (24 bits).
#pragma once

#include <cstdint>

#include "platform/plat_export.h"

QEL_TEST_API_BEGIN

namespace qelcontrols_internal {

inline constexpr const char* ResourceModule = "qelcontrols";

// The built-in 7 x 12 dot font: DotFontRecords records of DotFontRecordSize bytes for
// the codes DotFontFirstCode onwards, each the left-most and the right-most dot column,
// then rows 0 to 11 (bit i of a row is the dot in column i).
inline constexpr const char* DotFontResource = "DOTFONT7X12";
inline constexpr int32_t DotFontFirstCode = 32;
inline constexpr int32_t DotFontRecords = 224;
inline constexpr int32_t DotFontRecordSize = 14;

}  // namespace qelcontrols_internal

QEL_TEST_API_END
