// Internal to the graphics: the lock that serializes every use of the fonts.
#pragma once

#include <atomic>
#include <thread>

#include "platform/plat_threads.h"
#include "platform/plat_export.h"

QEL_TEST_API_BEGIN

namespace plat::gfx {

// FreeType's faces and sizes and fontconfig's configuration are not thread-safe, and any
// thread may draw on a canvas of its own: the fonts' classes are used only under this lock,
// and check that their caller holds it. A fork waits for it (see TProcessLock), so that a
// forked child finds the fonts free and whole.
class FontsLock {
 public:
  FontsLock() = default;
  FontsLock(const FontsLock&) = delete;
  FontsLock& operator=(const FontsLock&) = delete;

  void lock() {
    FLock.lock();
    FOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
  }
  void unlock() {
    FOwner.store(std::thread::id(), std::memory_order_relaxed);
    FLock.unlock();
  }
  // Whether the calling thread holds the lock. A thread writes its own id only while it
  // holds the lock and clears it before it lets go, and never reads back past its own
  // last write: relaxed order suffices.
  bool HeldByMe() const { return FOwner.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

 private:
  TProcessLock FLock;
  std::atomic<std::thread::id> FOwner{};
};

}  // namespace plat::gfx

QEL_TEST_API_END
