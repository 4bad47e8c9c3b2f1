// Image output of Integer arrays of colour values.
#pragma once

#include <string>

#include "qelnumerics/Qel_openarrays/types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_openarrays {

// Renders Data as a picture: cell [x][y] is a square of Magnification x Magnification
// pixels at (x * Magnification, y * Magnification) whose colour is the cell's value as a
// TColor ($00BBGGRR; system colours resolved). The file name's extension, compared
// without regard to case, chooses the format: ".bmp", ".png" or ".jpg" (the platform's
// default quality); an empty name puts the bitmap on the process's clipboard.
// Returns 0; -2 when Magnification is outside 1..10; -1 when the name has an extension
// other than these three (this wins over -2), or else when a non-empty name has none;
// -3 when Data has no columns or rows. Nothing is drawn or written on a negative status. Failures of the
// platform (the file cannot be made, a picture too large) raise its exceptions.
int32_t SaveArrayAsImg(const std::string& FileName, const TInt2DArray& Data, int32_t Magnification);

}  // namespace Qel_openarrays

QEL_API_END
