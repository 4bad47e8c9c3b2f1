#include "qelnumerics/internal/pool.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <pthread.h>
#include <thread>
#include <utility>
#include <vector>

#include "platform/plat_threads.h"

namespace qelnumerics_internal::pool {

namespace {

// How long a worker that has returned from a job keeps watching the queue before it goes to
// sleep. Waking a sleeping thread takes a system call and, on a virtual machine, tens to
// hundreds of microseconds until it runs; a routine called again and again (each call
// handing out its jobs anew) finds its workers still awake. A watching worker yields its
// processor to any other thread that wants it (the caller preparing its next call), and at
// most one worker fewer than the processors watches at a time.
constexpr auto AwakeAfterJob = std::chrono::microseconds(200);

class TPool {
 public:
  TPool* FPrevious = nullptr;  // see TProcessPool

  ~TPool() {
    {
      std::lock_guard<std::mutex> guard(FLock);
      FStop = true;
    }
    FWake.notify_all();
    for (std::thread& t : FThreads) t.join();
  }

  // Queues Job, with a new worker when none is idle; Returned is called once the job has
  // returned and its worker counts as idle again.
  void Run(std::function<void()> Job, std::function<void()> Returned) {
    {
      std::lock_guard<std::mutex> guard(FLock);
      FJobs.push_back({std::move(Job), std::move(Returned)});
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
      FUnclaimed.fetch_add(1, std::memory_order_release);
    }
    // Outside the lock: the worker woken takes the lock at once to dequeue the job.
    FWake.notify_one();
  }

 private:
  std::mutex FLock;
  std::condition_variable FWake;
  struct TJob {
    std::function<void()> Run, Returned;
  };
  std::deque<TJob> FJobs;
  // Jobs queued that no worker has claimed yet. A worker claims a job (Claim) before it
  // takes the lock to dequeue one, so that the workers watching the queue do not all crowd
  // the lock at once.
  std::atomic<size_t> FUnclaimed{0};
  std::atomic<int> FWatching{0};  // workers watching the queue
  const int FWatchLimit = std::max(plat::CPUCount() - 1, 0);
  std::vector<std::thread> FThreads;
  int FIdle = 0;  // workers without a job, queued jobs counted off
  bool FStop = false;

  // True when this worker has claimed one of the queued jobs.
  bool Claim() {
    size_t left = FUnclaimed.load(std::memory_order_acquire);
    while (left > 0)
      if (FUnclaimed.compare_exchange_weak(left, left - 1, std::memory_order_acq_rel)) return true;
    return false;
  }

  // Watches the queue without the lock for up to AwakeAfterJob, unless enough workers watch
  // already: true when a job was claimed.
  bool WatchQueue() {
    struct TWatcher {
      std::atomic<int>& Count;
      ~TWatcher() { Count.fetch_sub(1); }
    } watcher{FWatching};
    if (FWatching.fetch_add(1) >= FWatchLimit) return false;
    const auto until = std::chrono::steady_clock::now() + AwakeAfterJob;
    while (!Claim()) {
      std::this_thread::yield();
      if (std::chrono::steady_clock::now() >= until) return false;
    }
    return true;
  }

  void Serve() {
    // A name that tools listing the process's threads show (and the benchmarks read), so
    // that the pool's share of the processors can be told from that of other threads.
    pthread_setname_np(pthread_self(), "qel-pool");
    std::unique_lock<std::mutex> lock(FLock);
    bool claimed = false;
    for (;;) {
      if (!claimed) FWake.wait(lock, [&] { return (claimed = Claim()) || FStop; });
      if (!claimed) return;
      claimed = false;
      // Every job claimed is still queued: the queue holds at least as many as are claimed.
      TJob job = std::move(FJobs.front());
      FJobs.pop_front();
      lock.unlock();
      try {
        job.Run();
      } catch (...) {
      }
      job.Run = nullptr;  // what the job holds goes before its batch hears of the return
      lock.lock();
      ++FIdle;
      job.Returned();  // the batch may end here; nothing of it is touched after
      if (!FStop) {
        lock.unlock();
        claimed = WatchQueue();
        lock.lock();
      }
    }
  }
};

// The pool of the process. A child forked from a process with workers has none of them
// (fork copies only the thread that called it), so the child leaves its copy of the pool
// alone, threads, locks and all, and makes a pool of its own when a call first needs one.
// The copies left behind stay reachable and are never destroyed: their threads do not exist.
class TProcessPool {
 public:
  TProcessPool() { pthread_atfork(&BeforeFork, &AfterForkInParent, &AfterForkInChild); }
  ~TProcessPool() { delete FCurrent; }
  static TProcessPool& Instance();
  TPool& Get() {
    std::lock_guard<std::mutex> guard(FCreate);
    if (FCurrent == nullptr) FCurrent = new TPool;
    return *FCurrent;
  }

 private:
  std::mutex FCreate;  // held across a fork, so that the child finds it free
  TPool* FCurrent = nullptr;
  TPool* FForsaken = nullptr;  // the copies left behind by forks, chained through FPrevious

  static void BeforeFork() { Instance().FCreate.lock(); }
  static void AfterForkInParent() { Instance().FCreate.unlock(); }
  static void AfterForkInChild() {
    TProcessPool& p = Instance();
    if (p.FCurrent != nullptr) {
      p.FCurrent->FPrevious = p.FForsaken;
      p.FForsaken = p.FCurrent;
      p.FCurrent = nullptr;
    }
    p.FCreate.unlock();
  }
};

TProcessPool& TProcessPool::Instance() {
  static TProcessPool pool;
  return pool;
}

TPool& Pool() { return TProcessPool::Instance().Get(); }

}  // namespace

void TBatch::Start(std::function<void()> Job) {
  {
    std::lock_guard<std::mutex> guard(FLock);
    ++FRunning;
  }
  try {
    Pool().Run(std::move(Job), [this] { Returned(); });
  } catch (...) {
    Returned();
    throw;
  }
}

void TBatch::Returned() {
  std::lock_guard<std::mutex> guard(FLock);
  if (--FRunning == 0) FReturned.notify_all();
}

void TBatch::Wait() {
  std::unique_lock<std::mutex> lock(FLock);
  FReturned.wait(lock, [this] { return FRunning == 0; });
}

}  // namespace qelnumerics_internal::pool
