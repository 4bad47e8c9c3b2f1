// Internal to the desktop host: what its windows need when SDL runs on Wayland. Every call
// does nothing (or answers for no extra need) on another video driver.
#pragma once

#include <SDL.h>

namespace plat::ctl::wayland {

// Readies SDL to give the host's windows the surface it draws into; false when no window
// could show a picture on this display.
bool PrepareWindows();

// The flags a window of the host is made with besides its own.
Uint32 WindowFlags();

}  // namespace plat::ctl::wayland
