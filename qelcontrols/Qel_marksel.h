// The mark selector: the 52 point marks in a grid, one of them picked by clicking.
#pragma once

#include "qelcontrols/Qel_marksel/TMarkSel.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

QEL_API_END
