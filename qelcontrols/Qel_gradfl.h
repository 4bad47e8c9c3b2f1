// The banded colour gradient: a graphic control filled with uniform bands of colour.
#pragma once

#include "qelcontrols/Qel_gradfl/TGradFill.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

QEL_API_END
