// Module Qel_openarrays: free routines over the library's dynamic arrays of one to four
// dimensions (Double, Integer, Single, Boolean, string), indexed from 0 as [column][row],
// then layer and time slot. Every size is read from the first sub-array of its level; an
// array is empty when any level so read has length 0. The routines raise nothing of
// their own and report through status codes (0 success, -1 as a rule empty input, -2 as
// a rule a bad window or size mismatch), Booleans or sentinel values; only the image
// output lets the platform's exceptions through. Result arrays are resized by the
// routine, except by the block copies, the vector-to-array copies and the fills, which
// write into the caller's array as sized.
#pragma once

#include "qelnumerics/Qel_openarrays/types.h"

#include "qelnumerics/Qel_openarrays/clone.h"
#include "qelnumerics/Qel_openarrays/extremes.h"
#include "qelnumerics/Qel_openarrays/blockcopy.h"
#include "qelnumerics/Qel_openarrays/fill.h"
#include "qelnumerics/Qel_openarrays/columns.h"
#include "qelnumerics/Qel_openarrays/stats.h"
#include "qelnumerics/Qel_openarrays/sort.h"
#include "qelnumerics/Qel_openarrays/percentiles.h"
#include "qelnumerics/Qel_openarrays/linalg.h"
#include "qelnumerics/Qel_openarrays/dichotomy.h"
#include "qelnumerics/Qel_openarrays/floodfill.h"
#include "qelnumerics/Qel_openarrays/image.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

QEL_API_END
