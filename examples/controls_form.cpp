// A form with a few small controls of our own, driven through the headless host as a
// person would drive it: a click, some typing, Tab, a button press and two seconds of a
// blinking lamp. The form is saved as controls_form.png.
#include <cstdio>
#include <string>

#include "platform/plat_controls.h"
#include "platform/plat_graphics.h"

#include "show.h"

using namespace plat;

namespace {

// Text drawn straight onto the parent: a graphic control with nothing behind its letters.
class TCaption : public TGraphicControl {
 public:
  TCaption(TComponent* AOwner, const String& Text) : TGraphicControl(AOwner), FText(Text) {}

 protected:
  void Paint() override {
    Canvas()->Font()->Assign(Font());
    Canvas()->Brush()->SetStyle(bsClear);
    Canvas()->TextOut(0, 0, FText);
  }

 private:
  String FText;
};

// A one-line text box that takes the focus when clicked and collects the typed characters.
class TTextBox : public TCustomControl {
 public:
  explicit TTextBox(TComponent* AOwner) : TCustomControl(AOwner) { SetTabStop(true); }
  String Text;

 protected:
  void Paint() override {
    TCanvas* c = Canvas();
    c->Pen()->SetColor(Focused() ? clNavy : clGray);
    c->Brush()->SetColor(clWhite);
    c->Rectangle(ClientRect());
    c->Font()->Assign(Font());
    c->TextOut(5, (Height() - c->TextHeight("Ag")) / 2, Text);
  }
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override {
    if (Button == mbLeft && CanFocus()) SetFocus();
    TCustomControl::MouseDown(Button, Shift, X, Y);
  }
  void KeyPress(char& Key) override {
    TCustomControl::KeyPress(Key);
    if (static_cast<unsigned char>(Key) >= 32) Text += Key;
    Invalidate();
  }
  void DoEnter() override {
    Invalidate();
    TCustomControl::DoEnter();
  }
  void DoExit() override {
    Invalidate();
    TCustomControl::DoExit();
  }
};

// A push button that counts its clicks.
class TPushButton : public TCustomControl {
 public:
  TPushButton(TComponent* AOwner, const String& Caption) : TCustomControl(AOwner), FCaption(Caption) {}
  int Clicks = 0;

 protected:
  void Paint() override {
    TCanvas* c = Canvas();
    c->Pen()->SetColor(clBlack);
    c->Brush()->SetColor(clSilver);
    c->Rectangle(ClientRect());
    c->Font()->Assign(Font());
    const String text = FCaption + " (" + std::to_string(Clicks) + ")";
    c->Brush()->SetStyle(bsClear);
    c->TextOut((Width() - c->TextWidth(text)) / 2, (Height() - c->TextHeight(text)) / 2, text);
  }
  void Click() override {
    ++Clicks;
    Invalidate();
    TCustomControl::Click();
  }

 private:
  String FCaption;
};

// A lamp that switches on and off every 400 ms through a timer on a private message window.
class TLamp : public TGraphicControl {
 public:
  explicit TLamp(TComponent* AOwner) : TGraphicControl(AOwner) {
    FWindow = AllocateHWnd([this](TMessage& m) {
      if (m.Msg != WM_TIMER) return;
      On = !On;
      ++Flashes;
      Paint();  // draws at once, as the library's controls do
    });
    SetTimer(FWindow, 1, 400);
  }
  ~TLamp() override { DeallocateHWnd(FWindow); }
  bool On = false;
  int Flashes = 0;

 protected:
  void Paint() override {
    Canvas()->Pen()->SetColor(clBlack);
    Canvas()->Brush()->SetColor(On ? clLime : clGreen);
    Canvas()->Ellipse(ClientRect());
  }

 private:
  HWND FWindow;
};

}  // namespace

int main(int argc, char** argv) {
  TForm* mainForm = nullptr;
  Application()->CreateForm(mainForm);
  TForm& form = *mainForm;
  form.SetBounds(0, 0, 300, 150);
  form.Font()->SetName("Arial");
  form.Font()->SetSize(10);

  auto* label = new TCaption(&form, "Name:");
  label->SetParent(&form);
  label->SetBounds(12, 18, 60, 20);
  auto* name = new TTextBox(&form);
  name->SetParent(&form);
  name->SetBounds(70, 12, 210, 26);
  auto* label2 = new TCaption(&form, "City:");
  label2->SetParent(&form);
  label2->SetBounds(12, 54, 60, 20);
  auto* city = new TTextBox(&form);
  city->SetParent(&form);
  city->SetBounds(70, 48, 210, 26);
  auto* ok = new TPushButton(&form, "OK");
  ok->SetParent(&form);
  ok->SetBounds(190, 100, 90, 30);
  auto* lamp = new TLamp(&form);
  lamp->SetParent(&form);
  lamp->SetBounds(20, 100, 30, 30);

  THostDriver host(&form);
  host.Click(100, 25);
  host.Type("Jane Doe");
  host.Press(VK_TAB);
  host.Type("London");
  host.Click(230, 115);
  host.Advance(2000);

  host.SaveToPng("controls_form.png");
  std::printf("name \"%s\", city \"%s\", %d click(s), lamp flashed %d times\n", name->Text.c_str(), city->Text.c_str(),
              ok->Clicks, lamp->Flashes);
  std::printf("wrote controls_form.png (%d x %d)\n", form.Width(), form.Height());
  return ShowMainForm(argc, argv, "Controls form");
}
