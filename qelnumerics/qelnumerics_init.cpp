/*
 * Starts qelcore, then this deliverable's modules in a fixed order, once per process, whether
 * called explicitly or by the static initializer below.
 */
#include "qelnumerics/qelnumerics_init.h"

#include <mutex>

#include "qelcore/qelcore_init.h"
#include "qelnumerics/internal/modules.h"

namespace qelnumerics {

void Initialize() {
  static std::once_flag once;
  std::call_once(once, [] {
    qelcore::Initialize();
    // Module order of the deliverable.
    Qel_math1::StartUp();
    Qel_math2::StartUp();
    Qel_membl::StartUp();
  });
}

namespace {
// The dynamic initializer runs Initialize as the library loads; the once_flag turns any later
// explicit call into a no-op.
const bool started = (Initialize(), true);
}

}  // namespace qelnumerics
