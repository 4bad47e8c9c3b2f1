// UTF-8 text typed into an edit through a real window on an X server of the test's own
// (Xvfb): the keys come through the X test extension from a second thread, the form lives
// on the main thread, which runs the message loop.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_controls.h"
#include "tests/platform/controls_helpers.h"

#include "tests/shared/desktop_helpers.h"  // last: the X headers' macros

using namespace plat;
using namespace desktop_helpers;
using controls_helpers::ValidUtf8;

namespace {

class DesktopText : public DesktopTest {};

// What another program reads from the system clipboard ("(failed)" when it cannot).
std::string SystemClipboard() {
  std::string got;
  FILE* f = popen("timeout 120 xclip -o -selection clipboard 2>/dev/null", "r");
  if (f == nullptr) return "(failed)";
  char buffer[256];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) got.append(buffer, n);
  return pclose(f) == 0 ? got : "(failed)";
}

}  // namespace

// A person types "Grüße ∑" (ü, ß and ∑ as key symbols of their own), takes the sign back
// with Backspace, selects "ß" with Shift+Left and copies it: every OnChange sees whole
// characters, and another program pastes valid UTF-8.
TEST_F(DesktopText, TypedUtf8StaysWholeCharacters) {
  TForm* main = nullptr;
  Application()->CreateForm(main);
  main->SetCaption("Text test");
  main->SetBounds(40, 40, 300, 80);
  auto* edit = new TEdit(main);
  edit->SetParent(main);
  edit->SetBounds(10, 10, 200, 21);
  std::vector<std::string> changes;
  std::atomic<int> changed{0};
  edit->OnChange = [&](TObject*) {
    changes.push_back(edit->Text());
    ++changed;
  };

  std::vector<std::string> failures;
  std::string copied;
  std::thread person([&] {
    TPerson p;
    auto fail = [&](const std::string& what) { failures.push_back(what); };
    const Window w = p.Meet("Text test", failures);
    if (w == 0) return;
    if (!p.WaitForKeyboard(w)) fail("the window never got the keyboard");
    p.Click(w, 20, 20);
    // The key is read before its key code gets the next symbol: a symbol is the text's
    // Change-th change.
    auto symbol = [&](KeySym Sym, int Change) {
      p.TypeSymbol(Sym);
      if (!WaitUntil([&] { return changed >= Change; })) fail("a typed symbol never arrived");
    };
    p.KeyWith(XK_Shift_L, XK_g);
    p.Key(XK_r);
    symbol(XK_udiaeresis, 3);
    symbol(XK_ssharp, 4);
    p.Key(XK_e);
    p.Key(XK_space);
    symbol(0x1002211, 7);  // U+2211, the n-ary sum
    p.Key(XK_BackSpace);
    p.Key(XK_Left);
    p.Key(XK_Left);
    p.KeyWith(XK_Shift_L, XK_Left);
    p.KeyWith(XK_Control_L, XK_c);
    // The copy is offered once the loop has read the keys.
    WaitUntil([&] { return (copied = SystemClipboard()) == "\xC3\x9F"; });
    p.Close(w);
    if (!WaitUntil([&] { return p.Find("Text test") == 0; })) {
      fail("the close button did not close the window");
      if (Window x = p.Find("Text test")) p.Close(x);
    }
  });
  Application()->Run();
  person.join();

  for (const std::string& f : failures) ADD_FAILURE() << f;
  const std::string word =
      "Gr\xC3\xBC\xC3\x9F"
      "e ";
  EXPECT_EQ(changes, (std::vector<std::string>{"G", "Gr", "Gr\xC3\xBC", "Gr\xC3\xBC\xC3\x9F",
                                               "Gr\xC3\xBC\xC3\x9F"
                                               "e",
                                               word, word + "\xE2\x88\x91", word}));
  for (const std::string& c : changes) EXPECT_TRUE(ValidUtf8(c)) << c;
  EXPECT_EQ(edit->Text(), word);
  EXPECT_EQ(copied, "\xC3\x9F");
  EXPECT_TRUE(ValidUtf8(copied));
  delete main;
}

// A person types a letter before a lone accent, an emoji with a skin tone, takes the emoji
// with Shift+Left and copies it, deletes it with one Backspace; then turns the wheel over a
// memo of 100 lines and clicks its top row.
TEST_F(DesktopText, CharactersAsSeenAndTheWheelOverTheMemo) {
  TForm* main = nullptr;
  Application()->CreateForm(main);
  main->SetCaption("Characters test");
  main->SetBounds(40, 40, 300, 200);
  auto* edit = new TEdit(main);
  edit->SetParent(main);
  edit->SetBounds(10, 10, 200, 21);
  const std::string acute = "\xCC\x81", thumb = "\xF0\x9F\x91\x8D", tone = "\xF0\x9F\x8F\xBD";
  edit->SetText(acute);
  std::atomic<int> changed{0};
  edit->OnChange = [&](TObject*) { ++changed; };
  auto* memo = new TMemo(main);
  memo->SetParent(main);
  memo->SetBounds(10, 40, 200, 100);
  String lines;
  for (int i = 0; i < 100; ++i) lines += (i ? "\n" : "") + ("line " + std::to_string(i));
  memo->SetText(lines);

  std::vector<std::string> failures;
  std::string copied;
  std::thread person([&] {
    TPerson p;
    auto fail = [&](const std::string& what) { failures.push_back(what); };
    const Window w = p.Meet("Characters test", failures);
    if (w == 0) return;
    if (!p.WaitForKeyboard(w)) fail("the window never got the keyboard");
    // Far from the memo's top row, clicked later: however soon, the two are no double click.
    p.Click(w, 150, 20);
    p.Key(XK_Home);
    p.Key(XK_a);
    p.Key(XK_b);
    p.Key(XK_End);
    // The key is read before its key code gets the next symbol: after "a" and "b", the
    // symbols are the text's third and fourth changes.
    int change = 2;
    for (KeySym s : {KeySym{0x101F44D}, KeySym{0x101F3FD}}) {
      p.TypeSymbol(s);
      ++change;
      if (!WaitUntil([&] { return changed >= change; })) fail("a typed symbol never arrived");
    }
    p.KeyWith(XK_Shift_L, XK_Left);
    p.KeyWith(XK_Control_L, XK_c);
    WaitUntil([&] { return (copied = SystemClipboard()) == thumb + tone; });
    p.Key(XK_BackSpace);
    // Five notches down (button 5) over the memo, then a click on its top row.
    for (int notch = 0; notch < 5; ++notch) p.Click(w, 100, 90, 5);
    p.Click(w, 12, 43);
    // The window closes after the loop has read the wheel and the click, which came first.
    p.Close(w);
    if (!WaitUntil([&] { return p.Find("Characters test") == 0; })) {
      fail("the close button did not close the window");
      if (Window x = p.Find("Characters test")) p.Close(x);
    }
  });
  Application()->Run();
  person.join();

  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_EQ(copied, thumb + tone);
  EXPECT_EQ(edit->Text(), "a" + acute + "b");
  EXPECT_EQ(memo->CaretPos(), (TPoint{0, 15}));
  delete main;
}
