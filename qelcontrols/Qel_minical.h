// The month calendar with holidays and the Easter-date routine.
#pragma once

#include "qelcontrols/Qel_minical/TMiniCal.h"
