// The table editor's menu of the right button, which opens on the press, in a window of a
// Wayland compositor (sway on its headless backend). Where the menu must move to stay inside
// the window it lands under the pointer: the press's release there runs nothing, and a
// release after the pointer moved onto a row runs that row.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_ntabed.h"
#include "tests/shared/ntabed_menu_helpers.h"
#include "tests/shared/wayland_run_helpers.h"

using namespace plat;
using namespace wayland_helpers;
using namespace ntabed_menu_helpers;
using Qel_ntabed::TNTabEd;

namespace {

// The table at the window system's origin, where the tests place their forms.
TNTabEd* FillAtOrigin(TForm* F) { return FillTable(F, 0, 0); }

// Right-clicks on cells near the lower right corner, where the menu (opened at the press,
// 10 pixels right of and 20 above it) moves inside the window and lies under the pointer:
// it stays open, and no cell changes. (The clicks of a person who lost a table this way.)
// Then a press, a move onto "Select All" and the release there select all cells.
TEST(DesktopTableMenu, ReleaseOfTheOpeningPressChoosesNothing) {
  ASSERT_TRUE(Compositor().Started()) << "sway did not start:\n" << Compositor().Log();
  Application()->Initialize();
  TForm* main = nullptr;
  Application()->CreateForm(main);
  const std::vector<uint32_t> plain = HeadlessPicture(FillAtOrigin);
  TNTabEd* ed = FillAtOrigin(main);
  const std::vector<double> before = Values(ed);
  TPopupMenu* menu = ed->DataPopupMenu();
  TBitmap picture;
  menu->Items()->PaintItems(&picture);
  std::atomic<int> opened = 0;
  std::atomic<bool> open = false;
  ed->OnBeforePopup = [&](TObject*, TPopupMenu*) { ++opened; };
  TWatch watch([&] { open = menu->LevelCount() > 0; });
  // The menu of these presses moves inside the window, to its lower right corner; the first
  // press is on its row "Clear".
  const int menuLeft = Width - picture.Width(), menuTop = Height - picture.Height();
  const TPoint Presses[] = {{650, menuTop + RowMiddle(menu, "Clear")}, {650, 480}, {600, 300}, {680, 470}};
  for (TPoint p : Presses) {
    ASSERT_GT(p.X + 10 + picture.Width(), Width);
    ASSERT_GT(p.Y - 20 + picture.Height(), Height);
  }
  const int selectAllY = menuTop + RowMiddle(menu, "Select All");
  ASSERT_GT(std::abs(selectAllY - Presses[0].Y), 12) << "the press must not be on Select All already";

  RunWithPerson(main, "Table menu test", [&](TWaylandPerson& p, const std::function<void(std::string)>& fail) {
    p.Point(ScreenWidth - 1, ScreenHeight - 1);
    if (!WaitShown(plain, Width, Height)) return fail("the window never showed");
    for (TPoint at : Presses) {
      const int was = opened;
      const std::string where = "(" + std::to_string(at.X) + ", " + std::to_string(at.Y) + ")";
      p.Click(WindowX + at.X, WindowY + at.Y, BTN_RIGHT);
      if (!WaitFor([&] { return opened > was; })) return fail("no menu opened at " + where);
      if (!WaitFor([&] { return open.load(); })) return fail("the menu opened at " + where + " did not stay open");
      p.Key(KEY_ESC);
      if (!WaitFor([&] { return !open; })) return fail("Esc did not close the menu at " + where);
    }
    const int was = opened;
    p.Point(WindowX + Presses[0].X, WindowY + Presses[0].Y);
    p.Button(BTN_RIGHT, true);
    if (!WaitFor([&] { return opened > was && open; })) return fail("the menu did not open on the press");
    p.Point(WindowX + menuLeft + 40, WindowY + selectAllY);
    p.Button(BTN_RIGHT, false);
    if (!WaitFor([&] { return !open; })) fail("the release on Select All did not choose it");
  });
  ExpectAllSelectedNoneChanged(ed, before);
  delete main;
}

}  // namespace
