// Popups on an X server of the test's own, without a window manager and under openbox: a
// menu taller than the screen scrolls (by the keys and by the wheel) so that each row is
// seen before it is chosen, and a modal dialog that the program opens while a menu is open
// closes the menu first and takes the keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/plat_controls.h"
#include "tests/shared/watch_helpers.h"
#include "tests/shared/menu_picture_helpers.h"

#include "tests/shared/desktop_screen_helpers.h"  // last: the X headers' macros

using namespace plat;
using namespace desktop_helpers;
using picture_helpers::RowPicture;
using picture_helpers::TRowPicture;
using picture_helpers::Where;

using watch_helpers::TReports;

namespace {

constexpr int ScreenHeight = 768;  // Xvfb's screen

class DesktopPopups : public DesktopWindowsTest {};

INSTANTIATE_TEST_SUITE_P(, DesktopPopups, ::testing::Values(false, true), ManagerName);

// A form with a popup menu of Rows rows "Row 1", "Row 2"..., each reporting its choice.
TPopupMenu* MenuForm(TForm* F, const std::string& Caption, int Rows, TReports& Reports) {
  F->SetCaption(Caption);
  F->SetBounds(100, 100, 400, 300);
  auto* menu = new TPopupMenu(F);
  for (int i = 1; i <= Rows; ++i) {
    auto* item = new TMenuItem(F);
    item->SetCaption("Row " + std::to_string(i));
    item->OnClick = [&Reports, i](TObject*) { Reports.Add("Row " + std::to_string(i)); };
    menu->Items()->Add(item);
  }
  F->SetPopupMenu(menu);
  return menu;
}

// A 60-row menu, taller than the screen: its window stays on the screen and shows the first
// rows; Down 45 times brings row 45 into view and Return chooses it; the wheel brings the
// last row into view, and a click on it where it shows chooses it.
TEST_P(DesktopPopups, MenuTallerThanTheScreenScrolls) {
  constexpr int N = 60;
  TForm* main = nullptr;
  Application()->CreateForm(main);
  TReports reports;
  TPopupMenu* menu = MenuForm(main, "Tall menu owner", N, reports);
  const TRowPicture first = RowPicture(menu->Items(), menu->Items()->Items(0));
  const TRowPicture row45 = RowPicture(menu->Items(), menu->Items()->Items(44));
  const TRowPicture last = RowPicture(menu->Items(), menu->Items()->Items(N - 1));
  std::atomic<bool> open = false;
  TWatch watch([&] { open = menu->LevelCount() > 0; });

  RunWith("Tall menu owner", [&](TPerson& p, std::vector<std::string>& fail) {
    const Window w = p.Meet("Tall menu owner", fail);
    if (w == 0) return;
    const auto openMenu = [&]() -> Window {
      p.Click(w, 50, 50, 3);
      if (!WaitUntil([&] { return open && p.Popups().size() == 1; })) return 0;
      return p.Popups().front();
    };
    const auto shows = [&](Window m, const TRowPicture& r) {
      const TPerson::TPlace place = p.Place(m);
      return Where(p.Pixels(m, place.Width, place.Height), place.Width, r.Pixels, r.Width);
    };
    Window m = openMenu();
    if (m == 0) return fail.push_back("the menu did not open");
    const TPerson::TPlace place = p.Place(m);
    if (place.Y < 0 || place.Y + place.Height > ScreenHeight) fail.push_back("the menu is not within the screen");
    if (!WaitUntil([&] { return shows(m, first).first >= 0; })) fail.push_back("the first row never showed");
    if (shows(m, row45).first >= 0) fail.push_back("row 45 showed before it was scrolled to");
    for (int i = 0; i < 45; ++i) p.Key(XK_Down);
    if (!WaitUntil([&] { return shows(m, row45).first >= 0; }))
      return fail.push_back("row 45 was not scrolled into view");
    p.Key(XK_Return);
    if (!WaitUntil([&] { return reports.Has("Row 45"); })) return fail.push_back("Return did not choose row 45");
    if (!WaitUntil([&] { return !open && p.Popups().empty(); })) return fail.push_back("the menu stayed open");

    m = openMenu();
    if (m == 0) return fail.push_back("the menu did not open again");
    p.Point(m, 20, p.Place(m).Height - 5);
    // Enough turns for every row and more (button 5: the wheel towards the person).
    for (int turn = 0; turn < N / 3 + 2; ++turn) {
      p.Button(5, true);
      p.Button(5, false);
    }
    std::pair<int, int> at{-1, -1};
    if (!WaitUntil([&] { return (at = shows(m, last)).first >= 0; }))
      return fail.push_back("the wheel did not bring the last row into view");
    p.Click(m, at.first + 10, at.second + last.Height / 2);
    if (!WaitUntil([&] { return reports.Has("Row 60"); })) fail.push_back("a click on the last row did not choose it");
  });
  EXPECT_EQ(reports.Items(), (std::vector<std::string>{"Row 45", "Row 60"}));
  delete main;
}

// The program opens a message box while a popup menu is open (a timer's work, say): the menu
// closes first, and the keys go to the message box (without a window manager the box lay
// under the menu, which kept the keys: Return did nothing).
TEST_P(DesktopPopups, DialogOpenedOverAMenuClosesIt) {
  TForm* main = nullptr;
  Application()->CreateForm(main);
  TReports reports;
  TPopupMenu* menu = MenuForm(main, "Menu owner", 3, reports);
  std::atomic<bool> open = false, wanted = false, asked = false;
  std::atomic<int> answer = -1;
  TWatch watch([&] {
    open = menu->LevelCount() > 0;
    if (!wanted || asked || !open) return;
    asked = true;
    answer = MessageDlg("Go on?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo});
  });

  RunWith("Menu owner", [&](TPerson& p, std::vector<std::string>& fail) {
    const Window w = p.Meet("Menu owner", fail);
    if (w == 0) return;
    p.Click(w, 50, 50, 3);
    if (!WaitUntil([&] { return open && !p.Popups().empty(); })) return fail.push_back("the menu did not open");
    wanted = true;
    const Window d = p.WaitFor("Confirm");
    if (d == 0) return fail.push_back("the message box never showed");
    // (The menu's Popup returns once the box is answered: the loop that ran it is below.)
    if (!WaitUntil([&] { return p.Popups().empty(); })) fail.push_back("the menu stayed open over the box");
    if (!p.WaitForKeyboard(d)) fail.push_back("the message box did not get the keyboard");
    p.Key(XK_Return);
    if (!WaitUntil([&] { return answer == mrYes; })) fail.push_back("Return did not answer the message box");
  });
  EXPECT_EQ(answer, mrYes);
  EXPECT_TRUE(reports.Items().empty()) << "a row of the menu was chosen";
  delete main;
}

}  // namespace
