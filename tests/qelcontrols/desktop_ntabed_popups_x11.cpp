// The table editor's menu of the right button, which opens on the press, on an X server of
// the test's own, without a window manager and under openbox. Near the screen's lower right
// corner the menu moves to stay on the screen and lands under the pointer: the press's
// release there runs nothing, and a release after the pointer moved onto a row runs that row.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_ntabed.h"

#include "tests/shared/ntabed_menu_helpers.h"
#include "tests/shared/desktop_screen_helpers.h"  // last: the X headers' macros

using namespace plat;
using namespace desktop_helpers;
using namespace ntabed_menu_helpers;
using Qel_ntabed::TNTabEd;

namespace {

constexpr int ScreenWidth = 1024, ScreenHeight = 768;  // Xvfb's screen

class DesktopTableMenu : public DesktopWindowsTest {};

INSTANTIATE_TEST_SUITE_P(, DesktopTableMenu, ::testing::Values(false, true), ManagerName);

// Right-clicks on cells of a window in the screen's lower right corner, where the menu
// (opened at the press, 10 pixels right of and 20 above it) moves to the corner and lies
// under the pointer, the first one on its row "Clear": it stays open, and no cell changes.
// Then a press, a move onto "Select All" and the release there select all cells.
TEST_P(DesktopTableMenu, ReleaseOfTheOpeningPressChoosesNothing) {
  TForm* main = nullptr;
  Application()->CreateForm(main);
  TNTabEd* ed = FillTable(main, ScreenWidth - Width, ScreenHeight - Height);
  const std::vector<double> before = Values(ed);
  TPopupMenu* menu = ed->DataPopupMenu();
  TBitmap picture;
  menu->Items()->PaintItems(&picture);
  const int menuLeft = ScreenWidth - picture.Width(), menuTop = ScreenHeight - picture.Height();
  const int clearY = menuTop + RowMiddle(menu, "Clear"), selectAllY = menuTop + RowMiddle(menu, "Select All");
  std::atomic<int> opened = 0;
  std::atomic<bool> open = false;
  ed->OnBeforePopup = [&](TObject*, TPopupMenu*) { ++opened; };
  TWatch watch([&] { open = menu->LevelCount() > 0; });

  RunWith("Table menu test", [&](TPerson& p, std::vector<std::string>& fail) {
    const Window w = p.Meet("Table menu test", fail);
    if (w == 0) return;
    const TPerson::TPlace place = p.Place(w);
    // In the window's coordinates.
    const TPoint presses[] = {{650, clearY - place.Y}, {650, 480}, {600, 300}, {680, 470 - (Managed() ? 20 : 0)}};
    for (TPoint at : presses)
      if (place.X + at.X + 10 + picture.Width() <= ScreenWidth ||
          place.Y + at.Y - 20 + picture.Height() <= ScreenHeight)
        return fail.push_back("the menu would not move at (" + std::to_string(at.X) + ", " + std::to_string(at.Y) +
                              ")");
    for (TPoint at : presses) {
      const int was = opened;
      const std::string where = "(" + std::to_string(at.X) + ", " + std::to_string(at.Y) + ")";
      p.Click(w, at.X, at.Y, 3);
      if (!WaitUntil([&] { return opened > was; })) return fail.push_back("no menu opened at " + where);
      if (!WaitUntil([&] { return open.load(); })) return fail.push_back("the menu at " + where + " did not stay open");
      p.Key(XK_Escape);
      if (!WaitUntil([&] { return !open; })) return fail.push_back("Esc did not close the menu at " + where);
    }
    const int was = opened;
    p.Point(w, presses[0].X, presses[0].Y);
    p.Button(3, true);
    if (!WaitUntil([&] { return opened > was && open; })) return fail.push_back("the menu did not open on the press");
    p.Point(w, menuLeft + 40 - place.X, selectAllY - place.Y);
    p.Button(3, false);
    if (!WaitUntil([&] { return !open; })) fail.push_back("the release on Select All did not choose it");
  });
  ExpectAllSelectedNoneChanged(ed, before);
  delete main;
}

}  // namespace
