// The loop of a Wayland test of the desktop host: the program's forms live on the main
// thread, which runs the application's loop, while a person acts through the compositor's
// virtual pointer and keyboard on a thread of its own and waits for what the program shows.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/plat_controls.h"
#include "tests/shared/watch_helpers.h"
#include "tests/shared/wayland_helpers.h"

namespace wayland_helpers {

// The compositor of the tests of one program; the program's Wayland clients use it.
inline TSway& Compositor() {
  static TSway sway;
  [[maybe_unused]] static const bool used = [] {
    if (sway.Started()) sway.Use();
    KeepGraphicsLibrariesLoaded();
    return true;
  }();
  return sway;
}

using watch_helpers::TWatch;

// Waits until the compositor's place of windows shows Expected, the headless picture of a
// form of Width x Height: its window is drawn (and configured: SDL reports the window at
// (0, 0) of the screen then, a move for a form placed elsewhere, which closes its popups).
// The pointer must rest elsewhere, since the compositor draws it into the picture.
inline bool WaitShown(const std::vector<uint32_t>& Expected, int Width, int Height) {
  return WaitFor([&] { return Mismatches(Compositor().Picture(WindowX, WindowY, Width, Height), Expected) == 0; });
}

// Runs the application's loop while Person acts on a thread of its own; whatever goes wrong,
// the person's closing of Title ends the loop (once the person gave up, the loop closes
// Dialog, when it shows, and the main form). Failures of the person are added to the test.
inline void RunWithPerson(plat::TForm* Main, const std::string& Title,
                          const std::function<void(TWaylandPerson&, const std::function<void(std::string)>&)>& Person,
                          plat::TForm* Dialog = nullptr) {
  std::atomic<bool> givenUp = false;
  TWatch watch([&] {
    if (!givenUp) return;
    if (Dialog != nullptr && Dialog->Visible())
      Dialog->SetModalResult(plat::mrCancel);
    else
      Main->Close();
  });
  std::vector<std::string> failures;
  std::thread person([&] {
    const std::function<void(std::string)> fail = [&](const std::string& what) { failures.push_back(what); };
    {
      TWaylandPerson p;
      if (!p.Ready())
        fail("no virtual pointer and keyboard on the compositor");
      else
        Person(p, fail);
    }
    Compositor().Command("[title=\"" + Title + "\"] kill");
    if (!WaitFor([&] { return !Compositor().Shows(Title); })) {
      fail("the window did not close");
      givenUp = true;
    }
  });
  try {
    plat::Application()->Run();
  } catch (const plat::Exception& e) {
    ADD_FAILURE() << "Run raised: " << e.what();
  }
  person.join();
  for (const std::string& f : failures) ADD_FAILURE() << f;
}

}  // namespace wayland_helpers
