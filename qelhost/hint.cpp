// The desktop host's hint: the hint text of the control under the pointer, in a small
// window below the pointer once it rests there.
#include <algorithm>

#include "qelhost/internal/desktop.h"
#include "platform/plat_threads.h"

namespace plat::ctl {

namespace {
constexpr Int64 HintDelay = 500;          // milliseconds the pointer rests before the hint shows
constexpr Integer HintPaddingX = 4;       // between the frame and the text, left and right
constexpr Integer HintPaddingY = 2;       // and above and below
constexpr Integer HintBelowPointer = 20;  // from the pointer down to the hint's top

Int64 Now() { return static_cast<Int64>(GetTickCount64()); }
}  // namespace

TControl* ControlUnderPointer(const TFormWindow& W) {
  TControl* c = Platform().Host().MouseControl;
  return c != nullptr && c->Root() == W.Form ? c : nullptr;
}

void THint::PointerMoved(TFormWindow& W, TControl* Over) {
  // The hint of the control under the pointer, or of the nearest parent that has one.
  TControl* hinted = nullptr;
  for (TControl* c = Over; c != nullptr; c = c->Parent())
    if (!c->Hint().empty()) {
      hinted = c->ShowHint() ? c : nullptr;
      break;
    }
  if (hinted != FControl || W.Router.ButtonDown(mbLeft)) {
    Hide();
    FControl = W.Router.ButtonDown(mbLeft) ? nullptr : hinted;
    FWindow = &W;
  }
  if (FControl != nullptr && FShown == nullptr) FDue = Now() + HintDelay;
}

void THint::Hide() {
  FShown.reset();
  FDue = 0;
  FControl = nullptr;
}

void THint::WindowGone(const TFormWindow* W) {
  if (FWindow == W) FWindow = nullptr;
}

Int64 THint::Wait() const { return FDue > 0 ? std::max<Int64>(FDue - Now(), 0) : -1; }

void THint::Check() {
  if (FDue == 0 || Now() < FDue) return;
  FDue = 0;
  TControl* c = FControl;
  if (c == nullptr || FWindow == nullptr || ControlUnderPointer(*FWindow) == nullptr) return;
  TBitmap picture;
  TCanvas* cv = picture.Canvas();
  cv->Font()->Assign(c->Font());
  cv->Font()->SetColor(clInfoText);
  const Integer w = cv->TextWidth(c->Hint()) + 2 * HintPaddingX, h = cv->TextHeight(c->Hint()) + 2 * HintPaddingY;
  picture.SetSize(w, h);
  cv->Brush()->SetColor(clInfoBk);
  cv->Pen()->SetColor(clInfoText);
  cv->Rectangle(0, 0, w, h);
  cv->Brush()->SetStyle(bsClear);
  cv->TextOut(HintPaddingX, HintPaddingY, c->Hint());
  const TPoint at = FWindow->Form->ClientToScreen(FWindow->Router.MousePos());
  FShown = std::make_unique<TPopupWindow>(FWindow, TPoint{at.X, at.Y + HintBelowPointer}, w, h, SDL_WINDOW_TOOLTIP);
  if (!FShown->Exists()) {
    FShown.reset();
    return;
  }
  if (FShown->Window != nullptr) FDesktop.Windows().ShowPopupWindow(FShown->Window);
  FShown->Show(picture, TRect{0, 0, w, h});
  FControl = c;
}

}  // namespace plat::ctl
