// Start-up of the qelcontrols deliverable (see platform/plat_startup.h for the scheme).
#pragma once

namespace qelcontrols {

// Starts the deliverables beneath this one, then this one's modules in module order.
// Idempotent and thread-safe.
void Initialize();

}  // namespace qelcontrols
