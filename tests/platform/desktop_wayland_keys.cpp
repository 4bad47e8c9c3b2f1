// The desktop host on Wayland (sway on its headless backend, tests/shared/wayland_helpers.h):
// the program ends when the compositor goes while a key is held on its window.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/plat_controls.h"
#include "tests/shared/wayland_helpers.h"

using namespace plat;
using namespace wayland_helpers;

namespace {

// The compositor goes while a key is held on the program's window (SDL repeats it): the
// program says why and is gone soon, every time.
TEST(DesktopWaylandKeys, CompositorGoesWhileAKeyIsHeld) {
  for (int trial = 0; trial < 5; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    TSway sway;
    ASSERT_TRUE(sway.Started()) << "sway did not start:\n" << sway.Log();
    TChild program(sway.Environment() + QEL_DESKTOP_PROGRAM + " keys");
    ASSERT_TRUE(WaitFor([&] { return sway.Shows("Program window"); }, 60)) << "no window:\n" << program.Said();
    TWaylandPerson person(UsKeymap, true, sway.SocketPath());
    ASSERT_TRUE(person.Ready());
    // A key pressed while the window is still being placed may reach no window: the person
    // lets go and presses again until the program has it.
    const auto arrived = [&] { return program.Said().find("key down") != std::string::npos; };
    for (int press = 0; press < 12 && !arrived(); ++press) {
      sway.Command("[title=\"Program window\"] focus");
      person.Click(WindowX + 20, WindowY + 20);
      person.Hold(KEY_A, false);
      person.Hold(KEY_A);
      WaitFor(arrived, 5);
    }
    ASSERT_TRUE(arrived()) << "the key never arrived:\n" << program.Said();
    sway.Kill(SIGKILL);
    const auto killed = std::chrono::steady_clock::now();
    const bool ended = WaitFor([&] { return program.Ended(); }, 30);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
    RecordProperty("SecondsToEnd" + std::to_string(trial), std::to_string(seconds));
    ASSERT_TRUE(ended) << "the program still ran " << seconds << " s after the compositor went:\n" << program.Said();
    const int status = program.ExitStatus();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n" << program.Said();
    EXPECT_NE(program.Said().find("The connection to the display was lost: the program ends."), std::string::npos)
        << program.Said();
  }
}

}  // namespace
