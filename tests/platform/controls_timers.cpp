// Private message windows, timers and the clocks that drive them, the beep log.
#include <gtest/gtest.h>

#include "tests/platform/controls_helpers.h"
#include "platform/plat_threads.h"

using namespace plat;

namespace {

// A private window that logs the clock at each WM_TIMER it receives.
struct TTicker {
  std::vector<std::pair<Int64, UINT_PTR>> Ticks;
  std::function<void(UINT_PTR)> OnTick;
  HWND Wnd;
  TTicker() {
    Wnd = AllocateHWnd([this](TMessage& m) {
      if (m.Msg != WM_TIMER) {
        m.Result = DefWindowProcW(Wnd, m.Msg, m.WParam, m.LParam);
        return;
      }
      Ticks.push_back({TimerClock(), m.WParam});
      if (OnTick) OnTick(m.WParam);
    });
  }
  ~TTicker() { DeallocateHWnd(Wnd); }
  std::vector<Int64> Times() const {
    std::vector<Int64> t;
    for (auto [at, id] : Ticks) t.push_back(at);
    return t;
  }
};

struct TestClock : ::testing::Test {
  void SetUp() override { UseTestClock(true); }
  void TearDown() override { UseTestClock(false); }
};

}  // namespace

TEST_F(TestClock, ATimerFiresAtEachPeriodWhileTheClockMoves) {
  TTicker t;
  ASSERT_EQ(SetTimer(t.Wnd, 1, 500), 1u);
  AdvanceTestClock(499);
  EXPECT_TRUE(t.Ticks.empty());
  AdvanceTestClock(1101);
  EXPECT_EQ(t.Times(), (std::vector<Int64>{500, 1000, 1500}));
  EXPECT_EQ(t.Ticks[0].second, 1u);
  // Starting it again restarts its period from now; killing it stops it.
  AdvanceTestClock(100);
  SetTimer(t.Wnd, 1, 500);
  AdvanceTestClock(500);
  EXPECT_EQ(t.Times().back(), 2200);
  EXPECT_TRUE(KillTimer(t.Wnd, 1));
  EXPECT_FALSE(KillTimer(t.Wnd, 1));
  AdvanceTestClock(5000);
  EXPECT_EQ(t.Ticks.size(), 4u);
}

TEST_F(TestClock, AHandlerThatRestartsWithAnotherIntervalSwitchesAtOnce) {
  // The scheme of the auto-repeating controls: a start interval, then a repeat interval.
  TTicker t;
  bool first = true;
  t.OnTick = [&](UINT_PTR) {
    if (!first) return;
    first = false;
    KillTimer(t.Wnd, 1);
    SetTimer(t.Wnd, 1, 700);
  };
  SetTimer(t.Wnd, 1, 1500);
  AdvanceTestClock(3000);
  EXPECT_EQ(t.Times(), (std::vector<Int64>{1500, 2200, 2900}));
  EXPECT_EQ(TimerClock(), 3000);
}

TEST_F(TestClock, TimersOfSeveralWindowsFireInTheOrderOfTheirDueTimes) {
  TTicker a, b;
  std::vector<std::string> order;
  a.OnTick = [&](UINT_PTR id) { order.push_back("a" + std::to_string(id)); };
  b.OnTick = [&](UINT_PTR id) { order.push_back("b" + std::to_string(id)); };
  SetTimer(a.Wnd, 1, 300);
  SetTimer(b.Wnd, 1, 200);
  SetTimer(a.Wnd, 2, 200);  // due with b's, started later
  AdvanceTestClock(600);
  EXPECT_EQ(order, (std::vector<std::string>{"b1", "a2", "a1", "b1", "a2", "a1", "b1", "a2"}));
}

TEST_F(TestClock, SetTimerFailsForUnknownWindowsAndWhenAskedTo) {
  TTicker t;
  EXPECT_EQ(SetTimer(0, 1, 100), 0u);
  EXPECT_EQ(SetTimer(t.Wnd, 0, 100), 0u);
  SimulateSetTimerFailures(1);
  EXPECT_EQ(SetTimer(t.Wnd, 1, 100), 0u);
  EXPECT_EQ(SetTimer(t.Wnd, 1, 100), 1u);
  // Releasing the window ends its timers.
  HWND gone = AllocateHWnd([](TMessage&) { FAIL() << "a released window got a message"; });
  SetTimer(gone, 3, 10);
  DeallocateHWnd(gone);
  EXPECT_FALSE(IsWindow(gone));
  EXPECT_EQ(SendMessage(gone, WM_TIMER, 3, 0), 0);
  AdvanceTestClock(100);
  EXPECT_EQ(t.Ticks.size(), 1u);
}

TEST_F(TestClock, ExceptionsOfATimerHandlerGoToTheApplication) {
  TForm form;
  auto* box = new controls_helpers::TTextBox(&form);
  box->SetParent(&form);
  std::vector<std::string> errors;
  Application()->OnException = [&](TObject*, const std::exception& e) { errors.push_back(e.what()); };
  THostDriver host(&form);
  box->SetFocus();
  host.Advance(1000);
  EXPECT_EQ(box->Ticks, 2);
  // A failing SetTimer raises from the focus change that asked for it.
  SimulateSetTimerFailures(1);
  auto* other = new controls_helpers::TTextBox(&form);
  other->SetParent(&form);
  EXPECT_THROW(other->SetFocus(), EInvalidOperation);
  // A handler that raises inside a window procedure is handled by the application.
  HWND wnd = AllocateHWnd([](TMessage&) {
    try {
      throw EConvertError("tick failed");
    } catch (...) {
      Application()->HandleException(nullptr);
    }
  });
  SetTimer(wnd, 1, 10);
  AdvanceTestClock(10);
  DeallocateHWnd(wnd);
  EXPECT_EQ(errors, (std::vector<std::string>{"tick failed"}));
  Application()->OnException = nullptr;
}

TEST(RealClock, ProcessMessagesDeliversADueTimerOnceWithoutMakingUpMissedPeriods) {
  ASSERT_FALSE(UsingTestClock());
  EXPECT_THROW(AdvanceTestClock(10), EInvalidOperation);
  TTicker t;
  SetTimer(t.Wnd, 1, 1);
  Sleep(20);
  Application()->ProcessMessages();
  EXPECT_EQ(t.Ticks.size(), 1u);
}

TEST(Beeps, AreRecordedInOrder) {
  ClearBeepLog();
  MessageBeep(0);
  MessageBeep(0xFFFF);
  EXPECT_EQ(BeepLog(), (std::vector<Cardinal>{0, 0xFFFF}));
  ClearBeepLog();
  EXPECT_TRUE(BeepLog().empty());
}
