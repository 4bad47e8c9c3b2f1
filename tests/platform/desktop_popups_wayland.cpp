// Popups that fit, on a Wayland compositor (sway on its headless backend), where they are
// drawn inside the window of the form that opens them: a menu taller than the window scrolls
// (by the keys and by the wheel) so that each row is seen before it is chosen; a combo box's
// list goes above the box where there is no room below, shorter where it fits neither; and
// a list that had to cover its own box leaves no capture behind when it closes.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/plat_controls.h"
#include "tests/shared/watch_helpers.h"
#include "tests/shared/menu_picture_helpers.h"
#include "tests/shared/wayland_run_helpers.h"

using namespace plat;
using namespace wayland_helpers;
using picture_helpers::RowPicture;
using picture_helpers::TRowPicture;
using picture_helpers::Where;

using watch_helpers::TReports;

namespace {

// A 40-row menu in a window of 320 x 200 (where it showed rows 1 to 10 of 40, and the keys
// chose rows never seen): it shows within the window, and scrolls. Down 30 times brings row
// 30 into view, and Return chooses it; the wheel brings the last row into view, and a click
// on it where it shows chooses it.
TEST(DesktopWaylandPopups, TallMenuScrollsInItsWindow) {
  ASSERT_TRUE(Compositor().Started()) << "sway did not start:\n" << Compositor().Log();
  constexpr int W = 320, H = 200, N = 40;
  Application()->Initialize();
  TForm* main = nullptr;
  Application()->CreateForm(main);
  const auto fill = [](TForm* F) {
    F->SetCaption("Tall menu test");
    F->SetBounds(0, 0, W, H);
  };
  const std::vector<uint32_t> plain = HeadlessPicture(fill);
  fill(main);
  auto* menu = new TPopupMenu(main);
  TReports reports;
  for (int i = 1; i <= N; ++i) {
    auto* item = new TMenuItem(main);
    item->SetCaption("Row " + std::to_string(i));
    item->OnClick = [&reports, i](TObject*) { reports.Add("Row " + std::to_string(i)); };
    menu->Items()->Add(item);
  }
  main->SetPopupMenu(menu);
  const TRowPicture first = RowPicture(menu->Items(), menu->Items()->Items(0));
  const TRowPicture row30 = RowPicture(menu->Items(), menu->Items()->Items(29));
  const TRowPicture last = RowPicture(menu->Items(), menu->Items()->Items(N - 1));
  ASSERT_FALSE(row30.Pixels.empty());
  std::atomic<bool> open = false;
  TWatch watch([&] { open = menu->LevelCount() > 0; });

  RunWithPerson(main, "Tall menu test", [&](TWaylandPerson& p, const std::function<void(std::string)>& fail) {
    const auto window = [&] { return Compositor().Picture(WindowX, WindowY, W, H); };
    const auto shows = [&](const TRowPicture& r) { return Where(window(), W, r.Pixels, r.Width).first >= 0; };
    p.Point(ScreenWidth - 1, ScreenHeight - 1);
    if (!WaitShown(plain, W, H)) return fail("the window never showed");
    // (The pointer, which the compositor draws into the pictures, then rests elsewhere.)
    p.Click(WindowX + 20, WindowY + 20, BTN_RIGHT);
    p.Point(ScreenWidth - 1, ScreenHeight - 1);
    if (!WaitFor([&] { return open.load(); })) return fail("the menu did not open");
    if (!WaitFor([&] { return shows(first); })) return fail("the menu's first row never showed");
    if (shows(row30)) fail("row 30 showed before it was scrolled to");
    for (int i = 0; i < 30; ++i) p.Key(KEY_DOWN);
    if (!WaitFor([&] { return shows(row30); })) return fail("row 30, hot, was not scrolled into view");
    p.Key(KEY_ENTER);
    if (!WaitFor([&] { return reports.Has("Row 30"); })) return fail("Return did not choose row 30");
    if (!WaitFor([&] { return !open; })) return fail("the menu stayed open");

    p.Click(WindowX + 20, WindowY + 20, BTN_RIGHT);
    p.Point(ScreenWidth - 1, ScreenHeight - 1);
    if (!WaitFor([&] { return open.load(); })) return fail("the menu did not open again");
    if (!WaitFor([&] { return shows(first); })) return fail("the menu's first row did not show again");
    // The wheel turns over the menu's lower arrow, where the pointer's picture covers no row.
    p.Point(WindowX + 90, WindowY + H - 8);
    // Enough turns for every row and more: the menu stops at its last row.
    for (int turn = 0; turn < N / 3 + 2; ++turn) p.Wheel(1);
    std::pair<int, int> at{-1, -1};
    WaitFor([&] { return (at = Where(window(), W, last.Pixels, last.Width)).first >= 0; });
    if (at.first < 0) return fail("the wheel did not bring the last row into view");
    p.Click(WindowX + at.first + 10, WindowY + at.second + last.Height / 2);
    if (!WaitFor([&] { return reports.Has("Row 40"); })) fail("a click on the last row did not choose it");
  });
  EXPECT_EQ(reports.Items(), (std::vector<std::string>{"Row 30", "Row 40"}));
  delete main;
}

// The bounds of the rectangles meet.
bool Overlap(const TRect& A, const TRect& B) {
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

TComboBox* EightRowCombo(TForm* F, int X, int Y) {
  auto* combo = new TComboBox(F);
  combo->SetParent(F);
  combo->SetStyle(csDropDownList);
  combo->SetBounds(X, Y, 120, 21);
  for (int i = 1; i <= 8; ++i) combo->Items()->Add("Item " + std::to_string(i));
  return combo;
}

// Two combo boxes of eight rows in a small window: the list of the one near the lower edge
// goes above it, where it fits (it was moved up over its box); the other's fits neither
// below nor above and takes the larger room, shorter, and scrolls. Neither covers its box,
// and each chooses the row the person picks.
TEST(DesktopWaylandPopups, ComboListsKeepClearOfTheirBox) {
  ASSERT_TRUE(Compositor().Started()) << "sway did not start:\n" << Compositor().Log();
  constexpr int W = 320, H = 200;
  Application()->Initialize();
  TForm* main = nullptr;
  Application()->CreateForm(main);
  const auto fill = [](TForm* F) {
    F->SetCaption("Combo room test");
    F->SetBounds(0, 0, W, H);
    return std::pair{EightRowCombo(F, 10, 160), EightRowCombo(F, 150, 90)};
  };
  const std::vector<uint32_t> plain = HeadlessPicture(fill);
  const auto boxes = fill(main);
  TComboBox* const low = boxes.first;
  TComboBox* const middle = boxes.second;
  ASSERT_GT(8 * low->ItemHeight() + 2, H - 181) << "the list must not fit below the lower box";
  ASSERT_LE(8 * low->ItemHeight() + 2, 160) << "the list must fit above the lower box";
  ASSERT_GT(8 * middle->ItemHeight() + 2, 90) << "the list must fit neither above nor below the middle box";
  // The lists' and boxes' places as the program has them, read on the main thread.
  std::mutex mutex;
  struct TState {
    bool Dropped[2] = {false, false};
    TRect List[2], Box[2];
    String Text[2];
  } state;
  TWatch watch([&] {
    std::lock_guard<std::mutex> lock(mutex);
    TComboBox* combos[2] = {low, middle};
    for (int i = 0; i < 2; ++i) {
      TComboBox* c = combos[i];
      state.Dropped[i] = c->DroppedDown();
      const TPoint at = c->ClientToScreen({0, 0});
      state.Box[i] = {at.X, at.Y, at.X + c->Width(), at.Y + c->Height()};
      state.List[i] = c->ListWindow() != nullptr ? c->ListWindow()->BoundsRect() : TRect{};
      state.Text[i] = c->Text();
    }
  });
  const auto read = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return state;
  };

  RunWithPerson(main, "Combo room test", [&](TWaylandPerson& p, const std::function<void(std::string)>& fail) {
    p.Point(ScreenWidth - 1, ScreenHeight - 1);
    if (!WaitShown(plain, W, H)) return fail("the window never showed");
    // The lower box: its list above it; its second row chosen where it shows.
    p.Click(WindowX + 10 + 60, WindowY + 170);
    if (!WaitFor([&] { return read().Dropped[0]; })) return fail("the lower box's list did not drop");
    TState s = read();
    if (Overlap(s.List[0], s.Box[0])) fail("the lower box's list covers its box");
    if (s.List[0].Bottom > s.Box[0].Top || s.List[0].Height() != 8 * 16 + 2)
      fail("the lower box's list is not above it, whole");
    // The form stands at (0, 0): a list's place is its place in the window.
    p.Click(WindowX + s.List[0].Left + 30, WindowY + s.List[0].Top + 1 + 16 + 8);
    if (!WaitFor([&] { return read().Text[0] == "Item 2"; })) fail("the lower box's second row was not chosen");
    // The middle box: a shorter list, above (the larger room); Down to the last row, Return.
    p.Click(WindowX + 150 + 60, WindowY + 100);
    if (!WaitFor([&] { return read().Dropped[1]; })) return fail("the middle box's list did not drop");
    s = read();
    if (Overlap(s.List[1], s.Box[1])) fail("the middle box's list covers its box");
    if (s.List[1].Height() > 90 || s.List[1].Height() < 3 * 16)
      fail("the middle box's list does not take the room above");
    for (int i = 0; i < 8; ++i) p.Key(KEY_DOWN);
    p.Key(KEY_ENTER);
    if (!WaitFor([&] { return read().Text[1] == "Item 8"; })) fail("the middle box's last row was not chosen");
  });
  EXPECT_EQ(low->Text(), "Item 2");
  EXPECT_EQ(middle->Text(), "Item 8");
  delete main;
}

// A combo box in a window too small for its list on either side: the list covers the box,
// the click's release lands on the list, and Esc closes it. The mouse is free again: a
// click on a button beside it clicks the button (the box kept the mouse and dropped its list
// again, every time), and hints come back.
TEST(DesktopWaylandPopups, ListOverItsBoxLeavesNoCapture) {
  ASSERT_TRUE(Compositor().Started()) << "sway did not start:\n" << Compositor().Log();
  Application()->Initialize();
  TForm* main = nullptr;
  Application()->CreateForm(main);
  const auto fill = [](TForm* F) {
    F->SetCaption("Tiny combo test");
    F->SetBounds(0, 0, 260, 60);
    auto* button = new TSpeedButton(F);
    button->SetParent(F);
    button->SetBounds(150, 18, 80, 25);
    button->SetCaption("Press");
    return std::pair{EightRowCombo(F, 10, 20), button};
  };
  const std::vector<uint32_t> plain = HeadlessPicture(fill);
  const auto made = fill(main);
  const auto combo = std::get<0>(made);
  const auto button = std::get<1>(made);
  TReports reports;
  button->OnClick = [&](TObject*) { reports.Add("click"); };
  std::atomic<bool> dropped = false;
  std::atomic<int> drops = 0;
  combo->OnDropDown = [&](TObject*) { ++drops; };
  TWatch watch([&] { dropped = combo->DroppedDown(); });

  RunWithPerson(main, "Tiny combo test", [&](TWaylandPerson& p, const std::function<void(std::string)>& fail) {
    p.Point(ScreenWidth - 1, ScreenHeight - 1);
    if (!WaitShown(plain, 260, 60)) return fail("the window never showed");
    for (int round = 1; round <= 2; ++round) {
      p.Click(WindowX + 10 + 120 - 8, WindowY + 30);
      if (!WaitFor([&] { return drops == round && dropped; })) return fail("the list did not drop");
      p.Key(KEY_ESC);
      if (!WaitFor([&] { return !dropped; })) return fail("Esc did not close the list");
      p.Click(WindowX + 190, WindowY + 30);
      if (!WaitFor([&] { return reports.Items().size() == static_cast<size_t>(round); }))
        return fail("round " + std::to_string(round) + ": the click went to the combo box, not to the button");
    }
  });
  EXPECT_EQ(reports.Items(), (std::vector<std::string>{"click", "click"}));
  EXPECT_EQ(drops, 2);
  delete main;
}

}  // namespace
