// Small controls of our own for the control-layer tests and the example: they do just
// enough to show the routing, painting and timers at work.
#pragma once

#include <string>
#include <vector>

#include "platform/plat_controls.h"

namespace controls_helpers {

using namespace plat;

// A graphic control that draws a one-pixel frame (and, when Filled, its inside) in Ink;
// what it leaves undrawn shows its parent.
class TSwatch : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  TColor Ink = clRed;
  bool Filled = false;
  int Paints = 0;
  // Draws at once, as the library's setters do.
  void SetInk(TColor Value) {
    Ink = Value;
    Paint();
  }
  using TControl::WndProc;  // lets a test hand it a message directly

 protected:
  void Paint() override {
    ++Paints;
    Canvas()->Brush()->SetColor(Ink);
    if (Filled)
      Canvas()->FillRect(ClientRect());
    else
      Canvas()->FrameRect(ClientRect());
  }
};

// A windowed control that logs what reaches it, as "name:event" lines, and draws a black
// frame over its background.
class TRecorder : public TCustomControl {
 public:
  TRecorder(TComponent* AOwner, std::vector<std::string>* Log, std::string Name)
      : TCustomControl(AOwner), FLog(Log), FName(std::move(Name)) {}
  int Paints = 0;
  LRESULT DialogCode = 0;
  bool FocusOnClick = true;
  Word LastKey = 0;
  TShiftState LastShift;
  TPoint LastPos{-999, -999};

 protected:
  void Paint() override {
    ++Paints;
    Canvas()->Brush()->SetColor(clBlack);
    Canvas()->FrameRect(ClientRect());
  }
  void WndProc(TMessage& Message) override {
    switch (Message.Msg) {
      case WM_GETDLGCODE:
        Message.Result = DialogCode;
        return;
      case CM_MOUSEENTER:
        Log("enter");
        break;
      case CM_MOUSELEAVE:
        Log("leave");
        break;
      case CM_BUTTONPRESSED:
        Log("pressed " + std::to_string(Message.WParam));
        break;
      default:
        break;
    }
    TCustomControl::WndProc(Message);
  }
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override {
    LastShift = Shift;
    LastPos = {X, Y};
    Log(std::string(Shift.Contains(ssDouble) ? "double" : "down") + std::to_string(Button) + " " + std::to_string(X) +
        "," + std::to_string(Y));
    if (FocusOnClick && Button == mbLeft && CanFocus()) SetFocus();
    TCustomControl::MouseDown(Button, Shift, X, Y);
  }
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override {
    Log("up" + std::to_string(Button) + " " + std::to_string(X) + "," + std::to_string(Y));
    TCustomControl::MouseUp(Button, Shift, X, Y);
  }
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override {
    LastShift = Shift;
    LastPos = {X, Y};
    TCustomControl::MouseMove(Shift, X, Y);
  }
  void Click() override {
    Log("click");
    TCustomControl::Click();
  }
  void DblClick() override {
    Log("dblclick");
    TCustomControl::DblClick();
  }
  void KeyDown(Word& Key, TShiftState Shift) override {
    LastKey = Key;
    LastShift = Shift;
    Log("keydown " + std::to_string(Key));
    TCustomControl::KeyDown(Key, Shift);
  }
  void KeyPress(char& Key) override {
    Log(std::string("char ") + Key);
    TCustomControl::KeyPress(Key);
  }
  void DoEnter() override {
    Log("focus");
    TCustomControl::DoEnter();
  }
  void DoExit() override {
    Log("blur");
    TCustomControl::DoExit();
  }

 private:
  void Log(const std::string& What) {
    if (FLog != nullptr) FLog->push_back(FName + ":" + What);
  }
  std::vector<std::string>* FLog;
  std::string FName;
};

// A one-line text box: takes the focus when clicked, appends typed characters, removes
// one with Backspace, and blinks a caret every 500 ms through a timer on a private message
// window while it has the focus.
class TTextBox : public TCustomControl {
 public:
  explicit TTextBox(TComponent* AOwner = nullptr) : TCustomControl(AOwner) {
    SetTabStop(true);
    SetBounds(0, 0, 120, 24);
    FTimerWnd = AllocateHWnd([this](TMessage& m) {
      if (m.Msg != WM_TIMER) {
        m.Result = DefWindowProcW(FTimerWnd, m.Msg, m.WParam, m.LParam);
        return;
      }
      try {
        CaretVisible = Focused() && !CaretVisible;
        ++Ticks;
        Invalidate();
      } catch (...) {
        Application()->HandleException(this);
      }
    });
  }
  ~TTextBox() override { DeallocateHWnd(FTimerWnd); }

  std::string Text;
  bool CaretVisible = false;
  int Ticks = 0;

 protected:
  void Paint() override {
    TCanvas* c = Canvas();
    c->Brush()->SetColor(clWhite);
    c->Pen()->SetColor(clBlack);
    c->Rectangle(ClientRect());
    c->Font()->Assign(Font());
    c->TextOut(4, 4, Text);
    if (CaretVisible) {
      const Integer x = 4 + c->TextWidth(Text);
      c->MoveTo(x, 3);
      c->LineTo(x, Height() - 3);
    }
  }
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override {
    if (Button == mbLeft && CanFocus()) SetFocus();
    TCustomControl::MouseDown(Button, Shift, X, Y);
  }
  void KeyDown(Word& Key, TShiftState Shift) override {
    TCustomControl::KeyDown(Key, Shift);
    if (Key == VK_BACK && !Text.empty()) {
      Text.pop_back();
      Invalidate();
    }
  }
  void KeyPress(char& Key) override {
    TCustomControl::KeyPress(Key);
    if (static_cast<unsigned char>(Key) >= 32) {
      Text += Key;
      Invalidate();
    }
  }
  void DoEnter() override {
    CaretVisible = true;
    KillTimer(FTimerWnd, 1);
    if (SetTimer(FTimerWnd, 1, 500) == 0) throw EInvalidOperation("no timer available");
    Invalidate();
    TCustomControl::DoEnter();
  }
  void DoExit() override {
    KillTimer(FTimerWnd, 1);
    CaretVisible = false;
    Invalidate();
    TCustomControl::DoExit();
  }

 private:
  HWND FTimerWnd;
};

// A button that counts its clicks and, on a form shown modally, ends it with its result.
class TPushButton : public TCustomControl {
 public:
  explicit TPushButton(TComponent* AOwner = nullptr) : TCustomControl(AOwner) {
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
  }
  std::string Caption;
  TModalResult Result = mrNone;
  int Clicks = 0;

 protected:
  void Paint() override {
    TCanvas* c = Canvas();
    c->Brush()->SetColor(clSilver);
    c->Pen()->SetColor(clGray);
    c->Rectangle(ClientRect());
    c->Font()->Assign(Font());
    c->Brush()->SetStyle(bsClear);
    c->TextOut((Width() - c->TextWidth(Caption)) / 2, (Height() - c->TextHeight(Caption)) / 2, Caption);
  }
  void Click() override {
    ++Clicks;
    if (Result != mrNone)
      if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(Result);
    TCustomControl::Click();
  }
};

// Presses Ctrl+Tab, or Ctrl+Shift+Tab when Back.
inline void CtrlTab(THostDriver& Host, bool Back) {
  Host.KeyDown(VK_CONTROL);
  if (Back) Host.KeyDown(VK_SHIFT);
  Host.Press(VK_TAB);
  if (Back) Host.KeyUp(VK_SHIFT);
  Host.KeyUp(VK_CONTROL);
}

// True when S is well-formed UTF-8 (no stray or cut sequences), checked apart from the
// library's own decoder.
inline bool ValidUtf8(const std::string& S) {
  for (size_t i = 0; i < S.size();) {
    const unsigned char c = static_cast<unsigned char>(S[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > S.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(S[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

}  // namespace controls_helpers
