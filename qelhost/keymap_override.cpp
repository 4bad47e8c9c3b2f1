// A replacement of the keyboard library's xkb_keymap_key_get_syms_by_level for every process
// that loads this library, written for SDL 2.26 (2.26.5) over libxkbcommon 1.5 (1.5.0), with
// which a Wayland program ended with a segmentation fault.
//
// SDL 2.26 asks libxkbcommon for the symbols of a key with the layout "none" (-1) before the
// compositor has named one, which it does with the first modifiers after the keyboard first
// enters a window: for the keys held at that moment, and for every key of a keyboard whose
// layout has no name (a tool that types text, an on-screen keyboard). libxkbcommon 1.5 turns
// -1 into the layout past the last one of a key with a single layout and reads outside the
// keymap: the program ended whenever such a keyboard held a key as a window of ours first
// took the keyboard. SDL also keeps a keymap of null when one that the compositor sent does
// not compile, which libxkbcommon reads through as well.
//
// This definition comes before libxkbcommon's in the process's lookup of symbols (SDL links
// libxkbcommon, which loads after this library): it reads the layout "none" as the first
// layout, as the compositor's first modifiers will, answers "no symbols" without a keymap,
// and leaves every other call to libxkbcommon as it is. It is exported on purpose, whatever
// the library's default visibility: hidden, it would replace nothing.
//
// tests/platform/desktop_keymap.cpp asks the system's own function about both calls. Once
// one of its tests of the system fails, the system answers that call itself and its
// handling here can go; once both fail, this file can go.
#include <dlfcn.h>

#include <cstdint>

#include "platform/plat_export.h"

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
