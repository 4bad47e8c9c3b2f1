// The numeric entry fields: TNumIO, an edit that takes only texts forming a number of a
// chosen format within a range, and TNumIO2, a self-drawn entry box with labels, spin
// buttons and a gauge strip. The readers of binary, octal and hexadecimal texts they use
// are Qel_math1's.
#pragma once

#include "qelcontrols/Qel_numio/TNumIO.h"
#include "qelcontrols/Qel_numio/TNumIO2.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

QEL_API_END
