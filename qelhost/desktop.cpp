// The desktop host: every visible top-level form is a window of the screen, over SDL2.
//
// SDL only carries pixels and events here. A window shows its form's picture as the
// control layer paints it (the same picture the headless host gives), and SDL's events go
// through the input router the test driver uses. Popup menus, dropped lists and the hint
// are borderless windows that show pictures drawn by our canvas too (on Wayland, drawn
// inside the window of the form that opens them). The host's parts, one per job, are
// described in desktop.h.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "qelhost/internal/clipboard.h"
#include "qelhost/internal/desktop.h"
#include "qelhost/internal/wayland.h"
#include "qelhost/internal/x11.h"

namespace plat::ctl {

void TDesktop::FormDestroyed(TCustomForm* Form) {
  // A menu or hint does not outlive a window; dropped lists go with their controls.
  if (TFormWindow* w = FWindows.Find(Form)) {
    FHint.WindowGone(w);
    FHint.Hide();
    FMenus.Close();
  }
  FWindows.FormGone(Form);
}

void TDesktop::BringToFront(TCustomForm* Form) {
  FWindows.Sync();
  if (TFormWindow* w = FWindows.Find(Form); w != nullptr && w->Shown) FWindows.Activate(*w);
}

void TDesktop::ShowPopup(TWinControl* Control, TPoint Pos, std::function<void()> Dismiss) {
  FLists.Show(Control, Pos, std::move(Dismiss));
}

void TDesktop::HidePopup(TWinControl* Control) { FLists.Hide(Control); }

void TDesktop::RunModal(TCustomForm* Form) {
  // A modal form comes above every window of the program: menus and lists would otherwise
  // lie over it and keep the keys where no window manager closes them.
  ClosePopups();
  FWindows.PushModal(Form);
  try {
    BringToFront(Form);
    while (Form->ModalResult() == mrNone && Form->Visible() && !Application()->Terminated() &&
           Platform().FormExists(Form))
      HandleEvents(true);
  } catch (...) {
    FWindows.PopModal(Form);
    throw;
  }
  FWindows.PopModal(Form);
  if (TCustomForm* below = FWindows.TopModal()) BringToFront(below);
}

void TDesktop::PopupMenu(TPopupMenu* Menu, TPoint Pos) {
  if (Menu->Items() == nullptr) return;
  try {
    FMenus.Open(Menu, Pos);
    while (FMenus.IsOpen() && !Application()->Terminated()) HandleEvents(true);
  } catch (...) {
    FMenus.Close();
    throw;
  }
  FMenus.Close();
}

void TDesktop::HandleEvents(bool Wait) {
  struct TDepth {
    explicit TDepth(int& D) : Depth(D) { ++Depth; }
    ~TDepth() { --Depth; }
    int& Depth;
  } depth(FDepth);
  Present();
  if (Wait) SDL_WaitEventTimeout(nullptr, WaitTime());
  SDL_Event e;
  // SDL only posts one SDL_QUIT when the compositor goes, and then keeps polling a socket
  // that is closed; a key held then repeats for ever (SDL repeats keys itself there), so
  // the connection is checked with every event, not only once none is left.
  while (SDL_PollEvent(&e) != 0) {
    wayland::CheckConnection();
    try {
      FEvents.Dispatch(e);
    } catch (...) {
      Application()->HandleException(Application());
    }
  }
  wayland::CheckConnection();
  // Outside every handler (a modal loop runs inside one), nothing of them is at work.
  if (FDepth == 1) {
    FWindows.FreeGone();
    FLists.FreeGone();
  }
  Platform().DeliverTimersAndPaint();
  FHint.Check();
  Present();
}

void TDesktop::Present() {
  wayland::CheckConnection();
  FWindows.Sync();
  FWindows.Present();
  FLists.Present();
}

void TDesktop::ClosePopups() {
  FHint.Hide();
  FLists.DismissAll();
  if (FMenus.IsOpen()) FMenus.Close();
}

int TDesktop::WaitTime() const {
  Int64 due = UsingTestClock() ? -1 : Platform().NextTimerDue();
  const Int64 now = UsingTestClock() ? 0 : TimerClock();
  Int64 wait = due < 0 ? -1 : std::max<Int64>(due - now, 0);
  if (const Int64 hint = FHint.Wait(); hint >= 0) wait = wait < 0 ? hint : std::min(wait, hint);
  return static_cast<int>(std::min<Int64>(wait, 1 << 30));
}

void RaiseCannotOpenWindow() { throw Exception(String("Cannot open a window: ") + SDL_GetError()); }

namespace {
const THostLink* PlatformLink = nullptr;
}  // namespace

const THostLink& Platform() { return *PlatformLink; }

// The entry the platform calls when a form first shows on a screen (desktophost.cpp), with
// what the host calls of it: makes the host, or returns null when no display opens. A link of
// another version than the host's (a platform of another build) is refused before the host
// reads anything else of it.
extern "C" QEL_EXPORT TWindowHost* QelOpenDesktopHost(const THostLink* Link) {
  if (Link->Version != HostLinkVersion)
    throw Exception(String("Cannot load the desktop host ") + HostLibrary + ": it was built for version " +
                    std::to_string(HostLinkVersion) + " of the platform's link, and the platform's is version " +
                    std::to_string(Link->Version));
  // Made once and kept to the end of the process: forms freed at exit still tell it.
  static TDesktop* desktop = nullptr;
  if (desktop != nullptr) return desktop;
  PlatformLink = Link;
  // Only drivers that reach a screen: SDL would fall back to one that draws off screen.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
  // Ctrl+C in the terminal ends the program as usual; a click on a window that is not
  // active still reaches it.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Pictures go to the window as they are, without a graphics driver in between (which
  // would also make SDL replace the window it first made).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  const String driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
  if (driver == "x11") x11::Prepare();
  if ((driver != "x11" && driver != "wayland") || !wayland::PrepareWindows()) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // A library that meets the lost display ends the process through exit, without the host's
  // word: the host says it on the way out.
  std::atexit([] {
    wayland::CheckConnection();
    x11::CheckConnection();
  });
  // The window system's own events: another program may destroy a window of ours.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_StartTextInput();
  desktop = new TDesktop;
  Platform().Host().Windows = desktop;
  Platform().UseSystemClipboard(&DesktopClipboard());
  return desktop;
}

}  // namespace plat::ctl
