// The closing table of the benchmarks that set our kernels beside a peer: for every size a
// kernel ran at, its time beside the peer's, the ratio of the two, and the share of the
// multiply-then-add limit and of the fused multiply-add limit (limits.h) each side reaches,
// flops / time / the limit of as many cores as it had threads, measured with that many loops
// running at once. The benchmark main (main.cpp) measures the limits and prints the table.
#pragma once

#include <cstdint>
#include <string>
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

// An option of the command line, --Name=value, taken out before the benchmark library reads
// the others: Apply gets the value, false when it rejects it (the program then stops). Registered
// at static initialisation, as Compare.
struct TOption {
  const char* Name;
  const char* Help;
  bool (*Apply)(const char* Value);
};
bool Option(const TOption& Opt);

// A line printed before the runs (the instruction set our kernels use, say), after the options
// are applied.
bool Heading(std::string (*Line)());

}  // namespace qel_bench
