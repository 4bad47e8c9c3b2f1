// How a program of a user's ends with the desktop host: it returns from main with the forms
// still owned by the application, meets a display that does not open, loses the display
// while it runs, or asks the person before its main loop. Each case runs the small program
// tests/platform/programs/desktop_program.cpp (built with the test's sanitizers) as a
// process of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shared/desktop_program_helpers.h"  // last: the X headers' macros

using namespace desktop_helpers;

namespace {

// A display number where no server listens.
std::string DeadDisplay() {
  for (int n = 99;; ++n)
    if (access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) != 0 &&
        access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) != 0)
      return ":" + std::to_string(n);
}

// The forms the program leaves to the application are freed at exit, without a fault of
// the sanitizers: after a run on the screen, and without a display.
TEST(DesktopExit, FormsOwnedByTheApplicationAreFreedAtExit) {
  ASSERT_FALSE(Server().Display().empty()) << "Xvfb did not start";
  for (const std::string& display : {Server().Display(), std::string()}) {
    TProgram program("exit", display);
    ASSERT_TRUE(program.Ended(60)) << "display '" << display << "'";
    EXPECT_EQ(program.ExitCode(), 0) << program.Output();
    EXPECT_EQ(program.Output().find("Sanitizer"), std::string::npos) << program.Output();
    if (!display.empty()) {
      EXPECT_NE(program.Output().find("closed"), std::string::npos) << program.Output();
    }
  }
}

// A display that is named but does not open: Run raises at once, nothing runs off screen.
TEST(DesktopExit, DisplayThatDoesNotOpenRaises) {
  TProgram program("run", DeadDisplay());
  ASSERT_TRUE(program.Ended(Patience)) << "the program kept running without a display";
  EXPECT_EQ(program.ExitCode(), 3) << program.Output();
  EXPECT_NE(program.Output().find("no display available"), std::string::npos) << program.Output();
}

// The X server goes away under a running program (a session that ends): the program ends,
// failing, and says why. The server is one of this test's own.
TEST(DesktopExit, LostServerEndsTheProgram) {
  TXvfb server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  TProgram program("run", server.Display());
  {
    TPerson p(server.Display());
    ASSERT_TRUE(p.Connected());
    ASSERT_NE(p.WaitFor("Program window"), 0u) << program.Output();
  }  // the person leaves before the server goes
  server.Stop();
  ASSERT_TRUE(program.Ended(Patience)) << "the program outlived its display";
  EXPECT_NE(program.ExitCode(), 0);
  EXPECT_NE(program.Output().find("connection to the display was lost"), std::string::npos) << program.Output();
}

// A library of the program's meets the X server gone first and ends the program through
// exit, without a word of the host's: the host says why on the way out, and the status is 1.
TEST(DesktopExit, ExitAfterTheServerWentSaysWhy) {
  TXvfb server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  char folder[] = "/tmp/qel-quit-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string gone = std::string(folder) + "/gone";
  setenv("QEL_QUIT_AFTER", gone.c_str(), 1);
  TProgram program("quit", server.Display());
  unsetenv("QEL_QUIT_AFTER");
  const bool waiting = WaitUntil([&] { return program.Output().find("waiting") != std::string::npos; });
  server.Stop();
  std::ofstream(gone).put('\n');
  const bool ended = program.Ended(Patience);
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(waiting) << "the window never painted:\n" << program.Output();
  ASSERT_TRUE(ended) << "the program did not end";
  EXPECT_EQ(program.ExitCode(), 1) << program.Output();
  EXPECT_NE(program.Output().find("The connection to the display was lost: the program ends."), std::string::npos)
      << program.Output();
}

// Another client destroys the program's window: the program ends as well.
TEST(DesktopExit, WindowDestroyedByAnotherClientEndsTheProgram) {
  ASSERT_FALSE(Server().Display().empty()) << "Xvfb did not start";
  TProgram program("run", Server().Display());
  TPerson p;
  const Window w = p.WaitFor("Program window");
  ASSERT_NE(w, 0u) << program.Output();
  p.Destroy(w);
  ASSERT_TRUE(program.Ended(Patience)) << "the program outlived its window";
  EXPECT_NE(program.ExitCode(), 0);
  EXPECT_NE(program.Output().find("destroyed by another program"), std::string::npos) << program.Output();
}

// Before Run, a message box and a modal form wait for the person on the screen: the message
// box centred on the screen (there is no window to centre it over), the form where the
// program put it.
TEST(DesktopExit, MessageBoxAndModalFormBeforeRun) {
  ASSERT_FALSE(Server().Display().empty()) << "Xvfb did not start";
  TProgram program("message", Server().Display());
  TPerson p;
  const Window box = p.WaitFor("Information");
  ASSERT_NE(box, 0u) << "no message box; the program said: " << program.Output();
  const TPerson::TPlace b = p.Place(box);
  EXPECT_NEAR(b.MidX(), 512, 2);
  EXPECT_NEAR(b.MidY(), 384, 2);
  ASSERT_TRUE(p.WaitForKeyboard(box)) << "the message box never got the keyboard";
  p.Key(XK_Return);
  const Window form = p.WaitFor("Modal before the loop");
  ASSERT_NE(form, 0u) << "no modal form; the program said: " << program.Output();
  const TPerson::TPlace f = p.Place(form);
  EXPECT_EQ(f.X, 100);
  EXPECT_EQ(f.Y, 100);
  p.Click(form, 90, 50);
  ASSERT_TRUE(program.Ended(Patience));
  EXPECT_EQ(program.ExitCode(), 0) << program.Output();
  EXPECT_NE(program.Output().find("replies 1 1"), std::string::npos) << program.Output();
}

}  // namespace
