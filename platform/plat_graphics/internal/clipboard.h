// Internal to the platform: the system clipboard that the desktop host lends Clipboard().
// The desktop host, a library of its own, implements TSystemClipboard and hands it over
// through the platform's THostLink (its UseSystemClipboard is UseSystemClipboard below).
#pragma once

#include "platform/plat_export.h"
#include "platform/plat_types.h"

QEL_TEST_API_BEGIN

namespace plat::gfx {

// Text on the clipboard of the window system, shared with other applications. A call that
// the window system leaves unanswered raises EClipboardException once its bound has passed.
class TSystemClipboard {
 public:
  virtual ~TSystemClipboard() = default;
  // Whether the clipboard holds text, from what its owner says it offers: the text itself
  // is not transferred.
  virtual bool HasText() = 0;
  virtual String Text() = 0;
  // Offers the text to other applications; empty text leaves the clipboard without text.
  virtual void SetText(const String& Value) = 0;
};

// From now on Clipboard()'s text is the system clipboard's (nullptr: the process's own). The
// clipboard stays to the end of the process.
void UseSystemClipboard(TSystemClipboard* Value);
// The system clipboard in use; nullptr while Clipboard() keeps its text in the process.
TSystemClipboard* SystemClipboard();

}  // namespace plat::gfx

QEL_TEST_API_END
