// The desktop host on Wayland. A compositor keeps no pixels for a window: a window shows,
// and counts as mapped, only once the client commits a buffer to it. SDL has no surface of
// its own there and keeps the window's pixels in a texture that a renderer (OpenGL over
// EGL, software rendered where there is no graphics card) commits, so the host's surfaces
// come from that renderer.
#include "platform/plat_controls/internal/wayland.h"

#include "platform/plat_controls/internal/ending.h"
#include "platform/plat_export.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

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
  if (probe != nullptr) SDL_DestroyWindow(probe);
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
  if (Display != nullptr && wl_display_get_error(Display) != 0) EndProgram(DisplayLostMessage);
}

void SetParent(SDL_Window* Window, SDL_Window* Parent) {
  wl_proxy* toplevel = ToplevelOf(Window);
  if (toplevel == nullptr) return;
  wl_proxy_marshal(toplevel, SetParentRequest, Parent != nullptr ? ToplevelOf(Parent) : nullptr);
}

}  // namespace plat::ctl::wayland

// SDL 2.26 asks libxkbcommon for the symbols of a key with the layout "none" (-1) before the
// compositor has named one, which it does with the first modifiers after the keyboard first
// enters a window: for the keys held at that moment, and for every key of a keyboard whose
// layout has no name (a tool that types text, an on-screen keyboard). libxkbcommon 1.5 turns
// -1 into the layout past the last one of a key with a single layout and reads outside the
// keymap: the program ended with a segmentation fault whenever such a keyboard held a key as
// a window of ours first took the keyboard. SDL also keeps a keymap of null when one that
// the compositor sent does not compile. This definition comes before libxkbcommon's in the
// process's lookup of symbols (SDL links libxkbcommon, which loads after this library): it
// reads the layout "none" as the first layout, as the compositor's first modifiers will,
// answers "no symbols" without a keymap, and leaves every other call to libxkbcommon as it is.
extern "C" QEL_EXPORT int xkb_keymap_key_get_syms_by_level(struct xkb_keymap* Keymap, uint32_t Key, uint32_t Layout,
                                                           uint32_t Level, const uint32_t** Syms) {
  using TLookup = int (*)(struct xkb_keymap*, uint32_t, uint32_t, uint32_t, const uint32_t**);
  static const auto lookup = reinterpret_cast<TLookup>(dlsym(RTLD_NEXT, "xkb_keymap_key_get_syms_by_level"));
  if (Keymap == nullptr || lookup == nullptr) {
    *Syms = nullptr;
    return 0;
  }
  if (static_cast<int32_t>(Layout) < 0) Layout = 0;
  return lookup(Keymap, Key, Layout, Level, Syms);
}
