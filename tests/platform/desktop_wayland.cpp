// The desktop host on a Wayland compositor without X: sway on its headless backend, grim for
// the pictures of the screen, and a person who acts through the compositor's virtual
// pointer and keyboards (tests/shared/wayland_helpers.h). The forms live on the main
// thread, which runs the message loop; the person acts on a thread of its own and waits,
// up to a generous deadline, for what the program shows or reports before going on.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/plat_controls.h"
#include "tests/shared/wayland_run_helpers.h"

using namespace plat;
using namespace wayland_helpers;

namespace {

// What the program reported, kept for the person's thread: the handlers run on the main
// thread, the person reads while they run.
class TReports {
 public:
  void Add(const std::string& What) {
    std::lock_guard<std::mutex> lock(FMutex);
    FItems.push_back(What);
  }
  void SetText(const std::string& Text) {
    std::lock_guard<std::mutex> lock(FMutex);
    FText = Text;
  }
  std::vector<std::string> Items() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FItems;
  }
  std::string Text() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FText;
  }

 private:
  std::mutex FMutex;
  std::vector<std::string> FItems;
  std::string FText;
};

// The picture of Menu's items as the host shows an open menu with no row hot.
void MenuPicture(TPopupMenu* Menu, TBitmap& Picture) { Menu->Items()->PaintItems(&Picture); }

// Picture (rows of Width pixels) with Over's pixels put at (X, Y).
std::vector<uint32_t> WithPicture(std::vector<uint32_t> Picture, int Width, TBitmap& Over, int X, int Y) {
  for (Integer y = 0; y < Over.Height(); ++y)
    for (Integer x = 0; x < Over.Width(); ++x)
      Picture[static_cast<size_t>((Y + y) * Width + X + x)] = Over.ScanLine(y)[x];
  return Picture;
}

// A form with two menu captions (as a menu bar has) and a combo box, in a window smaller
// than its menus' reach.
struct TPopupForm {
  static constexpr int Width = 240, Height = 160;
  explicit TPopupForm(TForm* Form) : F(Form) {
    F->SetCaption("Popup test");
    F->SetBounds(300, 200, Width, Height);
    for (auto [caption, menu, text, x] : {std::tuple{&File, &FileMenu, "File", 4}, {&View, &ViewMenu, "View", 180}}) {
      *caption = new TLabel(F);
      (*caption)->SetParent(F);
      (*caption)->SetBounds(x, 4, 56, 22);
      (*caption)->SetCaption(text);
      *menu = new TPopupMenu(F);
      for (const char* s : {"Open a file", "Save", "Close"}) {
        auto* item = new TMenuItem(F);
        item->SetCaption(s);
        (*menu)->Items()->Add(item);
      }
    }
    Combo = new TComboBox(F);
    Combo->SetParent(F);
    Combo->SetStyle(csDropDownList);
    Combo->SetBounds(10, 60, 120, 21);
    for (const char* s : {"one", "two", "three"}) Combo->Items()->Add(s);
    Combo->SetItemIndex(0);
  }
  // The menu of a caption opens at its lower left corner (the caption's size is its text's).
  void Wire() {
    for (auto [caption, menu] : {std::pair{File, FileMenu}, {View, ViewMenu}})
      caption->OnClick = [caption = caption, menu = menu](TObject*) {
        const TPoint at = caption->ClientToScreen({0, caption->Height()});
        menu->Popup(at.X, at.Y);
      };
  }
  TForm* F;
  TLabel* File = nullptr;
  TLabel* View = nullptr;
  TPopupMenu* FileMenu = nullptr;
  TPopupMenu* ViewMenu = nullptr;
  TComboBox* Combo;
};

// Menus and a dropped list show inside the window of the form that opens them, where they
// would stand beside the form on X11: at their opener, moved inside the window where they
// would cross its edge. The picture is the headless one of the form with the popup open.
// First of the tests: once the desktop host is open in the process, a combo box drops its
// list on the desktop, also the headless twin's.
TEST(DesktopWayland, PopupsShowAtTheirOpener) {
  ASSERT_TRUE(Compositor().Started()) << "sway did not start:\n" << Compositor().Log();
  constexpr int W = TPopupForm::Width, H = TPopupForm::Height;
  const std::vector<uint32_t> plain = HeadlessPicture([](TForm* twin) { TPopupForm t(twin); });
  // The combo box's arrow, pressed: the list drops below the box, over the form.
  constexpr int ArrowX = 10 + 120 - 8, ArrowY = 70;
  const std::vector<uint32_t> dropped = [] {
    TForm twin;
    TPopupForm t(&twin);
    THostDriver driver(&twin);
    driver.Click(ArrowX, ArrowY);
    driver.MouseLeaveForm();
    TBitmap* b = driver.Paint();
    std::vector<uint32_t> pixels;
    for (Integer y = 0; y < b->Height(); ++y)
      for (Integer x = 0; x < b->Width(); ++x) pixels.push_back(b->ScanLine(y)[x]);
    return pixels;
  }();
  ASSERT_NE(dropped, plain) << "the headless twin's list did not drop inside its form";

  Application()->Initialize();
  TForm* main = nullptr;
  Application()->CreateForm(main);
  TPopupForm t(main);
  t.Wire();
  TReports reports;
  t.Combo->OnChange = [&](TObject*) { reports.SetText(t.Combo->Text()); };
  TBitmap menu;
  MenuPicture(t.FileMenu, menu);
  ASSERT_GT(180 + menu.Width(), W) << "the View menu must cross the window's edge";
  const auto mid = [](TControl* c) { return TPoint{c->Left() + c->Width() / 2, c->Top() + c->Height() / 2}; };
  const auto below = [](TControl* c) { return c->Top() + c->Height(); };
  struct TCase {
    const char* Which;
    int ClickX, ClickY;
    std::vector<uint32_t> Expected;
    bool Close;  // with Esc, to go on with the next case
  };
  const std::vector<TCase> cases = {
      {"the File menu", mid(t.File).X, mid(t.File).Y, WithPicture(plain, W, menu, 4, below(t.File)), true},
      {"the View menu", mid(t.View).X, mid(t.View).Y, WithPicture(plain, W, menu, W - menu.Width(), below(t.View)),
       true},
      {"the combo box's list", ArrowX, ArrowY, dropped, false},
  };
  RunWithPerson(main, "Popup test", [&](TWaylandPerson& p, auto fail) {
    const auto window = [&] { return Compositor().Picture(WindowX, WindowY, W, H); };
    p.Point(ScreenWidth - 1, ScreenHeight - 1);
    if (!WaitFor([&] { return Mismatches(window(), plain) == 0; })) return fail("the form never showed");
    for (const TCase& c : cases) {
      p.Click(WindowX + c.ClickX, WindowY + c.ClickY);
      p.Point(ScreenWidth - 1, ScreenHeight - 1);
      if (!WaitFor([&] { return Mismatches(window(), c.Expected) == 0; }))
        fail(std::string(c.Which) + " did not show at its opener (" + std::to_string(Mismatches(window(), c.Expected)) +
             " pixels differ)");
      if (!c.Close) continue;
      p.Key(KEY_ESC);
      if (!WaitFor([&] { return Mismatches(window(), plain) == 0; })) fail(std::string(c.Which) + " stayed");
    }
    // The list takes the pointer where it shows: its second row is chosen.
    p.Click(WindowX + 30, WindowY + 81 + 1 + 16 + 8);
    if (!WaitFor([&] { return reports.Text() == "two"; })) fail("the list's row was not chosen: " + reports.Text());
  });
  EXPECT_EQ(t.Combo->Text(), "two");
  delete main;
}

// The form of the next test: an edit, a button that counts, one that opens a modal form,
// and a popup menu.
struct TTestForm {
  explicit TTestForm(TForm* Form) : F(Form) {
    F->SetCaption("Wayland test");
    F->SetBounds(30, 40, 240, 120);
    Edit = new TEdit(F);
    Edit->SetParent(F);
    Edit->SetBounds(10, 10, 120, 21);
    Button = new TSpeedButton(F);
    Button->SetParent(F);
    Button->SetBounds(10, 50, 75, 25);
    Button->SetCaption("Count");
    Modal = new TSpeedButton(F);
    Modal->SetParent(F);
    Modal->SetBounds(100, 50, 75, 25);
    Modal->SetCaption("Modal");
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
  TSpeedButton* Modal;
  TPopupMenu* Menu;
};

// The form shows with the headless picture, waits without using the processor, takes a
// click and keys, opens its popup menu (inside its window, at the pointer) and a modal
// form, and closes when the compositor asks it to.
TEST(DesktopWayland, PersonUsesAForm) {
  ASSERT_TRUE(Compositor().Started()) << "sway did not start:\n" << Compositor().Log();
  constexpr int Width = 240, Height = 120;
  const std::vector<uint32_t> expected = HeadlessPicture([](TForm* twin) { TTestForm t(twin); });
  const std::vector<uint32_t> dialogPicture = HeadlessPicture([](TForm* twin) {
    twin->SetBounds(400, 300, 200, 100);
    auto* button = new TSpeedButton(twin);
    button->SetParent(twin);
    button->SetBounds(60, 40, 75, 25);
    button->SetCaption("OK");
  });

  Application()->Initialize();
  TForm* main = nullptr;
  Application()->CreateForm(main);
  TTestForm t(main);
  TReports reports;
  t.Edit->OnChange = [&](TObject*) { reports.SetText(t.Edit->Text()); };
  t.Button->OnClick = [&](TObject*) { reports.Add("click"); };
  TForm dialog;
  dialog.SetCaption("Modal form");
  dialog.SetBounds(400, 300, 200, 100);
  auto* ok = new TSpeedButton(&dialog);
  ok->SetParent(&dialog);
  ok->SetBounds(60, 40, 75, 25);
  ok->SetCaption("OK");
  ok->OnClick = [&](TObject*) { dialog.SetModalResult(mrOk); };
  t.Modal->OnClick = [&](TObject*) { reports.Add(dialog.ShowModal() == mrOk ? "modal ok" : "modal other"); };
  t.Menu->Items()->Items(0)->OnClick = [&](TObject*) { reports.Add("First"); };
  t.Menu->Items()->Items(1)->OnClick = [&](TObject*) { reports.Add("Second"); };
  TBitmap menu;
  MenuPicture(t.Menu, menu);
  // Opened at the pointer near the lower right corner, the menu would cross the window's
  // edges: it moves inside.
  constexpr int PressX = 200, PressY = 100;
  ASSERT_GT(PressX + menu.Width(), Width);
  ASSERT_GT(PressY + menu.Height(), Height);
  const int menuX = Width - menu.Width(), menuY = Height - menu.Height();
  // The window shows the menu's picture there (the edit, which will hold text, aside).
  std::vector<uint32_t> menuPixels;
  for (Integer y = 0; y < menu.Height(); ++y)
    menuPixels.insert(menuPixels.end(), menu.ScanLine(y), menu.ScanLine(y) + menu.Width());

  size_t mismatches = expected.size();
  double idleShare = 1;
  RunWithPerson(
      main, "Wayland test",
      [&](TWaylandPerson& p, auto fail) {
        const auto window = [&] { return Compositor().Picture(WindowX, WindowY, Width, Height); };
        const auto reported = [&](const std::string& what) {
          return WaitFor([&] {
            const std::vector<std::string> items = reports.Items();
            return std::find(items.begin(), items.end(), what) != items.end();
          });
        };
        // The pointer, which the compositor draws into the screen's pictures, rests elsewhere.
        p.Point(ScreenWidth - 1, ScreenHeight - 1);
        // Mapped and drawn: a busy machine may take a while.
        WaitFor([&] { return (mismatches = Mismatches(window(), expected)) == 0; });
        // Once it has settled, the loop waits without using the processor: the least share of
        // a core over one of several windows of a second.
        for (int i = 0; i < 15 && idleShare >= 0.1; ++i) {
          const auto start = std::chrono::steady_clock::now();
          const double used = ProcessSeconds();
          std::this_thread::sleep_for(std::chrono::seconds(1));
          const double share = (ProcessSeconds() - used) /
                               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          idleShare = std::min(idleShare, share);
        }
        p.Click(WindowX + 20, WindowY + 20);
        for (uint32_t key : {KEY_H, KEY_I, KEY_Y, KEY_BACKSPACE}) p.Key(key);
        if (!WaitFor([&] { return reports.Text() == "hi"; })) fail("the keys typed \"" + reports.Text() + "\"");
        p.Click(WindowX + 40, WindowY + 60);
        if (!reported("click")) fail("the click never came");
        // The popup menu, opened with the right button, shows in the window at the pointer;
        // its second row is picked.
        p.Click(WindowX + PressX, WindowY + PressY, BTN_RIGHT);
        p.Point(ScreenWidth - 1, ScreenHeight - 1);
        const auto menuShown = [&] {
          return Mismatches(Compositor().Picture(WindowX + menuX, WindowY + menuY, menu.Width(), menu.Height()),
                            menuPixels);
        };
        if (!WaitFor([&] { return menuShown() == 0; }))
          fail("the popup menu never showed at the pointer (" + std::to_string(menuShown()) + " pixels differ)");
        p.Click(WindowX + menuX + 20, WindowY + menuY + 2 + 20 + 10);
        if (!reported("Second")) fail("the menu's second row was not picked");
        // The modal form, over the main form where the compositor puts it, answered with its
        // OK button once drawn.
        p.Click(WindowX + 120, WindowY + 60);
        p.Point(ScreenWidth - 1, ScreenHeight - 1);
        if (!WaitFor([&] { return Mismatches(Compositor().Picture(WindowX, WindowY, 200, 100), dialogPicture) == 0; }))
          fail("the modal form never showed");
        p.Click(WindowX + 90, WindowY + 50);
        if (!reported("modal ok")) fail("the modal form's OK was not taken");
        if (!WaitFor([&] { return !Compositor().Shows("Modal form"); })) fail("the modal form stayed");
      },
      &dialog);

  EXPECT_EQ(mismatches, 0u) << "pixels of the window differ from the headless picture";
  EXPECT_LT(idleShare, 0.1) << "the waiting loop keeps the processor busy";
  EXPECT_EQ(t.Edit->Text(), "hi");
  EXPECT_EQ(reports.Items(), (std::vector<std::string>{"click", "Second", "modal ok"}));
  EXPECT_FALSE(main->Visible());
  delete main;
}

// Keyboards that send keymaps of their own (as tools that type text and on-screen keyboards
// do: a few keys, a layout without a name) type among the keys of the person's keyboard,
// one after another and each soon after the other's keys, on a machine that may be busy.
TEST(DesktopWayland, KeyboardsWithKeymapsOfTheirOwn) {
  ASSERT_TRUE(Compositor().Started()) << "sway did not start:\n" << Compositor().Log();
  const auto fill = [](TForm* F) {
    F->SetCaption("Keymap test");
    F->SetBounds(30, 40, 240, 80);
    auto* edit = new TEdit(F);
    edit->SetParent(F);
    edit->SetBounds(10, 10, 200, 21);
    return edit;
  };
  const std::vector<uint32_t> shown = HeadlessPicture(fill);
  Application()->Initialize();
  TForm* main = nullptr;
  Application()->CreateForm(main);
  TEdit* edit = fill(main);
  TReports reports;
  edit->OnChange = [&](TObject*) { reports.SetText(edit->Text()); };
  std::string typed;
  RunWithPerson(main, "Keymap test", [&](TWaylandPerson& p, auto fail) {
    p.Point(ScreenWidth - 1, ScreenHeight - 1);
    if (!WaitFor([&] { return Mismatches(Compositor().Picture(WindowX, WindowY, 240, 80), shown) == 0; }))
      return fail("the form never showed");
    p.Click(WindowX + 30, WindowY + 20);
    p.Key(KEY_A);
    if (!WaitFor([&] { return reports.Text() == "a"; })) return fail("the first key typed \"" + reports.Text() + "\"");
    typed = "a";
    const std::vector<std::pair<std::vector<std::string>, std::string>> keymaps = {
        {{"h", "i", "exclam"}, "hi!"}, {{"o", "k", "question", "space"}, "ok? "}, {{"Z", "period"}, "Z."}};
    for (int round = 0; round < 6; ++round) {
      const auto& [keysyms, text] = keymaps[static_cast<size_t>(round) % keymaps.size()];
      {
        TWaylandPerson tool(SmallKeymap(keysyms), false);
        if (!tool.Ready()) return fail("no second virtual keyboard");
        std::vector<uint32_t> codes;
        for (uint32_t c = 1; c <= keysyms.size(); ++c) codes.push_back(c);
        tool.Keys(codes);
      }
      // At once the person's own keyboard again.
      p.Keys({KEY_B, KEY_C});
      typed += text + "bc";
      if (!WaitFor([&] { return reports.Text() == typed; }))
        return fail("round " + std::to_string(round) + " typed \"" + reports.Text() + "\", not \"" + typed + "\"");
    }
  });
  EXPECT_EQ(edit->Text(), typed);
  EXPECT_GT(typed.size(), 20u);
  delete main;
}

// The compositor killed under a running program, one of a window and one with a modal
// dialog open: the program says so and ends, soon, without being asked to.
class DesktopWaylandEnd : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(DesktopWaylandEnd, ProgramEndsWhenTheCompositorGoes) {
  const auto [mode, shownTitle] = GetParam();
  const char* title = shownTitle;  // a plain name, for the lambdas below
  TSway sway;
  ASSERT_TRUE(sway.Started()) << "sway did not start:\n" << sway.Log();
  TChild program(sway.Environment() + QEL_DESKTOP_PROGRAM + " " + mode);
  ASSERT_TRUE(WaitFor([&] { return sway.Shows(title); })) << "the window never showed:\n" << program.Said();
  sway.Kill(SIGKILL);
  const auto killed = std::chrono::steady_clock::now();
  const bool ended = WaitFor([&] { return program.Ended(); });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
  RecordProperty("SecondsToEnd", std::to_string(seconds));
  ASSERT_TRUE(ended) << "the program still ran " << seconds << " s after the compositor went";
  const int status = program.ExitStatus();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n" << program.Said();
  EXPECT_NE(program.Said().find("The connection to the display was lost: the program ends."), std::string::npos)
      << program.Said();
}

// The program's mode (desktop_program) and the title of the window it shows.
INSTANTIATE_TEST_SUITE_P(Modes, DesktopWaylandEnd,
                         ::testing::Values(std::pair{"run", "Program window"}, std::pair{"message", "Information"}),
                         [](const auto& Info) { return std::string(Info.param.first); });

// The compositor goes while the program's loop is held in a handler of its own (the quit mode
// of desktop_program, waiting outside the loop): the program says why and ends with status 1
// at once, without the loop's help, whether the handler goes on at once to end the program
// through exit, without a word of the host's (as a library that meets the compositor gone
// first may), or stays held for long (the guard of the wait below is half of its wait).
TEST(DesktopWayland, ProgramHeldInAHandlerEndsWhenTheCompositorGoes) {
  for (const bool goesOn : {true, false}) {
    SCOPED_TRACE(goesOn ? "the handler goes on to exit" : "the handler stays held");
    TSway sway;
    ASSERT_TRUE(sway.Started()) << "sway did not start:\n" << sway.Log();
    char folder[] = "/tmp/qel-quit-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string gone = std::string(folder) + "/gone";
    TChild program(sway.Environment() + "QEL_QUIT_AFTER=" + gone + " " + QEL_DESKTOP_PROGRAM + " quit");
    const bool waiting = WaitFor([&] { return program.Said().find("waiting") != std::string::npos; });
    sway.Kill(SIGKILL);
    if (goesOn) std::ofstream(gone).put('\n');
    const bool ended = WaitFor([&] { return program.Ended(); }, 60);
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(waiting) << "the window never painted:\n" << program.Said();
    ASSERT_TRUE(ended) << "the program did not end";
    const int status = program.ExitStatus();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << StatusText(status) << "\n" << program.Said();
    EXPECT_NE(program.Said().find("The connection to the display was lost: the program ends."), std::string::npos)
        << program.Said();
  }
}

// The program's window first takes the keyboard while a key of a keyboard with a one-layout
// keymap of its own is held (a tool typing as the window opens): the program goes on, and
// ends when its window is closed.
TEST(DesktopWayland, KeyHeldAsTheWindowFirstTakesTheKeyboard) {
  TSway sway;
  ASSERT_TRUE(sway.Started()) << "sway did not start:\n" << sway.Log();
  TWaylandPerson tool(SmallKeymap({"h", "i"}), false, sway.SocketPath());
  ASSERT_TRUE(tool.Ready());
  tool.Hold(1);
  TChild program(sway.Environment() + QEL_DESKTOP_PROGRAM + " run");
  EXPECT_TRUE(WaitFor([&] { return sway.Shows("Program window") || program.Ended(); }))
      << "the window never showed, nor did the program end:\n"
      << program.Said();
  tool.Hold(1, false);
  tool.Keys({2, 1});
  sway.Command("[title=\"Program window\"] kill");
  EXPECT_TRUE(WaitFor([&] { return program.Ended(); })) << "the program did not end";
  const int status = program.ExitStatus();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << program.Said();
  EXPECT_NE(program.Said().find("closed"), std::string::npos) << program.Said();
}

// Where no display can show a window, Run raises instead of running with nothing on the
// screen: neither display named, or a Wayland display where no compositor listens. The
// program of desktop_exit runs on its own, since the host, once open, stays so.
TEST(DesktopWayland, NoDisplayRunRaises) {
  char empty[] = "/tmp/qel-no-compositor-XXXXXX";
  ASSERT_NE(mkdtemp(empty), nullptr);
  const std::string program = QEL_DESKTOP_PROGRAM;
  for (const std::string& env :
       {std::string("-u WAYLAND_DISPLAY"), "XDG_RUNTIME_DIR=" + std::string(empty) + " WAYLAND_DISPLAY=wayland-0"}) {
    int status = -1;
    const std::string out = Output("env -u DISPLAY " + env + " " + program + " run 2>&1", &status);
    EXPECT_EQ(status, 3) << env << ":\n" << out;
    EXPECT_NE(out.find("no display available"), std::string::npos) << env << ":\n" << out;
  }
  std::filesystem::remove_all(empty);
}

}  // namespace
