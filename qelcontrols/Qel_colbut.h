// The colour button: a panel showing a colour, lit while the mouse is over it.
#pragma once

#include "qelcontrols/Qel_colbut/TColorButton.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

QEL_API_END
