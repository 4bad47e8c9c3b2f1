// A program whose X server goes while a key is held on its window (the server repeats it):
// the program says why and is gone soon, every time. Each trial starts the small program of
// tests/platform/programs/desktop_program.cpp on an X server of its own, holds a key through
// a connection of the test's that stays open until the server is gone, and ends the server.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shared/desktop_program_helpers.h"  // last: the X headers' macros

using namespace desktop_helpers;

namespace {

// The connections that hold keys: once their server is gone, any call on them would end
// this process, so they are kept, untouched, to its end.
std::vector<Display*>& Holders() {
  static std::vector<Display*> holders;
  return holders;
}

TEST(DesktopEnding, LostServerWhileAKeyIsHeld) {
  for (int trial = 0; trial < 5; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    TXvfb server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    TProgram program("keys", server.Display());
    {
      TPerson p(server.Display());
      ASSERT_TRUE(p.Connected());
      const Window w = p.WaitFor("Program window");
      ASSERT_NE(w, 0u) << program.Output();
      ASSERT_TRUE(p.WaitForKeyboard(w)) << "the window never got the keyboard";
    }
    Display* holder = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(holder, nullptr);
    Holders().push_back(holder);
    XTestFakeKeyEvent(holder, XKeysymToKeycode(holder, XK_a), True, 0);
    XSync(holder, False);
    ASSERT_TRUE(WaitUntil([&] { return program.Output().find("key down") != std::string::npos; }))
        << "the key never arrived: " << program.Output();
    server.Stop();
    const auto stopped = Clock::now();
    const bool ended = program.Ended(Patience);
    const double seconds = std::chrono::duration<double>(Clock::now() - stopped).count();
    RecordProperty("SecondsToEnd" + std::to_string(trial), std::to_string(seconds));
    ASSERT_TRUE(ended) << "the program still ran " << seconds << " s after its server went:\n" << program.Output();
    EXPECT_EQ(program.ExitCode(), 1) << program.Output();
    EXPECT_NE(program.Output().find("The connection to the display was lost: the program ends."), std::string::npos)
        << program.Output();
  }
}

}  // namespace
