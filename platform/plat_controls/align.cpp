// Alignment: the layout of aligned children inside their parent's client area.
#include <algorithm>
#include <vector>

#include "platform/plat_controls/controls.h"

namespace plat {

void TControl::SetAlign(TAlign Value) {
  if (Value == FAlign) return;
  FAlign = Value;
  if (FParent != nullptr) FParent->Realign();
}

void TWinControl::Realign() {
  if (FAligning) return;
  FAligning = true;
  try {
    TRect r = ClientRect();
    auto place = [&](TAlign kind) {
      // A copy: placing a child may run its handlers, which may add or remove controls.
      const std::vector<TControl*> controls = FControls;
      for (TControl* c : controls) {
        if (c->FAlign != kind || !c->Visible()) continue;
        const Integer w = std::max<Integer>(std::min(c->Width(), r.Width()), 0);
        const Integer h = std::max<Integer>(std::min(c->Height(), r.Height()), 0);
        switch (kind) {
          case alTop:
            c->SetBounds(r.Left, r.Top, r.Width(), c->Height());
            r.Top += h;
            break;
          case alBottom:
            c->SetBounds(r.Left, r.Bottom - c->Height(), r.Width(), c->Height());
            r.Bottom -= h;
            break;
          case alLeft:
            c->SetBounds(r.Left, r.Top, c->Width(), r.Height());
            r.Left += w;
            break;
          case alRight:
            c->SetBounds(r.Right - c->Width(), r.Top, c->Width(), r.Height());
            r.Right -= w;
            break;
          case alClient:
            c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
            break;
          case alNone:
            break;
        }
      }
    };
    for (TAlign kind : {alTop, alBottom, alLeft, alRight, alClient}) place(kind);
  } catch (...) {
    FAligning = false;
    throw;
  }
  FAligning = false;
}

// Called by the control layer after a child's place in the layout may have changed.
void TControl::AlignChanged() {
  if (FAlign != alNone && FParent != nullptr) FParent->Realign();
}

}  // namespace plat
