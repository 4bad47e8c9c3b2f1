// How the desktop host ends a program whose display is gone, on X11 and on Wayland alike.
// Internal to the desktop host.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace plat::ctl {

inline constexpr char DisplayLostMessage[] = "The connection to the display was lost: the program ends.";

// Ends the process at once with Message on standard error and status 1: not through exit,
// whose static destructors would call SDL on a connection that is gone.
[[noreturn]] inline void EndProgram(const char* Message) {
  std::fflush(stdout);
  const size_t n = std::strlen(Message);
  if (write(STDERR_FILENO, Message, n) < 0 || write(STDERR_FILENO, "\n", 1) < 0) {
    // Nothing more can be said.
  }
  _exit(1);
}

}  // namespace plat::ctl
