// Start-up of the qelnumerics deliverable (see platform/plat_startup.h for the scheme).
#pragma once

namespace qelnumerics {

// Starts the deliverables beneath this one, then this one's modules in module order.
// Idempotent and thread-safe.
void Initialize();

}  // namespace qelnumerics
