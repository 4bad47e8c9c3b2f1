// Start-up of the qelmolecules deliverable (see platform/plat_startup.h for the scheme).
#pragma once
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace qelmolecules {

// Starts the deliverables beneath this one, then this one's modules in module order.
// Idempotent and thread-safe.
void Initialize();

}  // namespace qelmolecules

QEL_API_END
