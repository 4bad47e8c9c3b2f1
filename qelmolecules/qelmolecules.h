// Umbrella header of the qelmolecules deliverable: every module of the chemistry set.
#pragma once

#include "qelmolecules/Qel_cdata.h"
#include "qelmolecules/Qel_cform.h"
#include "qelmolecules/Qel_chemgrph.h"
#include "qelmolecules/Qel_cstruct.h"
#include "qelmolecules/qelmolecules_init.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

QEL_API_END
