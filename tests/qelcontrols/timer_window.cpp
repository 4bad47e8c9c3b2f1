// The private timer window shared by the self-ticking controls.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/plat_controls.h"
#include "qelcontrols/internal/timer_window.h"

namespace {

using qelcontrols_internal::TTimerWindow;

// Start takes this exception type as its template argument and throws it when no timer can be had.
class EOwnError : public plat::Exception {
 public:
  using plat::Exception::Exception;
};

class TimerWindow : public ::testing::Test {
 protected:
  // The test clock lets AdvanceTestClock deliver ticks at exact times.
  void SetUp() override { plat::UseTestClock(true); }
  void TearDown() override {
    plat::UseTestClock(false);
    // A handler set by one test is removed so it cannot catch another test's errors.
    plat::Application()->OnException = nullptr;
  }
};

TEST_F(TimerWindow, TicksRestartAndStop) {
  int ticks = 0;
  TTimerWindow w([&] { ++ticks; });
  EXPECT_TRUE(plat::IsWindow(w.Handle()));
  w.Start<EOwnError>(100, nullptr);
  // With a 100 ms interval, 350 ms gives ticks at 100, 200 and 300.
  plat::AdvanceTestClock(350);
  EXPECT_EQ(ticks, 3);
  w.Start<EOwnError>(100, nullptr);  // a restart counts from now
  plat::AdvanceTestClock(50);
  EXPECT_EQ(ticks, 3);
  plat::AdvanceTestClock(50);
  EXPECT_EQ(ticks, 4);
  w.Stop();
  plat::AdvanceTestClock(1000);
  EXPECT_EQ(ticks, 4);
  // Other messages get the default answer.
  EXPECT_EQ(plat::SendMessage(w.Handle(), plat::WM_NULL, 0, 0), 0);
}

// The message names the control, or its class where it has no name.
TEST_F(TimerWindow, NoTimerRaisesTheControlsError) {
  TTimerWindow w([] {});
  plat::TComponent control;
  for (const char* name : {"Meter1", ""}) {
    control.SetName(name);
    // Each loop pass makes exactly one timer request fail, and that failure is the one inside
    // Start.
    plat::SimulateSetTimerFailures(1);
    try {
      w.Start<EOwnError>(10, &control);
      ADD_FAILURE() << "no exception";
    } catch (const EOwnError& e) {
      EXPECT_STREQ(e.what(), *name ? "Component \"Meter1\": no timer available"
                                   : "Component of class TComponent: no timer available");
    }
  }
}

TEST_F(TimerWindow, TickErrorsGoToTheApplicationAndReleaseEndsTheTimer) {
  std::string seen;
  plat::Application()->OnException = [&](plat::TObject*, const std::exception& e) { seen = e.what(); };
  plat::HWND handle = 0;
  {
    // The tick throws; the exception must reach the application's handler rather than escape from
    // the clock advance.
    TTimerWindow w([] { throw std::runtime_error("tick failed"); });
    handle = w.Handle();
    w.Start<EOwnError>(10, nullptr);
    plat::AdvanceTestClock(10);
    EXPECT_EQ(seen, "tick failed");
  }
  // When w is destroyed at the end of the block, its window handle goes with it.
  EXPECT_FALSE(plat::IsWindow(handle));
  plat::AdvanceTestClock(100);  // nothing left to deliver to
}

}  // namespace
