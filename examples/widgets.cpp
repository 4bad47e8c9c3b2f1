// The standard widgets on one form, driven as a person would: a name typed into an edit, a
// colour picked from a drop-down list, a tree opened (its children filled on demand), a date
// changed with the arrow keys, a speed button pressed, a popup menu answered by the host and
// the colour dialog answered by a script. The form is saved as widgets.png.
#include <cstdio>
#include <string>

#include "platform/plat_controls.h"
#include "platform/plat_datetime.h"

#include "show.h"

using namespace plat;

int main(int argc, char** argv) {
  TForm* mainForm = nullptr;
  Application()->CreateForm(mainForm);
  TForm& form = *mainForm;
  form.SetBounds(0, 0, 420, 300);
  form.SetCaption("Widgets");

  auto* label = new TLabel(&form);
  label->SetParent(&form);
  label->SetBounds(10, 12, 60, 16);
  label->SetCaption("Sample:");
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(80, 10, 150, 21);

  auto* combo = new TComboBox(&form);
  combo->SetParent(&form);
  combo->SetBounds(80, 40, 150, 21);
  combo->SetStyle(csDropDownList);
  for (const char* s : {"red", "green", "blue", "grey"}) combo->Items()->Add(s);

  auto* picker = new TDateTimePicker(&form);
  picker->SetParent(&form);
  picker->SetBounds(80, 70, 150, 21);
  picker->SetFormat("yyyy-MM-dd");
  picker->SetDateTime(EncodeDate(2026, 12, 14));

  auto* tree = new TTreeView(&form);
  tree->SetParent(&form);
  tree->SetBounds(250, 10, 160, 150);
  TTreeNode* samples = tree->Items()->Add(nullptr, "Samples");
  tree->Items()->AddChild(samples, "...");  // a placeholder that shows the button
  tree->OnExpanding = [&](TObject*, TTreeNode* node, bool& allow) {
    allow = true;
    if (node != samples || node->Count() != 1) return;
    node->DeleteChildren();
    for (const char* s : {"soil A", "soil B", "water"}) tree->Items()->AddChild(node, s);
  };

  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(10, 180, 220, 60);
  panel->SetCaption("Right-click me");
  auto* menu = new TPopupMenu(&form);
  std::string chosen = "nothing";
  for (const char* caption : {"Copy", "Paste", "Clear"}) {
    auto* item = new TMenuItem(&form);
    item->SetCaption(caption);
    item->OnClick = [&chosen, item](TObject*) { chosen = item->Caption(); };
    menu->Items()->Add(item);
  }
  panel->SetPopupMenu(menu);

  // Text in any script: characters the default font lacks come from fallback fonts, emoji
  // in colour, and the caret steps over what a person sees as one character.
  auto* memo = new TMemo(&form);
  memo->SetParent(&form);
  memo->SetBounds(10, 250, 400, 42);

  auto* button = new TSpeedButton(&form);
  button->SetParent(&form);
  button->SetBounds(250, 180, 160, 25);
  button->SetCaption("Pick a colour...");
  auto* dialog = new TColorDialog(&form);
  button->OnClick = [&](TObject*) {
    if (dialog->Execute()) panel->SetColor(dialog->Color());
  };

  // The host's answers: the menu takes "Clear"; the colour dialog gets a pale yellow typed in.
  Application()->OnPopupMenu = [](TPopupMenu* m, TPoint) { m->Choose(m->Items()->Items(2)); };
  Application()->OnShowModal = [](TCustomForm* f) {
    THostDriver person(f);
    for (const auto& [name, value] : {std::pair{"RedEdit", "255"}, {"GreenEdit", "250"}, {"BlueEdit", "205"}}) {
      auto* e = static_cast<TEdit*>(f->FindComponent(name));
      e->SetFocus();
      e->SelectAll();
      person.Type(value);
    }
    auto* ok = static_cast<TControl*>(f->FindComponent("OKButton"));
    person.Click(ok->Left() + 5, ok->Top() + 5);
  };

  THostDriver person(&form);
  person.Click(100, 20);
  // Text beyond ASCII edits by whole characters: two Backspaces take "∑" and the blank.
  person.Type("Soil sample 7 – Grüße ∑");
  person.Press(VK_BACK, 8);
  person.Press(VK_BACK, 8);
  combo->SetFocus();
  person.Press(VK_DOWN);
  person.Press(VK_DOWN);
  picker->SetFocus();
  person.Press(VK_RIGHT);
  person.Press(VK_UP);
  memo->SetFocus();
  person.Type("土壌 sample 👍🏽 👩‍💻 🇩🇪");
  person.Press(VK_BACK, 8);  // the flag goes as one character, both of its letters
  person.Type("🇯🇵");
  samples->Expand(false);
  person.Click(20, 200, mbRight);
  person.Click(300, 190);

  // A message box answered from the keyboard alone: Right moves the focus to "No", Enter
  // presses it.
  Application()->OnShowModal = [](TCustomForm* f) {
    THostDriver keys(f);
    keys.Press(VK_RIGHT);
    keys.Press(VK_RETURN);
  };
  const TModalResult reply = MessageDlg("Keep the sample?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel});

  std::printf(
      "edit: \"%s\"; memo: \"%s\"; combo: %s; date: %s; tree: %d samples; menu chose %s; panel colour "
      "$%06X; the message box answered %s\n",
      edit->Text().c_str(), memo->Text().c_str(), combo->Text().c_str(), picker->Text().c_str(), samples->Count(),
      chosen.c_str(), static_cast<unsigned>(ColorToRGB(panel->Color())), reply == mrNo ? "No" : "not No");
  person.SaveToPng("widgets.png");
  std::printf("wrote widgets.png\n");
  Application()->OnPopupMenu = nullptr;
  Application()->OnShowModal = nullptr;
  return ShowMainForm(argc, argv, "Widgets");
}
