// Copies to other programs through the X clipboard, on an X server of the test's own: a text
// copied with Ctrl+C from a memo, of any size, is read back whole by another program (xclip)
// and by the program itself, which goes on running. Texts larger than the server takes in one
// request go out in pieces; one that just fits goes whole. The person acts from a thread of
// its own.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/plat_controls.h"
#include "platform/plat_graphics.h"

#include "tests/shared/watch_helpers.h"

#include "tests/shared/clipboard_helpers.h"
#include "tests/shared/desktop_helpers.h"  // last: the X headers' macros

using namespace plat;
using namespace desktop_helpers;
using clipboard_helpers::Difference;
using clipboard_helpers::LargeText;
using clipboard_helpers::Output;
using watch_helpers::TWatch;

namespace {

class DesktopCopy : public DesktopTest {};

// Waits for an event of type Type on the window W of the connection D.
bool WaitForEvent(Display* D, ::Window W, int Type, XEvent& E) {
  return WaitUntil([&] { return XCheckTypedWindowEvent(D, W, Type, &E) == True; });
}

// A program that asks for the clipboard's text, takes its first piece and goes, window and
// all, in the middle of the pieces; false when the text did not come in pieces.
bool ReaderLeavesInTheMiddle(Display* D, Atom Clipboard) {
  const ::Window w = XCreateSimpleWindow(D, DefaultRootWindow(D), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(D, w, PropertyChangeMask);
  const Atom property = XInternAtom(D, "QEL_TEST_PASTE", False);
  XConvertSelection(D, Clipboard, XInternAtom(D, "UTF8_STRING", False), property, w, CurrentTime);
  XFlush(D);
  XEvent e;
  bool inPieces = WaitForEvent(D, w, SelectionNotify, e) && e.xselection.property == property;
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  // Taking the announcement off asks for the first piece.
  inPieces = inPieces && XGetWindowProperty(D, w, property, 0, 1, True, AnyPropertyType, &type, &format, &items, &after,
                                            &data) == Success;
  if (data != nullptr) XFree(data);
  inPieces = inPieces && type == XInternAtom(D, "INCR", False);
  inPieces = inPieces && WaitUntil([&] {
               return XCheckTypedWindowEvent(D, w, PropertyNotify, &e) == True && e.xproperty.atom == property &&
                      e.xproperty.state == PropertyNewValue;
             });
  XDestroyWindow(D, w);
  XSync(D, False);
  return inPieces;
}

// The bytes of the largest text one request of the server can put in a property: the request
// takes 28 bytes of its own (with the length of a big request).
size_t LargestWhole() {
  Display* d = XOpenDisplay(Server().Display().c_str());
  if (d == nullptr) return 0;
  const long words = XExtendedMaxRequestSize(d) > 0 ? XExtendedMaxRequestSize(d) : XMaxRequestSize(d);
  XCloseDisplay(d);
  return static_cast<size_t>(words) * 4 - 28;
}

// Each text is put in the memo, selected with Ctrl+A and copied with Ctrl+C; xclip reads it
// back, and so does the program (Clipboard()->AsText()). The largest text the server takes in
// one request, one byte more, and a small one after them. A reader that goes in the middle of
// the pieces costs nothing: the next reads the text whole.
TEST_F(DesktopCopy, TextsOfAnySizeCopyWhole) {
  const size_t largest = LargestWhole();
  ASSERT_GT(largest, 1000000u) << "no X server to ask";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"the largest one request takes", LargeText(largest, 'A', true)},
      {"one byte more", LargeText(largest + 1, 'B', true)},
      {"a small text after them", "small after large\n"},
  };

  TForm* main = nullptr;
  Application()->CreateForm(main);
  main->SetCaption("Copy test");
  main->SetBounds(40, 60, 300, 200);
  auto* memo = new TMemo(main);
  memo->SetParent(main);
  memo->SetBounds(10, 10, 250, 150);
  std::atomic<bool> entered = false;
  memo->OnEnter = [&](TObject*) { entered = true; };

  // The loop puts case Next's text in the memo (the person asks by setting it), and reads
  // the clipboard back when asked (Read).
  std::mutex mutex;
  int next = -1, shown = -1;
  bool read = false;
  std::string readBack;
  TWatch watch([&] {
    std::lock_guard<std::mutex> lock(mutex);
    if (next != shown) {
      memo->SetText(cases[static_cast<size_t>(next)].second);
      shown = next;
    }
    if (read) {
      readBack = Clipboard()->AsText();
      read = false;
    }
  });

  std::vector<std::string> failures;
  std::thread person([&] {
    TPerson p;
    const Window w = p.Meet("Copy test", failures);
    if (w == 0) return;
    p.Click(w, 100, 60);
    if (!p.WaitForKeyboard(w)) failures.push_back("the window has no keyboard");
    if (!WaitUntil([&] { return entered.load(); })) failures.push_back("the click missed the memo");
    Display* d = XOpenDisplay(Server().Display().c_str());
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const ::Window mine = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    for (size_t i = 0; i < cases.size(); ++i) {
      const auto& [name, text] = cases[i];
      {
        std::lock_guard<std::mutex> lock(mutex);
        next = static_cast<int>(i);
      }
      if (!WaitUntil([&] {
            std::lock_guard<std::mutex> lock(mutex);
            return shown == next;
          }))
        failures.push_back(name + ": the memo never showed the text");
      // The person's window holds the clipboard until the copy takes it.
      XSetSelectionOwner(d, clipboard, mine, CurrentTime);
      XSync(d, False);
      p.KeyWith(XK_Control_L, XK_a);
      p.KeyWith(XK_Control_L, XK_c);
      if (!WaitUntil([&] {
            const ::Window owner = XGetSelectionOwner(d, clipboard);
            return owner != 0 && owner != mine;
          })) {
        failures.push_back(name + ": Ctrl+C did not take the clipboard");
        continue;
      }
      std::string seen = Output("xclip -o -selection clipboard");
      if (seen != text) failures.push_back(name + ": xclip read " + Difference(seen, text));
      if (text.size() > largest) {
        if (!ReaderLeavesInTheMiddle(d, clipboard)) failures.push_back(name + ": the text did not come in pieces");
        if ((seen = Output("xclip -o -selection clipboard")) != text)
          failures.push_back(name + ": after a reader left in the middle, xclip read " + Difference(seen, text));
      }
      {
        std::lock_guard<std::mutex> lock(mutex);
        read = true;
      }
      if (!WaitUntil([&] {
            std::lock_guard<std::mutex> lock(mutex);
            return !read;
          }))
        failures.push_back(name + ": the program did not read its clipboard");
      std::lock_guard<std::mutex> lock(mutex);
      if (readBack != text) failures.push_back(name + ": the program read " + Difference(readBack, text));
      readBack.clear();
    }
    XDestroyWindow(d, mine);
    XCloseDisplay(d);
    p.Close(w);
    if (!WaitUntil([&] { return p.Find("Copy test") == 0; })) failures.push_back("the window did not close");
  });
  Application()->Run();
  person.join();
  for (const std::string& f : failures) ADD_FAILURE() << f;
  delete main;
}

}  // namespace
