// TMatrix::Square on N worker threads in a process that also runs OpenBLAS on N threads,
// the two interleaved call by call: whether our pool of workers keeps its time when another
// library's workers share the cores (OpenBLAS's workers watch for their next job for a
// while after each call before they sleep). Four timings of each shape:
//   BM_Square_Alone      Square after Square, as in bench_matrix_linalg
//   BM_Square_AfterBLAS  Square right after a dsyrk on N threads, whose workers still watch
//   BM_BLAS_Alone        dsyrk after dsyrk
//   BM_BLAS_AfterSquare  dsyrk right after a Square, whose workers still watch
// Only the call named first is timed; "cpu ms" is the processor time of the whole process
// during it. Right after a dsyrk, OpenBLAS's idle workers keep watching for work, calling
// sched_yield, and take about as much processor time during a Square as Square's own workers
// need (which stays the same): Square's time grows by what they take from the cores, not by
// anything its workers do. OPENBLAS_THREAD_TIMEOUT (the watch, 2^n cycles) cuts that; our
// workers watch for 0.2 ms after a job and take a tenth of a millisecond from a dsyrk after
// a Square. The machine's load matters here more than anywhere:
// note `uptime` beside the figures, run several times interleaved and take the minima:
//   env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE build-bench/bench/bench_matrix_square_shared
//       --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <string>
#include <memory>
#include <vector>

#include "platform/plat_random.h"
#include "platform/plat_threads.h"
#include "qelnumerics/Qel_matrix.h"

#ifdef QEL_HAVE_OPENBLAS
extern "C" {
void dsyrk_(const char* uplo, const char* trans, const int* n, const int* k, const double* alpha, const double* a,
            const int* lda, const double* beta, double* c, const int* ldc, size_t, size_t);
void openblas_set_num_threads(int);
}

namespace {

using Qel_matrix::TMatrix;

// One shape: cols columns of rows values in [-1, 1), as a TMatrix and column by column for
// the BLAS, and both results.
struct TShape {
  int n = 0, m = 0;
  TMatrix X, Res;
  std::vector<double> Xc, C;

  TShape(int Cols, int Rows) : n(Cols), m(Rows) {
    X.Resize(n, m);
    plat::RandSeed = static_cast<uint32_t>(n + m);
    X.FillRandomUniform(-1, 1);
    Xc.resize(static_cast<size_t>(n) * static_cast<size_t>(m));
    for (int c = 1; c <= n; ++c)
      for (int r = 1; r <= m; ++r) Xc[static_cast<size_t>(c - 1) * static_cast<size_t>(m) + (r - 1)] = X.GetVal(c, r);
    C.resize(static_cast<size_t>(n) * static_cast<size_t>(n));
  }
  void Square(int Threads) { benchmark::DoNotOptimize(X.Square(&Res, 1, Threads)); }
  void Syrk() {
    const double one = 1, zero = 0;
    dsyrk_("U", "T", &n, &m, &one, Xc.data(), &m, &zero, C.data(), &n, 1, 1);
    benchmark::DoNotOptimize(C.data());
  }
};

TShape& Shape(int n, int m) {
  static std::vector<std::unique_ptr<TShape>> cache;
  for (auto& s : cache)
    if (s->n == n && s->m == m) return *s;
  cache.push_back(std::make_unique<TShape>(n, m));
  return *cache.back();
}

// The processor time of every thread of the process so far, in seconds.
double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Processor time and time spent waiting for a processor while ready to run, in nanoseconds,
// summed over the pool's workers (the threads named qel-pool).
struct TPoolTimes {
  double Run = 0, Wait = 0;
};
TPoolTimes PoolTimes() {
  TPoolTimes t;
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return t;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const std::string base = std::string("/proc/self/task/") + e->d_name;
    std::ifstream comm(base + "/comm");
    std::string name;
    if (!std::getline(comm, name) || name != "qel-pool") continue;
    std::ifstream stat(base + "/schedstat");
    double run = 0, wait = 0;
    if (stat >> run >> wait) {
      t.Run += run;
      t.Wait += wait;
    }
  }
  closedir(dir);
  return t;
}

// Times Timed() after Before() in each iteration. The counter "cpu ms" is the processor time
// that all threads of the process took during the timed call: what the call's own threads
// need, plus what the other library's watching workers burn beside them.
template <class TBefore, class TTimed>
void Interleave(benchmark::State& state, TBefore Before, TTimed Timed) {
  double cpu = 0, poolRun = 0, poolWait = 0;
  for (auto _ : state) {
    Before();
    const TPoolTimes p0 = PoolTimes();
    const double c0 = ProcessSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    Timed();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    cpu += ProcessSeconds() - c0;
    const TPoolTimes p1 = PoolTimes();
    poolRun += p1.Run - p0.Run;
    poolWait += p1.Wait - p0.Wait;
  }
  const double calls = static_cast<double>(state.iterations());
  state.counters["cpu ms"] = benchmark::Counter(1e3 * cpu / calls);
  state.counters["pool ms"] = benchmark::Counter(1e-6 * poolRun / calls);
  state.counters["ready ms"] = benchmark::Counter(1e-6 * poolWait / calls);
}

void BM_Square_Alone(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(2));
  TShape& s = Shape(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  openblas_set_num_threads(threads);
  Interleave(
      state, [&] { s.Square(threads); }, [&] { s.Square(threads); });
}

void BM_Square_AfterBLAS(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(2));
  TShape& s = Shape(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  openblas_set_num_threads(threads);
  Interleave(
      state, [&] { s.Syrk(); }, [&] { s.Square(threads); });
}

void BM_BLAS_Alone(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(2));
  TShape& s = Shape(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  openblas_set_num_threads(threads);
  Interleave(
      state, [&] { s.Syrk(); }, [&] { s.Syrk(); });
}

void BM_BLAS_AfterSquare(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(2));
  TShape& s = Shape(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  openblas_set_num_threads(threads);
  Interleave(
      state, [&] { s.Square(threads); }, [&] { s.Syrk(); });
}

// 1000 x 1000 and 500 columns of 10000 rows on 2, 4 and all the processors; 100 columns
// of 200 rows, where handing out the work weighs most, on all of them.
void Shapes(benchmark::internal::Benchmark* b) {
  const int cpus = plat::CPUCount();
  for (auto [cols, rows] : {std::pair{1000, 1000}, std::pair{500, 10000}}) {
    for (int t = 2; t < cpus; t *= 2) b->Args({cols, rows, t});
    b->Args({cols, rows, cpus});
  }
  b->Args({100, 200, cpus});
  b->Unit(benchmark::kMillisecond)->UseManualTime()->ComputeStatistics("min", [](const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
  });
}

}  // namespace

BENCHMARK(BM_Square_Alone)->Apply(Shapes);
BENCHMARK(BM_Square_AfterBLAS)->Apply(Shapes);
BENCHMARK(BM_BLAS_Alone)->Apply(Shapes);
BENCHMARK(BM_BLAS_AfterSquare)->Apply(Shapes);
#endif

BENCHMARK_MAIN();
