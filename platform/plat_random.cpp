#include "platform/plat_random.h"

#include <chrono>
#include <cmath>

namespace plat {

namespace {

inline uint32_t NextSeed() {
  RandSeed = RandSeed * 134775813u + 1u;
  return RandSeed;
}

}  // namespace

Double Random() { return static_cast<Double>(NextSeed()) * (1.0 / 4294967296.0); }

Integer Random(Integer range) {
  const uint64_t seed = NextSeed();
  // The product is taken as signed so that a negative range maps into range+1..0.
  const Int64 product = static_cast<Int64>(seed) * static_cast<Int64>(range);
  return static_cast<Integer>(product >> 32);
}

void Randomize() {
  static uint32_t last = 0;
  const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  uint64_t t = static_cast<uint64_t>(ticks);
  uint32_t seed = static_cast<uint32_t>(t ^ (t >> 32));
  // A clock that has not moved since the last call must still give a new seed.
  if (seed == last) seed = last + 1;
  last = seed;
  RandSeed = seed;
}

Double RandG(Double mean, Double stdDev) {
  Double u1, u2, s;
  do {
    u1 = 2.0 * Random() - 1.0;
    u2 = 2.0 * Random() - 1.0;
    s = u1 * u1 + u2 * u2;
  } while (s >= 1.0 || s == 0.0);
  return mean + stdDev * u1 * std::sqrt(-2.0 * std::log(s) / s);
}

}  // namespace plat
