// The desktop host's calls on Xlib, kept apart: the X headers' macros (None, Bool, Status)
// would clash with the library's names.
#include "platform/desktop/x11.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace plat::ctl::x11 {

namespace {

// The display of the first window WatchConnection accepted; errors on other displays pass to the
// previous handler.
Display* Ours = nullptr;  // SDL's connection, once watched
XErrorHandler PreviousErrorHandler = nullptr;

// D and W are set only on success. A null window, a failed SDL query or a window not on X11 gives
// false. SDL requires info.version to be set before the query.
bool X11Of(SDL_Window* Window, Display*& D, ::Window& W) {
  if (Window == nullptr) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(Window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
  D = info.info.x11.display;
  W = info.info.x11.window;
  return true;
}

// Xlib ends the process if this handler returns, so it abandons at once with a message.
int OnIOError(Display*) { Abandon("The connection to the display was lost: the program ends."); }

// Errors on other connections go to the previous handler, or are ignored if there is none. Any
// error on ours ends the program with the error text and request code.
int OnError(Display* D, XErrorEvent* E) {
  if (D != Ours) return PreviousErrorHandler != nullptr ? PreviousErrorHandler(D, E) : 0;
  char text[256] = "";
  XGetErrorText(D, E->error_code, text, sizeof text);
  const std::string message = std::string("Error of the display (") + text + ", request " +
                              std::to_string(E->request_code) + "): the program ends.";
  Abandon(message.c_str());
}

}  // namespace

// The message goes to stderr through unbuffered write calls, and a failed write is ignored. _exit
// skips atexit handlers and destructors.
void Abandon(const char* Message) {
  std::fflush(stdout);
  const size_t n = std::strlen(Message);
  if (write(STDERR_FILENO, Message, n) < 0 || write(STDERR_FILENO, "\n", 1) < 0) {
    // Nothing more can be said.
  }
  _exit(1);
}

void WatchConnection(SDL_Window* Window) {
  Display* d;
  ::Window w;
  // Only the first call with an X11 window installs the handlers; later calls and non-X11 windows
  // do nothing.
  if (Ours != nullptr || !X11Of(Window, d, w)) return;
  Ours = d;
  XSetIOErrorHandler(OnIOError);
  PreviousErrorHandler = XSetErrorHandler(OnError);
}

void SetDialog(SDL_Window* Window, SDL_Window* Owner) {
  Display* d;
  ::Window w;
  if (!X11Of(Window, d, w)) return;
  const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
  const Atom motif = XInternAtom(d, "_MOTIF_WM_HINTS", False);
  // With an owner the window becomes modal for it and is marked as a dialog with limited
  // functions. Without one, it drops its owner link and Motif hints and is marked normal.
  if (Owner != nullptr) {
    SDL_SetWindowModalFor(Window, Owner);
    Atom dialog = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(d, w, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&dialog), 1);
    // The functions a dialog offers: move, resize and close; no minimise, no maximise.
    long hints[5] = {1 /* functions */, 2 | 4 | 32, 0, 0, 0};
    XChangeProperty(d, w, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
  } else {
    XDeleteProperty(d, w, XA_WM_TRANSIENT_FOR);
    Atom normal = XInternAtom(d, "_NET_WM_WINDOW_TYPE_NORMAL", False);
    XChangeProperty(d, w, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&normal), 1);
    XDeleteProperty(d, w, motif);
  }
  // Flushing sends the property changes to the server now.
  XFlush(d);
}

bool FocusIsAmong(const std::vector<SDL_Window*>& Windows) {
  Display* d = nullptr;
  ::Window any;
  for (SDL_Window* s : Windows)
    if (X11Of(s, d, any)) break;
  // Without any X11 window, SDL's keyboard focus decides instead.
  if (d == nullptr) return SDL_GetKeyboardFocus() != nullptr;
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  for (SDL_Window* s : Windows) {
    ::Window w;
    if (X11Of(s, d, w) && w == focus) return true;
  }
  return false;
}

bool DestroyedAmong(const SDL_SysWMmsg* Message, const std::vector<SDL_Window*>& Windows) {
  if (Message == nullptr || Message->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& e = Message->msg.x11.event;
  // Only a DestroyNotify for one of these windows' X ids counts.
  if (e.type != DestroyNotify) return false;
  for (SDL_Window* s : Windows) {
    Display* d;
    ::Window w;
    if (X11Of(s, d, w) && w == e.xdestroywindow.window) return true;
  }
  return false;
}

}  // namespace plat::ctl::x11
