// The platform's controls: messages, private windows and timers, the control tree,
// forms and the application, the grid, the standard widgets (edits, labels, combo boxes,
// panels, speed buttons, tree view, date-time picker, menus, colour dialog), named
// resources, and the headless host's test driver.
#pragma once

#include "platform/plat_controls/colordialog.h"
#include "platform/plat_controls/comctrls.h"
#include "platform/plat_controls/controls.h"
#include "platform/plat_controls/extctrls.h"
#include "platform/plat_controls/forms.h"
#include "platform/plat_controls/grids.h"
#include "platform/plat_controls/menus.h"
#include "platform/plat_controls/messages.h"
#include "platform/plat_controls/msgdialog.h"
#include "platform/plat_controls/resources.h"
#include "platform/plat_controls/savedialogform.h"
#include "platform/plat_controls/stdctrls.h"
#include "platform/plat_controls/testhost.h"
#include "platform/plat_controls/windows.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

QEL_API_END
