#include "qelnumerics/internal/pool.h"

#include <chrono>
#include <deque>
#include <thread>
#include <utility>
#include <vector>

namespace qelnumerics_internal::pool {

void JobReturned(TBatch& Batch) {
  std::lock_guard<std::mutex> guard(Batch.FLock);
  if (--Batch.FRunning == 0) Batch.FReturned.notify_all();
}

namespace {

// How long a worker that has returned from a job keeps watching the queue before it goes to
// sleep. Waking a sleeping thread takes a system call and, on a virtual machine, tens to
// hundreds of microseconds until it runs; a routine called again and again (each call
// handing out its jobs anew) finds its workers still awake.
constexpr auto AwakeAfterJob = std::chrono::microseconds(200);

// A hint to the processor that the thread is waiting in a loop.
inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

class TPool {
 public:
  ~TPool() {
    {
      std::lock_guard<std::mutex> guard(FLock);
      FStop = true;
    }
    FWake.notify_all();
    for (std::thread& t : FThreads) t.join();
  }

  // Queues Job of Batch, with a new worker when none is idle.
  void Run(TBatch& Batch, std::function<void()> Job) {
    std::lock_guard<std::mutex> guard(FLock);
    FJobs.emplace_back(&Batch, std::move(Job));
    FQueued.store(FJobs.size(), std::memory_order_release);
    if (FIdle == 0) {
      try {
        FThreads.reserve(FThreads.size() + 1);
        FThreads.emplace_back([this] { Serve(); });
      } catch (...) {
        FJobs.pop_back();
        throw;
      }
      ++FIdle;
    }
    --FIdle;
    FWake.notify_one();
  }

 private:
  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<std::pair<TBatch*, std::function<void()>>> FJobs;
  std::atomic<size_t> FQueued{0};  // FJobs.size(), for the workers watching without the lock
  std::vector<std::thread> FThreads;
  int FIdle = 0;  // workers without a job, queued jobs counted off
  bool FStop = false;

  // Waits up to AwakeAfterJob without the lock for a job to be queued.
  void WatchQueue() {
    const auto until = std::chrono::steady_clock::now() + AwakeAfterJob;
    while (FQueued.load(std::memory_order_acquire) == 0) {
      for (int i = 0; i < 64; ++i) Relax();
      if (std::chrono::steady_clock::now() >= until) return;
    }
  }

  void Serve() {
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
      FWake.wait(lock, [this] { return FStop || !FJobs.empty(); });
      if (FJobs.empty()) return;
      auto [batch, job] = std::move(FJobs.front());
      FJobs.pop_front();
      FQueued.store(FJobs.size(), std::memory_order_release);
      lock.unlock();
      try {
        job();
      } catch (...) {
      }
      job = nullptr;  // what the job holds goes before its batch hears of the return
      lock.lock();
      ++FIdle;
      JobReturned(*batch);  // the batch may end here; nothing of it is touched after
      if (FJobs.empty() && !FStop) {
        lock.unlock();
        WatchQueue();
        lock.lock();
      }
    }
  }
};

TPool& Pool() {
  static TPool pool;
  return pool;
}

}  // namespace

void TBatch::Start(std::function<void()> Job) {
  {
    std::lock_guard<std::mutex> guard(FLock);
    ++FRunning;
  }
  try {
    Pool().Run(*this, std::move(Job));
  } catch (...) {
    JobReturned(*this);
    throw;
  }
}

void TBatch::Wait() {
  std::unique_lock<std::mutex> lock(FLock);
  FReturned.wait(lock, [this] { return FRunning == 0; });
}

}  // namespace qelnumerics_internal::pool
