// A program written as a user writes one, for the desktop host's exit tests (desktop_exit):
// it returns from main with its forms owned by the application. What it does is the first
// argument:
//   run      shows the window "Program window" until it closes; prints "closed", or the
//            text of an exception and returns 3
//   exit     as run, but a timer ends the loop once the window has painted (at once without a
//            display); a second form and a form of many controls stay owned by the application
//   edit     as run, with an edit that takes what is typed or pasted into it; prints "entered"
//            each time it gets the focus, "key down" when it first takes a key and "changed"
//            when its text first changes
//   message  before Run, asks through MessageDlg and then ShowModal of a form of its own,
//            and prints both replies
//   quit     as run, but once the window has painted, a timer's handler prints "waiting",
//            waits (outside the loop) until the file that QEL_QUIT_AFTER names exists, and
//            ends the program through exit(1) without a word, as a library that meets a lost
//            display may
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/plat_controls.h"
#include "tests/shared/dbus_leak_helpers.h"

using namespace plat;

namespace {

// A form with controls of several kinds and a popup menu, none freed by hand.
void FillForm(TForm* F) {
  auto* edit = new TEdit(F);
  edit->SetParent(F);
  edit->SetBounds(8, 8, 100, 21);
  auto* memo = new TMemo(F);
  memo->SetParent(F);
  memo->SetBounds(8, 40, 100, 60);
  auto* combo = new TComboBox(F);
  combo->SetParent(F);
  combo->SetBounds(120, 8, 100, 21);
  combo->Items()->Add("one");
  auto* grid = new TDrawGrid(F);
  grid->SetParent(F);
  grid->SetBounds(120, 40, 150, 100);
  auto* menu = new TPopupMenu(F);
  auto* item = new TMenuItem(F);
  item->SetCaption("Item");
  menu->Items()->Add(item);
  F->SetPopupMenu(menu);
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "run";
  setvbuf(stdout, nullptr, _IONBF, 0);
  Application()->Initialize();
  if (std::strcmp(mode, "message") == 0) {
    const TModalResult reply = MessageDlg("Before the loop", mtInformation, TMsgDlgButtons{mbOK, mbCancel});
    TForm* modal = nullptr;
    Application()->CreateForm(modal);
    modal->SetCaption("Modal before the loop");
    modal->SetBounds(100, 100, 200, 100);
    auto* ok = new TSpeedButton(modal);
    ok->SetParent(modal);
    ok->SetBounds(60, 40, 75, 25);
    ok->SetCaption("OK");
    ok->OnClick = [modal](TObject*) { modal->SetModalResult(mrOk); };
    const TModalResult second = modal->ShowModal();
    std::printf("replies %d %d\n", static_cast<int>(reply), static_cast<int>(second));
    return 0;
  }
  TForm* main = nullptr;
  Application()->CreateForm(main);
  main->SetCaption("Program window");
  main->SetBounds(50, 50, 300, 200);
  if (std::strcmp(mode, "edit") == 0) {
    auto* edit = new TEdit(main);
    edit->SetParent(main);
    edit->SetBounds(10, 10, 200, 21);
    edit->OnEnter = [](TObject*) { std::printf("entered\n"); };
    edit->OnKeyDown = [](TObject*, Word&, TShiftState) {
      static bool said = false;
      if (!said) std::printf("key down\n");
      said = true;
    };
    edit->OnChange = [](TObject*) {
      static bool said = false;
      if (!said) std::printf("changed\n");
      said = true;
    };
  }
  if (std::strcmp(mode, "quit") == 0) {
    static bool painted = false;
    static const char* after = std::getenv("QEL_QUIT_AFTER") != nullptr ? std::getenv("QEL_QUIT_AFTER") : "";
    main->OnPaint = [](TObject*) { painted = true; };
    const HWND timer = AllocateHWnd([](TMessage& m) {
      if (m.Msg != WM_TIMER || !painted) return;
      std::printf("waiting\n");
      for (int wait = 0; wait < 6000 && access(after, F_OK) != 0; ++wait) usleep(20000);
      std::exit(1);
    });
    SetTimer(timer, 1, 50);
  }
  if (std::strcmp(mode, "exit") == 0) {
    FillForm(main);
    TForm* other = nullptr;
    Application()->CreateForm(other);
    FillForm(other);
    // A message window of the program's own, left to the end of the process as well; its
    // timer ends the loop once the window has painted, however long that takes.
    static bool painted = false;
    main->OnPaint = [](TObject*) { painted = true; };
    const HWND timer = AllocateHWnd([](TMessage& m) {
      if (m.Msg == WM_TIMER && painted) Application()->Terminate();
    });
    SetTimer(timer, 1, 50);
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0) return 0;
  }
  try {
    Application()->Run();
  } catch (const Exception& e) {
    std::printf("%s\n", e.what());
    return 3;
  }
  std::printf("closed\n");
  return 0;
}
