#include "platform/plat_startup.h"

#include <mutex>

namespace plat {

void Initialize() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The platform's globals are constant-initialized; nothing further runs yet.
  });
}

namespace {
const bool started = (Initialize(), true);
}

}  // namespace plat
