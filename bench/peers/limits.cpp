#include "limits.h"

#include <immintrin.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace qel_bench {
namespace {

// Independent running sums per loop: enough to cover the latency of an addition or a
// fused multiply-add at two instructions per cycle, few enough to stay in registers.
constexpr int Chains = 12;
constexpr long Steps = 1 << 22;

// The running sums take the form of a kernel's, acc += x * y with x fixed per sum; y is
// hidden from the compiler at every step, so that the products stay in the loop. The sums
// grow slowly and stay in the normal range.
#define QEL_LIMIT_LOOP(vec, set1, mul, add, fma, fused, isa)             \
  __attribute__((target(isa))) double Loop_##vec##_##fused() {           \
    vec acc[Chains], x[Chains];                                          \
    _Pragma("GCC unroll 16") for (int i = 0; i < Chains; ++i) {          \
      acc[i] = set1(1.0 + i);                                            \
      x[i] = set1(1e-9 * (i + 1));                                       \
    }                                                                    \
    vec y = set1(0.999999);                                              \
    for (long s = 0; s < Steps; ++s) {                                   \
      asm volatile("" : "+v"(y));                                        \
      _Pragma("GCC unroll 16") for (int i = 0; i < Chains; ++i) acc[i] = \
          fused ? fma(x[i], y, acc[i]) : add(acc[i], mul(x[i], y));      \
    }                                                                    \
    vec t = acc[0];                                                      \
    for (int i = 1; i < Chains; ++i) t = add(t, acc[i]);                 \
    double out[sizeof(vec) / sizeof(double)];                            \
    __builtin_memcpy(out, &t, sizeof t);                                 \
    return out[0];                                                       \
  }

QEL_LIMIT_LOOP(__m512d, _mm512_set1_pd, _mm512_mul_pd, _mm512_add_pd, _mm512_fmadd_pd, 1, "avx512f")
QEL_LIMIT_LOOP(__m512d, _mm512_set1_pd, _mm512_mul_pd, _mm512_add_pd, _mm512_fmadd_pd, 0, "avx512f")
QEL_LIMIT_LOOP(__m256d, _mm256_set1_pd, _mm256_mul_pd, _mm256_add_pd, _mm256_fmadd_pd, 1, "avx2,fma")
QEL_LIMIT_LOOP(__m256d, _mm256_set1_pd, _mm256_mul_pd, _mm256_add_pd, _mm256_fmadd_pd, 0, "avx2,fma")
// SSE2 has no fused multiply-add; the loop that would use it is never built.
inline __m128d NoFma(__m128d a, __m128d, __m128d) { return a; }
QEL_LIMIT_LOOP(__m128d, _mm_set1_pd, _mm_mul_pd, _mm_add_pd, NoFma, 0, "sse2")
#undef QEL_LIMIT_LOOP

// Gflop/s of one run of a loop: two operations per lane and chain at every step.
double Rate(double (*loop)(), int lanes) {
  static volatile double sink = 0;
  const auto t0 = std::chrono::steady_clock::now();
  sink = sink + loop();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return 2.0 * lanes * Chains * Steps / s / 1e9;
}

// The loops at the widest vectors the core has (fma is nullptr without fused
// multiply-add).
struct TLoops {
  int Lanes = 2;
  double (*Fma)() = nullptr;
  double (*MulAdd)() = Loop___m128d_0;
};

int LanesWanted = 0;  // 0: the widest the core has

TLoops WidestLoops() {
  TLoops l;
  __builtin_cpu_init();
  const int most = LanesWanted ? LanesWanted : 8;
  if (most >= 8 && __builtin_cpu_supports("avx512f")) {
    l = {8, Loop___m512d_1, Loop___m512d_0};
  } else if (most >= 4 && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
    l = {4, Loop___m256d_1, Loop___m256d_0};
  }
  return l;
}

// The best of many short runs (a few milliseconds each), the two loops taking turns, so
// that a core shared with other work still shows both limits in some of them.
TCoreLimits Measure() {
  TCoreLimits l;
  const TLoops loops = WidestLoops();
  double (*fma)() = loops.Fma;
  double (*mulAdd)() = loops.MulAdd;
  l.Lanes = loops.Lanes;
  for (int run = 0; run < 40; ++run) {
    if (fma) l.FmaGflops = std::max(l.FmaGflops, Rate(fma, l.Lanes));
    l.MulAddGflops = std::max(l.MulAddGflops, Rate(mulAdd, l.Lanes));
  }
  return l;
}

}  // namespace

const TCoreLimits& CoreLimits() {
  static const TCoreLimits limits = Measure();
  return limits;
}

void LimitLanes(int Lanes) { LanesWanted = Lanes; }

double GflopsOn(int Threads, bool Fused) {
  if (Threads <= 1) return Fused ? CoreLimits().FmaGflops : CoreLimits().MulAddGflops;
  static std::mutex lock;
  static std::map<std::pair<int, bool>, double> measured;
  const std::lock_guard<std::mutex> hold(lock);
  if (const auto found = measured.find({Threads, Fused}); found != measured.end()) return found->second;
  const TLoops loops = WidestLoops();
  double (*loop)() = Fused ? loops.Fma : loops.MulAdd;
  if (!loop) return measured[{Threads, Fused}] = 0;
  // Every round starts all loops together and adds up their rates; the best round counts.
  constexpr int rounds = 40;
  std::vector<double> rate(static_cast<size_t>(rounds) * static_cast<size_t>(Threads));
  std::barrier start(Threads);
  std::vector<std::thread> team;
  for (int t = 0; t < Threads; ++t)
    team.emplace_back([&, t] {
      for (int r = 0; r < rounds; ++r) {
        start.arrive_and_wait();
        rate[static_cast<size_t>(r) * static_cast<size_t>(Threads) + static_cast<size_t>(t)] = Rate(loop, loops.Lanes);
      }
    });
  for (std::thread& th : team) th.join();
  double best = 0;
  for (int r = 0; r < rounds; ++r) {
    double sum = 0;
    for (int t = 0; t < Threads; ++t)
      sum += rate[static_cast<size_t>(r) * static_cast<size_t>(Threads) + static_cast<size_t>(t)];
    best = std::max(best, sum);
  }
  return measured[{Threads, Fused}] = best;
}

}  // namespace qel_bench
