// The desktop host on an X server of its own (Xvfb): a person's input comes through the
// X test extension from a second thread that only talks to the X server; the forms live
// on the main thread, which runs the message loop.
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_controls.h"

#include "tests/shared/desktop_helpers.h"  // last: the X headers' macros

using namespace plat;
using namespace desktop_helpers;

namespace {

class DesktopHost : public DesktopTest {
 protected:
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

// A person clicks, types, drops the combo box and steps back a row with a key, picks from
// the popup menu, answers a modal form and closes the window; what the window shows is the
// headless picture.
TEST_F(DesktopHost, PersonUsesAForm) {
  const std::vector<uint32_t> expected = HeadlessPicture([](TForm* twin) { TTestForm t(twin); });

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
    const Window w = p.Meet("Desktop host test", failures, "the main window");
    if (w == 0) return;
    WaitUntil([&] {
      const std::vector<uint32_t> seen = p.Pixels(w, 320, 200);
      mismatches = 0;
      for (size_t i = 0; i < expected.size(); ++i) mismatches += i >= seen.size() || seen[i] != expected[i];
      return mismatches == 0;
    });
    if (!p.WaitForKeyboard(w)) fail("the main window never got the keyboard");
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
    // The keyboard stays with the form: Up takes the combo box to the second row.
    p.Key(XK_Up);
    // The popup menu: a right click on the form, then its second row.
    p.Click(w, 200, 150, 3);
    if (!WaitUntil([&] { return !(popups = p.Popups()).empty(); }))
      fail("the popup menu never showed");
    else
      p.Click(popups.front(), 40, 2 + 20 + 10);
    WaitUntil([&] { return p.Popups().empty(); });
    // The modal form, answered with its OK button.
    p.Click(w, 40, 60);
    const Window d = p.WaitFor("Modal form");
    if (d == 0)
      fail("the modal form never showed");
    else
      p.Click(d, 90, 50);
    if (!WaitUntil([&] { return p.Find("Modal form") == 0; })) fail("the modal form stayed");
    // The person makes the window larger, then presses its close button.
    p.Resize(w, 360, 230);
    p.Close(w);
    // Whatever went wrong, nothing is left open that keeps Run going.
    if (!WaitUntil([&] { return p.Find("Desktop host test") == 0; })) {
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
  EXPECT_EQ(t.Combo->ItemIndex(), 1);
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
    const Window w = p.Meet("Pick list", failures);
    if (w == 0) return;
    if (!p.WaitForKeyboard(w)) fail("the window never got the keyboard");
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
    if (!WaitUntil([&] { return p.Find("Pick list") == 0; })) {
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
    if (FILE* f = popen(("timeout 120 " + Command).c_str(), "r")) {
      char buffer[256];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) got.append(buffer, n);
      if (pclose(f) == 0) out = got;
    }
    std::lock_guard<std::mutex> guard(lock);
    done = true;
  });
  const auto end = Clock::now() + std::chrono::seconds(150);  // a guard: the command has its own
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
  EXPECT_TRUE(WaitUntil([] { return Clipboard()->HasFormat(CF_TEXT); })) << "the clipboard never offered xclip's text";
  EXPECT_EQ(Clipboard()->AsText(), copied);

  // A bitmap stays inside the process and takes the text away.
  TBitmap picture(4, 4);
  Clipboard()->Assign(&picture);
  EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));
  delete main;
}

// An exception that no handler takes shows in a message form; Enter closes it, and the
// keys go on to the edit that had the focus before.
TEST_F(DesktopHost, ExceptionsShowInAMessageForm) {
  TForm* main = nullptr;
  Application()->CreateForm(main);
  main->SetCaption("Failing");
  auto* edit = new TEdit(main);
  edit->SetParent(main);
  edit->SetBounds(10, 10, 120, 21);
  main->SetActiveControl(edit);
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
    if (box == 0)
      failures.push_back("the message form never showed");
    else if (!p.WaitForKeyboard(box))
      failures.push_back("the message form never got the keyboard");
    else
      p.Click(box, 20, 20);
    p.Key(XK_Return);
    if (!WaitUntil([&] { return p.Find("Error") == 0; })) failures.push_back("the message form stayed");
    if (Window w = p.WaitFor("Failing")) {
      if (!p.WaitForKeyboard(w)) failures.push_back("the form did not get the keyboard back");
      p.Type("ok");
      p.Close(w);
    }
  });
  Application()->Run();
  person.join();
  DeallocateHWnd(timer);
  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_TRUE(raised);
  EXPECT_EQ(edit->Text(), "ok");
  delete main;
}

// The processor time of the whole program so far, in seconds.
double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// An idle loop sleeps: once the window shows its picture and has the keyboard, two seconds
// of the program take under 5 % of one core, counted in the program's own processor time
// (which a busy machine does not inflate).
TEST_F(DesktopHost, IdleLoopTakesNoProcessorTime) {
  TForm* main = nullptr;
  Application()->CreateForm(main);
  main->SetCaption("Idle");
  main->SetBounds(40, 40, 200, 100);
  // Should the person fail to close the window, the loop still ends.
  const HWND guard = AllocateHWnd([](TMessage& m) {
    if (m.Msg == WM_TIMER) Application()->Terminate();
  });
  SetTimer(guard, 1, 120000);
  double cpu = -1, wall = 0;
  std::vector<std::string> failures;
  std::thread person([&] {
    TPerson p;
    const Window w = p.Meet("Idle", failures);
    if (w == 0) return;
    if (!WaitUntil([&] { return p.Pixel(w, 5, 5) == static_cast<uint32_t>(ColorToRGB(clBtnFace)); }))
      failures.push_back("the window never showed its picture");
    if (!p.WaitForKeyboard(w)) failures.push_back("the window never got the keyboard");
    // The person only watches: the measured window holds the loop's work alone.
    const double cpu0 = ProcessSeconds();
    const auto started = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    cpu = ProcessSeconds() - cpu0;
    wall = std::chrono::duration<double>(Clock::now() - started).count();
    p.Close(w);
    if (!WaitUntil([&] { return p.Find("Idle") == 0; }))
      failures.push_back("the close button did not close the window");
  });
  Application()->Run();
  person.join();
  DeallocateHWnd(guard);
  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_GE(wall, 2.0);
  EXPECT_GE(cpu, 0.0) << "nothing was measured";
  EXPECT_LT(cpu, 0.05 * wall) << cpu << " s of processor time in " << wall << " s";
  delete main;
}

}  // namespace
