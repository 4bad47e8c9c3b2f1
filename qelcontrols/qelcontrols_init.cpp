#include "qelcontrols/qelcontrols_init.h"

#include <mutex>

#include "qelnumerics/qelnumerics_init.h"

namespace qelcontrols {

void Initialize() {
  static std::once_flag once;
  std::call_once(once, [] {
    qelnumerics::Initialize();
    // Module order of the deliverable.
  });
}

namespace {
const bool started = (Initialize(), true);
}

}  // namespace qelcontrols
