// Message boxes.
#include "platform/plat_controls/msgdialog.h"

#include <algorithm>
#include <iostream>

#include "platform/plat_controls/internal/surface.h"
#include "platform/plat_controls/extctrls.h"
#include "platform/plat_controls/stdctrls.h"

namespace plat {

namespace {
// Layout in pixels: the text sits Margin from the top-left corner, the button row sits Margin
// below it, and text wider than MaxTextWidth wraps.
constexpr Integer Margin = 16;
constexpr Integer ButtonWidth = 75;
constexpr Integer ButtonHeight = 25;
constexpr Integer ButtonGap = 8;
constexpr Integer MaxTextWidth = 420;

struct TButtonKind {
  TMsgDlgBtn Button;
  const char* Name;
  const char* Caption;
  TModalResult Result;
};
// Listed in TMsgDlgBtn order, so ButtonKinds[b] is the entry for button b, which is how the
// constructor's Esc lookup indexes it; this order is also the left-to-right order of the buttons.
constexpr TButtonKind ButtonKinds[] = {
    {mbYes, "YesButton", "Yes", mrYes},
    {mbNo, "NoButton", "No", mrNo},
    {mbOK, "OKButton", "OK", mrOk},
    {mbCancel, "CancelButton", "Cancel", mrCancel},
    {mbAbort, "AbortButton", "Abort", mrAbort},
    {mbRetry, "RetryButton", "Retry", mrRetry},
    {mbIgnore, "IgnoreButton", "Ignore", mrIgnore},
};

class TMessageForm : public TForm {
 public:
  TMessageForm(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
    static const char* const captions[] = {"Warning", "Error", "Information", "Confirm", "Message"};
    SetCaption(captions[DlgType]);
    SetKeyPreview(true);
    SetPosition(poOwnerFormCenter);
    if (Buttons.Empty()) Buttons = {mbOK};

    auto* text = new TLabel(this);
    text->SetName("Message");
    text->SetParent(this);
    text->SetLeft(Margin);
    text->SetTop(Margin);
    text->SetCaption(Msg);
    if (text->Width() > MaxTextWidth) {
      text->SetWidth(MaxTextWidth);
      text->SetWordWrap(true);  // measured again at the wrapped width
    }

    std::vector<const TButtonKind*> kinds;
    for (const TButtonKind& k : ButtonKinds)
      if (Buttons.Contains(k.Button)) kinds.push_back(&k);
    const Integer count = static_cast<Integer>(kinds.size());
    // Width of the centred button row: with Yes and No it is 2 * 75 + 1 * 8 = 158, so a 100-pixel
    // text gives a form 158 + 32 = 190 wide, and the row starts at (190 - 158) / 2 = 16.
    const Integer row = count * ButtonWidth + (count - 1) * ButtonGap;
    const Integer width = std::max(text->Width(), row) + 2 * Margin;
    const Integer buttonTop = text->Top() + text->Height() + Margin;
    SetBounds(0, 0, width, buttonTop + ButtonHeight + Margin);
    Integer left = (width - row) / 2;
    for (const TButtonKind* k : kinds) {
      auto* b = new TButton(this);
      b->SetName(k->Name);
      b->SetCaption(k->Caption);
      b->SetParent(this);
      b->SetBounds(left, buttonTop, ButtonWidth, ButtonHeight);
      const TModalResult result = k->Result;
      b->OnClick = [this, result](TObject*) { SetModalResult(result); };
      left += ButtonWidth + ButtonGap;
      if (k == kinds.front()) SetActiveControl(b);
    }
    FEnterResult = kinds.front()->Result;
    FEscResult = FEnterResult;
    // Later matches overwrite earlier ones, so Cancel wins over No and No wins over OK; with none
    // of them, Esc gives the first button's reply.
    for (TMsgDlgBtn escape : {mbOK, mbNo, mbCancel})
      if (Buttons.Contains(escape)) FEscResult = ButtonKinds[escape].Result;
  }

 protected:
  // The arrows move the focus among the buttons (all the box's windowed controls), as Tab
  // and Shift+Tab do.
  void KeyDown(Word& Key, TShiftState Shift) override {
    TForm::KeyDown(Key, Shift);
    const bool back = Key == VK_LEFT || Key == VK_UP, forth = Key == VK_RIGHT || Key == VK_DOWN;
    // Alt or Ctrl with an arrow is left alone; after a move the key is cleared so it counts as
    // handled.
    if ((!back && !forth) || Shift.Contains(ssAlt) || Shift.Contains(ssCtrl)) return;
    SelectNext(FindFocusedControl(), forth, true);
    Key = 0;
  }
  void KeyPress(char& Key) override {
    TForm::KeyPress(Key);
    // Enter or Esc reaching the form's key preview ends the form with FEnterResult or FEscResult
    // and is cleared; other keys pass on unchanged.
    if (Key == '\r')
      SetModalResult(FEnterResult);
    else if (Key == 27)
      SetModalResult(FEscResult);
    else
      return;
    Key = 0;
  }

 private:
  TModalResult FEnterResult = mrOk;
  TModalResult FEscResult = mrCancel;
};
}  // namespace

std::unique_ptr<TForm> CreateMessageDialog(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  return std::make_unique<TMessageForm>(Msg, DlgType, Buttons);
}

TModalResult MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  // With no OnShowModal hook and no desktop host to show the form, the message is written to
  // standard error and the box never opens.
  if (!Application()->OnShowModal && ctl::DesktopHostOnNeed() == nullptr) {
    std::cerr << Msg << '\n';
    return mrCancel;
  }
  return CreateMessageDialog(Msg, DlgType, Buttons)->ShowModal();
}

}  // namespace plat
