// The thumbnail grid: numbered slides drawn as square thumbnails the application supplies.
#pragma once

#include "qelcontrols/Qel_thumbnails/TThumbnails.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

QEL_API_END
