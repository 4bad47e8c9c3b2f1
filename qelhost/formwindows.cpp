// The desktop host's windows of forms: one per visible top-level form, made, placed, shown
// and hidden as the forms are, showing the picture the control layer paints for its form.
#include <algorithm>

#include "qelhost/internal/desktop.h"
#include "qelhost/internal/wayland.h"
#include "qelhost/internal/x11.h"

namespace plat::ctl {

namespace {
// The screen assumed for placing a form when SDL cannot tell its size.
constexpr SDL_Rect FallbackScreen{0, 0, 1024, 768};
}  // namespace

// Popups that are still drawn in this window lose their host first, so they do not draw into a
// window that is gone; the X tracking is dropped before the SDL window is destroyed.
TFormWindow::~TFormWindow() {
  // Popups still drawn in it show nowhere from now on.
  for (TPopupWindow* p : Popups) p->Host = nullptr;
  if (Window == nullptr) return;
  x11::Forget(Window);
  SDL_DestroyWindow(Window);
}

TFormWindow* TFormWindows::Find(TCustomForm* Form) {
  for (auto& w : FWindows)
    if (w->Form == Form) return w.get();
  return nullptr;
}

// Matches only entries that have an SDL window, so an SDL event id never resolves to a window
// without one.
TFormWindow* TFormWindows::FindId(Uint32 Id) {
  for (auto& w : FWindows)
    if (w->Id == Id && w->Window != nullptr) return w.get();
  return nullptr;
}

bool TFormWindows::Exists(const TFormWindow* W) const {
  for (const auto& w : FWindows)
    if (w.get() == W) return true;
  return false;
}

// With no modal form, every window takes input; otherwise only the window of the topmost modal
// form on FModal does.
bool TFormWindows::TakesInput(const TFormWindow& W) const { return FModal.empty() || FModal.back() == W.Form; }

// Raises the window and gives it the keyboard even while it is hidden, but only tells the platform
// of the activation once the window is shown.
void TFormWindows::Activate(TFormWindow& W) {
  FActive = &W;
  SDL_RaiseWindow(W.Window);
  SDL_SetWindowInputFocus(W.Window);
  if (W.Shown) Platform().FormActivated(W.Form);
}

// Called when the window system reports a window as focused. While a shown modal window exists,
// focus on any other window is sent back to the modal one.
void TFormWindows::Activated(TFormWindow& W) {
  if (!W.Shown) return;
  if (TFormWindow* m = ModalWindow(); m != nullptr && m != &W) {
    Activate(*m);
    return;
  }
  FActive = &W;
  Platform().FormActivated(W.Form);
}

TFormWindow* TFormWindows::FindX11(unsigned long XWindow) {
  for (auto& w : FWindows)
    if (x11::IsWindow(w->Window, XWindow)) return w.get();
  return nullptr;
}

TFormWindow* TFormWindows::ModalWindow() {
  TFormWindow* w = FModal.empty() ? nullptr : Find(FModal.back());
  return w != nullptr && w->Shown ? w : nullptr;
}

// While a form is modal, every key goes to its window, whatever window SDL names. Otherwise keys
// go to the named window if it is shown, else to the active one.
TFormWindow* TFormWindows::KeyWindow(Uint32 Id) {
  if (!FModal.empty()) return Find(FModal.back());
  if (TFormWindow* w = FindId(Id); w != nullptr && w->Shown) return w;
  return FActive;
}

// Picks the window a form opens over: the topmost shown modal form other than Form, then the
// active window, then the main form's window, skipping Form itself each time.
TFormWindow* TFormWindows::OpenerOf(TCustomForm* Form) {
  for (auto it = FModal.rbegin(); it != FModal.rend(); ++it)
    if (*it != Form)
      if (TFormWindow* w = Find(*it); w != nullptr && w->Shown) return w;
  if (FActive != nullptr && FActive->Form != Form && FActive->Shown) return FActive;
  if (TFormWindow* w = Find(Application()->MainForm()); w != nullptr && w->Form != Form && w->Shown) return w;
  return nullptr;
}

void TFormWindows::Place(TCustomForm* Form) {
  if (Form->Position() != poOwnerFormCenter) return;
  TFormWindow* opener = OpenerOf(Form);
  SDL_Rect screen = FallbackScreen;
  // A failed display lookup or usable-bounds query falls back to the bounds of display 0.
  int display = opener != nullptr ? SDL_GetWindowDisplayIndex(opener->Window) : 0;
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &screen) != 0) SDL_GetDisplayBounds(0, &screen);
  const TRect area =
      opener != nullptr ? opener->Bounds : TRect{screen.x, screen.y, screen.x + screen.w, screen.y + screen.h};
  // Centres the form on its opener, or on the screen without one, then clamps it to the screen.
  // For example, a form 1200 wide on a screen at x=0 and 1024 wide gets min(left, -176), which max
  // raises to 0, so its left edge stays on screen.
  Integer left = area.Left + (area.Width() - Form->Width()) / 2;
  Integer top = area.Top + (area.Height() - Form->Height()) / 2;
  // On the screen where it fits.
  left = std::max<Integer>(screen.x, std::min<Integer>(left, screen.x + screen.w - Form->Width()));
  top = std::max<Integer>(screen.y, std::min<Integer>(top, screen.y + screen.h - Form->Height()));
  if (left != Form->Left() || top != Form->Top()) Form->SetBounds(left, top, Form->Width(), Form->Height());
}

// Without a window manager, showing a window moves the input focus to it, and the focus is
// lost for good when the window goes: keys after a dropped list, a menu or a hint would
// reach no form.
void TFormWindows::ShowPopupWindow(SDL_Window* Window) {
  SDL_ShowWindow(Window);
  // The keyboard returns to the modal form, or else to the active window, after the popup takes it
  // on showing.
  TFormWindow* keys = FModal.empty() ? FActive : Find(FModal.back());
  if (keys != nullptr && keys->Shown) {
    wayland::SetParent(Window, keys->Window);
    SDL_SetWindowInputFocus(keys->Window);
  }
}

bool TFormWindows::ButtonHeld(TMouseButton Button) const {
  for (const auto& w : FWindows)
    if (w->Router.ButtonDown(Button)) return true;
  return false;
}

// Releases the mouse on each window whose router holds Button.
void TFormWindows::LetGo(TMouseButton Button) {
  for (auto& w : FWindows)
    if (w->Router.ButtonDown(Button)) w->Router.ReleaseMouse();
}

TFormWindow* TFormWindows::PopupHost() {
  if (TFormWindow* m = ModalWindow()) return m;
  if (FActive != nullptr && FActive->Shown) return FActive;
  if (TFormWindow* w = Find(Application()->MainForm()); w != nullptr && w->Shown) return w;
  return nullptr;
}

// Walks the owners starting at Control's owner. The first one that is a control whose root form
// has a shown window hosts the popup; otherwise the choice falls to PopupHost.
TFormWindow* TFormWindows::PopupHostOf(TComponent* Control) {
  for (TComponent* c = Control != nullptr ? Control->Owner() : nullptr; c != nullptr; c = c->Owner())
    if (auto* owner = dynamic_cast<TControl*>(c))
      if (auto* form = dynamic_cast<TCustomForm*>(owner->Root()))
        if (TFormWindow* w = Find(form); w != nullptr && w->Shown) return w;
  return PopupHost();
}

TFormWindow& TFormWindows::CreateFormWindow(TCustomForm* Form) {
  FWindows.push_back(std::make_unique<TFormWindow>(Form));
  TFormWindow& w = *FWindows.back();
  w.Bounds = Form->BoundsRect();
  w.Caption = Form->Caption();
  // Created hidden and at least 1×1, so a form of zero size still gets a window; Sync shows it
  // later.
  w.Window =
      SDL_CreateWindow(w.Caption.c_str(), Form->Left(), Form->Top(), std::max(Form->Width(), 1),
                       std::max(Form->Height(), 1), SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | wayland::WindowFlags());
  if (w.Window == nullptr) RaiseCannotOpenWindow();
  w.Id = SDL_GetWindowID(w.Window);
  x11::Track(w.Window);
  return w;
}

void TFormWindows::Sync() {
  // Iterates a copy, so forms that the calls below add or remove do not disturb the loop.
  const std::vector<TCustomForm*> forms = Platform().Host().Forms;
  for (TCustomForm* f : forms) {
    if (f->Parent() != nullptr) continue;
    TFormWindow* w = Find(f);
    const bool visible = f->Visible();
    // Placement runs before the window is made or shown, so the window opens at the placed
    // position.
    if (visible && (w == nullptr || !w->Shown)) Place(f);
    if (w == nullptr) {
      if (!visible) continue;
      w = &CreateFormWindow(f);
    }
    if (w->Caption != f->Caption()) {
      w->Caption = f->Caption();
      SDL_SetWindowTitle(w->Window, w->Caption.c_str());
    }
    const TRect b = f->BoundsRect();
    // Any change of size makes the whole picture due again.
    if (b.Width() != w->Bounds.Width() || b.Height() != w->Bounds.Height()) {
      SDL_SetWindowSize(w->Window, std::max(b.Width(), 1), std::max(b.Height(), 1));
      w->WholeDue = true;
    }
    if (b.Left != w->Bounds.Left || b.Top != w->Bounds.Top) SDL_SetWindowPosition(w->Window, b.Left, b.Top);
    w->Bounds = b;
    if (visible && !w->Shown) {
      // A modal form is a dialog of the window it opened over: kept above it by a window
      // manager, without minimise and maximise.
      TFormWindow* owner = f->Modal() ? OpenerOf(f) : nullptr;
      // A window that was a dialog and is now opened without an owner is also passed to SetDialog,
      // with nullptr.
      if (owner != nullptr || w->Dialog) x11::SetDialog(w->Window, owner != nullptr ? owner->Window : nullptr);
      w->Dialog = owner != nullptr;
      TFormWindow* before = owner != nullptr ? owner : FActive;
      // The opener is remembered so that HandBackKeyboard can return the keyboard to it when this
      // window hides or its form goes.
      w->Opener = before != nullptr && before != w && before->Shown ? before->Form : nullptr;
      w->Shown = true;
      w->WholeDue = true;
      SDL_ShowWindow(w->Window);
      wayland::SetParent(w->Window, owner != nullptr ? owner->Window : nullptr);
      Activate(*w);
    } else if (!visible && w->Shown) {
      // Hiding drops open popups, mouse capture and hover before the SDL window is hidden.
      FDesktop.ClosePopups();
      w->Shown = false;
      w->Router.ReleaseMouse();
      w->Router.MouseLeave();
      SDL_HideWindow(w->Window);
      if (FActive == w) FActive = nullptr;
      HandBackKeyboard(*w);
    }
  }
}

// The keyboard goes back only to an opener that is still shown and not blocked by a modal form.
// Opener is cleared either way.
void TFormWindows::HandBackKeyboard(TFormWindow& W) {
  TFormWindow* opener = W.Opener != nullptr ? Find(W.Opener) : nullptr;
  W.Opener = nullptr;
  if (opener != nullptr && opener->Shown && TakesInput(*opener)) Activate(*opener);
}

void TFormWindows::Present() {
  for (auto& w : FWindows) {
    if (!w->Shown) continue;
    TSurface* s = Platform().FlushedSurfaceOf(w->Form);
    // Only what was repainted goes to the screen, in as many rectangles as it lies.
    TDirtyArea due;
    // Dirty areas from WholeDue or the surface's painted rectangles are merged with the areas that
    // popups left behind.
    if (w->WholeDue)
      due.Add(TRect{0, 0, s->Bitmap.Width(), s->Bitmap.Height()});
    else
      for (const TRect& r : s->Painted.Rects) due.Add(r);
    due.Add(w->PopupsDue);
    // Nothing to show: the flags and painted areas are kept as they are.
    if (due.Empty()) continue;
    w->WholeDue = false;
    s->Painted.Clear();
    w->PopupsDue = {};
    ShowPicture(w->Window, s->Bitmap, due.Rects, w->Popups);
    if (auto& hook = Platform().PresentHook()) hook(w->Form, due.Rects);
  }
}

void TFormWindows::FormGone(TCustomForm* Form) {
  if (FActive != nullptr && FActive->Form == Form) FActive = nullptr;
  std::erase(FModal, Form);
  for (auto it = FWindows.begin(); it != FWindows.end();) {
    if ((*it)->Form != Form) {
      ++it;
      continue;
    }
    // A handler of the form's own input may be freeing it: the window goes once the event
    // is handled.
    std::unique_ptr<TFormWindow> gone = std::move(*it);
    // The window leaves the list at once but stays alive in FGoneWindows. Form is cleared so
    // nothing reaches the freed form through it.
    it = FWindows.erase(it);
    SDL_HideWindow(gone->Window);
    gone->Form = nullptr;
    if (gone->Shown) HandBackKeyboard(*gone);
    FGoneWindows.push_back(std::move(gone));
  }
  // Other windows stop naming the gone form as their opener, so HandBackKeyboard never looks it
  // up.
  for (auto& w : FWindows)
    if (w->Opener == Form) w->Opener = nullptr;
}

}  // namespace plat::ctl
