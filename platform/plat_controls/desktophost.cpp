// Opens the desktop host (qelhost/), a library of its own: SDL, the
// X and Wayland client libraries and what they load in turn (sound, input methods, the
// session bus) come into the process only when a form first shows on a screen, and a
// program that shows none never loads them.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "platform/plat_controls/internal/surface.h"
#include "platform/plat_graphics/internal/clipboard.h"
#include "platform/plat_exceptions.h"

namespace plat::ctl {

namespace {

// The host's entry: makes the desktop host (once) and returns it, or null when no display
// opens; raises Exception when the link is of another version than the host's.
constexpr char HostEntry[] = "QelOpenDesktopHost";
using TOpenHost = TWindowHost* (*)(const THostLink* Link);

// What the host calls of the platform beyond its public interface.
const THostLink HostLink{
    HostLinkVersion,
    &Host,
    &FormExists,
    &NextTimerDue,
    &DeliverTimersAndPaint,
    &FormActivated,
    [](TControl* Control) {
      TSurface* surface = TSurface::RootOf(Control);
      surface->Flush();
      return surface;
    },
    &PresentHook,
    &gfx::UseSystemClipboard,
};

// DISPLAY or WAYLAND_DISPLAY names a display.
bool DisplayNamed() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != 0) || (wayland != nullptr && *wayland != 0);
}

// The host beside this library (the build tree's folder, or where both are installed), else
// where the dynamic loader looks for libraries.
void* OpenHostLibrary() {
  Dl_info self{};
  if (dladdr(reinterpret_cast<void*>(&DisplayNamed), &self) != 0 && self.dli_fname != nullptr) {
    String beside = self.dli_fname;
    beside = beside.substr(0, beside.rfind('/') + 1) + HostLibrary;
    if (access(beside.c_str(), F_OK) == 0) return dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  return dlopen(HostLibrary, RTLD_NOW | RTLD_LOCAL);
}

// The host's entry, the library loaded the first time; it stays to the end of the process.
TOpenHost HostEntryPoint() {
  static std::mutex lock;
  static TOpenHost entry = nullptr;
  std::lock_guard<std::mutex> guard(lock);
  if (entry != nullptr) return entry;
  void* library = OpenHostLibrary();
  if (library == nullptr) throw Exception(String("Cannot load the desktop host ") + HostLibrary + ": " + dlerror());
  entry = reinterpret_cast<TOpenHost>(dlsym(library, HostEntry));
  if (entry == nullptr) throw Exception(String("Cannot load the desktop host ") + HostLibrary + ": " + dlerror());
  return entry;
}

}  // namespace

TWindowHost* OpenDesktopHost() {
  if (Host().Windows != nullptr) return Host().Windows;
  if (!DisplayNamed()) throw Exception("no display available");
  if (TWindowHost* host = HostEntryPoint()(&HostLink)) return host;
  throw Exception("no display available");
}

TWindowHost* DesktopHostOnNeed() {
  if (Host().Windows != nullptr) return Host().Windows;
  if (!DisplayNamed()) return nullptr;
  // A host that is not installed, or is of another build, is a fault of the installation,
  // said at once; a display that does not open leaves nobody to ask (null).
  return HostEntryPoint()(&HostLink);
}

}  // namespace plat::ctl
