// The desktop host's dropped lists: a control (a combo box's list, a grid's pick list)
// shown in a popup window of its own below another (on Wayland, drawn in the window of the
// form it drops from), taking the mouse while it shows.
#include "qelhost/internal/desktop.h"

namespace plat::ctl {

namespace {
// Less room than this for a list beside its opener, and it rather covers the opener.
constexpr Integer LeastListRoom = 24;

// The control a list drops from: its owner (a combo box's list), the control with the
// keyboard (a grid's editor) or the one pressed, whichever has its lower left corner at Pos.
TControl* OpenerOf(TWinControl* Control, TPoint Pos) {
  TControl* candidates[] = {dynamic_cast<TControl*>(Control->Owner()), FindFocusedControl(), Platform().Host().Capture};
  for (TControl* c : candidates)
    if (c != nullptr && c != Control && c->ClientToScreen({0, c->Height()}) == Pos) return c;
  return nullptr;
}
}  // namespace

void TDroppedLists::Show(TWinControl* Control, TPoint Pos, std::function<void()> Dismiss) {
  Hide(Control);
  TFormWindow* host = FDesktop.Windows().PopupHostOf(Control);
  const TRect room = PopupRoom(host);
  Integer height = Control->Height();
  TPoint at = Pos;
  if (TControl* opener = OpenerOf(Control, Pos); opener != nullptr && height > room.Bottom - Pos.Y) {
    // Not below its opener: above it where it fits there, else shortened to the larger room.
    const Integer top = Pos.Y - opener->Height();
    const Integer below = room.Bottom - Pos.Y, above = top - room.Top;
    if (height <= above) {
      at.Y = top - height;
    } else if (std::max(below, above) >= LeastListRoom) {
      height = std::max(below, above);
      at.Y = below >= above ? Pos.Y : top - height;
    }
  }
  height = std::min<Integer>(height, room.Height());
  auto p = std::make_unique<TControlPopup>(Control, std::move(Dismiss));
  p->Window = std::make_unique<TPopupWindow>(host, at, Control->Width(), height, SDL_WINDOW_POPUP_MENU);
  if (!p->Window->Exists()) RaiseCannotOpenWindow();
  // The window stays where it was put: the control's place is its place on the screen.
  Control->SetBounds(p->Window->Place.Left, p->Window->Place.Top, Control->Width(), height);
  if (p->Window->Window != nullptr) FDesktop.Windows().ShowPopupWindow(p->Window->Window);
  FPopups.push_back(std::move(p));
}

void TDroppedLists::Hide(TWinControl* Control) {
  for (auto it = FPopups.begin(); it != FPopups.end();) {
    if ((*it)->Control != Control) {
      ++it;
      continue;
    }
    // A press on the list that closed it ends with it: no button or capture stays behind.
    (*it)->Router.ReleaseMouse();
    // Its router may be at work below us: it goes once the event is handled.
    if ((*it)->Window->Window != nullptr)
      SDL_HideWindow((*it)->Window->Window);
    else
      (*it)->Window.reset();  // drawn in its host's window: it leaves it now
    FGonePopups.push_back(std::move(*it));
    it = FPopups.erase(it);
  }
}

TControlPopup* TDroppedLists::PopupAt(Uint32 Id, Integer X, Integer Y, TPoint& Local) {
  for (auto& p : FPopups)
    if (p->Router.ButtonDown(mbLeft) && p->Window->Translate(Id, X, Y, Local)) return p.get();
  for (auto it = FPopups.rbegin(); it != FPopups.rend(); ++it)
    if ((*it)->Window->Hit(Id, X, Y, Local)) return it->get();
  return nullptr;
}

bool TDroppedLists::Exists(const TControlPopup* P) const {
  for (const auto& p : FPopups)
    if (p.get() == P) return true;
  return false;
}

void TDroppedLists::DismissAll() {
  while (!FPopups.empty()) {
    TControlPopup* p = FPopups.back().get();
    std::function<void()> dismiss = p->Dismiss;
    if (dismiss) dismiss();
    if (!FPopups.empty() && FPopups.back().get() == p) FPopups.pop_back();
  }
}

bool TDroppedLists::Event(const SDL_Event& E) {
  TPoint local;
  switch (E.type) {
    case SDL_MOUSEMOTION:
      if (TControlPopup* p = PopupAt(E.motion.windowID, E.motion.x, E.motion.y, local)) {
        TEventDispatch::SyncModifiers();
        p->Router.MouseMove(local.X, local.Y);
        return true;
      }
      return false;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      TControlPopup* p = PopupAt(E.button.windowID, E.button.x, E.button.y, local);
      if (p == nullptr) {
        if (E.type == SDL_MOUSEBUTTONDOWN) DismissAll();
        return false;
      }
      // A release on the list of a press elsewhere (on the control it drops from) ends that
      // press: the window that holds it lets go.
      if (TMouseButton b; E.type == SDL_MOUSEBUTTONUP && MouseButtonOf(E.button.button, b) && !p->Router.ButtonDown(b))
        FDesktop.Windows().LetGo(b);
      if (E.button.button != SDL_BUTTON_LEFT) return true;
      TEventDispatch::SyncModifiers();
      if (E.type == SDL_MOUSEBUTTONDOWN)
        p->Router.MouseDown(mbLeft, local.X, local.Y);
      else
        p->Router.MouseUp(mbLeft, local.X, local.Y);
      if (Exists(p) && E.type == SDL_MOUSEBUTTONUP) p->Router.ReleaseMouse();
      return true;
    }
    case SDL_MOUSEWHEEL:
      if (TControlPopup* p = PopupAt(E.wheel.windowID, E.wheel.mouseX, E.wheel.mouseY, local)) {
        const Integer steps = E.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -E.wheel.y : E.wheel.y;
        if (steps != 0) p->Router.Wheel(steps * WHEEL_DELTA, p->Router.MousePos().X, p->Router.MousePos().Y);
        return true;
      }
      return false;
    default:
      return false;
  }
}

void TDroppedLists::Present() {
  for (auto& p : FPopups) {
    TSurface* s = Platform().FlushedSurfaceOf(p->Control);
    if (!p->Shown || !s->Painted.Empty())
      p->Window->Show(s->Bitmap, TRect{0, 0, s->Bitmap.Width(), s->Bitmap.Height()});
    p->Shown = true;
    s->Painted.Clear();
  }
}

}  // namespace plat::ctl
