// The polar method of GRandom, one round at a time, for the module's generator and its tests.
#pragma once

#include <functional>

#include "platform/plat_export.h"

QEL_TEST_API_BEGIN

namespace Qel_math1::internal {

// One round of GRandom's polar method with uniform numbers from Uniform; returns one normal
// value and stores its partner in Spare.
double PolarNormalPair(const std::function<double()>& Uniform, double& Spare);

}  // namespace Qel_math1::internal

QEL_TEST_API_END
