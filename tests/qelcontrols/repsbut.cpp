// The auto-repeat button held down through the test driver.
#include <gtest/gtest.h>

#include <vector>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_repsbut.h"

using namespace plat;
using Qel_repsbut::EQELRepSpeedButton;
using Qel_repsbut::TRepSpeedButton;

namespace {

struct ButtonForm {
  TForm form;
  TRepSpeedButton* but;
  std::vector<Int64> fired;  // test-clock times of OnRepeatClick
  Int64 now = 0;
  int clicks = 0;
  ButtonForm() {
    form.SetBounds(0, 0, 200, 100);
    but = new TRepSpeedButton(&form);
    but->SetName("Rep1");
    but->SetParent(&form);
    but->SetBounds(10, 10, 40, 30);
    but->SetCaption("+");
    but->SetOnRepeatClick([this](TObject*) { fired.push_back(now); });
    but->OnClick = [this](TObject*) { ++clicks; };
  }
  // Steps the host clock in 10 ms ticks and moves now first, so a repeat fired during a tick is
  // stamped with the tick's end. A remainder below 10 ms is dropped, so 25 advances only 20.
  void Advance(THostDriver& d, int ms) {
    for (int i = 0; i < ms / 10; ++i) {
      now += 10;
      d.Advance(10);
    }
  }
};

TEST(RepSpeedButton, FiresWhileHeldAndStopsOnRelease) {
  ButtonForm f;
  THostDriver d(&f.form);
  d.MouseMove(20, 20);
  d.MouseDown(mbLeft, 20, 20);
  f.Advance(d, 1000);
  // With the defaults, the first repeat comes 500 ms after the press and then one every 200 ms:
  // 500, 700 and 900 within a second.
  EXPECT_EQ(f.fired, (std::vector<Int64>{500, 700, 900}));
  d.SaveToPng(QEL_TEST_OUT_DIR "/repsbut_held.png");
  // The release counts as one click, and no repeat follows it.
  d.MouseUp(mbLeft, 20, 20);
  EXPECT_EQ(f.clicks, 1);
  f.Advance(d, 1000);
  EXPECT_EQ(f.fired.size(), 3u);
}

// Both presses of a double click are clicks, and a press held afterwards repeats as ever.
TEST(RepSpeedButton, BothPressesOfADoubleClickClick) {
  ButtonForm f;
  int doubles = 0;
  f.but->OnDblClick = [&](TObject*) { ++doubles; };
  THostDriver d(&f.form);
  // The double click fires no repeats. A press held 600 ms afterwards repeats once, at 500 ms, and
  // its release is the third click.
  d.DoubleClick(20, 20);
  EXPECT_EQ(f.clicks, 2);
  EXPECT_EQ(doubles, 1);
  EXPECT_TRUE(f.fired.empty());
  d.MouseDown(mbLeft, 20, 20);
  f.Advance(d, 600);
  EXPECT_EQ(f.fired.size(), 1u);
  d.MouseUp(mbLeft, 20, 20);
  EXPECT_EQ(f.clicks, 3);
}

TEST(RepSpeedButton, LeavingStopsWithoutClick) {
  ButtonForm f;
  THostDriver d(&f.form);
  d.MouseMove(20, 20);
  d.MouseDown(mbLeft, 20, 20);
  f.Advance(d, 600);
  EXPECT_EQ(f.fired.size(), 1u);
  d.MouseMove(150, 80);  // off the button
  f.Advance(d, 1000);
  EXPECT_EQ(f.fired.size(), 1u);
  d.MouseMove(20, 20);  // back on it before the release
  // Repeats stopped when the pointer left, and a release after coming back gives no click.
  d.MouseUp(mbLeft, 20, 20);
  EXPECT_EQ(f.clicks, 0);
  f.Advance(d, 1000);
  EXPECT_EQ(f.fired.size(), 1u);
  d.Click(20, 20);  // a later plain click counts again
  EXPECT_EQ(f.clicks, 1);
  // Left and released outside: the next click from code still fires.
  d.MouseDown(mbLeft, 20, 20);
  d.MouseMove(150, 80);
  d.MouseUp(mbLeft, 150, 80);
  f.but->Click();
  EXPECT_EQ(f.clicks, 2);
}

TEST(RepSpeedButton, RightButtonAndIntervals) {
  ButtonForm f;
  THostDriver d(&f.form);
  d.MouseMove(20, 20);
  // The right button never starts repeating.
  d.MouseDown(mbRight, 20, 20);
  f.Advance(d, 1000);
  EXPECT_TRUE(f.fired.empty());
  d.MouseUp(mbRight, 20, 20);
  // Both intervals have a floor of 10 ms: 5 and -1 both come back as 10.
  f.but->SetRepeatClickInterval(5);
  EXPECT_EQ(f.but->RepeatClickInterval(), 10);
  f.but->SetStartClickInterval(-1);
  EXPECT_EQ(f.but->StartClickInterval(), 10);
  f.but->SetStartClickInterval(100);
  f.but->SetRepeatClickInterval(50);
  // now restarts at 0 so the stamps count from this press: the first at 100, then every 50 ms up
  // to 250.
  f.now = 0;
  d.MouseDown(mbLeft, 20, 20);
  f.Advance(d, 250);
  EXPECT_EQ(f.fired, (std::vector<Int64>{100, 150, 200, 250}));
  d.MouseUp(mbLeft, 20, 20);
}

TEST(RepSpeedButton, NoTimerAvailable) {
  ButtonForm f;
  THostDriver d(&f.form);
  d.MouseMove(20, 20);
  // The next timer request fails, so the press throws an error naming the component as "Rep1".
  SimulateSetTimerFailures(1);
  try {
    d.MouseDown(mbLeft, 20, 20);
    FAIL() << "no exception";
  } catch (const EQELRepSpeedButton& e) {
    EXPECT_STREQ(e.what(), "Component \"Rep1\": no timer available");
  }
  d.MouseUp(mbLeft, 20, 20);
}

}  // namespace
