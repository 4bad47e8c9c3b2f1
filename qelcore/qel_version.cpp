/*
 * Returns the version text defined as QEL_VERSION_STRING.
 */
#include "qelcore/qel_version.h"

namespace qelcore {

const char* Version() { return QEL_VERSION_STRING; }

}  // namespace qelcore
