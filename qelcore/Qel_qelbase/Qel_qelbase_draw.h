// Canvas drawing helpers of Qel_qelbase: frames, rectangle outlines, point marks, and
// three helpers for fonts and printing. They keep no state and draw with the canvas's
// current pen, brush and font, changing those only as each routine says.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/plat_graphics.h"
#include "qelcore/Qel_qelbase/Qel_qelbase_base.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_qelbase {

// Sets the canvas font's size in points as the screen renders it: the font gets the pixel
// height -round(Size * screen pixels per inch / 72), also on a canvas (a printer's) whose
// font has another resolution; that resolution is kept.
void SetCanvasFontSizeScaled(plat::TCanvas* Canvas, int32_t Size);

// True when the named installed font is a TrueType (outline, sfnt) font. Raises EQELError
// ("FontIsTrueType: font <name> is not installed") when the screen's font list lacks it.
bool FontIsTrueType(const std::string& FontName);

// Copies the bitmap to the printer's page at (x, y), its own size, with the plain copy
// mode. The printer must be printing: otherwise its canvas raises
// plat::EInvalidGraphicOperation. An empty bitmap (or nullptr) draws nothing.
void PrintBitmap(plat::TBitmap* Bitmap, int32_t x, int32_t y);

// Frame in the given style: fsNone (and any value outside the type) draws nothing;
// fsSimple an outline in Color5; the bevel styles two rings from Color1 to Color4 (see
// the .cpp). The rectangle covers columns Left to Right and rows Top to Bottom, both
// included. The pen colour is left at the last colour used.
void DrawFrame(plat::TCanvas* Canvas, TFrameStyle Style, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
               plat::TColor Color1, plat::TColor Color2, plat::TColor Color3, plat::TColor Color4, plat::TColor Color5);

// Outline of the columns Left to Right and rows Top to Bottom (both ends included) with
// the current pen.
void DrawRectangle(plat::TCanvas* Canvas, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);

// Draws mark number Mark centred on (x, y) in the pen's colour: 0 to 51 are shapes (some
// drawn differently on the printer's canvas), 200 to 209 the digits "0" to "9", any other
// mark the character of that code. Character marks leave the font colour at the pen
// colour and the brush clear.
void DrawMarkOnCanvas(plat::TCanvas* Canvas, uint8_t Mark, int32_t x, int32_t y);

// A new bitmap of (2 * Margin + 7) pixels square (Margin clamped to 0..255) filled with
// BackColor and showing the mark in MarkColor at its centre.
std::unique_ptr<plat::TBitmap> CreateMarkAsBitmap(uint8_t Mark, plat::TColor MarkColor, plat::TColor BackColor,
                                                  int32_t Margin);

}  // namespace Qel_qelbase

QEL_API_END
