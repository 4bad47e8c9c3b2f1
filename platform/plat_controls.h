// The platform's controls: messages, private windows and timers, the control tree,
// forms and the application, the grid, named resources, and the headless host's test driver.
#pragma once

#include "platform/plat_controls/controls.h"
#include "platform/plat_controls/forms.h"
#include "platform/plat_controls/grids.h"
#include "platform/plat_controls/messages.h"
#include "platform/plat_controls/resources.h"
#include "platform/plat_controls/testhost.h"
#include "platform/plat_controls/windows.h"
