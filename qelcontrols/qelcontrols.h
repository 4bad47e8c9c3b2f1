// Umbrella header of the qelcontrols deliverable.
#pragma once

#include "qelcontrols/Qel_ntabed.h"
#include "qelcontrols/Qel_replist.h"
#include "qelcontrols/Qel_progbar.h"
#include "qelcontrols/Qel_repsbut.h"
#include "qelcontrols/Qel_sevenseg.h"
#include "qelcontrols/Qel_rasterlab.h"
#include "qelcontrols/Qel_rotlab.h"
