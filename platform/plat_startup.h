// Process start-up of the platform layer and of each deliverable.
//
// Every deliverable has one Initialize() that first initializes the deliverable it stands
// on and then runs the start-up of its own modules in their fixed order, once per process.
// A static initializer in each shared library calls its Initialize(), so the order
// (platform, qelcore, qelnumerics, then the others) never depends on the order in which
// static initializers happen to run: whichever runs first pulls in what lies beneath it.
#pragma once
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

// Runs the platform layer's own start-up once per process. Safe to call from any thread.
void Initialize();

}  // namespace plat

QEL_API_END
