// The numeric label: one number in a framed value field between a left and a right text.
#pragma once

#include "qelcontrols/Qel_numlab/TNumLab.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

QEL_API_END
