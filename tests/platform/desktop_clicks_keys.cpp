// Clicks and menu keys on the screen (Xvfb, through the X test extension): four quick
// clicks on a speed button are four clicks and two double clicks; the context-menu key and
// Shift+F10 open a control's menu, whose submenu Right and Enter open and Left closes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_controls.h"

#include "tests/shared/desktop_helpers.h"  // last: the X headers' macros

using namespace plat;
using namespace desktop_helpers;

namespace {

class DesktopClicksKeys : public DesktopTest {
 protected:
  // Two clicks make a double click when the loop reads them within this many milliseconds;
  // a busy machine may hold the loop back far longer than a person's half second.
  static void SetUpTestSuite() {
    DesktopTest::SetUpTestSuite();
    setenv("SDL_MOUSE_DOUBLE_CLICK_TIME", "20000", 1);
  }
};

// Closes the window as its close button does, and makes sure it went.
void CloseWindow(TPerson& P, Window W, const std::string& Title, std::vector<std::string>& Failures) {
  P.Close(W);
  if (!WaitUntil([&] { return P.Find(Title) == 0; })) {
    Failures.push_back("the close button did not close the window");
    P.Key(XK_Escape);
    if (Window x = P.Find(Title)) P.Close(x);
  }
}

TEST_F(DesktopClicksKeys, FourQuickClicksOnASpeedButtonAreFourClicks) {
  TForm* main = nullptr;
  Application()->CreateForm(main);
  main->SetCaption("Four clicks");
  main->SetBounds(40, 40, 200, 100);
  auto* button = new TSpeedButton(main);
  button->SetParent(main);
  button->SetBounds(20, 20, 80, 30);
  button->SetCaption("Press");
  std::vector<std::string> log;
  std::atomic<int> clicks{0};
  button->OnClick = [&](TObject*) {
    log.push_back("click");
    ++clicks;
  };
  button->OnDblClick = [&](TObject*) { log.push_back("dblclick"); };
  std::vector<std::string> failures;
  std::thread person([&] {
    TPerson p;
    const Window w = p.Meet("Four clicks", failures);
    if (w == 0) return;
    // The form shows what it painted once its picture is on the screen.
    WaitUntil([&] { return p.Pixel(w, 5, 5) == static_cast<uint32_t>(ColorToRGB(clBtnFace)); });
    // Each click reaches the button before the next.
    for (int i = 1; i <= 4; ++i) {
      p.Click(w, 60, 35);
      if (!WaitUntil([&] { return clicks >= i; })) failures.push_back("click " + std::to_string(i) + " never arrived");
    }
    CloseWindow(p, w, "Four clicks", failures);
  });
  Application()->Run();
  person.join();
  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_EQ(log, (std::vector<std::string>{"click", "dblclick", "click", "click", "dblclick", "click"}));
  delete main;
}

TEST_F(DesktopClicksKeys, MenuKeysOpenTheMenuAndItsSubmenu) {
  TForm* main = nullptr;
  Application()->CreateForm(main);
  main->SetCaption("Menu keys");
  main->SetBounds(60, 60, 300, 160);
  auto* edit = new TEdit(main);
  edit->SetParent(main);
  edit->SetBounds(20, 20, 120, 21);
  auto* menu = new TPopupMenu(main);
  std::vector<std::string> picked;
  auto add = [&](TMenuItem* parent, const char* caption) {
    auto* item = new TMenuItem(main);
    item->SetCaption(caption);
    item->OnClick = [&picked, caption](TObject*) { picked.push_back(caption); };
    parent->Add(item);
    return item;
  };
  add(menu->Items(), "First");
  TMenuItem* more = add(menu->Items(), "More");
  add(more, "X");
  add(more, "Y");
  edit->SetPopupMenu(menu);
  std::vector<std::string> failures;
  std::thread person([&] {
    TPerson p;
    auto fail = [&](const std::string& what) { failures.push_back(what); };
    const Window w = p.Meet("Menu keys", failures);
    if (w == 0) return;
    if (!p.WaitForKeyboard(w)) fail("the window never got the keyboard");
    p.Click(w, 60, 30);  // the edit takes the focus
    auto levels = [&](size_t n) { return WaitUntil([&] { return p.Popups().size() == n; }); };
    // The context-menu key opens the edit's menu at the edit; Down, Down, Right open the
    // submenu, Left closes it, Esc closes the menu.
    p.Key(XK_Menu);
    if (!levels(1)) {
      fail("the context-menu key opened no menu");
    } else {
      const auto [mx, my] = p.ToScreen(p.Popups().front(), 0, 0);
      const auto [ex, ey] = p.ToScreen(w, 20, 20);
      if (std::abs(mx - ex) > 2 || std::abs(my - ey) > 2) fail("the menu did not open at the edit");
      p.Key(XK_Down);
      p.Key(XK_Down);
      p.Key(XK_Right);
      if (!levels(2)) fail("Right did not open the submenu");
      p.Key(XK_Left);
      if (!levels(1)) fail("Left did not close the submenu");
      p.Key(XK_Escape);
      if (!levels(0)) fail("Esc did not close the menu");
    }
    // Shift+F10 opens it again; Enter opens the submenu, Down and Enter choose its Y.
    p.KeyWith(XK_Shift_L, XK_F10);
    if (!levels(1)) {
      fail("Shift+F10 opened no menu");
    } else {
      p.Key(XK_Down);
      p.Key(XK_Down);
      p.Key(XK_Return);
      if (!levels(2)) fail("Enter did not open the submenu");
      p.Key(XK_Down);
      p.Key(XK_Return);
      if (!levels(0)) fail("the menu stayed after the choice");
    }
    CloseWindow(p, w, "Menu keys", failures);
  });
  Application()->Run();
  person.join();
  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_EQ(picked, std::vector<std::string>{"Y"});
  delete main;
}

}  // namespace
