// The time from a key to its picture on the screen, in a window of 720 x 520 and of
// 3840 x 2160. The program opens an X server of its own (Xvfb) and shows one form there;
// a second X client types through the X test extension and reads the screen back until
// the key's picture is there. A key repaints and sends only what it changed, so the large
// window should cost about what the small one does: compare the two sizes of each form.
// BM_MemoKey types into a memo that fills the form (a letter, then Backspace);
// BM_TableEditorKey moves the table editor's cursor (Right, then Left), which shows in the
// cursor read-out in its top-left corner.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/plat_controls.h"
#include "platform/plat_controls/internal/surface.h"
#include "tests/shared/xvfb_helpers.h"
#include "qelcontrols/Qel_ntabed.h"

// Last: the X headers' macros (None, Bool...) clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using Clock = std::chrono::steady_clock;

using xvfb_helpers::TXvfb;

// A screen that holds the largest window.
TXvfb& Server() {
  static TXvfb server("3900x2200x24");
  return server;
}

// The person: types and looks at the screen over a connection of its own.
class TPerson {
 public:
  TPerson() : FDisplay(XOpenDisplay(Server().Display().c_str())) {}
  ~TPerson() {
    if (FDisplay != nullptr) XCloseDisplay(FDisplay);
  }
  TPerson(const TPerson&) = delete;
  TPerson& operator=(const TPerson&) = delete;
  bool Ready() const { return FDisplay != nullptr; }

  void Key(KeySym Sym) {
    const KeyCode code = XKeysymToKeycode(FDisplay, Sym);
    XTestFakeKeyEvent(FDisplay, code, True, CurrentTime);
    XTestFakeKeyEvent(FDisplay, code, False, CurrentTime);
    XFlush(FDisplay);
  }
  // The pixels of the screen's rectangle (X, Y, W, H).
  std::vector<char> Look(int X, int Y, int W, int H) {
    XImage* image = XGetImage(FDisplay, DefaultRootWindow(FDisplay), X, Y, static_cast<unsigned>(W),
                              static_cast<unsigned>(H), AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    std::vector<char> pixels(image->data, image->data + static_cast<size_t>(image->bytes_per_line) * H);
    XDestroyImage(image);
    return pixels;
  }

 private:
  Display* FDisplay;
};

// Runs the program's loop until Done holds; false when it did not within a minute.
bool RunUntil(const std::function<bool()>& Done) {
  const auto end = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < end) {
    plat::ctl::Host().Windows->HandleEvents(false);
    if (Done()) return true;
  }
  return false;
}

// Shows Form on the screen, gives Control the keyboard and times the keys of Keys in turn,
// each from its press to the moment the screen's rectangle Watch shows its effect.
void TimeKeys(benchmark::State& State, plat::TForm& Form, plat::TWinControl* Control, std::vector<KeySym> Keys,
              plat::TRect Watch) {
  if (Server().Display().empty()) {
    State.SkipWithError("Xvfb did not start");
    return;
  }
  setenv("DISPLAY", Server().Display().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  plat::ctl::OpenDesktopHost();
  TPerson person;
  if (!person.Ready()) {
    State.SkipWithError("cannot reach the X server");
    return;
  }
  Form.SetBounds(0, 0, static_cast<plat::Integer>(State.range(0)), static_cast<plat::Integer>(State.range(1)));
  Form.Show();
  Control->SetFocus();
  auto look = [&] { return person.Look(Watch.Left, Watch.Top, Watch.Width(), Watch.Height()); };
  // The window shows the form's picture: its background no longer black.
  std::vector<char> before;
  if (!RunUntil([&] {
        before = look();
        for (char c : before)
          if (c != 0) return true;
        return false;
      })) {
    State.SkipWithError("the window did not show");
    return;
  }
  size_t k = 0;
  for (auto _ : State) {
    person.Key(Keys[k++ % Keys.size()]);
    std::vector<char> after;
    if (!RunUntil([&] { return (after = look()) != before; })) {
      State.SkipWithError("a key did not show on the screen");
      break;
    }
    before.swap(after);
  }
  Form.Hide();
  RunUntil([] { return true; });
}

void BM_MemoKey(benchmark::State& State) {
  plat::TForm form;
  form.SetCaption("Memo");
  auto* memo = new plat::TMemo(&form);
  memo->SetParent(&form);
  memo->SetAlign(plat::alClient);
  TimeKeys(State, form, memo, {XK_a, XK_BackSpace}, {2, 2, 60, 20});
}
BENCHMARK(BM_MemoKey)->Args({720, 520})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TableEditorKey(benchmark::State& State) {
  plat::TForm form;
  form.SetCaption("Table");
  auto* ed = new Qel_ntabed::TNTabEd(&form);
  ed->SetParent(&form);
  ed->SetAlign(plat::alClient);
  ed->Redimension(40, 100);
  TimeKeys(State, form, ed, {XK_Right, XK_Left}, {2, 2, 60, 20});
}
BENCHMARK(BM_TableEditorKey)->Args({720, 520})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
