// The two-state glyph button: on or off, drawn with glyphs cut from a 2 x 2 sheet.
#pragma once

#include "qelcontrols/Qel_onoffbut/TOnOffBut.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

QEL_API_END
