/*
 * Starts the platform layer and then each module in order, once, guarded by a once flag, and also
 * triggers that start-up during static initialization.
 */
#include "qelcore/qelcore_init.h"

#include <mutex>

#include "platform/plat_startup.h"
#include "qelcore/internal/modules.h"

namespace qelcore {

void Initialize() {
  static std::once_flag once;
  std::call_once(once, [] {
    plat::Initialize();
    // Module order of the deliverable.
    Qel_qelbase::StartUp();
    Qel_stringl::StartUp();
  });
}

namespace {
// Runs Initialize when this file's statics are set up; later calls return at once.
const bool started = (Initialize(), true);
}

}  // namespace qelcore
