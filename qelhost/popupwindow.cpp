// The desktop host's borderless windows, and the copy of a picture into any of its windows.
#include <algorithm>

#include "qelhost/internal/desktop.h"
#include "qelhost/internal/wayland.h"
#include "qelhost/internal/x11.h"

namespace plat::ctl {

namespace {
// The screen assumed when SDL cannot tell its size: large enough to keep any place.
constexpr int UnknownScreenSize = 1 << 15;

// Copies From of Picture into the surface at To (clipped to the surface).
void CopyPixels(SDL_Surface* Surface, TBitmap& Picture, TRect From, TPoint To) {
  // From is shifted so that its top-left lands on To and is then clipped to the surface; for
  // example, From {10,10,50,30} with To {0,0} on a 100×100 surface gives {0,0,40,20}.
  const TRect to = Intersect(Offset(From, {To.X - From.Left, To.Y - From.Top}), TRect{0, 0, Surface->w, Surface->h});
  if (IsEmpty(to)) return;
  // dx and dy carry a point of the clipped target back into the picture. With From.Left 10 and
  // To.X 0, surface column 5 reads picture column 15.
  const Integer dx = From.Left - To.X, dy = From.Top - To.Y;
  const int bpp = Surface->format->BytesPerPixel;
  for (Integer y = to.Top; y < to.Bottom; ++y) {
    const uint32_t* src = Picture.ScanLine(y + dy) + to.Left + dx;
    auto* dst = static_cast<Uint8*>(Surface->pixels) + static_cast<ptrdiff_t>(y) * Surface->pitch + to.Left * bpp;
    // Each line is converted on its own from the picture's 32-bit pixels to the surface's format,
    // so the source pitch is one line's width times four bytes.
    SDL_ConvertPixels(to.Width(), 1, SDL_PIXELFORMAT_XBGR8888, src, to.Width() * 4, Surface->format->format, dst,
                      Surface->pitch);
  }
}
}  // namespace

void ShowPicture(SDL_Window* Window, TBitmap& Picture, const std::vector<TRect>& Rects,
                 const std::vector<TPopupWindow*>& Popups) {
  // The picture goes in first and every popup drawn in this window goes over it, so popups lie on
  // top of the form. Only the rectangles copied are pushed to the screen.
  SDL_Surface* ws = SDL_GetWindowSurface(Window);
  if (ws == nullptr) return;
  std::vector<SDL_Rect> shown;
  if (SDL_MUSTLOCK(ws)) SDL_LockSurface(ws);
  for (TRect Rect : Rects) {
    Rect = Intersect(Rect, TRect{0, 0, ws->w, ws->h});
    if (IsEmpty(Rect)) continue;
    // The copy is limited to the picture, but the whole rectangle on the surface is still pushed
    // below.
    CopyPixels(ws, Picture, Intersect(Rect, TRect{0, 0, Picture.Width(), Picture.Height()}), {Rect.Left, Rect.Top});
    for (TPopupWindow* p : Popups) {
      // The part of Rect that the popup covers, limited both to its place in the window and to the
      // size of its own picture.
      const TRect over =
          Intersect(Intersect(Rect, p->InHost),
                    Offset(TRect{0, 0, p->Picture.Width(), p->Picture.Height()}, {p->InHost.Left, p->InHost.Top}));
      // Offsetting back by InHost turns the window's coordinates into the popup picture's own.
      if (!IsEmpty(over))
        CopyPixels(ws, p->Picture, Offset(over, {-p->InHost.Left, -p->InHost.Top}), {over.Left, over.Top});
    }
    shown.push_back(SDL_Rect{Rect.Left, Rect.Top, Rect.Width(), Rect.Height()});
  }
  if (SDL_MUSTLOCK(ws)) SDL_UnlockSurface(ws);
  if (!shown.empty()) SDL_UpdateWindowSurfaceRects(Window, shown.data(), static_cast<int>(shown.size()));
}

namespace {
// True only on Wayland, for a host window that has shown and has a form. Every other popup gets a
// window of its own.
bool DrawnIn(const TFormWindow* Host) {
  return wayland::PopupsInWindows() && Host != nullptr && Host->Shown && Host->Form != nullptr;
}
}  // namespace

bool MouseButtonOf(Uint8 Button, TMouseButton& Out) {
  switch (Button) {
    case SDL_BUTTON_LEFT:
      Out = mbLeft;
      return true;
    case SDL_BUTTON_RIGHT:
      Out = mbRight;
      return true;
    case SDL_BUTTON_MIDDLE:
      Out = mbMiddle;
      return true;
    default:
      return false;
  }
}

// In a host, the room is the host window's size set at its form's origin, in the same coordinates
// as the positions that menus are opened at.
TRect PopupRoom(TFormWindow* Host) {
  if (DrawnIn(Host)) {
    const TPoint origin{Host->Form->Left(), Host->Form->Top()};
    return {origin.X, origin.Y, origin.X + Host->Bounds.Width(), origin.Y + Host->Bounds.Height()};
  }
  SDL_Rect screen{0, 0, UnknownScreenSize, UnknownScreenSize};
  SDL_GetDisplayBounds(0, &screen);
  return {screen.x, screen.y, screen.x + screen.w, screen.y + screen.h};
}

TPopupWindow::TPopupWindow(TFormWindow* AHost, TPoint Pos, Integer Width, Integer Height, Uint32 Kind)
    : Mode(DrawnIn(AHost) ? TMode::InHost : TMode::OwnWindow) {
  if (Mode == TMode::InHost) {
    // Beside the form as on a screen the program places, moved inside the host's window.
    Host = AHost;
    const TPoint origin{Host->Form->Left(), Host->Form->Top()};
    // Kept whole inside the host where it fits. With a host 800 wide, Width 200 and Pos.X 700 past
    // the origin, x is min(700, 600) = 600. A popup wider than the host starts at 0.
    const Integer x = std::max<Integer>(0, std::min<Integer>(Pos.X - origin.X, Host->Bounds.Width() - Width));
    const Integer y = std::max<Integer>(0, std::min<Integer>(Pos.Y - origin.Y, Host->Bounds.Height() - Height));
    InHost = {x, y, x + Width, y + Height};
    Place = Offset(InHost, origin);
    // Registered so that ShowPicture draws it over the host. The destructor takes it out again.
    Host->Popups.push_back(this);
    return;
  }
  SDL_Rect screen{0, 0, UnknownScreenSize, UnknownScreenSize};
  SDL_GetDisplayBounds(0, &screen);
  Pos.X = std::max<Integer>(screen.x, std::min<Integer>(Pos.X, screen.x + screen.w - Width));
  Pos.Y = std::max<Integer>(screen.y, std::min<Integer>(Pos.Y, screen.y + screen.h - Height));
  Place = {Pos.X, Pos.Y, Pos.X + Width, Pos.Y + Height};
  const Uint32 flags =
      wayland::PopupFlags(SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_ALWAYS_ON_TOP | Kind);
  // A zero from PopupFlags means no window: Window stays null and Id is 0, so Show and Translate
  // then do nothing.
  Window = flags != 0 ? SDL_CreateWindow("", Pos.X, Pos.Y, std::max(Width, 1), std::max(Height, 1), flags) : nullptr;
  Id = Window != nullptr ? SDL_GetWindowID(Window) : 0;
  if (Window != nullptr) x11::Track(Window);
}

TPopupWindow::~TPopupWindow() {
  if (Mode == TMode::InHost) {
    if (Host == nullptr) return;
    std::erase(Host->Popups, this);
    // The area it covered is marked due so the form's pixels there come back.
    Host->PopupsDue = Union(Host->PopupsDue, InHost);
    return;
  }
  if (Window == nullptr) return;
  x11::Forget(Window);
  SDL_DestroyWindow(Window);
}

void TPopupWindow::Show(TBitmap& APicture, TRect Rect) {
  if (Mode == TMode::OwnWindow) {
    if (Window != nullptr) ShowPicture(Window, APicture, {Rect});
    return;
  }
  if (Host == nullptr) return;
  // Resized only when the size differs, so rows already copied stay put.
  if (Picture.Width() != InHost.Width() || Picture.Height() != InHost.Height())
    Picture.SetSize(InHost.Width(), InHost.Height());
  Rect = Intersect(Rect, Intersect(TRect{0, 0, APicture.Width(), APicture.Height()},
                                   TRect{0, 0, Picture.Width(), Picture.Height()}));
  for (Integer y = Rect.Top; y < Rect.Bottom; ++y)
    std::copy(APicture.ScanLine(y) + Rect.Left, APicture.ScanLine(y) + Rect.Right, Picture.ScanLine(y) + Rect.Left);
  // Only the rows copied are marked due, in the host window's coordinates.
  Host->PopupsDue = Union(Host->PopupsDue, Offset(Rect, {InHost.Left, InHost.Top}));
}

bool TPopupWindow::Translate(Uint32 AId, Integer X, Integer Y, TPoint& Local) const {
  if (Mode == TMode::OwnWindow) {
    if (Window == nullptr || AId != Id) return false;
    Local = {X, Y};
    return true;
  }
  if (Host == nullptr || Host->Window == nullptr || AId != Host->Id) return false;
  Local = {X - InHost.Left, Y - InHost.Top};
  return true;
}

bool TPopupWindow::Hit(Uint32 AId, Integer X, Integer Y, TPoint& Local) const {
  if (!Translate(AId, X, Y, Local)) return false;
  // Translate accepts any point in the host window, but a popup drawn in a host is hit only inside
  // InHost.
  return Mode == TMode::OwnWindow || Contains(InHost, {X, Y});
}

}  // namespace plat::ctl
