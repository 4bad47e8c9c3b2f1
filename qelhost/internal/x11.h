// Internal to the desktop host: what SDL leaves out of the X window system. Every call does
// nothing (or answers as if all were well) when SDL runs on another video driver.
#pragma once

#include <SDL.h>

#include <string>

namespace plat::ctl::x11 {

// Called on SDL's x11 driver once SDL has opened its connection, before any window: from
// then on a lost connection ends the process with the host's message, on whichever of the
// host's connections Xlib meets it first (Xlib's own end, exit with words of its own, is
// never taken).
void Prepare();

// Ends the process at once with the host's message when the X server has closed SDL's
// connection, whether or not Xlib has met it yet. Makes no call on the connection: safe on any
// thread, and while the process exits.
void CheckConnection();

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

// The text of the clipboard, in UTF-8, when another X client holds it: its UTF8_STRING as
// it comes, else its STRING (Latin-1 by definition) converted, whole or in pieces; empty
// when it offers no text (a picture only), none holds it, or its owner stays silent for
// seconds (the owner is then taken to the end of what it sends, and is free for others).
// The program's own large text (SetClipboardText) as it is. False when SDL reads it instead:
// another video driver, or SDL holds the clipboard for the program. Raises EClipboardException
// when the host's clipboard thread stops answering.
bool ClipboardText(std::string& Text);

// Whether the clipboard holds text, in Has: from the types another X client lists for it
// (TARGETS; only an owner that lists none is asked for its text), from what the program itself
// offers when it is the owner. False on another video driver. Raises EClipboardException when
// the host's clipboard thread stops answering.
bool ClipboardHasText(bool& Has);

// Offers Text on the clipboard when it is larger than the X server takes in one request
// (SDL would end the program there): it goes to other clients in pieces, from a thread of
// the host's own. False when SDL is to offer it instead: another video driver, or a text of
// the size SDL sends whole (a large text offered before is then no longer offered). Raises
// EClipboardException when the host's clipboard thread stops answering.
bool SetClipboardText(const std::string& Text);

// The event (an SDL_SYSWMEVENT) tells that the window XWindow took the keyboard.
bool TookKeyboard(const SDL_SysWMmsg* Message, unsigned long& XWindow);
// Window is XWindow of the X window system.
bool IsWindow(SDL_Window* Window, unsigned long XWindow);

// Ends the process when the event (an SDL_SYSWMEVENT) tells that another client destroyed
// one of the host's windows.
void CheckDestroyed(const SDL_SysWMmsg* Message);

}  // namespace plat::ctl::x11
