// The platform's graphics: colours, pens, brushes and fonts, bitmaps with their canvas,
// PNG and JPEG pictures, the clipboard, the screen and the printer.
#pragma once

#include "platform/plat_graphics/bitmap.h"
#include "platform/plat_graphics/canvas.h"
#include "platform/plat_graphics/colors.h"
#include "platform/plat_graphics/devices.h"
#include "platform/plat_graphics/gdiobjects.h"
#include "platform/plat_graphics/images.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

QEL_API_END
