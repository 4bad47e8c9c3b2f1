// Internal to the desktop host: what SDL leaves out of the X window system. Every call does
// nothing (or answers as if all were well) when SDL runs on another video driver.
#pragma once

#include <SDL.h>

namespace plat::ctl::x11 {

// Window is one of the host's. From the first one on, a lost connection to the X server,
// an X error of the host's and a window of its destroyed by another client end the
// process at once with a message (not through exit: static destructors would call SDL on
// a connection that is gone).
void Track(SDL_Window* Window);
// Before the host destroys Window itself.
void Forget(SDL_Window* Window);

// Marks Window as a dialog of Owner (kept above it, no minimise or maximise), or, with
// Owner null, as a plain window again.
void SetDialog(SDL_Window* Window, SDL_Window* Owner);

// The keyboard is with one of the host's windows.
bool FocusIsOurs();

// Ends the process when the event (an SDL_SYSWMEVENT) tells that another client destroyed
// one of the host's windows.
void CheckDestroyed(const SDL_SysWMmsg* Message);

}  // namespace plat::ctl::x11
