// The banded colour gradient: a graphic control filled with uniform bands of colour.
#pragma once

#include "qelcontrols/Qel_gradfl/TGradFill.h"
