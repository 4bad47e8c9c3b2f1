// What the window of a form shows while its self-drawn controls change, on an X server of the
// test's own, without a window manager and under openbox: after a timer's changes and after
// a person's clicks, the window's pixels (read back from the server) are the form's picture.
#include <gtest/gtest.h>

#include "tests/shared/repaint_controls_helpers.h"
#include "tests/shared/desktop_screen_helpers.h"  // last: the X headers' macros

using namespace plat;
using namespace desktop_helpers;
using namespace repaint_helpers;

namespace {

class DesktopRepaintControls : public DesktopWindowsTest {};

INSTANTIATE_TEST_SUITE_P(, DesktopRepaintControls, ::testing::Values(false, true), ManagerName);

TEST_P(DesktopRepaintControls, TheWindowShowsEveryChange) {
  TForm* main = nullptr;
  Application()->CreateForm(main);
  TRepaintForm form(main);
  RunWith(Title, [&](TPerson& p, std::vector<std::string>& failures) {
    const Window w = p.Meet(Title, failures);
    if (w == 0) return;
    const TActions actions{[&] { return p.Pixels(w, Width, Height); }, [&](int X, int Y) { p.Click(w, X, Y); },
                           [&] { p.Point(w, Width + 50, Height + 50); },
                           [](const std::function<bool()>& Condition) { return WaitUntil(Condition); }};
    form.Act(actions, [&](const std::string& What) { failures.push_back(What); });
  });
  form.ExpectEveryPartChanged();
  delete main;
}

}  // namespace
