// The clipboard of the window system (text only), as the desktop host lends it Clipboard().
// On X11 SDL offers the program's text, and the host itself offers texts too large for SDL and
// reads what another program offers (the Latin-1 STRING of older programs too); on Wayland the
// host reads and offers it itself. Whether it holds text comes from the list of types its
// owner offers, without the text.
#include "qelhost/internal/clipboard.h"

#include <SDL.h>

#include <string>

#include "platform/plat_graphics/devices.h"
#include "qelhost/internal/wayland.h"
#include "qelhost/internal/x11.h"

namespace plat::ctl {

namespace {

class TDesktopClipboard final : public gfx::TSystemClipboard {
 public:
  bool HasText() override {
    if (bool has = false; x11::ClipboardHasText(has) || wayland::ClipboardHasText(has)) return has;
    return SDL_HasClipboardText() == SDL_TRUE;
  }

  String Text() override {
    if (String text; x11::ClipboardText(text) || wayland::ClipboardText(text)) return text;
    char* text = SDL_GetClipboardText();
    String out = text != nullptr ? String(text) : String();
    SDL_free(text);
    return out;
  }

  void SetText(const String& Value) override {
    if (!x11::SetClipboardText(Value) && !wayland::SetClipboardText(Value)) SDL_SetClipboardText(Value.c_str());
  }
};

}  // namespace

gfx::TSystemClipboard& DesktopClipboard() {
  static TDesktopClipboard clipboard;
  return clipboard;
}

void RaiseClipboardUnanswered(bool Copying) {
  throw EClipboardException("The clipboard of the display did not answer for " +
                            std::to_string(ClipboardUnansweredSeconds) +
                            " s: " + (Copying ? "the text was not copied" : "its text was not read"));
}

}  // namespace plat::ctl
