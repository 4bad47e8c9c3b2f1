/*
 * Keeps the system clipboard in one static pointer, null until UseSystemClipboard sets it;
 * SystemClipboard reads it back.
 */
#include "platform/plat_graphics/internal/clipboard.h"

namespace plat::gfx {

namespace {
TSystemClipboard*& Current() {
  static TSystemClipboard* system = nullptr;
  return system;
}
}  // namespace

void UseSystemClipboard(TSystemClipboard* Value) { Current() = Value; }

TSystemClipboard* SystemClipboard() { return Current(); }

}  // namespace plat::gfx
