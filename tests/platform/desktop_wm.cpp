// How the desktop host's windows relate to each other and to other programs, on an X
// server of the test's own, once without a window manager and once under openbox started
// on the same server: modal forms are dialogs of the window they opened over, the
// library's dialogs open centred over it, popups close when the keyboard goes to another
// program or their window moves or closes, and a click always gives a window the keyboard.
// The person acts from a second thread through the X test extension.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/plat_controls.h"

#include "tests/shared/desktop_screen_helpers.h"  // last: the X headers' macros

using namespace plat;
using namespace desktop_helpers;

namespace {

// Calls Action once, Milliseconds after the loop starts.
class TOnce {
 public:
  TOnce(Cardinal Milliseconds, std::function<void()> Action) : FAction(std::move(Action)) {
    FWnd = AllocateHWnd([this](TMessage& m) {
      if (m.Msg != WM_TIMER) return;
      KillTimer(FWnd, 1);
      FAction();
    });
    SetTimer(FWnd, 1, Milliseconds);
  }
  ~TOnce() { DeallocateHWnd(FWnd); }
  TOnce(const TOnce&) = delete;
  TOnce& operator=(const TOnce&) = delete;

 private:
  HWND FWnd = 0;
  std::function<void()> FAction;
};

bool Has(const std::vector<std::string>& List, const std::string& Item) {
  return std::find(List.begin(), List.end(), Item) != List.end();
}

// Without and with a window manager (openbox, on the test's X server while a test runs).
class DesktopWindows : public DesktopWindowsTest {
 protected:
  // How far a window may sit from where it was put: a window manager's frame moves it.
  int Slack() const { return Managed() ? 30 : 1; }
};

INSTANTIATE_TEST_SUITE_P(, DesktopWindows, ::testing::Values(false, true), ManagerName);

// Without a window manager only.
class DesktopScreen : public DesktopWindowsTest {};

INSTANTIATE_TEST_SUITE_P(, DesktopScreen, ::testing::Values(false), ManagerName);

// A modal form is a dialog of the window it opened over (WM_TRANSIENT_FOR, a dialog without
// minimise and maximise); a click on that window, which takes no input meanwhile, brings
// the dialog back above it, with the keyboard.
TEST_P(DesktopWindows, ModalFormIsADialogOfItsOwner) {
  TForm* main = nullptr;
  Application()->CreateForm(main);
  main->SetCaption("Owner window");
  main->SetBounds(100, 100, 500, 400);
  TForm dialog;
  dialog.SetCaption("Dialog window");
  dialog.SetBounds(150, 150, 200, 120);
  auto* edit = new TEdit(&dialog);
  edit->SetParent(&dialog);
  edit->SetBounds(10, 10, 120, 21);
  dialog.SetActiveControl(edit);
  TModalResult result = mrNone;
  TOnce open(100, [&] { result = dialog.ShowModal(); });
  RunWith("Owner window", [&](TPerson& p, std::vector<std::string>& fail) {
    const Window w = p.WaitFor("Owner window");
    const Window d = p.WaitFor("Dialog window");
    if (w == 0 || d == 0) {
      fail.push_back("the windows never showed");
    } else {
      if (p.TransientFor(d) != w) fail.push_back("the dialog is not transient for its owner");
      if (Managed()) {
        std::vector<std::string> actions;
        WaitUntil([&] { return !(actions = p.Atoms(d, "_NET_WM_ALLOWED_ACTIONS")).empty(); });
        if (!Has(actions, "_NET_WM_ACTION_CLOSE")) fail.push_back("the window manager offers no close");
        // (Openbox offers minimise for every window.)
        for (const char* a : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
          if (Has(actions, a)) fail.push_back(std::string("the dialog allows ") + a);
      }
      if (!Has(p.Atoms(d, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_DIALOG")) fail.push_back("not a dialog window");
      // The motif functions: some set, minimise (8) and maximise (16) not among them.
      const std::vector<unsigned long> motif = p.Property(d, "_MOTIF_WM_HINTS", AnyPropertyType);
      if (motif.size() < 2 || (motif[0] & 1) == 0 || (motif[1] & (8 | 16)) != 0)
        fail.push_back("the dialog's functions include minimise or maximise");
      if (!Managed()) {
        // What a window manager without transient windows would do on a click.
        p.GiveFocus(w);
        p.Raise(w);
      }
      p.Click(w, 450, 350);
      if (!WaitUntil([&] { return p.Focus() == d && p.StackedAbove(d, w); }))
        fail.push_back("a click on the owner did not bring the dialog back with the keyboard");
      p.Type("ok");
    }
    if (!CloseWindow(p, "Dialog window")) fail.push_back("the dialog did not close");
    if (!CloseWindow(p, "Owner window")) fail.push_back("the owner did not close");
  });
  EXPECT_EQ(result, mrCancel);
  EXPECT_EQ(edit->Text(), "ok");
  delete main;
}

// A message box offers only moving and closing: no minimise, maximise or resizing in its
// motif functions; under openbox none of maximise and resizing among the allowed actions,
// and a request to maximise it leaves its size. (Openbox draws its maximise button anyway.)
TEST_P(DesktopWindows, MessageBoxOffersMoveAndCloseOnly) {
  TForm* main = nullptr;
  Application()->CreateForm(main);
  main->SetCaption("Opener window");
  main->SetBounds(100, 100, 500, 400);
  TOnce open(100, [] { MessageDlg("Go on?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo}); });
  RunWith("Opener window", [&](TPerson& p, std::vector<std::string>& fail) {
    const Window d = p.WaitFor("Confirm");
    if (d == 0) return fail.push_back("the message box never showed");
    const std::vector<unsigned long> motif = p.Property(d, "_MOTIF_WM_HINTS", AnyPropertyType);
    // Functions given (1): move (4) and close (32) only.
    if (motif.size() < 2 || motif[0] != 1 || motif[1] != (4 | 32))
      fail.push_back("the motif functions are not move and close");
    if (Managed()) {
      std::vector<std::string> actions;
      WaitUntil([&] { return !(actions = p.Atoms(d, "_NET_WM_ALLOWED_ACTIONS")).empty(); });
      for (const char* a : {"_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_CLOSE"})
        if (!Has(actions, a)) fail.push_back(std::string("the message box does not allow ") + a);
      for (const char* a : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
        if (Has(actions, a)) fail.push_back(std::string("the message box allows ") + a);
      // The same request maximises a plain window: once the window manager has done that
      // for the opener, it has answered the request for the message box, sent before.
      const TPerson::TPlace before = p.Place(d);
      const Window w = p.Find("Opener window");
      const int width = p.Place(w).Width;
      p.Maximize(d);
      p.Maximize(w);
      if (w == 0 || !WaitUntil([&] { return p.Place(w).Width > width; }))
        fail.push_back("the opener was not maximised");
      const TPerson::TPlace after = p.Place(d);
      if (after.Width != before.Width || after.Height != before.Height) fail.push_back("the message box was maximised");
    }
    if (!CloseWindow(p, "Confirm")) fail.push_back("the message box did not close");
    if (!CloseWindow(p, "Opener window")) fail.push_back("the opener did not close");
  });
  delete main;
}

// When a modal window closes, its opener's window has the keyboard again, and the control
// that had the focus before gets it back: the "z" typed next lands in it. Each kind of
// modal window opens with F2 from the second edit and closes with Esc.
TEST_P(DesktopWindows, ClosingAModalWindowGivesTheKeyboardBack) {
  TForm* main = nullptr;
  Application()->CreateForm(main);
  main->SetCaption("Opener window");
  main->SetBounds(100, 100, 400, 300);
  TEdit* edits[2];
  for (int i = 0; i < 2; ++i) {
    edits[i] = new TEdit(main);
    edits[i]->SetParent(main);
    edits[i]->SetBounds(10, 10 + 40 * i, 120, 21);
  }
  TForm form;
  form.SetCaption("Program form");
  form.SetBounds(150, 150, 200, 100);
  auto* field = new TEdit(&form);
  field->SetParent(&form);
  field->SetBounds(10, 10, 120, 21);
  field->OnKeyPress = [&](TObject*, char& Key) {
    if (Key == 27) form.Close();
  };
  form.SetActiveControl(field);
  TFileSaveDialog save;
  save.Title = "Save results";
  save.DefaultFolder = QEL_TEST_OUT_DIR;
  TColorDialog colour;
  const std::vector<std::pair<std::string, std::function<void()>>> modals = {
      {"Program form", [&] { form.ShowModal(); }},
      {"Confirm",
       [] {
         MessageDlg("Go on?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo});
       }},
      {"Save results", [&] { save.Execute(); }},
      {"Color", [&] { colour.Execute(); }},
  };
  size_t next = 0;
  edits[1]->OnKeyDown = [&](TObject*, Word& Key, TShiftState) {
    if (Key == VK_F1 + 1 && next < modals.size()) modals[next++].second();
  };
  // A modal window the person cannot reach would keep Run going: the test fails instead.
  TOnce guard(150000, [] { Application()->Terminate(); });
  RunWith("Opener window", [&](TPerson& p, std::vector<std::string>& fail) {
    const Window w = p.WaitFor("Opener window");
    if (w == 0) return fail.push_back("the opener never showed");
    // Once the window has settled: a window manager frames and places it first; then it
    // shows its picture and has the keyboard.
    if (!WaitUntil([&] { return p.Pixel(w, 200, 150) == static_cast<uint32_t>(ColorToRGB(clBtnFace)); }))
      fail.push_back("the opener never showed its picture");
    if (!p.WaitForKeyboard(w)) fail.push_back("the opener never got the keyboard");
    p.Click(w, 20, 60);
    for (const auto& modal : modals) {
      const std::string& title = modal.first;
      p.Key(XK_F2);
      // Under openbox a key right after the window took the keyboard is now and then lost
      // on the way: the person clicks into the edit and tries again.
      for (int again = 0; again < 2 && !WaitUntil([&] { return p.Find(title) != 0; }, Patience / 3); ++again) {
        p.Click(w, 20, 60);
        p.Key(XK_F2);
      }
      if (p.WaitFor(title) == 0) {
        fail.push_back(title + " never showed");
        break;
      }
      if (!WaitUntil([&] { return p.Focus() == p.Find(title); }))
        fail.push_back(title + " opened without the keyboard; it is with " + std::to_string(p.Focus()) +
                       ", the dialog is " + std::to_string(p.Find(title)) + ", the opener " + std::to_string(w));
      p.Key(XK_Escape);
      if (!WaitUntil([&] { return p.Find(title) == 0; })) {
        fail.push_back(title + " did not close on Esc");
        CloseWindow(p, title);
      }
      if (!p.WaitForKeyboard(w)) fail.push_back("after " + title + " the opener has no keyboard");
      p.Type("z");
    }
    if (!CloseWindow(p, "Opener window")) fail.push_back("the opener did not close");
  });
  EXPECT_EQ(next, modals.size());
  EXPECT_EQ(edits[0]->Text(), "");
  EXPECT_EQ(edits[1]->Text(), "zzzz");
  delete main;
}

// The library's dialogs open centred over the window they are opened from; a form of the
// program's opens where the program put it.
TEST_P(DesktopWindows, DialogsOpenOverTheirOpener) {
  TForm* main = nullptr;
  Application()->CreateForm(main);
  main->SetCaption("Opener window");
  main->SetBounds(300, 200, 500, 400);
  TForm designed;
  designed.SetCaption("Designed window");
  designed.SetBounds(40, 60, 200, 100);
  TFileSaveDialog save;
  save.Title = "Save results";
  save.DefaultFolder = QEL_TEST_OUT_DIR;
  TColorDialog colour;
  std::vector<TModalResult> replies;
  TOnce open(100, [&] {
    replies.push_back(MessageDlg("Centred over the opener", mtInformation, TMsgDlgButtons{mbOK}));
    replies.push_back(save.Execute() ? mrOk : mrCancel);
    replies.push_back(colour.Execute() ? mrOk : mrCancel);
    replies.push_back(designed.ShowModal());
  });
  RunWith("Opener window", [&](TPerson& p, std::vector<std::string>& fail) {
    const Window w = p.WaitFor("Opener window");
    if (w == 0) return fail.push_back("the opener never showed");
    for (const char* title : {"Information", "Save results", "Color"}) {
      const Window d = p.WaitFor(title);
      if (d == 0) {
        fail.push_back(std::string(title) + " never showed");
        continue;
      }
      const TPerson::TPlace o = p.Place(w), b = p.Place(d);
      if (std::abs(b.MidX() - o.MidX()) > Slack() || std::abs(b.MidY() - o.MidY()) > Slack())
        fail.push_back(std::string(title) + " is centred at " + std::to_string(b.MidX()) + "," +
                       std::to_string(b.MidY()) + ", its opener at " + std::to_string(o.MidX()) + "," +
                       std::to_string(o.MidY()));
      if (!CloseWindow(p, title)) fail.push_back(std::string(title) + " did not close");
    }
    if (const Window d = p.WaitFor("Designed window")) {
      const TPerson::TPlace b = p.Place(d);
      if (std::abs(b.X - 40) > Slack() || std::abs(b.Y - 60) > Slack())
        fail.push_back("the program's form moved to " + std::to_string(b.X) + "," + std::to_string(b.Y));
    } else {
      fail.push_back("the program's form never showed");
    }
    CloseWindow(p, "Designed window");
    if (!CloseWindow(p, "Opener window")) fail.push_back("the opener did not close");
  });
  EXPECT_EQ(replies, (std::vector<TModalResult>{mrCancel, mrCancel, mrCancel, mrCancel}));
  delete main;
}

// A dropped list, a popup menu and a hint close when the keyboard goes to another program
// and when their window moves; closing the window while its menu is open ends Run.
TEST_P(DesktopWindows, PopupsCloseWithTheirWindow) {
  TForm* main = nullptr;
  Application()->CreateForm(main);
  main->SetCaption("Popup owner");
  main->SetBounds(100, 100, 400, 300);
  auto* combo = new TComboBox(main);
  combo->SetParent(main);
  combo->SetBounds(10, 10, 140, 21);
  combo->SetStyle(csDropDownList);
  for (const char* s : {"one", "two", "three"}) combo->Items()->Add(s);
  auto* hinted = new TPanel(main);
  hinted->SetParent(main);
  hinted->SetBounds(10, 100, 100, 30);
  hinted->SetHint("A hint");
  hinted->SetShowHint(true);
  auto* menu = new TPopupMenu(main);
  for (const char* s : {"First", "Second"}) {
    auto* item = new TMenuItem(main);
    item->SetCaption(s);
    menu->Items()->Add(item);
  }
  main->SetPopupMenu(menu);
  RunWith("Popup owner", [&](TPerson& p, std::vector<std::string>& fail) {
    const Window w = p.WaitFor("Popup owner");
    const Window other = p.OpenWindow("Other program", 600, 500);
    if (w == 0 || other == 0) return fail.push_back("the windows never showed");
    // Opens a popup; Leave takes the keyboard or the window away; the popup must go. While
    // a popup opens, the host hands the keyboard back to the popup's window (a window shown
    // without a window manager takes it), which on a busy machine can land after the person
    // has moved it: the keyboard is then given to the other program again, as a person who
    // saw it come back would, until the popup goes.
    bool keyboardAway = false;
    auto check = [&](const std::string& what, const std::function<void()>& Open, const std::function<void()>& Leave) {
      Open();
      if (!WaitUntil([&] { return !p.Popups().empty(); })) return fail.push_back(what + ": never showed");
      keyboardAway = false;
      Leave();
      if (!WaitUntil([&] {
            if (keyboardAway && p.Focus() != other) p.GiveFocus(other);
            return p.Popups().empty();
          })) {
        fail.push_back(what + ": stayed");
        // A click outside closes it; with its window gone, a click on an item.
        if (p.Find("Popup owner") != 0)
          p.Click(w, 380, 30);
        else if (!p.Popups().empty())
          p.Click(p.Popups().front(), 20, 10);
      }
    };
    auto away = [&] {
      keyboardAway = true;
      p.GiveFocus(other);
    };
    check(
        "the dropped list, keyboard to another program", [&] { p.Click(w, 142, 20); }, away);
    check(
        "the menu, keyboard to another program", [&] { p.Click(w, 300, 200, 3); }, away);
    check(
        "the hint, keyboard to another program",
        [&] {
          p.Click(w, 380, 30);
          p.Point(w, 50, 115);
        },
        away);
    check(
        "the dropped list, its window moved", [&] { p.Click(w, 142, 20); }, [&] { p.Move(w, 150, 130); });
    check(
        "the menu, its window closed", [&] { p.Click(w, 300, 200, 3); }, [&] { p.Close(w); });
    if (!WaitUntil([&] { return p.Find("Popup owner") == 0; })) {
      fail.push_back("closing the window with its menu open did not close it");
      p.Click(w, 380, 30);
      CloseWindow(p, "Popup owner");
    }
    p.Destroy(other);
  });
  EXPECT_FALSE(main->Visible());
  delete main;
}

// Without a window manager: once another program's window that had the keyboard is gone,
// a click on a window that counts itself active gives it the keyboard again.
TEST_P(DesktopScreen, ClickGivesTheKeyboardBack) {
  TForm* main = nullptr;
  Application()->CreateForm(main);
  main->SetCaption("Focus window");
  main->SetBounds(50, 50, 300, 200);
  auto* edit = new TEdit(main);
  edit->SetParent(main);
  edit->SetBounds(10, 10, 120, 21);
  RunWith("Focus window", [&](TPerson& p, std::vector<std::string>& fail) {
    const Window w = p.WaitFor("Focus window");
    const Window other = p.OpenWindow("Other program", 600, 500);
    if (w == 0 || other == 0) return fail.push_back("the windows never showed");
    if (p.Managed()) fail.push_back("a window manager runs");
    p.GiveFocus(other);
    p.Destroy(other);
    WaitUntil([&] { return p.Focus() != other; });
    p.Click(w, 20, 20);
    if (!p.WaitForKeyboard(w)) fail.push_back("the click did not give the window the keyboard");
    p.Type("abc");
    if (!CloseWindow(p, "Focus window")) fail.push_back("the window did not close");
  });
  EXPECT_EQ(edit->Text(), "abc");
  delete main;
}

}  // namespace
