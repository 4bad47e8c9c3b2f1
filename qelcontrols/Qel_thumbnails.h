// The thumbnail grid: numbered slides drawn as square thumbnails the application supplies.
#pragma once

#include "qelcontrols/Qel_thumbnails/TThumbnails.h"
