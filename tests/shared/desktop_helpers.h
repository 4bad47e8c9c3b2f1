// The X server and the person of the desktop host's tests: an Xvfb of the test's own on a
// free display, and a second X client that looks at the windows and acts through the X
// test extension. Include after the library's headers: the X headers define macros (None,
// Bool, ...) that other headers use as names.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/plat_controls.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "tests/shared/picture_helpers.h"
#include "tests/shared/xvfb_helpers.h"
#include "tests/shared/dbus_leak_helpers.h"

namespace desktop_helpers {

using picture_helpers::HeadlessPicture;

using Clock = std::chrono::steady_clock;

using xvfb_helpers::TXvfb;

inline TXvfb& Server() {
  static TXvfb server;
  return server;
}

// The tests of one program share the server; each test first makes sure it runs and points
// DISPLAY at it. A derived SetUp calls this one first and stops when it failed.
class DesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { XInitThreads(); }
  void SetUp() override {
    ASSERT_FALSE(Server().Display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", Server().Display().c_str(), 1);
  }
};

// Openbox as the window manager of the test's X server while it lives; Started() tells
// whether it took the screen.
class TOpenbox {
 public:
  TOpenbox() {
    char folder[] = "/tmp/qel-openbox-XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    FFolder = folder;
    FPid = fork();
    if (FPid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      // Its settings as installed, none of the user's.
      setenv("DISPLAY", Server().Display().c_str(), 1);
      setenv("XDG_CONFIG_HOME", FFolder.c_str(), 1);
      setenv("XDG_CACHE_HOME", FFolder.c_str(), 1);
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~TOpenbox() {
    if (FPid > 0) {
      kill(FPid, SIGTERM);
      waitpid(FPid, nullptr, 0);
    }
    if (!FFolder.empty()) std::filesystem::remove_all(FFolder);
  }
  TOpenbox(const TOpenbox&) = delete;
  TOpenbox& operator=(const TOpenbox&) = delete;
  bool Started() const { return FPid > 0; }

 private:
  pid_t FPid = -1;
  std::string FFolder;
};

// How long a test waits for what it expects to see (a window, a picture, a key's effect).
// Generous, so that a machine busy with other work delays a test but does not fail it; a
// wait only lasts this long when the thing never comes.
inline constexpr double Patience = 120;

inline bool WaitUntil(const std::function<bool()>& Condition, double Seconds = Patience) {
  const auto end = Clock::now() + std::chrono::duration<double>(Seconds);
  while (Clock::now() < end) {
    if (Condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return Condition();
}

// The person at the screen: a connection of its own to the X server (the test's own, or the
// one named).
class TPerson {
 public:
  explicit TPerson(const std::string& Name = Server().Display()) : FDisplay(XOpenDisplay(Name.c_str())) {
    // Windows come and go while the person looks at them: errors about a window that is
    // gone are the person's own to ignore; others go to the handler that was there.
    Mine() = FDisplay;
    Previous() = XSetErrorHandler(IgnoreMine);
  }
  ~TPerson() {
    // The handler goes back only when it is still the person's: the host may have put its
    // own in front meanwhile (which calls the person's for errors not its own).
    const THandler current = XSetErrorHandler(Previous());
    if (current != IgnoreMine) XSetErrorHandler(current);
    if (FDisplay != nullptr) XCloseDisplay(FDisplay);
  }
  bool Connected() const { return FDisplay != nullptr; }

  // The viewable window with the title, or 0; under a window manager, inside its frame.
  Window Find(const std::string& Title) { return FindBelow(DefaultRootWindow(FDisplay), Title, 3); }
  Window WaitFor(const std::string& Title) {
    Window found = 0;
    WaitUntil([&] { return (found = Find(Title)) != 0; });
    return found;
  }
  // The window titled Title once it shows, as the person first meets it; 0, with what went
  // wrong added to Failures, when there is no X server or Which never shows.
  Window Meet(const std::string& Title, std::vector<std::string>& Failures, const std::string& Which = "the window") {
    if (!Connected()) {
      Failures.push_back("cannot connect to the X server");
      return 0;
    }
    const Window w = WaitFor(Title);
    if (w == 0) Failures.push_back(Which + " never showed");
    return w;
  }
  // The viewable windows of this process that bypass the window manager (menus, hints).
  std::vector<Window> Popups() {
    std::vector<Window> out;
    for (Window w : Viewable()) {
      XWindowAttributes a;
      const std::vector<unsigned long> pid = Property(w, "_NET_WM_PID", XA_CARDINAL);
      if (XGetWindowAttributes(FDisplay, w, &a) && a.override_redirect && pid.size() == 1 &&
          pid[0] == static_cast<unsigned long>(getpid()))
        out.push_back(w);
    }
    return out;
  }

  // The viewable windows of other programs that bypass the window manager: the window
  // manager's own, such as its list of windows while Alt+Tab is held.
  std::vector<Window> ForeignPopups() {
    std::vector<Window> out;
    for (Window w : Viewable()) {
      XWindowAttributes a;
      const std::vector<unsigned long> pid = Property(w, "_NET_WM_PID", XA_CARDINAL);
      if (XGetWindowAttributes(FDisplay, w, &a) && a.override_redirect &&
          !(pid.size() == 1 && pid[0] == static_cast<unsigned long>(getpid())))
        out.push_back(w);
    }
    return out;
  }

  // Screen position of the window's point (X, Y).
  std::pair<int, int> ToScreen(Window W, int X, int Y) {
    int sx = 0, sy = 0;
    Window child;
    XTranslateCoordinates(FDisplay, W, DefaultRootWindow(FDisplay), X, Y, &sx, &sy, &child);
    return {sx, sy};
  }
  void Click(Window W, int X, int Y, unsigned Button = 1) {
    const auto [sx, sy] = ToScreen(W, X, Y);
    XTestFakeMotionEvent(FDisplay, -1, sx, sy, 0);
    XTestFakeButtonEvent(FDisplay, Button, True, 0);
    XTestFakeButtonEvent(FDisplay, Button, False, 0);
    XSync(FDisplay, False);
  }
  // Presses (or releases) Button where the pointer is, and leaves it so.
  void Button(unsigned Button, bool Pressed) {
    XTestFakeButtonEvent(FDisplay, Button, Pressed ? True : False, 0);
    XSync(FDisplay, False);
  }
  void Key(KeySym Sym) {
    const KeyCode code = XKeysymToKeycode(FDisplay, Sym);
    XTestFakeKeyEvent(FDisplay, code, True, 0);
    XTestFakeKeyEvent(FDisplay, code, False, 0);
    XSync(FDisplay, False);
  }
  // Presses (or releases) the key and leaves it so.
  void HoldKey(KeySym Sym, bool Down) {
    XTestFakeKeyEvent(FDisplay, XKeysymToKeycode(FDisplay, Sym), Down ? True : False, 0);
    XSync(FDisplay, False);
  }
  // Sym with a modifier key held down (Ctrl+V: XK_Control_L, XK_v).
  void KeyWith(KeySym Modifier, KeySym Sym) {
    const KeyCode held = XKeysymToKeycode(FDisplay, Modifier);
    XTestFakeKeyEvent(FDisplay, held, True, 0);
    Key(Sym);
    XTestFakeKeyEvent(FDisplay, held, False, 0);
    XSync(FDisplay, False);
  }
  void Type(const std::string& Text) {
    for (char c : Text) Key(static_cast<KeySym>(c));
  }
  // A key that types Sym, on a key code the keyboard map does not use. The clients get the
  // new map's notice before the key, in order; but a client reads the map from the server
  // when it reads the key, so before the next TypeSymbol the caller waits until this key
  // has had its effect.
  void TypeSymbol(KeySym Sym) {
    int low = 0, high = 0;
    XDisplayKeycodes(FDisplay, &low, &high);
    KeySym syms[1] = {Sym};
    XChangeKeyboardMapping(FDisplay, high, 1, syms, 1);
    XSync(FDisplay, False);
    XTestFakeKeyEvent(FDisplay, high, True, 0);
    XTestFakeKeyEvent(FDisplay, high, False, 0);
    XSync(FDisplay, False);
  }
  // The window's place on the screen.
  struct TPlace {
    int X = 0, Y = 0, Width = 0, Height = 0;
    int MidX() const { return X + Width / 2; }
    int MidY() const { return Y + Height / 2; }
  };
  TPlace Place(Window W) {
    TPlace p;
    XWindowAttributes a;
    if (!XGetWindowAttributes(FDisplay, W, &a)) return p;
    std::tie(p.X, p.Y) = ToScreen(W, 0, 0);
    p.Width = a.width;
    p.Height = a.height;
    return p;
  }
  // The window that has the keyboard.
  Window Focus() {
    Window w = 0;
    int revert = 0;
    XGetInputFocus(FDisplay, &w, &revert);
    return w;
  }
  // The window the window manager holds active (its _NET_ACTIVE_WINDOW), or 0.
  Window Active() {
    const std::vector<unsigned long> w = Property(DefaultRootWindow(FDisplay), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return w.size() == 1 ? w[0] : 0;
  }
  // Waits until W has the keyboard, so that keys typed next reach it; false when it never
  // gets it.
  bool WaitForKeyboard(Window W) {
    return W != 0 && WaitUntil([&] { return Focus() == W; });
  }
  // As a window manager gives a window the keyboard; it falls to nobody when W goes.
  void GiveFocus(Window W) {
    XSetInputFocus(FDisplay, W, RevertToNone, CurrentTime);
    XSync(FDisplay, False);
  }
  void Raise(Window W) {
    XRaiseWindow(FDisplay, W);
    XSync(FDisplay, False);
  }
  void Move(Window W, int X, int Y) {
    XMoveWindow(FDisplay, W, X, Y);
    XSync(FDisplay, False);
  }
  void Destroy(Window W) {
    XDestroyWindow(FDisplay, W);
    XSync(FDisplay, False);
  }
  // The pointer goes to the window's point (X, Y).
  void Point(Window W, int X, int Y) {
    const auto [sx, sy] = ToScreen(W, X, Y);
    XTestFakeMotionEvent(FDisplay, -1, sx, sy, 0);
    XSync(FDisplay, False);
  }
  // A window of another program, titled Title, shown at (X, Y); 0 when it does not show.
  Window OpenWindow(const std::string& Title, int X, int Y) {
    const Window w = XCreateSimpleWindow(FDisplay, DefaultRootWindow(FDisplay), X, Y, 150, 100, 0, 0, 0xFFFFFF);
    XStoreName(FDisplay, w, Title.c_str());
    XMapRaised(FDisplay, w);
    XSync(FDisplay, False);
    return WaitUntil([&] { return Find(Title) == w; }) ? w : 0;
  }
  // The atoms of the window's property Name (an ATOM or WINDOW list), as names.
  std::vector<std::string> Atoms(Window W, const char* Name) {
    std::vector<std::string> out;
    for (unsigned long a : Property(W, Name, XA_ATOM)) {
      char* n = XGetAtomName(FDisplay, a);
      if (n != nullptr) out.push_back(n);
      if (n != nullptr) XFree(n);
    }
    return out;
  }
  // The 32-bit items of the window's property Name of type Type.
  std::vector<unsigned long> Property(Window W, const char* Name, Atom Type) {
    std::vector<unsigned long> out;
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(FDisplay, W, XInternAtom(FDisplay, Name, False), 0, 1024, False, Type, &type, &format, &n,
                           &after, &data) == Success &&
        data != nullptr && format == 32) {
      const auto* items = reinterpret_cast<const unsigned long*>(data);
      out.assign(items, items + n);
    }
    if (data != nullptr) XFree(data);
    return out;
  }
  Window TransientFor(Window W) {
    Window owner = 0;
    return XGetTransientForHint(FDisplay, W, &owner) ? owner : 0;
  }
  // Upper is stacked above Lower: by the window manager's list when there is one, else
  // as children of the root.
  bool StackedAbove(Window Upper, Window Lower) {
    std::vector<unsigned long> order = Property(DefaultRootWindow(FDisplay), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    if (order.empty()) order = Children(DefaultRootWindow(FDisplay));
    int upper = -1, lower = -1;
    for (size_t i = 0; i < order.size(); ++i) {
      if (order[i] == Upper) upper = static_cast<int>(i);
      if (order[i] == Lower) lower = static_cast<int>(i);
    }
    return upper >= 0 && lower >= 0 && upper > lower;
  }
  // A window manager has taken the screen and manages the windows mapped now: a window of
  // the person's own is put in a frame. (One mapped while it starts may be left unmapped.)
  // Each try waits twice as long as the one before, so that a slow manager still frames a
  // window in time while one that missed a window is asked again soon.
  bool WindowManagerReady() {
    const auto end = Clock::now() + std::chrono::duration<double>(Patience);
    for (double wait = 0.5; Clock::now() < end; wait *= 2) {
      const Window w = XCreateSimpleWindow(FDisplay, DefaultRootWindow(FDisplay), 0, 0, 10, 10, 0, 0, 0);
      XMapWindow(FDisplay, w);
      XSync(FDisplay, False);
      const double left = std::chrono::duration<double>(end - Clock::now()).count();
      const bool framed = WaitUntil(
          [&] {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned n = 0;
            if (!XQueryTree(FDisplay, w, &root, &parent, &children, &n)) return false;
            if (children != nullptr) XFree(children);
            return parent != root;
          },
          std::max(0.0, std::min(wait, left)));
      XDestroyWindow(FDisplay, w);
      XSync(FDisplay, False);
      if (framed) return true;
    }
    return false;
  }
  // What a window manager that ended left on the root window goes.
  void ForgetWindowManager() {
    for (const char* name :
         {"_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST", "_NET_ACTIVE_WINDOW"})
      XDeleteProperty(FDisplay, DefaultRootWindow(FDisplay), XInternAtom(FDisplay, name, False));
    XSync(FDisplay, False);
  }
  // A window manager runs on the screen.
  bool Managed() { return !Property(DefaultRootWindow(FDisplay), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty(); }

  void Resize(Window W, unsigned Width, unsigned Height) {
    XResizeWindow(FDisplay, W, Width, Height);
    XSync(FDisplay, False);
  }
  // As a window manager does when the close button is pressed.
  void Close(Window W) {
    SendClientMessage(W, W, NoEventMask, "WM_PROTOCOLS",
                      {static_cast<long>(XInternAtom(FDisplay, "WM_DELETE_WINDOW", False)), CurrentTime});
  }
  // Asks the window manager to maximise the window, as a pager or a key binding does.
  void Maximize(Window W) {
    SendClientMessage(DefaultRootWindow(FDisplay), W, SubstructureRedirectMask | SubstructureNotifyMask,
                      "_NET_WM_STATE",
                      {1,  // add
                       static_cast<long>(XInternAtom(FDisplay, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
                       static_cast<long>(XInternAtom(FDisplay, "_NET_WM_STATE_MAXIMIZED_HORZ", False)),
                       2});  // from a pager: the person's own request
  }
  // A client message of Type about window W, with up to five words, sent to Target.
  void SendClientMessage(Window Target, Window W, long Mask, const char* Type, std::initializer_list<long> Words) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = W;
    e.xclient.message_type = XInternAtom(FDisplay, Type, False);
    e.xclient.format = 32;
    int i = 0;
    for (long w : Words) e.xclient.data.l[i++] = w;
    XSendEvent(FDisplay, Target, False, Mask, &e);
    XSync(FDisplay, False);
  }
  // The window's pixel (X, Y) as $00BBGGRR; $FFFFFFFF when it cannot be read.
  uint32_t Pixel(Window W, int X, int Y) {
    XImage* image = XGetImage(FDisplay, W, X, Y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0xFFFFFFFFu;
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return static_cast<uint32_t>(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16));
  }
  // The window's pixels as $00BBGGRR, row by row (empty when it cannot be read).
  std::vector<uint32_t> Pixels(Window W, int Width, int Height) {
    std::vector<uint32_t> out;
    XImage* image =
        XGetImage(FDisplay, W, 0, 0, static_cast<unsigned>(Width), static_cast<unsigned>(Height), AllPlanes, ZPixmap);
    if (image == nullptr) return out;
    out.reserve(static_cast<size_t>(Width) * static_cast<size_t>(Height));
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        out.push_back(static_cast<uint32_t>(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16)));
      }
    XDestroyImage(image);
    return out;
  }

 private:
  std::vector<unsigned long> Children(Window W) {
    std::vector<unsigned long> out;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(FDisplay, W, &root, &parent, &children, &n)) return out;
    out.assign(children, children + n);
    if (children != nullptr) XFree(children);
    return out;
  }
  std::vector<Window> Viewable(Window Parent = 0) {
    std::vector<Window> out;
    for (Window w : Children(Parent != 0 ? Parent : DefaultRootWindow(FDisplay))) {
      XWindowAttributes a;
      if (XGetWindowAttributes(FDisplay, w, &a) && a.map_state == IsViewable) out.push_back(w);
    }
    return out;
  }
  Window FindBelow(Window Parent, const std::string& Title, int Depth) {
    for (Window w : Viewable(Parent)) {
      if (TitleOf(w) == Title) return w;
      if (Depth > 1)
        if (Window found = FindBelow(w, Title, Depth - 1)) return found;
    }
    return 0;
  }
  std::string TitleOf(Window W) {
    char* name = nullptr;
    std::string out;
    if (XFetchName(FDisplay, W, &name) && name != nullptr) out = name;
    if (name != nullptr) XFree(name);
    return out;
  }

  static Display*& Mine() {
    static Display* display = nullptr;
    return display;
  }
  using THandler = int (*)(Display*, XErrorEvent*);
  static THandler& Previous() {
    static THandler handler = nullptr;
    return handler;
  }
  static int IgnoreMine(Display* D, XErrorEvent* E) {
    if (D == Mine()) return 0;
    // The host's handler may come back here for a connection that is neither's.
    static thread_local bool passing = false;
    if (passing || Previous() == nullptr) return 0;
    passing = true;
    const int result = Previous()(D, E);
    passing = false;
    return result;
  }

  Display* FDisplay;
};

}  // namespace desktop_helpers
