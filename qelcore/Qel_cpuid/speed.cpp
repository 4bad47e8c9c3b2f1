#include <pthread.h>
#include <sched.h>

#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define QEL_HAVE_TSC 1
#else
#define QEL_HAVE_TSC 0
#endif

#include "qelcore/Qel_cpuid.h"

namespace Qel_cpuid {

namespace {

// Raises the calling thread to the highest real-time priority for its lifetime. Linux
// schedules threads, not processes, so the thread that measures is the one raised. A
// process without the privilege keeps its priority and measures all the same.
class TRaisedPriority {
 public:
  TRaisedPriority() {
    const pthread_t self = pthread_self();
    if (pthread_getschedparam(self, &FPolicy, &FParam) != 0) return;
    sched_param top{};
    top.sched_priority = sched_get_priority_max(SCHED_FIFO);
    FRaised = top.sched_priority >= 0 && pthread_setschedparam(self, SCHED_FIFO, &top) == 0;
  }
  ~TRaisedPriority() {
    if (FRaised) pthread_setschedparam(pthread_self(), FPolicy, &FParam);
  }
  TRaisedPriority(const TRaisedPriority&) = delete;
  TRaisedPriority& operator=(const TRaisedPriority&) = delete;

 private:
  int FPolicy = SCHED_OTHER;
  sched_param FParam{};
  bool FRaised = false;
};

}  // namespace

float CPU_Speed(uint32_t Delay) {
#if QEL_HAVE_TSC
  if (Delay == 0) return 0;
  using Clock = std::chrono::steady_clock;
  const TRaisedPriority raised;
  const Clock::time_point start = Clock::now();
  const uint64_t s = __rdtsc();
  const Clock::time_point until = start + std::chrono::milliseconds(Delay);
  Clock::time_point now;
  do now = Clock::now();
  while (now < until);
  const uint64_t e = __rdtsc();
  const double micros = std::chrono::duration<double, std::micro>(now - start).count();
  return static_cast<float>(static_cast<double>(e - s) / micros);
#else
  (void)Delay;
  return 0;
#endif
}

}  // namespace Qel_cpuid
