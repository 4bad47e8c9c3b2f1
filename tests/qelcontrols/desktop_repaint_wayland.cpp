// What the window of a form shows while its self-drawn controls change, on a Wayland
// compositor (sway on its headless backend): after a timer's changes and after a person's
// clicks, the window's pixels (the compositor's picture of the screen) are the form's picture.
#include <gtest/gtest.h>

#include "tests/shared/repaint_controls_helpers.h"
#include "tests/shared/wayland_run_helpers.h"

using namespace plat;
using namespace wayland_helpers;
using namespace repaint_helpers;

namespace {

TEST(DesktopRepaintControls, TheWindowShowsEveryChange) {
  ASSERT_TRUE(Compositor().Started()) << "sway did not start:\n" << Compositor().Log();
  Application()->Initialize();
  TForm* main = nullptr;
  Application()->CreateForm(main);
  TRepaintForm form(main);
  RunWithPerson(main, Title, [&](TWaylandPerson& p, const std::function<void(std::string)>& fail) {
    const TActions actions{[] { return Compositor().Picture(WindowX, WindowY, Width, Height); },
                           [&](int X, int Y) { p.Click(WindowX + X, WindowY + Y); },
                           [&] { p.Point(ScreenWidth - 1, ScreenHeight - 1); },
                           [](const std::function<bool()>& Condition) { return WaitFor(Condition); }};
    form.Act(actions, fail);
  });
  form.ExpectEveryPartChanged();
  delete main;
}

}  // namespace
