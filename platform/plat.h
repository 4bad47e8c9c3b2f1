// Everything of the platform layer in one include.
#pragma once

#include "platform/plat_classes.h"
#include "platform/plat_controls.h"
#include "platform/plat_datetime.h"
#include "platform/plat_dialogs.h"
#include "platform/plat_exceptions.h"
#include "platform/plat_files.h"
#include "platform/plat_filesystem.h"
#include "platform/plat_graphics.h"
#include "platform/plat_math.h"
#include "platform/plat_random.h"
#include "platform/plat_startup.h"
#include "platform/plat_streams.h"
#include "platform/plat_sysutils.h"
#include "platform/plat_threads.h"
#include "platform/plat_types.h"
#include "platform/plat_variant.h"
#include "platform/plat_export.h"

// This bracket holds no declarations of its own: everything this include offers comes from the
// headers above, which open their own QEL_API_BEGIN/QEL_API_END regions.
QEL_API_BEGIN

QEL_API_END
