// Internal to the desktop host: what SDL leaves out of the X window system. Every call does
// nothing (or answers as if all were well) when SDL runs on another video driver.
#pragma once

#include <SDL.h>

#include <vector>

namespace plat::ctl::x11 {

// From now on, a lost connection to the X server or an X error of ours ends the process at
// once with a message (not through exit: static destructors would call SDL on the dead
// connection). Call with a window of the connection; later calls do nothing.
void WatchConnection(SDL_Window* Window);

// Marks Window as a dialog of Owner (kept above it, no minimise or maximise), or, with
// Owner null, as a plain window again.
void SetDialog(SDL_Window* Window, SDL_Window* Owner);

// The window of the X server that has the keyboard is one of Ours.
bool FocusIsAmong(const std::vector<SDL_Window*>& Ours);

// The event (an SDL_SYSWMEVENT) tells that another client destroyed one of Ours.
bool DestroyedAmong(const SDL_SysWMmsg* Message, const std::vector<SDL_Window*>& Ours);

// Ends the process at once with Message and a failing status.
[[noreturn]] void Abandon(const char* Message);

}  // namespace plat::ctl::x11
