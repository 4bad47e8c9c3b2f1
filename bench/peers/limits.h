// The two limits of one core that the dense benchmarks measure themselves against: a loop
// of independent fused multiply-adds, and a loop of independent multiplications each
// followed by an addition (what a kernel that must give the plain loop's bits can issue),
// both at the widest vectors the core has.
#pragma once

namespace qel_bench {

struct TCoreLimits {
  int Lanes = 1;         // doubles per vector of the loops
  double FmaGflops = 0;  // 0 when the core has no fused multiply-add
  double MulAddGflops = 0;
};

// Measured once, on the calling thread (the best of a few short runs).
const TCoreLimits& CoreLimits();

// The multiply-then-add limit of Threads cores together: as many copies of the loop
// running at once, each on a thread of its own, their rates added up (the best of a few
// rounds). Measured once per count; one thread gives CoreLimits().MulAddGflops.
double MulAddGflopsOn(int Threads);

}  // namespace qel_bench
