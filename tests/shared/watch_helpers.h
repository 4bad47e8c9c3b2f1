// How a desktop test's person, acting on a thread of its own, learns the program's state
// without racing it: a watch reads it on the main thread while the loop runs.
#pragma once

#include <functional>

#include "platform/plat_controls.h"

namespace watch_helpers {

// Calls Action on the main thread every 20 ms while the loop runs (also inside menus and
// modal forms).
class TWatch {
 public:
  explicit TWatch(std::function<void()> Action) : FAction(std::move(Action)) {
    FWnd = plat::AllocateHWnd([this](plat::TMessage& m) {
      if (m.Msg == plat::WM_TIMER) FAction();
    });
    plat::SetTimer(FWnd, 1, 20);
  }
  ~TWatch() { plat::DeallocateHWnd(FWnd); }
  TWatch(const TWatch&) = delete;
  TWatch& operator=(const TWatch&) = delete;

 private:
  plat::HWND FWnd = 0;
  std::function<void()> FAction;
};

}  // namespace watch_helpers
