// Umbrella header of the qelcore deliverable.
#pragma once

#include "qelcore/Qel_cpuid.h"
#include "qelcore/Qel_dstruct.h"
#include "qelcore/Qel_filesys.h"
#include "qelcore/Qel_htmlsupport.h"
#include "qelcore/Qel_qelbase.h"
#include "qelcore/Qel_qelcolors.h"
#include "qelcore/Qel_streams.h"
#include "qelcore/Qel_stringl.h"
#include "qelcore/Qel_univconst.h"
#include "platform/plat_export.h"

// The export block encloses no declarations of its own; including this header brings in every
// module header listed above.
QEL_API_BEGIN

QEL_API_END
