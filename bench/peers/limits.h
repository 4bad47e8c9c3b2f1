// The two limits of one core that the dense benchmarks measure themselves against: a loop
// of independent fused multiply-adds, and a loop of independent multiplications each
// followed by an addition (what a kernel that must give the plain loop's bits can issue),
// both at the widest vectors the core has, or at the vectors of the instruction set our
// kernels are held to (LimitLanes).
#pragma once

namespace qel_bench {

struct TCoreLimits {
  int Lanes = 1;         // doubles per vector of the loops
  double FmaGflops = 0;  // 0 when the core has no fused multiply-add
  double MulAddGflops = 0;
};

// Measured once, on the calling thread (the best of a few short runs).
const TCoreLimits& CoreLimits();

// Narrows the loops to Lanes doubles per vector (2, 4 or 8, no wider than the core has),
// for kernels held to a lesser instruction set; before the first measurement only.
void LimitLanes(int Lanes);

// The limit of Threads cores together, of the multiply-then-add loop or (Fused) of the fused
// one: as many copies of the loop running at once, each on a thread of its own, their rates
// added up (the best of a few rounds). Measured once per count; one thread gives
// CoreLimits()'s. 0 for the fused loop on a core without fused multiply-add.
double GflopsOn(int Threads, bool Fused);

}  // namespace qel_bench
