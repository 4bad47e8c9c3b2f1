// The month calendar with holidays and the Easter-date routine.
#pragma once

#include "qelcontrols/Qel_minical/TMiniCal.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

QEL_API_END
