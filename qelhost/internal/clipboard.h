// Internal to the desktop host: the clipboard of the window system (text only) that it lends
// Clipboard() through the platform's link, and what its X and Wayland sides share with it.
// Includes neither SDL nor X: sources of either kind include it.
#pragma once

#include "platform/plat_graphics/internal/clipboard.h"

namespace plat::ctl {

// How long a call on the clipboard waits for the host's clipboard thread to show a sign of
// life (a piece of a text that comes, an answer) before it gives up.
inline constexpr int ClipboardUnansweredSeconds = 10;

// The host's clipboard, made on first use and kept to the end of the process.
gfx::TSystemClipboard& DesktopClipboard();

// Raises EClipboardException: the clipboard's thread left a call unanswered for
// ClipboardUnansweredSeconds. Copying tells whether the call offered text (else it read).
[[noreturn]] void RaiseClipboardUnanswered(bool Copying);

}  // namespace plat::ctl
