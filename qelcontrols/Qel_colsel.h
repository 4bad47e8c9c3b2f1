// The colour selector: an owner-drawn combo box of colour bars and names.
#pragma once

#include "qelcontrols/Qel_colsel/TColSel.h"
