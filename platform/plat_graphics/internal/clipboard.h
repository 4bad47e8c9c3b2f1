// Internal to the platform: the system clipboard that the desktop host lends Clipboard().
// The desktop host, a library of its own, lends it through the platform's THostLink.
#pragma once

#include "platform/plat_export.h"
#include "platform/plat_types.h"

QEL_TEST_API_BEGIN

namespace plat::gfx {

// Text on the clipboard of the window system, shared with other applications.
class TSystemClipboard {
 public:
  virtual ~TSystemClipboard() = default;
  virtual bool HasText() = 0;
  virtual String Text() = 0;
  // Offers the text to other applications; empty text leaves the clipboard without text.
  virtual void SetText(const String& Value) = 0;
};

// From now on Clipboard()'s text is the system clipboard's (nullptr: the process's own).
void UseSystemClipboard(TSystemClipboard* Value);
// The system clipboard in use; nullptr while Clipboard() keeps its text in the process.
TSystemClipboard* SystemClipboard();

}  // namespace plat::gfx

QEL_TEST_API_END
