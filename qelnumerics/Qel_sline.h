// Module Qel_sline: TSLine, a straight line in the plane in the general form
// A·x + B·y + C = 0, with construction from points, slope and intercept or an angle,
// normals and parallels, evaluation, intersection, distance, direction and clipping
// against an axis-parallel box.
#pragma once

#include "qelnumerics/Qel_sline/TSLine.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

QEL_API_END
