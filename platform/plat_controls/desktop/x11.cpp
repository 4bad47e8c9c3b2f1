// The desktop host's calls on Xlib, kept apart: the X headers' macros (None, Bool, Status)
// would clash with the library's names.
#include "platform/plat_controls/desktop/internal/x11.h"

#include "platform/plat_controls/desktop/internal/ending.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Last: it defines min and max as macros. Its display structure tells which resources are
// the connection's own.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace plat::ctl::x11 {

namespace {

Display* Ours = nullptr;    // SDL's connection, once a window is tracked
Display* Reader = nullptr;  // a connection of the host's own that reads the clipboard
::Window ReaderWindow = 0;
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

int OnIOError(Display*) { EndProgram(DisplayLostMessage); }

int OnError(Display* D, XErrorEvent* E) {
  // SDL also talks to the server through a second connection of its own.
  // A clipboard's owner that answers wrongly costs a paste, nothing more.
  if (D == Reader) return 0;
  const bool windowGone = E->error_code == BadWindow || E->error_code == BadDrawable;
  if (windowGone && Known(E->resourceid)) WindowDestroyed();
  // A request that meets a window closed a moment before (a popup of ours, a window of
  // another program) is an ordinary race of X on any connection: nothing is lost by it.
  if (windowGone) return 0;
  if (D != Ours) return PreviousErrorHandler != nullptr ? PreviousErrorHandler(D, E) : 0;
  char text[256] = "";
  XGetErrorText(D, E->error_code, text, sizeof text);
  const std::string message = std::string("Error of the display (") + text + ", request " +
                              std::to_string(E->request_code) + "): the program ends.";
  EndProgram(message.c_str());
}

}  // namespace

void Track(SDL_Window* Window) {
  Display* d;
  ::Window w;
  if (!X11Of(Window, d, w)) return;
  Windows.push_back(w);
  if (Ours != nullptr) return;
  Ours = d;
  XSetIOErrorHandler(OnIOError);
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

namespace {

// Latin-1 bytes as UTF-8.
std::string Latin1ToUtf8(const unsigned char* Bytes, unsigned long N) {
  std::string out;
  out.reserve(N);
  for (unsigned long i = 0; i < N; ++i) {
    const unsigned char c = Bytes[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// How long an owner may take to answer, and to send each piece of a text it sends in pieces
// (an owner that stops costs that paste only).
constexpr Uint64 AnswerMilliseconds = 1000;

// The properties of the reader's window that answers given up on may still be written to:
// their owners may yet answer, or send the next piece of a text sent in pieces once the last
// one is taken off. None is used for a request until its owner is done with it.
std::vector<Atom> Abandoned;

bool IsAbandoned(Atom Property) { return std::find(Abandoned.begin(), Abandoned.end(), Property) != Abandoned.end(); }

// A property of the reader's window that no earlier request may still write to.
Atom FreeProperty() {
  for (int n = 0;; ++n) {
    const Atom a = XInternAtom(Reader, ("QEL_CLIPBOARD_" + std::to_string(n)).c_str(), False);
    if (!IsAbandoned(a)) return a;
  }
}

struct TProperty {
  Atom Type = 0;  // none: there is no such property
  int Format = 0;
  unsigned long Items = 0;
  std::string Bytes;  // of a property of bytes
};

// Reads Property of the reader's window whole and deletes it: an owner that sends a text in
// pieces takes the deletion for the request of the next piece.
bool TakeProperty(Atom Property, TProperty& P) {
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const bool got = XGetWindowProperty(Reader, ReaderWindow, Property, 0, INT_MAX / 4, True, AnyPropertyType, &P.Type,
                                      &P.Format, &P.Items, &after, &data) == Success;
  if (got && data != nullptr && P.Format == 8) P.Bytes.assign(reinterpret_cast<const char*>(data), P.Items);
  if (data != nullptr) XFree(data);
  return got;
}

// An event of the reader's that belongs to no request now: a late answer, or a piece of a text
// sent in pieces for a request given up on, written to a property that was given up. It is
// taken off, so that its owner goes on to the end of what it sends and is free again; once
// the empty piece that ends a text in pieces has come, the property is free. (A late answer
// in one piece leaves its property given up for good: its owner is done, but no notice
// tells that it was not the start of one in pieces.)
void DropStale(const XEvent& E) {
  if (E.type != PropertyNotify || E.xproperty.window != ReaderWindow || E.xproperty.state != PropertyNewValue ||
      !IsAbandoned(E.xproperty.atom))
    return;
  TProperty p;
  if (TakeProperty(E.xproperty.atom, p) && p.Type != 0 && p.Items == 0) std::erase(Abandoned, E.xproperty.atom);
}

// Waits for an event of the reader's that Wanted accepts, up to AnswerMilliseconds; stale ones
// met meanwhile are dropped.
template <class TWanted>
bool WaitForEvent(XEvent& E, TWanted Wanted) {
  const Uint64 end = SDL_GetTicks64() + AnswerMilliseconds;
  for (;;) {
    while (XPending(Reader) > 0) {
      XNextEvent(Reader, &E);
      if (Wanted(E)) return true;
      DropStale(E);
    }
    const Uint64 now = SDL_GetTicks64();
    if (now >= end) return false;
    pollfd p{ConnectionNumber(Reader), POLLIN, 0};
    poll(&p, 1, static_cast<int>(end - now));
  }
}

// The server's time now, which marks a request and its answer apart from earlier ones: an
// empty append to a property of the reader's window brings it.
bool ServerTime(Time& T) {
  const Atom stamp = XInternAtom(Reader, "QEL_CLIPBOARD_TIME", False);
  const unsigned char none = 0;
  XChangeProperty(Reader, ReaderWindow, stamp, XA_STRING, 8, PropModeAppend, &none, 0);
  XFlush(Reader);
  XEvent e;
  if (!WaitForEvent(e, [&](const XEvent& E) {
        return E.type == PropertyNotify && E.xproperty.window == ReaderWindow && E.xproperty.atom == stamp;
      }))
    return false;
  T = e.xproperty.time;
  return true;
}

// The pieces of a text its owner sends in pieces (it answered INCR): each comes as a new
// value of Property, and taking it off asks for the next; an empty piece ends the text.
bool TakePieces(Atom Property, TProperty& Text) {
  Text = TProperty();
  for (;;) {
    XEvent e;
    if (!WaitForEvent(e, [&](const XEvent& E) {
          return E.type == PropertyNotify && E.xproperty.window == ReaderWindow && E.xproperty.atom == Property &&
                 E.xproperty.state == PropertyNewValue;
        }))
      return false;
    TProperty piece;
    if (!TakeProperty(Property, piece)) return false;
    if (piece.Type == 0) continue;  // taken with an earlier notice
    if (Text.Type == 0) {
      Text.Type = piece.Type;
      Text.Format = piece.Format;
    }
    if (piece.Items == 0) return true;
    if (piece.Format != 8) return false;
    Text.Bytes += piece.Bytes;
  }
}

// The clipboard converted to Target by its owner: true with the text when the owner gave
// text (UTF8_STRING, or STRING: Latin-1, whichever was asked for), whole or in pieces. The
// request and its answer are marked by the server's time and a property that no earlier
// request may still write to: an answer to an earlier request, late, is never taken for it.
bool ConvertClipboard(Atom Clipboard, Atom Target, std::string& Text) {
  XEvent e;
  while (XPending(Reader) > 0) {
    XNextEvent(Reader, &e);
    DropStale(e);
  }
  const Atom property = FreeProperty();
  XDeleteProperty(Reader, ReaderWindow, property);
  Time time = 0;
  if (!ServerTime(time)) return false;
  XConvertSelection(Reader, Clipboard, Target, property, ReaderWindow, time);
  XFlush(Reader);
  // Owners echo the request's time; a few give CurrentTime instead.
  if (!WaitForEvent(e, [&](const XEvent& E) {
        return E.type == SelectionNotify && E.xselection.requestor == ReaderWindow &&
               E.xselection.selection == Clipboard && (E.xselection.time == time || E.xselection.time == CurrentTime) &&
               (E.xselection.property == property || E.xselection.property == 0);
      })) {
    Abandoned.push_back(property);
    return false;
  }
  if (e.xselection.property == 0 || e.xselection.target != Target) return false;
  TProperty answer;
  if (!TakeProperty(property, answer)) return false;
  if (answer.Type == XInternAtom(Reader, "INCR", False)) {
    if (!TakePieces(property, answer)) {
      Abandoned.push_back(property);
      return false;
    }
  }
  if (answer.Format != 8) return false;
  if (answer.Type == XInternAtom(Reader, "UTF8_STRING", False)) {
    Text = std::move(answer.Bytes);
    return true;
  }
  if (answer.Type == XA_STRING) {
    Text = Latin1ToUtf8(reinterpret_cast<const unsigned char*>(answer.Bytes.data()), answer.Bytes.size());
    return true;
  }
  return false;
}

}  // namespace

bool ClipboardText(std::string& Text) {
  Text.clear();
  if (Ours == nullptr) return false;
  const Atom clipboard = XInternAtom(Ours, "CLIPBOARD", False);
  const ::Window owner = XGetSelectionOwner(Ours, clipboard);
  if (owner == 0) return true;
  // SDL answers for its own windows (a form's, or the one it keeps for the clipboard),
  // which this thread would keep from answering: every resource of a connection has the
  // connection's base in the bits outside its mask.
  const auto* connection = reinterpret_cast<const _XDisplay*>(Ours);
  if ((owner & ~connection->resource_mask) == (connection->resource_base & ~connection->resource_mask)) return false;
  if (Reader == nullptr) {
    Reader = XOpenDisplay(DisplayString(Ours));
    if (Reader == nullptr) return false;
    ReaderWindow = XCreateSimpleWindow(Reader, DefaultRootWindow(Reader), 0, 0, 1, 1, 0, 0, 0);
    // The server's time, and the pieces of a text sent in pieces, come as property changes.
    XSelectInput(Reader, ReaderWindow, PropertyChangeMask);
  }
  for (const char* target : {"UTF8_STRING", "STRING"})
    if (ConvertClipboard(clipboard, XInternAtom(Reader, target, False), Text)) return true;
  Text.clear();
  return true;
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
