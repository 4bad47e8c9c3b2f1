// The fixture of X11 tests of the desktop host that run once without a window manager and
// once under openbox, with a person acting from a thread of its own. Include after the
// library's headers (see desktop_helpers.h).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_controls/internal/surface.h"
#include "tests/shared/desktop_helpers.h"
#include "tests/shared/watch_helpers.h"

namespace desktop_helpers {

using watch_helpers::TWatch;

class DesktopWindowsTest : public DesktopTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (HasFatalFailure()) return;
    plat::ctl::OpenDesktopHost();
    plat::Application()->Initialize();
    if (!GetParam()) return;
    Manager = std::make_unique<TOpenbox>();
    TPerson p;
    ASSERT_TRUE(Manager->Started() && WaitUntil([&] { return p.Managed(); }) && p.WindowManagerReady())
        << "openbox did not start";
  }
  void TearDown() override {
    if (Manager == nullptr) return;
    Manager.reset();
    TPerson().ForgetWindowManager();
  }
  bool Managed() const { return GetParam(); }

  // Runs the loop with Person acting on another thread; whatever goes wrong, the person's
  // closing of the window Title then ends the loop (once the person gave up, the main form
  // closes from the loop). What went wrong for the person fails the test.
  static void RunWith(const std::string& Title,
                      const std::function<void(TPerson& P, std::vector<std::string>& Failures)>& Person) {
    std::vector<std::string> failures;
    std::atomic<bool> givenUp = false;
    TWatch watch([&] {
      if (givenUp && plat::Application()->MainForm() != nullptr) plat::Application()->MainForm()->Close();
    });
    std::thread person([&] {
      TPerson p;
      if (!p.Connected()) {
        failures.push_back("cannot connect to the X server");
        givenUp = true;
        return;
      }
      Person(p, failures);
      if (!CloseWindow(p, Title)) {
        failures.push_back("the window did not close");
        givenUp = true;
      }
    });
    plat::Application()->Run();
    person.join();
    for (const std::string& f : failures) ADD_FAILURE() << f;
  }
  // Closes the window with Title as its close button does (Esc first, for a menu or a dialog
  // left open); false when it stays.
  static bool CloseWindow(TPerson& P, const std::string& Title) {
    for (int i = 0; i < 3 && P.Find(Title) != 0; ++i) {
      if (Window w = P.Find(Title)) P.Close(w);
      if (WaitUntil([&] { return P.Find(Title) == 0; }, Patience / 3)) return true;
      P.Key(XK_Escape);
    }
    return P.Find(Title) == 0;
  }

  std::unique_ptr<TOpenbox> Manager;
};

inline std::string ManagerName(const ::testing::TestParamInfo<bool>& I) { return I.param ? "Openbox" : "NoManager"; }

}  // namespace desktop_helpers
