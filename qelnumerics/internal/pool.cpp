#include "qelnumerics/internal/pool.h"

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
  std::vector<std::thread> FThreads;
  int FIdle = 0;  // workers without a job, queued jobs counted off
  bool FStop = false;

  void Serve() {
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
      FWake.wait(lock, [this] { return FStop || !FJobs.empty(); });
      if (FJobs.empty()) return;
      auto [batch, job] = std::move(FJobs.front());
      FJobs.pop_front();
      lock.unlock();
      try {
        job();
      } catch (...) {
      }
      job = nullptr;  // what the job holds goes before its batch hears of the return
      lock.lock();
      ++FIdle;
      JobReturned(*batch);  // the batch may end here; nothing of it is touched after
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
