// Umbrella header of the qelcontrols deliverable.
#pragma once

#include "qelcontrols/Qel_ntabed.h"
#include "qelcontrols/Qel_replist.h"
#include "qelcontrols/Qel_meter.h"
#include "qelcontrols/Qel_numlab.h"
#include "qelcontrols/Qel_gradfl.h"
#include "qelcontrols/Qel_onoffbut.h"
#include "qelcontrols/Qel_colsel.h"
#include "qelcontrols/Qel_colbut.h"
#include "qelcontrols/Qel_marksel.h"
#include "qelcontrols/Qel_thumbnails.h"
#include "qelcontrols/Qel_numio.h"
#include "qelcontrols/Qel_minical.h"
#include "qelcontrols/Qel_foldertree.h"
#include "qelcontrols/Qel_progbar.h"
#include "qelcontrols/Qel_repsbut.h"
#include "qelcontrols/Qel_sevenseg.h"
#include "qelcontrols/Qel_rasterlab.h"
#include "qelcontrols/Qel_rotlab.h"
#include "platform/plat_export.h"

// Declares nothing of its own between the export markers: including this header brings in every
// control header listed above and the platform export macros, so a single include makes the whole
// qelcontrols deliverable available to its user.
QEL_API_BEGIN

QEL_API_END
