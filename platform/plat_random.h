// The platform's pseudo-random generator: a 32-bit linear congruential generator,
// seed := seed * 134775813 + 1 (mod 2^32).
//
// The seed is one process-wide value without a lock: threads that draw or reseed at the
// same time share and may interleave it, as on the platform.
#pragma once

#include <cstdint>

#include "platform/plat_types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

// The generator's state; 0 at start-up, may be set directly to replay a sequence.
inline uint32_t RandSeed = 0;

// Advances the seed and returns it divided by 2^32: uniform in [0, 1).
Double Random();
// Advances the seed and returns (seed * range) >> 32: uniform in 0..range-1 for range > 0
// (0 for range 0; a negative range gives values in range..0 by the same product).
Integer Random(Integer range);
// Seeds the generator from a high-resolution clock; two calls in a row give different seeds.
void Randomize();
// A normally distributed value with the given mean and standard deviation (polar method
// over Random(); draws pairs and keeps no spare value).
Double RandG(Double mean, Double stdDev);

}  // namespace plat

QEL_API_END
