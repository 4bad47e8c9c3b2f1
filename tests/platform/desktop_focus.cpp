// Keys follow the active window, on an X server of the test's own without and with a window
// manager (openbox): each form keeps its own focused control and gets it back whenever its
// window takes the keyboard. A second window shown from the first takes the keys without a
// click (its first control has the focus), the person switches back and forth (Alt+Tab and
// a click on the title under openbox; the keyboard given as a window manager gives it
// without one), and when the second window closes the first has its control back. The
// person acts from a second thread through the X test extension and waits for each
// letter's effect.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_controls.h"
#include "platform/plat_controls/internal/surface.h"

#include "tests/shared/desktop_screen_helpers.h"  // last: the X headers' macros

using namespace plat;
using namespace desktop_helpers;

using watch_helpers::ShowTwoWindows;
using watch_helpers::TTexts;
using watch_helpers::TTwoWindows;

namespace {

class DesktopFocus : public DesktopWindowsTest {};

INSTANTIATE_TEST_SUITE_P(, DesktopFocus, ::testing::Values(false, true), ManagerName);

TEST_P(DesktopFocus, KeysFollowTheActiveWindow) {
  TTexts texts;
  TTwoWindows windows;
  ShowTwoWindows(windows, texts);
  TForm* first = windows.First;
  const std::vector<TEdit*>&a = windows.A, &b = windows.B;

  std::vector<std::string> failures;
  std::thread person([&] {
    TPerson p;
    const auto fail = [&](const std::string& What) { failures.push_back(What); };
    const Window w1 = p.Meet("First window", failures);
    if (w1 == 0) return;
    if (!p.WaitForKeyboard(w1)) fail("the first window never got the keyboard");
    // Types Letter and waits until Edit shows Expected.
    const auto type = [&](KeySym Letter, const std::string& Edit, const std::string& Expected,
                          const std::string& When) {
      p.Key(Letter);
      if (!WaitUntil([&] { return texts.Get(Edit) == Expected; }))
        fail(When + ": " + Edit + " holds \"" + texts.Get(Edit) + "\", not \"" + Expected + "\"");
    };
    // A window manager may hand a click on after keys sent later: the person types once the
    // click has put the focus into the edit.
    p.Click(w1, 30, 60);
    if (!WaitUntil([&] { return texts.Get("entered") == "a2"; })) fail("the click did not focus the second edit");
    type(XK_a, "a2", "a", "after a click into the first window's second edit");
    p.Key(XK_F2);
    const Window w2 = p.WaitFor("Second window");
    if (w2 == 0) return fail("the second window never showed");
    if (!p.WaitForKeyboard(w2)) fail("the second window never got the keyboard");
    type(XK_b, "b1", "b", "in the second window, shown without a click");
    // Alt+Tab as a person presses it, once openbox holds the second window active (its next
    // window is then the first): Alt stays down until openbox shows its list of windows. A
    // release that passes before openbox has taken the keyboard leaves it cycling, so while
    // the list stays, the person lets go of Alt again.
    const auto altTab = [&] {
      if (!WaitUntil([&] { return p.Active() == w2; })) fail("openbox never held the second window active");
      const std::vector<Window> before = p.ForeignPopups();
      const auto listed = [&] { return p.ForeignPopups().size() > before.size(); };
      p.HoldKey(XK_Alt_L, true);
      p.Key(XK_Tab);
      if (!WaitUntil(listed)) fail("openbox showed no list of windows");
      p.HoldKey(XK_Alt_L, false);
      for (int again = 0; again < 3 && !WaitUntil([&] { return !listed(); }, Patience / 3); ++again) p.Key(XK_Alt_L);
    };
    if (Managed())
      altTab();
    else
      p.GiveFocus(w1);
    if (!p.WaitForKeyboard(w1)) fail("Alt+Tab did not give the first window the keyboard");
    type(XK_c, "a2", "ac", "back in the first window");
    if (Managed())
      p.Click(w2, 100, -8);  // on the title, above the window's top edge
    else
      p.GiveFocus(w2);
    if (!p.WaitForKeyboard(w2)) fail("a click on its title did not give the second window the keyboard");
    type(XK_d, "b1", "bd", "back in the second window");
    p.Close(w2);
    if (!WaitUntil([&] { return p.Find("Second window") == 0; })) fail("the second window did not close");
    if (!p.WaitForKeyboard(w1)) fail("the first window did not get the keyboard back");
    type(XK_e, "a2", "ace", "after the second window closed");
    p.Close(w1);
    if (!WaitUntil([&] { return p.Find("First window") == 0; })) fail("the first window did not close");
  });
  Application()->Run();
  person.join();
  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_EQ(a[0]->Text(), "");
  EXPECT_EQ(a[1]->Text(), "ace");
  EXPECT_EQ(b[0]->Text(), "bd");
  EXPECT_EQ(b[1]->Text(), "");
  delete first;
}

}  // namespace
