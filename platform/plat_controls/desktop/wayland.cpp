// The desktop host on Wayland. A compositor keeps no pixels for a window: a window shows,
// and counts as mapped, only once the client commits a buffer to it. SDL has no surface of
// its own there and keeps the window's pixels in a texture that a renderer (OpenGL over
// EGL, software rendered where there is no graphics card) commits, so the host's surfaces
// come from that renderer.
#include "platform/plat_controls/internal/wayland.h"

#include <cstring>

namespace plat::ctl::wayland {

namespace {

bool OnWayland() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "wayland") == 0;
}

}  // namespace

bool PrepareWindows() {
  if (!OnWayland()) return true;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
  // Without a renderer a window would stay unmapped for good, and the program would run
  // with nothing on the screen: a hidden window (which has no place on the screen yet)
  // tells beforehand.
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | WindowFlags());
  const bool drawable = probe != nullptr && SDL_GetWindowSurface(probe) != nullptr;
  if (probe != nullptr) SDL_DestroyWindow(probe);
  return drawable;
}

// Made for OpenGL from the start: the renderer would otherwise make the window anew on
// the first picture, after it showed.
Uint32 WindowFlags() { return OnWayland() ? SDL_WINDOW_OPENGL : 0; }

}  // namespace plat::ctl::wayland
