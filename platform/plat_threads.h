// Worker threads, locks, events and the clock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <cstddef>
#include <mutex>
#include <thread>

#include <pthread.h>

#include "platform/plat_exceptions.h"
#include "platform/plat_types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

// A worker thread: derive, override Execute, construct (the thread is made suspended),
// then Start. Execute runs once on its own thread; an exception leaving it is kept as
// FatalException. Destroy a started worker only after WaitFor: the derived part is gone
// before this class's destructor could wait (it still terminates and waits, as a last
// resort, for a worker that was not waited for).
class TThread {
 public:
  TThread() = default;
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;
  virtual ~TThread();

  // Starts the thread. Raises EThread "Cannot call Start on a running or finished thread"
  // when it was started before.
  void Start();
  // Waits until Execute has returned (at once for a thread that was never started).
  // Raises EThread when called from the thread itself or for a FreeOnTerminate thread.
  void WaitFor();
  // Asks Execute to stop: sets Terminated, which Execute is expected to poll.
  void Terminate() { FTerminated.store(true); }
  bool Terminated() const { return FTerminated.load(); }
  // True once Execute has returned; safe to read from any thread.
  bool Finished() const { return FFinished.load(); }
  // The exception that left Execute, or null; read it after WaitFor.
  std::exception_ptr FatalException() const { return FFatalException; }

  // When set before Start, the thread deletes itself after Execute (nobody may touch it
  // after Start then). Off by default.
  bool FreeOnTerminate() const { return FFreeOnTerminate; }
  void SetFreeOnTerminate(bool Value) { FFreeOnTerminate = Value; }

  // The stack reserved for the thread in bytes, set before Start; 0 (the default) takes the
  // system's (8 MiB here). Short-lived workers started by the dozen ask for less: the C
  // library keeps only about 40 MB of freed stacks for reuse, and beyond that every start
  // maps a fresh stack and every end unmaps it.
  std::size_t StackSize() const { return FStackSize; }
  void SetStackSize(std::size_t Value) { FStackSize = Value; }

 protected:
  virtual void Execute() = 0;

 private:
  QEL_HIDDEN static void* Entry(void* Self);
  void Run();
  bool IsCurrent() const { return FJoinable && pthread_equal(FHandle, pthread_self()); }

  pthread_t FHandle{};
  bool FJoinable = false;
  std::size_t FStackSize = 0;
  std::mutex FStartGate;
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  bool FFreeOnTerminate = false;
  std::exception_ptr FFatalException;
};

// The stack of a worker that computes and calls no deeper than a few frames: small enough
// that the C library keeps the stacks of a dozen such workers for the next call.
inline constexpr std::size_t ShortWorkerStackSize = std::size_t{2} << 20;

// A lock that the same thread may enter again (as many Leaves as Enters).
class TCriticalSection {
 public:
  void Enter() { FMutex.lock(); }
  void Leave() { FMutex.unlock(); }
  void Acquire() { Enter(); }
  void Release() { Leave(); }
  // Enters when that is possible at once; true when entered.
  bool TryEnter() { return FMutex.try_lock(); }

  // For std::lock_guard and friends.
  void lock() { Enter(); }
  void unlock() { Leave(); }

 private:
  std::recursive_mutex FMutex;
};

// Holds a critical section for the lifetime of the guard.
class TCriticalSectionGuard {
 public:
  explicit TCriticalSectionGuard(TCriticalSection& Section) : FSection(Section) { FSection.Enter(); }
  ~TCriticalSectionGuard() { FSection.Leave(); }
  TCriticalSectionGuard(const TCriticalSectionGuard&) = delete;
  TCriticalSectionGuard& operator=(const TCriticalSectionGuard&) = delete;

 private:
  TCriticalSection& FSection;
};

// The lock of a part of the process's state (a cache, a registry) that a child forked
// without exec finds free and whole. Every fork takes all such locks of the process, waiting
// until no other thread holds them, so that none is held half-way through a change, and
// releases them in the parent and in the child. A thread that forks while it holds one waits
// for ever: never fork from code that runs under one. Use it as std::mutex (with
// std::lock_guard or std::unique_lock).
class TProcessLock {
 public:
  TProcessLock();
  ~TProcessLock();
  TProcessLock(const TProcessLock&) = delete;
  TProcessLock& operator=(const TProcessLock&) = delete;

  void lock() { FMutex.lock(); }
  void unlock() { FMutex.unlock(); }
  bool try_lock() { return FMutex.try_lock(); }

 private:
  std::mutex FMutex;
};

inline constexpr Cardinal INFINITE = 0xFFFFFFFFu;

enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };

// An event a thread can wait on with a timeout. A manual-reset event stays signalled
// until ResetEvent; an automatic one lets one waiter through and resets itself.
class TEvent {
 public:
  explicit TEvent(bool ManualReset = true, bool InitialState = false)
      : FManualReset(ManualReset), FSignaled(InitialState) {}
  void SetEvent();
  void ResetEvent();
  // Waits until the event is signalled (wrSignaled) or Timeout milliseconds have passed
  // (wrTimeout); INFINITE waits for ever, 0 only tests.
  TWaitResult WaitFor(Cardinal Timeout = INFINITE);

 private:
  std::mutex FMutex;
  std::condition_variable FCondition;
  bool FManualReset;
  bool FSignaled;
};

// Number of processors this process may run on, at least 1.
Integer CPUCount();
// Milliseconds of a monotonic clock, wrapping at 2^32 (about 49.7 days).
Cardinal GetTickCount();
// The same clock without wrapping.
Int64 GetTickCount64();
// Suspends the calling thread for Milliseconds (0 yields).
void Sleep(Cardinal Milliseconds);

}  // namespace plat

QEL_API_END
