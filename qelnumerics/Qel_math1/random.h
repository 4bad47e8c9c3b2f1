// Random generators of module Qel_math1. BRandom, CRandom and GRandom draw their uniform
// numbers from the platform's generator (plat::Random); LongRand has three seeds of its
// own. The spare value of GRandom and the seeds of LongRand are process-wide and not
// locked. Included by qelnumerics/Qel_math1.h.
#pragma once

#include <cstdint>

#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_math1 {

// True with probability p: p of 1 or more gives true without drawing, otherwise one
// uniform u is drawn and the result is u < p.
bool BRandom(double p);

// Cauchy-distributed value with location m and scale s: m + s * tan(pi * (u - 0.5)).
double CRandom(double m, double s);

// Standard normal value by the polar method. Every other call returns the partner value
// cached by the call before it, drawing nothing. Never NaN: a pair that would take the
// logarithm of 0 is drawn again.
double GRandom();

// Uniform value in [0, 1) from three combined multiplicative congruential generators. A
// non-zero Seed reseeds them first, reproducibly; Seed 0 continues the sequence. A seed
// that would be 0 (and keep its generator at 0 for ever) is taken as 1.
double LongRand(int32_t Seed);

}  // namespace Qel_math1

QEL_API_END
