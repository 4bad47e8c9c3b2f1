// The table editor's Copy on an X server of its own (Xvfb): the table reaches the system
// clipboard, where another X client reads it and another form's memo pastes it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_controls.h"
#include "platform/plat_graphics.h"
#include "qelcontrols/Qel_ntabed.h"

#include "tests/shared/desktop_helpers.h"  // last: the X headers' macros

using namespace plat;
using namespace desktop_helpers;
using Qel_ntabed::TNTabEd;

namespace {

class DesktopClipboard : public DesktopTest {};

// The output of Command, or "(failed)".
std::string Output(const std::string& Command) {
  std::string got;
  FILE* f = popen(("timeout 120 " + Command).c_str(), "r");
  if (f == nullptr) return "(failed)";
  char buffer[256];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) got.append(buffer, n);
  return pclose(f) == 0 ? got : "(failed)";
}

// A block copied in the table editor of one window is read by xclip byte for byte and
// pasted with Ctrl+V into the memo of another window: the CR LF table text, unchanged.
TEST_F(DesktopClipboard, TableCopiedInTheEditorPastesIntoAnotherForm) {
  const std::string table = " 1.00\t2.00\r\n 3.00\t4.00\r\n";

  TForm* main = nullptr;
  Application()->CreateForm(main);
  main->SetCaption("Table");
  main->SetBounds(30, 40, 320, 200);
  auto* ed = new TNTabEd(main);
  ed->SetParent(main);
  ed->SetAlign(alClient);
  ed->Redimension(3, 3);
  ed->SetElem(1, 1, 1);
  ed->SetElem(2, 1, 2);
  ed->SetElem(1, 2, 3);
  ed->SetElem(2, 2, 4);
  for (int c = 1; c <= 2; ++c) ed->SetPrecision(c, 2);
  ed->SetClipboardUseFullPrec(false);

  TForm other;
  other.SetCaption("Paste");
  other.SetBounds(400, 300, 300, 200);
  auto* memo = new TMemo(&other);
  memo->SetParent(&other);
  memo->SetAlign(alClient);
  other.Show();

  // The person asks for the copy once both windows show (1); the loop copies (2) and
  // tells when the memo holds text (3).
  std::atomic<int> stage{0};
  std::string copied;
  const HWND timer = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != WM_TIMER) return;
    if (stage == 1) {
      ed->SetSelection({2, 1, 3, 2});  // the data block (1, 1)-(2, 2)
      ed->PopupMenuClickCopy(nullptr);
      copied = Clipboard()->AsText();
      stage = 2;
    } else if (stage == 2 && !memo->Text().empty()) {
      stage = 3;
    }
  });
  SetTimer(timer, 1, 20);

  std::string seen = "(not read)";
  std::vector<std::string> failures;
  std::thread person([&] {
    TPerson p;
    auto fail = [&](const std::string& what) { failures.push_back(what); };
    const Window table_window = p.WaitFor("Table");
    const Window paste_window = p.WaitFor("Paste");
    if (table_window == 0 || paste_window == 0) fail("the windows never showed");
    stage = 1;
    if (!WaitUntil([&] { return stage >= 2; })) fail("the editor never copied");
    // Another X client asks the window system for the clipboard while the loop serves it.
    seen = Output("xclip -o -selection clipboard");
    if (paste_window != 0) {
      // The click gives the memo's window the keyboard; the keys go wherever it is then.
      p.Click(paste_window, 20, 20);
      if (!p.WaitForKeyboard(paste_window)) fail("the click did not give the memo's window the keyboard");
      p.KeyWith(XK_Control_L, XK_v);
      if (!WaitUntil([&] { return stage == 3; })) fail("Ctrl+V pasted nothing");
    }
    for (const char* title : {"Paste", "Table"})
      if (Window w = p.Find(title)) p.Close(w);
    if (!WaitUntil([&] { return p.Find("Table") == 0; })) {
      fail("the close button did not close the window");
      p.Key(XK_Escape);
      if (Window w = p.Find("Table")) p.Close(w);
    }
  });
  Application()->Run();
  person.join();
  DeallocateHWnd(timer);

  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_EQ(copied, table);
  EXPECT_EQ(seen, table);
  EXPECT_EQ(memo->Text(), table);
  delete main;
}

}  // namespace
