#include "platform/plat_threads.h"

#include <sched.h>

#include <chrono>

namespace plat {

// ---- TThread ----

TThread::~TThread() {
  if (FThread.joinable()) {
    if (FThread.get_id() == std::this_thread::get_id()) {
      FThread.detach();  // a FreeOnTerminate thread deleting itself
    } else {
      Terminate();
      FThread.join();
    }
  }
}

void TThread::Start() {
  if (FStarted.exchange(true)) throw EThread("Cannot call Start on a running or finished thread");
  std::lock_guard<std::mutex> gate(FStartGate);
  try {
    FThread = std::thread(&TThread::Run, this);
  } catch (const std::system_error& e) {
    FStarted.store(false);
    throw EThread(String("Thread creation error: ") + e.what());
  }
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
  if (!FThread.joinable()) return;
  if (FThread.get_id() == std::this_thread::get_id()) throw EThread("Cannot call WaitFor on the thread itself");
  FThread.join();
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
