// The closing table of the benchmarks that set our kernels beside a peer: for every size a
// kernel ran at, its time beside the peer's, the ratio of the two, and the share of the
// multiply-then-add limit (limits.h) each side reaches, flops / time / the limit of as many
// cores as it had threads, measured with that many loops running at once. The benchmark
// main (main.cpp) measures the limits and prints the table.
#pragma once

#include <cstdint>
#include <vector>

namespace qel_bench {

// Flops of one call from the benchmark's arguments; nullptr where no count applies.
using TFlops = double (*)(const std::vector<int64_t>& Args);

struct TComparison {
  const char* Kernel;  // the row's name
  const char* Ours;    // benchmark names, without arguments
  const char* Peer;
  TFlops Flops = nullptr;
  int ThreadsArg = -1;  // index of the argument that gives the threads, -1 for one
};

// Registers a row of the table (at static initialisation: `const bool x = Compare(...)`).
bool Compare(const TComparison& Row);

}  // namespace qel_bench
