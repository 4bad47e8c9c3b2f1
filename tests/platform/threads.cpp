/*
 * Tests the thread wrapper, the critical section, events and the clock functions. Small TThread
 * subclasses put their work in Execute: one sums a slice of a shared vector, one bumps a shared
 * counter under a critical section, and one runs a given function with the thread itself. Each
 * test creates the threads, calls Start and then WaitFor, and reads Result, Finished and
 * FatalException only after the wait. An exception thrown in Execute does not escape; it is kept
 * and handed back by FatalException.
 */
#include <gtest/gtest.h>

#include <limits.h>
#include <pthread.h>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/plat_threads.h"

using namespace plat;

namespace {

// Sums FData over [FFrom, FTo) into Result. The vector is held by reference, so it must outlive
// the thread, and Result is read only after WaitFor.
class TSumThread : public TThread {
 public:
  TSumThread(const std::vector<double>& data, size_t from, size_t to) : FData(data), FFrom(from), FTo(to) {}
  double Result = 0;

 protected:
  void Execute() override {
    for (size_t i = FFrom; i < FTo; ++i) Result += FData[i];
  }

 private:
  const std::vector<double>& FData;
  size_t FFrom, FTo;
};

// Adds 1 to the shared counter 20000 times, each time under the guard, so four threads must reach
// exactly 80000.
class TCounterThread : public TThread {
 public:
  TCounterThread(TCriticalSection& lock, long& counter) : FLock(lock), FCounter(counter) {}

 protected:
  void Execute() override {
    for (int i = 0; i < 20000; ++i) {
      TCriticalSectionGuard guard(FLock);
      ++FCounter;
    }
  }

 private:
  TCriticalSection& FLock;
  long& FCounter;
};

// Passes the thread itself to the stored function, so a body can poll Terminated or call WaitFor
// on itself. Terminated is made public for that purpose.
class TLambdaThread : public TThread {
 public:
  explicit TLambdaThread(std::function<void(TLambdaThread&)> body) : FBody(std::move(body)) {}
  using TThread::Terminated;

 protected:
  void Execute() override { FBody(*this); }

 private:
  std::function<void(TLambdaThread&)> FBody;
};

}  // namespace

TEST(Thread, WorkersRunAndJoin) {
  std::vector<double> data(100000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<double>(i);
  std::vector<std::unique_ptr<TSumThread>> workers;
  // Four slices of 25000 cover indexes 0..99999 once each. Their total, 99999 * 100000 / 2, is
  // exact in a double.
  for (size_t k = 0; k < 4; ++k) workers.push_back(std::make_unique<TSumThread>(data, k * 25000, (k + 1) * 25000));
  for (auto& w : workers) EXPECT_FALSE(w->Finished());
  for (auto& w : workers) w->Start();
  double total = 0;
  for (auto& w : workers) {
    w->WaitFor();
    EXPECT_TRUE(w->Finished());
    EXPECT_FALSE(w->FatalException());
    total += w->Result;
  }
  EXPECT_EQ(total, 99999.0 * 100000.0 / 2);
}

TEST(Thread, CriticalSectionGuardsACounter) {
  TCriticalSection lock;
  long counter = 0;
  std::vector<std::unique_ptr<TCounterThread>> workers;
  for (int k = 0; k < 4; ++k) workers.push_back(std::make_unique<TCounterThread>(lock, counter));
  for (auto& w : workers) w->Start();
  for (auto& w : workers) w->WaitFor();
  EXPECT_EQ(counter, 4 * 20000);

  // The same thread may enter again.
  lock.Enter();
  lock.Acquire();
  EXPECT_TRUE(lock.TryEnter());
  lock.Leave();
  lock.Release();
  lock.Leave();
}

TEST(Thread, FatalExceptionStartTwiceAndTerminate) {
  TLambdaThread failing([](TLambdaThread&) { throw EConvertError("bad value"); });
  failing.WaitFor();  // never started: returns at once
  failing.Start();
  // A second Start raises EThread because the thread has already been started.
  EXPECT_THROW(failing.Start(), EThread);
  failing.WaitFor();
  EXPECT_TRUE(failing.Finished());
  ASSERT_TRUE(failing.FatalException());
  try {
    std::rethrow_exception(failing.FatalException());
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "bad value");
  }

  std::atomic<int> rounds{0};
  TLambdaThread looping([&](TLambdaThread& self) {
    while (!self.Terminated()) {
      ++rounds;
      Sleep(0);
    }
  });
  looping.Start();
  while (rounds.load() == 0) Sleep(1);
  // Because rounds is already above 0, the body is known to be running, so Terminate must stop a
  // live loop.
  looping.Terminate();
  looping.WaitFor();
  EXPECT_TRUE(looping.Finished());

  TLambdaThread selfWait([](TLambdaThread& self) { self.WaitFor(); });
  selfWait.Start();
  selfWait.WaitFor();
  EXPECT_TRUE(selfWait.FatalException()) << "waiting for oneself is refused, not a deadlock";
}

TEST(Thread, FreeOnTerminateDeletesItself) {
  TEvent gone;
  struct TSelfFreeing : TThread {
    explicit TSelfFreeing(TEvent& e) : FGone(e) {}
    ~TSelfFreeing() override { FGone.SetEvent(); }
    void Execute() override {}
    TEvent& FGone;
  };
  auto* t = new TSelfFreeing(gone);
  t->SetFreeOnTerminate(true);
  // WaitFor is refused for a self-freeing thread. After Start, t is never touched again, and the
  // destructor's event is the only sign that the thread ended.
  EXPECT_THROW(t->WaitFor(), EThread);
  t->Start();
  EXPECT_EQ(gone.WaitFor(60000), wrSignaled);  // AddressSanitizer reports a leak if it stays
}

// A thread runs on a stack at least as large as it asked for (the C library may hand it a
// larger stack that an earlier thread left for reuse).
TEST(Thread, StackSizeAskedBeforeStart) {
  const auto stackOf = [](std::size_t asked) {
    std::size_t size = 0;
    TLambdaThread t([&](TLambdaThread&) {
      pthread_attr_t attr;
      // If the attributes cannot be read, size stays 0 and the checks below fail.
      if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
      pthread_attr_getstacksize(&attr, &size);
      pthread_attr_destroy(&attr);
    });
    t.SetStackSize(asked);
    t.Start();
    t.WaitFor();
    return size;
  };
  const std::size_t large = std::size_t{64} << 20;  // beyond the system's default
  EXPECT_GE(stackOf(large), large);
  EXPECT_GE(stackOf(ShortWorkerStackSize), ShortWorkerStackSize);
  // A request of 1 is raised to the platform minimum, and 0 still gets a usable stack.
  EXPECT_GE(stackOf(1), static_cast<std::size_t>(PTHREAD_STACK_MIN));  // never below what a thread needs
  EXPECT_GT(stackOf(0), 0u);
}

TEST(Event, ManualAutomaticAndAcrossThreads) {
  // The manual event starts unset and stays set across any number of waits until ResetEvent.
  TEvent manual(true, false);
  EXPECT_EQ(manual.WaitFor(0), wrTimeout);
  manual.SetEvent();
  EXPECT_EQ(manual.WaitFor(0), wrSignaled);
  EXPECT_EQ(manual.WaitFor(0), wrSignaled);
  manual.ResetEvent();
  EXPECT_EQ(manual.WaitFor(1), wrTimeout);

  TEvent automatic(false, true);
  EXPECT_EQ(automatic.WaitFor(0), wrSignaled);
  // An automatic event is used up by the one wait that sees it.
  EXPECT_EQ(automatic.WaitFor(0), wrTimeout);

  TEvent go, done(false);
  TLambdaThread waiter([&](TLambdaThread&) {
    if (go.WaitFor() == wrSignaled) done.SetEvent();
  });
  waiter.Start();
  go.SetEvent();
  // The 60-second limit turns a lost signal into a failure instead of a hang.
  EXPECT_EQ(done.WaitFor(60000), wrSignaled);
  waiter.WaitFor();
}

TEST(Clock, ProcessorsAndTicks) {
  EXPECT_GE(CPUCount(), 1);
  Int64 before = GetTickCount64();
  Sleep(20);
  Int64 after = GetTickCount64();
  EXPECT_GE(after - before, 20) << "a sleep lasts at least as long as asked";
  // The same clock, wrapped at 2^32: read between two readings of the long one, however
  // long the thread waits between them.
  const Int64 first = GetTickCount64();
  const Cardinal wrapped = GetTickCount();
  const Int64 last = GetTickCount64();
  // Unsigned 32-bit subtraction makes the wrap harmless: the wrapped reading minus the low 32 bits
  // of first cannot exceed the time from first to last.
  EXPECT_LE(static_cast<Cardinal>(wrapped - static_cast<Cardinal>(first)), static_cast<Cardinal>(last - first));
}
