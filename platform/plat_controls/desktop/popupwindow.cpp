// The desktop host's borderless windows, and the copy of a picture into any of its windows.
#include <algorithm>

#include "platform/plat_controls/internal/desktop.h"
#include "platform/plat_controls/internal/wayland.h"
#include "platform/plat_controls/internal/x11.h"

namespace plat::ctl {

namespace {
// The screen assumed when SDL cannot tell its size: large enough to keep any place.
constexpr int UnknownScreenSize = 1 << 15;
}  // namespace

// Copies Rect of Picture into the window's surface, clipped to both sizes: a 100x50 picture on an
// 80x60 surface turns {0,0,200,200} into {0,0,80,50}; only that rectangle is then updated on
// screen.
void ShowPicture(SDL_Window* Window, TBitmap& Picture, TRect Rect) {
  SDL_Surface* ws = SDL_GetWindowSurface(Window);
  if (ws == nullptr) return;
  Rect = Intersect(Rect, TRect{0, 0, std::min(Picture.Width(), ws->w), std::min(Picture.Height(), ws->h)});
  if (IsEmpty(Rect)) return;
  if (SDL_MUSTLOCK(ws)) SDL_LockSurface(ws);
  const int bpp = ws->format->BytesPerPixel;
  for (Integer y = Rect.Top; y < Rect.Bottom; ++y) {
    const uint32_t* src = Picture.ScanLine(y) + Rect.Left;
    auto* dst = static_cast<Uint8*>(ws->pixels) + static_cast<ptrdiff_t>(y) * ws->pitch + Rect.Left * bpp;
    // Source rows are 32-bit XBGR8888, four bytes a pixel, converted one row at a time because
    // each comes from its own ScanLine.
    SDL_ConvertPixels(Rect.Width(), 1, SDL_PIXELFORMAT_XBGR8888, src, Rect.Width() * 4, ws->format->format, dst,
                      ws->pitch);
  }
  if (SDL_MUSTLOCK(ws)) SDL_UnlockSurface(ws);
  const SDL_Rect r{Rect.Left, Rect.Top, Rect.Width(), Rect.Height()};
  SDL_UpdateWindowSurfaceRects(Window, &r, 1);
}

TPopupWindow::TPopupWindow(TPoint Pos, Integer Width, Integer Height, Uint32 Kind) {
  SDL_Rect screen{0, 0, UnknownScreenSize, UnknownScreenSize};
  SDL_GetDisplayBounds(0, &screen);
  // Clamps the place onto display 0: with a 1920-wide screen and Width 200, X 1800 becomes 1720.
  // When SDL cannot tell the bounds, UnknownScreenSize leaves most places as given.
  Pos.X = std::max<Integer>(screen.x, std::min<Integer>(Pos.X, screen.x + screen.w - Width));
  Pos.Y = std::max<Integer>(screen.y, std::min<Integer>(Pos.Y, screen.y + screen.h - Height));
  Place = {Pos.X, Pos.Y, Pos.X + Width, Pos.Y + Height};
  const Uint32 flags =
      wayland::PopupFlags(SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_ALWAYS_ON_TOP | Kind);
  // Flags of zero mean no window is made: Window stays null and Id zero, while Place is still set.
  Window = flags != 0 ? SDL_CreateWindow("", Pos.X, Pos.Y, std::max(Width, 1), std::max(Height, 1), flags) : nullptr;
  Id = Window != nullptr ? SDL_GetWindowID(Window) : 0;
  if (Window != nullptr) x11::Track(Window);
}

TPopupWindow::~TPopupWindow() {
  if (Window == nullptr) return;
  // Forget runs before SDL_DestroyWindow, while SDL can still give the window's X11 handle.
  x11::Forget(Window);
  SDL_DestroyWindow(Window);
}

}  // namespace plat::ctl
