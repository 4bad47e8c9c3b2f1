// Worker threads kept for the whole process, for the threaded dense routines (Square, the
// layer reductions of TMat4D): a call hands its jobs to idle workers instead of starting
// threads of its own, which costs tens of microseconds a thread. Workers are started as
// calls need them (as many as the most jobs that ever ran at once) and joined when the
// process ends; a worker that returns from a job watches for the next one for a fraction of
// a millisecond before it sleeps. No job outlives the batch that started it. A child forked
// from the process starts workers of its own. Internal.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace qelnumerics_internal::pool {

// The jobs of one call. The destructor waits for every job started.
class TBatch {
 public:
  TBatch() = default;
  ~TBatch() { Wait(); }
  TBatch(const TBatch&) = delete;
  TBatch& operator=(const TBatch&) = delete;

  // Runs Job on a worker of the pool. Throws (std::system_error, std::bad_alloc) when no
  // worker can be had; the job then never runs. A job that throws is ended quietly: jobs
  // report their own failures.
  void Start(std::function<void()> Job);
  // Waits until every job started has returned.
  void Wait();

 private:
  // One job has returned (or will never run).
  void Returned();
  std::mutex FLock;
  std::condition_variable FReturned;
  int FRunning = 0;
};

}  // namespace qelnumerics_internal::pool
