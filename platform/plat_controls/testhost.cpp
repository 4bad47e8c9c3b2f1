/*
 * Runs a form under a test host: it switches to the test clock, shows the form and feeds made-up
 * mouse and key input through an input router. Paint draws the controls marked for repainting and
 * returns the root surface's bitmap, which Pixel and SaveToPng read. The destructor undoes the
 * held keys, the mouse capture and the clock switch.
 */
#include "platform/plat_controls/testhost.h"

#include <cctype>

#include "platform/plat_controls/internal/router.h"
#include "platform/plat_controls/internal/surface.h"
#include "platform/plat_graphics/images.h"

namespace plat {

using ctl::Host;

// The clock's earlier mode is kept so that the destructor switches the test clock off only when it
// was off before.
THostDriver::THostDriver(TCustomForm* Form)
    : FForm(Form), FWasTestClock(UsingTestClock()), FRouter(std::make_unique<ctl::TInputRouter>(Form, ctl::Host())) {
  UseTestClock(true);
  FForm->HandleNeeded();
  FForm->Show();
}

THostDriver::~THostDriver() {
  FRouter->ReleaseMouse();
  for (Word key : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_SHIFT, VK_CONTROL, VK_MENU}) SetKeyState(key, false);
  TPoint offset;
  // The host's mouse control is dropped only when it lies on this form.
  if (Host().MouseControl != nullptr && Host().MouseControl->Root(&offset) == FForm) Host().MouseControl = nullptr;
  if (!FWasTestClock) UseTestClock(false);
}

TBitmap* THostDriver::Paint() {
  ctl::PaintMarked();
  ctl::TSurface* s = FForm->RootSurface();
  // The bitmap returned belongs to the surface and is flushed first so that it holds what was
  // painted.
  s->Flush();
  return &s->Bitmap;
}

TColor THostDriver::Pixel(Integer X, Integer Y) {
  TBitmap* b = Paint();
  // A point outside the bitmap gives -1.
  if (X < 0 || Y < 0 || X >= b->Width() || Y >= b->Height()) return -1;
  return static_cast<TColor>(b->ScanLine(Y)[X]);
}

void THostDriver::SaveToPng(const String& FileName) {
  TPngImage png;
  png.Assign(Paint());
  png.SaveToFile(FileName);
}

void THostDriver::MouseMove(Integer X, Integer Y) { FRouter->MouseMove(X, Y); }

void THostDriver::MouseDown(TMouseButton Button, Integer X, Integer Y) { FRouter->MouseDown(Button, X, Y); }

void THostDriver::MouseUp(TMouseButton Button, Integer X, Integer Y) { FRouter->MouseUp(Button, X, Y); }

void THostDriver::Click(Integer X, Integer Y, TMouseButton Button) {
  MouseMove(X, Y);
  MouseDown(Button, X, Y);
  MouseUp(Button, X, Y);
}

void THostDriver::DoubleClick(Integer X, Integer Y) {
  Click(X, Y);
  // The second press is flagged as a double click, after a plain click.
  FRouter->MouseDown(mbLeft, X, Y, true);
  MouseUp(mbLeft, X, Y);
}

void THostDriver::Wheel(Integer Delta, Integer X, Integer Y) { FRouter->Wheel(Delta, X, Y); }

void THostDriver::MouseLeaveForm() { FRouter->MouseLeave(); }

void THostDriver::KeyDown(Word Key, char Ch) {
  // The character follows only when the router did not take the key and Ch is not 0.
  if (FRouter->KeyDown(Key) || Ch == 0) return;
  FRouter->Char(static_cast<unsigned char>(Ch));
}

void THostDriver::KeyUp(Word Key) { FRouter->KeyUp(Key); }

void THostDriver::Press(Word Key, char Ch) {
  KeyDown(Key, Ch);
  KeyUp(Key);
}

void THostDriver::Type(const String& Text) {
  for (char c : Text) {
    const unsigned char u = static_cast<unsigned char>(c);
    Word key = 0;
    // Letters and digits press their upper-case key ('a' presses 'A'). The other listed signs
    // press their own keys. Any other byte, such as each byte of a UTF-8 character, goes as a
    // character alone.
    if (std::isalnum(u) && u < 128)
      key = static_cast<Word>(std::toupper(u));
    else if (c == ' ')
      key = VK_SPACE;
    else if (c == '.')
      key = VK_OEM_PERIOD;
    else if (c == ',')
      key = VK_OEM_COMMA;
    else if (c == '-')
      key = VK_OEM_MINUS;
    else if (c == '+')
      key = VK_OEM_PLUS;
    if (key != 0)
      Press(key, c);
    else
      FRouter->Char(u);
  }
}

void THostDriver::Advance(Int64 Milliseconds) {
  AdvanceTestClock(Milliseconds);
  // Painting after the clock moves shows what timed changes marked.
  ctl::PaintMarked();
}

}  // namespace plat
