// The desktop host's calls on Xlib, kept apart: the X headers' macros (None, Bool, Status)
// would clash with the library's names.
#include "qelhost/internal/x11.h"

#include "qelhost/internal/ending.h"
#include "qelhost/internal/x11_clipboard.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace plat::ctl::x11 {

namespace {

Display* Ours = nullptr;        // SDL's connection, once a window is tracked
std::vector<::Window> Windows;  // the host's windows that exist
XErrorHandler PreviousErrorHandler = nullptr;

// The words of the _MOTIF_WM_HINTS property: which parts are given, and the functions a
// window offers (the window manager leaves the others out).
constexpr long MotifHintsFunctions = 1;  // the functions word is given
constexpr long MotifFunctionMove = 4;
constexpr long MotifFunctionClose = 32;
constexpr int MotifHintsWords = 5;  // flags, functions, decorations, input mode, status

bool X11Of(SDL_Window* Window, Display*& D, ::Window& W) {
  if (Window == nullptr) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(Window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
  D = info.info.x11.display;
  W = info.info.x11.window;
  return true;
}

bool Known(::Window W) { return std::find(Windows.begin(), Windows.end(), W) != Windows.end(); }

[[noreturn]] void WindowDestroyed() {
  EndProgram("A window of the program was destroyed by another program: the program ends.");
}

int OnIOError(Display* D) {
  // The clipboard's connection ends the program through its own exit handler.
  if (IsClipboardConnection(D)) return 0;
  EndProgram(DisplayLostMessage);
}

int OnError(Display* D, XErrorEvent* E) {
  // A program that went while its clipboard transfer was under way costs that transfer.
  if (IsClipboardConnection(D)) return 0;
  const bool windowGone = E->error_code == BadWindow || E->error_code == BadDrawable;
  if (windowGone && Known(E->resourceid)) WindowDestroyed();
  // A request that meets a window closed a moment before (a popup of ours, a window of
  // another program) is an ordinary race of X on any connection: nothing is lost by it.
  if (windowGone) return 0;
  // SDL also talks to the server through a second connection of its own.
  if (D != Ours) return PreviousErrorHandler != nullptr ? PreviousErrorHandler(D, E) : 0;
  char text[256] = "";
  XGetErrorText(D, E->error_code, text, sizeof text);
  const std::string message = std::string("Error of the display (") + text + ", request " +
                              std::to_string(E->request_code) + "): the program ends.";
  EndProgram(message.c_str());
}

}  // namespace

Display* SdlDisplay() { return Ours; }

void CheckConnection() {
  if (Ours != nullptr && ending::Closed(ConnectionNumber(Ours))) EndProgram(DisplayLostMessage);
}

void Prepare() { XSetIOErrorHandler(OnIOError); }

void Track(SDL_Window* Window) {
  Display* d;
  ::Window w;
  if (!X11Of(Window, d, w)) return;
  Windows.push_back(w);
  if (Ours != nullptr) return;
  Ours = d;
  // Should a handler that returns have taken the place of ours, Xlib ends the process through
  // this one, not through its own exit.
  XSetIOErrorExitHandler(
      d, [](Display*, void*) { EndProgram(DisplayLostMessage); }, nullptr);
  PreviousErrorHandler = XSetErrorHandler(OnError);
}

void Forget(SDL_Window* Window) {
  Display* d;
  ::Window w;
  if (X11Of(Window, d, w)) std::erase(Windows, w);
}

void SetDialog(SDL_Window* Window, SDL_Window* Owner) {
  Display* d;
  ::Window w;
  if (!X11Of(Window, d, w)) return;
  const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
  const Atom motif = XInternAtom(d, "_MOTIF_WM_HINTS", False);
  if (Owner != nullptr) {
    SDL_SetWindowModalFor(Window, Owner);
    Atom dialog = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(d, w, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&dialog), 1);
    // The functions a dialog offers: move and close; no resizing, no minimise, no maximise
    // (which some window managers offer for every window they may resize).
    long hints[MotifHintsWords] = {MotifHintsFunctions, MotifFunctionMove | MotifFunctionClose, 0, 0, 0};
    XChangeProperty(d, w, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints), MotifHintsWords);
  } else {
    XDeleteProperty(d, w, XA_WM_TRANSIENT_FOR);
    Atom normal = XInternAtom(d, "_NET_WM_WINDOW_TYPE_NORMAL", False);
    XChangeProperty(d, w, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&normal), 1);
    XDeleteProperty(d, w, motif);
  }
  XFlush(d);
}

bool FocusIsOurs() {
  if (Ours == nullptr) return SDL_GetKeyboardFocus() != nullptr;
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(Ours, &focus, &revert);
  return Known(focus);
}

bool TookKeyboard(const SDL_SysWMmsg* Message, unsigned long& XWindow) {
  if (Message == nullptr || Message->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& e = Message->msg.x11.event;
  // As SDL counts it: not a grab's coming and going, nor the focus moving inside the window.
  if (e.type != FocusIn || e.xfocus.mode == NotifyGrab || e.xfocus.mode == NotifyUngrab ||
      e.xfocus.detail == NotifyInferior || e.xfocus.detail == NotifyPointer)
    return false;
  XWindow = e.xfocus.window;
  return true;
}

bool IsWindow(SDL_Window* Window, unsigned long XWindow) {
  Display* d;
  ::Window w;
  return X11Of(Window, d, w) && w == XWindow;
}

void CheckDestroyed(const SDL_SysWMmsg* Message) {
  if (Message == nullptr || Message->subsystem != SDL_SYSWM_X11) return;
  const XEvent& e = Message->msg.x11.event;
  if (e.type == DestroyNotify && Known(e.xdestroywindow.window)) WindowDestroyed();
}

}  // namespace plat::ctl::x11
