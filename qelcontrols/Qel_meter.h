// The meter: an analogue instrument with a needle on a circular scale.
#pragma once

#include "qelcontrols/Qel_meter/TMeter.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

QEL_API_END
