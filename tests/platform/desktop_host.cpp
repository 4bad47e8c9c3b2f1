// The desktop host on an X server of its own (Xvfb): a person's input comes through the
// X test extension from a second thread that only talks to the X server; the forms live
// on the main thread, which runs the message loop.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_controls.h"

// Last: the X headers define macros (None, Bool, ...) that other headers use as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace plat;

// SDL's start-up asks the session bus for settings, and the bus library keeps a buffer of
// that to the end of the process: not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

using Clock = std::chrono::steady_clock;

// An X server of the test's own on a free display; the test fails when it cannot start.
class TXvfb {
 public:
  TXvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    FPid = fork();
    if (FPid == 0) {
      // The server ends with the test and keeps the test's output to itself.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) FDisplay = ":" + number;
  }
  ~TXvfb() {
    if (FPid > 0) {
      kill(FPid, SIGTERM);
      waitpid(FPid, nullptr, 0);
    }
  }
  const std::string& Display() const { return FDisplay; }

 private:
  pid_t FPid = -1;
  std::string FDisplay;
};

TXvfb& Server() {
  static TXvfb server;
  return server;
}

bool WaitUntil(const std::function<bool()>& Condition, double Seconds = 20) {
  const auto end = Clock::now() + std::chrono::duration<double>(Seconds);
  while (Clock::now() < end) {
    if (Condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return Condition();
}

// The person at the screen: a connection of its own to the X server.
class TPerson {
 public:
  TPerson() : FDisplay(XOpenDisplay(Server().Display().c_str())) {
    // Windows come and go while the person looks at them: errors about a window that is
    // gone are the person's own to ignore; others go to the handler that was there.
    Mine() = FDisplay;
    Previous() = XSetErrorHandler([](Display* D, XErrorEvent* E) -> int {
      if (D == Mine()) return 0;
      return Previous() != nullptr ? Previous()(D, E) : 0;
    });
  }
  ~TPerson() {
    XSetErrorHandler(Previous());
    if (FDisplay != nullptr) XCloseDisplay(FDisplay);
  }
  bool Connected() const { return FDisplay != nullptr; }

  // The viewable window with the title, or 0.
  Window Find(const std::string& Title) {
    for (Window w : Viewable())
      if (TitleOf(w) == Title) return w;
    return 0;
  }
  Window WaitFor(const std::string& Title) {
    Window found = 0;
    WaitUntil([&] { return (found = Find(Title)) != 0; });
    return found;
  }
  // The viewable windows that bypass the window manager (menus, hints).
  std::vector<Window> Popups() {
    std::vector<Window> out;
    for (Window w : Viewable()) {
      XWindowAttributes a;
      if (XGetWindowAttributes(FDisplay, w, &a) && a.override_redirect) out.push_back(w);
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
  void Key(KeySym Sym) {
    const KeyCode code = XKeysymToKeycode(FDisplay, Sym);
    XTestFakeKeyEvent(FDisplay, code, True, 0);
    XTestFakeKeyEvent(FDisplay, code, False, 0);
    XSync(FDisplay, False);
  }
  void Type(const std::string& Text) {
    for (char c : Text) Key(static_cast<KeySym>(c));
  }
  // A key that types Sym, on a key code the keyboard map does not use.
  void TypeSymbol(KeySym Sym) {
    int low = 0, high = 0;
    XDisplayKeycodes(FDisplay, &low, &high);
    KeySym syms[1] = {Sym};
    XChangeKeyboardMapping(FDisplay, high, 1, syms, 1);
    XSync(FDisplay, False);
    // The clients learn of the new map first (MappingNotify), then get the key.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XTestFakeKeyEvent(FDisplay, high, True, 0);
    XTestFakeKeyEvent(FDisplay, high, False, 0);
    XSync(FDisplay, False);
  }
  void Resize(Window W, unsigned Width, unsigned Height) {
    XResizeWindow(FDisplay, W, Width, Height);
    XSync(FDisplay, False);
  }
  // As a window manager does when the close button is pressed.
  void Close(Window W) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = W;
    e.xclient.message_type = XInternAtom(FDisplay, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(FDisplay, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(FDisplay, W, False, NoEventMask, &e);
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
    XImage* image = XGetImage(FDisplay, W, 0, 0, static_cast<unsigned>(Width), static_cast<unsigned>(Height),
                              AllPlanes, ZPixmap);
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
  std::vector<Window> Viewable() {
    std::vector<Window> out;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(FDisplay, DefaultRootWindow(FDisplay), &root, &parent, &children, &n)) return out;
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(FDisplay, children[i], &a) && a.map_state == IsViewable) out.push_back(children[i]);
    }
    if (children != nullptr) XFree(children);
    return out;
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

  Display* FDisplay;
};

class DesktopHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { XInitThreads(); }
  void SetUp() override {
    ASSERT_FALSE(Server().Display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", Server().Display().c_str(), 1);
  }
  void TearDown() override {
    Application()->OnShowModal = nullptr;
    Application()->OnPopupMenu = nullptr;
  }
};

// The form of the walk-through: an edit, a button, a combo box and a popup menu.
struct TTestForm {
  explicit TTestForm(TForm* Form) : F(Form) {
    F->SetCaption("Desktop host test");
    F->SetBounds(30, 40, 320, 200);
    Edit = new TEdit(F);
    Edit->SetParent(F);
    Edit->SetBounds(10, 10, 120, 21);
    Button = new TSpeedButton(F);
    Button->SetParent(F);
    Button->SetBounds(10, 50, 75, 25);
    Button->SetCaption("Modal");
    Combo = new TComboBox(F);
    Combo->SetParent(F);
    Combo->SetBounds(150, 10, 140, 21);
    Combo->SetStyle(csDropDownList);
    for (const char* s : {"one", "two", "three"}) Combo->Items()->Add(s);
    Menu = new TPopupMenu(F);
    for (const char* s : {"First", "Second"}) {
      auto* item = new TMenuItem(F);
      item->SetCaption(s);
      Menu->Items()->Add(item);
    }
    F->SetPopupMenu(Menu);
  }
  TForm* F;
  TEdit* Edit;
  TSpeedButton* Button;
  TComboBox* Combo;
  TPopupMenu* Menu;
};

TEST_F(DesktopHost, WithoutDisplayRunRaises) {
  const std::string display = std::getenv("DISPLAY");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  TForm* form = nullptr;
  Application()->CreateForm(form);
  try {
    Application()->Run();
    ADD_FAILURE() << "Run returned";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "no display available");
  }
  EXPECT_EQ(Application()->MainForm(), form);
  setenv("DISPLAY", display.c_str(), 1);
  delete form;
  EXPECT_EQ(Application()->MainForm(), nullptr);
}

// A person clicks, types, drops the combo box, picks from the popup menu, answers a modal
// form and closes the window; what the window shows is the headless picture.
TEST_F(DesktopHost, PersonUsesAForm) {
  std::vector<uint32_t> expected;
  {
    TForm twin;
    TTestForm t(&twin);
    THostDriver driver(&twin);
    TBitmap* b = driver.Paint();
    for (Integer y = 0; y < b->Height(); ++y)
      for (Integer x = 0; x < b->Width(); ++x) expected.push_back(b->ScanLine(y)[x]);
  }

  Application()->Initialize();
  TForm* main = nullptr;
  Application()->CreateForm(main);
  TTestForm t(main);
  std::vector<std::string> picked;
  t.Menu->Items()->Items(0)->OnClick = [&](TObject*) { picked.push_back("First"); };
  t.Menu->Items()->Items(1)->OnClick = [&](TObject*) { picked.push_back("Second"); };
  TModalResult modal = mrNone;
  TForm dialog;
  dialog.SetCaption("Modal form");
  dialog.SetBounds(400, 300, 200, 100);
  auto* ok = new TSpeedButton(&dialog);
  ok->SetParent(&dialog);
  ok->SetBounds(60, 40, 75, 25);
  ok->SetCaption("OK");
  ok->OnClick = [&](TObject*) { dialog.SetModalResult(mrOk); };
  t.Button->OnClick = [&](TObject*) { modal = dialog.ShowModal(); };
  int resized = 0;
  main->OnResize = [&](TObject*) { ++resized; };

  // What the person saw and did; read after Run.
  size_t mismatches = expected.size();
  std::vector<std::string> failures;
  std::thread person([&] {
    TPerson p;
    auto fail = [&](const std::string& what) { failures.push_back(what); };
    if (!p.Connected()) return fail("cannot connect to the X server");
    const Window w = p.WaitFor("Desktop host test");
    if (w == 0) return fail("the main window never showed");
    WaitUntil([&] {
      const std::vector<uint32_t> seen = p.Pixels(w, 320, 200);
      mismatches = 0;
      for (size_t i = 0; i < expected.size(); ++i) mismatches += i >= seen.size() || seen[i] != expected[i];
      return mismatches == 0;
    });
    p.Click(w, 20, 20);
    p.Type("hello");
    p.TypeSymbol(XK_eacute);
    // The combo box's button drops the list below it, in a window of its own; the third row
    // is picked.
    p.Click(w, 282, 20);
    std::vector<Window> popups;
    const Integer row = t.Combo->ItemHeight();
    if (!WaitUntil([&] { return !(popups = p.Popups()).empty(); })) {
      fail("the drop-down list never showed");
    } else {
      const auto [lx, ly] = p.ToScreen(popups.front(), 0, 0);
      const auto [cx, cy] = p.ToScreen(w, 150, 31);
      if (lx != cx || ly != cy) fail("the drop-down list is not below the combo box");
      p.Click(popups.front(), 50, 1 + 2 * row + row / 2);
    }
    if (!WaitUntil([&] { return p.Popups().empty(); })) fail("the drop-down list stayed");
    // The popup menu: a right click on the form, then its second row.
    p.Click(w, 200, 150, 3);
    if (!WaitUntil([&] { return !(popups = p.Popups()).empty(); })) fail("the popup menu never showed");
    else p.Click(popups.front(), 40, 2 + 20 + 10);
    WaitUntil([&] { return p.Popups().empty(); });
    // The modal form, answered with its OK button.
    p.Click(w, 40, 60);
    const Window d = p.WaitFor("Modal form");
    if (d == 0) fail("the modal form never showed");
    else p.Click(d, 90, 50);
    if (!WaitUntil([&] { return p.Find("Modal form") == 0; })) fail("the modal form stayed");
    // The person makes the window larger, then presses its close button.
    p.Resize(w, 360, 230);
    p.Close(w);
    // Whatever went wrong, nothing is left open that keeps Run going.
    if (!WaitUntil([&] { return p.Find("Desktop host test") == 0; }, 10)) {
      fail("the close button did not close the window");
      p.Key(XK_Escape);
      for (const char* title : {"Modal form", "Desktop host test"})
        if (Window x = p.Find(title)) p.Close(x);
    }
  });
  Application()->Run();
  person.join();

  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_EQ(mismatches, 0u) << "pixels of the window differ from the headless picture";
  EXPECT_EQ(t.Edit->Text(), "hello\xC3\xA9");
  EXPECT_EQ(t.Combo->ItemIndex(), 2);
  EXPECT_EQ(picked, std::vector<std::string>{"Second"});
  EXPECT_EQ(modal, mrOk);
  EXPECT_EQ(main->Width(), 360);
  EXPECT_EQ(main->Height(), 230);
  EXPECT_EQ(resized, 1);
  EXPECT_FALSE(main->Visible());
  delete main;
}

// A grid whose cells edit with a pick list of colours.
class TPickGrid : public TDrawGrid {
 public:
  explicit TPickGrid(TComponent* AOwner) : TDrawGrid(AOwner) {
    OnGetEditText = [this](TObject*, Integer, Integer, String& v) { v = Text; };
    OnSetEditText = [this](TObject*, Integer, Integer, const String& v) { Text = v; };
    SetOptions(Options() + TGridOptions{goEditing});
  }
  String Text = "green";

 protected:
  TEditStyle GetEditStyle(Integer, Integer) override { return esPickList; }
  TInplaceEdit* CreateEditor() override {
    auto* e = new TInplaceEditList(this);
    e->OnGetPickListitems = [](Integer, Integer, TStrings* Items) {
      for (const char* s : {"red", "green", "blue"}) Items->Add(s);
    };
    return e;
  }
};

// The grid's pick list drops in a window of its own, below the cell; a click takes a line.
TEST_F(DesktopHost, GridPickListIsAPopupWindow) {
  TForm* main = nullptr;
  Application()->CreateForm(main);
  main->SetCaption("Pick list");
  main->SetBounds(50, 60, 300, 200);
  auto* grid = new TPickGrid(main);
  grid->SetParent(main);
  grid->SetBounds(0, 0, 250, 120);
  const TRect cell = grid->CellRect(1, 1);
  std::vector<std::string> failures;
  std::thread person([&] {
    TPerson p;
    auto fail = [&](const std::string& what) { failures.push_back(what); };
    const Window w = p.WaitFor("Pick list");
    if (w == 0) return fail("the window never showed");
    p.Click(w, cell.Left + 10, cell.Top + 5);
    p.Key(XK_F2);
    p.Click(w, cell.Right - 3, cell.Top + 5);
    std::vector<Window> popups;
    if (!WaitUntil([&] { return !(popups = p.Popups()).empty(); })) {
      fail("the pick list never showed");
    } else {
      const auto [lx, ly] = p.ToScreen(popups.front(), 0, 0);
      const auto [cx, cy] = p.ToScreen(w, cell.Left, cell.Bottom);
      if (std::abs(lx - cx) > 2 || std::abs(ly - cy) > 2) fail("the pick list is not below the cell");
      p.Click(popups.front(), 10, 4);  // the first line
    }
    if (!WaitUntil([&] { return p.Popups().empty(); })) fail("the pick list stayed");
    p.Key(XK_Return);
    p.Close(w);
    if (!WaitUntil([&] { return p.Find("Pick list") == 0; }, 10)) {
      fail("the close button did not close the window");
      p.Key(XK_Escape);
      if (Window x = p.Find("Pick list")) p.Close(x);
    }
  });
  Application()->Run();
  person.join();
  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_EQ(grid->Text, "red");
  delete main;
}

// Runs Command through the shell on another thread (Input on its standard input) while the
// loop handles events, as a clipboard owner must; its output, or "(timeout)".
std::string Converse(const std::string& Command) {
  std::string out = "(timeout)";
  bool done = false;
  std::mutex lock;
  std::thread other([&] {
    std::string got;
    if (FILE* f = popen(("timeout 20 " + Command).c_str(), "r")) {
      char buffer[256];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) got.append(buffer, n);
      if (pclose(f) == 0) out = got;
    }
    std::lock_guard<std::mutex> guard(lock);
    done = true;
  });
  const auto end = Clock::now() + std::chrono::seconds(30);
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(lock);
      if (done || Clock::now() > end) break;
    }
    Application()->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  other.join();
  return out;
}

// With the desktop host running, the clipboard's text is the system's: another X client
// reads what SetAsText offered, byte for byte, and AsText reads what that client copied.
TEST_F(DesktopHost, ClipboardTextIsTheSystemClipboard) {
  TForm* main = nullptr;
  Application()->CreateForm(main);
  main->SetCaption("Clipboard");
  // The host starts with Run; a timer ends it at once.
  const HWND timer = AllocateHWnd([](TMessage& m) {
    if (m.Msg == WM_TIMER) Application()->Terminate();
  });
  SetTimer(timer, 1, 10);
  Application()->Run();
  DeallocateHWnd(timer);

  const std::string table = "a\tb\r\n1\t\xC3\xA9\r\n";
  Clipboard()->SetAsText(table);
  EXPECT_EQ(Converse("xclip -o -selection clipboard"), table);

  const std::string copied = "x\ty\r\n2\t3\r\n";
  // xclip serves its text from the background until the X server ends.
  EXPECT_EQ(Converse("sh -c \"printf 'x\\ty\\r\\n2\\t3\\r\\n' | xclip -i -selection clipboard "
                     ">/dev/null 2>&1\""),
            "");
  EXPECT_TRUE(WaitUntil([] { return Clipboard()->HasFormat(CF_TEXT); }));
  EXPECT_EQ(Clipboard()->AsText(), copied);

  // A bitmap stays inside the process and takes the text away.
  TBitmap picture(4, 4);
  Clipboard()->Assign(&picture);
  EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));
  delete main;
}

// The colour dialog opens as a modal window and returns the swatch the person clicked.
TEST_F(DesktopHost, ColourDialogReturnsTheClickedSwatch) {
  TForm* main = nullptr;
  Application()->CreateForm(main);
  main->SetCaption("Colours");
  TColorDialog dialog;
  bool chosen = false, opened = false;
  // Once the loop runs, the dialog opens; its answer ends the program.
  const HWND timer = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != WM_TIMER || opened) return;
    opened = true;
    chosen = dialog.Execute();
    main->Close();
  });
  SetTimer(timer, 1, 10);
  std::vector<std::string> failures;
  std::thread person([&] {
    TPerson p;
    const Window d = p.WaitFor("Color");
    if (d == 0) return failures.push_back("the colour dialog never showed");
    // The swatches lie in rows of 8, 24 pixels apart from (8, 8); OK sits at the bottom left.
    p.Click(d, 8 + 5 * 24 + 10, 8 + 1 * 24 + 10);
    p.Click(d, 8 + 30, 6 * 24 + 110 - 40 + 12);
    if (!WaitUntil([&] { return p.Find("Colours") == 0; })) {
      failures.push_back("the dialog did not end");
      p.Key(XK_Escape);
      if (Window x = p.Find("Colours")) p.Close(x);
    }
  });
  Application()->Run();
  person.join();
  DeallocateHWnd(timer);
  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_TRUE(chosen);
  EXPECT_EQ(dialog.Color(), TColorDialog::BasicColor(13));
  delete main;
}

// An exception that no handler takes shows in a message form; Enter closes it.
TEST_F(DesktopHost, ExceptionsShowInAMessageForm) {
  TForm* main = nullptr;
  Application()->CreateForm(main);
  main->SetCaption("Failing");
  bool raised = false;
  const HWND timer = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != WM_TIMER || raised) return;
    raised = true;
    throw Exception("Something went wrong");
  });
  SetTimer(timer, 1, 10);
  std::vector<std::string> failures;
  std::thread person([&] {
    TPerson p;
    const Window box = p.WaitFor("Error");
    if (box == 0) failures.push_back("the message form never showed");
    else p.Click(box, 20, 20);
    p.Key(XK_Return);
    if (!WaitUntil([&] { return p.Find("Error") == 0; })) failures.push_back("the message form stayed");
    if (Window w = p.WaitFor("Failing")) p.Close(w);
  });
  Application()->Run();
  person.join();
  DeallocateHWnd(timer);
  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_TRUE(raised);
  delete main;
}

// An idle loop sleeps: two seconds of it take under 5 % of one core.
TEST_F(DesktopHost, IdleLoopTakesNoProcessorTime) {
  TForm* main = nullptr;
  Application()->CreateForm(main);
  main->SetCaption("Idle");
  double cpu = 0, wall = 0;
  rusage start{};
  Clock::time_point started;
  int step = 0;
  // The first tick comes once the window is up and painted; the loop then idles to the second.
  const HWND timer = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != WM_TIMER) return;
    rusage now{};
    getrusage(RUSAGE_SELF, &now);
    if (step++ == 0) {
      start = now;
      started = Clock::now();
      return;
    }
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    cpu = seconds(now.ru_utime) + seconds(now.ru_stime) - seconds(start.ru_utime) - seconds(start.ru_stime);
    wall = std::chrono::duration<double>(Clock::now() - started).count();
    Application()->Terminate();
  });
  SetTimer(timer, 1, 2000);
  Application()->Run();
  DeallocateHWnd(timer);
  EXPECT_GE(wall, 1.9);
  EXPECT_LT(cpu, 0.05 * wall) << cpu << " s of processor time in " << wall << " s";
  delete main;
}

}  // namespace
