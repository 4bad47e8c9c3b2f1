// Internal to the desktop host: what its windows need when SDL runs on Wayland. Every call
// does nothing (or answers for no extra need) on another video driver.
#pragma once

#include <SDL.h>

#include <string>

struct wl_display;

namespace plat::ctl::wayland {

// Readies SDL to give the host's windows the surface it draws into; false when no window
// could show a picture on this display. From then on, the compositor's end of the connection
// ends the program at once with the host's message (CheckConnection), whatever its loop is
// doing, until the program begins to exit.
bool PrepareWindows();

// The flags a window of the host is made with besides its own.
Uint32 WindowFlags();

// Popups (menus, dropped lists, hints) are drawn inside the window of the form that opens
// them: the compositor, not the program, places windows here, and SDL makes no popups.
bool PopupsInWindows();

// The flags of a borderless popup window (Flags has SDL_WINDOW_POPUP_MENU or
// SDL_WINDOW_TOOLTIP), or 0 when such a window is not made here.
Uint32 PopupFlags(Uint32 Flags);

// Ends the process at once with the message the X11 host gives when the connection to the
// compositor is broken (the compositor went, or it refused the program). Safe on any thread,
// without a lock: a wait of the host's that may outlast the compositor (a paste) watches the
// connection's file for its end and calls it.
void CheckConnection();

// The host's own clipboard on SDL's connection D (PrepareWindows calls it).
void PrepareClipboard(wl_display* D);

// The text of the clipboard, in UTF-8 (its text/plain;charset=utf-8), whole: read to its
// end however long its owner takes, as long as it is never silent for seconds (a paste that
// gives up then gets nothing, and the owner writes on to its end unharmed). Empty when it
// offers no text or none holds it; the program's own text as it is. False on another video
// driver.
bool ClipboardText(std::string& Text);

// Whether the clipboard holds text, in Has: from the types of the offer the compositor
// announced (text/plain;charset=utf-8, which ClipboardText reads), or of the program's own
// text. False on another video driver.
bool ClipboardHasText(bool& Has);

// Offers Text on the clipboard, to every client, from a source of the host's own (each
// reader is written to on a thread of its own, at the reader's pace). False on another video
// driver.
bool SetClipboardText(const std::string& Text);

// Keeps a shown Window above Parent, as its dialog or popup; with Parent null, Window
// stands on its own again.
void SetParent(SDL_Window* Window, SDL_Window* Parent);

}  // namespace plat::ctl::wayland
