// The desktop host on Wayland. A compositor keeps no pixels for a window: a window shows,
// and counts as mapped, only once the client commits a buffer to it. SDL has no surface of
// its own there and keeps the window's pixels in a texture that a renderer (OpenGL over
// EGL, software rendered where there is no graphics card) commits, so the host's surfaces
// come from that renderer.
#include "qelhost/internal/wayland.h"

#include "qelhost/internal/ending.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace plat::ctl::wayland {

namespace {

// The request xdg_toplevel.set_parent, by its number in the protocol.
constexpr uint32_t SetParentRequest = 1;

wl_display* Display = nullptr;  // SDL's connection to the compositor, once windows are ready

bool OnWayland() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "wayland") == 0;
}

// The window's toplevel role, once it has shown; null before, or when SDL leaves it out.
wl_proxy* ToplevelOf(SDL_Window* Window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (Window == nullptr || SDL_GetWindowWMInfo(Window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND)
    return nullptr;
  return reinterpret_cast<wl_proxy*>(info.info.wl.xdg_toplevel);
}

// SDL unloads the GL libraries and the driver that draws with them with its last GL window
// (the probe below) and loads them again for the next. Kept from the probe on, they are
// loaded once for the process, and what the driver keeps to the end of the process stays
// with code that is still there (a leak check at exit can tell whose it is).
void KeepGraphicsLibrariesLoaded() {
  std::vector<std::string> loaded;
  dl_iterate_phdr(
      [](dl_phdr_info* Info, size_t, void* Names) {
        const std::string_view name = Info->dlpi_name != nullptr ? Info->dlpi_name : "";
        const std::string_view file = name.substr(name.rfind('/') + 1);
        if (name.find("/dri/") != std::string_view::npos || file.starts_with("libEGL") ||
            file.starts_with("libglapi") || file.starts_with("libgbm"))
          static_cast<std::vector<std::string>*>(Names)->emplace_back(name);
        return 0;
      },
      &loaded);
  for (const std::string& name : loaded) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// Ends the program as soon as the compositor closes the connection on Fd, on a thread of its
// own that makes no call on the connection: whatever the loop is doing then (held in a call
// of SDL's or of the graphics driver, in a handler that runs long, or making the repeats of a
// held key), the program says why and ends within the bound of EndProgram.
void WatchConnection(int Fd) {
  ending::NoteExiting();
  std::thread([Fd] {
    if (ending::AwaitClosed(Fd) && !ending::Exiting) EndProgram(DisplayLostMessage);
  }).detach();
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
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (probe != nullptr && SDL_GetWindowWMInfo(probe, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_WAYLAND)
    Display = info.info.wl.display;
  if (Display != nullptr) PrepareClipboard(Display);
  KeepGraphicsLibrariesLoaded();
  if (probe != nullptr) SDL_DestroyWindow(probe);
  if (Display != nullptr && drawable) WatchConnection(wl_display_get_fd(Display));
  return drawable;
}

// Made for OpenGL from the start: the renderer would otherwise make the window anew on
// the first picture, after it showed.
Uint32 WindowFlags() { return OnWayland() ? SDL_WINDOW_OPENGL : 0; }

bool PopupsInWindows() { return OnWayland(); }

// SDL's popup windows on Wayland break the connection (their place is sent incomplete). A
// popup is drawn in its form's window there; only a menu that no form's window shows to
// hold is a window of its own, placed by the compositor, and a hint without one (which would
// take the keyboard from the form each time it showed) is left out.
Uint32 PopupFlags(Uint32 Flags) {
  if (!OnWayland()) return Flags;
  if ((Flags & SDL_WINDOW_TOOLTIP) != 0) return 0;
  return (Flags & ~(SDL_WINDOW_POPUP_MENU | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR)) | WindowFlags();
}

void CheckConnection() {
  if (Display == nullptr) return;
  // Gone as soon as the compositor closed its end, whether or not a read has met it yet: SDL
  // makes the repeats of a held key itself, with nothing read in between.
  if (wl_display_get_error(Display) != 0 || ending::Closed(wl_display_get_fd(Display))) EndProgram(DisplayLostMessage);
}

void SetParent(SDL_Window* Window, SDL_Window* Parent) {
  wl_proxy* toplevel = ToplevelOf(Window);
  if (toplevel == nullptr) return;
  wl_proxy_marshal(toplevel, SetParentRequest, Parent != nullptr ? ToplevelOf(Parent) : nullptr);
}

}  // namespace plat::ctl::wayland
