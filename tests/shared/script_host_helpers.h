// A window host for headless tests of the dialogs: it stands where the desktop host does
// (so that the dialogs open their forms) and hands each modal form to a scripted person.
#pragma once

#include <functional>

#include "platform/plat_controls/internal/surface.h"
#include "platform/plat_controls.h"

namespace script_host {

class TScriptHost : public plat::ctl::TWindowHost {
 public:
  TScriptHost() { plat::ctl::Host().Windows = this; }
  ~TScriptHost() override {
    plat::ctl::Host().Windows = nullptr;
    plat::FileSaveDialogHook = nullptr;
    plat::Application()->OnShowModal = nullptr;
  }
  // Plays the person on each modal form; sets its ModalResult (or leaves it: cancelled).
  std::function<void(plat::TCustomForm*)> Person;
  int Shown = 0;

  void FormDestroyed(plat::TCustomForm*) override {}
  void RunModal(plat::TCustomForm* Form) override {
    ++Shown;
    if (Person) Person(Form);
  }
  void PopupMenu(plat::TPopupMenu*, plat::TPoint) override {}
  void BringToFront(plat::TCustomForm*) override {}
  void HandleEvents(bool) override {}
  // Dropped lists stay controls of their own, driven through the keys of their box (these
  // answer a window host that shows them in windows of their own).
  void ShowPopup(plat::TWinControl*, plat::TPoint, std::function<void()>) override {}
  void HidePopup(plat::TWinControl*) override {}
};

// Point P of Control in the coordinates of its form.
inline plat::TPoint OnForm(const plat::TControl* Control, plat::TPoint P) {
  plat::TPoint offset;
  Control->Root(&offset);
  return {offset.X + P.X, offset.Y + P.Y};
}

inline void ClickOn(plat::THostDriver& Person, const plat::TControl* Control) {
  const plat::TPoint p = OnForm(Control, {Control->Width() / 2, Control->Height() / 2});
  Person.Click(p.X, p.Y);
}

}  // namespace script_host
