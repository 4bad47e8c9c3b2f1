// Start-up of the qelcore deliverable (see platform/plat_startup.h for the scheme).
#pragma once
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace qelcore {

// Starts the platform layer, then runs the start-up of qelcore's modules in module order.
// Idempotent and thread-safe; routines whose state comes from start-up may call it.
void Initialize();

}  // namespace qelcore

QEL_API_END
