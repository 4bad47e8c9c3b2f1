// The main of the benchmarks that set us beside OpenBLAS: it first prints the kernel OpenBLAS
// chose for this processor, so that a run shows the peer was at its best.
#include <benchmark/benchmark.h>

#include <cstdio>

#ifdef QEL_HAVE_OPENBLAS
extern "C" char* openblas_get_corename(void);
#endif

int main(int argc, char** argv) {
#ifdef QEL_HAVE_OPENBLAS
  std::printf("OpenBLAS kernel: %s\n", openblas_get_corename());
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
