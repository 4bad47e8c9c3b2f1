// How a desktop test's person, acting on a thread of its own, learns the program's state
// without racing it: a watch reads it on the main thread while the loop runs.
#pragma once

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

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

// What the program did, kept for the person's thread.
class TReports {
 public:
  void Add(const std::string& What) {
    std::lock_guard<std::mutex> lock(FMutex);
    FItems.push_back(What);
  }
  bool Has(const std::string& What) {
    std::lock_guard<std::mutex> lock(FMutex);
    return std::find(FItems.begin(), FItems.end(), What) != FItems.end();
  }
  std::vector<std::string> Items() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FItems;
  }

 private:
  std::mutex FMutex;
  std::vector<std::string> FItems;
};

}  // namespace watch_helpers
