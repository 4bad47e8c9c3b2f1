#include "platform/plat_threads.h"

#include <limits.h>
#include <sched.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <chrono>

namespace plat {

// ---- TThread ----

TThread::~TThread() {
  if (!FJoinable) return;
  if (IsCurrent()) {
    pthread_detach(FHandle);  // a FreeOnTerminate thread deleting itself
  } else {
    Terminate();
    pthread_join(FHandle, nullptr);
  }
}

void TThread::Start() {
  if (FStarted.exchange(true)) throw EThread("Cannot call Start on a running or finished thread");
  std::lock_guard<std::mutex> gate(FStartGate);
  pthread_attr_t attr;
  int error = pthread_attr_init(&attr);
  if (error == 0 && FStackSize > 0) {
    // Never below what the system needs to start a thread at all.
    error = pthread_attr_setstacksize(&attr, std::max<std::size_t>(FStackSize, PTHREAD_STACK_MIN));
  }
  if (error == 0) error = pthread_create(&FHandle, &attr, &TThread::Entry, this);
  pthread_attr_destroy(&attr);
  if (error != 0) {
    FStarted.store(false);
    throw EThread(String("Thread creation error: ") + std::strerror(error));
  }
  FJoinable = true;
}

void* TThread::Entry(void* Self) {
  static_cast<TThread*>(Self)->Run();
  return nullptr;
}

void TThread::Run() {
  // Wait until Start has stored the handle: the destructor and WaitFor may read it here.
  { std::lock_guard<std::mutex> gate(FStartGate); }
  try {
    Execute();
  } catch (...) {
    FFatalException = std::current_exception();
  }
  FFinished.store(true);
  if (FFreeOnTerminate) delete this;
}

void TThread::WaitFor() {
  if (FFreeOnTerminate) throw EThread("Cannot call WaitFor on a FreeOnTerminate thread");
  if (!FJoinable) return;
  if (IsCurrent()) throw EThread("Cannot call WaitFor on the thread itself");
  pthread_join(FHandle, nullptr);
  FJoinable = false;
}

// ---- TEvent ----

void TEvent::SetEvent() {
  // Notified under the lock: a waiter that wakes may destroy the event right away.
  std::lock_guard<std::mutex> lock(FMutex);
  FSignaled = true;
  if (FManualReset)
    FCondition.notify_all();
  else
    FCondition.notify_one();
}

void TEvent::ResetEvent() {
  std::lock_guard<std::mutex> lock(FMutex);
  FSignaled = false;
}

TWaitResult TEvent::WaitFor(Cardinal Timeout) {
  std::unique_lock<std::mutex> lock(FMutex);
  auto signaled = [this] { return FSignaled; };
  if (Timeout == INFINITE) {
    FCondition.wait(lock, signaled);
  } else if (!FCondition.wait_for(lock, std::chrono::milliseconds(Timeout), signaled)) {
    return wrTimeout;
  }
  if (!FManualReset) FSignaled = false;
  return wrSignaled;
}

// ---- TProcessLock ----

namespace {

// The process locks that live, taken around every fork. The list is never destroyed, so
// that locks of objects destroyed at exit, in any order, can still leave it.
//
// The list's own lock comes after every process lock: a thread may make or destroy a lock
// (and so take the list's) while it holds others, so nobody waits for a process lock while
// holding the list's. The fork's handler waits for a busy lock with the list's let go.
class TProcessLocks {
 public:
  static TProcessLocks& Get() {
    static TProcessLocks* locks = new TProcessLocks;
    return *locks;
  }
  void Add(std::mutex* Lock) {
    std::lock_guard<std::mutex> guard(FListLock);
    FLocks.push_back(Lock);
  }
  void Remove(std::mutex* Lock) {
    std::unique_lock<std::mutex> guard(FListLock);
    // The fork's handler is waiting for this very lock (its owner let it go a moment ago):
    // it must not be destroyed under the waiter. The wait ends as soon as the lock is free.
    while (FAwaited == Lock) {
      guard.unlock();
      std::this_thread::yield();
      guard.lock();
    }
    FLocks.erase(std::find(FLocks.begin(), FLocks.end(), Lock));
  }

 private:
  TProcessLocks() { pthread_atfork(&BeforeFork, &AfterFork, &AfterFork); }

  // Takes every lock, whatever order other threads take them in: one is waited for, the
  // others are only tried, and when one of them is held elsewhere everything taken goes back
  // and that one is waited for next (as std::lock does). The list's lock is held only while
  // trying, and from the moment all are taken until the fork is done.
  static void BeforeFork() {
    TProcessLocks& p = Get();
    std::unique_lock<std::mutex> list(p.FListLock);
    std::mutex* held = nullptr;  // taken while the list's lock was let go
    for (;;) {
      std::vector<std::mutex*>& locks = p.FLocks;
      size_t busy = locks.size();
      for (size_t i = 0; i < locks.size() && busy == locks.size(); ++i)
        if (locks[i] != held && !locks[i]->try_lock()) busy = i;
      if (busy == locks.size()) {
        p.FAwaited = nullptr;
        list.release();  // until AfterFork
        return;
      }
      for (size_t i = 0; i < busy; ++i)
        if (locks[i] != held) locks[i]->unlock();
      if (held != nullptr) held->unlock();
      held = locks[busy];
      p.FAwaited = held;
      list.unlock();
      held->lock();
      list.lock();
    }
  }
  // In the parent and in the child alike: the thread that forked holds every lock.
  static void AfterFork() {
    TProcessLocks& p = Get();
    for (std::mutex* lock : p.FLocks) lock->unlock();
    p.FListLock.unlock();
  }

  std::mutex FListLock;
  std::vector<std::mutex*> FLocks;
  std::mutex* FAwaited = nullptr;  // the lock the fork's handler waits for, if any
};

}  // namespace

TProcessLock::TProcessLock() { TProcessLocks::Get().Add(&FMutex); }

TProcessLock::~TProcessLock() { TProcessLocks::Get().Remove(&FMutex); }

// ---- processors and clock ----

Integer CPUCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<Integer>(n) : 1;
}

Int64 GetTickCount64() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Cardinal GetTickCount() { return static_cast<Cardinal>(static_cast<uint64_t>(GetTickCount64())); }

void Sleep(Cardinal Milliseconds) {
  if (Milliseconds == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

}  // namespace plat
