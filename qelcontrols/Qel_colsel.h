// The colour selector: an owner-drawn combo box of colour bars and names.
#pragma once

#include "qelcontrols/Qel_colsel/TColSel.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

QEL_API_END
