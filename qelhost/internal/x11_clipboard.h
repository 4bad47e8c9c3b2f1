// Internal to the desktop host: what its X11 sources share with its X clipboard
// (x11_clipboard.cpp). Includes Xlib: only for sources that talk to X themselves.
#pragma once

#include <X11/Xlib.h>

namespace plat::ctl::x11 {

// SDL's connection, once a window of the host's is tracked; null before, or on another video
// driver.
Display* SdlDisplay();

// D is the clipboard's own connection: an error there (a program that asked for our text, or
// gave its own, and went) costs that transfer, nothing more.
bool IsClipboardConnection(Display* D);

}  // namespace plat::ctl::x11
