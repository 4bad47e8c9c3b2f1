// How a desktop test's person, acting on a thread of its own, learns the program's state
// without racing it: a watch reads it on the main thread while the loop runs.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/plat_controls.h"

namespace watch_helpers {

// Calls Action on the main thread every 20 ms while the loop runs (also inside menus and
// modal forms).
class TWatch {
 public:
  explicit TWatch(std::function<void()> Action) : FAction(std::move(Action)) {
    FWnd = plat::AllocateHWnd([this](plat::TMessage& m) {
      if (m.Msg == plat::WM_TIMER) FAction();
    });
    plat::SetTimer(FWnd, 1, 20);
  }
  ~TWatch() { plat::DeallocateHWnd(FWnd); }
  TWatch(const TWatch&) = delete;
  TWatch& operator=(const TWatch&) = delete;

 private:
  plat::HWND FWnd = 0;
  std::function<void()> FAction;
};

// What the program did, kept for the person's thread.
class TReports {
 public:
  void Add(const std::string& What) {
    std::lock_guard<std::mutex> lock(FMutex);
    FItems.push_back(What);
  }
  bool Has(const std::string& What) {
    std::lock_guard<std::mutex> lock(FMutex);
    return std::find(FItems.begin(), FItems.end(), What) != FItems.end();
  }
  std::vector<std::string> Items() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FItems;
  }

 private:
  std::mutex FMutex;
  std::vector<std::string> FItems;
};

// The texts of controls as their OnChange handlers last saw them, for the person's thread.
class TTexts {
 public:
  void Set(const std::string& Control, const std::string& Text) {
    std::lock_guard<std::mutex> lock(FMutex);
    FTexts[Control] = Text;
  }
  std::string Get(const std::string& Control) {
    std::lock_guard<std::mutex> lock(FMutex);
    return FTexts[Control];
  }

 private:
  std::mutex FMutex;
  std::map<std::string, std::string> FTexts;
};

// Two edits on a form, named after Prefix; their texts go to Texts, and the name of the one
// entered last to Texts' "entered".
inline std::vector<plat::TEdit*> TwoEdits(plat::TForm* Form, const std::string& Prefix, TTexts& Texts) {
  std::vector<plat::TEdit*> edits;
  for (int i = 0; i < 2; ++i) {
    auto* e = new plat::TEdit(Form);
    e->SetParent(Form);
    e->SetBounds(10, 10 + 40 * i, 150, 21);
    const std::string name = Prefix + std::to_string(i + 1);
    e->OnChange = [e, name, &Texts](plat::TObject*) { Texts.Set(name, e->Text()); };
    e->OnEnter = [name, &Texts](plat::TObject*) { Texts.Set("entered", name); };
    edits.push_back(e);
  }
  return edits;
}

// The keys tests' two windows: "First window" with the edits a1 and a2, the program's main
// form, and "Second window" with b1 and b2, which F2 in a2 shows.
struct TTwoWindows {
  plat::TForm* First = nullptr;
  std::unique_ptr<plat::TForm> Second = std::make_unique<plat::TForm>();
  std::vector<plat::TEdit*> A, B;
};
inline void ShowTwoWindows(TTwoWindows& W, TTexts& Texts) {
  plat::Application()->CreateForm(W.First);
  W.First->SetCaption("First window");
  W.First->SetBounds(40, 60, 300, 150);
  W.A = TwoEdits(W.First, "a", Texts);
  W.Second->SetCaption("Second window");
  W.Second->SetBounds(420, 60, 300, 150);
  W.B = TwoEdits(W.Second.get(), "b", Texts);
  W.A[1]->OnKeyDown = [Second = W.Second.get()](plat::TObject*, plat::Word& Key, plat::TShiftState) {
    if (Key == plat::VK_F1 + 1) Second->Show();
  };
}

// The paste tests' form, "Paste test" at (Left, 60): an edit, a memo and a combo box, whose
// texts go to Texts as "edit", "memo" and "combo".
struct TPasteForm {
  plat::TForm* Form = nullptr;
  plat::TEdit* Edit = nullptr;
  plat::TMemo* Memo = nullptr;
  plat::TComboBox* Combo = nullptr;
};
inline TPasteForm PasteForm(int Left, TTexts& Texts) {
  TPasteForm f;
  plat::Application()->CreateForm(f.Form);
  f.Form->SetCaption("Paste test");
  f.Form->SetBounds(Left, 60, 300, 200);
  const auto place = [&](auto* Control, int Top, int Height, const std::string& Name) {
    Control->SetParent(f.Form);
    Control->SetBounds(10, Top, 200, Height);
    Control->OnChange = [Control, Name, &Texts](plat::TObject*) { Texts.Set(Name, Control->Text()); };
    return Control;
  };
  f.Edit = place(new plat::TEdit(f.Form), 10, 21, "edit");
  f.Memo = place(new plat::TMemo(f.Form), 40, 80, "memo");
  f.Combo = place(new plat::TComboBox(f.Form), 130, 21, "combo");
  return f;
}

}  // namespace watch_helpers
