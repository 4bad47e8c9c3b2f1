// "--show" for the examples that paint a form: the form, as the PNG shows it, opens in a
// window of the screen, and the example returns when the person closes it.
#pragma once

#include <cstdio>
#include <cstring>

#include "platform/plat_controls.h"

// True when the command line holds --show.
inline bool ShowWanted(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--show") == 0) return true;
  return false;
}

// With --show, runs the application's main form (titled Title) until the person closes
// it. Returns the program's exit code: 1 when no window could open. The application frees
// its forms when the program ends.
inline int ShowMainForm(int argc, char** argv, const char* Title) {
  using namespace plat;
  int code = 0;
  if (ShowWanted(argc, argv)) {
    // The person answers now: no stand-ins, and the real clock drives the timers.
    Application()->OnShowModal = nullptr;
    Application()->OnPopupMenu = nullptr;
    UseTestClock(false);
    if (Application()->MainForm()->Caption().empty()) Application()->MainForm()->SetCaption(Title);
    try {
      Application()->Run();
    } catch (const Exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      code = 1;
    }
  }
  return code;
}
